// The command line: which adapters a run lists, the screenshot run, and what is refused.
#include <QtTest>

#include "window/app/CommandLine.h"

// Tests parseCommandLine and parseSensorEndpoint through Qt's data-driven tests. Each _data slot
// declares columns and rows, and the matching slot fetches them by column name. options() runs a
// launch and checks its action, message, demo flag, parsed endpoint and screenshot path.
// endpoint() checks single endpoint strings for acceptance and for the host and port they split
// into. Registering LaunchOptions::Action as a metatype lets it serve as a QTest column and pass
// through QFETCH.
Q_DECLARE_METATYPE(LaunchOptions::Action)

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void options_data();
    void options();
    void endpoint_data();
    void endpoint();
};

void TestCommandLine::options_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("envEndpoint");
    QTest::addColumn<LaunchOptions::Action>("action");
    QTest::addColumn<bool>("demo");
    QTest::addColumn<QString>("endpoint"); // "host:port" as parsed, empty for none
    QTest::addColumn<QString>("screenshot");

    using A = LaunchOptions::Action;
    // Each row gives the arguments, the environment endpoint, then the expected action, demo flag,
    // endpoint and screenshot, in that order.
    QTest::newRow("plain run") << QStringList{} << "" << A::Run << false << "" << "";
    QTest::newRow("demo") << QStringList{"--demo"} << "" << A::Run << true << "" << "";
    QTest::newRow("endpoint option")
        << QStringList{"--sensor-endpoint", "127.0.0.1:5020"} << "" << A::Run << false
        << "127.0.0.1:5020" << "";
    QTest::newRow("endpoint option with =")
        << QStringList{"--sensor-endpoint=localhost:1"} << "" << A::Run << false << "localhost:1" << "";
    QTest::newRow("endpoint from environment")
        << QStringList{} << "127.0.0.1:6000" << A::Run << false << "127.0.0.1:6000" << "";
    QTest::newRow("option beats environment")
        << QStringList{"--sensor-endpoint", "127.0.0.1:7000"} << "127.0.0.1:6000" << A::Run << false
        << "127.0.0.1:7000" << "";
    QTest::newRow("screenshot of the demo")
        << QStringList{"--demo", "--screenshot", "out.png"} << "" << A::Run << true << ""
        << "out.png";
    // Toolkit options such as -platform and -style must not count as unknown options, so this row
    // still expects Run with demo set.
    QTest::newRow("toolkit options pass")
        << QStringList{"-platform", "offscreen", "-style=fusion", "--demo", "-reverse"} << "" << A::Run
        << true << "" << "";
    QTest::newRow("help") << QStringList{"--help"} << "" << A::Help << false << "" << "";
    QTest::newRow("version") << QStringList{"--version"} << "" << A::Version << false << "" << "";
    QTest::newRow("unknown option") << QStringList{"--fast"} << "" << A::Error << false << "" << "";
    QTest::newRow("stray argument") << QStringList{"file.ini"} << "" << A::Error << false << "" << "";
    QTest::newRow("endpoint without port")
        << QStringList{"--sensor-endpoint", "localhost"} << "" << A::Error << false << "" << "";
    // A bad environment value refuses the run even though the arguments are fine; here the port
    // "http" is not a number.
    QTest::newRow("bad endpoint in environment")
        << QStringList{"--demo"} << "localhost:http" << A::Error << false << "" << "";
    QTest::newRow("endpoint option without value")
        << QStringList{"--sensor-endpoint"} << "" << A::Error << false << "" << "";
    QTest::newRow("screenshot without file")
        << QStringList{"--screenshot"} << "" << A::Error << false << "" << "";
}

void TestCommandLine::options()
{
    QFETCH(QStringList, args);
    QFETCH(QString, envEndpoint);
    QFETCH(LaunchOptions::Action, action);
    QFETCH(bool, demo);
    QFETCH(QString, endpoint);
    QFETCH(QString, screenshot);

    // A default-constructed QProcessEnvironment is empty, so the parser sees only the variable
    // inserted here and not the test process's own environment.
    QProcessEnvironment env;
    if (!envEndpoint.isEmpty())
        env.insert("TARVO_SENSOR_ENDPOINT", envEndpoint);
    // The program name is put first, as a real launch passes it, so the row's arguments follow it.
    const LaunchOptions o = parseCommandLine(QStringList{"tarvo"} + args, env);

    QCOMPARE(o.action, action);
    // Error rows only require usage text in the message; their other fields are not compared.
    if (action == LaunchOptions::Action::Error) {
        QVERIFY(o.message.contains("Usage:"));
        return;
    }
    if (action == LaunchOptions::Action::Version)
        QCOMPARE(o.message, "tarvo 1.70\n");
    if (action == LaunchOptions::Action::Help) {
        for (const char* option : {"--demo", "--sensor-endpoint", "--screenshot", "--version"})
            QVERIFY2(o.message.contains(option), option);
    }
    QCOMPARE(o.demo, demo);
    // The endpoint is turned back into one "host:port" string so rows can hold it in one column,
    // e.g. host localhost and port 1 give "localhost:1"; no endpoint gives an empty string.
    const QString parsed = o.endpoint ? QString::fromStdString(o.endpoint->host) + ':' +
                                            QString::number(o.endpoint->port)
                                      : QString();
    QCOMPARE(parsed, endpoint);
    QCOMPARE(o.screenshot, screenshot);
}

void TestCommandLine::endpoint_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host"); // empty: refused
    QTest::addColumn<int>("port");
    QTest::newRow("ipv4") << "127.0.0.1:5020" << "127.0.0.1" << 5020;
    QTest::newRow("name") << "localhost:65535" << "localhost" << 65535;
    // Brackets are stripped from an IPv6 host, while the bare form on the next row must be
    // refused.
    QTest::newRow("ipv6 in brackets") << "[::1]:5020" << "::1" << 5020;
    QTest::newRow("bare ipv6") << "::1:5020" << "" << 0;
    // The rows for 0 and 65536 show that accepted ports run from 1 to 65535; a leading sign is
    // refused as well.
    QTest::newRow("port 0") << "localhost:0" << "" << 0;
    QTest::newRow("port too large") << "localhost:65536" << "" << 0;
    QTest::newRow("signed port") << "localhost:+80" << "" << 0;
    QTest::newRow("no host") << ":5020" << "" << 0;
    QTest::newRow("empty brackets") << "[]:5020" << "" << 0;
    QTest::newRow("empty port") << "localhost:" << "" << 0;
    QTest::newRow("blank in host") << "local host:80" << "" << 0;
}

void TestCommandLine::endpoint()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    const auto e = parseSensorEndpoint(text);
    // An empty host column means the text must be refused, so host and port are compared only when
    // a value came back.
    QCOMPARE(e.has_value(), !host.isEmpty());
    if (e) {
        QCOMPARE(QString::fromStdString(e->host), host);
        QCOMPARE(int(e->port), port);
    }
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_commandline.moc"
