#pragma once
// Raw access to the sensor's EEPROM, as a tool for single bytes needs it.
#include <cstdint>

#include "core/session/SessionTypes.h"

class EepromAccess {
public:
    virtual ~EepromAccess() = default;
    // Opens the adapter on demand; false when it cannot be opened.
    virtual bool ensureOpen() = 0;
    // One byte: the sensor answers it twice, anything else is no answer.
    virtual EepromByte eepromRead(uint8_t address) = 0;
    // The sensor confirms no write: only its echo comes back.
    virtual void eepromWrite(uint8_t address, uint8_t value) = 0;
    // All 256 bytes in one answer.
    virtual EepromDump eepromDump() = 0;
};
