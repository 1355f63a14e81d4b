// A firmware update the front end stops: the blocks before the stop are programmed, the block it
// stopped at and the end frame never reach the sensor.
#include <QtTest>

#include "core/clock/Clock.h"
#include "core/session/Session.h"
#include "core/update/HexImage.h"
#include "sim/Sensor.h"
#include "sim/SimBackend.h"

namespace {
constexpr uint32_t kPort = 0x7A5F0001;

// An image whose application region fills `blocks` blocks of 64 bytes.
FirmwareImage imageOf(int blocks)
{
    FirmwareImage image;
    image.application().create(FirmwareImage::kApplicationFirst, FirmwareImage::kApplicationLast, 0xFFFFFFFFu, 0xFF);
    image.regions[FirmwareImage::kUpper].create(FirmwareImage::kUpperFirst, FirmwareImage::kUpperLast, 0xFFFFFFFFu, 0xFF);
    for (int i = 0; i < blocks * 64; ++i)
        image.application().data[size_t(i)] = uint8_t(i * 7);
    image.application().lowestLoaded = 0;
    image.application().highestLoaded = uint32_t(blocks * 64 - 1);
    return image;
}
} // namespace

class TestProgrammingStop : public QObject {
    Q_OBJECT

    VirtualClock clk;
    std::shared_ptr<sim::Sensor> sensor;
    std::shared_ptr<SimBackend> backend;

private slots:
    void init()
    {
        clk = VirtualClock();
        setClock(&clk);
        sensor = std::make_shared<sim::Sensor>();
        sensor->setMode(sim::Mode::Update);
        backend = std::make_shared<SimBackend>(sensor, kPort);
        setAdapterBackends({backend});
    }
    void cleanup()
    {
        setAdapterBackends({});
        setClock(nullptr);
    }

    void stopsBeforeTheAskedBlock_data()
    {
        QTest::addColumn<int>("stopAt");     // the block before which the front end says stop; -1 never
        QTest::addColumn<int>("programmed"); // blocks the sensor took
        QTest::newRow("before the first block") << 0 << 0;
        QTest::newRow("in the middle") << 2 << 2;
        QTest::newRow("before the last block") << 3 << 3;
        QTest::newRow("never") << -1 << 4;
    }
    void stopsBeforeTheAskedBlock()
    {
        QFETCH(int, stopAt);
        QFETCH(int, programmed);
        Session session(kPort);
        int asked = 0;
        const ProgramResult result = session.programImage(imageOf(4), [&] { return asked++ == stopAt; });

        std::vector<int> expected;
        for (int b = 0; b < programmed; ++b)
            expected.push_back(b);
        QCOMPARE(sensor->programmedBlocks(), expected);
        QCOMPARE(sensor->updateFinished(), stopAt < 0);
        QCOMPARE(result.blocks, 4);
        if (stopAt < 0) {
            QCOMPARE(result.status, Exchange::Done);
            QCOMPARE(asked, 4); // asked once before each block
        } else {
            QCOMPARE(result.status, Exchange::Stopped);
            QCOMPARE(result.lastBlock, stopAt);
            // Nothing after the last programmed block: neither the stopped block nor the end frame.
            const auto& frames = sensor->frames();
            QVERIFY(!frames.empty());
            QCOMPARE(frames.back().size(), size_t(programmed == 0 ? 1 : 67));
        }
        QVERIFY(!backend->isOpen()); // the programming handle is let go on every path
    }

    void withoutAPredicateItRunsToTheEnd()
    {
        Session session(kPort);
        const ProgramResult result = session.programImage(imageOf(2));
        QCOMPARE(result.status, Exchange::Done);
        QVERIFY(sensor->updateFinished());
    }
};

QTEST_GUILESS_MAIN(TestProgrammingStop)
#include "test_programming_stop.moc"
