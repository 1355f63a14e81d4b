// The endpoint adapter against the real tarvo-sim process and against endpoints that misbehave.
// These reads wait in real time, so silent cases use a short read time-out.
#include <QScopeGuard>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <numeric>
#include <thread>

#include "core/clock/Clock.h"
#include "core/link/EndpointBackend.h"
#include "core/link/EndpointProtocol.h"
#include "core/link/Ft.h"

using Bytes = std::vector<uint8_t>;

namespace {
using Steady = std::chrono::steady_clock;

// Wall-clock milliseconds since t on the steady clock. Used to bound how long a step really took,
// even when the adapter layer runs on a VirtualClock.
int64_t msSince(Steady::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - t).count();
}

int listenLoopback(uint16_t& port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    // getsockname reports the port in network byte order.
    port = ntohs(a.sin_port);
    return fd;
}

// Sends the whole buffer, looping because send may take only part of it, and gives up silently on
// an error or a closed peer. MSG_NOSIGNAL keeps a peer that already hung up from raising SIGPIPE
// and ending the test process.
void sendAll(int fd, const Bytes& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

// Builds the hello a fake endpoint opens with. The payload is the port ID written by putU32, the
// chip type byte, then the byte 0x0F, all wrapped by encode with kind kHello.
Bytes hello(uint32_t portId, uint8_t type)
{
    Bytes p;
    endpoint::putU32(p, portId);
    p.push_back(type);
    p.push_back(0x0F);
    return endpoint::encode(endpoint::kHello, p);
}

// Waits (bounded) for the next message of the given kind from the tool.
bool awaitKind(int fd, uint8_t kind, endpoint::Message& m, std::vector<uint8_t>& buf)
{
    // The whole wait is bounded at 3 s of wall time, however many chunks arrive.
    const auto start = Steady::now();
    while (msSince(start) < 3000) {
        // Messages already in buf are taken first, and each one of another kind is dropped.
        while (endpoint::takeMessage(buf, m))
            if (m.kind == kind)
                return true;
        // Polls in 100 ms slices so the deadline is rechecked even while the tool sends nothing.
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        uint8_t chunk[1024];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        // 0 means the tool closed the connection and a negative value is a receive error; either
        // way the kind can no longer arrive.
        if (n <= 0)
            return false;
        // buf belongs to the caller and survives between calls. A message split over several
        // receives, or a second message read along with the first, is therefore found on a later
        // pass or call.
        buf.insert(buf.end(), chunk, chunk + n);
    }
    return false;
}

// A thread that is joined however the test ends, so a failed check does not abort the program.
struct JoinedThread {
    std::thread thread;
    template <typename F>
    explicit JoinedThread(F f) : thread(std::move(f)) {}
    // Joins unless already joined. An early return from a failed QCOMPARE then still waits for the
    // thread instead of destroying a joinable std::thread, which would call std::terminate.
    ~JoinedThread()
    {
        if (thread.joinable())
            thread.join();
    }
};

// A one-connection endpoint on a thread, playing a scripted part.
class FakeEndpoint {
public:
    // Listening starts before the thread runs, so port() is valid once the constructor returns.
    // The thread waits up to 5 s for one connection, runs script on it and then closes it; with no
    // connection in time the script never runs.
    explicit FakeEndpoint(std::function<void(int fd)> script)
    {
        listener_ = listenLoopback(port_);
        // script is captured by value so it lives as long as the thread, and listener_ is already
        // set when the thread reads it.
        thread_ = std::thread([this, script] {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 5000) != 1)
                return;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                return;
            script(fd);
            ::close(fd);
        });
    }
    // Joins before closing the listener, so destruction blocks until the script returns or the 5 s
    // accept wait ends.
    ~FakeEndpoint()
    {
        thread_.join();
        ::close(listener_);
    }
    uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
};
} // namespace

// Runs one tarvo-sim process for the whole test case. Each test points the adapter layer at it, or
// at a FakeEndpoint, through a fresh EndpointBackend.
class TestEndpoint : public QObject {
    Q_OBJECT

    QProcess sim;
    VirtualClock clk;
    uint16_t simPort = 0;
    std::shared_ptr<EndpointBackend> backend;
    // The handle a test keeps open; cleanup closes it if the test ends before doing so.
    FtHandle h = nullptr;

    void use(uint16_t port, int readCapMs = 300)
    {
        backend = std::make_shared<EndpointBackend>("127.0.0.1", port);
        backend->setReadTimeoutCapMs(readCapMs);
        setAdapterBackends({backend});
    }
    // Writes frame, expects the same bytes back first as an echo, then reads up to n answer bytes.
    // A failed write or a wrong echo returns a fixed two-byte marker instead, so a failing
    // QCOMPARE shows which step went wrong. A silent endpoint gives an empty result.
    Bytes exchange(const Bytes& frame, int n)
    {
        if (FtWrite(h, frame.data(), int(frame.size())) != 0)
            return {0xBA, 0xD0};
        Bytes echo(frame.size());
        if (FtRead(h, echo.data(), int(echo.size())) != int(frame.size()) || echo != frame)
            return {0xEC, 0x40};
        Bytes answer(static_cast<size_t>(n));
        // A negative FtRead result is clamped to 0, giving an empty answer; a short read shrinks
        // the vector to the bytes that came.
        answer.resize(size_t(std::max(0, FtRead(h, answer.data(), n))));
        return answer;
    }

private slots:
    void initTestCase()
    {
        const QString program = qEnvironmentVariable("TARVO_BINARY_DIR") + "/tarvo-sim";
        sim.setProgram(program);
        sim.setArguments({"--listen", "127.0.0.1:0", "--seed", "3"});
        sim.start();
        QVERIFY2(sim.waitForStarted(5000), qPrintable(program));
        QVERIFY(sim.waitForReadyRead(5000));
        const QString line = QString::fromUtf8(sim.readLine()).trimmed();
        QVERIFY2(line.startsWith("listening on 127.0.0.1:"), qPrintable(line));
        // section(':', -1) keeps what follows the last colon; toUInt gives 0 for anything that is
        // not a number, and the next check rejects that.
        simPort = uint16_t(line.section(':', -1).toUInt());
        QVERIFY(simPort != 0);
    }
    void cleanupTestCase()
    {
        sim.kill();
        sim.waitForFinished(3000);
    }
    // Runs after every test, pass or fail. It closes a handle left open, removes all backends,
    // drops this test's backend and passes nullptr to setClock, so no later test sees a
    // VirtualClock set here.
    void cleanup()
    {
        if (h)
            FtClosePort(h);
        h = nullptr;
        setAdapterBackends({});
        backend.reset();
        setClock(nullptr);
    }

    void helpText()
    {
        QProcess p;
        p.start(sim.program(), {"--help"});
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().contains("--listen HOST:PORT"));
    }

    void listsAndOpensTheSimulatedAdapter()
    {
        use(simPort);
        uint32_t ids[50] = {};
        QCOMPARE(FtListPorts(50, ids), 1);
        QCOMPARE(ids[0], 0x7A5F0001u);
        h = FtOpenPort(0x7A5F0001, 2400);
        QVERIFY(h);
        QVERIFY(!FtOpenPort(0x7A5F0001, 2400));  // one handle at a time
    }

    // Read cap 1500 ms gives the sensor time to answer while the sequence runs in real time.
    void connectSequenceAndReadAll()
    {
        // The sensor times line 2 in real time, so this runs on the real clock (about 0.8 s).
        use(simPort, 1500);
        h = FtOpenPort(0x7A5F0001, 2400);
        QVERIFY(h);
        for (uint8_t select : {0x80, 0x40})
            QCOMPARE(FtSetCbusLines(h, 0x0F, select), 0);
        theClock().sleepMs(500);
        for (uint8_t select : {0x88, 0x44})
            QCOMPARE(FtSetCbusLines(h, 0x0F, select), 0);
        theClock().sleepMs(250);
        QCOMPARE(FtSetCbusLines(h, 0x0F, 0x80), 0);
        FtPurge(h, 3);
        theClock().sleepMs(50);
        QCOMPARE(exchange({0xEE, 0xF9, 0xE7}, 1), Bytes{0xE7});
        const Bytes block = exchange({1, 254, 255}, 140);
        QCOMPARE(block.size(), size_t(140));
        // The last byte is the low 8 bits of the sum of the first 139. For example, bytes summing
        // to 300 would need 44 in block[139].
        QCOMPARE(uint8_t(std::accumulate(block.begin(), block.begin() + 139, 0u) & 0xFF), block[139]);
        QCOMPARE(exchange({253, 253, 250}, 4), (Bytes{23, 2, 17, 42}));
        // Back to operating mode: the sensor falls silent.
        for (uint8_t select : {0x80, 0x40})
            QCOMPARE(FtSetCbusLines(h, 0x0F, select), 0);
        theClock().sleepMs(500);
        QCOMPARE(FtSetCbusLines(h, 0x0F, 0x44), 0);
        // A shorter cap for the read below that is expected to stay silent.
        backend->setReadTimeoutCapMs(200);
        // Empty means the echo came back but no answer followed; a broken echo would give the
        // marker bytes instead.
        QCOMPARE(exchange({0xEE, 0xF9, 0xE7}, 1), Bytes{});
    }

    // The read waits out its 200 ms cap on the VirtualClock, not in real time.
    void silentSensorTimesOutOnTheClock()
    {
        // A fresh clock, so nowMs below counts only this test's waits.
        clk = VirtualClock();
        setClock(&clk);
        use(simPort, 200);
        h = FtOpenPort(0x7A5F0001, 2400);
        QVERIFY(h);
        const auto start = Steady::now();
        QCOMPARE(exchange({1, 254, 255}, 140), Bytes{});  // operating mode: echo only
        QVERIFY(msSince(start) < 1500);
        // Virtual time advanced by exactly the 200 ms read cap over the whole exchange.
        QCOMPARE(clk.nowMs(), int64_t(200));
    }

    // Opens, uses and closes the simulated adapter twice over fresh backends, so the simulator
    // must accept a new connection after the first one is dropped.
    void servesAgainAfterDisconnect()
    {
        for (int round = 0; round < 2; ++round) {
            use(simPort);
            h = FtOpenPort(0x7A5F0001, 2400);
            QVERIFY(h);
            QCOMPARE(FtSetCbusLines(h, 0x0F, 0x80), 0);
            FtClosePort(h);
            h = nullptr;
            setAdapterBackends({});
            backend.reset();  // drops the connection
        }
    }

    // A port whose listener has closed refuses connections. Listing and opening must both fail
    // within a second of wall time.
    void refusedConnectionListsNothing()
    {
        uint16_t port = 0;
        const int fd = listenLoopback(port);
        ::close(fd);  // nobody listens there now
        use(port);
        const auto start = Steady::now();
        uint32_t ids[50] = {};
        QCOMPARE(FtListPorts(50, ids), 0);
        QVERIFY(!FtOpenPort(1, 2400));
        QVERIFY(msSince(start) < 1000);
    }

    // The fake accepts but never sends a hello and holds the connection up to 1 s. With a 200 ms
    // connect time-out, the listing must still report no adapter.
    void endpointWithoutHelloListsNothing()
    {
        FakeEndpoint ep([](int fd) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 1000);
        });
        use(ep.port());
        backend->setConnectTimeoutMs(200);
        uint32_t ids[50] = {};
        QCOMPARE(FtListPorts(50, ids), 0);
    }

    // The fake announces port 99 with chip type 6, a type the listing refuses.
    void otherChipTypeIsNotListed()
    {
        FakeEndpoint ep([](int fd) {
            sendAll(fd, hello(99, 6));
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, 1000);
        });
        use(ep.port());
        uint32_t ids[50] = {};
        QCOMPARE(FtListPorts(50, ids), 0);
        // Dropping the backend closes the connection, which wakes the fake's poll. Its thread,
        // joined when ep leaves scope, then ends without waiting out the full second.
        setAdapterBackends({});
        backend.reset();
    }

    // The fake mixes messages the adapter must skip with the echo and one answer byte: an unknown
    // kind sent before the hello, a 65535-byte payload of unknown kind, a hello too short to use,
    // and an empty message of unknown kind. The exchange must still see exactly the echo and 0xE7.
    void garbageAndOversizedMessagesAreSkipped()
    {
        FakeEndpoint ep([](int fd) {
            sendAll(fd, Bytes{'Z', 0, 2, 1, 2});  // unknown kind before the hello
            sendAll(fd, hello(77, kFtTypeFTX));
            std::vector<uint8_t> buf;
            endpoint::Message m;
            if (!awaitKind(fd, endpoint::kWrite, m, buf))
                return;
            sendAll(fd, endpoint::encode('X', Bytes(65535, 0xAA)));
            sendAll(fd, endpoint::encode(endpoint::kHello, Bytes{1}));  // too short: ignored
            // Echoes the adapter's write payload so the echo check in exchange passes.
            sendAll(fd, endpoint::encode(endpoint::kRead, m.payload));
            sendAll(fd, endpoint::encode('q', {}));
            sendAll(fd, endpoint::encode(endpoint::kRead, Bytes{0xE7}));
            // Holding the connection until kClose arrives lets FtClosePort finish against a live
            // endpoint.
            awaitKind(fd, endpoint::kClose, m, buf);
        });
        use(ep.port());
        h = FtOpenPort(77, 2400);
        QVERIFY(h);
        QCOMPARE(exchange({0xEE, 0xF9, 0xE7}, 1), Bytes{0xE7});
        QCOMPARE(FtClosePort(h), 0);
        h = nullptr;
    }

    // The fake echoes the write, sends 20 of the 140 bytes asked for, and closes once the script
    // returns. The read must fail with -1 rather than hand out the 20 bytes.
    void endpointClosingMidReadFails()
    {
        FakeEndpoint ep([](int fd) {
            sendAll(fd, hello(55, kFtTypeFT232R));
            std::vector<uint8_t> buf;
            endpoint::Message m;
            if (!awaitKind(fd, endpoint::kWrite, m, buf))
                return;
            sendAll(fd, endpoint::encode(endpoint::kRead, m.payload));
            sendAll(fd, endpoint::encode(endpoint::kRead, Bytes(20, 0x11)));
        });
        use(ep.port(), 5000);
        h = FtOpenPort(55, 2400);
        QVERIFY(h);
        const Bytes frame{1, 254, 255};
        QCOMPARE(FtWrite(h, frame.data(), 3), 0);
        Bytes buf(140);
        QCOMPARE(FtRead(h, buf.data(), 3), 3);
        const auto start = Steady::now();
        QCOMPARE(FtRead(h, buf.data(), 140), -1);
        // Returning under 4 s shows that the closed connection, not the 5000 ms cap, ended the
        // read.
        QVERIFY(msSince(start) < 4000);
        // The handle stays; it only reports failures now.
        QCOMPARE(FtWrite(h, frame.data(), 3), -2);
        QCOMPARE(FtRead(h, buf.data(), 3), -1);
        QCOMPARE(FtSetCbusLines(h, 0x0F, 0x80), -1);
        QCOMPARE(FtClosePort(h), 0);
        h = nullptr;
    }

    // The first connection announces 81 and is closed once the adapter sends kOpen; the second
    // announces 82 and stays until kClose. While the handle on 81 is held, listing finds nothing.
    // After the handle is closed, listing connects again and finds 82.
    void endpointGoneWhileOpenIsConnectedAgainAfterClosing()
    {
        uint16_t port = 0;
        const int listener = listenLoopback(port);
        QVERIFY(listener >= 0);
        // Declared before endpointSide, so it is destroyed after it: the thread is joined before
        // the listener closes.
        const auto closeListener = qScopeGuard([listener] { ::close(listener); });
        JoinedThread endpointSide([listener] {
            // The first connection ends once the adapter is open; the second announces another ID.
            for (uint32_t id : {81u, 82u}) {
                pollfd p{listener, POLLIN, 0};
                if (::poll(&p, 1, 5000) != 1)
                    return;
                const int fd = ::accept(listener, nullptr, nullptr);
                sendAll(fd, hello(id, kFtTypeFT232R));
                std::vector<uint8_t> buf;
                endpoint::Message m;
                awaitKind(fd, id == 81 ? endpoint::kOpen : endpoint::kClose, m, buf);
                ::close(fd);
            }
        });
        use(port, 1000);
        h = FtOpenPort(81, 2400);
        QVERIFY(h);
        uint8_t buf[4];
        QCOMPARE(FtRead(h, buf, 4), -1); // the endpoint went away
        uint32_t ids[50] = {};
        // With the handle still open, the listing reports no adapter.
        QCOMPARE(FtListPorts(50, ids), 0);
        FtClosePort(h);
        h = nullptr;
        // After the close, the listing connects again and reaches the second connection.
        QCOMPARE(FtListPorts(50, ids), 1);
        QCOMPARE(ids[0], 82u);
        h = FtOpenPort(82, 2400);
        QVERIFY(h);
        FtClosePort(h);
        h = nullptr;
    }

    void listingLeavesAnOpenAdapterToItsThread()
    {
        // A session reads on its own thread while another thread lists the adapters (as a second
        // session opening its adapter does): every byte must reach the reader, in order.
        constexpr int kChunks = 400;
        constexpr int kChunk = 50;
        FakeEndpoint ep([](int fd) {
            sendAll(fd, hello(66, kFtTypeFT232R));
            std::vector<uint8_t> buf;
            endpoint::Message m;
            if (!awaitKind(fd, endpoint::kOpen, m, buf))
                return;
            for (int c = 0; c < kChunks; ++c) {
                Bytes chunk(kChunk);
                for (int i = 0; i < kChunk; ++i)
                    chunk[size_t(i)] = uint8_t(c * kChunk + i);
                sendAll(fd, endpoint::encode(endpoint::kRead, chunk));
                // A 200 µs pause after every eighth chunk spreads the data over time, so listings
                // run while bytes are still arriving.
                if (c % 8 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            awaitKind(fd, endpoint::kClose, m, buf);
        });
        use(ep.port(), 3000);
        FtHandle reader = FtOpenPort(66, 2400);
        QVERIFY(reader);
        std::atomic<bool> done{false};
        Bytes got(size_t(kChunks * kChunk));
        // Stays -1 if the session thread never starts, so the final compare tells that apart from
        // a short read.
        int received = -1;
        JoinedThread session([&] {
            received = 0;
            while (received < int(got.size())) {
                // Reads at most 64 bytes and never past the end of got.
                const int n = FtRead(reader, got.data() + received, std::min(64, int(got.size()) - received));
                // A time-out (0) or a failure (-1) ends the loop; received stays short and the
                // compare below fails.
                if (n <= 0)
                    break;
                received += n;
                // A slow reader leaves bytes waiting on the connection for the listing to find.
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
            // done is atomic because this thread writes it while the main thread polls it.
            done = true;
        });
        int listings = 0;
        while (!done) {
            uint32_t ids[50] = {};
            // On failure QCOMPARE returns from the test; the JoinedThread destructor still joins
            // the session.
            QCOMPARE(FtListPorts(50, ids), 1);
            ++listings;
        }
        // Joined before received and got are checked; the destructor then finds nothing left to
        // join.
        session.thread.join();
        QVERIFY(listings > 0);
        QCOMPARE(received, int(got.size()));
        for (size_t i = 0; i < got.size(); ++i)
            QCOMPARE(got[i], uint8_t(i));
        // Sends the close the fake waits for, which lets its thread end.
        FtClosePort(reader);
    }
};

QTEST_GUILESS_MAIN(TestEndpoint)
#include "test_endpoint.moc"
