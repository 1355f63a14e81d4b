#pragma once
// The sensor answers an EEPROM read with the byte twice; anything else is no answer.
#include <cstdint>

constexpr int kEepromReplySize = 2;
// The sensor needs this long before its EEPROM answer is read.
constexpr int kEepromReadWaitMs = 250;

bool eepromReplyValid(const uint8_t* bytes, int count);
