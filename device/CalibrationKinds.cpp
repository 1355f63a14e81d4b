/*
 * Defines the four calibration kinds and judges the device's reply to a calibration. Each kind
 * pairs a selector with its German confirmation, progress and failure texts and a flag. The flag
 * is true for the two teach kinds and false for the two reference kinds.
 */
#include "device/CalibrationKinds.h"

const CalibrationKind kTeachLevelMax = {
    kSelectorLevelMax,
    "ACHTUNG:\nAbgleich für oberen Schaltwert (Gabel offen) ausführen?\n",
    "-> Abgleich für oberen Schaltwert wird ausgeführt !",
    "FEHLER: Differenz zu klein -> %d",
    true,
};

const CalibrationKind kTeachLevelMin = {
    kSelectorLevelMin,
    "ACHTUNG:\nAbgleich für unteren Schaltwert (Gabel belegt) ausführen?\n",
    "-> Abgleich für unteren Schaltwert wird ausgeführt !",
    "FEHLER: Differenz zu klein -> %d",
    true,
};

// The lower calibration's message names the maximum: the distance to it was too small.
const CalibrationKind kCalibrateReference0 = {
    kSelectorReference0,
    "ACHTUNG:\nAbgleich für unteren Referenzwert ausführen?\n",
    "-> Abgleich für unteren Referenzwert wird ausgeführt !",
    "FEHLER: Differenz zu Referenz Max zu klein -> %d",
    false,
};

const CalibrationKind kCalibrateReference1 = {
    kSelectorReference1,
    "ACHTUNG:\nAbgleich für oberen Referenzwert ausführen?\n",
    "-> Abgleich für oberen Referenzwert wird ausgeführt !",
    "FEHLER: Differenz zu Referenz Min zu klein -> %d",
    false,
};

CalibrationReply judgeCalibrationReply(const uint8_t* bytes, int count)
{
    CalibrationReply r;
    // A reply counts only when it has exactly kCalibrationReplySize bytes and its third byte
    // equals the sum of the first two, compared as int without wrapping. For example, 200 and 100
    // would need 300, which one byte cannot hold, so that reply is rejected. Otherwise r keeps its
    // defaults.
    if (count != kCalibrationReplySize || int(bytes[2]) != int(bytes[0]) + int(bytes[1]))
        return r;
    r.value = bytes[0];
    // For example, {37, 1, 38} gives value 37 and DifferenceTooSmall.
    switch (bytes[1]) {
    case 0:
        r.outcome = CalibrationOutcome::Calibrated;
        break;
    case 1:
        r.outcome = CalibrationOutcome::DifferenceTooSmall;
        break;
    default:
        r.outcome = CalibrationOutcome::Other;
        break;
    }
    return r;
}
