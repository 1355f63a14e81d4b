#pragma once
// The window's calibration commands that share the 0xFC exchange: what each asks and reports.
#include <cstdint>

#include "core/device/CalibrationReply.h"

struct CalibrationKind {
    uint8_t selector;
    const char* question;     // asked in Warning mode
    const char* progress;     // "-> ... !" line
    const char* statusOne;    // message for status 1, with %d for the value
    bool quietAtEnd;          // set the quiet flag whatever the outcome
};

extern const CalibrationKind kTeachLevelMax;   // bbAbgleichMax, fork open
extern const CalibrationKind kTeachLevelMin;   // bbAbgleichMin, fork covered
extern const CalibrationKind kCalibrateReference0; // bbLevel0
extern const CalibrationKind kCalibrateReference1; // bbLevel1
