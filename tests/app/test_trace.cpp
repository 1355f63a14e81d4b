// The update trace: one log line per transfer, result codes of the adapter layer, and the byte the
// sensor actually answered handed back to the firmware update.
#include <QLoggingCategory>
#include <QtTest>
#include <deque>
#include <functional>

#include "support/Bench.h"

namespace {
// An adapter whose line carries exactly what the test queues, and which can fail on demand.
class FakeDevice : public AdapterDevice {
public:
    // Reads take bytes from the front; getStatus reports how many remain.
    std::deque<uint8_t> incoming;
    int readStatus = kFtOk;
    int writeStatus = kFtOk;
    int takeAtMost = -1; // bytes a write takes (-1: all)
    int silentReads = 0; // the first reads that time out with nothing
    std::vector<std::vector<uint8_t>> written; // what each write offered
    std::vector<int> readSizes;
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
        // The status returned is writeStatus whatever was taken; written records the whole offer
        // even when less was taken.
        taken = takeAtMost < 0 ? count : std::min(count, takeAtMost);
        written.emplace_back(data, data + std::max(count, 0));
        return writeStatus;
    }
    int read(uint8_t* buffer, int count, int& received) override
    {
        // The request size is recorded and onRead runs before any failure or byte delivery, so
        // onRead sees the state at the time of the read.
        readSizes.push_back(count);
        if (onRead)
            onRead();
        received = 0;
        if (readStatus != kFtOk)
            return readStatus;
        // Each silent read succeeds with nothing, like a time-out.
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
        // All four CBUS lines always read high.
        pins = 0x0F;
        return kFtOk;
    }
    int setBitMode(uint8_t, uint8_t) override { return kFtOk; }
    int purge(int) override { return kFtOk; }
    int close() override { return kFtOk; }
};

using Bytes = std::vector<uint8_t>;
} // namespace

// Lets Bytes serve as a QTest data column.
Q_DECLARE_METATYPE(Bytes)

class TestTrace : public QObject {
    Q_OBJECT
private slots:
    // Result 0 when all is taken, -1 for a failure with all taken, -2 whenever fewer bytes were
    // taken than offered, even if the write also failed.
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
        Bench bench;
        TForm1& form = bench.start();
        // Clearing the log leaves only this call's lines to compare.
        form.clearLog();
        FakeDevice dev;
        dev.writeStatus = writeStatus;
        dev.takeAtMost = takeAtMost;
        const uint8_t bytes[] = {0x01, 0x0A, 0xFE, 0xFF};
        QCOMPARE(form.TraceSend(QStringLiteral("Block 1 of 104"), &dev, bytes, 4), result);
        // One write attempt whatever the result: nothing is retried.
        QCOMPARE(dev.written.size(), size_t(1));
        QVERIFY(dev.written[0] == (Bytes{0x01, 0x0A, 0xFE, 0xFF}));
        // Only the label reaches the log; the bytes do not.
        QCOMPARE(bench.log(), QStringList{QStringLiteral("Block 1 of 104")});
    }

    void sendWithoutAdapterStillLogs()
    {
        Bench bench;
        TForm1& form = bench.start();
        form.clearLog();
        const uint8_t bytes[] = {0xAA};
        // With no device the call fails with -1 but still logs its label.
        QCOMPARE(form.TraceSend(QStringLiteral("Connection establishment"), nullptr, bytes, 1), -1);
        QCOMPARE(bench.log(), QStringList{QStringLiteral("Connection establishment")});
    }

    void unpluggedAdapterFailsEveryTransfer()
    {
        Bench bench;
        TForm1& form = bench.start();
        bench.selectAdapter();
        QVERIFY(form.ensurePort());
        form.clearLog();
        // Unplugging after the port is open leaves a handle whose every call fails.
        bench.backend->setUnplugged(true);
        FtHandle h = linkState().handle;
        const uint8_t bytes[] = {0x55, 0xAA};
        // Nothing was taken: the short write outranks the failure.
        QCOMPARE(form.TraceSend(QStringLiteral("a"), h, bytes, 2), -2);
        // Nothing arrived, so the pair fails and the byte expected below keeps its value.
        QCOMPARE(form.TraceReceivePair(QStringLiteral("b"), h, 0xA3, 0x00), -1);
        uint8_t expected = 0x00;
        QCOMPARE(form.TraceReceiveByte(QStringLiteral("c"), h, expected), -1);
        QCOMPARE(expected, uint8_t(0x00));
        QCOMPARE(bench.log(), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    }

    void sentBytesGoToTheTraceCategoryOnly()
    {
        Bench bench;
        TForm1& form = bench.start();
        form.clearLog();
        // Enables debug output of the tarvo.trace category; each ignoreMessage expects its line,
        // and the test fails if it never appears.
        QLoggingCategory::setFilterRules(QStringLiteral("tarvo.trace.debug=true"));
        FakeDevice dev;
        const uint8_t bytes[] = {0x0A, 0xFE, 0x00};
        // The label followed by the bytes in lowercase hex.
        QTest::ignoreMessage(QtDebugMsg, "Block 2 of 104 0a fe 00");
        form.TraceSend(QStringLiteral("Block 2 of 104"), &dev, bytes, 3);
        dev.incoming = {0xA3};
        QTest::ignoreMessage(QtDebugMsg, "Answer a3");
        uint8_t expected = 0x00;
        form.TraceReceiveByte(QStringLiteral("Answer"), &dev, expected);
        // A pair whose first byte never came: only the byte that did arrive is traced.
        dev.incoming = {0xA3};
        // One empty read before the 0xA3 makes the first byte of the pair go missing.
        dev.silentReads = 1;
        QTest::ignoreMessage(QtDebugMsg, "Connection a3");
        QCOMPARE(form.TraceReceivePair(QStringLiteral("Connection"), &dev, 0xA3, 0x00), -1);
        // Restores the default rules so the trace category is quiet again.
        QLoggingCategory::setFilterRules(QString());
        QCOMPARE(bench.log(), (QStringList{QStringLiteral("Block 2 of 104"), QStringLiteral("Answer"),
                                           QStringLiteral("Connection")}));
    }

    void receivePairComparesBothBytes_data()
    {
        QTest::addColumn<Bytes>("incoming");
        QTest::addColumn<int>("readStatus");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("result");
        // Nothing received fails even when zeros are expected, so missing bytes are never taken
        // for zeros.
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
        Bench bench;
        TForm1& form = bench.start();
        form.clearLog();
        FakeDevice dev;
        dev.incoming.assign(incoming.begin(), incoming.end());
        dev.readStatus = readStatus;
        QStringList logAtReads;
        dev.onRead = [&] { logAtReads << bench.log().join(QLatin1Char('|')); };
        QCOMPARE(form.TraceReceivePair(QStringLiteral("Connection"), &dev, uint8_t(first), uint8_t(second)),
                 result);
        // Two single-byte reads, both before the label appears.
        QCOMPARE(dev.readSizes, (std::vector<int>{1, 1}));
        // logAtReads holds an empty log at both reads: the label is logged only after receiving.
        QCOMPARE(logAtReads, (QStringList{QString(), QString()}));
        QCOMPARE(bench.log(), QStringList{QStringLiteral("Connection")});
    }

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
        // The caller's byte is overwritten by whatever arrived, right or wrong; with nothing
        // received, or a failed read, it stays as it was.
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
        Bench bench;
        TForm1& form = bench.start();
        form.clearLog();
        FakeDevice dev;
        dev.incoming.assign(incoming.begin(), incoming.end());
        dev.readStatus = readStatus;
        QStringList logAtReads;
        dev.onRead = [&] { logAtReads << bench.log().join(QLatin1Char('|')); };
        uint8_t value = static_cast<uint8_t>(expected);
        QCOMPARE(form.TraceReceiveByte(QStringLiteral("Wait for block programming:"), &dev, value), result);
        QCOMPARE(int(value), after);
        // A single one-byte read, whatever the outcome.
        QCOMPARE(dev.readSizes, std::vector<int>{1});
        QCOMPARE(logAtReads, QStringList{QString()});
        QCOMPARE(bench.log(), QStringList{QStringLiteral("Wait for block programming:")});
    }
};

QTEST_MAIN(TestTrace)
#include "test_trace.moc"
