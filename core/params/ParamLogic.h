#pragma once
// What the sensor's parameters mean beyond their bytes: the switching-level window the levels may
// take, the plausibility checks of the settings, and the bits of Config.
#include <cstdint>

// Half the hysteresis, rounded toward minus infinity.
int halfHysteresis(int hysteresis);
// Centre of the two switching levels: (max - min) halved by arithmetic shift, plus min.
int levelMidpoint(int levelMin, int levelMax);

// The levels the centre of the switching window may take: from low to high.
struct LevelBounds {
    int low = 0;
    int high = 254;
};
// The bounds ref0 + h and ref1 - h (h half the hysteresis) taken over from the current ones; a
// bound that would empty the range is not applied.
LevelBounds nextLevelBounds(int hysteresis, int ref0, int ref1, LevelBounds current);
// The bounds the window comes to rest at when they are taken over until nothing moves: a window
// that lies wholly beside the current one needs two steps, since a bound that would empty the range
// waits for the other one to move first.
LevelBounds settledLevelBounds(int hysteresis, int ref0, int ref1, LevelBounds current);

// Highest compare count a pulse or pause setting can evaluate.
int compareCountLimit(int setting);
bool compareCountOk(int frequencyOn, int frequencyOff, int compareCount);
// True when the output driver cannot follow: no minimum time, no temperature compensation and
// pulse + pause settings below 10.
bool outputFrequencyWarning(int minTime, bool tempKomp, int frequencyOn, int frequencyOff);

// Config from the output logic (0 NO, 1 NC; none chosen counts as NO), the ambient-light
// suppression (bit 7) and the temperature compensation (bit 6); all other bits 0.
uint8_t encodeConfig(int outputIndex, bool fa, bool tempKomp);
// The output logic: NC (1) when either of bits 0..1 is set.
int configOutputIndex(uint8_t config);
bool configFA(uint8_t config);
bool configTempKomp(uint8_t config);
// The sensor evaluates at most three cycles (index 2).
uint8_t clampCycle(uint8_t cycle);
