#pragma once
// What the sensor reports, as text for people and as JSON members: the twelve settings, the
// curve in the chart's order, the temperature as the window shows it, and the identification.
#include <QJsonObject>
#include <QString>
#include <cstdint>

#include "core/session/SessionTypes.h"

class AdapterReport;

// parameters, curve, temperature_c, identification and compatible, and their lines.
void describeBlock(const DeviceDataBlock& block, AdapterReport& report);
// The twelve settings by their field names.
QJsonObject parametersJson(const uint8_t* params12);
// firmware, hardware_id, required (raw), model, firmware_text, required_text.
QJsonObject identificationJson(uint8_t firmware, uint8_t hardwareId, uint8_t required);
// The identification in one line: "Model GL-120, firmware V2.3, needs manager V1.7x".
QString identificationLine(uint8_t firmware, uint8_t hardwareId, uint8_t required);
// Whether the sensor's required version fits this tool, in the window's words.
QString compatibilityLine(uint8_t required);
