#pragma once
// What the window's calibration commands and the device counters say to a technician: German
// message ids, looked up in the catalogue when they are shown.
#include <cstdint>

#include "core/device/CalibrationDate.h"

struct CalibrationTexts {
    uint8_t selector;       // data byte of the 0xFC frame
    const char* question;   // asked before the sensor is changed
    const char* progress;   // "-> ... !" line announcing the exchange
    const char* statusOne;  // the sensor's refusal (status 1), with %d for its value
};

// The fork open teaches the upper switching value, the fork covered the lower one.
extern const CalibrationTexts kTeachOpenTexts;
extern const CalibrationTexts kTeachCoveredTexts;
// The reference values: the lower one (fork covered) and the upper one (fork open).
extern const CalibrationTexts kReferenceMinTexts;
extern const CalibrationTexts kReferenceMaxTexts;

// A line of the device information for each counter, with %d for its value, in the order of
// kInfoCounterAddresses.
extern const char* const kInfoCounterLines[kInfoCounterCount];
