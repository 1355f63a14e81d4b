// tarvo-cli as a station's script runs it, against a sensor endpoint that misbehaves at one
// exchange at a time: silent, one byte short or long, a wrong byte, the connection cut part-way,
// an answer 1.2 s late. Whatever happens, the exit status, the JSON document, the service record
// line, the frames the sensor received and the mode it is left in must tell the same story.
//
// Each row is a real tarvo-cli against a real tarvo-sim; the rows run side by side (they spend
// their time waiting for answers and time-outs) and are judged one by one.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

#include "ProgramRun.h"
#include "support/HexRecords.h"

namespace {

// What reached the sensor, besides the command's own reads.
enum class Wire {
    Any,            // the command did its work, or part of it
    NothingChanged, // no frame that changes the sensor: no write, calibration or update mode
    HandshakeOnly,  // the handshake was the only frame
};

struct Row {
    QString name;
    QStringList args;   // the command, after --sensor-endpoint and --json
    QStringList faults; // tarvo-sim --fault values
    int exit = 0;
    QString recorded;   // the record line's outcome; empty: the command leaves no line
    QString mode;       // the sensor's mode at the end
    bool powerCycle = false;
    Wire wire = Wire::Any;
    QString error;      // part of the JSON error; empty when the command succeeds
};

// One row run: the programs' processes and what they left.
struct Outcome {
    std::unique_ptr<SimProcess> sim;
    std::unique_ptr<QTemporaryDir> state;
    Run run;
    QStringList trace;
    QString mode;
};

const QByteArray kSettings =
    "[settings]\nFrequencyOn=5\nFrequencyOff=5\nConfig=64\nNoLevelTime=10\nReference0=20\nReference1=200\n"
    "LevelMin=90\nLevelMax=110\nOffset=10\nCycle=1\nCompareCount=2\nucQTmin=0\n";

// Every read-all after the first gets a block with a wrong checksum.
QStringList laterReadAllsWrong()
{
    QStringList faults;
    for (int n = 2; n <= 12; ++n)
        faults << QStringLiteral("read-all:wrong@%1").arg(n);
    return faults;
}

// Frames that change the sensor, as the trace shows them: parameter and EEPROM writes (code up to
// 248), calibrations (252, the reference curve included) and the update-mode request (250).
bool changesTheSensor(const QString& traceLine)
{
    static const QRegularExpression frame(QStringLiteral("^write ([0-9A-F]{2}) ([0-9A-F]{2}) ([0-9A-F]{2})$"));
    const QRegularExpressionMatch m = frame.match(traceLine);
    if (!m.hasMatch())
        return traceLine.startsWith(QLatin1String("write ")) && traceLine.size() > 20; // a block
    const uint code = m.captured(2).toUInt(nullptr, 16);
    return code <= 248 || code == 250 || code == 252;
}

} // namespace

class TestCliFaults : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString settings, hex;
    std::vector<Row> rows;
    std::vector<Outcome> outcomes;

    void add(const QString& name, const QStringList& args, const QStringList& faults, int exit,
             const QString& recorded, const QString& mode, const QString& error = {}, Wire wire = Wire::Any,
             bool powerCycle = false)
    {
        rows.push_back({name, args, faults, exit, recorded, mode, powerCycle, wire, error});
    }

    void table()
    {
        const QStringList read{"read"};
        const QStringList send{"--yes", "send", settings};
        const QStringList teach{"--yes", "teach", "open"};
        const QStringList temperature{"--yes", "calibrate", "temperature"};
        const QStringList eepromWrite{"--yes", "eeprom", "write", "20", "77"};
        const QStringList update{"--yes", "update", hex};
        const QString noConnection = QStringLiteral("no connection");
        const QString notBack = QStringLiteral("could not be put back into operating mode");

        // The connect: a failed handshake is followed by no other frame, and the sensor is put back.
        add("read, handshake silent", read, {"handshake:silent"}, 1, "failed", "operating", noConnection, Wire::HandshakeOnly);
        add("read, handshake wrong", read, {"handshake:wrong"}, 1, "failed", "operating", noConnection, Wire::HandshakeOnly);
        add("read, handshake cut", read, {"handshake:cut"}, 1, "failed", "configuration", notBack, Wire::HandshakeOnly);
        add("read, handshake late", read, {"handshake:late"}, 0, "ok", "operating");
        add("send, handshake silent", send, {"handshake:silent"}, 1, "failed", "operating", noConnection, Wire::HandshakeOnly);
        add("update, handshake wrong", update, {"handshake:wrong"}, 1, "failed", "operating", noConnection, Wire::HandshakeOnly);

        // The read.
        add("read, read-all silent", read, {"read-all:silent"}, 1, "failed", "operating", "no valid answer to the read");
        add("read, first attempt short", read, {"read-all:short@1"}, 0, "ok", "operating");
        add("read, read-all long", read, {"read-all:long"}, 0, "ok", "operating");
        add("read, read-all wrong", read, {"read-all:wrong"}, 1, "failed", "operating", "no valid answer to the read");
        add("read, read-all cut", read, {"read-all:cut"}, 1, "failed", "configuration", notBack);
        add("read, read-all late", read, {"read-all:late"}, 0, "ok", "operating");
        // The first line change of the way back went out, the rest did not.
        add("read, cut while put back", read, {"lines:cut@6"}, 1, "failed", "configuration", notBack);

        // A change: the read before it must succeed, or nothing is written.
        add("send, read before silent", send, {"read-all:silent"}, 1, "failed", "operating",
            "before the change: nothing was sent", Wire::NothingChanged);
        add("send, first attempt silent", send, {"read-all:silent@1"}, 0, "ok", "operating");
        add("send, version silent", send, {"version:silent"}, 1, "failed", "operating",
            "no valid answer to the version request: nothing was sent", Wire::NothingChanged);
        add("send, version wrong", send, {"version:wrong"}, 1, "failed", "operating", "nothing was sent", Wire::NothingChanged);
        add("send, version cut", send, {"version:cut"}, 1, "failed", "configuration", notBack, Wire::NothingChanged);
        add("send, cut during the writes", send, {"write:cut@5"}, 1, "failed", "configuration", notBack);
        add("send, read-back never valid", send, laterReadAllsWrong(), 1, "failed", "operating",
            "no valid answer to the read-back of the settings");
        add("send, cut while put back", send, {"lines:cut@6"}, 1, "failed", "configuration", notBack);

        add("teach, read before silent", teach, {"read-all:silent"}, 1, "failed", "operating", "nothing was sent",
            Wire::NothingChanged);
        add("teach, reply silent", teach, {"calibration:silent"}, 1, "failed", "operating", "no or a wrong reply");
        add("teach, reply short", teach, {"calibration:short"}, 1, "failed", "operating", "no or a wrong reply");
        add("teach, reply wrong", teach, {"calibration:wrong"}, 1, "failed", "operating", "no or a wrong reply");
        add("teach, reply cut", teach, {"calibration:cut"}, 1, "failed", "configuration", notBack);
        add("teach, reply late", teach, {"calibration:late"}, 0, "ok", "operating");
        add("teach, read afterwards never valid", teach, laterReadAllsWrong(), 1, "failed", "operating",
            "but no valid answer to the read afterwards");
        add("calibrate both, first reply silent", {"--yes", "calibrate", "both"}, {"calibration:silent@1"}, 1, "failed",
            "operating", "no or a wrong reply");
        add("calibrate min, read before silent", {"--yes", "calibrate", "min"}, {"read-all:silent"}, 1, "failed",
            "operating", "nothing was sent", Wire::NothingChanged);

        add("temperature, read before silent", temperature, {"read-all:silent"}, 1, "failed", "operating",
            "nothing was sent", Wire::NothingChanged);
        // The offset was written and verified; only the date could not be read.
        add("temperature, date silent", temperature, {"eeprom-read:silent@1"}, 0, "ok", "operating");
        add("temperature, cut during the date", temperature, {"eeprom-read:cut@1"}, 1, "failed", "configuration", notBack);
        add("temperature, cut after the offset's first byte", temperature, {"write:cut@1"}, 1, "failed", "configuration",
            notBack);
        add("store-reference, cut", {"--yes", "store-reference"}, {"store-reference:cut"}, 1, "failed", "configuration",
            notBack);

        add("eeprom write, read-back silent", eepromWrite, {"eeprom-read:silent"}, 1, "failed", "operating",
            "no valid answer to the read-back of the byte");
        add("eeprom write, read-back wrong", eepromWrite, {"eeprom-read:wrong"}, 1, "failed", "operating",
            "no valid answer to the read-back of the byte");
        add("eeprom write, read-back cut", eepromWrite, {"eeprom-read:cut"}, 1, "failed", "configuration", notBack);

        // Commands that only look leave no record line, but fail alike.
        add("eeprom read, short", {"eeprom", "read", "7"}, {"eeprom-read:short"}, 1, "", "operating",
            "no valid answer to the read of the byte", Wire::NothingChanged);
        add("eeprom dump, long", {"eeprom", "dump"}, {"dump:long"}, 1, "", "operating", "no valid answer to the EEPROM dump",
            Wire::NothingChanged);
        add("eeprom dump, short", {"eeprom", "dump"}, {"dump:short"}, 1, "", "operating", "no valid answer to the EEPROM dump",
            Wire::NothingChanged);
        add("info, a counter silent", {"info"}, {"eeprom-read:silent@4"}, 1, "", "operating", "1 of 6 counters did not answer",
            Wire::NothingChanged);
        add("version, wrong", {"version"}, {"version:wrong"}, 1, "", "operating", "wrong check byte", Wire::NothingChanged);
        add("version, cut", {"version"}, {"version:cut"}, 1, "", "configuration", notBack, Wire::NothingChanged);

        // The update: from the moment its request went out the sensor may need a power cycle.
        add("update, cut after the request", update, {"update-mode:cut"}, 1, "failed", "update",
            "the sensor may be in update mode", Wire::Any, true);
        // The sensor starts its new firmware after the end frame.
        add("update, no answer to the request", update, {"update-mode:silent"}, 0, "ok", "operating", {}, Wire::Any, true);
        add("update, bootloader silent", update, {"boot-connect:silent"}, 1, "failed", "bootloader",
            "no answer from the bootloader", Wire::Any, true);
        add("update, bootloader wrong", update, {"boot-connect:wrong"}, 1, "failed", "bootloader",
            "no answer from the bootloader", Wire::Any, true);
        add("update, second block wrong", update, {"block:wrong@2"}, 1, "failed", "bootloader", "unknown answer to block 1",
            Wire::Any, true);
        add("update, second block cut", update, {"block:cut@2"}, 1, "failed", "bootloader", "unknown answer to block 1",
            Wire::Any, true);
        add("update, first block late", update, {"block:late@1"}, 0, "ok", "operating", {}, Wire::Any, true);
    }

    // Starts the row's sensor and command; the command runs on while others start.
    void start(const Row& row, Outcome& o, QProcess& cli)
    {
        QStringList simArgs;
        for (const QString& f : row.faults)
            simArgs << "--fault" << f;
        o.sim = std::make_unique<SimProcess>(simArgs);
        o.state = std::make_unique<QTemporaryDir>();
        QProcessEnvironment env = cleanEnvironment();
        env.insert(QStringLiteral("XDG_STATE_HOME"), o.state->path());
        cli.setProcessEnvironment(env);
        cli.start(binary("tarvo-cli"), QStringList{"--sensor-endpoint", o.sim->address(), "--json"} + row.args);
    }

    QList<QJsonObject> recorded(const Outcome& o) const
    {
        QList<QJsonObject> lines;
        QFile f(o.state->filePath(QStringLiteral("tarvo/service-record.jsonl")));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.isEmpty())
                    lines << QJsonDocument::fromJson(line).object();
        return lines;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        settings = dir.filePath("line4.ini");
        QFile s(settings);
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.write(kSettings);
        s.close();
        hex = dir.filePath("two-blocks.hex");
        QFile h(hex);
        QVERIFY(h.open(QIODevice::WriteOnly));
        for (int a = 0; a < 128; a += 16)
            h.write(record(0, a, QByteArray(16, char(a + 1))) + "\n");
        h.write(record(1, 0, {}) + "\n");
        h.close();
        table();

        // Eight at a time: each spends most of its time waiting on the line.
        constexpr size_t kAtOnce = 8;
        outcomes.resize(rows.size());
        for (size_t first = 0; first < rows.size(); first += kAtOnce) {
            const size_t last = std::min(rows.size(), first + kAtOnce);
            std::vector<std::unique_ptr<QProcess>> clis;
            for (size_t i = first; i < last; ++i) {
                clis.push_back(std::make_unique<QProcess>());
                start(rows[i], outcomes[i], *clis.back());
            }
            for (size_t i = first; i < last; ++i) {
                QProcess& cli = *clis[i - first];
                Outcome& o = outcomes[i];
                if (!cli.waitForFinished(60000)) {
                    cli.kill();
                    cli.waitForFinished(3000);
                    continue;
                }
                o.run.status = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -2;
                o.run.out = QString::fromUtf8(cli.readAllStandardOutput());
                o.run.err = QString::fromUtf8(cli.readAllStandardError());
                o.trace = o.sim->trace();
                o.mode = o.sim->mode();
            }
        }
    }

    void everyFaultTellsOneStory_data()
    {
        QTest::addColumn<int>("index");
        for (size_t i = 0; i < rows.size(); ++i)
            QTest::newRow(qPrintable(rows[i].name)) << int(i);
    }
    void everyFaultTellsOneStory()
    {
        QFETCH(int, index);
        const Row& row = rows[size_t(index)];
        const Outcome& o = outcomes[size_t(index)];
        const QString context = o.run.err + " | " + o.trace.join(" | ");

        // The exit status, and the JSON document a script reads.
        QVERIFY2(o.run.status == row.exit, qPrintable(QString::number(o.run.status) + ": " + context));
        const QJsonDocument doc = QJsonDocument::fromJson(o.run.out.toUtf8());
        QVERIFY2(doc.isObject(), qPrintable(o.run.out));
        const QJsonObject a = doc.object().value("adapters")[0].toObject();
        QCOMPARE(a.value("ok").toBool(), row.exit == 0);
        if (row.exit == 0) {
            QVERIFY(a.value("error").isNull());
        } else {
            QVERIFY2(a.value("error").toString().contains(row.error), qPrintable(a.value("error").toString()));
            QVERIFY2(o.run.err.contains(row.error), qPrintable(o.run.err));
        }
        QCOMPARE(a.value("power_cycle_needed").toBool(), row.powerCycle);

        // The record: one line for a recorded command, its outcome the one the script was told.
        const QList<QJsonObject> lines = recorded(o);
        if (row.recorded.isEmpty()) {
            QCOMPARE(lines.size(), 0);
        } else {
            QCOMPARE(lines.size(), 1);
            QCOMPARE(lines[0].value("outcome").toString(), row.recorded);
            QCOMPARE(lines[0].value("reason").toString(), a.value("error").toString());
        }

        // What reached the sensor, and the mode it is left in.
        QStringList writes;
        for (const QString& line : o.trace)
            if (line.startsWith(QLatin1String("write ")))
                writes << line;
        switch (row.wire) {
        case Wire::Any:
            break;
        case Wire::NothingChanged:
            for (const QString& w : writes)
                QVERIFY2(!changesTheSensor(w), qPrintable(w));
            break;
        case Wire::HandshakeOnly:
            QCOMPARE(writes, QStringList{"write EE F9 E7"});
            break;
        }
        QVERIFY2(o.mode == row.mode, qPrintable(o.mode + ": " + context));
    }
};

QTEST_GUILESS_MAIN(TestCliFaults)
#include "test_cli_faults.moc"
