#pragma once
// The window's calibration commands that share the 0xFC exchange: what each asks and reports, and
// whether the window reads the sensor quietly afterwards.
#include "window/device/CalibrationTexts.h"

struct CalibrationKind {
    const CalibrationTexts& texts;
    bool quietAtEnd;          // set the quiet flag whatever the outcome
};

extern const CalibrationKind kTeachLevelMax;   // bbAbgleichMax, fork open
extern const CalibrationKind kTeachLevelMin;   // bbAbgleichMin, fork covered
extern const CalibrationKind kCalibrateReference0; // bbLevel0
extern const CalibrationKind kCalibrateReference1; // bbLevel1
