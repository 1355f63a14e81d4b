#pragma once
// The command codes of the sensor's request frames (data, code, check), as the sensor reads them.
#include <cstddef>
#include <cstdint>

namespace sim {

constexpr uint8_t kCodeConnect = 249;
constexpr uint8_t kCodeUpdate = 250;
constexpr uint8_t kCodeEepromRead = 251;
constexpr uint8_t kCodeCalibrate = 252;
constexpr uint8_t kCodeVersion = 253;
constexpr uint8_t kCodeReadAll = 254;
constexpr uint8_t kCodeDump = 255;
// The calibration selector that stores the current curve as the reference curve (0 to 3 calibrate).
constexpr uint8_t kSelectorStoreReference = 4;
// Codes up to this one write the EEPROM byte at that address.
constexpr uint8_t kLastWritableAddress = 248;
// A block frame of the bootloader: block number (2), 64 bytes, check.
constexpr size_t kBlockFrameBytes = 67;

} // namespace sim
