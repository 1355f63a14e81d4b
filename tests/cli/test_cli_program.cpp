// The tarvo-cli program as a script runs it: exit status, standard output and error, and what a
// sensor served by tarvo-sim sees on its adapter (its trace). These runs take real time: a
// command on an endpoint about 1.5 s, on the demo sensor (2400-baud line) about 2 s.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>

#include "core/device/DeviceBlock.h"
#include "sim/Sensor.h"
#include "ProgramRun.h"


// Each test runs tarvo-cli as a separate process, through runProgram or a QProcess of its own, and
// judges its exit status, output and service record against one or more tarvo-sim endpoints; dir
// holds the settings and HEX files that the tests write for the command to read.
class TestCliProgram : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // The shared directory must exist, because refusedCommandsLeaveTheSensorAlone and the Ctrl-C
    // data function write their input files into it.
    void initTestCase() { QVERIFY(dir.isValid()); }

    // Every row here is refused or answered before any sensor is reached: status 2 for a usage
    // error, 0 for help and version; out is the start of standard output, err a piece of standard
    // error.
    void interfaceWithoutASensor_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "Usage: tarvo-cli [options] COMMAND [ARGS]" << "";
        QTest::newRow("version") << QStringList{"-v"} << 0 << "tarvo-cli 1.70\n" << "";
        QTest::newRow("unknown option") << QStringList{"read", "--bogus"} << 2 << "" << "Unknown option 'bogus'";
        QTest::newRow("no command") << QStringList{"--demo"} << 2 << "" << "No command given";
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << "" << "Unknown command \"frobnicate\"";
        QTest::newRow("bad endpoint") << QStringList{"--sensor-endpoint", "nohost", "list"} << 2 << "" << "Bad sensor endpoint";
        QTest::newRow("write above 248") << QStringList{"eeprom", "write", "249", "1", "--yes"} << 2 << "" << "0..248";
        // Even a refused command keeps the JSON contract when --json is given: an empty adapters
        // array and an error naming the command, while standard error points to --yes.
        QTest::newRow("no --yes, as JSON") << QStringList{"--demo", "--json", "teach", "open"} << 2
                                           << "{\"adapters\":[],\"error\":\"teach open changes the sensor" << "--yes";
        QTest::newRow("no adapter") << QStringList{"read"} << 2 << "" << "No adapter is listed";
    }
    void interfaceWithoutASensor()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const Run r = runProgram(args);
        QCOMPARE(r.status, status);
        // An empty expectation means the stream must be empty, not merely unchecked; otherwise out
        // is matched as a prefix (so "tarvo-cli 1.70\n" must begin the output) and err as a
        // substring.
        QVERIFY2(out.isEmpty() ? r.out.isEmpty() : r.out.startsWith(out), qPrintable(r.out));
        QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.contains(err), qPrintable(r.err));
    }

    void demoReadAsAScriptSeesIt()
    {
        // A fresh state directory per run means the service record can hold only this run's line,
        // so counting its lines is exact.
        QTemporaryDir state;
        QProcessEnvironment env = cleanEnvironment();
        env.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        const Run r = runProgram({"--json", "read", "--demo"}, env);
        QCOMPARE(r.status, 0);
        QCOMPARE(r.err, QString());
        const QJsonObject doc = r.json();
        QVERIFY(doc.value("error").isNull());
        const QJsonArray adapters = doc.value("adapters").toArray();
        QCOMPARE(adapters.size(), 1);
        const QJsonObject a = adapters[0].toObject();
        QVERIFY(a.value("port_id").isDouble());
        QCOMPARE(a.value("type").toString(), QString("Simulated sensor"));
        QCOMPARE(a.value("ok"), QJsonValue(true));
        QVERIFY(a.value("error").isNull());
        const QJsonObject p = a.value("parameters").toObject();
        // Twelve parameters, matching the twelve keys a full settings file carries; each must be a
        // JSON number, not a string.
        QCOMPARE(p.size(), 12);
        for (const QString& key : p.keys())
            QVERIFY2(p.value(key).isDouble(), qPrintable(key));
        const QJsonArray curve = a.value("curve").toArray();
        QVERIFY(!curve.isEmpty());
        for (const QJsonValue& v : curve)
            QVERIFY(v.isDouble());
        QVERIFY(a.value("temperature_c").isDouble());
        const QJsonObject id = a.value("identification").toObject();
        for (const char* key : {"firmware", "hardware_id", "required"})
            QVERIFY2(id.value(key).isDouble(), key);
        for (const char* key : {"model", "firmware_text", "required_text"})
            QVERIFY2(id.value(key).isString(), key);
        QVERIFY(a.value("compatible").isBool());

        // The read is in the service record below XDG_STATE_HOME.
        QFile record(state.filePath(QStringLiteral("tarvo/service-record.jsonl")));
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = record.readAll().split('\n');
        // A second record line would make split return three pieces, so this also proves the read
        // was recorded once.
        QCOMPARE(lines.size(), 2); // one line and its line end
        const QJsonObject entry = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(entry.value("action").toString(), QString("read"));
        QCOMPARE(entry.value("outcome").toString(), QString("ok"));
        QVERIFY(!entry.value("time").toString().isEmpty());
        // The record names the same adapter the script was told about, compared by port_id.
        QCOMPARE(entry.value("port_id").toDouble(), a.value("port_id").toDouble());
    }

    void readThroughAnEndpointEqualsTheSensor()
    {
        // Seed 5 is repeated in the in-process twin below, and the port id 4711 shows up in the
        // JSON, proving the endpoint from TARVO_SENSOR_ENDPOINT was used.
        SimProcess sim({"--seed", "5", "--port-id", "4711"});
        QVERIFY(!sim.address().isEmpty());
        // The endpoint from the environment this time.
        QProcessEnvironment env = cleanEnvironment();
        env.insert("TARVO_SENSOR_ENDPOINT", sim.address());
        const Run r = runProgram({"--json", "read"}, env);
        QCOMPARE(r.status, 0);
        const QJsonObject a = r.json().value("adapters")[0].toObject();
        QCOMPARE(a.value("port_id").toInt(), 4711);

        // The same sensor in this process gives the same first block.
        sim::Sensor twin(5);
        const std::vector<uint8_t> block = twin.deviceBlock(true);
        uint8_t curve[255] = {};
        // assembleCurve fills the zeroed buffer from the block and returns the index of the last
        // sample, so the JSON curve must hold last + 1 values equal byte for byte.
        const int last = assembleCurve(block.data(), curve);
        const QJsonArray samples = a.value("curve").toArray();
        QCOMPARE(samples.size(), last + 1);
        for (int i = 0; i <= last; ++i)
            QCOMPARE(samples[i].toInt(), int(curve[i]));
        const QJsonObject p = a.value("parameters").toObject();
        // Parameters and identification are checked at their offsets in the same block, so a
        // shifted offset in the CLI's decoding would fail here.
        QCOMPARE(p.value("Reference1").toInt(), int(block[kReference1]));
        QCOMPARE(p.value("Config").toInt(), int(block[kConfig]));
        const QJsonObject id = a.value("identification").toObject();
        QCOMPARE(id.value("firmware").toInt(), int(block[kBlockFirmware]));
        QCOMPARE(id.value("hardware_id").toInt(), int(block[kBlockHwId]));
        QCOMPARE(id.value("required").toInt(), int(block[kBlockManager]));
        // 01 FE FF is the read-all request, so the sensor really was read and the JSON did not
        // come from elsewhere.
        QVERIFY(sim.trace().contains("write 01 FE FF"));
    }

    void refusedCommandsLeaveTheSensorAlone()
    {
        SimProcess sim({});
        QVERIFY(!sim.address().isEmpty());
        const QString file = dir.filePath("s.ini");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[settings]\nFrequencyOn=5\n");
        f.close();
        const QString hex = dir.filePath("bad.hex");
        QFile h(hex);
        QVERIFY(h.open(QIODevice::WriteOnly));
        h.write(":0400000001020304F1\n:00000001FE\n"); // checksum one too low
        h.close();
        const QStringList endpoint{"--sensor-endpoint", sim.address()};

        // Without --yes a changing command is a usage error (2); with --yes the one-key settings
        // file is refused with 3, as is the HEX file whose checksum fails.
        QCOMPARE(runProgram(endpoint + QStringList{"send", file}).status, 2);
        QCOMPARE(runProgram(endpoint + QStringList{"send", file, "--yes"}).status, 3);
        const Run update = runProgram(endpoint + QStringList{"--yes", "update", hex});
        QCOMPARE(update.status, 3);
        QVERIFY(update.err.contains("is not a valid Intel HEX file"));
        // An empty trace after all three runs shows the files are checked before any frame,
        // handshake included, goes to the sensor.
        QCOMPARE(sim.trace(), QStringList());
        // The trace does show what reaches the sensor.
        QCOMPARE(runProgram(endpoint + QStringList{"version"}).status, 0);
        // The version request does appear in the trace, so the empty trace above is not a trace
        // that records nothing.
        QVERIFY(sim.trace().contains("write FD FD FA"));
    }

    void ctrlCStopsAndPutsTheSensorBack()
    {
        SimProcess sim({});
        QVERIFY(!sim.address().isEmpty());
        QProcess cli;
        cli.setProcessEnvironment(cleanEnvironment());
        cli.start(binary("tarvo-cli"), {"--sensor-endpoint", sim.address(), "read"});
        QVERIFY(cli.waitForStarted(5000));
        // Lines 3 and 2 low: the connect holds them for 500 ms.
        QVERIFY(sim.awaitTrace("bitmode", 2));
        ::kill(pid_t(cli.processId()), SIGINT);
        QVERIFY(cli.waitForFinished(10000));
        QCOMPARE(cli.exitCode(), 1);
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        QVERIFY2(err.contains("stopped by Ctrl-C before reading the sensor"), qPrintable(err));
        const QStringList trace = sim.trace();
        QVERIFY(trace.contains("write EE F9 E7")); // the connect ran to its end
        // The handshake finished, yet the read-all request never went out: the stop takes effect
        // before the next exchange.
        QVERIFY(!trace.contains("write 01 FE FF"));
        // Then the operating-mode sequence: line 3 low, line 2 low, line 2 high with line 3 still low.
        const int handshake = int(trace.indexOf("write EE F9 E7"));
        QStringList after;
        for (int i = handshake + 1; i < trace.size(); ++i)
            if (trace[i].startsWith("bitmode"))
                after << trace[i];
        // At least three bitmode changes must follow the handshake, one per step of the way back.
        QVERIFY2(after.size() >= 3, qPrintable(trace.join(" | ")));
        const uint mask = after.last().section(' ', 1, 1).toUInt(nullptr, 16);
        QCOMPARE(mask & 0x0C, 0x04u);
    }

    // Each row presses Ctrl-C while the pressAfter frame's exchange is running and requires that
    // neverAfter never follows it. For "send" that is the read-back, for "info" the next counter,
    // and for the silent read or the dump a repeat of the same frame.
    void ctrlCStopsBeforeTheNextExchange_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("pressAfter"); // the frame during whose exchange Ctrl-C comes
        QTest::addColumn<QString>("neverAfter"); // a frame that must not follow it
        QTest::addColumn<QString>("recorded");   // the record line's outcome; empty: none
        const QString settings = dir.filePath("factory.ini");
        QFile f(settings);
        if (f.open(QIODevice::WriteOnly))
            f.write("[settings]\nFrequencyOn=5\nFrequencyOff=5\nConfig=64\nNoLevelTime=10\nReference0=20\n"
                    "Reference1=200\nLevelMin=90\nLevelMax=110\nOffset=10\nCycle=1\nCompareCount=2\nucQTmin=0\n");
        // While the twelve settings settle (450 ms): they are not read back.
        QTest::newRow("send") << QStringList{"--yes", "send", settings} << QStringList{} << "write 00 0B 0B"
                              << "write 01 FE FF" << "stopped";
        QTest::newRow("teach") << QStringList{"--yes", "teach", "open"} << QStringList{} << "write 03 FC FF"
                               << "write 01 FE FF" << "stopped";
        QTest::newRow("info") << QStringList{"info"} << QStringList{} << "write F0 FB EB" << "write F1 FB EC" << "";
        QTest::newRow("a read's retries") << QStringList{"read"} << QStringList{"--fault", "read-all:silent"}
                                          << "write 01 FE FF" << "write 01 FE FF" << "stopped";
        // A single exchange ends; then the command stops.
        QTest::newRow("eeprom dump") << QStringList{"eeprom", "dump"} << QStringList{} << "write FF FF FE"
                                     << "write FF FF FE" << "";
    }
    void ctrlCStopsBeforeTheNextExchange()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, faults);
        QFETCH(QString, pressAfter);
        QFETCH(QString, neverAfter);
        QFETCH(QString, recorded);
        SimProcess sim(faults);
        QVERIFY(!sim.address().isEmpty());
        QTemporaryDir state;
        QProcessEnvironment env = cleanEnvironment();
        env.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        QProcess cli;
        cli.setProcessEnvironment(env);
        cli.start(binary("tarvo-cli"), QStringList{"--sensor-endpoint", sim.address(), "--json"} + args);
        QVERIFY(cli.waitForStarted(5000));
        // awaitTrace blocks until the frame is on the wire, which times the SIGINT inside that
        // frame's exchange.
        QVERIFY(sim.awaitTrace(pressAfter));
        ::kill(pid_t(cli.processId()), SIGINT);
        QVERIFY(cli.waitForFinished(15000));
        QCOMPARE(cli.exitCode(), 1);
        // A stopped command still prints its JSON document, with ok false and an error containing
        // "stopped".
        const QJsonObject a = QJsonDocument::fromJson(cli.readAllStandardOutput()).object().value("adapters")[0].toObject();
        QCOMPARE(a.value("ok").toBool(), false);
        QVERIFY2(a.value("error").toString().contains("stopped"), qPrintable(a.value("error").toString()));
        const QStringList trace = sim.trace();
        // indexOf finds the first occurrence, so where pressAfter and neverAfter are the same
        // frame the check forbids any retry or repeat after it.
        const qsizetype pressed = trace.indexOf(pressAfter);
        QVERIFY(!trace.mid(pressed + 1).contains(neverAfter));
        // Whichever exchange was cut short, the sensor must end in operating mode.
        QCOMPARE(sim.mode(), QString("operating"));
        QFile record(state.filePath(QStringLiteral("tarvo/service-record.jsonl")));
        if (recorded.isEmpty()) {
            // Commands that only look must not even create the record file.
            QVERIFY(!record.exists());
        } else {
            QVERIFY(record.open(QIODevice::ReadOnly));
            const QJsonObject line = QJsonDocument::fromJson(record.readLine()).object();
            QCOMPARE(line.value("outcome").toString(), recorded);
            // The record's reason repeats the JSON error word for word, so a script and the record
            // agree on why it stopped.
            QCOMPARE(line.value("reason").toString(), a.value("error").toString());
        }
    }

    void severalEndpointsAtOnce()
    {
        SimProcess a({"--port-id", "1"}), b({"--port-id", "2"}), c({"--port-id", "3"});
        // Endpoints are given as c, a, b, and --all runs version on each of them.
        const Run r = runProgram({"--all", "--json", "--sensor-endpoint", c.address(), "--sensor-endpoint", a.address(),
                                  "--sensor-endpoint", b.address(), "version"});
        QCOMPARE(r.status, 0);
        const QJsonArray adapters = r.json().value("adapters").toArray();
        QCOMPARE(adapters.size(), 3);
        // In the order the endpoints were given.
        for (int i = 0; i < 3; ++i) {
            // Port ids 3, 1, 2 show the adapters come out in the order the endpoints were given,
            // not sorted by port id.
            QCOMPARE(adapters[i].toObject().value("port_id").toInt(), (std::vector<int>{3, 1, 2})[size_t(i)]);
            QCOMPARE(adapters[i].toObject().value("ok").toBool(), true);
        }
        for (SimProcess* s : {&a, &b, &c})
            QVERIFY(s->trace().contains("write FD FD FA"));
    }
};

// The test needs no GUI event loop; the moc include is required because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCliProgram)
#include "test_cli_program.moc"
