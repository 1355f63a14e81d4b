#pragma once
// The service modes the console switches: what the window asks, shows and writes to the log.
struct ServiceModes {
    bool warning = true;          // device-changing commands ask first
    bool expert = false;          // EEPROM, information, reference store, single calibrations
    bool admin = false;           // the service groups in place of the fork picture
    bool reference = false;       // reference files and a flat, still chart
    bool messplatz = false;       // measuring station: settings locked
    bool dataOutput1 = false;     // read-all and send list their bytes (not stored)
    bool graphDataOutput = false; // the read-all lists the curve in Reference mode (not stored)
};
