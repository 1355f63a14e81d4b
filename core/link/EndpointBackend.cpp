/*
 * Presents one adapter that another process plays over a TCP connection. EndpointBackend owns a
 * shared Connection. ensureConnected connects to it, with a pause after each failure, and waits
 * for the endpoint's hello; the adapter is listed only while that connection lives. open hands out
 * an EndpointDevice that shares the Connection: its calls become protocol messages through send,
 * and replies come in through pump, which passes each whole message to handle. Only one device may
 * be open at a time, marked by deviceOpen. generation lets a device tell that the connection was
 * made anew.
 */
#include "core/link/EndpointBackend.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <deque>

#include "core/clock/Clock.h"
#include "core/link/EndpointProtocol.h"

namespace {
using Steady = std::chrono::steady_clock;

// A misbehaving endpoint must not fill the memory with line bytes nobody reads.
constexpr size_t kMaxBuffered = 1u << 20;
// After a failed attempt, enumeration does not try again at once (it asks several times per list).
constexpr auto kRetryPause = std::chrono::milliseconds(500);

// Negative once t has passed; callers treat zero or less as expired.
int64_t msUntil(Steady::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t - Steady::now()).count();
}
} // namespace

// While its adapter is open, a connection belongs to the thread that uses the adapter; listing the
// adapters from another thread then only looks at the atomic fields and never reads the socket.
struct EndpointBackend::Connection {
    std::string host;
    uint16_t port = 0;
    // -1 while there is no connection; alive() tests only this.
    std::atomic<int> fd{-1};
    // Counts successful connections. A device records the value when it is made, so a handle from
    // before a reconnect no longer matches.
    std::atomic<int> generation{0};
    // An endpoint process on a busy machine (a station serving dozens of sensors) may take a while
    // to accept and say hello; waiting for it beats failing an adapter that is there.
    int connectTimeoutMs = 2000;
    // Negative means no cap; otherwise read() waits for the smaller of this and the device's own
    // time-out.
    int readTimeoutCapMs = -1;
    // Together with failedBefore, keeps connectNow from trying again within kRetryPause of the
    // last failure.
    Steady::time_point lastFailure{};
    bool failedBefore = false;

    // Received bytes that do not yet form a whole message; takeMessage consumes them from the
    // front.
    std::vector<uint8_t> inbuf;
    // Serial-line bytes from kRead messages that wait for read(). Once kMaxBuffered bytes are
    // held, further bytes are dropped.
    std::deque<uint8_t> rx;
    std::atomic<bool> helloSeen{false};
    std::atomic<uint32_t> portId{0};
    std::atomic<uint8_t> type{0};
    // All four CBUS bits read as set until a hello or a kPins reply reports them. pinsAnswered
    // lets getBitMode recognise a fresh reply.
    uint8_t pins = 0x0F;
    bool pinsAnswered = false;
    std::atomic<bool> deviceOpen{false};

    bool alive() const { return fd >= 0; }

    // Forgets partial input and the hello but keeps rx and generation; connectNow clears rx itself
    // when a new connection is made.
    void drop()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        inbuf.clear();
        helloSeen = false;
    }

    // Loops because the non-blocking socket may take only part of the bytes. On EAGAIN it polls
    // for room until one second after the start; EINTR retries. Any other result, including that
    // deadline passing or a send of 0 bytes, drops the connection and returns false.
    bool send(uint8_t kind, const std::vector<uint8_t>& payload = {})
    {
        if (fd < 0)
            return false;
        const std::vector<uint8_t> bytes = endpoint::encode(kind, payload);
        size_t sent = 0;
        const auto deadline = Steady::now() + std::chrono::milliseconds(1000);
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += size_t(n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && msUntil(deadline) > 0) {
                pollfd p{fd, POLLOUT, 0};
                ::poll(&p, 1, int(std::max<int64_t>(1, msUntil(deadline))));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            drop();
            return false;
        }
        return true;
    }

    void handle(const endpoint::Message& m)
    {
        switch (m.kind) {
        case endpoint::kHello:
            // The hello carries a 4-byte big-endian port ID, a type byte and a pin byte. A shorter
            // hello is ignored, so helloSeen stays false and the connect wait times out.
            if (m.payload.size() >= 6) {
                portId = endpoint::getU32(m.payload.data());
                type = m.payload[4];
                pins = m.payload[5] & 0x0F;
                helloSeen = true;
            }
            break;
        case endpoint::kRead: {
            // room is what is left under the cap; the min keeps it from going negative. For
            // example, with 1048570 bytes held and 10 arriving, room is 6 and 4 bytes are lost.
            const size_t room = kMaxBuffered - std::min(kMaxBuffered, rx.size());
            rx.insert(rx.end(), m.payload.begin(),
                      m.payload.begin() + static_cast<std::ptrdiff_t>(std::min(room, m.payload.size())));
            break;
        }
        case endpoint::kPins:
            if (!m.payload.empty()) {
                // Only the four CBUS bits are kept.
                pins = m.payload[0] & 0x0F;
                pinsAnswered = true;
            }
            break;
        default:
            break;  // unknown kinds are skipped by their length
        }
    }

    // Takes in what the endpoint sent, waiting up to waitMs for something; false once it is gone.
    bool pump(int waitMs)
    {
        if (fd < 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        // A negative wait becomes 0, which only checks without blocking.
        const int r = ::poll(&p, 1, std::max(0, waitMs));
        // A time-out counts as still connected; a failed poll counts as connected only on EINTR.
        if (r <= 0)
            return r == 0 || errno == EINTR;
        uint8_t buf[4096];
        // At most 4096 bytes per call, so callers that need more loop over pump.
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // A zero-length read means the endpoint closed the connection.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            drop();
            return false;
        }
        if (n > 0) {
            inbuf.insert(inbuf.end(), buf, buf + n);
            endpoint::Message m;
            // Handles every whole message now buffered; a partial tail stays in inbuf for the next
            // call.
            while (endpoint::takeMessage(inbuf, m))
                handle(m);
        }
        return true;
    }

    bool connectNow()
    {
        if (failedBefore && Steady::now() - lastFailure < kRetryPause)
            return false;
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        const std::string service = std::to_string(port);
        if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || !list) {
            fail();
            return false;
        }
        // Tries each resolved address in turn until one connects; setting fd ends the loop.
        for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
            // Non-blocking, so the connect can be bounded by connectTimeoutMs through poll.
            const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
            if (s < 0)
                continue;
            int ok = ::connect(s, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
            if (ok == EINPROGRESS) {
                pollfd p{s, POLLOUT, 0};
                // The socket turns writable when the connect finishes; SO_ERROR then gives its
                // outcome.
                if (::poll(&p, 1, connectTimeoutMs) == 1) {
                    socklen_t len = sizeof ok;
                    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &ok, &len) != 0)
                        ok = errno;
                } else {
                    ok = ETIMEDOUT;
                }
            }
            if (ok != 0) {
                ::close(s);
                continue;
            }
            // The messages are tiny; without this the kernel would hold one back and skew the waits.
            int one = 1;
            ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            fd = s;
        }
        ::freeaddrinfo(list);
        if (fd < 0) {
            fail();
            return false;
        }
        // The new generation makes every handle from the old connection stale. State left over
        // from that connection is cleared so it cannot leak into the new one.
        ++generation;
        inbuf.clear();
        rx.clear();
        helloSeen = false;
        deviceOpen = false;
        // The hello gets its own connectTimeoutMs, counted from the moment the socket connected.
        const auto deadline = Steady::now() + std::chrono::milliseconds(connectTimeoutMs);
        while (!helloSeen && fd >= 0 && msUntil(deadline) > 0)
            pump(int(msUntil(deadline)));
        // A connection that never says hello is closed and counted as a failure, so the next
        // attempt waits out kRetryPause.
        if (!helloSeen) {
            drop();
            fail();
            return false;
        }
        failedBefore = false;
        return true;
    }

    void fail()
    {
        failedBefore = true;
        lastFailure = Steady::now();
    }
};

namespace {
// An adapter handle over the shared connection. Each call checks current() first and fails once
// the connection is gone or was made anew.
class EndpointDevice : public AdapterDevice {
public:
    explicit EndpointDevice(std::shared_ptr<EndpointBackend::Connection> c)
        : c_(std::move(c)), generation_(c_->generation)
    {
    }
    // Clears the open mark only if the connection is still the one this handle was opened on.
    ~EndpointDevice() override
    {
        if (mine())
            c_->deviceOpen = false;
    }

    // The baud rate goes to the endpoint as a 4-byte big-endian kOpen payload.
    int setBaudRate(int baud) override
    {
        std::vector<uint8_t> p;
        endpoint::putU32(p, uint32_t(baud));
        return current() && c_->send(endpoint::kOpen, p) ? kFtOk : kFtFailure;
    }
    // Nothing is sent; these calls only report whether the handle is still live.
    int setDataCharacteristics(int, int, int) override { return current() ? kFtOk : kFtFailure; }
    int setFlowControl(int, uint8_t, uint8_t) override { return current() ? kFtOk : kFtFailure; }
    // Only the read time-out is kept, with negative values raised to 0.
    int setTimeouts(int readMs, int) override
    {
        readTimeoutMs_ = std::max(0, readMs);
        return current() ? kFtOk : kFtFailure;
    }
    int getStatus(uint32_t& rxQueue, uint32_t& txQueue, uint32_t& events) override
    {
        if (!current())
            return kFtFailure;
        // Takes in data that has already arrived, without waiting, so rxQueue is up to date.
        // Pumping can lose the connection, hence the second current() check.
        c_->pump(0);
        rxQueue = uint32_t(c_->rx.size());
        txQueue = 0;  // written bytes are on their way at once
        events = 0;
        return current() ? kFtOk : kFtFailure;
    }
    int write(const uint8_t* data, int count, int& written) override
    {
        written = 0;
        if (!current() || count < 0 || (count > 0 && !data))
            return kFtFailure;
        if (!c_->send(endpoint::kWrite, std::vector<uint8_t>(data, data + count)))
            return kFtFailure;
        written = count;
        return kFtOk;
    }
    // Copies bytes from rx and pumps for more until count is reached or the time-out passes, on
    // either the steady clock or the program clock. For example, a 1500 ms time-out with a 200 ms
    // cap waits at most 200 ms. A lost connection fails even after a partial read; a time-out
    // returns kFtOk with received below count.
    int read(uint8_t* buffer, int count, int& received) override
    {
        received = 0;
        if (count <= 0 || !buffer)
            return current() ? kFtOk : kFtFailure;
        int timeout = readTimeoutMs_;
        if (c_->readTimeoutCapMs >= 0)
            timeout = std::min(timeout, c_->readTimeoutCapMs);
        const int64_t deadline = theClock().nowMs() + timeout;
        const auto realDeadline = Steady::now() + std::chrono::milliseconds(timeout);
        bool lost = false;
        for (;;) {
            while (received < count && !c_->rx.empty() && current()) {
                buffer[received++] = c_->rx.front();
                c_->rx.pop_front();
            }
            if (received == count)
                return kFtOk;
            if (!current()) {
                lost = true;
                break;
            }
            const int64_t left = msUntil(realDeadline);
            if (left <= 0 || theClock().nowMs() >= deadline)
                break;
            if (!c_->pump(int(left)))
                lost = true;
        }
        if (lost)
            return kFtFailure;
        // The time-out passes on the program's clock too.
        theClock().waitUntil(deadline);
        return kFtOk;
    }
    int getBitMode(uint8_t& pins) override
    {
        if (!current())
            return kFtFailure;
        // Cleared before asking so that an earlier reply does not count. The wait for the answer
        // is at most one second.
        c_->pinsAnswered = false;
        if (!c_->send(endpoint::kGetPins))
            return kFtFailure;
        const auto deadline = Steady::now() + std::chrono::milliseconds(1000);
        while (!c_->pinsAnswered && current() && msUntil(deadline) > 0)
            c_->pump(int(msUntil(deadline)));
        if (!c_->pinsAnswered || !current())
            return kFtFailure;
        pins = c_->pins;
        return kFtOk;
    }
    int setBitMode(uint8_t mask, uint8_t mode) override
    {
        // Mask and mode go to the endpoint as the two payload bytes.
        return current() && c_->send(endpoint::kBitMode, {mask, mode}) ? kFtOk : kFtFailure;
    }
    int purge(int mask) override
    {
        if (!current())
            return kFtFailure;
        // Pumps first so that bytes which have already arrived land in rx and are cleared with it,
        // instead of showing up after the purge.
        c_->pump(0);
        if (!c_->send(endpoint::kPurge, {uint8_t(mask)}))
            return kFtFailure;
        // Only receive data is held locally; written bytes are never queued here.
        if (mask & kPurgeRx)
            c_->rx.clear();
        return kFtOk;
    }
    int close() override
    {
        if (current())
            c_->send(endpoint::kClose);
        // Also when the endpoint went away meanwhile: the connection may be made anew now.
        if (mine())
            c_->deviceOpen = false;
        return kFtOk;
    }

private:
    // A handle belongs to the connection it was opened on; after a reconnect it is dead. No
    // reconnect happens while the handle is open, so the generation stays the handle's until then.
    bool mine() const { return c_->generation == generation_; }
    bool current() const { return mine() && c_->alive(); }

    std::shared_ptr<EndpointBackend::Connection> c_;
    int generation_;
    // 1500 ms until setTimeouts changes it.
    int readTimeoutMs_ = 1500;
};
} // namespace

EndpointBackend::EndpointBackend(std::string host, uint16_t port) : conn_(std::make_shared<Connection>())
{
    conn_->host = std::move(host);
    conn_->port = port;
}

// Devices still hold the Connection, but with the socket closed their calls fail.
EndpointBackend::~EndpointBackend() { conn_->drop(); }

void EndpointBackend::setReadTimeoutCapMs(int ms) { conn_->readTimeoutCapMs = ms; }
// At least 1 ms.
void EndpointBackend::setConnectTimeoutMs(int ms) { conn_->connectTimeoutMs = std::max(1, ms); }

// Never reconnects while a device is open, since that would strand its handle. Otherwise it first
// notices a closed peer, then either trusts a live connection's hello or tries connectNow, which
// is subject to the retry pause.
bool EndpointBackend::ensureConnected()
{
    if (conn_->deviceOpen)
        return conn_->alive() && conn_->helloSeen;
    // Notices an endpoint that went away since the last look.
    if (conn_->alive())
        conn_->pump(0);
    if (conn_->alive())
        return conn_->helloSeen;
    return conn_->connectNow();
}

int EndpointBackend::deviceCount(int& count)
{
    // Always reports kFtOk; an unreachable endpoint shows up as a count of 0.
    count = ensureConnected() ? 1 : 0;
    return kFtOk;
}

// Does not connect; this relies on deviceCount having done so. The serial is "EP" followed by the
// decimal port ID.
int EndpointBackend::deviceInfo(int index, AdapterInfo& info)
{
    if (index != 0 || !conn_->alive() || !conn_->helloSeen)
        return kFtFailure;
    info.type = conn_->type;
    info.serial = "EP" + std::to_string(conn_->portId);
    info.description = "Sensor endpoint " + conn_->host + ":" + std::to_string(conn_->port);
    return kFtOk;
}

int EndpointBackend::portId(int index, uint32_t& id)
{
    if (index != 0 || !conn_->alive() || !conn_->helloSeen)
        return kFtFailure;
    id = conn_->portId;
    return kFtOk;
}

std::unique_ptr<AdapterDevice> EndpointBackend::open(int index, int& status)
{
    status = kFtFailure;
    // A second open fails while a device is open.
    if (index != 0 || !ensureConnected() || conn_->deviceOpen)
        return nullptr;
    conn_->deviceOpen = true;
    // The new handle does not see bytes that arrived before it was opened.
    conn_->rx.clear();
    status = kFtOk;
    return std::make_unique<EndpointDevice>(conn_);
}
