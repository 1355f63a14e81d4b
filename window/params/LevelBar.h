#pragma once
// The level track bar tbLevel: a vertical bar read upside down (its top is the highest level),
// whose bounds follow the switching-level window the hysteresis and the references leave.
#include "core/params/ParamLogic.h"

// The bar's range and raw position.
struct TrackBarState {
    int min = 0;
    int max = 254;
    int position = 10;
};

// The bar after its bounds were taken over from the switching-level window.
struct LevelWindow {
    TrackBarState bar;      // bounds and position now in force
    int h = 0;              // half the hysteresis, rounded down
    int level = 0;          // max + min - position
    int lblMin = 0;         // level - h
    int lblMax = 0;         // level + h
    bool positionMoved = false; // the position had to be pulled back into the range
};

int levelFromPosition(const TrackBarState& bar);
int positionForLevel(const TrackBarState& bar, int level);
// The position moved to the nearest bound when it lies outside the range.
int clampPosition(const TrackBarState& bar, int position);
// The bar's bounds become the next switching-level bounds, its position is kept within them.
LevelWindow computeLevelWindow(int hysteresis, int ref0, int ref1, const TrackBarState& current);
