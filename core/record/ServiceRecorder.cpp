/*
 * Turns the results of a session's exchanges into service-record lines, keeping per port what the
 * sensor was last seen holding, so that a changing command can show values before and after. Each
 * command's method goes through line(), which begins a pending entry when none is, and adds values
 * to it. write() stamps the entry with the port, the adapter and the outcome, hands it to the
 * record and clears it. The known state is dropped whenever the session's port id changes. Any
 * result that leaves the sensor's contents uncertain clears the parts it may have changed, so a
 * later line then shows no before value.
 */
#include "core/record/ServiceRecorder.h"

#include <algorithm>

#include "core/device/CalibrationReply.h"
#include "core/device/DeviceBlock.h"
#include "core/device/Frame.h"
#include "core/device/Versions.h"
#include "core/session/Session.h"

namespace {

// Indexed by parameter number, in the order of the data block's first kParamCount bytes that
// parametersOf copies and that send, calibration and eepromWrite index.
constexpr const char* kParameterFields[kParamCount] = {
    "frequency_on", "frequency_off", "config", "no_level_time", "reference0", "reference1",
    "level_min",    "level_max",     "offset", "cycle",         "compare_count", "qt_min",
};

SensorIdentification identification(uint8_t firmware, uint8_t hardwareId)
{
    return {versionText(firmware), hardwareId, modelName(hardwareId)};
}

// Pairs each value with its field name in index order, which is the form of a line's before and
// after lists.
RecordValues parameterValues(const ParameterSet& set)
{
    RecordValues values;
    for (int i = 0; i < kParamCount; ++i)
        values.emplace_back(parameterFieldName(i), set[static_cast<size_t>(i)]);
    return values;
}

// Only the block's leading kParamCount bytes form the set; the rest of the block is not part of
// it.
ParameterSet parametersOf(const DeviceDataBlock& block)
{
    ParameterSet set{};
    std::copy_n(block.begin(), kParamCount, set.begin());
    return set;
}

// What a calibration selector does and which parameter it sets.
struct CalibrationMeaning {
    const char* action;
    const char* detail;
    int parameter;
};

// Any selector other than the three named ones falls to the default and is recorded as teaching
// the open level, which sets level_max.
CalibrationMeaning calibrationMeaning(uint8_t selector)
{
    switch (selector) {
    case kSelectorReference0: return {"calibrate", "min", kReference0};
    case kSelectorReference1: return {"calibrate", "max", kReference1};
    case kSelectorLevelMin: return {"teach", "covered", kLevelMin};
    default: return {"teach", "open", kLevelMax};
    }
}

// Adds a value unless the line holds one of that name (a command of two calibrations).
void addValue(RecordValues& values, const QString& field, int value)
{
    // The first value of a name is kept, so a command that touches the same field twice keeps the
    // before it had when the command began.
    for (const auto& v : values)
        if (v.first == field)
            return;
    values.emplace_back(field, value);
}

} // namespace

QString parameterFieldName(int index)
{
    // Indexes below zero or from kParamCount up give an empty name rather than reading past the
    // table.
    return index >= 0 && index < kParamCount ? QLatin1String(kParameterFields[index]) : QString();
}

// Only a reference to the session is kept, so the session must outlive the recorder; record may be
// null, and then write() records nothing.
ServiceRecorder::ServiceRecorder(const Session& session, const ServiceRecord* record, QString source,
                                 FailureReport onFailure)
    : session_(session), record_(record), source_(std::move(source)), onFailure_(std::move(onFailure))
{
}

ServiceRecorder::Known& ServiceRecorder::known()
{
    // The state is reset lazily, on the first call and whenever the session's port id differs, so
    // values read from one sensor never become the before of another's line.
    if (!started_ || known_.portId != session_.portId()) {
        known_ = Known{};
        known_.portId = session_.portId();
        started_ = true;
    }
    return known_;
}

void ServiceRecorder::forgetValues()
{
    // The identification stays: a write changes values, not which sensor answers.
    known().parameters.reset();
    known().temperatureOffset.reset();
}

void ServiceRecorder::sensorRead(const ReadAllResult& result)
{
    Known& k = known();
    if (result.status == Exchange::Stopped)
        return; // nothing was learnt
    if (!result.accepted()) {
        // Something else may answer there now, or nothing.
        k = Known{k.portId, {}, {}, {}};
        return;
    }
    // A good block replaces identification, parameters and offset together, so values forgotten
    // after an uncertain write become known again here.
    const DeviceBlock b = decodeBlock(result.block.data());
    k.sensor = identification(b.firmwareVersion, b.hardwareId);
    k.parameters = parametersOf(result.block);
    k.temperatureOffset = b.temperatureOffset;
}

void ServiceRecorder::sensorVersion(const VersionResult& result)
{
    // Only a completed version query updates the identification; any other status leaves
    // everything as it was.
    if (result.status == Exchange::Done)
        known().sensor = identification(result.firmware, result.hardwareId);
}

void ServiceRecorder::begin(const QString& action, const QString& detail)
{
    ServiceEntry e;
    e.source = source_;
    e.action = action;
    e.detail = detail;
    // Any entry still pending is replaced without being written.
    pending_ = std::move(e);
}

ServiceEntry& ServiceRecorder::line(const QString& action, const QString& detail)
{
    // Action and detail count only when no entry is pending; on a line begun earlier, the begun
    // action and detail stay.
    if (!pending_)
        begin(action, detail);
    return *pending_;
}

RecordWrite ServiceRecorder::write(const Outcome& outcome)
{
    if (!pending_)
        return {};
    // The pending entry is taken and cleared before the record is checked, so a line is never
    // written twice, even when nothing is recorded.
    ServiceEntry e = std::move(*pending_);
    pending_.reset();
    if (!record_)
        return {};
    const Known& k = known();
    e.portId = k.portId;
    e.adapterSerial = QString::fromStdString(session_.adapterInfo().serial);
    e.simulated = session_.adapterInfo().simulated;
    // An identification already set on the entry, as update() does before it clears the known
    // state, takes precedence over the current one.
    if (!e.sensor)
        e.sensor = k.sensor;
    e.outcome = outcomeName(outcome.status);
    e.reason = outcome.reason;
    RecordWrite result = record_->append(e);
    // A failed write is only reported; the result still goes back to the caller.
    if (!result.written && onFailure_)
        onFailure_(result.error);
    return result;
}

void ServiceRecorder::read(const ReadAllResult& result, const QString& detail)
{
    // A read line carries no values; the identification this read learns reaches the line in
    // write(), from the known state.
    line(QStringLiteral("read"), detail);
    sensorRead(result);
}

void ServiceRecorder::send(const SendResult& result)
{
    ServiceEntry& e = line(QStringLiteral("send"), {});
    // The before is left empty when the parameters are unknown, for example after an earlier
    // interrupted send.
    if (const auto& before = known().parameters)
        e.before = parameterValues(*before);
    // Done and Differs both come with a read-back, which is taken as what the sensor now holds; a
    // send with no pass started leaves the known values as they were.
    if (result.status == Exchange::Done || result.status == Exchange::Differs) {
        e.after = parameterValues(result.readBack);
        known().parameters = result.readBack;
    } else if (result.passesStarted > 0) {
        // Some or all of the settings may have gone in: what the sensor holds is unknown.
        forgetValues();
    }
}

void ServiceRecorder::calibration(uint8_t selector, const CalibrationResult& result,
                                  const std::optional<ReadAllResult>& refresh)
{
    // The meaning picks the line's action and detail and the one parameter recorded; for example,
    // kSelectorReference1 gives calibrate/max and records reference1.
    const CalibrationMeaning meaning = calibrationMeaning(selector);
    const QString field = parameterFieldName(meaning.parameter);
    const auto index = static_cast<size_t>(meaning.parameter);
    ServiceEntry& e = line(QLatin1String(meaning.action), QLatin1String(meaning.detail));
    if (const auto& before = known().parameters)
        addValue(e.before, field, (*before)[index]);
    // Any status other than Done adds no after value and keeps what is known.
    if (result.status == Exchange::Done) {
        if (refresh) {
            // The refresh updates the known state even when it fails, because sensorRead then
            // drops everything unless the read was stopped; only an accepted read yields the after
            // value.
            sensorRead(*refresh);
            if (refresh->accepted())
                addValue(e.after, field, refresh->block[index]);
        } else {
            // Calibrated, not read: the sensor holds a new value nobody has seen.
            forgetValues();
        }
    }
}

void ServiceRecorder::temperatureCalibration(const TemperatureCalibrationResult& result)
{
    const QString field = QStringLiteral("temperature_offset");
    ServiceEntry& e = line(QStringLiteral("calibrate"), QStringLiteral("temperature"));
    // The opening read is fed in first, so the before is the offset it found; a rejected read
    // clears the offset, and the line then has no before.
    sensorRead(result.before);
    if (const auto& before = known().temperatureOffset)
        e.before = {{field, *before}};
    if (!result.offsetWritten)
        return;
    e.after = {{field, result.offset}};
    // The year is stored as a count from 2000, and month and day are zero-padded to two digits;
    // for example, month 3 becomes 03.
    if (const auto& d = result.dateWritten)
        e.after.emplace_back(QStringLiteral("calibration_date"),
                             QStringLiteral("%1-%2-%3")
                                 .arg(2000 + d->year)
                                 .arg(d->month, 2, 10, QLatin1Char('0'))
                                 .arg(d->day, 2, 10, QLatin1Char('0')));
    // The closing read refreshes identification and parameters, but its offset is then overridden:
    // Done keeps the computed offset, and any other status leaves it unknown.
    if (result.after)
        sensorRead(*result.after);
    if (result.status == Exchange::Done)
        known().temperatureOffset = result.offset;
    else
        known().temperatureOffset.reset();
}

// No values are added and the known state is kept, because the sensor confirms nothing.
void ServiceRecorder::storeReference() { line(QStringLiteral("store-reference"), {}); }

void ServiceRecorder::eepromWrite(uint8_t address, uint8_t value, bool written)
{
    ServiceEntry& e = line(QStringLiteral("eeprom-write"), {});
    const Known& k = known();
    std::optional<int> before;
    // Addresses below kParamCount are taken as the parameters in index order, and the two offset
    // addresses as the offset's bytes; a before value is added only for these, and only when it is
    // known.
    if (address < kParamCount && k.parameters)
        before = (*k.parameters)[address];
    else if (address == kAddrTempOffsetHigh && k.temperatureOffset)
        before = offsetHighByte(*k.temperatureOffset);
    else if (address == kAddrTempOffsetLow && k.temperatureOffset)
        before = offsetLowByte(*k.temperatureOffset);
    if (before)
        e.before = {{QStringLiteral("address"), address}, {QStringLiteral("value"), *before}};
    // The after is the value that was asked for, not a value read back.
    e.after = {{QStringLiteral("address"), address}, {QStringLiteral("value"), value}};
    if (written)
        forgetValues(); // the sensor confirms no write: what it holds now is known after the next read
}

void ServiceRecorder::update(const UpdateAttempt& attempt)
{
    ServiceEntry& e = line(QStringLiteral("update"), {});
    if (const auto& sensor = known().sensor)
        e.before = {{QStringLiteral("firmware"), sensor->firmware}};
    // The after list is rebuilt from this attempt alone, so on a line begun earlier only this
    // attempt's file and block count remain.
    e.after.clear();
    if (!attempt.file.isEmpty())
        e.after = {{QStringLiteral("file"), attempt.file}};
    if (attempt.program)
        e.after.emplace_back(QStringLiteral("blocks"), attempt.program->blocks);
    if (attempt.mode.requestSent) {
        // The sensor sits in its bootloader or runs other firmware now: a read tells what it is.
        Known& k = known();
        // The identification from before the update is pinned to the line first, because the known
        // state is cleared next and write() would then find none.
        if (!e.sensor)
            e.sensor = k.sensor;
        k = Known{k.portId, {}, {}, {}};
    }
}
