#pragma once
// A command of tarvo-cli: made from its entry in the command table once its arguments are counted,
// its files loaded once in prepare(), and run() does its work on one adapter whose sensor the
// runner has connected.
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class AdapterReport;
class Console;
class ProgressLines;
class ServiceRecorder;
class Session;
class UpdateProgress;
struct CommandSpec;
struct Invocation;

// What a command gets on one adapter.
struct SensorJob {
    Session* session = nullptr;         // null for commands that do not talk to a sensor
    AdapterReport& report;
    UpdateProgress* progress = nullptr; // set for commands that show progress
    // Where the command's outcome goes into the service record (records nothing with --no-record).
    ServiceRecorder* recorder = nullptr;
    int adapterIndex = 0;               // place among the adapters worked on
    int adapterCount = 1;
    // Set once the sensor is in update mode: only switching it off and on brings it back.
    bool powerCycleNeeded = false;
    // Where progress lines for programs go (--progress json); null: none are written.
    ProgressLines* lines = nullptr;

    // False once Ctrl-C asked to stop; the report then says that `next` was not done.
    bool carryOn(const QString& next) const;
    // A progress line for programs, when they asked for them.
    void progressEvent(const QString& event, const QJsonObject& fields = {}) const;
};

// How the service record names a command: its action and detail ("teach", "open").
struct RecordedAs {
    QString action;
    QString detail;
};

class Command {
public:
    virtual ~Command() = default;
    // As the command line names it: "read", "teach open", "eeprom write".
    QString name() const;
    // Whether it changes the sensor: then it needs --yes, and the sensor is read before it runs.
    bool changesSensor() const;
    virtual bool needsSensor() const { return true; }
    // Commands on the service record work on no adapter: they run once, in place of choosing
    // adapters (so --serial and --port-id are filters to them), and return the exit status.
    virtual bool worksOnRecord() const { return false; }
    virtual int runOnRecord(const Invocation& /*invocation*/, Console& /*console*/) const { return 0; }
    virtual bool showsProgress() const { return false; }
    // The line it leaves in the service record; none for the commands that only look.
    virtual std::optional<RecordedAs> recordedAs() const { return std::nullopt; }
    // Runs once before any adapter is listed. A text tells why the command cannot run: a file
    // cannot be read or written, or is not valid.
    virtual QString prepare() { return {}; }
    // Runs on the adapter's own thread, several adapters at once: keeps no state of its own.
    virtual void run(SensorJob& job) const = 0;
    // Text before the adapters' blocks, and whether each block starts with its adapter.
    virtual QString preamble(int /*adapters*/) const { return {}; }
    virtual bool headings() const { return true; }

private:
    friend std::unique_ptr<Command> makeCommand(const QString& word, const QStringList& args, QString& error);
    // The entry it was made from; makeCommand sets it.
    const CommandSpec* spec_ = nullptr;
};

// The command the command line names (its first word, then the rest), or none and why in `error`.
std::unique_ptr<Command> makeCommand(const QString& word, const QStringList& args, QString& error);
