// teach, calibrate and store-reference: the sensor's own calibration procedures.
#include <QDate>
#include <QJsonArray>
#include <vector>

#include "cli/app/ExitStatus.h"
#include "cli/commands/Command.h"
#include "cli/commands/CommandTable.h"
#include "cli/commands/SensorData.h"
#include "cli/output/Report.h"
#include "core/device/CalibrationDate.h"
#include "core/device/CalibrationReply.h"
#include "core/device/DeviceBlock.h"
#include "core/params/SettingsFile.h"
#include "core/record/ServiceRecorder.h"
#include "core/session/Outcomes.h"
#include "core/session/Session.h"

namespace {

// One run of the calibration exchange, with what it says.
struct Calibration {
    const char* word;         // as the command line and the JSON name it
    uint8_t selector;         // data byte of the calibration frame
    const char* progress;     // the line announcing it
    const char* refused;      // the sensor's refusal, with %1 for its value
    // These index the sensor's parameter block and kSettingsParamKeys; after an accepted
    // calibration both values are printed.
    ParamIndex first, second; // the settings it sets
};

// The fork open teaches the upper switching value, the fork covered the lower one.
const Calibration kTeachOpen = {"open", kSelectorLevelMax, "Teaching the upper switching value (fork open).",
                                "Refused: difference too small (value %1)", kLevelMin, kLevelMax};
// Both teach runs name the same pair, kLevelMin then kLevelMax, so either prints both switching
// values; only the selector and the texts differ.
const Calibration kTeachCovered = {"covered", kSelectorLevelMin, "Teaching the lower switching value (fork covered).",
                                   "Refused: difference too small (value %1)", kLevelMin, kLevelMax};
// A reference value is refused when it comes too close to the other one.
const Calibration kReferenceMin = {"min", kSelectorReference0, "Calibrating the lower reference value.",
                                   "Refused: too close to the upper reference value (value %1)", kReference0, kReference1};
// Both reference runs likewise share kReference0 and kReference1 as the pair they print.
const Calibration kReferenceMax = {"max", kSelectorReference1, "Calibrating the upper reference value.",
                                   "Refused: too close to the lower reference value (value %1)", kReference0, kReference1};

// How the JSON names a calibration's end.
QString calibrationOutcomeName(Exchange status)
{
    // NoAdapter and every other status fall through to transfer_error, though calibrate adds no
    // run for NoAdapter.
    switch (status) {
    case Exchange::Done:
        return QStringLiteral("calibrated");
    case Exchange::Refused:
        return QStringLiteral("difference_too_small");
    case Exchange::UnknownAnswer:
        return QStringLiteral("unknown_status");
    default:
        break;
    }
    return QStringLiteral("transfer_error");
}

// Runs one calibration and tells the report; the sensor's new settings go to `parameters`.
void calibrate(SensorJob& job, const Calibration& c, QJsonArray& runs)
{
    AdapterReport& report = job.report;
    Session& session = *job.session;
    // Said before the exchange, so it appears even when the calibration fails.
    report.say(QLatin1String(c.progress));
    const CalibrationResult result = session.calibrate(c.selector);
    // A run without an adapter leaves no entry in the calibrations array; every other status adds
    // one, with the sensor's value even when it refused.
    if (result.status != Exchange::NoAdapter)
        runs.append(QJsonObject{{QStringLiteral("command"), QLatin1String(c.word)},
                                {QStringLiteral("selector"), int(c.selector)},
                                {QStringLiteral("outcome"), calibrationOutcomeName(result.status)},
                                {QStringLiteral("value"), int(result.value)}});
    // Only Done and Refused give a line with the value; any other status leaves the explanation to
    // the outcome taken at the end.
    if (result.status == Exchange::Done)
        report.say(QStringLiteral("Accepted: value %1").arg(int(result.value)));
    else if (result.status == Exchange::Refused)
        report.say(QString::fromLatin1(c.refused).arg(int(result.value)));
    // A good calibration ends with the sensor's new values (unless a stop comes first).
    std::optional<ReadAllResult> refresh;
    // The settings are reread only after an accepted calibration; otherwise refresh stays empty,
    // and the recorder and the outcome get that empty optional.
    if (result.status == Exchange::Done)
        refresh = session.readAll(false);
    // Called whatever the status, and before the record is written.
    session.settleAfterCalibration();
    job.recorder->calibration(c.selector, result, refresh);
    // After teach open with an accepted reread, the line names kLevelMin's key and value, then
    // kLevelMax's.
    if (refresh && refresh->accepted()) {
        const DeviceDataBlock& block = refresh->block;
        report.set(QStringLiteral("parameters"), parametersJson(block.data()));
        report.say(QStringLiteral("%1 %2, %3 %4")
                       .arg(QLatin1String(kSettingsParamKeys[c.first])).arg(block[size_t(c.first)])
                       .arg(QLatin1String(kSettingsParamKeys[c.second])).arg(block[size_t(c.second)]));
    }
    // The outcome depends on both the exchange and the reread.
    report.take(calibrationOutcome(result, refresh));
}

class CalibrationCommand : public Command {
public:
    // runs holds one calibration, or two for calibrate both, done in the order listed.
    CalibrationCommand(RecordedAs recorded, std::vector<Calibration> runs)
        : recorded_(std::move(recorded)), runs_(std::move(runs))
    {
    }
    std::optional<RecordedAs> recordedAs() const override { return recorded_; }
    void run(SensorJob& job) const override
    {
        // Gets one entry per run that reached an adapter, and is set on the report even when
        // empty, as when Ctrl-C comes before the first run.
        QJsonArray runs;
        // Both reference values are calibrated one after the other, whatever the first gave.
        for (const Calibration& c : runs_) {
            // Checked before every run: a stop between min and max leaves max out, and the report
            // names it as not done.
            if (!job.carryOn(QStringLiteral("the %1 calibration").arg(QLatin1String(c.word))))
                break;
            calibrate(job, c, runs);
        }
        job.report.set(QStringLiteral("calibrations"), runs);
    }

private:
    RecordedAs recorded_;
    std::vector<Calibration> runs_;
};

class TemperatureCalibrationCommand : public Command {
public:
    std::optional<RecordedAs> recordedAs() const override
    {
        return RecordedAs{QStringLiteral("calibrate"), QStringLiteral("temperature")};
    }
    void run(SensorJob& job) const override
    {
        AdapterReport& report = job.report;
        // A stop before the start returns without touching the sensor or calling the recorder.
        if (!job.carryOn(QStringLiteral("the temperature calibration")))
            return;
        report.say(QStringLiteral("Calibrating the temperature reading."));
        const TemperatureCalibrationResult r = job.session->calibrateTemperature(QDate::currentDate(), false);
        job.recorder->temperatureCalibration(r);
        // The offset fields appear only when the offset was written; calibration_date starts as
        // null there and is replaced below when a date was written or read.
        if (r.offsetWritten) {
            report.set(QStringLiteral("offset"), int(r.offset));
            report.set(QStringLiteral("offset_matches"), r.status == Exchange::Done);
            report.set(QStringLiteral("date_written"), bool(r.dateWritten));
            report.set(QStringLiteral("date_unreadable"), r.dateUnreadable);
            report.set(QStringLiteral("calibration_date"), QJsonValue::Null);
        }
        if (r.status == Exchange::Done)
            report.say(QStringLiteral("Temperature calibrated."));
        // A written date wins over one read; when there is neither and the date was unreadable,
        // only a line is said, and calibration_date stays null, or absent when no offset was
        // written.
        if (r.dateWritten) {
            report.say(QStringLiteral("Calibration date stored: %1").arg(dateLabelText(*r.dateWritten)));
            report.set(QStringLiteral("calibration_date"), dateLabelText(*r.dateWritten));
        } else if (r.dateRead) {
            report.say(firstCalibrationLine(*r.dateRead));
            report.set(QStringLiteral("calibration_date"), dateLabelText(*r.dateRead));
        } else if (r.dateUnreadable) {
            report.say(QStringLiteral("The calibration date could not be read: it was neither shown nor written."));
        }
        report.take(temperatureCalibrationOutcome(r));
    }
};

class StoreReferenceCommand : public Command {
public:
    std::optional<RecordedAs> recordedAs() const override { return RecordedAs{QStringLiteral("store-reference"), {}}; }
    void run(SensorJob& job) const override
    {
        // The report then reads "stopped by Ctrl-C before the reference curve was stored".
        if (!job.carryOn(QStringLiteral("the reference curve was stored")))
            return;
        job.report.say(QStringLiteral("Storing the current curve as the reference curve."));
        const Exchange stored = job.session->storeReferenceCurve();
        // Recorded whatever the exchange returned; its status only shapes the outcome.
        job.recorder->storeReference();
        job.report.take(storeReferenceOutcome(stored));
    }
};

// The service record names it by the command words.
std::unique_ptr<Command> calibrationCommand(const char* action, const char* detail, std::vector<Calibration> runs)
{
    // The two words become the record's action and detail, e.g. "calibrate" and "both" for the two
    // reference runs.
    return std::make_unique<CalibrationCommand>(RecordedAs{QLatin1String(action), QLatin1String(detail)}, std::move(runs));
}

} // namespace

// The arguments and error go unused: the table gives these commands no arguments, so
// countArguments lets none through.
std::unique_ptr<Command> makeTeachOpenCommand(const QStringList&, QString&)
{
    return calibrationCommand("teach", "open", {kTeachOpen});
}

std::unique_ptr<Command> makeTeachCoveredCommand(const QStringList&, QString&)
{
    return calibrationCommand("teach", "covered", {kTeachCovered});
}

std::unique_ptr<Command> makeCalibrateMinCommand(const QStringList&, QString&)
{
    return calibrationCommand("calibrate", "min", {kReferenceMin});
}

std::unique_ptr<Command> makeCalibrateMaxCommand(const QStringList&, QString&)
{
    return calibrationCommand("calibrate", "max", {kReferenceMax});
}

std::unique_ptr<Command> makeCalibrateBothCommand(const QStringList&, QString&)
{
    return calibrationCommand("calibrate", "both", {kReferenceMin, kReferenceMax});
}

// This command and StoreReferenceCommand name their record line themselves in recordedAs.
std::unique_ptr<Command> makeCalibrateTemperatureCommand(const QStringList&, QString&)
{
    return std::make_unique<TemperatureCalibrationCommand>();
}

std::unique_ptr<Command> makeStoreReferenceCommand(const QStringList&, QString&)
{
    return std::make_unique<StoreReferenceCommand>();
}
