#include "window/device/CalibrationCommands.h"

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
