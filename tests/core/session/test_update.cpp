// The firmware update: the sensor into its update mode, then the image block by block to its
// bootloader on an adapter handle of its own, and the adapter taken again afterwards.
#include <QtTest>

#include <algorithm>
#include <numeric>

#include "support/ProgrammingTiming.h"
#include "support/SensorRig.h"

using Bytes = std::vector<uint8_t>;

namespace {
// The image of an application whose highest byte is at `highest`, with data in the upper region too.
FirmwareImage imageUpTo(int highest)
{
    // The 32 bytes at 0x1A00 lie above the application region, so flash past the last sent block
    // stays 0xFF only if none of them went out.
    std::map<int, Bytes> runs{{0x1A00, pattern(0x1A00, 32)}};
    // Below 0x40, a 16-byte run at 0 plus one byte at `highest` still makes `highest` the highest
    // loaded address. From 0x40 up, one run covers 0..highest, so highest 0x40 gives 0x41 bytes
    // and two 64-byte blocks.
    if (highest < 0x40) {
        runs[0] = pattern(0, 16);
        runs[highest] = pattern(highest, 1);
    } else {
        runs[0] = pattern(0, highest + 1);
    }
    return imageWith(runs);
}

// Keeps only the 67-byte writes, the block frames (two number bytes, 64 data bytes, a check byte).
// The one-byte connect write and the two-byte end frame fall out.
std::vector<Bytes> blockFrames(const SimBackend& backend)
{
    std::vector<Bytes> out;
    for (const Bytes& w : backend.writes())
        if (w.size() == 67)
            out.push_back(w);
    return out;
}

std::vector<int> blockNumbers(const SimBackend& backend)
{
    std::vector<int> out;
    for (const Bytes& f : blockFrames(backend))
        out.push_back(f[0] | (f[1] << 8));
    return out;
}

// A sensor whose firmware has handed over to its bootloader, the session's adapter closed.
void inUpdateMode(SensorRig& rig)
{
    // Sets the simulated sensor's mode directly instead of sending the command, then clears the
    // rig so the later checks start from an empty record and see only what programImage does.
    rig.sensor->setMode(sim::Mode::Update);
    rig.clear();
}

// Ways block 2 of a six-block image fails in exchangeEndsOnABadBlockAnswer.
enum class Stop { UnknownAnswer, Silence, LateAnswer, Unplugged, KeptRefused };
// How the sensor meets the update-mode command in updateModeCommand.
enum class Switch { Answered, Silent, Unplugged };
} // namespace

class TestSessionUpdate : public QObject {
    Q_OBJECT
private slots:
    void updateModeCommand_data()
    {
        QTest::addColumn<int>("sensor");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("wire");
        QTest::addColumn<int>("reply");
        QTest::addColumn<int>("elapsedMs");
        // Every row with a working adapter starts with the command and its full echo. The 150 ms
        // comes after the one-byte read in both such rows; the silent row first adds the 1500 ms
        // read time-out.
        const QStringList sent{"write FA FA F4", "read 3/3 FA FA F4"};
        // Only the first byte of the answer is read; then the adapter is let go.
        QTest::newRow("answered") << int(Switch::Answered) << int(Exchange::Done)
                                  << (sent + QStringList{"read 1/1 FA", "close"}) << 0xFA << 150;
        // A read that times out is no error.
        QTest::newRow("no answer") << int(Switch::Silent) << int(Exchange::Done)
                                   << (sent + QStringList{"read 0/1", "close"}) << 0 << 1500 + 150;
        // The adapter reports an error: it stays open.
        QTest::newRow("adapter unplugged") << int(Switch::Unplugged) << int(Exchange::AdapterFailed)
                                           << QStringList{} << 0 << 0;
    }
    // Runs enterUpdateMode against one sensor behaviour and checks the status, wire record, reply
    // bytes, simulated time and whether the session's adapter is still open.
    void updateModeCommand()
    {
        QFETCH(int, sensor);
        QFETCH(int, status);
        QFETCH(QStringList, wire);
        QFETCH(int, reply);
        QFETCH(int, elapsedMs);
        SensorRig rig;
        rig.open();
        // NoAnswer leaves the echo in place, but no answer byte follows, which gives "read 0/1".
        if (sensor == int(Switch::Silent))
            rig.sensor->setFault(sim::Fault::NoAnswer);
        if (sensor == int(Switch::Unplugged))
            rig.backend->setUnplugged(true);
        const UpdateModeResult result = rig.session.enterUpdateMode();
        QCOMPARE(int(result.status), status);
        QCOMPARE(rig.wire(), wire);
        // reply[0] holds the single byte read: 0xFA when answered, 0 when the read timed out or
        // never ran.
        QCOMPARE(int(result.reply[0]), reply);
        QCOMPARE(int(result.reply[1]), 0); // never read
        QCOMPARE(rig.elapsedMs(), int64_t(elapsedMs));
        // Only a Done switch lets the session's adapter go; AdapterFailed leaves it open.
        const bool switched = result.status == Exchange::Done;
        QCOMPARE(rig.session.isOpen(), !switched);
        // Only the answering sensor is checked for having changed mode.
        if (sensor == int(Switch::Answered))
            QCOMPARE(rig.sensor->mode(), sim::Mode::Update);
    }

    // Without an adapter, enterUpdateMode stops before any I/O and the observer hears exactly one
    // event.
    void updateModeWithoutAdapter()
    {
        SensorRig rig({.adapter = false});
        QCOMPARE(rig.session.enterUpdateMode().status, Exchange::NoAdapter);
        QVERIFY(rig.backend->wire().empty());
        QCOMPARE(rig.observer.events, QStringList{"adapter not opened"});
    }

    // Blocks are 64 bytes from address 0, so the count is highest / 64 + 1. 0x3F gives 1, 0x40
    // gives 2, and 0x19FF (6655) gives 103 + 1 = 104, the whole application region.
    void programsTheApplicationRegion_data()
    {
        QTest::addColumn<int>("highest");
        QTest::addColumn<int>("blocks");
        QTest::newRow("0x003F") << 0x003F << 1;
        QTest::newRow("0x0040") << 0x0040 << 2;
        QTest::newRow("0x19FF") << 0x19FF << 104;
    }
    void programsTheApplicationRegion()
    {
        QFETCH(int, highest);
        QFETCH(int, blocks);
        SensorRig rig;
        inUpdateMode(rig);
        const FirmwareImage image = imageUpTo(highest);
        const ProgramResult result = rig.session.programImage(image);

        QCOMPARE(result.status, Exchange::Done);
        QCOMPARE(result.blocks, blocks);
        QCOMPARE(result.lastBlock, blocks - 1);

        // A handle of its own: opened for the bootloader and closed after it; the session's stays closed.
        const QStringList wire = rig.wire();
        // Programming opens a handle of its own with the same port settings as the session's,
        // writes the connect byte A3, reads its echo and then the answer D4.
        QCOMPARE(wire.mid(0, 6), (QStringList{"open 0", "baud 2400", "timeouts 1500", "write A3", "read 1/1 A3",
                                              "read 1/1 D4"}));
        // After the last block, the end frame EE EE and its echo go out, and the programming
        // handle is closed.
        QCOMPARE(wire.mid(wire.size() - 3), (QStringList{"write EE EE", "read 2/2 EE EE", "close"}));
        QVERIFY(!rig.session.isOpen());
        QVERIFY(!rig.backend->isOpen());
        // Each block: its frame, the frame's echo, the answer byte.
        for (int b = 0; b < blocks; ++b) {
            // Six entries of connect traffic come first, then three per block, so block 2 starts
            // at 6 + 3 × 2 = 12.
            const int at = 6 + 3 * b;
            QVERIFY(wire[at].startsWith(QLatin1String("write ")));
            // The 67-byte echo is read in full, but its bytes are not listed in the record.
            QCOMPARE(wire[at + 1], QStringLiteral("read 67/67"));
            QCOMPARE(wire[at + 2], QStringLiteral("read 1/1 00"));
        }
        // With 104 blocks, the record holds 6 + 312 + 3 = 321 entries, so any extra exchange, such
        // as a repeated block, breaks this count.
        QCOMPARE(wire.size(), 6 + 3 * blocks + 3);
        // Block numbers must run 0 to blocks − 1, once each and in order.
        std::vector<int> expected(static_cast<size_t>(blocks));
        std::iota(expected.begin(), expected.end(), 0);
        QCOMPARE(blockNumbers(*rig.backend), expected);
        for (const Bytes& f : blockFrames(*rig.backend))
            QCOMPARE(f[1], uint8_t(0));
        QCOMPARE(rig.sensor->programmedBlocks(), expected);
        QVERIFY(rig.sensor->updateFinished());
        QVERIFY(rig.waits().size() == 1); // the close's pause only: the tool adds no waits between blocks

        // The sensor holds the application region; the upper region never went out.
        const auto& flash = rig.sensor->flash();
        // 104 blocks of 64 bytes end at 6656 = 0x1A00. Flash up to there must equal the
        // application data, and everything past it stays erased, including 0x1A00, where the image
        // holds 32 bytes.
        const size_t sent = size_t(blocks) * 64;
        QVERIFY(std::equal(flash.begin(), flash.begin() + std::ptrdiff_t(sent), image.application().data.begin()));
        QVERIFY(std::all_of(flash.begin() + std::ptrdiff_t(sent), flash.end(), [](uint8_t b) { return b == 0xFF; }));
    }

    // For a two-block image, records in one timeline what the observer is told and what crosses
    // the wire.
    void frontEndIsToldEveryStep()
    {
        SensorRig rig;
        inUpdateMode(rig);
        const FirmwareImage image = imageUpTo(0x40);
        QCOMPARE(rig.session.programImage(image).status, Exchange::Done);
        // Sends are told before their write, answers after their reads; the end frame carries the
        // last block's label.
        QCOMPARE(rig.timeline({"write", "read 1/1", "read 2/2", ">"}),
                 (QStringList{"> trace connect sent A3", "write A3", "read 1/1 A3", "read 1/1 D4",
                              "> trace connect answered A3 D4", "> programming 2 blocks",
                              "> block 0 of 2", "> trace block 0/2 sent 67 bytes", "write " + hexText(rig.backend->writes()[1]),
                              "read 1/1 00", "> trace block 0/2 answered 00", "> block 0 programmed",
                              "> block 1 of 2", "> trace block 1/2 sent 67 bytes", "write " + hexText(rig.backend->writes()[2]),
                              "read 1/1 00", "> trace block 1/2 answered 00", "> block 1 programmed",
                              "> trace end 1/2 sent EE EE", "write EE EE", "read 2/2 EE EE"}));
        // The traced bytes are the ones on the wire.
        const auto writes = rig.backend->writes();
        // Seven traced byte strings: the connect byte sent and answered, each block's frame and
        // answer, and the end frame. writes[0] is the connect byte, so the frames are writes[1]
        // and writes[2].
        QCOMPARE(rig.observer.traced.size(), size_t(7));
        QCOMPARE(rig.observer.traced[2], writes[1]);
        QCOMPARE(rig.observer.traced[4], writes[2]);
        // Index 3 is block 0's answer, the single byte 00 read after the echo.
        QCOMPARE(rig.observer.traced[3], Bytes{0x00});
        QCOMPARE(rig.observer.traced[6], (Bytes{0xEE, 0xEE}));
    }

    void untouchedBlockGoesOutAsErasedFlash()
    {
        SensorRig rig;
        inUpdateMode(rig);
        // Bytes at 0..0x3F and at 0x80 give 0x80 / 64 + 1 = 3 blocks, and block 1 (0x40..0x7F)
        // holds nothing loaded.
        rig.session.programImage(imageWith({{0, pattern(0, 64)}, {0x80, pattern(0x80, 1)}}));
        const std::vector<Bytes> frames = blockFrames(*rig.backend);
        QCOMPARE(frames.size(), size_t(3));
        Bytes erased(67, 0xFF); // block 1: number, 64 erased bytes, check byte
        erased[0] = 0x01;
        erased[1] = 0x00;
        // Check byte: 1 + 0 + 64 × 0xFF = 16321, whose low byte is 0xC1.
        erased[66] = 0xC1;
        QCOMPARE(hexText(frames[1]), hexText(erased));
    }

    void refusedBlockIsSentAgain()
    {
        SensorRig rig;
        inUpdateMode(rig);
        // Block 5 is refused once; it is sent again straight away, and then block 6 follows.
        rig.sensor->setBlockFaulty(5, 1);
        const ProgramResult result = rig.session.programImage(imageWith({{0, pattern(0, 8 * 64)}}));
        QCOMPARE(blockNumbers(*rig.backend), (std::vector<int>{0, 1, 2, 3, 4, 5, 5, 6, 7}));
        // Every block reached the sensor, yet a refusal is reported.
        QCOMPARE(result.status, Exchange::Done);
        // repeatedBlocks stays set although the second send of block 5 succeeded.
        QVERIFY(result.repeatedBlocks);
        QVERIFY(rig.sensor->updateFinished());
        QCOMPARE(rig.writes().last(), QStringLiteral("EE EE"));
        // Both sends of block 5 are announced, with the refusal reported between them.
        const QStringList told = rig.observer.events.filter(QRegularExpression("^block 5 "));
        QCOMPARE(told, (QStringList{"block 5 of 8", "block 5 refused", "block 5 of 8", "block 5 programmed"}));
    }

    // Each row makes block 2 fail and gives how often its frame went out and which status ends the
    // exchange.
    void exchangeEndsOnABadBlockAnswer_data()
    {
        QTest::addColumn<int>("stop");
        QTest::addColumn<int>("sendsOfBlock2");
        QTest::addColumn<int>("status");
        // Silence, a late answer and a lost adapter all end as NoAnswer.
        const int none = int(Exchange::NoAnswer);
        QTest::newRow("unknown answer") << int(Stop::UnknownAnswer) << 1 << int(Exchange::UnknownAnswer);
        QTest::newRow("silence") << int(Stop::Silence) << 1 << none;
        QTest::newRow("answer after the read time-out") << int(Stop::LateAnswer) << 1 << none;
        // The adapter goes before block 2's frame is written, so that frame never goes out.
        QTest::newRow("adapter unplugged") << int(Stop::Unplugged) << 0 << none;
        // Sent once and repeated ten times.
        QTest::newRow("block refused for good") << int(Stop::KeptRefused) << 11
                                                << int(Exchange::Refused);
    }
    void exchangeEndsOnABadBlockAnswer()
    {
        QFETCH(int, stop);
        QFETCH(int, sendsOfBlock2);
        QFETCH(int, status);
        SensorRig rig;
        inUpdateMode(rig);
        switch (Stop(stop)) {
        case Stop::UnknownAnswer: rig.sensor->setBlockAnswer(2, 0x55); break;
        case Stop::Silence: rig.sensor->setBlockSilent(2); break;
        case Stop::LateAnswer:
        case Stop::Unplugged:
            // The hook runs when the observer is told "block 2 of 6", which comes before that
            // block's write, so blocks 0 and 1 pass normally.
            rig.observer.onEvent = [&, stop](const QString& event) {
                if (event != QLatin1String("block 2 of 6"))
                    return;
                // 1600 ms is past the 1500 ms read time-out set when the handle opened, so the
                // answer comes too late.
                if (stop == int(Stop::LateAnswer))
                    rig.sensor->setBlockAnswerDelayMs(1600);
                else
                    rig.backend->setUnplugged(true);
            };
            break;
        // 1000 refusals outlast the ten repeats that end the exchange.
        case Stop::KeptRefused: rig.sensor->setBlockFaulty(2, 1000); break;
        }
        const ProgramResult result = rig.session.programImage(imageWith({{0, pattern(0, 6 * 64)}}));
        QCOMPARE(int(result.status), status);
        QCOMPARE(result.blocks, 6);
        // lastBlock is 2 in every row, even when block 2 never reached the wire.
        QCOMPARE(result.lastBlock, 2);
        const std::vector<int> numbers = blockNumbers(*rig.backend);
        QCOMPARE(int(std::count(numbers.begin(), numbers.end(), 2)), sendsOfBlock2);
        // The highest number sent is 2 when block 2 went out, and 1 when the unplug came first.
        QCOMPARE(*std::max_element(numbers.begin(), numbers.end()), sendsOfBlock2 ? 2 : 1);
        // No end frame; the programming handle is let go all the same.
        QVERIFY(!rig.writes().contains(QStringLiteral("EE EE")));
        // Without the end frame, the simulated sensor never marks the update finished.
        QVERIFY(!rig.sensor->updateFinished());
        QCOMPARE(rig.wire().last(), QStringLiteral("close"));
    }

    // trouble 0: the connect byte gets a wrong answer. 1: only the echo comes back. 2: the
    // programming handle cannot be opened. `answered` lists the bytes the trace shows in each
    // case.
    void connectAnswerDecides_data()
    {
        QTest::addColumn<int>("trouble");
        QTest::addColumn<QString>("answered");
        QTest::newRow("A3 00") << 0 << QStringLiteral("trace connect answered A3 00");
        QTest::newRow("echo only") << 1 << QStringLiteral("trace connect answered A3");
        QTest::newRow("adapter gone") << 2 << QStringLiteral("trace connect answered");
    }
    void connectAnswerDecides()
    {
        QFETCH(int, trouble);
        QFETCH(QString, answered);
        SensorRig rig;
        inUpdateMode(rig);
        if (trouble == 0)
            rig.sensor->setFault(sim::Fault::BootConnectWrong);
        if (trouble == 1)
            rig.sensor->setFault(sim::Fault::NoAnswer);
        if (trouble == 2)
            rig.backend->setUnplugged(true); // the programming handle cannot be opened
        const ProgramResult result = rig.session.programImage(imageUpTo(0x40));
        // All three end as NoAnswer before any block starts, hence lastBlock −1 and no programmed
        // blocks.
        QCOMPARE(result.status, Exchange::NoAnswer);
        QCOMPARE(result.lastBlock, -1);
        // The connect byte is written unless the handle never opened.
        QCOMPARE(rig.writes(), trouble == 2 ? QStringList{} : QStringList{"A3"});
        QCOMPARE(rig.observer.events, (QStringList{"trace connect sent A3", answered}));
        QVERIFY(rig.sensor->programmedBlocks().empty());
    }

    void fullImageTakesLineTimeAndSensorTimeOnly()
    {
        SensorRig rig;
        inUpdateMode(rig);
        // With line timing on and a 35 ms answer delay per block, the wire record and clock of a
        // full image go to checkProgrammingTakesLineTimeOnly with 104 blocks.
        rig.backend->setLineTiming(true);
        constexpr int kProgrammingMs = 35;
        rig.sensor->setBlockAnswerDelayMs(kProgrammingMs);
        QCOMPARE(rig.session.programImage(imageUpTo(0x19FF)).status, Exchange::Done);

        checkProgrammingTakesLineTimeOnly(rig.backend->wire(), rig.clock, 104, kProgrammingMs);
    }

    void adapterIsTakenAgainAfterTheUpdate()
    {
        SensorRig rig;
        rig.open();
        // The update-mode command closes the session's adapter, and programming uses its own
        // handle, so the session has to take the adapter back afterwards.
        QCOMPARE(rig.session.enterUpdateMode().status, Exchange::Done);
        QCOMPARE(rig.session.programImage(imageUpTo(0x3F)).status, Exchange::Done);
        rig.clear();
        rig.session.reopenAfterUpdate();
        QVERIFY(rig.session.isOpen());
        // Reopening repeats the same three setup steps the programming handle used.
        QCOMPARE(rig.wire(), (QStringList{"open 0", "baud 2400", "timeouts 1500"}));
        // Taken quietly: the front end's port box is not recoloured.
        QVERIFY(rig.observer.events.isEmpty());
        // A second call while the adapter is open adds nothing to the wire record.
        rig.session.reopenAfterUpdate();
        QCOMPARE(rig.wire().size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestSessionUpdate)
#include "test_update.moc"
