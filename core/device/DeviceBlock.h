#pragma once
// The 140-byte device data block: parameter set, signal curve, temperature and identification.
#include <QString>
#include <array>
#include <cstdint>

// Positions of the twelve parameters in the parameter set (and in the block, and EEPROM addresses).
enum ParamIndex : int {
    kFrequencyOn = 0,
    kFrequencyOff = 1,
    kConfig = 2,
    kNoLevelTime = 3,
    kReference0 = 4,
    kReference1 = 5,
    kLevelMin = 6,
    kLevelMax = 7,
    kOffset = 8,
    kCycle = 9,
    kCompareCount = 10,
    kUcQTmin = 11,
    kParamCount = 12,
};

// Bits of Config.
constexpr uint8_t kConfigOutputMask = 0x03; // 0 = NO, non-zero = NC
constexpr uint8_t kConfigTempKomp = 0x40;
constexpr uint8_t kConfigFA = 0x80;

// Block offsets beyond the parameter set.
constexpr int kBlockTempOffset = 12;    // s16 big-endian
constexpr int kBlockCurveStart = 14;    // six segments of 20 bytes
constexpr int kSegmentSize = 20;
constexpr int kSegmentCount = 6;
constexpr int kBlockRawTemp = 134;      // u16 big-endian
constexpr int kBlockFirmware = 136;
constexpr int kBlockHwId = 137;
constexpr int kBlockManager = 138;
constexpr int kBlockChecksum = 139;

// Curves hold at most this many samples; a last index lies in 0..kCurveCapacity-1.
constexpr int kCurveCapacity = 255;
// A block's curve is never longer than six full segments.
constexpr int kMaxBlockCurveSamples = kSegmentCount * kSegmentSize;

struct DeviceBlock {
    uint8_t FrequencyOn = 0;
    uint8_t FrequencyOff = 0;
    uint8_t Config = 0;
    uint8_t NoLevelTime = 0;
    uint8_t Reference0 = 0;
    uint8_t Reference1 = 0;
    uint8_t LevelMin = 0;
    uint8_t LevelMax = 0;
    uint8_t Offset = 0;
    uint8_t Cycle = 0;
    uint8_t CompareCount = 0;
    uint8_t ucQTmin = 0;
    int16_t temperatureOffset = 0;
    uint16_t rawTemperature = 0;
    uint8_t firmwareVersion = 0;
    uint8_t hardwareId = 0;
    uint8_t managerVersion = 0;
    uint8_t checksum = 0;
    std::array<uint8_t, kParamCount> params{}; // bytes 0..11 as they came
};

// (sum of bytes 0..138) mod 256
uint8_t blockChecksum(const uint8_t* block140);
bool blockChecksumOk(const uint8_t* block140);

DeviceBlock decodeBlock(const uint8_t* block140);

// Appends the six segments (pulse a = byte 0, pause b = byte 1 samples + 1 each) to curveOut255
// and returns the last index. A segment never reaches past its 20 bytes: a or b above 19 is
// taken as 19, so the curve has at most 120 samples.
int assembleCurve(const uint8_t* block140, uint8_t* curveOut255);

// Shown temperature in °C: ((raw + offset - 500) * 90) / D + 22, D = 76 for hwId > 1 else 106,
// division truncating toward zero.
int temperatureC(int raw, int offset, int hwId);
// lblTemp: raw and offset joined by "/" (raw first).
QString rawTemperatureText(int raw, int offset);
// lblShowTemp: the temperature followed by "°C".
QString temperatureText(int celsius);

// New calibration offset that makes the current raw reading show 22 °C: 500 - raw, kept to 16 bits.
int16_t newTemperatureOffset(int raw);
// Bytes written to EEPROM 14 (high, arithmetic shift) and 15 (low 8 bits).
uint8_t offsetHighByte(int16_t offset);
uint8_t offsetLowByte(int16_t offset);
