#include "core/record/ServiceRecorder.h"

#include <algorithm>

#include "core/device/DeviceBlock.h"
#include "core/device/Frame.h"
#include "core/device/Versions.h"
#include "core/link/Ft.h"
#include "core/session/Session.h"

namespace {

const QString kOk = QStringLiteral("ok");
const QString kFailed = QStringLiteral("failed");
const QString kCancelled = QStringLiteral("cancelled");
const QString kNoAdapter = QStringLiteral("no adapter");

constexpr const char* kParameterFields[kParamCount] = {
    "frequency_on", "frequency_off", "config", "no_level_time", "reference0", "reference1",
    "level_min",    "level_max",     "offset", "cycle",         "compare_count", "qt_min",
};

SensorIdentification identification(uint8_t firmware, uint8_t hardwareId)
{
    return {versionText(firmware), hardwareId, modelName(hardwareId)};
}

RecordValues parameterValues(const ParameterSet& set)
{
    RecordValues values;
    for (int i = 0; i < kParamCount; ++i)
        values.emplace_back(parameterFieldName(i), set[static_cast<size_t>(i)]);
    return values;
}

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

CalibrationMeaning calibrationMeaning(uint8_t selector)
{
    switch (selector) {
    case kSelectorReference0: return {"calibrate", "min", kReference0};
    case kSelectorReference1: return {"calibrate", "max", kReference1};
    case kSelectorLevelMin: return {"teach", "covered", kLevelMin};
    default: return {"teach", "open", kLevelMax};
    }
}

void fail(ServiceEntry& e, const QString& reason)
{
    e.outcome = kFailed;
    e.reason = reason;
}

QString programReason(const ProgramResult& r)
{
    switch (r.status) {
    case ProgramResult::Status::Programmed: return {};
    case ProgramResult::Status::ProgrammedWithRefusals: return QStringLiteral("blocks were refused and repeated");
    case ProgramResult::Status::NoConnectAnswer: return QStringLiteral("no answer from the bootloader");
    case ProgramResult::Status::UnknownBlockAnswer: return QStringLiteral("unknown answer to block %1").arg(r.lastBlock);
    case ProgramResult::Status::BlockKeptRefused: return QStringLiteral("block %1 kept being refused").arg(r.lastBlock);
    case ProgramResult::Status::Stopped: return QStringLiteral("stopped before block %1").arg(r.lastBlock);
    }
    return {};
}

} // namespace

QString parameterFieldName(int index)
{
    return index >= 0 && index < kParamCount ? QLatin1String(kParameterFields[index]) : QString();
}

ServiceRecorder::ServiceRecorder(const Session& session, const ServiceRecord* record, QString source,
                                 FailureReport onFailure)
    : session_(session), record_(record), source_(std::move(source)), onFailure_(std::move(onFailure))
{
}

ServiceRecorder::Known& ServiceRecorder::known()
{
    if (!started_ || known_.portId != session_.portId()) {
        known_ = Known{};
        known_.portId = session_.portId();
        started_ = true;
    }
    return known_;
}

void ServiceRecorder::forgetValues()
{
    known().parameters.reset();
    known().temperatureOffset.reset();
}

void ServiceRecorder::sensorRead(const ReadAllResult& result)
{
    Known& k = known();
    if (!result.accepted) {
        // Something else may answer there now, or nothing.
        k = Known{k.portId, k.serial, {}, {}, {}};
        return;
    }
    const DeviceBlock b = decodeBlock(result.block.data());
    k.sensor = identification(b.firmwareVersion, b.hardwareId);
    k.parameters = parametersOf(result.block);
    k.temperatureOffset = b.temperatureOffset;
}

void ServiceRecorder::sensorVersion(const VersionResult& result)
{
    if (result.status == VersionResult::Status::Ok)
        known().sensor = identification(result.firmware, result.hardwareId);
}

ServiceEntry ServiceRecorder::entry(const QString& action, const QString& detail)
{
    Known& k = known();
    if (k.serial.isEmpty() && record_)
        k.serial = QString::fromStdString(FtAdapterSerial(k.portId));
    ServiceEntry e;
    e.source = source_;
    e.portId = k.portId;
    e.adapterSerial = k.serial;
    e.sensor = k.sensor;
    e.action = action;
    e.detail = detail;
    e.outcome = kOk;
    return e;
}

RecordWrite ServiceRecorder::write(const ServiceEntry& entry)
{
    if (!record_)
        return {};
    RecordWrite result = record_->append(entry);
    if (!result.written && onFailure_)
        onFailure_(result.error);
    return result;
}

RecordWrite ServiceRecorder::read(const ReadAllResult& result, const QString& detail)
{
    sensorRead(result);
    ServiceEntry e = entry(QStringLiteral("read"), detail);
    if (!result.accepted)
        fail(e, QStringLiteral("no valid answer"));
    return write(e);
}

RecordWrite ServiceRecorder::send(const SendResult& result)
{
    ServiceEntry e = entry(QStringLiteral("send"), {});
    if (const auto& before = known().parameters)
        e.before = parameterValues(*before);
    switch (result.status) {
    case SendResult::Status::NoAdapter:
        fail(e, kNoAdapter);
        break;
    case SendResult::Status::ReadBackFailed:
        fail(e, QStringLiteral("no valid answer to the read-back"));
        forgetValues();
        break;
    case SendResult::Status::Mismatch:
        fail(e, QStringLiteral("read-back differs from what was sent"));
        [[fallthrough]];
    case SendResult::Status::Transmitted:
        e.after = parameterValues(result.readBack);
        known().parameters = result.readBack;
        break;
    }
    return write(e);
}

RecordWrite ServiceRecorder::calibration(uint8_t selector, const CalibrationResult& result)
{
    const CalibrationMeaning meaning = calibrationMeaning(selector);
    const QString field = parameterFieldName(meaning.parameter);
    const auto index = static_cast<size_t>(meaning.parameter);
    ServiceEntry e = entry(QLatin1String(meaning.action), QLatin1String(meaning.detail));
    if (const auto& before = known().parameters)
        e.before = {{field, (*before)[index]}};
    if (!result.adapter) {
        fail(e, kNoAdapter);
        return write(e);
    }
    switch (result.reply.outcome) {
    case CalibrationOutcome::TransferError:
        fail(e, QStringLiteral("transfer error"));
        break;
    case CalibrationOutcome::DifferenceTooSmall:
        fail(e, QStringLiteral("difference too small: %1").arg(result.reply.value));
        break;
    case CalibrationOutcome::Other:
        fail(e, QStringLiteral("unexpected status, value %1").arg(result.reply.value));
        break;
    case CalibrationOutcome::Calibrated:
        if (result.refresh) {
            sensorRead(*result.refresh);
            if (result.refresh->accepted)
                e.after = {{field, result.refresh->block[index]}};
        }
        break;
    }
    return write(e);
}

RecordWrite ServiceRecorder::temperatureCalibration(const TemperatureCalibrationResult& result)
{
    const QString field = QStringLiteral("temperature_offset");
    ServiceEntry e = entry(QStringLiteral("calibrate"), QStringLiteral("temperature"));
    if (const auto& before = known().temperatureOffset)
        e.before = {{field, *before}};
    if (!result.done) {
        fail(e, QStringLiteral("no valid answer"));
        return write(e);
    }
    e.after = {{field, result.offset}};
    if (const auto& d = result.dateWritten)
        e.after.emplace_back(QStringLiteral("calibration_date"),
                             QStringLiteral("%1-%2-%3")
                                 .arg(2000 + d->year)
                                 .arg(d->month, 2, 10, QLatin1Char('0'))
                                 .arg(d->day, 2, 10, QLatin1Char('0')));
    if (result.offsetMatches) {
        known().temperatureOffset = result.offset;
    } else {
        fail(e, QStringLiteral("offset read back differs"));
        known().temperatureOffset.reset();
    }
    return write(e);
}

RecordWrite ServiceRecorder::storeReference(bool adapter)
{
    ServiceEntry e = entry(QStringLiteral("store-reference"), {});
    if (!adapter)
        fail(e, kNoAdapter);
    return write(e);
}

RecordWrite ServiceRecorder::eepromWrite(uint8_t address, uint8_t value, bool adapter)
{
    ServiceEntry e = entry(QStringLiteral("eeprom-write"), {});
    const Known& k = known();
    std::optional<int> before;
    if (address < kParamCount && k.parameters)
        before = (*k.parameters)[address];
    else if (address == kAddrTempOffsetHigh && k.temperatureOffset)
        before = offsetHighByte(*k.temperatureOffset);
    else if (address == kAddrTempOffsetLow && k.temperatureOffset)
        before = offsetLowByte(*k.temperatureOffset);
    if (before)
        e.before = {{QStringLiteral("address"), address}, {QStringLiteral("value"), *before}};
    e.after = {{QStringLiteral("address"), address}, {QStringLiteral("value"), value}};
    if (adapter)
        forgetValues(); // the sensor confirms no write: what it holds now is known after the next read
    else
        fail(e, kNoAdapter);
    return write(e);
}

RecordWrite ServiceRecorder::update(const UpdateAttempt& attempt)
{
    ServiceEntry e = entry(QStringLiteral("update"), {});
    if (const auto& sensor = known().sensor)
        e.before = {{QStringLiteral("firmware"), sensor->firmware}};
    if (!attempt.file.isEmpty())
        e.after = {{QStringLiteral("file"), attempt.file}};
    if (attempt.mode == UpdateModeResult::Status::NoAdapter) {
        fail(e, kNoAdapter);
    } else if (attempt.mode == UpdateModeResult::Status::Failed) {
        fail(e, QStringLiteral("the sensor did not switch to update mode"));
    } else if (attempt.file.isEmpty()) {
        e.outcome = kCancelled;
        e.reason = QStringLiteral("no file chosen, the sensor stays in update mode");
    } else if (!attempt.program) {
        fail(e, QStringLiteral("not a usable HEX file"));
    } else {
        e.after.emplace_back(QStringLiteral("blocks"), attempt.program->blocks);
        if (attempt.program->status != ProgramResult::Status::Programmed)
            fail(e, programReason(*attempt.program));
    }
    if (attempt.mode == UpdateModeResult::Status::Switched) {
        // The sensor sits in its bootloader or runs other firmware now: a read tells what it is.
        Known& k = known();
        k = Known{k.portId, k.serial, {}, {}, {}};
    }
    return write(e);
}
