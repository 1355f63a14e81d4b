// The firmware update's trace: every transfer announced once (before a write, after the reads),
// result codes of the adapter layer, and the byte the sensor actually answered handed back.
#include <QtTest>
#include <deque>
#include <functional>

#include "core/clock/Clock.h"
#include "core/session/BootTrace.h"
#include "sim/Sensor.h"
#include "sim/SimBackend.h"

namespace {
// An adapter whose line carries exactly what the test queues, and which can fail on demand.
class FakeDevice : public AdapterDevice {
public:
    // The next reads hand these bytes out from the front. getStatus reports how many are left as
    // rx.
    std::deque<uint8_t> incoming;
    int readStatus = kFtOk;
    int writeStatus = kFtOk;
    // This caps the count a write reports as taken. With 2 here and a 4-byte write, taken is 2,
    // which gives a short write.
    int takeAtMost = -1; // bytes a write takes (-1: all)
    int silentReads = 0; // the first reads that time out with nothing
    // This records the whole offer of each write, even when fewer bytes are taken or the status is
    // a failure.
    std::vector<std::vector<uint8_t>> written; // what each write offered
    std::vector<int> readSizes;
    // This runs at the start of every read, before the status is looked at. The tests use it to
    // count the announcements already made at that moment.
    std::function<void()> onRead;

    int setBaudRate(int) override { return kFtOk; }
    int setDataCharacteristics(int, int, int) override { return kFtOk; }
    int setFlowControl(int, uint8_t, uint8_t) override { return kFtOk; }
    int setTimeouts(int, int) override { return kFtOk; }
    int getStatus(uint32_t& rx, uint32_t& tx, uint32_t& events) override
    {
        rx = static_cast<uint32_t>(incoming.size());
        tx = events = 0;
        return kFtOk;
    }
    int write(const uint8_t* data, int count, int& taken) override
    {
        taken = takeAtMost < 0 ? count : std::min(count, takeAtMost);
        // A negative count records no bytes, because of the max with 0.
        written.emplace_back(data, data + std::max(count, 0));
        return writeStatus;
    }
    // A failing status returns before anything else. Otherwise each remaining silent read returns
    // OK with 0 bytes, like a time-out, and only then are queued bytes handed out.
    int read(uint8_t* buffer, int count, int& received) override
    {
        readSizes.push_back(count);
        if (onRead)
            onRead();
        received = 0;
        if (readStatus != kFtOk)
            return readStatus;
        if (silentReads > 0) {
            --silentReads;
            return kFtOk;
        }
        while (received < count && !incoming.empty()) {
            buffer[received++] = incoming.front();
            incoming.pop_front();
        }
        return kFtOk;
    }
    int getBitMode(uint8_t& pins) override
    {
        pins = 0x0F;
        return kFtOk;
    }
    int setBitMode(uint8_t, uint8_t) override { return kFtOk; }
    int purge(int) override { return kFtOk; }
    int close() override { return kFtOk; }
};

using Bytes = std::vector<uint8_t>;

// What the front end was told: the step and the bytes of each announcement.
struct Recorder : SessionObserver {
    // Records one bootTrace call. The announced bytes are copied out of the caller's buffer.
    struct Told {
        BootStep step;
        int block;
        int count;
        Bytes bytes;
    };
    std::vector<Told> told;
    void bootTrace(BootStep step, int block, int count, const uint8_t* bytes, int length) override
    {
        told.push_back({step, block, count, Bytes(bytes, bytes + length)});
    }
};
} // namespace

Q_DECLARE_METATYPE(Bytes)

class TestBootTrace : public QObject {
    Q_OBJECT
private slots:
    // The expected results are 0 when everything was taken, -1 for a library failure with all
    // bytes taken, and -2 when fewer bytes were taken than offered. The last row shows that 0
    // taken with a failure status still gives -2.
    void sendLogsTheLabelThenWrites_data()
    {
        QTest::addColumn<int>("writeStatus");
        QTest::addColumn<int>("takeAtMost");
        QTest::addColumn<int>("result");
        QTest::newRow("written") << kFtOk << -1 << 0;
        QTest::newRow("library failure") << kFtFailure << -1 << -1;
        QTest::newRow("short write") << kFtOk << 2 << -2;
        QTest::newRow("failure, nothing taken") << kFtFailure << 0 << -2;
    }

    void sendLogsTheLabelThenWrites()
    {
        QFETCH(int, writeStatus);
        QFETCH(int, takeAtMost);
        QFETCH(int, result);
        Recorder tell;
        FakeDevice dev;
        dev.writeStatus = writeStatus;
        dev.takeAtMost = takeAtMost;
        const uint8_t bytes[] = {0x01, 0x0A, 0xFE, 0xFF};
        // In every row the offer is written once and announced once with exactly the bytes
        // offered, whatever the outcome. Block 1 and count 104 are passed through unchanged.
        QCOMPARE(TraceSend(tell, BootStep::BlockSent, 1, 104, &dev, bytes, 4), result);
        QCOMPARE(dev.written.size(), size_t(1));
        QVERIFY(dev.written[0] == (Bytes{0x01, 0x0A, 0xFE, 0xFF}));
        QCOMPARE(tell.told.size(), size_t(1));
        QVERIFY(tell.told[0].step == BootStep::BlockSent);
        QCOMPARE(tell.told[0].block, 1);
        QCOMPARE(tell.told[0].count, 104);
        QVERIFY(tell.told[0].bytes == dev.written[0]);
    }

    void sendWithoutAdapterStillAnnounces()
    {
        Recorder tell;
        const uint8_t bytes[] = {0xAA};
        // With no device the send returns -1, and the step is still announced.
        QCOMPARE(TraceSend(tell, BootStep::ConnectSent, 0, 0, nullptr, bytes, 1), -1);
        QCOMPARE(tell.told.size(), size_t(1));
        QVERIFY(tell.told[0].step == BootStep::ConnectSent);
    }

    void unpluggedAdapterFailsEveryTransfer()
    {
        VirtualClock clock;
        setClock(&clock);
        auto backend = std::make_shared<SimBackend>(std::make_shared<sim::Sensor>());
        int status = kFtFailure;
        std::unique_ptr<AdapterDevice> dev = backend->open(0, status);
        QCOMPARE(status, kFtOk);
        // After unplugging, every transfer on the already opened handle fails.
        backend->setUnplugged(true);
        Recorder tell;
        const uint8_t bytes[] = {0x55, 0xAA};
        // Nothing was taken: the short write outranks the failure.
        QCOMPARE(TraceSend(tell, BootStep::BlockSent, 0, 1, dev.get(), bytes, 2), -2);
        // Both receives return -1 when nothing arrives. The byte receive leaves the caller's
        // expected value as it was.
        QCOMPARE(TraceReceivePair(tell, BootStep::ConnectAnswered, dev.get(), 0xA3, 0x00), -1);
        uint8_t expected = 0x00;
        QCOMPARE(TraceReceiveByte(tell, BootStep::BlockAnswered, 0, 1, dev.get(), expected), -1);
        QCOMPARE(expected, uint8_t(0x00));
        QCOMPARE(tell.told.size(), size_t(3)); // each step announced, none with bytes received
        QVERIFY(tell.told[1].bytes.empty() && tell.told[2].bytes.empty());
        dev.reset();
        setClock(nullptr);
    }

    void announcementsCarryOnlyTheBytesThatArrived()
    {
        Recorder tell;
        FakeDevice dev;
        dev.incoming = {0xA3};
        uint8_t expected = 0x00;
        // The first receive gets 0xA3 and announces it.
        TraceReceiveByte(tell, BootStep::BlockAnswered, 2, 104, &dev, expected);
        // A pair whose first byte never came: only the byte that did arrive is told.
        dev.incoming = {0xA3};
        // The silent read means the pair's first read gets nothing. The queued 0xA3 then arrives
        // as the second byte and mismatches 0x00, so the result is -1 and only [A3] is announced.
        dev.silentReads = 1;
        QCOMPARE(TraceReceivePair(tell, BootStep::ConnectAnswered, &dev, 0xA3, 0x00), -1);
        QCOMPARE(tell.told.size(), size_t(2));
        QVERIFY(tell.told[0].bytes == Bytes{0xA3});
        QVERIFY(tell.told[1].bytes == Bytes{0xA3});
    }

    // Only a pair in which both bytes arrived and matched gives 0. The row with zeros expected and
    // nothing received shows that a missing byte is never read as 0x00.
    void receivePairComparesBothBytes_data()
    {
        QTest::addColumn<Bytes>("incoming");
        QTest::addColumn<int>("readStatus");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("result");
        QTest::newRow("both right") << Bytes{0xA3, 0x00} << kFtOk << 0xA3 << 0x00 << 0;
        QTest::newRow("first wrong") << Bytes{0xA2, 0x00} << kFtOk << 0xA3 << 0x00 << -1;
        QTest::newRow("second wrong") << Bytes{0xA3, 0x01} << kFtOk << 0xA3 << 0x00 << -1;
        QTest::newRow("second missing") << Bytes{0xA3} << kFtOk << 0xA3 << 0x00 << -1;
        QTest::newRow("nothing, zeros expected") << Bytes{} << kFtOk << 0x00 << 0x00 << -1;
        QTest::newRow("read fails") << Bytes{0xA3, 0x00} << kFtFailure << 0xA3 << 0x00 << -1;
    }

    void receivePairComparesBothBytes()
    {
        QFETCH(Bytes, incoming);
        QFETCH(int, readStatus);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, result);
        Recorder tell;
        FakeDevice dev;
        dev.incoming.assign(incoming.begin(), incoming.end());
        dev.readStatus = readStatus;
        std::vector<size_t> toldAtReads;
        // Each read records how many announcements exist at that moment. Both values being 0 shows
        // that the step is announced only after both reads.
        dev.onRead = [&] { toldAtReads.push_back(tell.told.size()); };
        QCOMPARE(TraceReceivePair(tell, BootStep::ConnectAnswered, &dev, uint8_t(first), uint8_t(second)), result);
        // Two single-byte reads, both before the step is announced.
        QCOMPARE(dev.readSizes, (std::vector<int>{1, 1}));
        QCOMPARE(toldAtReads, (std::vector<size_t>{0, 0}));
        QCOMPARE(tell.told.size(), size_t(1));
    }

    // after is the caller's byte once the call returns. It is the byte that arrived, even a wrong
    // one such as 0xFF or 0x42, and it stays unchanged when nothing arrived or the read failed.
    void receiveByteHandsBackWhatArrived_data()
    {
        QTest::addColumn<Bytes>("incoming");
        QTest::addColumn<int>("readStatus");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("after");
        QTest::newRow("expected byte") << Bytes{0x00} << kFtOk << 0x00 << 0 << 0x00;
        QTest::newRow("error answer") << Bytes{0xFF} << kFtOk << 0x00 << -1 << 0xFF;
        QTest::newRow("unknown answer") << Bytes{0x42} << kFtOk << 0x00 << -1 << 0x42;
        QTest::newRow("nothing keeps the reference") << Bytes{} << kFtOk << 0x5A << -1 << 0x5A;
        QTest::newRow("nothing, zero expected") << Bytes{} << kFtOk << 0x00 << -1 << 0x00;
        QTest::newRow("read fails") << Bytes{0xFF} << kFtFailure << 0x00 << -1 << 0x00;
    }

    void receiveByteHandsBackWhatArrived()
    {
        QFETCH(Bytes, incoming);
        QFETCH(int, readStatus);
        QFETCH(int, expected);
        QFETCH(int, result);
        QFETCH(int, after);
        Recorder tell;
        FakeDevice dev;
        dev.incoming.assign(incoming.begin(), incoming.end());
        dev.readStatus = readStatus;
        std::vector<size_t> toldAtReads;
        dev.onRead = [&] { toldAtReads.push_back(tell.told.size()); };
        uint8_t value = static_cast<uint8_t>(expected);
        // Block 3 and count 104 only travel into the announcement.
        QCOMPARE(TraceReceiveByte(tell, BootStep::BlockAnswered, 3, 104, &dev, value), result);
        QCOMPARE(int(value), after);
        QCOMPARE(dev.readSizes, std::vector<int>{1});
        QCOMPARE(toldAtReads, std::vector<size_t>{0});
        QCOMPARE(tell.told.size(), size_t(1));
    }
};

QTEST_GUILESS_MAIN(TestBootTrace)
#include "test_boottrace.moc"
