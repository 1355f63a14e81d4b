/*
 * Feeds a Qt device to the line reader one byte at a time, with a non-consuming peek for CR LF.
 */
#include "core/update/DeviceTextSource.h"

#include <QIODevice>

int DeviceTextSource::get()
{
    char c = 0;
    if (!device_.getChar(&c))
        return -1;
    return static_cast<unsigned char>(c);
}

int DeviceTextSource::peek()
{
    char c = 0;
    if (device_.peek(&c, 1) != 1)
        return -1;
    return static_cast<unsigned char>(c);
}
