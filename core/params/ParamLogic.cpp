#include "core/params/ParamLogic.h"

#include "core/device/DeviceBlock.h"

#include <algorithm>

QString pulsePauseText(int n)
{
    return QString::number(n * 5 + 6) + QLatin1String("us");
}

QString delayText(int n)
{
    return QString::number(n * 5) + QLatin1String("ms");
}

QString minTimeText(int n)
{
    if (n == 0)
        return QStringLiteral("Aus");
    return QString::number(n * 5) + QLatin1String("ms");
}

int halfHysteresis(int hysteresis)
{
    return hysteresis >> 1;
}

int levelFromPosition(const TrackBarState& bar)
{
    return bar.max + bar.min - bar.position;
}

int positionForLevel(const TrackBarState& bar, int level)
{
    return bar.max + bar.min - level;
}

int clampPosition(const TrackBarState& bar, int position)
{
    return std::clamp(position, bar.min, std::max(bar.min, bar.max));
}

LevelWindow computeLevelWindow(int hysteresis, int ref0, int ref1, const TrackBarState& current)
{
    LevelWindow w;
    w.h = halfHysteresis(hysteresis);
    w.bar = current;
    const int newMin = ref0 + w.h;
    if (newMin <= w.bar.max)
        w.bar.min = newMin;
    const int newMax = ref1 - w.h;
    if (newMax >= w.bar.min)
        w.bar.max = newMax;
    w.bar.position = clampPosition(w.bar, current.position);
    w.positionMoved = w.bar.position != current.position;
    w.level = levelFromPosition(w.bar);
    w.lblMin = w.level - w.h;
    w.lblMax = w.level + w.h;
    return w;
}

TrackBarState settledLevelBounds(int hysteresis, int ref0, int ref1, TrackBarState current)
{
    for (int step = 0; step < 3; ++step) {
        const LevelWindow w = computeLevelWindow(hysteresis, ref0, ref1, current);
        if (w.bar.min == current.min && w.bar.max == current.max)
            break;
        current = w.bar;
    }
    return current;
}

int levelMidpoint(int levelMin, int levelMax)
{
    return ((levelMax - levelMin) >> 1) + levelMin;
}

int compareCountLimit(int setting)
{
    return setting > 3 ? setting - 1 : 1;
}

bool compareCountOk(int frequencyOn, int frequencyOff, int compareCount)
{
    return compareCount <= compareCountLimit(frequencyOn) && compareCount <= compareCountLimit(frequencyOff);
}

bool outputFrequencyWarning(int minTime, bool tempKomp, int frequencyOn, int frequencyOff)
{
    return minTime == 0 && !tempKomp && frequencyOn + frequencyOff < 10;
}

const MinTimePreset kMinTimePresets[kMinTimePresetCount] = {
    {"B0", "Aus", 0}, {"b50", "50", 10}, {"b100", "100", 20}, {"b250", "250", 50}, {"b500", "500", 100},
};

uint8_t encodeConfig(int outputIndex, bool fa, bool tempKomp)
{
    uint8_t c = outputIndex > 0 ? static_cast<uint8_t>(outputIndex & kConfigOutputMask) : 0;
    if (fa)
        c |= kConfigFA;
    if (tempKomp)
        c |= kConfigTempKomp;
    return c;
}

int configOutputIndex(uint8_t config)
{
    return (config & kConfigOutputMask) ? 1 : 0;
}

bool configFA(uint8_t config)
{
    return config & kConfigFA;
}

bool configTempKomp(uint8_t config)
{
    return config & kConfigTempKomp;
}

uint8_t clampCycle(uint8_t cycle)
{
    return std::min<uint8_t>(cycle, 2);
}

int captionNumber(const QString& caption)
{
    bool ok = false;
    const int v = caption.trimmed().toInt(&ok);
    return ok ? v : 0;
}
