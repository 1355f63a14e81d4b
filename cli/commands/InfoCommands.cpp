// version and info: what the sensor says about itself.
#include <QJsonObject>

#include "cli/app/ExitStatus.h"
#include "cli/commands/Command.h"
#include "cli/commands/CommandTable.h"
#include "cli/commands/SensorData.h"
#include "cli/output/Report.h"
#include "core/device/CalibrationDate.h"
#include "core/device/Versions.h"
#include "core/session/Outcomes.h"
#include "core/session/Session.h"

namespace {

// Reads the version and hands its outcome to the report before anything else, so a failed read
// ends with that outcome alone.
class VersionCommand : public Command {
public:
    void run(SensorJob& job) const override
    {
        AdapterReport& report = job.report;
        if (!job.carryOn(QStringLiteral("the version was read")))
            return;
        const VersionResult v = job.session->readVersion();
        report.take(versionOutcome(v));
        if (v.status != Exchange::Done)
            return;
        report.set(QStringLiteral("identification"), identificationJson(v.firmware, v.hardwareId, v.managerVersion));
        report.set(QStringLiteral("compatible"), managerCompatible(v.managerVersion));
        report.say(identificationLine(v.firmware, v.hardwareId, v.managerVersion));
        // An incompatible manager version still has its identification printed and stored. Only
        // then does the command fail with kExitFailed.
        if (managerCompatible(v.managerVersion))
            report.say(compatibilityLine(v.managerVersion));
        else
            report.fail(kExitFailed, incompatibility(v.managerVersion));
    }
};

// The sensor's counters in the order of their EEPROM cells: the JSON's name and the line's.
struct Counter {
    const char* key;
    const char* label;
};
// The order must match the indices of DeviceInfo's counters: entry i names info.counters[i] in
// both the JSON and the text.
constexpr Counter kCounters[kInfoCounterCount] = {
    {"temperature_calibrations", "Temperature calibrations"},
    {"updates", "Firmware updates"},
    {"teach_ok", "Teaches accepted"},
    {"teach_failed", "Teaches refused"},
    {"teach_max", "Teaches of the upper switching value"},
    {"teach_min", "Teaches of the lower switching value"},
};

// Reads the calibration date and the counters in one exchange. Each counter can be missing on its
// own.
class InfoCommand : public Command {
public:
    void run(SensorJob& job) const override
    {
        AdapterReport& report = job.report;
        if (!job.carryOn(QStringLiteral("the device information was read")))
            return;
        const DeviceInfo info = job.session->readDeviceInfo();
        // Stopped is the only status handled here. Any other status goes on and relies on the date
        // and each counter's own presence.
        if (info.status == Exchange::Stopped) {
            // Half a list would read like a sensor that does not answer.
            report.stop(QStringLiteral("stopped by Ctrl-C before the device information was read whole"));
            return;
        }
        const CalibrationDate& d = info.date;
        // A missing date is reported as null in the JSON and as "Never temperature-calibrated." in
        // the text.
        if (dateMissing(d)) {
            report.say(QStringLiteral("Never temperature-calibrated."));
            report.set(QStringLiteral("calibration_date"), QJsonValue::Null);
        } else {
            report.say(firstCalibrationLine(d));
            report.set(QStringLiteral("calibration_date"), dateLabelText(d));
        }
        QJsonObject counters;
        int missing = 0;
        for (int i = 0; i < kInfoCounterCount; ++i) {
            const std::optional<uint8_t>& value = info.counters[size_t(i)];
            // An unanswered counter becomes null in the JSON and has no text line. With two
            // unanswered counters, the text ends with "2 of kInfoCounterCount counters did not
            // answer".
            counters.insert(QLatin1String(kCounters[i].key), value ? QJsonValue(int(*value)) : QJsonValue::Null);
            if (value)
                report.say(QStringLiteral("%1: %2").arg(QLatin1String(kCounters[i].label)).arg(int(*value)));
            else
                ++missing;
        }
        report.set(QStringLiteral("counters"), counters);
        // A date byte that does not answer reads like a date never stored; the counters tell.
        if (missing > 0)
            report.fail(kExitFailed, QStringLiteral("%1 of %2 counters did not answer").arg(missing).arg(kInfoCounterCount));
    }
};

} // namespace

std::unique_ptr<Command> makeVersionCommand(const QStringList&, QString&) { return std::make_unique<VersionCommand>(); }

std::unique_ptr<Command> makeInfoCommand(const QStringList&, QString&) { return std::make_unique<InfoCommand>(); }
