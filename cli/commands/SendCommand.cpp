// send: a settings file into the sensor, verified by reading it back, for the model the sensor
// names just before.
#include "cli/app/ExitStatus.h"
#include "cli/commands/Command.h"
#include "cli/commands/CommandTable.h"
#include "cli/commands/SensorData.h"
#include "cli/commands/SettingsFiles.h"
#include "cli/output/Report.h"
#include "core/device/DeviceBlock.h"
#include "core/device/Versions.h"
#include "core/record/ServiceRecorder.h"
#include "core/session/Outcomes.h"
#include "core/session/Session.h"

namespace {

class SendCommand : public Command {
public:
    explicit SendCommand(QString path) : path_(std::move(path)) {}
    std::optional<RecordedAs> recordedAs() const override { return RecordedAs{QStringLiteral("send"), {}}; }
    QString prepare() override
    {
        QString error;
        file_ = loadSettingsForSensor(path_, error);
        return file_ ? QString() : error;
    }

    void run(SensorJob& job) const override
    {
        AdapterReport& report = job.report;
        report.set(QStringLiteral("file"), path_);
        if (!job.carryOn(QStringLiteral("the identification was read")))
            return;
        // The comparison after sending depends on the model, so the sensor names it first.
        const VersionResult v = job.session->readVersion();
        job.recorder->sensorVersion(v);
        if (v.status != Exchange::Done) {
            report.fail(kExitFailed, versionOutcome(v).reason + QStringLiteral(": nothing was sent"));
            return;
        }
        report.set(QStringLiteral("identification"), identificationJson(v.firmware, v.hardwareId, v.managerVersion));
        report.set(QStringLiteral("compatible"), managerCompatible(v.managerVersion));
        report.say(identificationLine(v.firmware, v.hardwareId, v.managerVersion));
        // Sent whatever the firmware's wish for the tool's version, as the window does; the
        // verification tells whether the sensor took the settings.
        if (!managerCompatible(v.managerVersion))
            report.say(compatibilityLine(v.managerVersion));
        if (!job.carryOn(QStringLiteral("the settings were sent")))
            return;

        ParameterSet wanted{};
        std::copy_n(file_->params, kParamCount, wanted.begin());
        const SendResult result = job.session->sendSettings([&wanted] { return wanted; }, v.hardwareId, false);
        job.recorder->send(result);
        report.set(QStringLiteral("parameters"), parametersJson(wanted.data()));
        report.set(QStringLiteral("passes"), result.passesStarted);
        if (result.status == Exchange::Differs)
            report.set(QStringLiteral("read_back"), parametersJson(result.readBack.data()));
        if (result.status == Exchange::Done)
            report.say(QStringLiteral("Settings sent and verified."));
        report.take(sendOutcome(result));
    }

private:
    QString path_;
    std::optional<SettingsData> file_;
};

} // namespace

std::unique_ptr<Command> makeSendCommand(const QStringList& args, QString&) { return std::make_unique<SendCommand>(args[0]); }
