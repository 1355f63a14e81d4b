#pragma once
// What the parameter controls show: the settings in the sensor's units, the presets of the minimum
// output time, and the level labels read back as numbers.
#include <QString>

// Pulse and pause settings: n*5+6 followed by "us" (5 -> "31us").
QString pulsePauseText(int n);
// NoLevelTime: n*5 followed by "ms".
QString delayText(int n);
// ucQTmin: "Aus" for 0, else n*5 followed by "ms".
QString minTimeText(int n);

// Preset buttons of the minimum output time.
struct MinTimePreset {
    const char* button;  // component name
    const char* caption;
    int position;        // udMinTime position
};
constexpr int kMinTimePresetCount = 5;
extern const MinTimePreset kMinTimePresets[kMinTimePresetCount];

// A level label's caption as a number; 0 while it still shows its design text.
int captionNumber(const QString& caption);
