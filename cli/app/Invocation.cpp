/*
 * Turns the program's arguments and environment into an Invocation. Arguments that start with a
 * minus and a digit get a mark so the parser keeps them, and the mark is stripped from every value
 * read back. Help and version end parsing early. Otherwise flags, endpoints, port IDs, serials and
 * the progress format are checked in turn, and the first problem returns a usage error that still
 * carries the options read so far. The first positional argument is the command and the rest are
 * its arguments.
 */
#include "cli/app/Invocation.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include "cli/app/Usage.h"
#include "core/ProgramInfo.h"

namespace {

void describe(QCommandLineParser& parser)
{
    // A single-dash word such as -demo counts as --demo, and options may follow the command.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    parser.addOption({QStringLiteral("demo"), QString()});
    parser.addOption({QStringLiteral("sensor-endpoint"), QString(), QStringLiteral("HOST:PORT")});
    parser.addOption({QStringLiteral("port-id"), QString(), QStringLiteral("ID")});
    parser.addOption({QStringLiteral("serial"), QString(), QStringLiteral("SERIAL")});
    parser.addOption({QStringLiteral("progress"), QString(), QStringLiteral("FORMAT")});
    parser.addOption({QStringLiteral("all"), QString()});
    parser.addOption({QStringLiteral("json"), QString()});
    parser.addOption({QStringLiteral("yes"), QString()});
    parser.addOption({QStringLiteral("no-record"), QString()});
    for (const char* filter : {"action", "outcome", "since", "until"})
        parser.addOption({QLatin1String(filter), QString(), QStringLiteral("VALUE")});
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QString()});
    parser.addOption({{QStringLiteral("v"), QStringLiteral("version")}, QString()});
}

// Takes o by value so that fields set before the error, json above all, reach the caller along
// with the message.
Invocation usageError(Invocation o, const QString& why)
{
    o.action = Invocation::Action::UsageError;
    o.message = why;
    return o;
}

// False only when the text does not parse. An address already present counts as accepted and is
// not added again, so its first occurrence keeps its place.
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

Invocation parseInvocation(const QStringList& args, const QProcessEnvironment& env)
{
    QCommandLineParser parser;
    describe(parser);
    Invocation o;
    // "-1" is a number given to a command (which then says what it takes), not an option: it
    // passes the parser in disguise and is given back among the arguments.
    static const QRegularExpression negativeNumber(QStringLiteral("^-[0-9]"));
    // Index 0 is the program name and stays as it is. For example, "-1" reaches the parser as
    // U+0001 followed by "-1", which no longer starts with a dash, so it is not rejected as an
    // unknown option; "-x" gets no mark.
    QStringList disguised = args;
    for (qsizetype i = 1; i < disguised.size(); ++i)
        if (negativeNumber.match(disguised[i]).hasMatch())
            disguised[i].prepend(kDisguise);
    const bool parsed = parser.parse(disguised);
    // Known even when the rest is wrong: a script that asked for JSON gets its document.
    o.json = parser.isSet(QStringLiteral("json"));
    if (!parsed)
        return usageError(o, parser.errorText());
    // Help is checked before version, and both return before any other option is checked, so "-h"
    // with a bad endpoint still prints the help.
    if (parser.isSet(QStringLiteral("help"))) {
        o.action = Invocation::Action::Help;
        o.message = usageText();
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

    // Options come first and the environment variable last, so an address given both ways keeps
    // its command-line position. An empty variable adds nothing.
    QStringList endpoints = undisguised(parser.values(QStringLiteral("sensor-endpoint")));
    const QString fromEnvironment = env.value(QStringLiteral("TARVO_SENSOR_ENDPOINT"));
    if (!fromEnvironment.isEmpty())
        endpoints << fromEnvironment;
    for (const QString& e : endpoints)
        if (!addEndpoint(o, e))
            return usageError(o, QStringLiteral("Bad sensor endpoint \"%1\": expected HOST:PORT").arg(e));

    // Each ID must be decimal and fit in 32 bits. "4294967296" is too large, and "-5" (marked,
    // then unmarked) fails the conversion; both are usage errors, as is a leading plus. Repeated
    // IDs are kept.
    for (const QString& text : undisguised(parser.values(QStringLiteral("port-id")))) {
        bool ok = false;
        const qulonglong id = text.toULongLong(&ok, 10);
        if (!ok || id > 0xFFFFFFFFull || text.startsWith(QLatin1Char('+')))
            return usageError(o, QStringLiteral("Bad port ID \"%1\": expected the decimal number the list shows").arg(text));
        o.portIds.push_back(static_cast<uint32_t>(id));
    }
    // An empty serial is a usage error; a repeated serial is dropped, and the first order is kept.
    for (const QString& serial : undisguised(parser.values(QStringLiteral("serial")))) {
        if (serial.isEmpty())
            return usageError(o, QStringLiteral("Bad serial \"\": expected the serial number the list shows"));
        if (!o.serials.contains(serial))
            o.serials << serial;
    }
    if (o.all && (!o.portIds.empty() || !o.serials.isEmpty()))
        return usageError(o, QStringLiteral("--all does not go together with --port-id or --serial"));
    // --progress may be given more than once, but every value must be json; one is enough to set
    // progressJson.
    const QStringList progress = undisguised(parser.values(QStringLiteral("progress")));
    for (const QString& format : progress)
        if (format != QLatin1String("json"))
            return usageError(o, QStringLiteral("Bad progress format \"%1\": only json is known").arg(format));
    o.progressJson = !progress.isEmpty();
    // The record filters are passed on unchecked; their values are judged later by the command
    // that reads them.
    o.actions = undisguised(parser.values(QStringLiteral("action")));
    o.outcomes = undisguised(parser.values(QStringLiteral("outcome")));
    o.since = undisguised(parser.values(QStringLiteral("since")));
    o.until = undisguised(parser.values(QStringLiteral("until")));

    // Negative numbers given to the command arrive here without their mark.
    QStringList positional = undisguised(parser.positionalArguments());
    if (positional.isEmpty())
        return usageError(o, QStringLiteral("No command given"));
    o.command = positional.takeFirst();
    o.arguments = positional;
    return o;
}
