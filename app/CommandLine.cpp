/*
 * Turns the argument list and environment into LaunchOptions. parseCommandLine sets up the parser
 * through describe and stops with failure on parse errors or stray positional arguments. It
 * answers help before version, and otherwise fills in the demo flag, the endpoint and the
 * screenshot file. parseSensorEndpoint checks the HOST:PORT text.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>

namespace {

const QString kVersionText = QStringLiteral("tarvo 1.70\n");

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Service tool for the fork light-barrier sensor on an FTDI USB serial adapter."));
    // ParseAsLongOptions lets -demo work like --demo.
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

LaunchOptions failure(const QString& why, const QCommandLineParser& parser)
{
    LaunchOptions o;
    o.action = LaunchOptions::Action::Error;
    o.message = why + QLatin1String("\n\n") + parser.helpText();
    return o;
}

} // namespace

std::optional<SensorEndpoint> parseSensorEndpoint(const QString& text)
{
    // The last colon splits host from port, so a bracketed IPv6 host keeps its inner colons, and a
    // missing or leading colon means no host; e.g. "[::1]:4000" gives host ::1 and port 4000.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    else if (host.contains(QLatin1Char(':')))
        return std::nullopt; // a bare IPv6 address is ambiguous without brackets
    const QString portText = text.mid(colon + 1);
    bool ok = false;
    const uint port = portText.toUInt(&ok, 10);
    // A leading plus is refused explicitly, and zero or values above 65535 fail, so the uint16_t
    // cast below keeps the value.
    if (host.isEmpty() || host.contains(QLatin1Char(' ')) || !ok || port == 0 || port > 65535 ||
        portText.startsWith(QLatin1Char('+')))
        return std::nullopt;
    return SensorEndpoint{host.toStdString(), static_cast<uint16_t>(port)};
}

LaunchOptions parseCommandLine(const QStringList& args, const QProcessEnvironment& env)
{
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(args))
        return failure(parser.errorText(), parser);
    if (!parser.positionalArguments().isEmpty())
        return failure(QStringLiteral("Unexpected argument: %1").arg(parser.positionalArguments().first()),
                       parser);

    LaunchOptions o;
    // Help is checked before version, and both return before the endpoint is checked, so a bad
    // TARVO_SENSOR_ENDPOINT cannot block them.
    if (parser.isSet(QStringLiteral("help"))) {
        o.action = LaunchOptions::Action::Help;
        o.message = parser.helpText();
        return o;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        o.action = LaunchOptions::Action::Version;
        o.message = kVersionText;
        return o;
    }
    o.demo = parser.isSet(QStringLiteral("demo"));
    // The environment gives the default and --sensor-endpoint overrides it; a bad value from
    // either source ends in an error naming that text.
    QString endpoint = env.value(QStringLiteral("TARVO_SENSOR_ENDPOINT"));
    if (parser.isSet(QStringLiteral("sensor-endpoint")))
        endpoint = parser.value(QStringLiteral("sensor-endpoint"));
    if (!endpoint.isEmpty()) {
        o.endpoint = parseSensorEndpoint(endpoint);
        if (!o.endpoint)
            return failure(QStringLiteral("Bad sensor endpoint \"%1\": expected HOST:PORT").arg(endpoint),
                           parser);
    }
    if (parser.isSet(QStringLiteral("screenshot"))) {
        o.screenshot = parser.value(QStringLiteral("screenshot"));
        // An empty file name is refused here rather than later.
        if (o.screenshot.isEmpty())
            return failure(QStringLiteral("--screenshot needs a file name"), parser);
    }
    return o;
}
