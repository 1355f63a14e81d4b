#pragma once
// The outcome of each command from what the session handed back, one rule for both front ends.
#include <cstdint>
#include <optional>

#include "core/session/Outcome.h"
#include "core/session/SessionTypes.h"

Outcome connectOutcome(Exchange result);
// Putting the sensor back into operating mode.
Outcome disconnectOutcome(Exchange result);
Outcome readOutcome(const ReadAllResult& result);
Outcome versionOutcome(const VersionResult& result);
Outcome sendOutcome(const SendResult& result);
// Teach and reference calibrations, with the read that ends a good one (none, or Stopped: it was
// not made, since the front end was asked to stop).
Outcome calibrationOutcome(const CalibrationResult& result, const std::optional<ReadAllResult>& refresh);
Outcome temperatureCalibrationOutcome(const TemperatureCalibrationResult& result);
// The sensor confirms neither of these two: only a missing adapter fails them.
Outcome storeReferenceOutcome(Exchange result);
Outcome eepromWriteOutcome(bool adapter);
// An EEPROM write read back afterwards: the byte must read back as written.
Outcome eepromWriteReadBackOutcome(uint8_t address, uint8_t value, const EepromByte& readBack);
Outcome updateOutcome(const UpdateAttempt& attempt);
