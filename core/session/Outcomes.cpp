/*
 * Turns each result the session hands back into one Outcome: a status and a short reason. Each
 * function switches on the result's Exchange status, and Done becomes done(). Most functions give
 * NoAdapter the shared reason below, and a default branch gathers the remaining statuses under one
 * reason. Some also read other fields, such as passesStarted, firstDifference, offsetWritten,
 * requestSent or lastBlock, to say how far a command got. outcomeName gives the word the service
 * record writes for a status.
 */
#include "core/session/Outcomes.h"

#include "core/params/SettingsFile.h"

namespace {
// One reason shared by most of the NoAdapter cases, so the window and the record word a missing
// adapter alike.
const QString kNoAdapter = QStringLiteral("the adapter could not be opened");

// Always two upper-case hex digits after the prefix: 10 gives "0x0A".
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
    // Reached only when status holds a value outside the four enumerators; such a value is
    // recorded as "failed".
    return QStringLiteral("failed");
}

Outcome connectOutcome(Exchange result)
{
    switch (result) {
    case Exchange::Done: return Outcome::done();
    case Exchange::NoAdapter: return Outcome::failed(kNoAdapter);
    default: break;
    }
    // Every other status, for example NoAnswer or WrongAnswer from the handshake, gets this one
    // reason.
    return Outcome::failed(QStringLiteral("no connection: no or a wrong answer to the handshake"));
}

Outcome disconnectOutcome(Exchange result)
{
    switch (result) {
    case Exchange::Done: return Outcome::done();
    case Exchange::NoAdapter:
        return Outcome::failed(QStringLiteral("the adapter could not be opened to put the sensor back into operating mode"));
    default: break;
    }
    // Any status other than Done or NoAdapter, for example AdapterFailed when a line could not be
    // switched, ends here.
    return Outcome::failed(QStringLiteral("the sensor could not be put back into operating mode: the adapter "
                                          "failed to switch its lines"));
}

Outcome readOutcome(const ReadAllResult& result)
{
    if (result.accepted())
        return Outcome::done();
    if (result.status == Exchange::Stopped)
        return Outcome::stopped(QStringLiteral("stopped before the sensor was read"));
    // Any status but Done or Stopped fails with the count of failed attempts: three failed reads
    // give "(3 attempts)".
    return Outcome::failed(QStringLiteral("no valid answer to the read (%1 attempts)").arg(result.failedAttempts));
}

Outcome versionOutcome(const VersionResult& result)
{
    switch (result.status) {
    case Exchange::Done: return Outcome::done();
    case Exchange::NoAdapter: return Outcome::failed(kNoAdapter);
    case Exchange::WrongAnswer: return Outcome::failed(QStringLiteral("wrong check byte in the version reply"));
    default: break;
    }
    return Outcome::failed(QStringLiteral("no valid answer to the version request"));
}

Outcome sendOutcome(const SendResult& result)
{
    switch (result.status) {
    case Exchange::Done:
        return Outcome::done();
    case Exchange::NoAdapter:
        return Outcome::failed(kNoAdapter);
    case Exchange::Stopped:
        // passesStarted is 0 when no parameter frame went out, so the sensor's settings were not
        // touched; otherwise the sensor may hold a mix.
        if (result.passesStarted == 0)
            return Outcome::stopped(QStringLiteral("stopped before the settings were sent"));
        return Outcome::stopped(QStringLiteral("stopped while sending: the sensor may hold a mix of old and new settings"));
    case Exchange::Differs:
        // Differs leaves the switch so that the detailed reason below can be built.
        break;
    default:
        return Outcome::failed(QStringLiteral("no valid answer to the read-back of the settings"));
    }
    QString why = QStringLiteral("the settings read back differ from those sent");
    // The range check keeps the index inside kSettingsParamKeys and both arrays, and -1 leaves the
    // reason plain. Example: j = 2, sent 5, read back 7 appends " (<key 2>: sent 5, read back 7)".
    if (const int j = result.firstDifference; j >= 0 && j < kParamCount)
        why += QStringLiteral(" (%1: sent %2, read back %3)")
                   .arg(QLatin1String(kSettingsParamKeys[j]))
                   .arg(result.sent[size_t(j)])
                   .arg(result.readBack[size_t(j)]);
    return Outcome::failed(why);
}

Outcome calibrationOutcome(const CalibrationResult& result, const std::optional<ReadAllResult>& refresh)
{
    // The value from the sensor's reply is quoted in every reason that follows.
    const int value = result.value;
    switch (result.status) {
    case Exchange::Done:
        break;
    case Exchange::NoAdapter:
        return Outcome::failed(kNoAdapter);
    case Exchange::Refused:
        return Outcome::failed(QStringLiteral("refused by the sensor: difference too small (%1)").arg(value));
    case Exchange::UnknownAnswer:
        return Outcome::failed(QStringLiteral("the sensor answered with a status this tool does not know (value %1)").arg(value));
    default:
        return Outcome::failed(QStringLiteral("no or a wrong reply to the calibration"));
    }
    // After a good calibration, a missing read counts as stopped, the same as a read that stopped.
    if (!refresh || refresh->status == Exchange::Stopped)
        return Outcome::stopped(QStringLiteral("calibrated (%1), then stopped before the sensor was read").arg(value));
    if (!refresh->accepted())
        return Outcome::failed(QStringLiteral("calibrated (%1), but no valid answer to the read afterwards").arg(value));
    return Outcome::done();
}

Outcome temperatureCalibrationOutcome(const TemperatureCalibrationResult& result)
{
    switch (result.status) {
    case Exchange::Done:
        return Outcome::done();
    case Exchange::Stopped:
        return Outcome::stopped(result.offsetWritten ? QStringLiteral("stopped after the offset was written")
                                                     : QStringLiteral("stopped before the offset was written"));
    case Exchange::Differs:
        return Outcome::failed(QStringLiteral("the offset read back differs from the one written"));
    case Exchange::NoAdapter:
        return Outcome::failed(kNoAdapter);
    default:
        break;
    }
    // The default covers the first read's own status, for example NoAnswer, and then nothing was
    // written.
    return Outcome::failed(QStringLiteral("no valid answer to the read before the calibration"));
}

Outcome storeReferenceOutcome(Exchange result)
{
    // Any status other than Done is reported as a missing adapter.
    return result == Exchange::Done ? Outcome::done() : Outcome::failed(kNoAdapter);
}

Outcome eepromWriteOutcome(bool adapter) { return adapter ? Outcome::done() : Outcome::failed(kNoAdapter); }

Outcome eepromWriteReadBackOutcome(uint8_t address, uint8_t value, const EepromByte& readBack)
{
    // The status is checked first, so a failed read is never compared by value.
    if (readBack.status != Exchange::Done)
        return Outcome::failed(QStringLiteral("no valid answer to the read-back of the byte"));
    if (readBack.value != value)
        return Outcome::failed(QStringLiteral("the byte at %1 reads back as %2, not %3")
                                   .arg(address).arg(hexByte(readBack.value), hexByte(value)));
    return Outcome::done();
}

Outcome updateOutcome(const UpdateAttempt& attempt)
{
    switch (attempt.mode.status) {
    case Exchange::Done:
        break;
    case Exchange::NoAdapter:
        return Outcome::failed(kNoAdapter);
    default:
        // The request may have reached the sensor before the adapter failed.
        return Outcome::failed(attempt.mode.requestSent
                                   ? QStringLiteral("no answer to the update-mode request: the sensor may be in update mode")
                                   : QStringLiteral("the update-mode request could not be sent"));
    }
    // Update mode was entered here, so choosing no file leaves the sensor in that mode.
    if (attempt.file.isEmpty())
        return Outcome::cancelled(QStringLiteral("no file chosen, the sensor stays in update mode"));
    // A file was chosen but was never programmed, so the file could not be used.
    if (!attempt.program)
        return Outcome::failed(QStringLiteral("not a usable HEX file"));
    const ProgramResult& r = *attempt.program;
    switch (r.status) {
    case Exchange::Done:
        // Even when every block was taken, a refusal along the way makes the whole update fail.
        if (r.repeatedBlocks)
            return Outcome::failed(QStringLiteral("blocks were refused and repeated"));
        return Outcome::done();
    case Exchange::Refused:
        return Outcome::failed(QStringLiteral("block %1 kept being refused").arg(r.lastBlock));
    case Exchange::Stopped:
        return Outcome::stopped(QStringLiteral("stopped before block %1 of %2: the sensor has no complete firmware")
                                    .arg(r.lastBlock).arg(r.blocks));
    default:
        break;
    }
    // A lastBlock of -1 means the bootloader did not answer its connect byte as expected.
    if (r.lastBlock < 0)
        return Outcome::failed(QStringLiteral("no answer from the bootloader"));
    return Outcome::failed(QStringLiteral("unknown answer to block %1").arg(r.lastBlock));
}
