/*
 * Builds the --help text from fixed blocks and from the command table: a header, the options, one
 * line per command with a star for those that change the sensor, a note on number formats and the
 * exit statuses. The command lines are generated on each call, so they follow the table's entries
 * and order.
 */
#include "cli/app/Usage.h"

#include "cli/commands/CommandTable.h"

namespace {

// Where the options' and the commands' descriptions start.
constexpr int kDescriptionColumn = 31;

// Padded by hand so each description starts where the generated command lines put theirs; changing
// kDescriptionColumn means re-padding these lines and their indented continuation lines too.
const char* const kOptions =
    "Options (before or after the command):\n"
    "  --demo                       list a simulated sensor as one more adapter\n"
    "  --sensor-endpoint HOST:PORT  list one more endpoint adapter; may be repeated\n"
    "                               (TARVO_SENSOR_ENDPOINT adds one as well)\n"
    "  --port-id ID                 work on this adapter (the decimal port ID as listed);\n"
    "                               may be repeated\n"
    "  --serial SERIAL              work on the adapter with this serial number; may be\n"
    "                               repeated, and given beside --port-id\n"
    "  --all                        work on every listed adapter, all at once\n"
    "  --json                       one JSON document on standard output\n"
    "  --progress json              progress as JSON lines on standard error\n"
    "  --yes                        allow the commands that change the sensor\n"
    "  --no-record                  leave this run out of the service record\n"
    "  -h, --help                   show this text\n"
    "  -v, --version                show the version\n"
    "\nFilters of record show, beside --serial and --port-id (--action and --outcome\nmay be repeated):\n"
    "  --action ACTION              read, send, teach, calibrate, update, ...\n"
    "  --outcome OUTCOME            ok, failed, cancelled or stopped\n"
    "  --since TIME                 from this time on: 2026-12-06 or 2026-12-06T09:30\n"
    "  --until TIME                 before this time; a date alone: to its end\n";

const char* const kExitStatus =
    "Exit status: 0 done; 1 a sensor or adapter failed (or diff found a difference);\n"
    "2 usage error, or a changing command without --yes; 3 a file cannot be read,\n"
    "written or is not valid. With several adapters the highest.\n";

QString commandLines()
{
    QString text;
    // Walks the table in its own order, so --help lists the commands in the order commandTable
    // gives them.
    for (const CommandSpec& c : commandTable()) {
        // The mark and the synopsis; a synopsis too long for its column gets the summary's
        // column on a line of its own.
        QString line = (c.changesSensor ? QStringLiteral("* ") : QStringLiteral("  ")) + c.synopsis();
        // A synopsis shorter than the column is padded to it: "  list" (6 characters) gets 25
        // spaces and its summary starts at column 31. One of 31 characters or more keeps its
        // length and ends the line, and its summary follows 31 spaces on the next line.
        line = line.size() < kDescriptionColumn ? line.leftJustified(kDescriptionColumn)
                                                : line + QLatin1Char('\n') + QString(kDescriptionColumn, QLatin1Char(' '));
        text += line + QLatin1String(c.summary) + QLatin1Char('\n');
    }
    return text;
}

} // namespace

QString usageText()
{
    // The command lines sit between the options and the number note, under the heading that
    // explains the star mark.
    return QStringLiteral("Usage: tarvo-cli [options] COMMAND [ARGS]\n"
                          "Services fork light-barrier sensors behind FTDI USB serial adapters from a shell or a script.\n"
                          "\n")
         + QLatin1String(kOptions) + QStringLiteral("\nCommands (* changes the sensor: needs --yes):\n") + commandLines()
         + QStringLiteral("Numbers are decimal, or hexadecimal after 0x.\n\n") + QLatin1String(kExitStatus);
}
