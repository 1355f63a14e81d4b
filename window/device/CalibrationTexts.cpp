/*
 * Defines the four calibration text sets: selector byte, confirmation question, progress line and
 * refusal with %d. All of them are German message ids, translated when shown. Both teach sets
 * share one refusal text, while each reference set names the opposite reference. kInfoCounterLines
 * gives one formatted line per device counter.
 */
#include "window/device/CalibrationTexts.h"

#include "core/device/CalibrationReply.h"

const CalibrationTexts kTeachOpenTexts = {
    kSelectorLevelMax,
    "ACHTUNG:\nAbgleich für oberen Schaltwert (Gabel offen) ausführen?\n",
    "-> Abgleich für oberen Schaltwert wird ausgeführt !",
    "FEHLER: Differenz zu klein -> %d",
};

const CalibrationTexts kTeachCoveredTexts = {
    kSelectorLevelMin,
    "ACHTUNG:\nAbgleich für unteren Schaltwert (Gabel belegt) ausführen?\n",
    "-> Abgleich für unteren Schaltwert wird ausgeführt !",
    "FEHLER: Differenz zu klein -> %d",
};

// The lower calibration's refusal names the maximum: the distance to it was too small.
const CalibrationTexts kReferenceMinTexts = {
    kSelectorReference0,
    "ACHTUNG:\nAbgleich für unteren Referenzwert ausführen?\n",
    "-> Abgleich für unteren Referenzwert wird ausgeführt !",
    "FEHLER: Differenz zu Referenz Max zu klein -> %d",
};

const CalibrationTexts kReferenceMaxTexts = {
    kSelectorReference1,
    "ACHTUNG:\nAbgleich für oberen Referenzwert ausführen?\n",
    "-> Abgleich für oberen Referenzwert wird ausgeführt !",
    "FEHLER: Differenz zu Referenz Min zu klein -> %d",
};

const char* const kInfoCounterLines[kInfoCounterCount] = {
    "Temperaturabgleich: %d", "Update: %d", "AutoTeach Ok: %d", "AutoTeach Fehler: %d",
    "AutoTeach Max: %d",      "AutoTeach Min: %d",
};
