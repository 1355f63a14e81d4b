// Temperature calibration with its first-calibration date, reading the date, and the device
// information kept in the sensor's EEPROM.
#include <QRegularExpression>
#include <QtTest>

#include "support/SensorRig.h"

namespace {
// Each read frame is an address, 0xFB, and their sum modulo 256: 0xF0 + 0xFB = 0x1EB, giving EB.
const QString kReadAll = QStringLiteral("01 FE FF");
const QString kReadF0 = QStringLiteral("F0 FB EB");
const QString kReadF1 = QStringLiteral("F1 FB EC");
const QString kReadF2 = QStringLiteral("F2 FB ED");
const QString kWait = QStringLiteral("wait 250");

enum class Trouble { None, LowCellStuck, DayUnreadable, ReReadFails };

// The first-calibration date lives in cells 0xF0 (day), 0xF1 (month) and 0xF2 (year).
void storeDate(sim::Sensor& s, uint8_t day, uint8_t month, uint8_t year)
{
    s.setEeprom(0xF0, day);
    s.setEeprom(0xF1, month);
    s.setEeprom(0xF2, year);
}

// The frames written and the fixed waits, in their order; frames without the "write ".
QStringList framesAndWaits(const SensorRig& rig)
{
    // Keeps the writes and fixed waits, then cuts the six-character "write " prefix off the
    // writes.
    QStringList out = rig.timeline({"write", "wait"});
    for (QString& entry : out)
        if (entry.startsWith(QLatin1String("write ")))
            entry.remove(0, 6);
    return out;
}

QString dateText(const std::optional<CalibrationDate>& d)
{
    // The date is unpadded day.month.year. An absent date gives an empty string, which the table
    // uses for "none".
    return d ? QStringLiteral("%1.%2.%3").arg(d->day).arg(d->month).arg(d->year) : QString();
}
} // namespace

class TestSessionTemperature : public QObject {
    Q_OBJECT
private slots:
    void calibrationWritesOffsetAndDate_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("storedDay"); // 0xFF: a new sensor
        QTest::addColumn<int>("trouble");
        QTest::addColumn<QStringList>("sequence");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<QString>("dateRead");
        QTest::addColumn<QString>("dateWritten");

        // Offset 500 - raw: high byte to 14, 250 ms, low byte to 15; read back; the day of the
        // first calibration decides whether the date is read or written.
        const QStringList offset20{kReadAll, kWait, "00 0E 0E", kWait, "14 0F 23", kReadAll, kWait};
        // Date 6.12.26 written as value, address, sum: 0x1A + 0xF2 = 0x10C, giving 0C. Reading F0
        // first shows day 0xFF, which is why the date is written.
        const QStringList dateWrite{kReadF0, kWait, "06 F0 F6", kWait, "0C F1 FD", kWait, "1A F2 0C"};
        QTest::newRow("raw 480, new sensor on 6 December 2026")
            << 480 << 0xFF << int(Trouble::None) << (offset20 + dateWrite) << true << QString() << "6.12.26";
        // 500 − 600 = −100 = 0xFF9C. So FF goes to 0x0E (0xFF + 0x0E wraps to 0D) and 9C goes to
        // 0x0F, summing to AB. The stored day 7 leads to F0 being read again, followed by F1 and
        // F2.
        QTest::newRow("raw 600, date stored: read, not written")
            << 600 << 7 << int(Trouble::None)
            << QStringList{kReadAll, kWait, "FF 0E 0D", kWait, "9C 0F AB", kReadAll, kWait,
                           kReadF0, kWait, kReadF0, kWait, kReadF1, kWait, kReadF2, kWait}
            << true << "7.1.17" << QString();
        QTest::newRow("day 31 counts as a stored date")
            << 500 << 31 << int(Trouble::None)
            << QStringList{kReadAll, kWait, "00 0E 0E", kWait, "00 0F 0F", kReadAll, kWait,
                           kReadF0, kWait, kReadF0, kWait, kReadF1, kWait, kReadF2, kWait}
            << true << "31.1.17" << QString();
        // Cell 15 keeps its old value, so the low offset byte in the re-read does not match. The
        // status becomes Differs, but the date is still written.
        QTest::newRow("byte 13 read back differs: goes on")
            << 480 << 0xFF << int(Trouble::LowCellStuck) << (offset20 + dateWrite) << false << QString()
            << "6.12.26";
        // The failing re-read costs three read-all requests with no wait between them, and the
        // date is handled anyway.
        QTest::newRow("re-read fails: goes on")
            << 480 << 0xFF << int(Trouble::ReReadFails)
            << (QStringList{kReadAll, kWait, "00 0E 0E", kWait, "14 0F 23", kReadAll, kReadAll, kReadAll, kWait} +
                dateWrite)
            << false << QString() << "6.12.26";
        // Address 0xF0 answers 05 06, so the day cannot be judged. The cycle stops after that
        // read.
        QTest::newRow("day unreadable: date neither read nor written")
            << 480 << 0xFF << int(Trouble::DayUnreadable) << (offset20 + QStringList{kReadF0, kWait}) << true
            << QString() << QString();
    }
    void calibrationWritesOffsetAndDate()
    {
        QFETCH(int, raw);
        QFETCH(int, storedDay);
        QFETCH(int, trouble);
        QFETCH(QStringList, sequence);
        QFETCH(bool, matches);
        QFETCH(QString, dateRead);
        QFETCH(QString, dateWritten);

        SensorRig rig;
        rig.sensor->setRawTemperature(uint16_t(raw));
        // A new sensor has 0xFF in all three date cells. Otherwise the stored date is day.1.17.
        storeDate(*rig.sensor, uint8_t(storedDay), storedDay == 0xFF ? 0xFF : 1, storedDay == 0xFF ? 0xFF : 17);
        rig.open();
        if (trouble == int(Trouble::LowCellStuck))
            rig.sensor->setEepromCellStuck(15);
        if (trouble == int(Trouble::DayUnreadable))
            rig.sensor->setEepromReadAnswer(0xF0, {5, 6});
        int refreshes = 0;
        // `++refreshes == 2` is false on the first "read-all" and true on the second, so only the
        // re-read meets the bad checksum.
        rig.observer.onEvent = [&](const QString& event) {
            if (trouble == int(Trouble::ReReadFails) && event == QLatin1String("read-all"))
                rig.sensor->setFault(sim::Fault::BadBlockChecksum, ++refreshes == 2);
        };

        // QDate(2026, 12, 6) is the date that reaches the sensor as 6, 12, 26 in the rows that
        // write it.
        const TemperatureCalibrationResult result = rig.session.calibrateTemperature(QDate(2026, 12, 6), false);

        QCOMPARE(framesAndWaits(rig), sequence);
        QCOMPARE(rig.wire().last(), QStringLiteral("purge 3"));
        QVERIFY(result.offsetWritten);
        QCOMPARE(result.offset, int16_t(500 - raw));
        QCOMPARE(result.status, matches ? Exchange::Done : Exchange::Differs);
        QCOMPARE(dateText(result.dateRead), dateRead);
        QCOMPARE(dateText(result.dateWritten), dateWritten);
        QCOMPARE(result.dateUnreadable, trouble == int(Trouble::DayUnreadable));
        // Both reads of the calibration come back with it, for the front end to show.
        QVERIFY(result.before.accepted());
        QVERIFY(result.after);
        QCOMPARE(result.after->accepted(), trouble != int(Trouble::ReReadFails));
        // Exactly two read-alls happen: the one before the offset is written and the re-read after
        // it.
        QCOMPARE(rig.observer.events.filter(QStringLiteral("read-all")), (QStringList{"read-all", "read-all"}));
        if (trouble == int(Trouble::None)) {
            // The re-read shows the new offset in bytes 12 and 13.
            const auto& rx = rig.session.receiveBuffer();
            // Bytes 12 and 13 are read as a big-endian signed 16-bit offset.
            QCOMPARE(int(int16_t((rx[12] << 8) | rx[13])), 500 - raw);
        }
        if (!dateWritten.isEmpty())
            QCOMPARE(QStringLiteral("%1.%2.%3").arg(rig.sensor->eeprom(0xF0)).arg(rig.sensor->eeprom(0xF1)).arg(
                         rig.sensor->eeprom(0xF2)),
                     dateWritten);
    }

    void calibrationStopsWhenTheFirstReadFails_data()
    {
        QTest::addColumn<bool>("adapter");
        QTest::addColumn<QStringList>("writes");
        QTest::newRow("no adapter") << false << QStringList{};
        // A silent sensor costs the first read its three attempts. The offset is never written.
        QTest::newRow("sensor silent") << true << QStringList{kReadAll, kReadAll, kReadAll};
    }
    void calibrationStopsWhenTheFirstReadFails()
    {
        QFETCH(bool, adapter);
        QFETCH(QStringList, writes);
        SensorRig rig({.adapter = adapter});
        rig.sensor->setFault(sim::Fault::NoAnswer);
        const TemperatureCalibrationResult result = rig.session.calibrateTemperature(QDate(2026, 12, 6), false);
        QVERIFY(!result.offsetWritten);
        QCOMPARE(result.status, adapter ? Exchange::NoAnswer : Exchange::NoAdapter);
        QVERIFY(!result.after);
        QVERIFY(!result.dateRead && !result.dateWritten);
        QCOMPARE(rig.writes(), writes);
        // Both rows expect the one 250 ms wait, the no-adapter row included.
        QCOMPARE(rig.waits(), QList<int>{250});
        // Cells 14 and 15, which would hold the offset, stay untouched.
        QCOMPARE(int(rig.sensor->eeprom(14)), 0);
        QCOMPARE(int(rig.sensor->eeprom(15)), 0);
    }

    // ---- the calibration date ----

    void dateIsReadByteByByte_data()
    {
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("year");
        QTest::addColumn<bool>("monthUnreadable");
        QTest::addColumn<QString>("date");
        QTest::newRow("6.1.17") << 6 << 1 << 17 << false << QStringLiteral("6.1.17");
        QTest::newRow("31.12.99") << 31 << 12 << 99 << false << QStringLiteral("31.12.99");
        // A year byte of 0xFF is shown as 255, not treated as an absent date.
        QTest::newRow("year byte 0xFF") << 6 << 1 << 0xFF << false << QStringLiteral("6.1.255");
        // A one-byte answer for the month cell makes the month count as 0xFF.
        QTest::newRow("month unreadable counts as 0xFF") << 6 << 1 << 17 << true << QStringLiteral("6.255.17");
    }
    void dateIsReadByteByByte()
    {
        QFETCH(int, day);
        QFETCH(int, month);
        QFETCH(int, year);
        QFETCH(bool, monthUnreadable);
        QFETCH(QString, date);
        SensorRig rig;
        storeDate(*rig.sensor, uint8_t(day), uint8_t(month), uint8_t(year));
        rig.open();
        if (monthUnreadable)
            rig.sensor->setEepromReadAnswer(0xF1, {1});
        const DateResult result = rig.session.readCalibrationDate();
        QCOMPARE(result.status, Exchange::Done);
        QCOMPARE(dateText(result.date), date);
        // Each byte: frame, echo, 250 ms, two bytes; nothing is purged.
        QCOMPARE(rig.timeline({"write", "wait"}),
                 (QStringList{"write " + kReadF0, kWait, "write " + kReadF1, kWait, "write " + kReadF2, kWait}));
        // Date reads are never purged, unlike read-all.
        QCOMPARE(rig.count(WireEvent::Purge), 0);
    }

    void dateWithoutAdapterIsNotEvenAnnounced()
    {
        SensorRig rig({.adapter = false});
        QCOMPARE(rig.session.readCalibrationDate().status, Exchange::NoAdapter);
        // Without an adapter no read is announced. The only event is "adapter not opened".
        QCOMPARE(rig.observer.events, QStringList{"adapter not opened"});
        QVERIFY(rig.backend->wire().empty());
        QVERIFY(rig.waits().isEmpty());
    }

    // ---- device information ----

    void informationReadsDateAndCounters_data()
    {
        QTest::addColumn<bool>("portOpen");
        QTest::addColumn<int>("unequalAddress"); // an address answering 05 06; -1 none
        QTest::addColumn<QString>("date");
        QTest::addColumn<QList<int>>("counters"); // -1: no valid answer
        const QList<int> all{0, 1, 6, 1, 4, 3};   // FE, FF, FC, FD, FB, FA
        QTest::newRow("all answered") << true << -1 << QStringLiteral("6.1.17") << all;
        // Address 0xFC answering 05 06 leaves only its counter, the third, without a value.
        QTest::newRow("0xFC answers 05 06") << true << 0xFC << QStringLiteral("6.1.17") << QList<int>{0, 1, -1, 1, 4, 3};
        QTest::newRow("0xF1 answers 05 06") << true << 0xF1 << QStringLiteral("6.255.17") << all;
        // Nothing is opened on demand. With the port closed, all three date bytes count as 0xFF
        // and no counter has a value.
        QTest::newRow("no open adapter") << false << -1 << QStringLiteral("255.255.255") << QList<int>(6, -1);
    }
    void informationReadsDateAndCounters()
    {
        QFETCH(bool, portOpen);
        QFETCH(int, unequalAddress);
        QFETCH(QString, date);
        QFETCH(QList<int>, counters);
        SensorRig rig;
        storeDate(*rig.sensor, 6, 1, 17);
        if (portOpen)
            rig.open();
        if (unequalAddress >= 0)
            rig.sensor->setEepromReadAnswer(uint8_t(unequalAddress), {5, 6});
        const DeviceInfo info = rig.session.readDeviceInfo();
        QCOMPARE(dateText(info.date), date);
        QList<int> got;
        for (const auto& c : info.counters)
            got << (c ? int(*c) : -1);
        QCOMPARE(got, counters);
        // Nine reads of 250 ms each, on the handle as it is: nothing is opened on demand.
        QCOMPARE(rig.waits(), QList<int>(9, 250));
        if (portOpen)
            QCOMPARE(rig.writes(), (QStringList{kReadF0, kReadF1, kReadF2, "FE FB F9", "FF FB FA", "FC FB F7",
                                                "FD FB F8", "FB FB F6", "FA FB F5"}));
        else
            QVERIFY(rig.backend->wire().empty());
        // Device information leaves the handle as it found it, open or closed.
        QCOMPARE(rig.backend->isOpen(), portOpen);
        QVERIFY(rig.observer.events.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSessionTemperature)
#include "test_temperature.moc"
