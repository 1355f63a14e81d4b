/*
 * Maps the sensor's identification bytes to display text and model facts, and compares sent
 * parameters with those read back. A fixed table indexed by hardware ID gives each model's name
 * and whether it has adjustable levels; IDs outside the table fall back to the number and count as
 * having levels.
 */
#include "core/device/Versions.h"

#include "core/device/DeviceBlock.h"

namespace {

struct ModelRow {
    const char* name;
    bool levels;
};

constexpr ModelRow kModels[kModelCount] = {
    {"GL-100", true},   {"GL-110", true},   {"GL-120", true},   {"GL-130", true},
    {"GL-K201", false}, {"GL-K202", false}, {"GL-K203", false}, {"GL-K204", false},
    {"GL-K205", false}, {"GL-K206", false}, {"GL-K207", false}, {"GL-K208", false},
    {"GL-K209", false}, {"GL-K210", false}, {"GL-K211", false},
    {"GL-L301", true},  {"GL-L302", true},  {"GL-L303", true},  {"GL-L304", true},
    {"GL-L305", true},  {"GL-L306", true},  {"GL-L307", true},  {"GL-L308", true},
    {"GL-L309", true},  {"GL-L310", true},  {"GL-L311", true},
    {"GL-M401", true},  {"GL-M402", true},  {"GL-M403", true},  {"GL-M404", true},
    {"GL-M405", true},  {"GL-M406", true},  {"GL-M407", true},  {"GL-M408", true},
    {"GL-M409", true},  {"GL-M410", true},  {"GL-M411", true},
    {"GL-X500", true},
};

bool inTable(int hwId)
{
    return hwId >= 0 && hwId < kModelCount;
}

} // namespace

QString versionText(uint8_t v)
{
    // Example: 7 gives "V0.7".
    return QStringLiteral("V%1.%2").arg(v / 10).arg(v % 10);
}

QString managerVersionText(uint8_t v)
{
    return versionText(v) + QLatin1Char('x');
}

QString modelName(int hwId)
{
    return inTable(hwId) ? QString::fromLatin1(kModels[hwId].name) : QString::number(hwId);
}

bool modelHasLevels(int hwId)
{
    return inTable(hwId) ? kModels[hwId].levels : true;
}

int firstDifference(const uint8_t* sent12, const uint8_t* readBack12, int hwId)
{
    for (int j = 0; j < kParamCount; ++j)
        if (parameterDiffers(j, sent12[j], readBack12[j], hwId))
            return j;
    return -1;
}

bool parameterDiffers(int index, uint8_t sent, uint8_t readBack, int hwId)
{
    // IDs 4..14 match the table rows marked without levels; the range is written here, not read
    // from the table.
    const bool noLevels = hwId >= 4 && hwId <= 14;
    if (noLevels) {
        if (index == kLevelMin || index == kLevelMax)
            return false;
        if (index == kConfig)
            return (sent & 0xFE) != (readBack & 0xFE);
    }
    return sent != readBack;
}

bool versionReplyOk(const uint8_t* reply4)
{
    // The cast wraps the sum: 200 + 60 + 10 = 270 matches a check byte of 14.
    return static_cast<uint8_t>(reply4[0] + reply4[1] + reply4[2]) == reply4[3];
}

bool managerCompatible(uint8_t managerVersion)
{
    return managerVersion == kCompatibleManagerVersion;
}
