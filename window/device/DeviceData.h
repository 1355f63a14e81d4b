#pragma once
// What the main window holds of the sensor: the parameter set the controls edit, the curves the
// chart draws, and the one-shot requests and outcome of the read-all.
#include <array>
#include <cstdint>

#include "core/session/SessionTypes.h"

struct DeviceData {
    ParameterSet setup{};                    // the parameter set
    std::array<uint8_t, 255> curve{};        // signal curve of the last accepted block
    int curveLast = 0;
    std::array<uint8_t, 255> refCurve{};     // reference curve from a reference file
    int refLast = 0;
    int refFrequencyOn = 0;
    std::array<uint8_t, 255> storedCurve{};  // copy taken by each accepted read in Reference mode
    int storedLast = 0;
    bool readSuccess = false;   // the last read-all ended with an accepted block
    bool quiet = false;         // one-shot: the next accepted block is shown without messages
    bool verifyOnly = false;    // one-shot: the next accepted block is only read back
    uint32_t readCounter = 1;   // numbers the read-outs in the legend
    int rememberedHwId = 0;     // from the last identification shown; steers the send comparison
};
