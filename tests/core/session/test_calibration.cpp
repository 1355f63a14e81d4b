// The calibration exchange (teach and reference values) and storing the reference curve: frames,
// the sensor's time to calibrate, the reply's judgement and the closing purge with its pause.
#include <QtTest>

#include "support/SensorRig.h"

namespace {
enum class Reply { Result, ShortReply, BadCheck, Late };

struct Selector {
    int selector;
    const char* request;
    int address; // where the sensor keeps the value it calibrates
};
const Selector kSelectors[] = {
    {0, "00 FC FC", 4},
    {1, "01 FC FD", 5},
    {2, "02 FC FE", 6},
    {3, "03 FC FF", 7},
};
} // namespace

class TestSessionCalibration : public QObject {
    Q_OBJECT
private slots:
    void replyIsJudged_data()
    {
        QTest::addColumn<int>("selector");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("reply");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("replyRead");

        const int calibrated = int(Exchange::Done);
        const int tooSmall = int(Exchange::Refused);
        const int other = int(Exchange::UnknownAnswer);
        const int transferError = int(Exchange::WrongAnswer);
        const int noReply = int(Exchange::NoAnswer);
        for (const Selector& s : kSelectors) {
            auto row = [&](const char* what) -> QTestData& {
                return QTest::addRow("%s %s", s.request, what) << s.selector << QString::fromLatin1(s.request)
                                                               << s.address;
            };
            row("7F 00 7F ok") << int(Reply::Result) << 0x7F << 0 << calibrated << "read 3/3 7F 00 7F";
            row("05 01 06 too small") << int(Reply::Result) << 5 << 1 << tooSmall << "read 3/3 05 01 06";
            // The check is the whole sum: 255 + 1 = 256 never fits the byte.
            row("FF 01 00 sum past a byte") << int(Reply::Result) << 0xFF << 1 << transferError
                                            << "read 3/3 FF 01 00";
            row("10 02 12 other status") << int(Reply::Result) << 0x10 << 2 << other << "read 3/3 10 02 12";
            row("two bytes") << int(Reply::ShortReply) << 0x7F << 0 << noReply << "read 2/3 7F 00";
            row("check one too high") << int(Reply::BadCheck) << 0x20 << 0 << transferError << "read 3/3 20 00 21";
        }
        // 254 + 1 = 255 still fits.
        QTest::addRow("03 FC FF FE 01 FF") << 3 << QStringLiteral("03 FC FF") << 7 << int(Reply::Result) << 0xFE << 1
                                           << tooSmall << "read 3/3 FE 01 FF";
        QTest::addRow("03 FC FF C8 00 C8 unsigned") << 3 << QStringLiteral("03 FC FF") << 7 << int(Reply::Result)
                                                    << 0xC8 << 0 << calibrated << "read 3/3 C8 00 C8";
        // A reply later than the wait and the read time-out is no reply.
        QTest::addRow("03 FC FF reply too late") << 3 << QStringLiteral("03 FC FF") << 7 << int(Reply::Late) << 0x7F
                                                 << 0 << noReply << "read 0/3";
    }
    void replyIsJudged()
    {
        QFETCH(int, selector);
        QFETCH(QString, request);
        QFETCH(int, address);
        QFETCH(int, reply);
        QFETCH(int, value);
        QFETCH(int, status);
        QFETCH(int, outcome);
        QFETCH(QString, replyRead);

        SensorRig rig;
        rig.open();
        rig.sensor->setCalibrationResult(selector, uint8_t(value), uint8_t(status));
        rig.sensor->setFault(sim::Fault::ShortCalibration, reply == int(Reply::ShortReply));
        rig.sensor->setFault(sim::Fault::BadCalibrationCheck, reply == int(Reply::BadCheck));
        if (reply == int(Reply::Late))
            rig.sensor->setExtraDelayMs(1800);
        const uint8_t before = rig.sensor->eeprom(address);

        const CalibrationResult result = rig.session.calibrate(uint8_t(selector));
        rig.session.settleAfterCalibration();

        QCOMPARE(int(result.status), outcome);
        // A reply that did not pass its check carries no value worth comparing.
        if (outcome != int(Exchange::WrongAnswer) && outcome != int(Exchange::NoAnswer))
            QCOMPARE(int(result.value), value);
        // The sensor gets 400 ms to calibrate; the front end reads a good one's new values before
        // it settles the exchange with a purge and 250 ms.
        QCOMPARE(rig.timeline({"write", "read", "wait", "purge"}),
                 (QStringList{"write " + request, "read 3/3 " + request, "wait 400", replyRead, "purge 3", "wait 250"}));
        // What the sensor keeps: the new value after status 0 only.
        QCOMPARE(int(rig.sensor->eeprom(address)), status == 0 ? value : before);
    }

    void opensTheAdapterOnDemand()
    {
        SensorRig rig;
        rig.sensor->setCalibrationResult(0, 20, 1);
        const CalibrationResult result = rig.session.calibrate(0);
        QCOMPARE(result.status, Exchange::Refused);
        QCOMPARE(rig.observer.events, QStringList{"adapter opened"});
        QCOMPARE(rig.writes(), QStringList{"00 FC FC"});
    }

    void withoutAdapterOnlyTheClosingWaitRuns()
    {
        SensorRig rig({.adapter = false});
        const CalibrationResult result = rig.session.calibrate(3);
        rig.session.settleAfterCalibration();
        QCOMPARE(result.status, Exchange::NoAdapter);
        QVERIFY(rig.backend->wire().empty());
        QCOMPARE(rig.waits(), QList<int>{250});
        QCOMPARE(rig.observer.events, QStringList{"adapter not opened"});
    }

    // ---- the reference curve into the sensor ----

    void storeReferenceSendsOneFrameAndReadsOnlyItsEcho()
    {
        SensorRig rig;
        rig.open();
        QCOMPARE(rig.session.storeReferenceCurve(), Exchange::Done);
        QCOMPARE(rig.timeline(), (QStringList{"write 04 FC 00", "read 3/3 04 FC 00", "purge 3", "wait 250"}));
        QCOMPARE(rig.sensor->referenceCurve().size(), size_t(120));
        QVERIFY(rig.observer.events.isEmpty());
    }

    void storeReferenceWithoutAdapter()
    {
        SensorRig rig({.adapter = false});
        QCOMPARE(rig.session.storeReferenceCurve(), Exchange::NoAdapter);
        QVERIFY(rig.backend->wire().empty());
        QCOMPARE(rig.waits(), QList<int>{250});
        QVERIFY(rig.sensor->referenceCurve().empty());
    }
};

QTEST_GUILESS_MAIN(TestSessionCalibration)
#include "test_calibration.moc"
