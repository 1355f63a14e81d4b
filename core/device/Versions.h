#pragma once
// Identification bytes of the sensor: version texts, the model-name table, compatibility and
// which parameter bytes a model keeps as sent.
#include <QString>
#include <cstdint>

#include "core/ProgramInfo.h"

// The program's version; the sensor names the one it needs without the last digit (17 is V1.7x),
// and only that byte counts as compatible.
constexpr int kToolVersionMajor = kProgramVersionMajor;
constexpr int kToolVersionMinor = kProgramVersionMinor;
constexpr uint8_t kCompatibleManagerVersion = kToolVersionMajor * 10 + kToolVersionMinor / 10;

// Rows of the model-name table; IDs from here on are shown as numbers.
constexpr int kModelCount = 38;

// "V" + tens + "." + units (23 -> "V2.3", 123 -> "V12.3")
QString versionText(uint8_t v);
// versionText + "x" (17 -> "V1.7x")
QString managerVersionText(uint8_t v);
// The model's name, or the ID in decimal outside the table.
QString modelName(int hwId);
// Adjustable switching levels and output logic; IDs outside the table count as having them.
bool modelHasLevels(int hwId);

// Index of the first parameter read back that does not match what was sent, -1 when all match.
// Models without levels (4..14) keep only bits 1..7 of Config and set LevelMin/LevelMax themselves.
int firstDifference(const uint8_t* sent12, const uint8_t* readBack12, int hwId);
// The same rule for one parameter: whether the value read back counts as different from the one sent.
bool parameterDiffers(int index, uint8_t sent, uint8_t readBack, int hwId);

// Version reply: firmware, hardware ID, manager version, check = sum of the three mod 256.
constexpr int kVersionReplySize = 4;
bool versionReplyOk(const uint8_t* reply4);
bool managerCompatible(uint8_t managerVersion);
