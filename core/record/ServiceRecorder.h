#pragma once
// What a front end puts into the service record for the commands a technician runs on one
// session's sensor. The recorder keeps what the sensor was last seen holding (its identification,
// its twelve parameters, its temperature offset), so a changing command's line shows the values
// before it next to the values after it. Both front ends record through it: the lines look alike
// whichever of them ran the command.
//
// Per command:
// - read: the identification from the block; no values.
// - send: all twelve parameters before (as last read) and after (as read back).
// - teach / calibrate min|max: the one parameter the command sets, before and after (from the
//   read that ends a good calibration).
// - calibrate temperature: the temperature offset before and after, and the first-calibration
//   date when this calibration wrote it.
// - store-reference: no values (the sensor confirms nothing).
// - eeprom-write: address and value written; before, the value last read where the address holds
//   a parameter or the temperature offset.
// - update: the firmware before; the HEX file and its block count after.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "core/record/ServiceRecord.h"
#include "core/session/SessionTypes.h"

class Session;

// How a firmware update went, step by step as far as it got.
struct UpdateAttempt {
    UpdateModeResult::Status mode = UpdateModeResult::Status::NoAdapter;
    QString file;                          // the HEX file chosen; empty: none
    std::optional<ProgramResult> program;  // empty: never programmed (no file, or not a usable one)
};

// Field names of the twelve parameters in the record ("level_max", ...).
QString parameterFieldName(int index);

class ServiceRecorder {
public:
    // Told about every write that fails (the error in a few words); the command goes on.
    using FailureReport = std::function<void(const QString& error)>;

    // Lines go to record (not owned); nullptr records nothing. source names the front end.
    ServiceRecorder(const Session& session, const ServiceRecord* record, QString source,
                    FailureReport onFailure = {});

    // What the sensor holds, from reads that are part of other commands or of the live query;
    // nothing is written.
    void sensorRead(const ReadAllResult& result);
    void sensorVersion(const VersionResult& result);

    // The commands; each writes one line and returns how the write went (not written and no
    // error when nothing is recorded).
    RecordWrite read(const ReadAllResult& result, const QString& detail = {});
    RecordWrite send(const SendResult& result);
    RecordWrite calibration(uint8_t selector, const CalibrationResult& result);
    RecordWrite temperatureCalibration(const TemperatureCalibrationResult& result);
    RecordWrite storeReference(bool adapter);
    RecordWrite eepromWrite(uint8_t address, uint8_t value, bool adapter);
    RecordWrite update(const UpdateAttempt& attempt);

private:
    struct Known {
        uint32_t portId = 0;
        QString serial;
        std::optional<SensorIdentification> sensor;
        std::optional<ParameterSet> parameters;
        std::optional<int16_t> temperatureOffset;
    };
    // What is known of the sensor behind the session's adapter (forgotten on another adapter).
    Known& known();
    void forgetValues();
    ServiceEntry entry(const QString& action, const QString& detail);
    RecordWrite write(const ServiceEntry& entry);

    const Session& session_;
    const ServiceRecord* record_;
    QString source_;
    FailureReport onFailure_;
    Known known_;
    bool started_ = false;
};
