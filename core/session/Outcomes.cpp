#include "core/session/Outcomes.h"

#include "core/params/SettingsFile.h"

namespace {
const QString kNoAdapter = QStringLiteral("the adapter could not be opened");

QString hexByte(unsigned value) { return QString::asprintf("0x%02X", value); }
} // namespace

QString outcomeName(Outcome::Status status)
{
    switch (status) {
    case Outcome::Status::Ok: return QStringLiteral("ok");
    case Outcome::Status::Failed: return QStringLiteral("failed");
    case Outcome::Status::Cancelled: return QStringLiteral("cancelled");
    case Outcome::Status::Stopped: return QStringLiteral("stopped");
    }
    return QStringLiteral("failed");
}

Outcome connectOutcome(ConnectResult result)
{
    switch (result) {
    case ConnectResult::Connected: return Outcome::done();
    case ConnectResult::NoAdapter: return Outcome::failed(kNoAdapter);
    case ConnectResult::NotConnected: break;
    }
    return Outcome::failed(QStringLiteral("no connection: no or a wrong answer to the handshake"));
}

Outcome disconnectOutcome(DisconnectResult result)
{
    switch (result) {
    case DisconnectResult::Released: return Outcome::done();
    case DisconnectResult::NoAdapter:
        return Outcome::failed(QStringLiteral("the adapter could not be opened to put the sensor back into operating mode"));
    case DisconnectResult::LinesFailed: break;
    }
    return Outcome::failed(QStringLiteral("the sensor could not be put back into operating mode: the adapter "
                                          "failed to switch its lines"));
}

Outcome readOutcome(const ReadAllResult& result)
{
    if (result.accepted)
        return Outcome::done();
    if (result.stopped)
        return Outcome::stopped(QStringLiteral("stopped before the sensor was read"));
    return Outcome::failed(QStringLiteral("no valid answer to the read (%1 attempts)").arg(result.failedAttempts));
}

Outcome versionOutcome(const VersionResult& result)
{
    switch (result.status) {
    case VersionResult::Status::Ok: return Outcome::done();
    case VersionResult::Status::NoAdapter: return Outcome::failed(kNoAdapter);
    case VersionResult::Status::BadCheck: return Outcome::failed(QStringLiteral("wrong check byte in the version reply"));
    case VersionResult::Status::NoAnswer: break;
    }
    return Outcome::failed(QStringLiteral("no valid answer to the version request"));
}

Outcome sendOutcome(const SendResult& result)
{
    switch (result.status) {
    case SendResult::Status::Transmitted:
        return Outcome::done();
    case SendResult::Status::NoAdapter:
        return Outcome::failed(kNoAdapter);
    case SendResult::Status::ReadBackFailed:
        return Outcome::failed(QStringLiteral("no valid answer to the read-back of the settings"));
    case SendResult::Status::Stopped:
        if (result.passesStarted == 0)
            return Outcome::stopped(QStringLiteral("stopped before the settings were sent"));
        return Outcome::stopped(QStringLiteral("stopped while sending: the sensor may hold a mix of old and new settings"));
    case SendResult::Status::Mismatch:
        break;
    }
    QString why = QStringLiteral("the settings read back differ from those sent");
    if (const int j = result.firstDifference; j >= 0 && j < kParamCount)
        why += QStringLiteral(" (%1: sent %2, read back %3)")
                   .arg(QLatin1String(kSettingsParamKeys[j]))
                   .arg(result.sent[size_t(j)])
                   .arg(result.readBack[size_t(j)]);
    return Outcome::failed(why);
}

Outcome calibrationOutcome(const CalibrationResult& result)
{
    if (!result.adapter)
        return Outcome::failed(kNoAdapter);
    const int value = result.reply.value;
    switch (result.reply.outcome) {
    case CalibrationOutcome::TransferError:
        return Outcome::failed(QStringLiteral("no or a wrong reply to the calibration"));
    case CalibrationOutcome::DifferenceTooSmall:
        return Outcome::failed(QStringLiteral("refused by the sensor: difference too small (%1)").arg(value));
    case CalibrationOutcome::Other:
        return Outcome::failed(QStringLiteral("the sensor answered with a status this tool does not know (value %1)").arg(value));
    case CalibrationOutcome::Calibrated:
        break;
    }
    if (result.stopped)
        return Outcome::stopped(QStringLiteral("calibrated (%1), then stopped before the sensor was read").arg(value));
    if (!result.refresh || !result.refresh->accepted)
        return Outcome::failed(QStringLiteral("calibrated (%1), but no valid answer to the read afterwards").arg(value));
    return Outcome::done();
}

Outcome temperatureCalibrationOutcome(const TemperatureCalibrationResult& result)
{
    if (result.stopped)
        return Outcome::stopped(result.done ? QStringLiteral("stopped after the offset was written")
                                            : QStringLiteral("stopped before the offset was written"));
    if (!result.done)
        return Outcome::failed(QStringLiteral("no valid answer to the read before the calibration"));
    if (!result.offsetMatches)
        return Outcome::failed(QStringLiteral("the offset read back differs from the one written"));
    return Outcome::done();
}

Outcome storeReferenceOutcome(bool adapter) { return adapter ? Outcome::done() : Outcome::failed(kNoAdapter); }

Outcome eepromWriteOutcome(bool adapter) { return adapter ? Outcome::done() : Outcome::failed(kNoAdapter); }

Outcome eepromWriteReadBackOutcome(uint8_t address, uint8_t value, const std::optional<uint8_t>& readBack)
{
    if (!readBack)
        return Outcome::failed(QStringLiteral("no valid answer to the read-back of the byte"));
    if (*readBack != value)
        return Outcome::failed(QStringLiteral("the byte at %1 reads back as %2, not %3")
                                   .arg(address).arg(hexByte(*readBack), hexByte(value)));
    return Outcome::done();
}

Outcome updateOutcome(const UpdateAttempt& attempt)
{
    switch (attempt.mode.status) {
    case UpdateModeResult::Status::NoAdapter:
        return Outcome::failed(kNoAdapter);
    case UpdateModeResult::Status::Failed:
        // The request may have reached the sensor before the adapter failed.
        return Outcome::failed(attempt.mode.requestSent
                                   ? QStringLiteral("no answer to the update-mode request: the sensor may be in update mode")
                                   : QStringLiteral("the update-mode request could not be sent"));
    case UpdateModeResult::Status::Switched:
        break;
    }
    if (attempt.file.isEmpty())
        return Outcome::cancelled(QStringLiteral("no file chosen, the sensor stays in update mode"));
    if (!attempt.program)
        return Outcome::failed(QStringLiteral("not a usable HEX file"));
    const ProgramResult& r = *attempt.program;
    switch (r.status) {
    case ProgramResult::Status::Programmed: return Outcome::done();
    case ProgramResult::Status::ProgrammedWithRefusals: return Outcome::failed(QStringLiteral("blocks were refused and repeated"));
    case ProgramResult::Status::NoConnectAnswer: return Outcome::failed(QStringLiteral("no answer from the bootloader"));
    case ProgramResult::Status::UnknownBlockAnswer: return Outcome::failed(QStringLiteral("unknown answer to block %1").arg(r.lastBlock));
    case ProgramResult::Status::BlockKeptRefused: return Outcome::failed(QStringLiteral("block %1 kept being refused").arg(r.lastBlock));
    case ProgramResult::Status::Stopped:
        return Outcome::stopped(QStringLiteral("stopped before block %1 of %2: the sensor has no complete firmware")
                                    .arg(r.lastBlock).arg(r.blocks));
    }
    return Outcome::failed(QStringLiteral("unknown end of the programming"));
}
