/*
 * Turns the arguments and environment into a LaunchOptions value, without needing an application
 * object. Qt's GUI options are stripped first, so the parser does not reject them as unknown. The
 * parser that describe sets up then checks the rest. Help, then version, return before any other
 * option is read. Every error carries the full usage text after the reason.
 */
#include "core/ProgramInfo.h"
#include "window/app/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// Ends in a newline so it prints as a whole line.
const QString kVersionText = QStringLiteral("tarvo %1\n").arg(QLatin1String(kProgramVersion));

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Service tool for the fork light-barrier sensor on an FTDI USB serial adapter."));
    // "-demo" reads as "--demo", not as the letters d, e, m, o.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption({QStringLiteral("demo"),
                      QStringLiteral("Also list a simulated sensor as an adapter.")});
    parser.addOption({QStringLiteral("sensor-endpoint"),
                      QStringLiteral("Also list the sensor served at HOST:PORT over TCP "
                                     "(default: $TARVO_SENSOR_ENDPOINT)."),
                      QStringLiteral("HOST:PORT")});
    parser.addOption({QStringLiteral("screenshot"),
                      QStringLiteral("Start, connect to the first adapter if any, save a picture "
                                     "of the main window as PNG to FILE and exit."),
                      QStringLiteral("FILE")});
    parser.addOption({{QStringLiteral("h"), QStringLiteral("help")},
                      QStringLiteral("Show this help and exit.")});
    parser.addOption({{QStringLiteral("v"), QStringLiteral("version")},
                      QStringLiteral("Show the version and exit.")});
}

// The options Qt's GUI takes for itself; the application object removes them later.
QStringList withoutToolkitOptions(const QStringList& args)
{
    // Each of these takes a value: the next argument, unless it is written inline as name=value.
    static const QStringList withValue = {
        QStringLiteral("platform"), QStringLiteral("platformpluginpath"), QStringLiteral("platformtheme"),
        QStringLiteral("plugin"),   QStringLiteral("qwindowgeometry"),    QStringLiteral("qwindowicon"),
        QStringLiteral("qwindowtitle"), QStringLiteral("session"),        QStringLiteral("style"),
        QStringLiteral("stylesheet"), QStringLiteral("display"),          QStringLiteral("geometry"),
        QStringLiteral("title"),    QStringLiteral("name"),               QStringLiteral("visual")};
    static const QStringList flags = {QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                      QStringLiteral("nograb"), QStringLiteral("dograb"),
                                      QStringLiteral("sync"), QStringLiteral("qmljsdebugger")};
    QStringList kept;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // The program name, plain arguments and "--" pass through as they are.
        if (i == 0 || !a.startsWith(QLatin1Char('-')) || a == QLatin1String("--")) {
            kept << a;
            continue;
        }
        // E.g. "-style=fusion" gives "style=fusion", sets inlineValue, and cuts down to "style",
        // so it is dropped alone. "--style fusion" drops both words.
        QString name = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
        const bool inlineValue = name.contains(QLatin1Char('='));
        name = name.section(QLatin1Char('='), 0, 0);
        if (withValue.contains(name)) {
            // Skips the option's value as well.
            if (!inlineValue)
                ++i;
        } else if (!flags.contains(name)) {
            kept << a;
        }
    }
    return kept;
}

QString helpOf(const QCommandLineParser& parser, const QStringList& args)
{
    QString text = parser.helpText();
    // Without an application object the parser does not know the program's name.
    const QString program = args.isEmpty() ? QStringLiteral("tarvo") : QFileInfo(args.first()).fileName();
    text.replace(QLatin1String("<executable_name>"), program);
    return text;
}

LaunchOptions failure(const QString& why, const QCommandLineParser& parser, const QStringList& args)
{
    LaunchOptions o;
    o.action = LaunchOptions::Action::Error;
    // A blank line parts the reason from the usage text.
    o.message = why + QLatin1String("\n\n") + helpOf(parser, args);
    return o;
}

} // namespace

LaunchOptions parseCommandLine(const QStringList& givenArgs, const QProcessEnvironment& env)
{
    const QStringList args = withoutToolkitOptions(givenArgs);
    QCommandLineParser parser;
    describe(parser);
    // parse, unlike process, neither prints nor exits, so the caller decides what to do.
    if (!parser.parse(args))
        return failure(parser.errorText(), parser, args);
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first()),
                       parser, args);

    LaunchOptions o;
    // With both help and version given, help wins.
    if (parser.isSet(QStringLiteral("help"))) {
        o.action = LaunchOptions::Action::Help;
        o.message = helpOf(parser, args);
        return o;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        o.action = LaunchOptions::Action::Version;
        o.message = kVersionText;
        return o;
    }
    o.demo = parser.isSet(QStringLiteral("demo"));
    QString endpoint = env.value(QStringLiteral("TARVO_SENSOR_ENDPOINT"));
    // An empty value still overrides: "--sensor-endpoint=" leaves endpoint empty, so the
    // environment's endpoint is dropped without an error.
    if (parser.isSet(QStringLiteral("sensor-endpoint")))
        endpoint = parser.value(QStringLiteral("sensor-endpoint"));
    if (!endpoint.isEmpty()) {
        // An empty optional here means the text is not HOST:PORT.
        o.endpoint = parseSensorEndpoint(endpoint);
        if (!o.endpoint)
            return failure(QStringLiteral("Bad sensor endpoint \"%1\": expected HOST:PORT").arg(endpoint),
                           parser, args);
    }
    if (parser.isSet(QStringLiteral("screenshot"))) {
        o.screenshot = parser.value(QStringLiteral("screenshot"));
        // Guards against an empty name such as "--screenshot=".
        if (o.screenshot.isEmpty())
            return failure(QStringLiteral("--screenshot needs a file name"), parser, args);
    }
    return o;
}
