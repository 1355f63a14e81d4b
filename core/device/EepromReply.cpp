/*
 * Accepts an EEPROM reply only when exactly two equal bytes arrived.
 */
#include "core/device/EepromReply.h"

bool eepromReplyValid(const uint8_t* bytes, int count)
{
    return count == kEepromReplySize && bytes[0] == bytes[1];
}
