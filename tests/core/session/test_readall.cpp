// The read-all cycle: request and echo, the 140-byte block and its checksum, three attempts each
// purged, and what the front end is told on the way.
#include <QtTest>

#include "support/SensorRig.h"

namespace {
enum class Trouble { None, NoAnswer, SilentLine, ShortBlock, BadChecksum };

// A block of these bytes whose bytes 0..138 add up to `sum`, with `checksum` as byte 139.
std::vector<uint8_t> blockSummingTo(int sum, uint8_t checksum)
{
    // Fills bytes greedily with up to 255 each until `sum` is used up. For 0x1FF that gives 255,
    // 255, 1 and then zeros, whose sum modulo 256 is 0xFF. For 0x100 it gives 255, 1, whose sum
    // modulo 256 is 0x00. At most 139 × 255 can be placed; any larger sum is cut short.
    std::vector<uint8_t> block(140, 0);
    for (int i = 0; i < 139 && sum > 0; ++i) {
        block[size_t(i)] = uint8_t(std::min(sum, 255));
        sum -= block[size_t(i)];
    }
    block[139] = checksum;
    return block;
}
} // namespace

class TestSessionReadAll : public QObject {
    Q_OBJECT
private slots:
    // Each request's third byte is the sum of the first two modulo 256: 0x01 + 0xFE = 0xFF, and
    // 0x00 + 0xFE = 0xFE.
    void requestEchoBlockAndPurge_data()
    {
        QTest::addColumn<bool>("original");
        QTest::addColumn<QString>("request");
        QTest::newRow("compensated") << false << QStringLiteral("01 FE FF");
        QTest::newRow("original values") << true << QStringLiteral("00 FE FE");
    }
    void requestEchoBlockAndPurge()
    {
        QFETCH(bool, original);
        QFETCH(QString, request);
        // The rig is left closed, so the timeline must show the session opening port 0 itself, at
        // 2400 baud with 1500 ms timeouts.
        SensorRig rig;
        const ReadAllResult result = rig.session.readAll(original);
        // Told before the adapter is opened on demand (a window takes in its events there); the
        // block arrives before the purge. The cycle waits for nothing but its reads.
        QCOMPARE(rig.timeline(),
                 (QStringList{"> read-all", "open 0", "baud 2400", "timeouts 1500", "> adapter opened",
                              "write " + request, "read 3/3 " + request, "read 140/140", "> block arrived",
                              "purge 3"}));
        QVERIFY(result.accepted());
        QCOMPARE(result.failedAttempts, 0);
        // Observer entries ("> …") are not on the wire. Counting open, baud, timeouts, write and
        // echo read as entries 0 to 4 puts the 140-byte read at index 5.
        const WireEvent& blockRead = rig.backend->wire()[5];
        QCOMPARE(blockRead.kind, WireEvent::Read);
        QVERIFY(std::equal(result.block.begin(), result.block.end(), blockRead.bytes.begin(), blockRead.bytes.end()));
        QVERIFY(std::equal(result.block.begin(), result.block.end(), rig.session.receiveBuffer().begin()));
        // The first twelve bytes of the block mirror EEPROM cells 0 to 11.
        for (int i = 0; i < 12; ++i)
            QCOMPARE(result.block[size_t(i)], rig.sensor->eeprom(i));
    }

    void checksumIsTheByteSumModulo256_data()
    {
        QTest::addColumn<int>("sum");
        QTest::addColumn<int>("checksum");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("0x1FF with FF") << 0x1FF << 0xFF << true;
        QTest::newRow("0x1FF with FE") << 0x1FF << 0xFE << false;
        QTest::newRow("0x100 with 00") << 0x100 << 0x00 << true;
        QTest::newRow("0x100 with FF") << 0x100 << 0xFF << false;
        QTest::newRow("all zeros") << 0 << 0x00 << true;
    }
    void checksumIsTheByteSumModulo256()
    {
        QFETCH(int, sum);
        QFETCH(int, checksum);
        QFETCH(bool, accepted);
        SensorRig rig;
        // The rig is opened up front, so the on-demand open plays no part in what is checked.
        rig.open();
        const std::vector<uint8_t> block = blockSummingTo(sum, uint8_t(checksum));
        rig.sensor->setReadAllAnswer(block);
        const ReadAllResult result = rig.session.readAll(false);
        QCOMPARE(result.accepted(), accepted);
        // A rejected checksum uses up all three attempts, and each attempt sends one request
        // frame.
        QCOMPARE(result.failedAttempts, accepted ? 0 : 3);
        QCOMPARE(rig.writes().size(), accepted ? 1 : 3);
        // Accepted or not, the block received last is what the session hands back.
        QVERIFY(std::equal(result.block.begin(), result.block.end(), block.begin(), block.end()));
    }

    void threeFailedAttemptsEachPurged_data()
    {
        QTest::addColumn<int>("trouble");
        QTest::addColumn<QString>("blockRead");
        QTest::addColumn<bool>("arrives");
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<int>("status");
        // Each attempt gets its echo at once and then waits 1500 ms for the block.
        QTest::newRow("no answer") << int(Trouble::NoAnswer) << QStringLiteral("read 0/140") << false << 3 * 1500
                                   << int(Exchange::NoAnswer);
        // Without the echo, the echo read waits as long again: about 9 s.
        QTest::newRow("no echo, no answer") << int(Trouble::SilentLine) << QStringLiteral("read 0/140") << false
                                            << 3 * 3000 << int(Exchange::NoAnswer);
        // One byte short of 140 counts as no answer, not as a wrong answer. The read still waits
        // out its full 1500 ms.
        QTest::newRow("short block") << int(Trouble::ShortBlock) << QStringLiteral("read 139/140") << false
                                     << 3 * 1500 << int(Exchange::NoAnswer);
        // The block arrives in full, so no read times out and the virtual clock stays at 0. Only
        // the checksum fails, which gives WrongAnswer.
        QTest::newRow("wrong checksum") << int(Trouble::BadChecksum) << QStringLiteral("read 140/140") << true << 0
                                        << int(Exchange::WrongAnswer);
    }
    void threeFailedAttemptsEachPurged()
    {
        QFETCH(int, trouble);
        QFETCH(QString, blockRead);
        QFETCH(bool, arrives);
        QFETCH(int, elapsedMs);
        QFETCH(int, status);
        SensorRig rig;
        rig.open();
        switch (Trouble(trouble)) {
        case Trouble::NoAnswer: rig.sensor->setFault(sim::Fault::NoAnswer); break;
        case Trouble::SilentLine:
            rig.sensor->setFault(sim::Fault::NoAnswer);
            // With the echo turned off, the echo read also runs into its timeout. Each attempt
            // then costs 3000 ms instead of 1500.
            rig.backend->setEcho(false);
            break;
        case Trouble::ShortBlock: rig.sensor->setFault(sim::Fault::ShortBlock); break;
        case Trouble::BadChecksum: rig.sensor->setFault(sim::Fault::BadBlockChecksum); break;
        case Trouble::None: break;
        }
        const ReadAllResult result = rig.session.readAll(false);
        QCOMPARE(int(result.status), status);
        QCOMPARE(result.failedAttempts, 3);
        // One attempt's expected trace: the request, the block read with its byte count, the
        // arrival event if the full block came, and the purge.
        QStringList attempt = {"write 01 FE FF", blockRead};
        if (arrives)
            attempt << "> block arrived";
        attempt << "purge 3";
        QStringList expected{"> read-all"};
        for (int a = 1; a <= 3; ++a)
            expected << attempt;
        // The filter keeps entries that start with these prefixes. `blockRead` carries its byte
        // count, so the echo read "read 3/3" is dropped.
        QCOMPARE(rig.timeline({"write", blockRead, "purge", ">"}), expected);
        // Elapsed time on the virtual clock is just the sum of the read timeouts, since the
        // retries add no delay of their own.
        QCOMPARE(rig.elapsedMs(), int64_t(elapsedMs));
        QVERIFY(rig.waits().isEmpty()); // no pause between attempts beyond the reads
    }

    void secondAttemptIsAccepted()
    {
        SensorRig rig;
        rig.open();
        // The first attempt's block also arrives, which shows as two "block arrived" events, but
        // it is not accepted. The retry costs one more request and one more purge.
        rig.sensor->setFault(sim::Fault::FirstReadAllFails);
        const ReadAllResult result = rig.session.readAll(false);
        QVERIFY(result.accepted());
        QCOMPARE(result.failedAttempts, 1);
        QCOMPARE(rig.writes(), (QStringList{"01 FE FF", "01 FE FF"}));
        QCOMPARE(rig.count(WireEvent::Purge), 2);
        QCOMPARE(rig.observer.events, (QStringList{"read-all", "block arrived", "block arrived"}));
    }

    void withoutAdapterThreeAttemptsFailAtOnce_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::newRow("no adapter") << false;
        QTest::newRow("adapter unplugged") << true;
    }
    void withoutAdapterThreeAttemptsFailAtOnce()
    {
        QFETCH(bool, listed);
        // With `adapter` false no adapter is listed. With it true, the adapter is opened and then
        // unplugged, which gives NoAnswer instead of NoAdapter, yet still puts nothing on the
        // wire.
        SensorRig rig({.adapter = listed});
        if (listed) {
            rig.open();
            rig.backend->setUnplugged(true);
        }
        const ReadAllResult result = rig.session.readAll(false);
        QCOMPARE(result.status, listed ? Exchange::NoAnswer : Exchange::NoAdapter);
        QCOMPARE(result.failedAttempts, 3);
        QVERIFY(rig.backend->wire().empty());
        QCOMPARE(rig.elapsedMs(), int64_t(0)); // nothing to wait for
        QStringList expected{"read-all"};
        // Only the unlisted adapter brings the "adapter not opened" event.
        if (!listed)
            expected << "adapter not opened";
        QCOMPARE(rig.observer.events, expected);
    }
};

QTEST_GUILESS_MAIN(TestSessionReadAll)
#include "test_readall.moc"
