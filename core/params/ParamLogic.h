#pragma once
// Parameter arithmetic behind the main window's controls: unit texts, the switching-level window,
// the plausibility checks and the Config bits.
#include <QString>
#include <cstdint>

// Pulse and pause settings: n*5+6 followed by "us" (5 -> "31us").
QString pulsePauseText(int n);
// NoLevelTime: n*5 followed by "ms".
QString delayText(int n);
// ucQTmin: "Aus" for 0, else n*5 followed by "ms".
QString minTimeText(int n);

// The level track bar's range and raw position.
struct TrackBarState {
    int min = 0;
    int max = 254;
    int position = 10;
};

// Outcome of recomputing the switching-level window.
struct LevelWindow {
    TrackBarState bar;      // bounds and position now in force
    int h = 0;              // half the hysteresis, rounded down
    int level = 0;          // max + min - position
    int lblMin = 0;         // level - h
    int lblMax = 0;         // level + h
    bool positionMoved = false; // the position had to be pulled back into the range
};

// Half the hysteresis, rounded toward minus infinity.
int halfHysteresis(int hysteresis);
// The track bar is read upside down: top of the bar is the highest level.
int levelFromPosition(const TrackBarState& bar);
int positionForLevel(const TrackBarState& bar, int level);
// The position moved to the nearest bound when it lies outside the range.
int clampPosition(const TrackBarState& bar, int position);
// New bounds ref0 + h and ref1 - h; a bound that would empty the range is not applied.
LevelWindow computeLevelWindow(int hysteresis, int ref0, int ref1, const TrackBarState& current);
// The bounds the level window comes to rest at when it is recomputed until nothing moves: a window
// that lies wholly beside the current one needs two steps, since a bound that would empty the range
// waits for the other one to move first.
TrackBarState settledLevelBounds(int hysteresis, int ref0, int ref1, TrackBarState current);
// Centre of the two switching levels: (max - min) halved by arithmetic shift, plus min.
int levelMidpoint(int levelMin, int levelMax);

// Highest compare count a pulse or pause setting can evaluate.
int compareCountLimit(int setting);
bool compareCountOk(int frequencyOn, int frequencyOff, int compareCount);
// True when the output driver cannot follow: no minimum time, no temperature compensation and
// pulse + pause settings below 10.
bool outputFrequencyWarning(int minTime, bool tempKomp, int frequencyOn, int frequencyOff);

// Preset buttons of the minimum output time.
struct MinTimePreset {
    const char* button;  // component name
    const char* caption;
    int position;        // udMinTime position
};
constexpr int kMinTimePresetCount = 5;
extern const MinTimePreset kMinTimePresets[kMinTimePresetCount];

// Config from the controls: output index in bits 0..1 (none selected counts as NO), bit 7 ambient
// light suppression, bit 6 temperature compensation, all other bits 0.
uint8_t encodeConfig(int outputIndex, bool fa, bool tempKomp);
// rgAusgang item: NC (1) when either of bits 0..1 is set.
int configOutputIndex(uint8_t config);
bool configFA(uint8_t config);
bool configTempKomp(uint8_t config);
// The sensor evaluates at most three cycles (index 2).
uint8_t clampCycle(uint8_t cycle);
// A level label's caption as a number; 0 while it still shows its design text.
int captionNumber(const QString& caption);
