// read, save and diff: the read-all, then the data shown, stored as a settings file, or compared
// with one.
#include <QJsonArray>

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

// The read-all of the window's Read button (compensated values); the block when it was accepted.
std::optional<DeviceDataBlock> readSensor(SensorJob& job)
{
    if (!job.carryOn(QStringLiteral("reading the sensor")))
        return std::nullopt;
    // The read is recorded before its outcome is judged, so refused read-alls reach the record as
    // well.
    const ReadAllResult result = job.session->readAll(false);
    job.recorder->read(result);
    job.report.take(readOutcome(result));
    // Only an accepted block is described in the report and returned; any other result leaves the
    // outcome from readOutcome as the report's verdict.
    if (!result.accepted())
        return std::nullopt;
    describeBlock(result.block, job.report);
    return result.block;
}

// Reads and reports the block; the returned block is not needed here.
class ReadCommand : public Command {
public:
    std::optional<RecordedAs> recordedAs() const override { return RecordedAs{QStringLiteral("read"), {}}; }
    void run(SensorJob& job) const override { readSensor(job); }
};

class SaveCommand : public Command {
public:
    explicit SaveCommand(QString path) : path_(std::move(path)) {}
    std::optional<RecordedAs> recordedAs() const override { return RecordedAs{QStringLiteral("read"), QStringLiteral("save")}; }
    // Empty when the path can be written; otherwise the reason from settingsFileWritable.
    QString prepare() override
    {
        QString error;
        return settingsFileWritable(path_, error) ? QString() : error;
    }
    void run(SensorJob& job) const override
    {
        const std::optional<DeviceDataBlock> block = readSensor(job);
        if (!block)
            return;
        const Adapter& a = job.report.adapter();
        // With more than one adapter, each gets its own file derived from path_, its port ID and
        // its occurrence, so the files do not overwrite one another. A single adapter writes path_
        // as given.
        const QString path = job.adapterCount > 1 ? settingsFileFor(path_, a.portId, a.occurrence) : path_;
        // What the window's Store writes after a read: the model's name, and the legend its first
        // read-out gets, so that the window loads the file as one of its own.
        SettingsData data;
        data.hwid = modelName((*block)[kBlockHwId]);
        // The first kParamCount bytes of the block are the parameters the file stores.
        std::copy_n(block->begin(), kParamCount, data.params);
        data.legend = QStringLiteral("Read out values No.1");
        QString error;
        // The file name is set before saving, so a failed save still reports which file it tried.
        // The failure exits with kExitFile rather than kExitFailed.
        job.report.set(QStringLiteral("file"), path);
        if (!saveSettingsFile(path, data, error)) {
            job.report.fail(kExitFile, error);
            return;
        }
        job.report.say(QStringLiteral("Settings saved to %1").arg(path));
    }

private:
    QString path_;
};

class DiffCommand : public Command {
public:
    explicit DiffCommand(QString path) : path_(std::move(path)) {}
    std::optional<RecordedAs> recordedAs() const override { return RecordedAs{QStringLiteral("read"), QStringLiteral("diff")}; }
    // Loads the settings file once into file_, which every adapter's run then compares against.
    // run dereferences file_, so it relies on prepare having succeeded.
    QString prepare() override
    {
        QString error;
        file_ = loadSettingsForSensor(path_, error);
        return file_ ? QString() : error;
    }
    void run(SensorJob& job) const override
    {
        const std::optional<DeviceDataBlock> block = readSensor(job);
        if (!block)
            return;
        // The send verification's rule: models without levels keep LevelMin, LevelMax and
        // Config bit 0 to themselves, so those never count as a difference there.
        const int hardwareId = (*block)[kBlockHwId];
        QJsonArray differences;
        for (int j = 0; j < kParamCount; ++j) {
            const uint8_t sensor = (*block)[size_t(j)];
            // The file's parameter j is compared with the sensor's block byte j.
            const uint8_t file = file_->params[j];
            if (!parameterDiffers(j, file, sensor, hardwareId))
                continue;
            const QString field = QLatin1String(kSettingsParamKeys[j]);
            differences.append(QJsonObject{{QStringLiteral("field"), field},
                                           {QStringLiteral("sensor"), int(sensor)},
                                           {QStringLiteral("file"), int(file)}});
            job.report.say(QStringLiteral("%1 differs: sensor %2, file %3").arg(field).arg(sensor).arg(file));
        }
        job.report.set(QStringLiteral("file"), path_);
        job.report.set(QStringLiteral("differences"), differences);
        if (differences.isEmpty())
            job.report.say(QStringLiteral("The sensor's settings equal %1").arg(path_));
        else
            job.report.fail(kExitFailed, QStringLiteral("The sensor's settings differ from %1 in %2 of %3")
                                             .arg(path_).arg(differences.size()).arg(kParamCount));
    }

private:
    QString path_;
    std::optional<SettingsData> file_;
};

} // namespace

std::unique_ptr<Command> makeReadCommand(const QStringList&, QString&) { return std::make_unique<ReadCommand>(); }

// Both makers take the file path from args[0], so args must hold at least one entry. The file
// itself is checked later in prepare.
std::unique_ptr<Command> makeSaveCommand(const QStringList& args, QString&) { return std::make_unique<SaveCommand>(args[0]); }

std::unique_ptr<Command> makeDiffCommand(const QStringList& args, QString&) { return std::make_unique<DiffCommand>(args[0]); }
