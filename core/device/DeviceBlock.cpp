/*
 * Checks and decodes the 140-byte device block and computes temperatures and offsets from its
 * numbers. Neither decodeBlock nor assembleCurve checks the checksum itself; blockChecksumOk does
 * that separately.
 */
#include "core/device/DeviceBlock.h"

#include <algorithm>

uint8_t blockChecksum(const uint8_t* block140)
{
    // The sum is kept unsigned and truncated, so its low byte is the mod 256 result.
    unsigned sum = 0;
    for (int i = 0; i < kBlockChecksum; ++i)
        sum += block140[i];
    return static_cast<uint8_t>(sum);
}

bool blockChecksumOk(const uint8_t* block140)
{
    return blockChecksum(block140) == block140[kBlockChecksum];
}

DeviceBlock decodeBlock(const uint8_t* b)
{
    DeviceBlock d;
    std::copy(b, b + kParamCount, d.params.begin());
    d.FrequencyOn = b[kFrequencyOn];
    d.FrequencyOff = b[kFrequencyOff];
    d.Config = b[kConfig];
    d.NoLevelTime = b[kNoLevelTime];
    d.Reference0 = b[kReference0];
    d.Reference1 = b[kReference1];
    d.LevelMin = b[kLevelMin];
    d.LevelMax = b[kLevelMax];
    d.Offset = b[kOffset];
    d.Cycle = b[kCycle];
    d.CompareCount = b[kCompareCount];
    d.ucQTmin = b[kUcQTmin];
    // The bytes are joined unsigned and reinterpreted: 0xFF 0xF6 becomes -10.
    d.temperatureOffset =
        static_cast<int16_t>(static_cast<uint16_t>((b[kBlockTempOffset] << 8) | b[kBlockTempOffset + 1]));
    d.rawTemperature = static_cast<uint16_t>((b[kBlockRawTemp] << 8) | b[kBlockRawTemp + 1]);
    d.firmwareVersion = b[kBlockFirmware];
    d.hardwareId = b[kBlockHwId];
    d.managerVersion = b[kBlockManager];
    d.checksum = b[kBlockChecksum];
    return d;
}

int assembleCurve(const uint8_t* block140, uint8_t* curveOut255)
{
    // A corrupt length byte that still passes the checksum must not read into the next segment.
    const int pulseLast = std::min<int>(block140[kFrequencyOn], kSegmentSize - 1);
    const int pauseLast = std::min<int>(block140[kFrequencyOff], kSegmentSize - 1);
    int n = 0;
    for (int seg = 0; seg < kSegmentCount; ++seg) {
        const int start = kBlockCurveStart + seg * kSegmentSize;
        const int last = (seg % 2 == 0) ? pulseLast : pauseLast;
        // Each segment adds last + 1 samples: FrequencyOn 4 and FrequencyOff 9 give 3 * 5 + 3 * 10
        // = 45 samples, returned as last index 44.
        for (int i = 0; i <= last; ++i)
            curveOut255[n++] = block140[start + i];
    }
    return n - 1;
}

int temperatureC(int raw, int offset, int hwId)
{
    const int divisor = hwId > 1 ? 76 : 106;
    // Example: raw 480, offset 0, hwId 2: (480 - 500) * 90 = -1800, / 76 = -23 truncated, + 22 =
    // -1.
    return ((raw + offset - 500) * 90) / divisor + 22;
}

QString rawTemperatureText(int raw, int offset)
{
    return QString::number(raw) + QLatin1Char('/') + QString::number(offset);
}

QString temperatureText(int celsius)
{
    return QString::number(celsius) + QString::fromUtf8("\u00B0C");
}

int16_t newTemperatureOffset(int raw)
{
    // Example: raw 520 gives -20, stored as 0xFFEC; raw + offset is then 500, which temperatureC
    // shows as 22.
    return static_cast<int16_t>(static_cast<uint16_t>(500 - raw));
}

uint8_t offsetHighByte(int16_t offset)
{
    // The shift is arithmetic, so -20 gives 0xFF high and 0xEC low.
    return static_cast<uint8_t>(offset >> 8);
}

uint8_t offsetLowByte(int16_t offset)
{
    return static_cast<uint8_t>(offset & 0xFF);
}
