// update: the firmware from an Intel HEX file, loaded and checked before any sensor is touched,
// then the sensor into update mode and the image block by block to its bootloader.
#include "cli/app/ExitStatus.h"
#include "cli/app/Interrupt.h"
#include "cli/commands/Arguments.h"
#include "cli/commands/Commands.h"
#include "cli/commands/SensorData.h"
#include "cli/output/Report.h"
#include "cli/output/UpdateProgress.h"
#include "core/record/ServiceRecorder.h"
#include "core/session/Session.h"
#include "core/text/Catalogue.h"
#include "core/text/Format.h"
#include "core/update/BlockFrame.h"
#include "core/update/HexLoad.h"

namespace {

// Passes the programming's progress on to the display.
class ProgressObserver : public SessionObserver {
public:
    ProgressObserver(UpdateProgress* progress, int adapter) : progress_(progress), adapter_(adapter) {}
    void programmingStarted(int blockCount) override
    {
        if (progress_)
            progress_->programming(adapter_, blockCount);
    }
    void blockAnswered(int block, bool programmed) override
    {
        if (!progress_)
            return;
        if (programmed)
            progress_->blockTaken(adapter_, block + 1);
        else
            progress_->blockRefused(adapter_, block);
    }

private:
    UpdateProgress* progress_;
    int adapter_;
};

QString errorText(const char* reason) { return format(_("Fehler: %s"), _(reason).toUtf8().constData()); }

class UpdateCommand : public Command {
public:
    explicit UpdateCommand(QString path) : path_(std::move(path)) {}
    QString name() const override { return QStringLiteral("update"); }
    bool changesSensor() const override { return true; }
    bool showsProgress() const override { return true; }

    QString prepare() override
    {
        QStringList problems;
        image_ = loadHexImage(path_, [&problems](const QString& line) { problems << line.trimmed(); });
        if (image_ && !hasApplicationData(image_->application())) {
            // Nothing to program: one block of fill bytes would erase the sensor's firmware.
            QString text = _("Fehler: Datei %s ist kein gueltges Hex-File\n");
            text.replace(QLatin1String("%s"), path_);
            problems << text.trimmed();
            image_.reset();
        }
        return image_ ? QString() : problems.join(QLatin1Char('\n'));
    }

    void run(SensorJob& job) const override
    {
        AdapterReport& report = job.report;
        Session& session = *job.session;
        report.set(QStringLiteral("file"), path_);
        if (!job.carryOn(QStringLiteral("the update mode")))
            return;
        report.say(_("-> schalte Gerät in den Updatemodus !"));
        const UpdateModeResult mode = session.enterUpdateMode();
        UpdateAttempt attempt{mode.status, path_, std::nullopt};
        if (mode.status != UpdateModeResult::Status::Switched)
            job.recorder->update(attempt);
        if (mode.status == UpdateModeResult::Status::NoAdapter) {
            failNoAnswer(report);
            return;
        }
        if (mode.status == UpdateModeResult::Status::Failed) {
            report.fail(kExitFailed, _("-> AUFRUF Updatemodus FEHLGESCHLAGEN!"));
            return;
        }
        report.say(_("Updatemodus eingeschaltet!"));
        job.powerCycleNeeded = true;
        // The bootloader has not touched the firmware yet: stopping here only needs the power cycle.
        if (!job.carryOn(QStringLiteral("the programming"))) {
            job.recorder->update(attempt);
            report.say(_("Gerät ist noch im Updatemodus! Verlassen durch Ausschalten!"));
            session.reopenAfterUpdate();
            return;
        }

        ProgramResult result;
        {
            const interrupt::UpdateGuard guard;
            ProgressObserver observer(job.progress, job.adapterIndex);
            session.setObserver(&observer);
            result = session.programImage(*image_, [] { return interrupt::stopRequested(); });
            session.setObserver(nullptr);
            if (job.progress)
                job.progress->finished(job.adapterIndex);
        }
        session.reopenAfterUpdate();
        attempt.program = result;
        job.recorder->update(attempt);
        present(result, report);
    }

private:
    static void present(const ProgramResult& result, AdapterReport& report)
    {
        const bool complete = result.status == ProgramResult::Status::Programmed
                              || result.status == ProgramResult::Status::ProgrammedWithRefusals;
        report.set(QStringLiteral("blocks"), result.blocks);
        report.set(QStringLiteral("blocks_programmed"), complete ? result.blocks : std::max(0, result.lastBlock));
        switch (result.status) {
        case ProgramResult::Status::Programmed:
            for (const QString& line : _("Programmierung erfolgreich!\nBitte neu verbinden!").split(QLatin1Char('\n')))
                report.say(line);
            report.say(QStringLiteral("Switch the sensor off and on: it then starts the new firmware."));
            return;
        case ProgramResult::Status::ProgrammedWithRefusals:
            // Like the window: a block the sensor refused makes the run a failure, repeated or not.
            report.fail(kExitFailed, _("Programmierung fehlgeschlagen!")
                                         + QStringLiteral(" (blocks were refused and sent again)"));
            break;
        case ProgramResult::Status::NoConnectAnswer:
            report.fail(kExitFailed, errorText("Ungültige oder keine Antwort beim Verbindungsaufbau"));
            break;
        case ProgramResult::Status::UnknownBlockAnswer:
            report.fail(kExitFailed, errorText("Unbekannte Blockantwort")
                                         + QStringLiteral(" (block %1 of %2)").arg(result.lastBlock + 1).arg(result.blocks));
            break;
        case ProgramResult::Status::BlockKeptRefused:
            report.fail(kExitFailed, errorText("Block fehlerhaft!")
                                         + QStringLiteral(" (block %1 of %2)").arg(result.lastBlock + 1).arg(result.blocks));
            break;
        case ProgramResult::Status::Stopped:
            report.fail(kExitFailed, QStringLiteral("Update stopped by Ctrl-C after %1 of %2 blocks: the sensor has no complete firmware")
                                         .arg(result.lastBlock).arg(result.blocks));
            break;
        }
        report.say(_("Gerät ist noch im Updatemodus! Verlassen durch Ausschalten!"));
    }

    QString path_;
    std::optional<FirmwareImage> image_;
};

} // namespace

std::unique_ptr<Command> makeUpdateCommand(const QStringList& args, QString& error)
{
    if (!argumentCount(args, 1, QStringLiteral("update FILE.hex"), error))
        return nullptr;
    return std::make_unique<UpdateCommand>(args[0]);
}
