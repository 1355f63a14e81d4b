// Raw EEPROM access: single-byte reads and writes and the 256-byte dump.
#include <QtTest>

#include "support/SensorRig.h"

// Registers the byte vector so that it can serve as a QTest data column.
Q_DECLARE_METATYPE(std::vector<uint8_t>)

class TestSessionEeprom : public QObject {
    Q_OBJECT
private slots:
    // The request is the address, a fixed second byte, and the low byte of their sum. For address
    // 10, 0x0A + 0xFB = 0x105, which keeps 0x05.
    void readSendsAddressAndWaits_data()
    {
        QTest::addColumn<int>("address");
        QTest::addColumn<QString>("request");
        QTest::newRow("0") << 0 << QStringLiteral("00 FB FB");
        QTest::newRow("10") << 10 << QStringLiteral("0A FB 05");
        QTest::newRow("255") << 255 << QStringLiteral("FF FB FA");
    }
    void readSendsAddressAndWaits()
    {
        QFETCH(int, address);
        QFETCH(QString, request);
        SensorRig rig;
        rig.sensor->setEeprom(address, 0xC8);
        rig.open();
        const EepromByte read = rig.session.eepromRead(uint8_t(address));
        QCOMPARE(read.status, Exchange::Done);
        QCOMPARE(int(read.value), 0xC8);
        // After the 3-byte echo the session waits 250 ms, then reads two bytes that both carry the
        // value.
        QCOMPARE(rig.timeline(),
                 (QStringList{"write " + request, "read 3/3 " + request, "wait 250", "read 2/2 C8 C8"}));
    }

    void readNeedsTwoEqualBytes_data()
    {
        QTest::addColumn<std::vector<uint8_t>>("answer");
        QTest::addColumn<int>("value"); // -1: no answer
        QTest::addColumn<int>("elapsedMs");
        // The elapsed time is the 250 ms wait alone when both bytes arrive. When the answer is
        // missing or short, the read's 1500 ms time-out is added.
        QTest::newRow("two equal") << std::vector<uint8_t>{7, 7} << 7 << 250;
        QTest::newRow("two unequal") << std::vector<uint8_t>{7, 8} << -1 << 250;
        // The second byte never comes: the read runs into its time-out.
        QTest::newRow("one byte") << std::vector<uint8_t>{9} << -1 << 250 + 1500;
        QTest::newRow("nothing") << std::vector<uint8_t>{} << -1 << 250 + 1500;
    }
    void readNeedsTwoEqualBytes()
    {
        QFETCH(std::vector<uint8_t>, answer);
        QFETCH(int, value);
        QFETCH(int, elapsedMs);
        SensorRig rig;
        rig.open();
        // An empty answer is simulated as a sensor that does not answer at all.
        if (answer.empty())
            rig.sensor->setFault(sim::Fault::NoAnswer);
        else
            rig.sensor->setEepromReadAnswer(21, answer);
        const EepromByte got = rig.session.eepromRead(21);
        QCOMPARE(got.status, value >= 0 ? Exchange::Done : Exchange::NoAnswer);
        if (value >= 0)
            QCOMPARE(int(got.value), value);
        QCOMPARE(rig.elapsedMs(), int64_t(elapsedMs));
        // No read purges, whether it succeeds or fails.
        QCOMPARE(rig.count(WireEvent::Purge), 0);
    }

    void writeSendsValueAddressAndSum_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("address");
        QTest::addColumn<QString>("request");
        // The request is the value, the address and the low byte of their sum: 100 + 200 = 300 =
        // 0x12C, which gives 2C.
        QTest::newRow("200 to 12") << 200 << 12 << QStringLiteral("C8 0C D4");
        QTest::newRow("100 to 200") << 100 << 200 << QStringLiteral("64 C8 2C");
        QTest::newRow("highest address") << 255 << 248 << QStringLiteral("FF F8 F7");
        QTest::newRow("1 to 0") << 1 << 0 << QStringLiteral("01 00 01");
    }
    void writeSendsValueAddressAndSum()
    {
        QFETCH(int, value);
        QFETCH(int, address);
        QFETCH(QString, request);
        SensorRig rig;
        rig.open();
        rig.session.eepromWrite(uint8_t(address), uint8_t(value));
        // Only the echo comes back; nothing is waited for, read back or purged.
        QCOMPARE(rig.timeline(), (QStringList{"write " + request, "read 3/3 " + request}));
        QCOMPARE(int(rig.sensor->eeprom(address)), value);
    }

    void dumpReadsAll256Bytes()
    {
        SensorRig rig;
        // Each address holds 255 minus itself, so a dump that is shifted or out of order would
        // fail the comparison.
        for (int a = 0; a < 256; ++a)
            rig.sensor->setEeprom(a, uint8_t(255 - a));
        rig.open();
        const auto dump = rig.session.eepromDump();
        QCOMPARE(dump.status, Exchange::Done);
        for (int a = 0; a < 256; ++a)
            QCOMPARE(int(dump.bytes[size_t(a)]), 255 - a);
        // A moment for a byte too many to show before the answer counts.
        QCOMPARE(rig.timeline(), (QStringList{"write FF FF FE", "read 3/3 FF FF FE", "wait 250", "read 256/256", "wait 10", "purge 3"}));
    }

    void dumpWithAByteTooManyIsNoAnswer()
    {
        SensorRig rig;
        rig.sensor->setFault(sim::Fault::LongDump);
        rig.open();
        // The timeline matches a good dump. Only the extra byte found after the 10 ms wait turns
        // the result into NoAnswer.
        QCOMPARE(rig.session.eepromDump().status, Exchange::NoAnswer);
        QCOMPARE(rig.timeline(), (QStringList{"write FF FF FE", "read 3/3 FF FF FE", "wait 250", "read 256/256", "wait 10", "purge 3"}));
    }

    void shortDumpIsNoAnswer()
    {
        SensorRig rig;
        rig.sensor->setFault(sim::Fault::ShortDump);
        rig.open();
        QCOMPARE(rig.session.eepromDump().status, Exchange::NoAnswer);
        // The 256-byte read gets only 255 bytes and runs into the 1500 ms time-out. The 10 ms wait
        // is left out, but the purge still runs.
        QCOMPARE(rig.timeline(), (QStringList{"write FF FF FE", "read 3/3 FF FF FE", "wait 250", "read 255/256", "purge 3"}));
        QCOMPARE(rig.elapsedMs(), int64_t(250 + 1500));
    }

    void closedHandleSendsNothing()
    {
        // The front end opens the adapter first (ensureOpen); on their own the requests open nothing.
        SensorRig rig;
        // Without ensureOpen, reads and dumps report NoAnswer rather than NoAdapter, and the
        // observer hears nothing.
        QCOMPARE(rig.session.eepromRead(3).status, Exchange::NoAnswer);
        rig.session.eepromWrite(3, 4);
        QCOMPARE(rig.session.eepromDump().status, Exchange::NoAnswer);
        QVERIFY(rig.backend->wire().empty());
        // Address 3 keeps 10, the value the rig starts with, because the write went nowhere.
        QCOMPARE(int(rig.sensor->eeprom(3)), 10);
        QVERIFY(rig.observer.events.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSessionEeprom)
#include "test_eeprom.moc"
