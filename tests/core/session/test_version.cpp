// The version request: its frame, the 4-byte reply and how it is judged.
#include <QtTest>

#include "support/SensorRig.h"

namespace {
// How the simulated sensor answers the version request in replyIsJudged.
enum class Reply { Good, BadCheck, Short, Silent, Unplugged };
}

class TestSessionVersion : public QObject {
    Q_OBJECT
private slots:
    void replyIsJudged_data()
    {
        QTest::addColumn<int>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("wire");
        QTest::addColumn<int>("elapsedMs");
        // In every row with a working adapter, the request frame and its full echo come before the
        // reply.
        const QStringList sent{"write FD FD FA", "read 3/3 FD FD FA"};
        // The reply is the three identification bytes and a check byte: 23 + 7 + 17 = 47 = 0x2F.
        QTest::newRow("23 7 17 47") << int(Reply::Good) << int(Exchange::Done)
                                    << (sent + QStringList{"read 4/4 17 07 11 2F", "purge 3"}) << 0;
        // 0x30 is one above the sum, so the reply is judged WrongAnswer although all four bytes
        // came.
        QTest::newRow("23 7 17 48: check one too high")
            << int(Reply::BadCheck) << int(Exchange::WrongAnswer)
            << (sent + QStringList{"read 4/4 17 07 11 30", "purge 3"}) << 0;
        // Three bytes are no answer, not a transfer error.
        QTest::newRow("23 7 17: no check byte") << int(Reply::Short) << int(Exchange::NoAnswer)
                                                << (sent + QStringList{"read 3/4 17 07 11", "purge 3"}) << 1500;
        QTest::newRow("no answer") << int(Reply::Silent) << int(Exchange::NoAnswer)
                                   << (sent + QStringList{"read 0/4", "purge 3"}) << 1500;
        // An unplugged adapter leaves nothing in the wire record and ends as NoAnswer, not
        // NoAdapter.
        QTest::newRow("adapter unplugged") << int(Reply::Unplugged) << int(Exchange::NoAnswer)
                                           << QStringList{} << 0;
    }
    void replyIsJudged()
    {
        QFETCH(int, reply);
        QFETCH(int, status);
        QFETCH(QStringList, wire);
        QFETCH(int, elapsedMs);
        SensorRig rig;
        // Sets the identification the simulated sensor reports; the Done branch below expects
        // these bytes back.
        rig.sensor->setIdentification(23, 7, 17);
        rig.open();
        switch (Reply(reply)) {
        case Reply::Good: break;
        case Reply::BadCheck: rig.sensor->setFault(sim::Fault::BadVersionCheck); break;
        case Reply::Short: rig.sensor->setFault(sim::Fault::ShortVersionReply); break;
        // A sensor in Operating mode does not answer this request, which gives "read 0/4".
        case Reply::Silent: rig.sensor->setMode(sim::Mode::Operating); break;
        case Reply::Unplugged: rig.backend->setUnplugged(true); break;
        }
        const VersionResult result = rig.session.readVersion();
        QCOMPARE(int(result.status), status);
        QCOMPARE(rig.wire(), wire);
        // Time passes only when the four-byte read runs into its 1500 ms time-out.
        QCOMPARE(rig.elapsedMs(), int64_t(elapsedMs));
        // No row inserts a pause, not even around the purge.
        QVERIFY(rig.waits().isEmpty());
        if (result.status == Exchange::Done) {
            QCOMPARE(result.firmware, uint8_t(23));
            QCOMPARE(result.hardwareId, uint8_t(7));
            QCOMPARE(result.managerVersion, uint8_t(17));
        }
    }

    void withoutAdapterNothingIsSent()
    {
        SensorRig rig({.adapter = false});
        QCOMPARE(rig.session.readVersion().status, Exchange::NoAdapter);
        QVERIFY(rig.backend->wire().empty());
        QCOMPARE(rig.observer.events, QStringList{"adapter not opened"});
    }

    // With the adapter not yet open, readVersion opens it itself, tells the observer, and then
    // sends the request.
    void opensTheAdapterOnDemand()
    {
        SensorRig rig;
        QCOMPARE(rig.session.readVersion().status, Exchange::Done);
        QCOMPARE(rig.writes(), QStringList{"FD FD FA"});
        QCOMPARE(rig.observer.events, QStringList{"adapter opened"});
    }
};

QTEST_GUILESS_MAIN(TestSessionVersion)
#include "test_version.moc"
