// send: a settings file into the sensor, verified by reading it back, for the model the sensor
// names just before.
#include "cli/app/ExitStatus.h"
#include "cli/commands/Arguments.h"
#include "cli/commands/Commands.h"
#include "cli/commands/SensorData.h"
#include "cli/commands/SettingsFiles.h"
#include "cli/output/Report.h"
#include "core/device/DeviceBlock.h"
#include "core/device/Versions.h"
#include "core/record/ServiceRecorder.h"
#include "core/session/Session.h"
#include "core/text/Catalogue.h"

namespace {

class SendCommand : public Command {
public:
    explicit SendCommand(QString path) : path_(std::move(path)) {}
    QString name() const override { return QStringLiteral("send"); }
    bool changesSensor() const override { return true; }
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
        if (v.status == VersionResult::Status::BadCheck) {
            report.fail(kExitFailed, _("FEHLER IN DER DATENÜBERTRAGUNG !!!"));
            return;
        }
        if (v.status != VersionResult::Status::Ok) {
            failNoAnswer(report);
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
        report.set(QStringLiteral("passes"), result.passes);
        switch (result.status) {
        case SendResult::Status::Transmitted:
            report.say(_("Die Einstellungen wurden übertragen!"));
            return;
        case SendResult::Status::ReadBackFailed:
            report.fail(kExitFailed, _("Fehler beim Auslesen der Einstellungen!"));
            return;
        case SendResult::Status::NoAdapter:
            failNoAnswer(report);
            report.fail(kExitFailed, _("Fehler beim Übertragen der Einstellungen!"));
            return;
        case SendResult::Status::Mismatch: {
            report.set(QStringLiteral("read_back"), parametersJson(result.readBack.data()));
            QString detail;
            const int j = firstDifference(result.sent.data(), result.readBack.data(), v.hardwareId);
            if (j >= 0)
                detail = QStringLiteral(" (%1: sent %2, read back %3)")
                             .arg(QLatin1String(kSettingsParamKeys[j]))
                             .arg(result.sent[size_t(j)])
                             .arg(result.readBack[size_t(j)]);
            report.fail(kExitFailed, _("Fehler beim Übertragen der Einstellungen!") + detail);
            return;
        }
        }
    }

private:
    QString path_;
    std::optional<SettingsData> file_;
};

} // namespace

std::unique_ptr<Command> makeSendCommand(const QStringList& args, QString& error)
{
    if (!argumentCount(args, 1, QStringLiteral("send FILE"), error))
        return nullptr;
    return std::make_unique<SendCommand>(args[0]);
}
