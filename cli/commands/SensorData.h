#pragma once
// What the sensor reports, as text for people and as JSON members: the twelve settings, the
// curve in the chart's order, the temperature as the window shows it, and the identification.
#include <QJsonObject>
#include <QString>
#include <cstdint>

#include "core/session/SessionTypes.h"

class AdapterReport;
struct CalibrationDate;

// parameters, curve, temperature_c, identification and compatible, and their lines.
void describeBlock(const DeviceDataBlock& block, AdapterReport& report);
// The twelve settings by their field names.
QJsonObject parametersJson(const uint8_t* params12);
// firmware, hardware_id, required (raw), model, firmware_text, required_text.
QJsonObject identificationJson(uint8_t firmware, uint8_t hardwareId, uint8_t required);
// The identification in one line: "Model GL-120, firmware V2.3, needs tool V1.7x".
QString identificationLine(uint8_t firmware, uint8_t hardwareId, uint8_t required);
// Why the sensor's firmware does not fit this tool, as an error: "the firmware needs tool V1.8x;
// this is V1.70".
QString incompatibility(uint8_t required);
// Whether the sensor's firmware fits this tool, as a line for people.
QString compatibilityLine(uint8_t required);
// "First temperature calibration: 6.12.26", the date as the JSON gives it.
QString firstCalibrationLine(const CalibrationDate& date);
