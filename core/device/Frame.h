#pragma once
// The 3-byte request frame every sensor command uses, and the command codes of the sensor.
#include <array>
#include <cstdint>

constexpr uint8_t kCmdConnect = 249;
constexpr uint8_t kCmdUpdateMode = 250;
constexpr uint8_t kCmdEepromRead = 251;
constexpr uint8_t kCmdCalibrate = 252;
constexpr uint8_t kCmdVersion = 253;
constexpr uint8_t kCmdReadAll = 254;
constexpr uint8_t kCmdDump = 255;

// Data bytes that go with the fixed commands.
constexpr uint8_t kConnectData = 238;
constexpr uint8_t kUpdateModeData = 250;
constexpr uint8_t kVersionData = 253;
constexpr uint8_t kDumpData = 255;

// EEPROM addresses of the temperature offset (high, low).
constexpr uint8_t kAddrTempOffsetHigh = 14;
constexpr uint8_t kAddrTempOffsetLow = 15;

// Size of the device data block answering the read-all request.
constexpr int kBlockSize = 140;
// Every read of the sensor's answers goes into a buffer of this size.
constexpr int kReceiveBufferSize = 256;

// Separator lines of the message log.
inline constexpr const char kSeparator71[] =
    "-----------------------------------------------------------------------";
inline constexpr const char kSeparator35[] = "-----------------------------------";
static_assert(sizeof(kSeparator71) == 72 && sizeof(kSeparator35) == 36);

// data, code, (data + code) mod 256
std::array<uint8_t, 3> requestFrame(uint8_t data, uint8_t code);
// The read-all request: data 0 asks for the original, not temperature-compensated values.
std::array<uint8_t, 3> readAllFrame(bool originalValues);
