// The adapter layer's result codes and edge cases, over small scripted backends.
#include <QtTest>

#include "core/clock/Clock.h"

#include "core/link/Crc32.h"
#include "core/link/Ft.h"

namespace {
// What the scripted adapter did, and what it answers next.
struct Script {
    int writeStatus = kFtOk;
    int writeTaken = -1;  // -1: all bytes
    // The status read returns, whatever bytes it hands out.
    int readStatus = kFtOk;
    // Offered to every read. Each read copies from the start as many bytes as fit, and nothing is
    // consumed.
    std::vector<uint8_t> readBytes;
    int pinStatus = kFtOk;
    uint8_t pins = 0x0F;
    int bitModeStatus = kFtOk;
    // The arguments of each setBitMode call, mask then mode, two entries per call.
    std::vector<uint8_t> bitModes;
    std::vector<uint32_t> txCounts;  // successive transmit-queue answers
    int statusFailsAt = -1;          // index of the status query that fails
    // Counts every getStatus call, failed ones included.
    int statusQueries = 0;
    int closeStatus = kFtOk;
    // Virtual time at which close ran; -1 until then.
    int64_t closedAtMs = -1;
    // Line-setting calls as text, in call order, for example "baud 2400".
    std::vector<std::string> calls;
};

// An adapter device whose answers come from a Script held by reference. A test can change the
// script after opening, and the open device follows the change.
class ScriptedDevice : public AdapterDevice {
public:
    explicit ScriptedDevice(Script& s) : s_(s) {}
    int setBaudRate(int baud) override { return note("baud " + std::to_string(baud)); }
    int setDataCharacteristics(int bits, int stop, int parity) override
    {
        // The three numbers run together: 8, 0, 0 is logged as "data 800".
        return note("data " + std::to_string(bits) + std::to_string(stop) + std::to_string(parity));
    }
    int setFlowControl(int mode, uint8_t, uint8_t) override { return note("flow " + std::to_string(mode)); }
    int setTimeouts(int r, int w) override { return note("timeouts " + std::to_string(r) + "/" + std::to_string(w)); }
    // Query i answers txCounts[i] as the transmit count, or 0 once the list runs out, so a short
    // list ends any drain. The query at statusFailsAt fails instead, and rx and events are always
    // 0.
    int getStatus(uint32_t& rx, uint32_t& tx, uint32_t& ev) override
    {
        const int i = s_.statusQueries++;
        rx = 0;
        ev = 0;
        if (i == s_.statusFailsAt)
            return kFtFailure;
        tx = i < int(s_.txCounts.size()) ? s_.txCounts[size_t(i)] : 0;
        return kFtOk;
    }
    int write(const uint8_t*, int count, int& written) override
    {
        // A negative writeTaken means every byte was taken.
        written = s_.writeTaken < 0 ? count : s_.writeTaken;
        return s_.writeStatus;
    }
    int read(uint8_t* buffer, int count, int& received) override
    {
        // Hands out at most count bytes, taken from the front of readBytes.
        received = std::min<int>(count, int(s_.readBytes.size()));
        std::copy_n(s_.readBytes.begin(), received, buffer);
        return s_.readStatus;
    }
    int getBitMode(uint8_t& pins) override
    {
        pins = s_.pins;
        return s_.pinStatus;
    }
    int setBitMode(uint8_t mask, uint8_t mode) override
    {
        s_.bitModes.push_back(mask);
        s_.bitModes.push_back(mode);
        return s_.bitModeStatus;
    }
    int purge(int) override { return kFtOk; }
    int close() override
    {
        // The recorded time lets tests check how long the drain and the wait before close took.
        s_.closedAtMs = theClock().nowMs();
        return s_.closeStatus;
    }

private:
    int note(std::string call)
    {
        s_.calls.push_back(std::move(call));
        return kFtOk;
    }
    // The Script is a member of the backend, which outlives every device it opens.
    Script& s_;
};

// A bus of adapters of given types and port IDs; opens are recorded by device index.
class ScriptedBackend : public AdapterBackend {
public:
    // One adapter on the bus; its position in devices is its device index.
    struct Device {
        uint32_t type;
        uint32_t id;
        // The defaults let a row give just type and ID.
        std::string description = {};
        std::string serial = {};
    };
    std::vector<Device> devices;
    // The device index of every open call, in order.
    std::vector<int> opened;
    Script script;

    int deviceCount(int& count) override
    {
        count = int(devices.size());
        return kFtOk;
    }
    int deviceInfo(int index, AdapterInfo& info) override
    {
        if (index < 0 || index >= int(devices.size()))
            return kFtFailure;
        info.type = devices[size_t(index)].type;
        info.serial = devices[size_t(index)].serial;
        info.description = devices[size_t(index)].description;
        return kFtOk;
    }
    int portId(int index, uint32_t& id) override
    {
        if (index < 0 || index >= int(devices.size()))
            return kFtFailure;
        id = devices[size_t(index)].id;
        return kFtOk;
    }
    // Always succeeds; records the index and hands out a new device on the shared script.
    std::unique_ptr<AdapterDevice> open(int index, int& status) override
    {
        opened.push_back(index);
        status = kFtOk;
        return std::make_unique<ScriptedDevice>(script);
    }
};
} // namespace

class TestFt : public QObject {
    Q_OBJECT

    VirtualClock clk;
    std::shared_ptr<ScriptedBackend> bus;

    // One FT232R with port ID 42 at device index 0, opened at 2400 baud.
    FtHandle openOne()
    {
        bus->devices = {{kFtTypeFT232R, 42}};
        return FtOpenPort(42, 2400);
    }

private slots:
    // A fresh VirtualClock and bus for every test, so recorded waits, opens and script state never
    // carry over.
    void init()
    {
        clk = VirtualClock();
        setClock(&clk);
        bus = std::make_shared<ScriptedBackend>();
        setAdapterBackends({bus});
    }
    void cleanup()
    {
        setAdapterBackends({});
        setClock(nullptr);
    }

    // FtWrite gives 0 for a full write and -1 for a failure. Any short write gives -2, which wins
    // even when the status also failed.
    void writeResult_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("taken");
        QTest::addColumn<int>("result");
        QTest::newRow("all written") << kFtOk << 3 << 0;
        QTest::newRow("library failure") << kFtFailure << 3 << -1;
        QTest::newRow("short write") << kFtOk << 2 << -2;
        QTest::newRow("short write that also failed") << kFtFailure << 0 << -2;
    }
    void writeResult()
    {
        QFETCH(int, status);
        QFETCH(int, taken);
        QFETCH(int, result);
        FtHandle h = openOne();
        QVERIFY(h);
        bus->script.writeStatus = status;
        bus->script.writeTaken = taken;
        const uint8_t frame[3] = {1, 254, 255};
        QCOMPARE(FtWrite(h, frame, 3), result);
        FtClosePort(h);
    }

    // FtRead returns the count that arrived when fewer bytes came than asked (a time-out) and 0
    // when none came. A failure gives -1 even if bytes arrived.
    void readResult_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("arrived");
        QTest::addColumn<int>("result");
        QTest::newRow("all arrived") << kFtOk << 140 << 140;
        QTest::newRow("timed out after some") << kFtOk << 17 << 17;
        QTest::newRow("timed out with none") << kFtOk << 0 << 0;
        QTest::newRow("library failure") << kFtFailure << 3 << -1;
    }
    void readResult()
    {
        QFETCH(int, status);
        QFETCH(int, arrived);
        QFETCH(int, result);
        FtHandle h = openOne();
        QVERIFY(h);
        bus->script.readStatus = status;
        bus->script.readBytes.assign(size_t(arrived), 0x5A);
        uint8_t buf[256] = {};
        QCOMPARE(FtRead(h, buf, 140), result);
        FtClosePort(h);
    }

    void cbusReadModifyWrite_data()
    {
        QTest::addColumn<uint8_t>("pins");
        QTest::addColumn<uint8_t>("select");
        QTest::addColumn<uint8_t>("mask");
        QTest::newRow("line 3 low keeps 0..2 high") << uint8_t(0x0F) << uint8_t(0x80) << uint8_t(0xF7);
        QTest::newRow("line 3 low keeps 0..2 mixed") << uint8_t(0x05) << uint8_t(0x80) << uint8_t(0xF5);
        QTest::newRow("line 3 high") << uint8_t(0x02) << uint8_t(0x88) << uint8_t(0xFA);
        QTest::newRow("line 2 low") << uint8_t(0x0F) << uint8_t(0x40) << uint8_t(0xFB);
        QTest::newRow("line 2 high") << uint8_t(0x0B) << uint8_t(0x44) << uint8_t(0xFF);
        QTest::newRow("pins beyond the low nibble ignored") << uint8_t(0xF3) << uint8_t(0x80) << uint8_t(0xF3);
    }
    void cbusReadModifyWrite()
    {
        QFETCH(uint8_t, pins);
        QFETCH(uint8_t, select);
        QFETCH(uint8_t, mask);
        FtHandle h = openOne();
        QVERIFY(h);
        bus->script.pins = pins;
        QCOMPARE(FtSetCbusLines(h, 0x0F, select), 0);
        // Exactly one setBitMode call, with the computed mask and mode 0x20.
        QCOMPARE(bus->script.bitModes, (std::vector<uint8_t>{mask, 0x20}));
        FtClosePort(h);
    }

    // A failed pin read stops before any setBitMode; a failed setBitMode also gives -1.
    void cbusFailures()
    {
        FtHandle h = openOne();
        QVERIFY(h);
        bus->script.pinStatus = kFtFailure;
        QCOMPARE(FtSetCbusLines(h, 0x0F, 0x80), -1);
        QVERIFY(bus->script.bitModes.empty());  // nothing set on a failed pin read
        bus->script.pinStatus = kFtOk;
        bus->script.bitModeStatus = kFtFailure;
        QCOMPARE(FtSetCbusLines(h, 0x0F, 0x80), -1);
        FtClosePort(h);
    }

    // Types 6, 8 and 0 are refused; the FT232R and FTX adapters are listed in bus order.
    void listOnlyAcceptedTypes()
    {
        bus->devices = {{6, 100}, {kFtTypeFT232R, 200}, {8, 300}, {kFtTypeFTX, 400}, {0, 500}};
        uint32_t ids[50] = {};
        QCOMPARE(FtListPorts(50, ids), 2);
        QCOMPARE(ids[0], 200u);
        QCOMPARE(ids[1], 400u);
        // Opened at its own device index, not at its place in the list.
        FtHandle h = FtOpenPort(400, 2400);
        QVERIFY(h);
        QCOMPARE(bus->opened, std::vector<int>{3});
        FtClosePort(h);
        QVERIFY(!FtOpenPort(100, 2400));  // listed nowhere, opened never
        // The refused adapter never reached open.
        QCOMPARE(bus->opened.size(), size_t(1));
    }

    // Opening sets baud 2400, data 8/0/0, flow mode 0 and time-outs 1500/0, in that order.
    void openSetsLineSettings()
    {
        FtHandle h = openOne();
        QVERIFY(h);
        QCOMPARE(bus->script.calls,
                 (std::vector<std::string>{"baud 2400", "data 800", "flow 0", "timeouts 1500/0"}));
        FtClosePort(h);
    }

    // Of two adapters sharing port ID 7, the one at the lower device index opens.
    void duplicatePortIdOpensTheFirst()
    {
        bus->devices = {{kFtTypeFTX, 7}, {kFtTypeFT232R, 7}};
        FtHandle h = FtOpenPort(7, 2400);
        QVERIFY(h);
        QCOMPARE(bus->opened, std::vector<int>{0});
        FtClosePort(h);
    }

    // Occurrences count only accepted adapters with ID 7, which are indexes 1, 3 and 4; index 0
    // has ID 8 and index 2 type 6. So occurrence 1 opens index 3, and occurrence 3 finds nothing.
    void duplicatePortIdOpensByOccurrence_data()
    {
        QTest::addColumn<int>("occurrence");
        QTest::addColumn<int>("deviceIndex");  // -1: nothing opened
        QTest::newRow("first") << 0 << 1;
        QTest::newRow("second, past a refused type") << 1 << 3;
        QTest::newRow("third") << 2 << 4;
        QTest::newRow("no fourth") << 3 << -1;
    }
    void duplicatePortIdOpensByOccurrence()
    {
        QFETCH(int, occurrence);
        QFETCH(int, deviceIndex);
        bus->devices = {{kFtTypeFT232R, 8}, {kFtTypeFTX, 7}, {6, 7}, {kFtTypeFT232R, 7}, {kFtTypeFTX, 7}};
        FtHandle h = nullptr;
        const PortOpening opening = EnsurePortOpen(h, OpenTarget{7, occurrence}, 2400);
        // Opened exactly when a device index is expected, and then only that index reached open.
        QCOMPARE(opening == PortOpening::Opened, deviceIndex >= 0);
        QCOMPARE(bus->opened, deviceIndex >= 0 ? std::vector<int>{deviceIndex} : std::vector<int>{});
        if (h)
            FtClosePort(h);
    }

    // The type-6 entry is skipped. The argument caps how many adapters are returned, and 0 returns
    // none.
    void listedAdaptersTellTypeAndStrings()
    {
        bus->devices = {{kFtTypeFTX, 300, "first", "S300"}, {6, 100, "refused"}, {kFtTypeFT232R, 200, "second"}};
        const std::vector<ListedAdapter> listed = FtListAdapters();
        QCOMPARE(listed.size(), size_t(2));
        QCOMPARE(listed[0].portId, 300u);
        QCOMPARE(listed[0].info.type, kFtTypeFTX);
        QCOMPARE(listed[0].info.serial, std::string("S300"));
        QCOMPARE(listed[0].info.description, std::string("first"));
        QCOMPARE(listed[1].portId, 200u);
        QCOMPARE(listed[1].info.type, kFtTypeFT232R);
        QCOMPARE(listed[1].info.description, std::string("second"));
        QCOMPARE(FtListAdapters(1).size(), size_t(1));
        QVERIFY(FtListAdapters(0).empty());
    }

    // Listing fills as many slots as asked. Opening by port ID reaches only the first twenty
    // adapters, unless the target's third field raises that limit to kListCapacity.
    void listCapacityAndOpenCapacity()
    {
        for (uint32_t i = 0; i < 25; ++i)
            bus->devices.push_back({kFtTypeFT232R, 1000 + i});
        uint32_t ids[50] = {};
        QCOMPARE(FtListPorts(50, ids), 25);
        QCOMPARE(ids[24], 1024u);
        QCOMPARE(FtListPorts(10, ids), 10);
        FtHandle h = FtOpenPort(1019, 2400);  // the twentieth
        QVERIFY(h);
        FtClosePort(h);
        QVERIFY(!FtOpenPort(1020, 2400));  // the twenty-first
        // Port 1020 never reached open; only index 19 did.
        QCOMPARE(bus->opened, std::vector<int>{19});
        // A station that asks for it opens whatever the list shows.
        h = FtOpenPort(OpenTarget{1024, 0, kListCapacity}, 2400);
        QVERIFY(h);
        FtClosePort(h);
        QCOMPARE(bus->opened, (std::vector<int>{19, 24}));
    }

    // Failed leaves the handle null, Opened sets it, and AlreadyOpen leaves it as it is.
    void ensurePortOpen()
    {
        bus->devices = {{kFtTypeFT232R, 42}};
        FtHandle h = nullptr;
        QVERIFY(EnsurePortOpen(h, OpenTarget{43}, 2400) == PortOpening::Failed);
        QVERIFY(!h);
        QVERIFY(EnsurePortOpen(h, OpenTarget{42}, 2400) == PortOpening::Opened);
        QVERIFY(h);
        FtHandle first = h;
        // An open handle is neither reopened nor recoloured, whatever port ID is asked for.
        QVERIFY(EnsurePortOpen(h, OpenTarget{43}, 2400) == PortOpening::AlreadyOpen);
        QCOMPARE(h, first);
        QCOMPARE(bus->opened.size(), size_t(1));
        FtClosePort(h);
    }

    // Transmit counts 3, 2, 1, 0 take four queries. The three that found bytes each pause 1 ms,
    // then one 150 ms wait precedes close, so close runs at t0 + 153. close's status, 7 here, is
    // what FtClosePort returns.
    void closeDrainsThenWaits()
    {
        FtHandle h = openOne();
        QVERIFY(h);
        bus->script.txCounts = {3, 2, 1, 0};
        bus->script.closeStatus = 7;
        const int64_t t0 = theClock().nowMs();
        QCOMPARE(FtClosePort(h), 7);
        QCOMPARE(bus->script.statusQueries, 4);
        QCOMPARE(clk.waits().size(), size_t(1));
        QCOMPARE(clk.waits()[0].ms, 150);
        // A millisecond between the queries that still found bytes queued, then the 150 ms.
        QCOMPARE(bus->script.closedAtMs, t0 + 3 + 150);
    }

    // Worked example: 1 byte is 10 bits, 10/2400 s = 4.17 ms, so 5; 3 bytes take 12.5 ms, so 13;
    // 67 bytes take 279.2 ms, so 280.
    void closeGivesUpOnAQueueThatNeverDrains_data()
    {
        QTest::addColumn<uint32_t>("queued");
        QTest::addColumn<int>("deadline");
        // 10 bit times a byte at 2400 baud, rounded up, plus the margin.
        QTest::newRow("one byte") << 1u << 5 + kDrainMarginMs;
        QTest::newRow("a read-all request") << 3u << 13 + kDrainMarginMs;
        QTest::newRow("a firmware block") << 67u << 280 + kDrainMarginMs;
    }
    void closeGivesUpOnAQueueThatNeverDrains()
    {
        QFETCH(uint32_t, queued);
        QFETCH(int, deadline);
        QCOMPARE(drainDeadlineMs(queued, 2400), int64_t(deadline));
        FtHandle h = openOne();
        QVERIFY(h);
        // Every query finds the same count, so the drain stops only at its deadline.
        bus->script.txCounts.assign(100000, queued);
        const int64_t t0 = theClock().nowMs();
        QCOMPARE(FtClosePort(h), kFtOk);
        QCOMPARE(bus->script.closedAtMs, t0 + deadline + 150);
        QCOMPARE(clk.waits().size(), size_t(1)); // the pauses between queries are no fixed waits
    }

    // The second query fails, so draining stops there. The 150 ms wait still runs, and the result
    // is close's status.
    void closeStopsDrainingOnStatusFailure()
    {
        FtHandle h = openOne();
        QVERIFY(h);
        bus->script.txCounts = {5, 5, 5, 5, 5};
        bus->script.statusFailsAt = 1;
        QCOMPARE(FtClosePort(h), 0);
        QCOMPARE(bus->script.statusQueries, 2);
        QCOMPARE(clk.waits().size(), size_t(1));
    }

    // A null handle gives -1 from every call, and a null ID buffer lists nothing.
    void noHandle()
    {
        uint8_t buf[3] = {1, 2, 3};
        QCOMPARE(FtWrite(nullptr, buf, 3), -1);
        QCOMPARE(FtRead(nullptr, buf, 3), -1);
        QCOMPARE(FtSetCbusLines(nullptr, 0x0F, 0x80), -1);
        QCOMPARE(FtListPorts(50, nullptr), 0);
    }

    void crc32OfPortIds_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<uint>("crc");
        // "123456789" gives 0xCBF43926, the standard CRC-32 check value.
        QTest::newRow("check value") << QByteArray("123456789") << 0xCBF43926u;
        QTest::newRow("empty") << QByteArray() << 0u;
        QTest::newRow("serial") << QByteArray("A") << 0xD3D99E8Bu;
    }
    void crc32OfPortIds()
    {
        QFETCH(QByteArray, text);
        QFETCH(uint, crc);
        // The explicit length makes crc32 use exactly the array's bytes.
        QCOMPARE(crc32(std::string_view(text.constData(), size_t(text.size()))), crc);
    }
};

QTEST_GUILESS_MAIN(TestFt)
#include "test_ft.moc"
