/*
 * Holds the command table as a fixed array and derives each entry's synopsis and argument counts
 * from its arguments string. That string is split on spaces, and a word starting with '[' is
 * optional. commandTable exposes the array as a span in declaration order, which --help and
 * command lookup both walk.
 */
#include "cli/commands/CommandTable.h"

#include <algorithm>
#include <iterator>

namespace {

// A pair such as "teach open" must be written with a single space, since makeCommand joins the two
// words that way; changesSensor also decides the star in --help.
const CommandSpec kCommands[] = {
    {"list", "", "list the adapters", false, makeListCommand},
    {"read", "", "read settings, curve, temperature and identification", false, makeReadCommand},
    {"save", "FILE", "read, then store the settings as a settings file", false, makeSaveCommand},
    {"send", "FILE", "send a settings file, with verification", true, makeSendCommand},
    {"diff", "FILE", "read and compare with a settings file", false, makeDiffCommand},
    {"version", "", "firmware version and whether it fits this tool", false, makeVersionCommand},
    {"info", "", "device information: calibration date and counters", false, makeInfoCommand},
    {"teach open", "", "teach the upper switching value, fork open", true, makeTeachOpenCommand},
    {"teach covered", "", "teach the lower switching value, fork covered", true, makeTeachCoveredCommand},
    {"calibrate min", "", "calibrate the lower reference value", true, makeCalibrateMinCommand},
    {"calibrate max", "", "calibrate the upper reference value", true, makeCalibrateMaxCommand},
    {"calibrate both", "", "calibrate the lower, then the upper reference value", true, makeCalibrateBothCommand},
    {"calibrate temperature", "", "calibrate the temperature reading", true, makeCalibrateTemperatureCommand},
    {"store-reference", "", "store the current curve as the sensor's reference curve", true, makeStoreReferenceCommand},
    {"eeprom read", "ADDR", "read one EEPROM byte (ADDR 0..255)", false, makeEepromReadCommand},
    {"eeprom dump", "", "read the whole EEPROM", false, makeEepromDumpCommand},
    {"eeprom write", "ADDR VALUE", "write one EEPROM byte (ADDR 0..248, VALUE 0..255)", true, makeEepromWriteCommand},
    {"update", "FILE.hex", "replace the firmware from an Intel HEX file", true, makeUpdateCommand},
    {"record show", "", "the service record's lines, filtered, newest last", false, makeRecordShowCommand},
    {"record verify", "[FILE...]", "check the record's chain and the database's copy", false, makeRecordVerifyCommand},
    {"record sync", "", "deliver the lines waiting for the plant database", false, makeRecordSyncCommand},
};

} // namespace

QString CommandSpec::synopsis() const
{
    const QString words = QLatin1String(name);
    // An empty arguments string gives the bare name, "read"; otherwise the words follow after a
    // space, "eeprom write ADDR VALUE".
    return *arguments ? words + QLatin1Char(' ') + QLatin1String(arguments) : words;
}

int CommandSpec::minArguments() const
{
    const QStringList words = QString::fromLatin1(arguments).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // "ADDR VALUE" counts 2, "[FILE...]" counts 0, and "" splits into nothing and counts 0.
    return int(std::count_if(words.begin(), words.end(), [](const QString& w) { return !w.startsWith(QLatin1Char('[')); }));
}

int CommandSpec::maxArguments() const
{
    // Only a trailing "...]" lifts the limit; any other arguments string gives a maximum equal to
    // the minimum.
    return QLatin1String(arguments).endsWith(QLatin1String("...]")) ? -1 : minArguments();
}

std::span<const CommandSpec> commandTable() { return {std::begin(kCommands), std::end(kCommands)}; }
