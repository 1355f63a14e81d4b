// The service record as the window keeps it: one line for each command the technician runs on
// the sensor, with the values before and after a change, and a failed write that only leaves a
// line in the log.
#include <QFile>
#include <QJsonArray>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "support/Bench.h"
#include "support/HexRecords.h"
#include "core/record/Station.h"
#include "window/eeprom/Unit2.h"
#include "window/params/UpDown.h"

namespace {

// The sensor as it leaves production, as the window reads it.
const int kParameters[12] = {5, 5, 0x40, 10, 20, 200, 90, 110, 10, 1, 2, 0};
// Field names in the same order as kParameters, so index i names kParameters[i]; index 8 is
// "offset", the only value parameters() lets a caller replace.
const char* const kFields[12] = {"frequency_on", "frequency_off", "config", "no_level_time", "reference0", "reference1",
                                 "level_min",    "level_max",     "offset", "cycle",         "compare_count", "qt_min"};

// Builds the parameter object the expected lines use for "before" and "after" by pairing kFields
// with kParameters; parameters() gives offset 10, and parameters(12) gives the same twelve values
// with offset 12, matching the Send command's move of udOffset to 12.
QJsonObject parameters(int offset = kParameters[8])
{
    QJsonObject o;
    for (int i = 0; i < 12; ++i)
        o[QLatin1String(kFields[i])] = i == 8 ? offset : kParameters[i];
    return o;
}

// One command as the technician runs it, after the window has read the sensor once.
enum class Command {
    Read,
    ReadNoAnswer,
    Connect,
    ConnectNoAnswer,
    CalibrateMinNoRefresh,
    Send,
    TeachOpen,
    TeachCoveredTooSmall,
    CalibrateMin,
    CalibrateMaxTransferError,
    Temperature,
    StoreReference,
    EepromWrite,
    UpdateCancelled,
    Update,
};

// Finds the named button through the bench and clicks it; only the EEPROM write in run() bypasses
// this, because its buttons live in Form2 and are looked up there.
void click(Bench& bench, const char* button) { bench.w<QAbstractButton>(button)->click(); }

// The window after start-up and a first read with the Read button; Warning mode off.
void prepare(Bench& bench)
{
    // Set before start so the first read already returns this identification; every later line
    // that has a sensor object carries it as the hardware_id 17 the data table expects.
    bench.sensor->setIdentification(23, 17, 17);
    bench.start();
    bench.selectAdapter();
    bench.form().modes().warning = false;
    bench.form().setExpertControlsVisible(true);
    // This first read leaves the record's first line, which the tests count or skip; clearing the
    // log afterwards means log checks see only the texts of the command under test.
    click(bench, "bbRead");
    bench.form().clearLog();
}

// Every case first configures the simulated sensor or the services, then clicks, since the click
// runs the command against whatever the sensor is set to answer; hexFile is only used by Update.
void run(Bench& bench, Command command, const QString& hexFile)
{
    switch (command) {
    case Command::Read:
        click(bench, "bbRead");
        break;
    case Command::ReadNoAnswer:
        // The fault is set before the click; the expected line for this case has no sensor object
        // and names three attempts in its reason.
        bench.sensor->setFault(sim::Fault::NoAnswer);
        click(bench, "bbRead");
        break;
    case Command::Connect:
        click(bench, "bbConnect");
        break;
    case Command::ConnectNoAnswer:
        bench.sensor->setFault(sim::Fault::NoAnswer);
        click(bench, "bbConnect");
        break;
    case Command::CalibrateMinNoRefresh:
        // Calibrated, but the read that shows the new value gets no valid block.
        bench.sensor->setCalibrationResult(0, 30, 0);
        bench.sensor->setFault(sim::Fault::BadBlockChecksum);
        click(bench, "bbLevel0");
        break;
    case Command::Send:
        // Offset goes from the production 10 to 12, so the expected after is parameters(12) and
        // before is parameters().
        bench.w<UpDown>("udOffset")->setPosition(12);
        click(bench, "bbSend");
        break;
    case Command::TeachOpen:
        // The expected line shows level_max going from 110 to 127, the value given here.
        bench.sensor->setCalibrationResult(3, 127, 0);
        click(bench, "bbAbgleichMax");
        break;
    case Command::TeachCoveredTooSmall:
        // The expected line reads this answer as a refusal with difference 5, with level_min 90
        // before and no after.
        bench.sensor->setCalibrationResult(2, 5, 1);
        click(bench, "bbAbgleichMin");
        break;
    case Command::CalibrateMin:
        bench.sensor->setCalibrationResult(0, 30, 0);
        click(bench, "bbLevel0");
        break;
    case Command::CalibrateMaxTransferError:
        // The expected line has reference1 200 before, no after, and a reason about the missing or
        // wrong reply.
        bench.sensor->setFault(sim::Fault::ShortCalibration);
        click(bench, "bbLevel1");
        break;
    case Command::Temperature:
        // Raw reading set before the click; the expected line shows temperature_offset going from
        // 0 to 20 plus a calibration date.
        bench.sensor->setRawTemperature(480);
        click(bench, "bbTempAbgleich");
        break;
    case Command::StoreReference:
        click(bench, "bStoreRef");
        break;
    case Command::EepromWrite:
        // Address 7 holds 110 before the write, the same as level_max in the production
        // parameters, and 99 after.
        bench.form().Form2->findChild<UpDown*>(QStringLiteral("udAdress"))->setPosition(7);
        bench.form().Form2->findChild<UpDown*>(QStringLiteral("udData"))->setPosition(99);
        bench.services.answerNext(true); // the EEPROM window always asks
        bench.form().Form2->findChild<QPushButton*>(QStringLiteral("bWrite"))->click();
        break;
    case Command::UpdateCancelled:
        // An empty file name is what the dialog returns when cancelled; the expected line records
        // the sensor staying in update mode.
        bench.services.fileNext(QString());
        click(bench, "bbUpdate");
        break;
    case Command::Update:
        // The one-block hex file the test wrote, whose path the expected after object repeats.
        bench.services.fileNext(hexFile);
        click(bench, "bbUpdate");
        break;
    }
}

} // namespace

// The temporary folder is shared by all rows; both the data table and the test build the hex path
// from it, so the Update row's expected "file" matches the path run() receives.
class TestServiceRecordWindow : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    void eachCommandLeavesItsLine_data()
    {
        QTest::addColumn<int>("command");
        // The test takes the volatile fields off the actual line, then compares the rest with this
        // object as a whole, so any extra or missing key fails.
        QTest::addColumn<QJsonObject>("expected"); // the line without its time, version and adapter
        QTest::addColumn<QStringList>("logged");   // a line the command shows as usual

        const QJsonObject sensor{{"firmware", "V2.3"}, {"hardware_id", 17}, {"model", "GL-L303"}};
        // A null detail leaves the "detail" key out entirely rather than storing null; withSensor
        // false is used for lines whose read never produced a valid answer.
        auto line = [&](const char* action, const char* detail, const char* outcome, bool withSensor = true) {
            QJsonObject o{{"action", action}, {"outcome", outcome}};
            if (detail)
                o["detail"] = detail;
            if (withSensor)
                o["sensor"] = sensor;
            return o;
        };
        // Takes the object by value and returns the copy, so calls nest as with(with(...)) to add
        // before, after or reason.
        auto with = [](QJsonObject o, const char* key, const QJsonValue& value) {
            o[QLatin1String(key)] = value;
            return o;
        };

        QTest::newRow("Read") << int(Command::Read) << line("read", nullptr, "ok")
                              << QStringList{"Device data are read correctly!"};
        QTest::newRow("Read without an answer")
            << int(Command::ReadNoAnswer)
            << with(line("read", nullptr, "failed", false), "reason", "no valid answer to the read (3 attempts)")
            << QStringList{"No or wrong answer of the device!!!"};
        QTest::newRow("Connect reads") << int(Command::Connect) << line("read", "connect", "ok")
                                       << QStringList{"Connected with equipment!"};
        // The technician saw "no connection!": the attempt reached the adapter and is recorded.
        QTest::newRow("Connect without an answer")
            << int(Command::ConnectNoAnswer)
            << with(line("read", "connect", "failed"), "reason", "no connection: no or a wrong answer to the handshake")
            << QStringList{"no connection!"};
        QTest::newRow("Calibrated, then no valid read")
            << int(Command::CalibrateMinNoRefresh)
            << with(with(line("calibrate", "min", "failed", false), "before", QJsonObject{{"reference0", 20}}), "reason",
                    "calibrated (30), but no valid answer to the read afterwards")
            << QStringList{"Alignment OK -> 30", "No or wrong answer of the device!!!"};
        QTest::newRow("Send") << int(Command::Send)
                              << with(with(line("send", nullptr, "ok"), "before", parameters()), "after", parameters(12))
                              << QStringList{"The settings were transmitted!"};
        QTest::newRow("Teach, fork open")
            << int(Command::TeachOpen)
            << with(with(line("teach", "open", "ok"), "before", QJsonObject{{"level_max", 110}}), "after",
                    QJsonObject{{"level_max", 127}})
            << QStringList{"Alignment OK -> 127"};
        QTest::newRow("Teach, fork covered, difference too small")
            << int(Command::TeachCoveredTooSmall)
            << with(with(line("teach", "covered", "failed"), "before", QJsonObject{{"level_min", 90}}), "reason",
                    "refused by the sensor: difference too small (5)")
            << QStringList{"ERROR: Difference too small -> 5"};
        QTest::newRow("Calibrate the lower reference")
            << int(Command::CalibrateMin)
            << with(with(line("calibrate", "min", "ok"), "before", QJsonObject{{"reference0", 20}}), "after",
                    QJsonObject{{"reference0", 30}})
            << QStringList{"Alignment OK -> 30"};
        QTest::newRow("Calibrate the upper reference, transfer error")
            << int(Command::CalibrateMaxTransferError)
            << with(with(line("calibrate", "max", "failed"), "before", QJsonObject{{"reference1", 200}}), "reason",
                    "no or a wrong reply to the calibration")
            << QStringList{"ERROR IN THE DATA TRANSFER!!!"};
        // The log text ends in the single ellipsis character, not three dots.
        QTest::newRow("Temperature, first calibration")
            << int(Command::Temperature)
            << with(with(line("calibrate", "temperature", "ok"), "before", QJsonObject{{"temperature_offset", 0}}),
                    "after", QJsonObject{{"temperature_offset", 20}, {"calibration_date", "2026-12-06"}})
            << QStringList{"Date written\u2026"};
        // An empty list makes the log loop in the test check nothing for this row.
        QTest::newRow("Store the reference curve") << int(Command::StoreReference) << line("store-reference", nullptr, "ok")
                                                   << QStringList{};
        QTest::newRow("EEPROM byte")
            << int(Command::EepromWrite)
            << with(with(line("eeprom-write", nullptr, "ok"), "before", QJsonObject{{"address", 7}, {"value", 110}}),
                    "after", QJsonObject{{"address", 7}, {"value", 99}})
            << QStringList{};
        QTest::newRow("Update, no file chosen")
            << int(Command::UpdateCancelled)
            << with(with(line("update", nullptr, "cancelled"), "reason", "no file chosen, the sensor stays in update mode"),
                    "before", QJsonObject{{"firmware", "V2.3"}})
            << QStringList{"ABORT of the update procedure!"};
        QTest::newRow("Update")
            << int(Command::Update)
            << with(with(line("update", nullptr, "ok"), "before", QJsonObject{{"firmware", "V2.3"}}), "after",
                    QJsonObject{{"file", dir.filePath("one.hex")}, {"blocks", 1}})
            << QStringList{};
    }
    // The hex file is rewritten for every row: one 16-byte data record of 0x11 at address 0 and an
    // Intel HEX end-of-file record, which the Update row expects as blocks 1.
    void eachCommandLeavesItsLine()
    {
        QFETCH(int, command);
        QFETCH(QJsonObject, expected);
        QFETCH(QStringList, logged);
        const QString hex = dir.filePath(QStringLiteral("one.hex"));
        QFile file(hex);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(record(0, 0, QByteArray(16, char(0x11))) + "\n:00000001FF\n");
        file.close();

        Bench bench;
        prepare(bench);
        // Exactly one line after prepare and exactly two after the command, so a command that
        // records twice or not at all fails here.
        QCOMPARE(bench.recorded().size(), 1); // the first read
        run(bench, Command(command), hex);

        const QList<QJsonObject> lines = bench.recorded();
        QCOMPARE(lines.size(), 2);
        QJsonObject line = lines.last();
        // Requires local time with milliseconds and a numeric offset such as +01:00; a trailing Z
        // or missing milliseconds fails.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"))
                     .match(line.take(QStringLiteral("time")).toString())
                     .hasMatch(),
                 "time");
        QCOMPARE(line.take(QStringLiteral("program_version")).toString(), QStringLiteral("1.70"));
        QCOMPARE(line.take(QStringLiteral("source")).toString(), QStringLiteral("window"));
        // Both values come from the simulated adapter and are checked exactly.
        QCOMPARE(line.take(QStringLiteral("port_id")).toInteger(), qint64(0x7A5F0001));
        QCOMPARE(line.take(QStringLiteral("adapter_serial")).toString(), QStringLiteral("SIM7A5F0001"));
        // Runs on the simulated sensor never pass for runs on a real one.
        QCOMPARE(line.take(QStringLiteral("simulated")).toBool(), true);
        // Who and where, and the line's place in the chain after the first read's line.
        QCOMPARE(line.take(QStringLiteral("operator")).toString(), Station::current().operatorName);
        QCOMPARE(line.take(QStringLiteral("host")).toString(), Station::current().host);
        // The first read is seq 1, so the command's line must be 2; only the length of prev is
        // checked, since its value depends on the first line's contents.
        QCOMPARE(line.take(QStringLiteral("seq")).toInt(), 2);
        QCOMPARE(line.take(QStringLiteral("prev")).toString().size(), 64);
        QCOMPARE(line, expected);
        // Each text only has to appear somewhere in the log; order and other lines are not
        // checked.
        for (const QString& text : logged)
            QVERIFY2(bench.log().contains(text), qPrintable(text));
        QVERIFY(bench.services.errors.isEmpty());
    }

    // Reads that belong to another command or to the live query are no commands of their own.
    void readsWithinCommandsLeaveNoLine_data()
    {
        // actions lists, in order, the action of every line after the first read's; an empty list
        // means no line at all.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("send, with its read-back and refresh") << "bbSend" << QStringList{"send"};
        QTest::newRow("both references, with the read after them") << "bbLevel" << QStringList{"calibrate", "calibrate"};
        QTest::newRow("temperature, with its reads") << "bbTempAbgleich" << QStringList{"calibrate"};
        QTest::newRow("live query, five reads") << "sbAbfrage" << QStringList{};
    }
    void readsWithinCommandsLeaveNoLine()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, actions);
        Bench bench;
        prepare(bench);
        // Both references get a result so the row with two calibrations gets a successful answer
        // for each.
        bench.sensor->setCalibrationResult(0, 30, 0);
        bench.sensor->setCalibrationResult(1, 220, 0);
        // Clearing the wire means writes() below only sees this command's traffic.
        bench.backend->clearWire();
        // Enabled explicitly, since the button may be disabled in the state prepare() leaves.
        bench.widget(qPrintable(button))->setEnabled(true);
        click(bench, qPrintable(button));
        // Advances the bench clock by 1500 so that reads driven by the clock, such as the live
        // query's, take place before the check.
        bench.clock.run(5 * 300);
        // At least one read frame must have gone out, proving the reads happened; the last test
        // shows a plain Read sends exactly this one write.
        QVERIFY(bench.writes().count(QStringLiteral("01 FE FF")) >= 1);

        QStringList recorded;
        // mid(1) drops the line of prepare()'s first read.
        for (const QJsonObject& line : bench.recorded().mid(1))
            recorded << line[QStringLiteral("action")].toString();
        QCOMPARE(recorded, actions);
    }

    void failedWriteIsLoggedAndTheCommandGoesOn()
    {
        Bench bench;
        // A regular file placed where the state folder is expected; pointing XDG_STATE_HOME at it
        // makes opening the record below it fail with "Not a directory".
        const QString blocker = bench.state.filePath(QStringLiteral("not-a-folder"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // Set before prepare() so the first read's write already fails; that failure is cleared
        // with the log, which is why the count below is 2 and not 3.
        qputenv("XDG_STATE_HOME", QFile::encodeName(blocker));
        prepare(bench);
        const QString failure = QStringLiteral("Service record not written: cannot open %1/tarvo/service-record.jsonl: "
                                               "Not a directory")
                                    .arg(blocker);

        bench.sensor->setCalibrationResult(3, 127, 0);
        click(bench, "bbAbgleichMax");
        // Exactly these three lines: the command's two texts, then the write failure last.
        QCOMPARE(bench.log(), (QStringList{"-> Alignment for higher reference value is explained!",
                                           "Alignment OK -> 127", failure}));
        // The teach still reached the sensor despite the failed write.
        QCOMPARE(int(bench.sensor->eeprom(7)), 127);
        // The window stays enabled and the button visible, so a failed record write does not block
        // further commands.
        QVERIFY(bench.form().isEnabled());
        QVERIFY(!bench.widget("bbAbgleichMax")->isHidden());

        // Every write that fails says so, and only in the log.
        bench.backend->clearWire();
        click(bench, "bbRead");
        QCOMPARE(bench.writes(), QStringList{"01 FE FF"});
        // One failure from the teach and one from this read.
        QCOMPARE(bench.log().count(failure), 2);
        QVERIFY(bench.services.errors.isEmpty());
        QVERIFY(bench.services.allAnswered());
    }
};

QTEST_MAIN(TestServiceRecordWindow)
#include "test_servicerecord.moc"
