#include "cli/commands/Command.h"

#include <functional>
#include <map>

#include "cli/app/Interrupt.h"
#include "cli/app/ExitStatus.h"
#include "cli/commands/Commands.h"
#include "cli/output/Report.h"

bool SensorJob::carryOn(const QString& next) const
{
    if (!interrupt::stopRequested())
        return true;
    report.stop(QStringLiteral("stopped by Ctrl-C before %1").arg(next));
    return false;
}

std::unique_ptr<Command> makeCommand(const QString& command, const QStringList& args, QString& error)
{
    using Maker = std::function<std::unique_ptr<Command>(const QStringList&, QString&)>;
    static const std::map<QString, Maker> kCommands = {
        {QStringLiteral("list"), makeListCommand},
        {QStringLiteral("read"), makeReadCommand},
        {QStringLiteral("save"), makeSaveCommand},
        {QStringLiteral("send"), makeSendCommand},
        {QStringLiteral("diff"), makeDiffCommand},
        {QStringLiteral("version"), makeVersionCommand},
        {QStringLiteral("info"), makeInfoCommand},
        {QStringLiteral("teach"), makeTeachCommand},
        {QStringLiteral("calibrate"), makeCalibrateCommand},
        {QStringLiteral("store-reference"), makeStoreReferenceCommand},
        {QStringLiteral("eeprom"), makeEepromCommand},
        {QStringLiteral("update"), makeUpdateCommand},
    };
    const auto it = kCommands.find(command);
    if (it == kCommands.end()) {
        error = QStringLiteral("Unknown command \"%1\"").arg(command);
        return nullptr;
    }
    return it->second(args, error);
}
