// update: the firmware from an Intel HEX file, loaded and checked before any sensor is touched,
// then the sensor into update mode and the image block by block to its bootloader.
#include "cli/app/ExitStatus.h"
#include "cli/app/Interrupt.h"
#include "cli/commands/Command.h"
#include "cli/commands/CommandTable.h"
#include "cli/commands/FileChecks.h"
#include "cli/output/Report.h"
#include "cli/output/UpdateProgress.h"
#include "core/record/ServiceRecorder.h"
#include "core/session/Outcomes.h"
#include "core/session/Session.h"
#include "core/update/BlockFrame.h"
#include "core/update/HexLoad.h"

namespace {

// Keeps the path and the image that prepare loads; run dereferences image_, so prepare must have
// succeeded first.
class UpdateCommand : public Command {
public:
    explicit UpdateCommand(QString path) : path_(std::move(path)) {}
    bool showsProgress() const override { return true; }
    std::optional<RecordedAs> recordedAs() const override { return RecordedAs{QStringLiteral("update"), {}}; }

    QString prepare() override
    {
        QString why;
        if (!readableFile(path_, why))
            return QStringLiteral("Cannot read the HEX file %1: %2").arg(path_, why);
        // The loader's message callback does nothing, so its details are dropped and only the one
        // error below reaches the user.
        image_ = loadHexImage(path_, [](const QString&) {});
        if (!image_)
            return QStringLiteral("%1 is not a valid Intel HEX file").arg(path_);
        if (!hasApplicationData(image_->application())) {
            // Nothing to program: one block of fill bytes would erase the sensor's firmware.
            image_.reset();
            return QStringLiteral("%1 holds nothing for the firmware's region (0x0000..0x19FF)").arg(path_);
        }
        return {};
    }

    void run(SensorJob& job) const override
    {
        AdapterReport& report = job.report;
        Session& session = *job.session;
        report.set(QStringLiteral("file"), path_);
        if (!job.carryOn(QStringLiteral("the update mode")))
            return;
        report.say(QStringLiteral("Switching the sensor into update mode."));
        // The attempt starts without a program result; it is filled only after programming, and
        // the recorder gets it on every way out of run.
        UpdateAttempt attempt{session.enterUpdateMode(), path_, std::nullopt};
        // From the moment the request went out the sensor may sit in update mode, whatever came back.
        job.powerCycleNeeded = attempt.mode.requestSent;
        // On a failed switch, the attempt goes to the record as it stands and the outcome comes
        // from it; the power-cycle hint is added only when the request actually went out.
        if (attempt.mode.status != Exchange::Done) {
            job.recorder->update(attempt);
            report.take(updateOutcome(attempt));
            if (attempt.mode.requestSent)
                report.say(kMayBeInUpdateMode);
            return;
        }
        report.say(QStringLiteral("The sensor is in update mode."));
        // The bootloader has not touched the firmware yet: stopping here only needs the power cycle.
        if (!job.carryOn(QStringLiteral("the programming"))) {
            job.recorder->update(attempt);
            report.say(kStillInUpdateMode);
            // Called here as after programming, so both ways out of update mode end with the
            // session reopened.
            session.reopenAfterUpdate();
            return;
        }

        ProgramResult result;
        {
            // The guard lives only while programImage runs and progress is closed; stop requests
            // reach the programming through the callback polling interrupt::stopRequested.
            const interrupt::UpdateGuard guard;
            result = session.programImage(*image_, [] { return interrupt::stopRequested(); });
            // job.progress is optional; when present, this adapter's index is reported as
            // finished.
            if (job.progress)
                job.progress->finished(job.adapterIndex);
        }
        // Reopened only once the guard is gone, whatever programImage returned.
        session.reopenAfterUpdate();
        attempt.program = result;
        job.recorder->update(attempt);
        present(result, report);
        report.take(updateOutcome(attempt));
    }

private:
    static constexpr const char* kMayBeInUpdateMode =
        "The sensor may be in update mode: switch it off and on before it is used again.";
    static constexpr const char* kStillInUpdateMode = "The sensor is still in update mode: switch it off and on to leave it.";

    static void present(const ProgramResult& result, AdapterReport& report)
    {
        const bool complete = result.status == Exchange::Done;
        report.set(QStringLiteral("blocks"), result.blocks);
        // All blocks on success, else lastBlock clamped at 0: a stop with lastBlock 37 of 52 shows
        // 37, and a lastBlock of -1 shows 0.
        report.set(QStringLiteral("blocks_programmed"), complete ? result.blocks : std::max(0, result.lastBlock));
        switch (result.status) {
        case Exchange::Done:
            if (!result.repeatedBlocks) {
                report.say(QStringLiteral("Firmware programmed."));
                report.say(QStringLiteral("Switch the sensor off and on: it then starts the new firmware."));
                return;
            }
            // Like the window: a block the sensor refused makes the run a failure, repeated or not.
            report.say(QStringLiteral("Programming failed: the sensor refused blocks."));
            break;
        case Exchange::Refused:
            report.say(QStringLiteral("Programming failed: a block was refused."));
            break;
        case Exchange::Stopped:
            report.say(QStringLiteral("Update stopped after %1 of %2 blocks: the sensor has no complete firmware.")
                           .arg(result.lastBlock).arg(result.blocks));
            break;
        default:
            // A negative lastBlock means no block was answered at all, hence the bootloader
            // message instead of the one about a block.
            report.say(result.lastBlock < 0 ? QStringLiteral("Programming failed: no or a wrong answer from the bootloader.")
                                            : QStringLiteral("Programming failed: unknown answer to a block."));
            break;
        }
        // Every case but a clean success reaches this line, since only that case returns early.
        report.say(kStillInUpdateMode);
    }

    QString path_;
    std::optional<FirmwareImage> image_;
};

} // namespace

// Takes args[0] without a check, so the caller must pass at least one argument.
std::unique_ptr<Command> makeUpdateCommand(const QStringList& args, QString&) { return std::make_unique<UpdateCommand>(args[0]); }
