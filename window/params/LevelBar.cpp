/*
 * Maps between the track bar's raw position and the level it stands for, and fits the bar to the
 * bounds of the switching-level window. The mapping mirrors the range, so it is its own inverse.
 */
#include "window/params/LevelBar.h"

#include <algorithm>

int levelFromPosition(const TrackBarState& bar)
{
    // With range 0..254, position 10 gives level 244, and level 244 gives position 10 back.
    return bar.max + bar.min - bar.position;
}

int positionForLevel(const TrackBarState& bar, int level)
{
    return bar.max + bar.min - level;
}

int clampPosition(const TrackBarState& bar, int position)
{
    // When max lies below min, the upper bound is raised to min, so std::clamp never gets an
    // inverted range.
    return std::clamp(position, bar.min, std::max(bar.min, bar.max));
}

LevelWindow computeLevelWindow(int hysteresis, int ref0, int ref1, const TrackBarState& current)
{
    LevelWindow w;
    w.h = halfHysteresis(hysteresis);
    const LevelBounds bounds = nextLevelBounds(hysteresis, ref0, ref1, {current.min, current.max});
    w.bar = {bounds.low, bounds.high, current.position};
    w.bar.position = clampPosition(w.bar, current.position);
    w.positionMoved = w.bar.position != current.position;
    w.level = levelFromPosition(w.bar);
    w.lblMin = w.level - w.h;
    w.lblMax = w.level + w.h;
    return w;
}
