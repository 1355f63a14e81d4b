#pragma once
// The commands of tarvo-cli, one entry per command word or word pair. --help lists them from here,
// their arguments are counted against it, and the manual page's COMMANDS section is held against
// it by a test. A new command is an entry here and a file of its own that defines its maker.
#include <QString>
#include <QStringList>
#include <memory>
#include <span>

class Command;

// Makes the command from its arguments, whose number the table has already checked; none, and
// why in `error`, when an argument's value is not one the command takes.
using CommandMaker = std::unique_ptr<Command> (*)(const QStringList& args, QString& error);

struct CommandSpec {
    const char* name;      // the command words: "read", "eeprom write"
    const char* arguments; // the arguments after them, a word each: "", "FILE", "ADDR VALUE";
                           // "[FILE...]": any number of them
    const char* summary;   // its line in --help
    bool changesSensor;    // needs --yes; the sensor is read before it runs
    CommandMaker make;

    // The command as it is written: "eeprom write ADDR VALUE".
    QString synopsis() const;
    // How many arguments it takes: at least, and at most (-1: no limit).
    int minArguments() const;
    int maxArguments() const;
};

// In the order --help and the manual page list them.
std::span<const CommandSpec> commandTable();

// The makers, each defined in its command's file.
std::unique_ptr<Command> makeListCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeReadCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeSaveCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeSendCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeDiffCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeVersionCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeInfoCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeTeachOpenCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeTeachCoveredCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeCalibrateMinCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeCalibrateMaxCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeCalibrateBothCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeCalibrateTemperatureCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeStoreReferenceCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeEepromReadCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeEepromDumpCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeEepromWriteCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeUpdateCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeRecordShowCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeRecordVerifyCommand(const QStringList& args, QString& error);
std::unique_ptr<Command> makeRecordSyncCommand(const QStringList& args, QString& error);
