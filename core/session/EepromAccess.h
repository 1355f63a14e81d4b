#pragma once
// Raw access to the sensor's EEPROM, as a tool for single bytes needs it.
#include <array>
#include <cstdint>
#include <optional>

class EepromAccess {
public:
    virtual ~EepromAccess() = default;
    // Opens the adapter on demand; false when it cannot be opened.
    virtual bool ensureOpen() = 0;
    // One byte: the sensor answers it twice, anything else is no answer.
    virtual std::optional<uint8_t> eepromRead(uint8_t address) = 0;
    virtual void eepromWrite(uint8_t address, uint8_t value) = 0;
    // All 256 bytes in one answer.
    virtual std::optional<std::array<uint8_t, 256>> eepromDump() = 0;
};
