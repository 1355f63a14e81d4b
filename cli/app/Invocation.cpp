#include "cli/app/Invocation.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include "core/ProgramInfo.h"

namespace {

const QString kUsage = QStringLiteral(
    "Usage: tarvo-cli [options] COMMAND [ARGS]\n"
    "Services fork light-barrier sensors behind FTDI USB serial adapters from a shell or a script.\n"
    "\n"
    "Options (before or after the command):\n"
    "  --demo                       list a simulated sensor as one more adapter\n"
    "  --sensor-endpoint HOST:PORT  list one more endpoint adapter; may be repeated\n"
    "                               (TARVO_SENSOR_ENDPOINT adds one as well)\n"
    "  --port-id ID                 work on this adapter (the decimal port ID as listed);\n"
    "                               may be repeated\n"
    "  --all                        work on every listed adapter, all at once\n"
    "  --json                       one JSON document on standard output\n"
    "  --yes                        allow the commands that change the sensor\n"
    "  --no-record                  leave this run out of the service record\n"
    "  -h, --help                   show this text\n"
    "  -v, --version                show the version\n"
    "\n"
    "Commands (* changes the sensor: needs --yes):\n"
    "  list                         list the adapters\n"
    "  read                         read settings, curve, temperature and identification\n"
    "  save FILE                    read, then store the settings as a settings file\n"
    "* send FILE                    send a settings file, with verification\n"
    "  diff FILE                    read and compare with a settings file\n"
    "  version                      firmware version and whether it fits this tool\n"
    "  info                         device information: calibration date and counters\n"
    "* teach open|covered           teach the switching value, fork open or covered\n"
    "* calibrate min|max|both       calibrate the reference values\n"
    "* calibrate temperature        calibrate the temperature reading\n"
    "* store-reference              store the current curve as the sensor's reference curve\n"
    "  eeprom read ADDR             read one EEPROM byte (ADDR 0..255)\n"
    "  eeprom dump                  read the whole EEPROM\n"
    "* eeprom write ADDR VALUE      write one EEPROM byte (ADDR 0..248, VALUE 0..255)\n"
    "* update FILE.hex              replace the firmware from an Intel HEX file\n"
    "Numbers are decimal, or hexadecimal after 0x.\n"
    "\n"
    "Exit status: 0 done; 1 a sensor or adapter failed (or diff found a difference);\n"
    "2 usage error, or a changing command without --yes; 3 a file cannot be read,\n"
    "written or is not valid. With several adapters the highest.\n");

void describe(QCommandLineParser& parser)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOption({QStringLiteral("demo"), QString()});
    parser.addOption({QStringLiteral("sensor-endpoint"), QString(), QStringLiteral("HOST:PORT")});
    parser.addOption({QStringLiteral("port-id"), QString(), QStringLiteral("ID")});
    parser.addOption({QStringLiteral("all"), QString()});
    parser.addOption({QStringLiteral("json"), QString()});
    parser.addOption({QStringLiteral("yes"), QString()});
    parser.addOption({QStringLiteral("no-record"), QString()});
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QString()});
    parser.addOption({{QStringLiteral("v"), QStringLiteral("version")}, QString()});
}

Invocation usageError(Invocation o, const QString& why)
{
    o.action = Invocation::Action::UsageError;
    o.message = why;
    return o;
}

bool addEndpoint(Invocation& o, const QString& text)
{
    const std::optional<SensorEndpoint> endpoint = parseSensorEndpoint(text);
    if (!endpoint)
        return false;
    for (const SensorEndpoint& e : o.endpoints)
        if (e.host == endpoint->host && e.port == endpoint->port)
            return true;
    o.endpoints.push_back(*endpoint);
    return true;
}

// Marks an argument that only looks like an option.
const QChar kDisguise(0x01);

QStringList undisguised(QStringList values)
{
    for (QString& v : values)
        if (v.startsWith(kDisguise))
            v.remove(0, 1);
    return values;
}

} // namespace

QString usageText() { return kUsage; }

Invocation parseInvocation(const QStringList& args, const QProcessEnvironment& env)
{
    QCommandLineParser parser;
    describe(parser);
    Invocation o;
    // "-1" is a number given to a command (which then says what it takes), not an option: it
    // passes the parser in disguise and is given back among the arguments.
    static const QRegularExpression negativeNumber(QStringLiteral("^-[0-9]"));
    QStringList disguised = args;
    for (qsizetype i = 1; i < disguised.size(); ++i)
        if (negativeNumber.match(disguised[i]).hasMatch())
            disguised[i].prepend(kDisguise);
    const bool parsed = parser.parse(disguised);
    // Known even when the rest is wrong: a script that asked for JSON gets its document.
    o.json = parser.isSet(QStringLiteral("json"));
    if (!parsed)
        return usageError(o, parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        o.action = Invocation::Action::Help;
        o.message = kUsage;
        return o;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        o.action = Invocation::Action::Version;
        o.message = QStringLiteral("tarvo-cli %1\n").arg(QLatin1String(kProgramVersion));
        return o;
    }

    o.demo = parser.isSet(QStringLiteral("demo"));
    o.all = parser.isSet(QStringLiteral("all"));
    o.yes = parser.isSet(QStringLiteral("yes"));
    o.noRecord = parser.isSet(QStringLiteral("no-record"));

    QStringList endpoints = undisguised(parser.values(QStringLiteral("sensor-endpoint")));
    const QString fromEnvironment = env.value(QStringLiteral("TARVO_SENSOR_ENDPOINT"));
    if (!fromEnvironment.isEmpty())
        endpoints << fromEnvironment;
    for (const QString& e : endpoints)
        if (!addEndpoint(o, e))
            return usageError(o, QStringLiteral("Bad sensor endpoint \"%1\": expected HOST:PORT").arg(e));

    for (const QString& text : undisguised(parser.values(QStringLiteral("port-id")))) {
        bool ok = false;
        const qulonglong id = text.toULongLong(&ok, 10);
        if (!ok || id > 0xFFFFFFFFull || text.startsWith(QLatin1Char('+')))
            return usageError(o, QStringLiteral("Bad port ID \"%1\": expected the decimal number the list shows").arg(text));
        o.portIds.push_back(static_cast<uint32_t>(id));
    }
    if (o.all && !o.portIds.empty())
        return usageError(o, QStringLiteral("--all and --port-id do not go together"));

    QStringList positional = undisguised(parser.positionalArguments());
    if (positional.isEmpty())
        return usageError(o, QStringLiteral("No command given"));
    o.command = positional.takeFirst();
    o.arguments = positional;
    return o;
}
