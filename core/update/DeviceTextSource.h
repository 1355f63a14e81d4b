#pragma once
// A text source over an open Qt device (a QFile opened for reading, in binary mode).
#include "core/update/TextSource.h"

class QIODevice;

class DeviceTextSource : public TextSource {
public:
    explicit DeviceTextSource(QIODevice& device)
        : device_(device)
    {
    }

protected:
    int get() override;
    int peek() override;

private:
    QIODevice& device_;
};
