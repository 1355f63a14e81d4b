// Temperature calibration, the first-calibration date and the device information, against the
// simulated sensor on the virtual clock.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "support/Bench.h"

namespace {

// Separator line that the window logs ahead of an error message, 71 dashes long.
const QString kSeparator = QString(71, QLatin1Char('-'));
// Expected log lines: the tests compare whole logs, so each must match the window's text exactly,
// including punctuation and the ellipsis characters below.
const QString kNoAnswer = QStringLiteral("No or wrong answer of the device!!!");
const QString kProgress = QStringLiteral("-> Alignment for reference temperature alignment is explained!");
const QString kAlignmentOk = QStringLiteral("Alignment OK");
const QString kAlignmentError = QStringLiteral("ERROR with the alignment!");
const QString kDateWritten = QString::fromUtf8("Date written\u2026");
const QString kDateReads = QString::fromUtf8("date reads\u2026");
const QString kNotCalibrated = QStringLiteral("Not temperature-calibrated!");
// The first request the window sends on a read-all; buttonIsWired looks for it to see that a click
// started the calibration.
const QString kReadAll = QStringLiteral("01 FE FF");

// EEPROM read requests as they appear on the wire.
const QString kReadF0 = QStringLiteral("F0 FB EB");

// Puts a calibration date into the simulated EEPROM as day, month and year at 0xF0 to 0xF2; the
// data rows pass 0xFF for all three to make the sensor look new.
void storeDate(sim::Sensor& s, uint8_t day, uint8_t month, uint8_t year)
{
    s.setEeprom(0xF0, day);
    s.setEeprom(0xF1, month);
    s.setEeprom(0xF2, year);
}

// The window after start-up and a first read, log, wire and waits empty.
void prepare(Bench& bench, bool warning = false)
{
    // The order matters: the adapter is selected and the device read once so later clicks find
    // device data, and only then are the mode set and the log, beeps, wire and clock waits
    // cleared, so each test sees just the action it triggers.
    bench.start();
    bench.selectAdapter();
    bench.form().bbReadClick();
    // With warning on, the calibration asks a question first; with it off, as in
    // calibrationWritesOffsetAndDate, nothing is asked.
    bench.form().modes().warning = warning;
    bench.form().clearLog();
    bench.services.beeps.clear();
    bench.backend->clearWire();
    bench.clock.clearWaits();
}

// Faults that the calibration rows inject; a row stores one as int because its column is int.
enum class Trouble { None, LowCellStuck, DayUnreadable };

} // namespace

class TestTemperature : public QObject {
    Q_OBJECT
private slots:
    void calibrationWritesOffsetAndDate_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("storedDay"); // 0xFF: a new sensor
        QTest::addColumn<int>("trouble");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QString>("label");  // empty: left as it was

        // A new sensor, with all date bytes 0xFF, gets the test's "today" written and shown
        // without leading zeros.
        QTest::newRow("raw 480, new sensor on 6 December 2026")
            << 480 << 0xFF << int(Trouble::None) << QStringList{kProgress, kDateWritten, kAlignmentOk}
            << QStringLiteral("6.12.26");
        // With day 7 stored, storeDate also stores month 1 and year 17, so the date is read back
        // as 7.1.17 and nothing is written.
        QTest::newRow("raw 600, date stored: read back, not written")
            << 600 << 7 << int(Trouble::None) << QStringList{kProgress, kDateReads, kAlignmentOk}
            << QStringLiteral("7.1.17");
        QTest::newRow("day 31 counts as a stored date")
            << 500 << 31 << int(Trouble::None) << QStringList{kProgress, kDateReads, kAlignmentOk}
            << QStringLiteral("31.1.17");
        // The stuck cell makes the read-back comparison fail: the error is logged, yet the date is
        // still written and the run still ends with Alignment OK.
        QTest::newRow("read-back differs in byte 13: error, and still OK at the end")
            << 480 << 0xFF << int(Trouble::LowCellStuck)
            << QStringList{kProgress, kAlignmentError, kDateWritten, kAlignmentOk} << QStringLiteral("6.12.26");
        // The day cell answers two different bytes, so the date is neither written nor shown and
        // the label keeps its old text, which the empty label column stands for.
        QTest::newRow("day unreadable: date neither shown nor written")
            << 480 << 0xFF << int(Trouble::DayUnreadable) << QStringList{kProgress, kAlignmentOk} << QString();
    }

    void calibrationWritesOffsetAndDate()
    {
        QFETCH(int, raw);
        QFETCH(int, storedDay);
        QFETCH(int, trouble);
        QFETCH(QStringList, logged);
        QFETCH(QString, label);

        Bench bench;
        bench.sensor->setRawTemperature(uint16_t(raw));
        // Month and year are 1 and 17 only when a day is stored; a new sensor gets 0xFF in all
        // three cells.
        storeDate(*bench.sensor, uint8_t(storedDay), storedDay == 0xFF ? 0xFF : 1, storedDay == 0xFF ? 0xFF : 17);
        // The sensor is set up before prepare so the first read sees these values, while the
        // troubles below come after it so that only the calibration meets them.
        prepare(bench);
        if (trouble == int(Trouble::LowCellStuck))
            bench.sensor->setEepromCellStuck(15);
        if (trouble == int(Trouble::DayUnreadable))
            bench.sensor->setEepromReadAnswer(0xF0, {5, 6});
        // A new sensor is given the date that this service reports.
        bench.services.setToday(QDate(2026, 12, 6));
        auto* lblDatum = bench.w<QLabel>("lblDatum");
        // Kept for the DayUnreadable row, whose label must stay unchanged.
        const QString labelBefore = lblDatum->text();
        TForm1& f = bench.form();
        int lockedWaits = 0;
        // Counts the clock waits during which the window is disabled and the calibration button
        // hidden; comparing the count with all recorded waits shows the lock held at each one.
        bench.clock.onSleep = [&](int) { lockedWaits += !f.isEnabled() && bench.widget("bbTempAbgleich")->isHidden(); };

        f.bbTempAbgleichClick();
        // Cleared before the checks so no later wait calls a hook that refers to this function's
        // locals.
        bench.clock.onSleep = nullptr;

        QCOMPARE(bench.log(), logged);
        // An empty label column means the label keeps the text it had before the click.
        QCOMPARE(lblDatum->text(), label.isEmpty() ? labelBefore : label);
        // Locked through every wait of the calibration.
        QVERIFY(lockedWaits > 0);
        QCOMPARE(lockedWaits, int(bench.clock.waits().size()));
        // After the run the button is shown again and the window re-enabled, in every row.
        QVERIFY(!bench.widget("bbTempAbgleich")->isHidden());
        QVERIFY(f.isEnabled());
        // Warning mode is off here, so no question may have been asked.
        QVERIFY(bench.services.questions.isEmpty());
        if (trouble == int(Trouble::None)) // the re-read shows the sensor at 22 °C with the new offset
            QCOMPARE(bench.w<QLabel>("lblShowTemp")->text(), QString::fromUtf8("22°C"));
    }

    void calibrationStopsWhenTheDeviceCannotBeRead_data()
    {
        QTest::addColumn<bool>("adapter");
        QTest::newRow("no adapter") << false;
        QTest::newRow("sensor silent") << true;
    }

    void calibrationStopsWhenTheDeviceCannotBeRead()
    {
        QFETCH(bool, adapter);
        Bench bench({.withAdapter = adapter, .configurationMode = true, .show = false});
        prepare(bench);
        // The fault comes after prepare, so the initial read succeeds and only the calibration's
        // first read gets no answer; both rows must end in the same four log lines.
        bench.sensor->setFault(sim::Fault::NoAnswer);
        bench.form().bbTempAbgleichClick();
        QCOMPARE(bench.log(), (QStringList{kProgress, kSeparator, kNoAnswer, QStringLiteral("Possibly wrong version")}));
        QVERIFY(!bench.widget("bbTempAbgleich")->isHidden());
        QVERIFY(bench.form().isEnabled());
    }

    void declinedCalibrationSendsNothing()
    {
        Bench bench;
        prepare(bench, true);
        // Queues the answer that the next question receives; false declines.
        bench.services.answerNext(false);
        bench.form().bbTempAbgleichClick();
        QCOMPARE(bench.services.questions,
                 QStringList{QStringLiteral("ATTENTION:\nReference temperature alignment execute?\n")});
        // Declining must stop the calibration before any request goes out or any line is logged.
        QVERIFY(bench.writes().isEmpty());
        QVERIFY(bench.log().isEmpty());
        QVERIFY(!bench.widget("bbTempAbgleich")->isHidden());
        QVERIFY(bench.form().isEnabled());
    }

    void buttonIsWired()
    {
        Bench bench;
        prepare(bench, true);
        bench.services.answerNext(true);
        // Clicking the real button tests the signal connection, not just the slot.
        bench.w<QPushButton>("bbTempAbgleich")->click();
        QCOMPARE(bench.services.questions.size(), 1);
        // The calibration opens with a read-all request, followed by two further requests.
        QCOMPARE(bench.writes().mid(0, 3), (QStringList{kReadAll, "00 0E 0E", "00 0F 0F"}));
    }

    // ---- the date on a double click ----

    void doubleClickShowsTheDate_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("monthUnreadable");
        QTest::addColumn<QString>("label");
        // Day and month are shown without leading zeros: 6, 1 and 17 give 6.1.17.
        QTest::newRow("6.1.17, no leading zeros") << 6 << 1 << 17 << false << QStringLiteral("6.1.17");
        QTest::newRow("31.12.99") << 31 << 12 << 99 << false << QStringLiteral("31.12.99");
        // A year byte of 0xFF alone turns the whole label into question marks, as an unreadable
        // month does.
        QTest::newRow("year byte 0xFF") << 6 << 1 << 0xFF << false << QStringLiteral("??.??.??");
        QTest::newRow("month unreadable") << 6 << 1 << 17 << true << QStringLiteral("??.??.??");
    }

    void doubleClickShowsTheDate()
    {
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(bool, monthUnreadable);
        QFETCH(QString, label);
        Bench bench;
        storeDate(*bench.sensor, uint8_t(day), uint8_t(month), uint8_t(year));
        prepare(bench);
        // A one-byte answer for 0xF1 makes the month read fail.
        if (monthUnreadable)
            bench.sensor->setEepromReadAnswer(0xF1, {1});
        auto* lblDatum = bench.w<QLabel>("lblDatum");
        bool labelOffWhileReading = true;
        // Stays true only if the label was disabled at every wait of the read; afterwards it must
        // be enabled again.
        bench.clock.onSleep = [&](int) { labelOffWhileReading = labelOffWhileReading && !lblDatum->isEnabled(); };
        QTest::mouseDClick(bench.w<QGroupBox>("gbTemp"), Qt::LeftButton);
        bench.clock.onSleep = nullptr;
        QCOMPARE(lblDatum->text(), label);
        // prepare cleared the log, so the read's progress line is the only entry.
        QCOMPARE(bench.log(), QStringList{kDateReads});
        QVERIFY(labelOffWhileReading);
        QVERIFY(lblDatum->isEnabled());
        QVERIFY(bench.form().isEnabled()); // the date is only looked at
    }

    void doubleClickWithoutAdapterDoesNothing()
    {
        Bench bench({.withAdapter = false, .configurationMode = true, .show = false});
        prepare(bench);
        auto* lblDatum = bench.w<QLabel>("lblDatum");
        const QString before = lblDatum->text();
        // Without an adapter the double click must log nothing, keep the label text and leave the
        // label enabled.
        QTest::mouseDClick(bench.w<QGroupBox>("gbTemp"), Qt::LeftButton);
        QVERIFY(bench.log().isEmpty());
        QCOMPARE(lblDatum->text(), before);
        QVERIFY(lblDatum->isEnabled());
    }

    // ---- device information ----

    void informationListsDateAndCounters_data()
    {
        QTest::addColumn<bool>("portOpen");
        QTest::addColumn<int>("dateByte");      // written to 0xF0..0xF2 as day, 1, 17 unless 0xFF
        QTest::addColumn<int>("unequalAddress"); // an address answering 05 06; -1 none
        QTest::addColumn<QStringList>("logged");

        // The six counter lines in the order the information logs them; every row with an open
        // port expects all of them after the date line.
        const QStringList counters{QStringLiteral("Temperature alignment: 0"), QStringLiteral("Update: 1"),
                                   QStringLiteral("AutoTeach Ok: 6"), QStringLiteral("AutoTeach error: 1"),
                                   QStringLiteral("AutoTeach Max: 4"), QStringLiteral("AutoTeach Min: 3")};
        // The information writes the month with a leading zero (6.01.17), unlike the label shown
        // on a double click (6.1.17).
        const QString first = QStringLiteral("First temperature-calibrated in 6.01.17");
        QTest::newRow("stored date, all six counters in order")
            << true << 6 << -1 << (QStringList{first} << counters);
        QTest::newRow("new sensor") << true << 0xFF << -1 << (QStringList{kNotCalibrated} << counters);
        QStringList withoutOk = counters;
        // Index 2 is the AutoTeach Ok line, which is the line read from 0xFC in the next row.
        withoutOk.removeAt(2);
        QTest::newRow("0xFC answers 05 06: its line left out")
            << true << 6 << 0xFC << (QStringList{first} << withoutOk);
        // An unreadable month makes the date count as unset, so the sensor is reported as not
        // calibrated.
        QTest::newRow("month unreadable counts as 0xFF") << true << 6 << 0xF1 << (QStringList{kNotCalibrated} << counters);
        // With the port closed every read fails: only the not-calibrated line is logged and all
        // counters are left out.
        QTest::newRow("no open adapter: every read fails") << false << 6 << -1 << QStringList{kNotCalibrated};
    }

    void informationListsDateAndCounters()
    {
        QFETCH(bool, portOpen);
        QFETCH(int, dateByte);
        QFETCH(int, unequalAddress);
        QFETCH(QStringList, logged);
        Bench bench;
        if (dateByte == 0xFF)
            storeDate(*bench.sensor, 0xFF, 0xFF, 0xFF);
        else
            storeDate(*bench.sensor, uint8_t(dateByte), 1, 17);
        prepare(bench);
        if (unequalAddress >= 0)
            bench.sensor->setEepromReadAnswer(uint8_t(unequalAddress), {5, 6});
        // Closing the session rather than removing the adapter shows that the information uses the
        // handle as it finds it.
        if (!portOpen) {
            // The information takes the handle as it is and opens nothing.
            bench.form().session().close();
        }
        // This line is absent from every expected log, so the information clears the log before
        // writing.
        bench.form().log(QStringLiteral("an older line"));
        bench.form().bInfoClick();
        QCOMPARE(bench.log(), logged);
        QVERIFY(bench.form().isEnabled());
    }

    void informationButtonIsWired()
    {
        Bench bench;
        prepare(bench);
        bench.form().setExpertControlsVisible(true);
        bench.w<QPushButton>("bInfo")->click();
        // The first request reads 0xF0, the day of the calibration date.
        QCOMPARE(bench.writes().value(0), kReadF0);
    }
};

QTEST_MAIN(TestTemperature)
#include "test_temperature.moc"
