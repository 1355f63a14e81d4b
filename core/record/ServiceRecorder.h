#pragma once
// What a front end puts into the service record for the commands a technician runs on one
// session's sensor. The recorder keeps what the sensor was last seen holding (its identification,
// its twelve parameters, its temperature offset), so a changing command's line shows the values
// before it next to the values after it. Both front ends record through it: the lines look alike
// whichever of them ran the command.
//
// Per command (values are added where the command's results give them):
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
#include "core/session/Outcome.h"
#include "core/session/SessionTypes.h"

class Session;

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

    // A command's line: begun with its action, filled with the values its results give, and
    // written once with the outcome the technician was told. The methods named after a command
    // begin the line themselves when none is begun, and only add values to one that is (a
    // command of several exchanges begins its line first). A new begin forgets a line not written.
    void begin(const QString& action, const QString& detail = {});
    void read(const ReadAllResult& result, const QString& detail = {});
    void send(const SendResult& result);
    // refresh: the read that followed a good calibration (none when it was not made).
    void calibration(uint8_t selector, const CalibrationResult& result, const std::optional<ReadAllResult>& refresh);
    void temperatureCalibration(const TemperatureCalibrationResult& result);
    void storeReference();
    void eepromWrite(uint8_t address, uint8_t value, bool written);
    void update(const UpdateAttempt& attempt);
    // Writes the line begun with this outcome and forgets it; how the write went (not written and
    // no error when nothing is recorded or no line is begun).
    RecordWrite write(const Outcome& outcome);

private:
    struct Known {
        uint32_t portId = 0;
        std::optional<SensorIdentification> sensor;
        std::optional<ParameterSet> parameters;
        std::optional<int16_t> temperatureOffset;
    };
    // What is known of the sensor behind the session's adapter (forgotten on another adapter).
    Known& known();
    void forgetValues();
    ServiceEntry& line(const QString& action, const QString& detail);

    const Session& session_;
    const ServiceRecord* record_;
    QString source_;
    FailureReport onFailure_;
    Known known_;
    bool started_ = false;
    std::optional<ServiceEntry> pending_;
};
