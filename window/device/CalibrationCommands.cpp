/*
 * Pairs each calibration's texts with whether it sets the quiet flag; only the teach commands do.
 */
#include "window/device/CalibrationCommands.h"

const CalibrationKind kTeachLevelMax = {kTeachOpenTexts, true};
const CalibrationKind kTeachLevelMin = {kTeachCoveredTexts, true};
const CalibrationKind kCalibrateReference0 = {kReferenceMinTexts, false};
const CalibrationKind kCalibrateReference1 = {kReferenceMaxTexts, false};
