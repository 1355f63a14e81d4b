/*
 * Pure arithmetic on the sensor parameters, with no state of its own: the bounds of the
 * switching-level window derived from the hysteresis and two reference levels, the plausibility
 * checks of the pulse and pause settings and the compare count, and the packing and unpacking of
 * Config bits. settledLevelBounds repeats nextLevelBounds, which builds on halfHysteresis.
 */
#include "core/params/ParamLogic.h"

#include "core/device/DeviceBlock.h"

#include <algorithm>

int halfHysteresis(int hysteresis)
{
    return hysteresis >> 1;
}

int levelMidpoint(int levelMin, int levelMax)
{
    return ((levelMax - levelMin) >> 1) + levelMin;
}

// Example: hysteresis 10, ref0 50, ref1 100, current {0,254}. h is 5, and low 55 is taken because
// it lies under 254. high 95 is then checked against the new low of 55 and taken, giving {55,95}.
LevelBounds nextLevelBounds(int hysteresis, int ref0, int ref1, LevelBounds current)
{
    const int h = halfHysteresis(hysteresis);
    const int low = ref0 + h;
    if (low <= current.high)
        current.low = low;
    const int high = ref1 - h;
    if (high >= current.low)
        current.high = high;
    return current;
}

LevelBounds settledLevelBounds(int hysteresis, int ref0, int ref1, LevelBounds current)
{
    // The loop runs at most three passes and ends early as soon as a pass leaves both bounds
    // unchanged.
    for (int step = 0; step < 3; ++step) {
        const LevelBounds next = nextLevelBounds(hysteresis, ref0, ref1, current);
        if (next.low == current.low && next.high == current.high)
            break;
        current = next;
    }
    return current;
}

int compareCountLimit(int setting)
{
    // Settings up to 3 allow a single compare; above 3 the limit is one less than the setting, so
    // 5 allows 4.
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
