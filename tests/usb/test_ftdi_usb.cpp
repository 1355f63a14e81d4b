// The adapter layer over libftdi1 for real: libusb talks to emulated FTDI chips on an emulated bus,
// and the tests look at what the chips saw and what the sensor behind them received.
#include <QtTest>

#include "core/device/DeviceBlock.h"
#include "core/device/Frame.h"
#include "core/clock/Clock.h"
#include "core/link/Crc32.h"
#include "core/link/Ft.h"
#include "usb/FtdiBackend.h"
#include "sim/Sensor.h"
#include "usb/UsbTestbed.h"

using namespace usbemu;

Q_DECLARE_METATYPE(UsbDeviceModel)
Q_DECLARE_METATYPE(std::vector<UsbDeviceModel>)
Q_DECLARE_METATYPE(std::vector<uint32_t>)

namespace {
using Kind = ChipEvent::Kind;

std::vector<uint32_t> listPorts()
{
    uint32_t ids[kListCapacity] = {};
    const int n = FtListPorts(kListCapacity, ids);
    return std::vector<uint32_t>(ids, ids + n);
}

uint32_t idOf(const std::string& serial) { return crc32(serial); }

// The texts of the chip's events of the given kinds, from the first one that reads `first` on.
std::vector<std::string> textsFrom(const FtdiChip& chip, std::initializer_list<Kind> kinds, const std::string& first)
{
    std::vector<std::string> all = chip.texts(kinds);
    auto at = std::find(all.begin(), all.end(), first);
    return std::vector<std::string>(at, all.end());
}
} // namespace

class TestFtdiUsb : public QObject {
    Q_OBJECT

    std::unique_ptr<UsbTestbed> bus;
    VirtualClock clk;
    std::shared_ptr<sim::Sensor> sensor;

    // One FT232R with the sensor (in configuration mode) behind it, opened at 2400 baud.
    FtHandle openSensorAdapter(std::shared_ptr<FtdiChip>& chip, bool lineTiming = true)
    {
        sensor->setMode(sim::Mode::Configuration);
        chip = bus->plug(ft232r("A50285BI"), sensor);
        chip->setLineTiming(lineTiming);
        return FtOpenPort(idOf("A50285BI"), kBaud);
    }

private slots:
    void initTestCase() { bus = std::make_unique<UsbTestbed>(); }
    void cleanupTestCase() { bus.reset(); }
    void init()
    {
        clk = VirtualClock();
        setClock(&clk);
        sensor = std::make_shared<sim::Sensor>();
        setAdapterBackends({std::make_shared<FtdiBackend>()});
    }
    void cleanup()
    {
        setAdapterBackends({});
        bus->pullAll();
        setClock(nullptr);
    }

    void chipTypeFromTheDeviceRelease_data()
    {
        QTest::addColumn<int>("bcd");
        QTest::addColumn<uint>("type");
        QTest::newRow("FT232R") << 0x0600 << uint(kFtTypeFT232R);
        QTest::newRow("FT-X") << 0x1000 << uint(kFtTypeFTX);
        QTest::newRow("FT232BM") << 0x0400 << 0u;
        QTest::newRow("FT2232H") << 0x0700 << 6u;
        QTest::newRow("FT232H") << 0x0900 << 8u;
        QTest::newRow("unknown") << 0x1234 << 3u;
    }
    void chipTypeFromTheDeviceRelease()
    {
        QFETCH(int, bcd);
        QFETCH(uint, type);
        QCOMPARE(FtdiBackend::typeFromBcdDevice(uint16_t(bcd)), type);
    }

    void listsTheAcceptedChipsOnly_data()
    {
        QTest::addColumn<std::vector<UsbDeviceModel>>("devices");
        QTest::addColumn<std::vector<uint32_t>>("types");  // as the backend reports each FTDI device
        QTest::addColumn<std::vector<uint32_t>>("listed");
        QTest::newRow("FT232R") << std::vector{ft232r("A50285BI")} << std::vector<uint32_t>{5}
                                << std::vector{idOf("A50285BI")};
        QTest::newRow("FT-X") << std::vector{ftx("DN04T7QZ")} << std::vector<uint32_t>{9}
                              << std::vector{idOf("DN04T7QZ")};
        QTest::newRow("another FTDI chip") << std::vector{ft2232h("FT6R2K1A")} << std::vector<uint32_t>{6}
                                           << std::vector<uint32_t>{};
        QTest::newRow("another maker's device") << std::vector{keyboard()} << std::vector<uint32_t>{}
                                                << std::vector<uint32_t>{};
        QTest::newRow("all four") << std::vector{keyboard(), ft2232h("FT6R2K1A"), ft232r("A50285BI"), ftx("DN04T7QZ")}
                                  << std::vector<uint32_t>{5, 6, 9}
                                  << std::vector{idOf("A50285BI"), idOf("DN04T7QZ")};
        QTest::newRow("nothing plugged") << std::vector<UsbDeviceModel>{} << std::vector<uint32_t>{}
                                         << std::vector<uint32_t>{};
    }
    void listsTheAcceptedChipsOnly()
    {
        QFETCH(std::vector<UsbDeviceModel>, devices);
        QFETCH(std::vector<uint32_t>, types);
        QFETCH(std::vector<uint32_t>, listed);
        for (const auto& d : devices)
            bus->plug(d);
        FtdiBackend backend;
        int count = -1;
        QCOMPARE(backend.deviceCount(count), kFtOk);
        std::vector<uint32_t> seen;
        for (int i = 0; i < count; ++i) {
            AdapterInfo info;
            QCOMPARE(backend.deviceInfo(i, info), kFtOk);
            seen.push_back(info.type);
        }
        // The order is libusb's; what matters is which devices are there.
        std::sort(seen.begin(), seen.end());
        QCOMPARE(seen, types);
        std::vector<uint32_t> ids = listPorts();
        std::sort(ids.begin(), ids.end());
        std::sort(listed.begin(), listed.end());
        QCOMPARE(ids, listed);
    }

    void opensTheAdapterAtItsOwnIndex()
    {
        auto other = bus->plug(ft2232h("FT6R2K1A"));
        auto mine = bus->plug(ft232r("A50285BI"));
        auto third = bus->plug(ftx("DN04T7QZ"));
        FtHandle h = FtOpenPort(idOf("A50285BI"), kBaud);
        QVERIFY(h);
        QVERIFY(mine->claimed());
        QVERIFY(!other->claimed());
        QVERIFY(!third->claimed());
        QVERIFY(other->texts({Kind::Vendor}).empty());
        QVERIFY(third->texts({Kind::Vendor}).empty());
        FtClosePort(h);
    }

    void portIdComesFromTheSerialNumberAndStays()
    {
        auto chip = bus->plug(ft232r("A50285BI"));
        AdapterInfo info;
        FtdiBackend first;
        int n = 0;
        first.deviceCount(n);
        QCOMPARE(n, 1);
        QCOMPARE(first.deviceInfo(0, info), kFtOk);
        QCOMPARE(info.serial, std::string("A50285BI"));
        QCOMPARE(info.description, std::string("FT232R USB UART"));
        uint32_t id = 0;
        QCOMPARE(first.portId(0, id), kFtOk);
        QCOMPARE(id, idOf("A50285BI"));

        // Another run of the program, and the adapter moved to another USB socket.
        bus->pull(*chip);
        bus->plug(keyboard());
        chip = bus->plug(ft232r("A50285BI"));
        QCOMPARE(bus->usbPath(*chip), std::string("1-2"));
        FtdiBackend second;
        second.deviceCount(n);
        uint32_t again = 0;
        QCOMPARE(second.portId(0, again), kFtOk);
        QCOMPARE(again, id);
    }

    void listingFollowsPlugAndPullAtOnce()
    {
        auto chip = bus->plug(ft232r("A50285BI"));
        QCOMPARE(listPorts(), std::vector{idOf("A50285BI")});
        bus->pull(*chip);
        QCOMPARE(listPorts(), std::vector<uint32_t>{});
        // Another adapter of the same type in the same socket: a new device, read anew.
        chip = bus->plug(ft232r("A50285BJ"));
        QCOMPARE(bus->usbPath(*chip), std::string("1-1"));
        QCOMPARE(listPorts(), std::vector{idOf("A50285BJ")});
        bus->plug(ftx("DN04T7QZ"));
        std::vector<uint32_t> ids = listPorts();
        std::sort(ids.begin(), ids.end());
        std::vector<uint32_t> expected = {idOf("A50285BJ"), idOf("DN04T7QZ")};
        std::sort(expected.begin(), expected.end());
        QCOMPARE(ids, expected);
    }

    void withoutSerialNumberThePortIdNamesTheSocket()
    {
        bus->plug(keyboard());
        auto chip = bus->plug(ftx(""));
        QCOMPARE(listPorts(), std::vector{crc32(bus->usbPath(*chip))});
        QCOMPARE(bus->usbPath(*chip), std::string("1-2"));
    }

    void openDetachesTheSerialDriverAndSetsTheLine_data()
    {
        QTest::addColumn<UsbDeviceModel>("model");
        QTest::newRow("FT232R") << ft232r("A50285BI");
        QTest::newRow("FT-X") << ftx("A50285BI");
    }
    void openDetachesTheSerialDriverAndSetsTheLine()
    {
        QFETCH(UsbDeviceModel, model);
        auto chip = bus->plug(model);
        QVERIFY(chip->driverBound());
        FtHandle h = FtOpenPort(idOf("A50285BI"), kBaud);
        QVERIFY(h);
        QVERIFY(!chip->driverBound());
        QVERIFY(chip->claimed());
        // From the claim on: reset, libftdi1's own 9600 baud, then 2400 baud (divisor 1250 of
        // 3 MHz), 8 data bits, no parity, 1 stop bit, no flow control.
        const std::vector<std::string> expected = {"detach 0",        "claim 0",         "reset 0000 0001",
                                                   "baud 4138 0000", "baud 04E2 0000", "data 0008 0001",
                                                   "flow 0000 0001"};
        QCOMPARE(textsFrom(*chip, {Kind::DriverDetached, Kind::Claim, Kind::Vendor}, "detach 0"), expected);
        QCOMPARE(chip->baudRate(), 2400);
        QCOMPARE(FtClosePort(h), kFtOk);
    }

    void openOfAnAbsentPortIdTouchesNoChip()
    {
        auto chip = bus->plug(ft232r("A50285BI"));
        QVERIFY(FtOpenPort(idOf("A50285BJ"), kBaud) == nullptr);
        QVERIFY(chip->texts({Kind::Claim, Kind::Vendor}).empty());
    }

    void cbusLinesReachTheSensor()
    {
        std::shared_ptr<FtdiChip> chip;
        FtHandle h = openSensorAdapter(chip);
        QVERIFY(h);
        chip->clearEvents();
        // Read the levels, then set all four lines as outputs with one line changed.
        QCOMPARE(FtSetCbusLines(h, 0x0F, 0x80), 0);
        QCOMPARE(chip->cbusLevels(), uint8_t(0x07));
        QCOMPARE(FtSetCbusLines(h, 0x0F, 0x40), 0);
        QCOMPARE(chip->cbusLevels(), uint8_t(0x03));
        QCOMPARE(FtSetCbusLines(h, 0x0F, 0x88), 0);
        const std::vector<std::string> expected = {"pins 0000 0001 -> FF", "bitmode 20F7 0001",
                                                   "pins 0000 0001 -> 07", "bitmode 20F3 0001",
                                                   "pins 0000 0001 -> 03", "bitmode 20FB 0001"};
        QCOMPARE(chip->texts({Kind::Vendor}), expected);
        QCOMPARE(chip->cbusLevels(), uint8_t(0x0B));
        FtClosePort(h);
    }

    void readAllArrivesWithoutTheStatusBytes_data()
    {
        QTest::addColumn<bool>("lineTiming");
        QTest::newRow("at 2400 baud: many short packets") << true;
        QTest::newRow("all at once: full packets") << false;
    }
    void readAllArrivesWithoutTheStatusBytes()
    {
        QFETCH(bool, lineTiming);
        std::shared_ptr<FtdiChip> chip;
        FtHandle h = openSensorAdapter(chip, lineTiming);
        QVERIFY(h);
        chip->clearEvents();
        const int64_t start = clk.nowMs();
        const auto request = readAllFrame(false);
        QCOMPARE(FtWrite(h, request.data(), 3), 0);
        uint8_t rx[kReceiveBufferSize] = {};
        QCOMPARE(FtRead(h, rx, 3), 3);
        QCOMPARE(std::vector<uint8_t>(rx, rx + 3), std::vector<uint8_t>(request.begin(), request.end()));
        const uint8_t* block = rx + 3;
        QCOMPARE(FtRead(h, rx + 3, kBlockSize), kBlockSize);
        QVERIFY(blockChecksumOk(block));
        QCOMPARE(block[kBlockFirmware], sensor->firmwareVersion());

        // What the program got is exactly what the chip took from the line.
        std::vector<uint8_t> fromLine;
        for (const ChipEvent& e : chip->events())
            if (e.kind == Kind::BulkIn)
                fromLine.insert(fromLine.end(), e.bytes.begin(), e.bytes.end());
        QCOMPARE(fromLine, std::vector<uint8_t>(rx, rx + 3 + kBlockSize));
        QCOMPARE(chip->texts({Kind::BulkOut}), std::vector<std::string>{"out 01 FE FF"});
        if (lineTiming) {
            // 143 bytes of ten bits at 2400 baud: the block is complete after about 600 ms,
            // well within the read time-out.
            QVERIFY(clk.nowMs() - start >= 143 * 10 * 1000 / 2400);
            QVERIFY(clk.nowMs() - start < kReadTimeoutMs);
            QVERIFY(chip->emptyReads() > 0);
        } else {
            QCOMPARE(clk.nowMs(), start);
            QCOMPARE(chip->texts({Kind::BulkIn}).size(), size_t(1));  // one transfer of three packets
        }
        FtClosePort(h);
    }

    void readTimesOutOnTheProgramsClock()
    {
        std::shared_ptr<FtdiChip> chip;
        FtHandle h = openSensorAdapter(chip);
        QVERIFY(h);
        sensor->setFault(sim::Fault::NoAnswer);
        const auto request = readAllFrame(false);
        QCOMPARE(FtWrite(h, request.data(), 3), 0);
        const int64_t start = clk.nowMs();
        uint8_t buf[kReceiveBufferSize] = {};
        // The echo comes, the block does not: the read ends at its time-out with what it has.
        QCOMPARE(FtRead(h, buf, 3 + kBlockSize), 3);
        QCOMPARE(clk.nowMs() - start, int64_t(kReadTimeoutMs));
        FtClosePort(h);
    }

    void purgeClearsTheChipAndTheLibrarysBuffer()
    {
        std::shared_ptr<FtdiChip> chip;
        FtHandle h = openSensorAdapter(chip, false);
        QVERIFY(h);
        const auto request = readAllFrame(false);
        QCOMPARE(FtWrite(h, request.data(), 3), 0);
        uint8_t buf[kReceiveBufferSize] = {};
        // The echo is read; the block came in the same transfer and waits in libftdi1's buffer.
        QCOMPARE(FtRead(h, buf, 3), 3);
        chip->clearEvents();
        FtPurge(h, kPurgeRx | kPurgeTx);
        QCOMPARE(chip->texts({Kind::Vendor}), (std::vector<std::string>{"reset 0001 0001", "reset 0002 0001"}));
        QCOMPARE(FtRead(h, buf, kBlockSize), 0);
        FtClosePort(h);
    }

    void queueStatusCountsWhatArrivedAndReadsHandItOver()
    {
        // A session asks how many bytes wait (to tell an answer that runs longer than it should);
        // what the question takes from the chip must still reach the next read, and a purge drops it.
        std::shared_ptr<FtdiChip> chip;
        FtHandle h = openSensorAdapter(chip, false);
        QVERIFY(h);
        const auto request = readAllFrame(false);
        QCOMPARE(FtWrite(h, request.data(), 3), 0);
        uint32_t waiting = 0;
        QCOMPARE(FtQueuedBytes(h, waiting), 0);
        QCOMPARE(waiting, uint32_t(3 + kBlockSize));
        uint8_t buf[kReceiveBufferSize] = {};
        QCOMPARE(FtRead(h, buf, 3), 3);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(buf), 3), QByteArray("\x01\xFE\xFF", 3));
        QCOMPARE(FtQueuedBytes(h, waiting), 0);
        QCOMPARE(waiting, uint32_t(kBlockSize));
        QCOMPARE(FtRead(h, buf, kBlockSize), kBlockSize);
        QVERIFY(blockChecksumOk(buf));
        QCOMPARE(FtWrite(h, request.data(), 3), 0);
        QCOMPARE(FtQueuedBytes(h, waiting), 0);
        QVERIFY(waiting > 0);
        FtPurge(h, kPurgeRx | kPurgeTx);
        QCOMPARE(FtQueuedBytes(h, waiting), 0);
        QCOMPARE(waiting, uint32_t(0));
        FtClosePort(h);
    }

    void closeWaitsThenReleasesTheAdapter()
    {
        std::shared_ptr<FtdiChip> chip;
        FtHandle h = openSensorAdapter(chip);
        QVERIFY(h);
        const auto request = readAllFrame(false);
        QCOMPARE(FtWrite(h, request.data(), 3), 0);
        chip->clearEvents();
        const int64_t start = clk.nowMs();
        QCOMPARE(FtClosePort(h), kFtOk);
        // The chip is asked for its line status until the request's last byte has left
        // (3 bytes at 2400 baud: 12.5 ms), then the adapter is let go 150 ms later. What the
        // chip received meanwhile is taken in with each look (the bulk reads), nothing else.
        auto events = chip->events();
        std::erase_if(events, [](const ChipEvent& e) { return e.kind == Kind::BulkIn; });
        size_t release = 0;
        while (release < events.size() && events[release].kind != Kind::Release)
            ++release;
        QVERIFY(release >= 2 && release < events.size());
        for (size_t i = 0; i < release; ++i)
            QCOMPARE(events[i].text().substr(0, 6), std::string("status"));
        const int64_t drained = events[release - 1].atMs;
        QVERIFY2(drained - start >= 12 && drained - start <= 14, qPrintable(QString::number(drained - start)));
        QCOMPARE(events[release].text(), std::string("release 0"));
        QCOMPARE(events[release].atMs - drained, int64_t(150));
        // The device node is closed by umockdev's thread once libusb let go of it.
        QVERIFY(QTest::qWaitFor([&] { return chip->openHandles() == 0; }, 5000));
        QVERIFY(!chip->claimed());
        // The next open finds the adapter free again.
        h = FtOpenPort(idOf("A50285BI"), kBaud);
        QVERIFY(h);
        FtClosePort(h);
    }

    void pulledOutAdapterFailsAtOnce_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<int>("result");
        // Nothing was written: "fewer than asked" wins over the library's failure.
        QTest::newRow("write") << QStringLiteral("write") << -2;
        QTest::newRow("read") << QStringLiteral("read") << -1;
        QTest::newRow("line switching") << QStringLiteral("cbus") << -1;
    }
    void pulledOutAdapterFailsAtOnce()
    {
        QFETCH(QString, call);
        QFETCH(int, result);
        std::shared_ptr<FtdiChip> chip;
        FtHandle h = openSensorAdapter(chip);
        QVERIFY(h);
        const auto request = readAllFrame(false);
        QCOMPARE(FtWrite(h, request.data(), 3), 0);
        uint8_t buf[kReceiveBufferSize] = {};
        QCOMPARE(FtRead(h, buf, 3), 3);
        bus->pull(*chip);
        const int64_t start = clk.nowMs();
        if (call == QLatin1String("write"))
            QCOMPARE(FtWrite(h, request.data(), 3), result);
        else if (call == QLatin1String("read"))
            QCOMPARE(FtRead(h, buf, kBlockSize), result);
        else
            QCOMPARE(FtSetCbusLines(h, 0x0F, 0x80), result);
        QCOMPARE(clk.nowMs(), start);  // no waiting for a time-out
        QVERIFY(FtPurge(h, kPurgeRx | kPurgeTx) != kFtOk);
        // The library's close fails on the vanished device; the handle is given up all the same.
        QVERIFY(FtClosePort(h) != kFtOk);
        QVERIFY(listPorts().empty());
        QVERIFY(FtOpenPort(idOf("A50285BI"), kBaud) == nullptr);
    }

    void pulledOutWhileTheBlockArrivesThenPluggedInAgain()
    {
        std::shared_ptr<FtdiChip> chip;
        FtHandle h = openSensorAdapter(chip);
        QVERIFY(h);
        const auto request = readAllFrame(false);
        QCOMPARE(FtWrite(h, request.data(), 3), 0);
        chip->vanishAfterBytesIn(3 + 50);
        uint8_t buf[kReceiveBufferSize] = {};
        QCOMPARE(FtRead(h, buf, 3), 3);
        const int64_t start = clk.nowMs();
        QCOMPARE(FtRead(h, buf, kBlockSize), -1);
        // It failed when the chip went away, about 50 bytes into the block, not at the time-out.
        QVERIFY(clk.nowMs() - start >= 50 * 10 * 1000 / 2400);
        QVERIFY(clk.nowMs() - start < kReadTimeoutMs);
        bus->pull(*chip);
        FtClosePort(h);
        QVERIFY(listPorts().empty());

        chip = bus->plug(ft232r("A50285BI"), sensor);
        QCOMPARE(listPorts(), std::vector{idOf("A50285BI")});
        h = FtOpenPort(idOf("A50285BI"), kBaud);
        QVERIFY(h);
        QCOMPARE(FtWrite(h, request.data(), 3), 0);
        QCOMPARE(FtRead(h, buf, 3 + kBlockSize), 3 + kBlockSize);
        QVERIFY(blockChecksumOk(buf + 3));
        FtClosePort(h);
    }
};

QTEST_GUILESS_MAIN(TestFtdiUsb)
#include "test_ftdi_usb.moc"
