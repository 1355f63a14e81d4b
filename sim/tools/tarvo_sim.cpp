// tarvo-sim: serves one simulated sensor as a sensor endpoint on TCP, so the tool (or a test)
// can talk to it as to an adapter with a sensor behind it.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/ProgramInfo.h"
#include "core/link/AdapterBackend.h"
#include "core/link/EndpointProtocol.h"
#include "sim/ExchangeFaults.h"
#include "sim/Sensor.h"

namespace {

// A printf format with three holes filled by printUsage: the exchange names, the fault kind names
// (both %s) and the late delay in ms (%d).
const char* kUsage =
    "Usage: tarvo-sim --listen HOST:PORT [options]\n"
    "Serves one simulated fork sensor as a sensor endpoint (loopback TCP).\n"
    "\n"
    "  --listen HOST:PORT  address to listen on (port 0 picks a free one)\n"
    "  --port-id N         port ID the adapter announces (default 2052063233)\n"
    "  --type N            adapter chip type it announces (default 5, FT232R)\n"
    "  --seed N            seed of the signal noise (default 1)\n"
    "  --covered           start with the fork covered\n"
    "  --line-timing       let every byte take its time on the line (ten bit times at the adapter's\n"
    "                      baud rate), as a real 2400-baud line does; answers otherwise come at once\n"
    "  --trace             print what reaches the adapter, with the time in ms, on standard output,\n"
    "                      and each change of the sensor's mode (\"mode configuration\")\n"
    "  --fault EXCHANGE:KIND[@N]\n"
    "                      misbehave at the N-th exchange of a kind (without @N: at every one);\n"
    "                      may be repeated\n"
    "  --help              show this text\n"
    "  --version           show the version\n"
    "\n"
    "EXCHANGE: %s.\n"
    "KIND: %s. A late answer comes %d ms later than usual; a cut\n"
    "ends the connection after half the answer (at a line change: right after it).\n"
    "\n"
    "Prints \"listening on HOST:PORT\" once ready. Serves one client at a time.\n";

void printUsage(FILE* to)
{
    // The arguments must stay in the order of the %s, %s and %d in kUsage.
    std::fprintf(to, kUsage, sim::exchangeNames().c_str(), sim::faultKindNames().c_str(), sim::kLateMs);
}

const char* modeName(sim::Mode mode)
{
    // Each listed Mode gets its name; a value outside these falls through to "unknown".
    switch (mode) {
    case sim::Mode::Operating: return "operating";
    case sim::Mode::Configuration: return "configuration";
    case sim::Mode::Update: return "update";
    case sim::Mode::Bootloader: return "bootloader";
    }
    return "unknown";
}

using Steady = std::chrono::steady_clock;
// Taken once at static initialization, so every traced time counts milliseconds since program
// start on the steady clock, unaffected by changes to the wall clock.
const Steady::time_point g_start = Steady::now();

int64_t nowMs()
{
    // Truncated to whole milliseconds.
    return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - g_start).count();
}

// Set only by --trace; trace and traceMode print nothing while it is false.
bool g_trace = false;

// One line per event the sensor's adapter sees: "<ms> <event>".
void trace(const char* event, const std::vector<uint8_t>& bytes)
{
    if (!g_trace)
        return;
    // For a write of EE F9 at 12 ms this prints "12 write EE F9"; the flush lets a reader of a
    // pipe see each line at once.
    std::printf("%lld %s", static_cast<long long>(nowMs()), event);
    for (uint8_t b : bytes)
        std::printf(" %02X", b);
    std::printf("\n");
    std::fflush(stdout);
}

// Bytes to go to the client as one kRead message once nowMs() reaches dueMs.
struct Pending {
    int64_t dueMs;
    std::vector<uint8_t> bytes;
};

// Serves one TCP client; the sensor, fault plan and CBUS direction and level bytes are references
// owned by main, so they outlive the session, while the line timing and pending answers start
// afresh with every connection.
class Session {
public:
    // The hello carries the port ID as four bytes, the chip type and the current pin levels;
    // traceMode(true) reports the sensor's mode at the start of every session, even if it did not
    // change.
    Session(int fd, sim::Sensor& sensor, sim::FaultPlan& faults, bool lineTiming, uint32_t portId, uint8_t type,
            uint8_t& directions, uint8_t& levels)
        : fd_(fd), sensor_(sensor), faults_(faults), lineTiming_(lineTiming), directions_(directions), levels_(levels)
    {
        traceMode(true);
        std::vector<uint8_t> hello;
        endpoint::putU32(hello, portId);
        hello.push_back(type);
        hello.push_back(pins());
        send(endpoint::kHello, hello);
    }

    // Serves until the client goes away.
    void run()
    {
        // Collects received bytes across recv calls, so a message split between two reads is
        // completed by the next; takeMessage removes only whole messages.
        std::vector<uint8_t> inbuf;
        while (open_) {
            deliverDue();
            // With nothing pending poll waits for input without limit; otherwise it wakes when the
            // first answer falls due, clamped to 0..1000 ms, e.g. due at 1050 with now at 1000
            // gives 50 ms.
            int wait = -1;
            if (!pending_.empty())
                wait = int(std::clamp<int64_t>(pending_.front().dueMs - nowMs(), 0, 1000));
            pollfd p{fd_, POLLIN, 0};
            const int r = ::poll(&p, 1, wait);
            // Timeout or EINTR loops back to deliverDue; any other poll error ends the session.
            if (r < 0 && errno != EINTR)
                return;
            if (r <= 0)
                continue;
            uint8_t buf[4096];
            // Zero means the client closed; EINTR and EAGAIN only retry.
            const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
                return;
            if (n < 0)
                continue;
            inbuf.insert(inbuf.end(), buf, buf + n);
            endpoint::Message m;
            // open_ is checked before each message because handling one can cut the connection.
            while (open_ && endpoint::takeMessage(inbuf, m))
                handle(m);
        }
    }

private:
    uint8_t pins() const
    {
        // Output lines (direction bit 1) show the level the tool set; input lines read high. E.g.
        // directions 0x3, levels 0x1: (0x1 & 0x3) | (0xC) = 0xD.
        return static_cast<uint8_t>(((levels_ & directions_) | (~directions_ & 0x0F)) & 0x0F);
    }

    void send(uint8_t kind, const std::vector<uint8_t>& payload)
    {
        // Loops until the whole encoded message is out; MSG_NOSIGNAL keeps a closed peer from
        // raising SIGPIPE, and any failure ends the session through open_.
        const std::vector<uint8_t> bytes = endpoint::encode(kind, payload);
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                open_ = false;
                return;
            }
            sent += size_t(n);
        }
    }

    void handle(const endpoint::Message& m)
    {
        switch (m.kind) {
        case endpoint::kWrite: {
            trace("write", m.payload);
            // The line echoes first; the sensor's answers follow after their delays. With line
            // timing each byte takes its ten bit times, on the way out and on the way back.
            const int64_t now = nowMs();
            // The echo leaves once the line is free. At 2400 baud byteMs_ is about 4.17, so three
            // bytes written at 100 ms on a free line finish at 112.5 and the echo is due at 113.
            const double start = std::max(double(now), lineFreeMs_);
            const double sent = start + double(m.payload.size()) * byteMs_;
            lineFreeMs_ = sent;
            // Without line timing the echo goes out directly; answers are still scheduled with
            // their own delays.
            if (byteMs_ > 0)
                schedule(int64_t(std::ceil(sent)), m.payload);
            else
                send(endpoint::kRead, m.payload);
            // Each byte goes to the sensor alone, stamped with when its ten bit times end: byte k
            // arrives at start + (k+1)·byteMs_, e.g. 104.17 rounded up to 105 for the first byte
            // above.
            for (size_t k = 0; k < m.payload.size(); ++k) {
                const int64_t arrived = byteMs_ > 0 ? int64_t(std::ceil(start + double(k + 1) * byteMs_)) : now;
                std::vector<sim::Reply> replies = sensor_.receive(m.payload[k], arrived);
                std::optional<sim::FaultKind> fault;
                // When the byte completed a frame, the fault plan is asked once, for that frame's
                // exchange.
                if (!sensor_.frames().empty()) {
                    fault = faults_.next(sim::exchangeOf(sensor_.frames().back()));
                    // An endpoint may serve for days: the frame is classified, none is kept.
                    sensor_.clearFrames();
                }
                // A cut sends half of this byte's answers and ends the session; the rest of the
                // written bytes never reach the sensor.
                if (fault == sim::FaultKind::Cut) {
                    cutAfterHalfOf(replies);
                    return;
                }
                for (sim::Reply& r : replies) {
                    // Other faults rewrite the answer's bytes; an answer left empty is dropped.
                    std::vector<uint8_t> bytes = fault ? sim::applyFault(*fault, std::move(r.bytes)) : std::move(r.bytes);
                    if (bytes.empty())
                        continue;
                    // An answer starts at the byte's arrival plus the sensor's delay, plus kLateMs
                    // for a late fault, but not before the line is free; lineFreeMs_ moves only
                    // while line timing is on.
                    const double begins = std::max(double(arrived + r.delayMs + (fault == sim::FaultKind::Late ? sim::kLateMs : 0)),
                                                   lineFreeMs_);
                    const double done = begins + double(bytes.size()) * byteMs_;
                    if (byteMs_ > 0)
                        lineFreeMs_ = done;
                    schedule(int64_t(std::ceil(done)), std::move(bytes));
                }
            }
            // Sends what is already due, such as zero-delay answers without line timing, before
            // reporting a mode change.
            deliverDue();
            traceMode();
            break;
        }
        case endpoint::kBitMode:
            trace("bitmode", m.payload);
            // The payload is mask then mode. In CBUS mode the mask's high nibble gives the
            // directions and the low nibble the levels, e.g. F7 gives directions 0xF and levels
            // 0x7, so pins() is 0x7; mode 0 makes every line an input; other modes leave both
            // unchanged.
            if (m.payload.size() >= 2) {
                if (m.payload[1] == kBitModeCbus) {
                    directions_ = static_cast<uint8_t>(m.payload[0] >> 4);
                    levels_ = static_cast<uint8_t>(m.payload[0] & 0x0F);
                } else if (m.payload[1] == 0) {
                    directions_ = 0;
                }
                sensor_.setCbus(pins(), nowMs());
            }
            // The fault plan counts every bitmode message as a line change, even one too short to
            // act on.
            traceMode();
            // The line change went out; the connection ends before the next one.
            if (faults_.next(sim::Exchange::Lines) == sim::FaultKind::Cut)
                cut();
            break;
        case endpoint::kGetPins:
            // A single byte of pin levels.
            send(endpoint::kPins, {pins()});
            break;
        case endpoint::kPurge:
            trace("purge", m.payload);
            break;
        case endpoint::kOpen:
            // Ten bit times a byte (start, eight data bits, stop) at the adapter's baud rate.
            if (lineTiming_ && m.payload.size() >= 4) {
                // The open payload begins with the baud rate; byteMs_ is set only under
                // --line-timing and a rate above zero, e.g. 2400 gives 10·1000/2400 ≈ 4.17 ms.
                const uint32_t baud = endpoint::getU32(m.payload.data());
                byteMs_ = baud > 0 ? 10.0 * 1000.0 / double(baud) : 0.0;
            }
            break;
        default:
            break;  // close: nothing for the sensor; unknown kinds are ignored
        }
    }

    // The connection ends: what the sensor had begun to answer is half on the line.
    void cutAfterHalfOf(const std::vector<sim::Reply>& replies)
    {
        // All answers are joined, then halved, rounding down: five bytes send two, a single byte
        // sends nothing.
        std::vector<uint8_t> answer;
        for (const sim::Reply& r : replies)
            answer.insert(answer.end(), r.bytes.begin(), r.bytes.end());
        answer.resize(answer.size() / 2);
        if (!answer.empty())
            send(endpoint::kRead, answer);
        cut();
    }

    void cut()
    {
        // Clearing open_ makes run return, after which main closes the socket.
        trace("cut", {});
        traceMode();
        open_ = false;
    }

    void traceMode(bool always = false)
    {
        // Remembers the last mode reported and prints only on a change unless always is set;
        // tracedMode_ is updated even when tracing is off.
        if (!always && sensor_.mode() == tracedMode_)
            return;
        tracedMode_ = sensor_.mode();
        if (!g_trace)
            return;
        std::printf("%lld mode %s\n", static_cast<long long>(nowMs()), modeName(tracedMode_));
        std::fflush(stdout);
    }

    // Raising due to the last entry's keeps pending_ sorted, so deliverDue need only look at the
    // front.
    void schedule(int64_t due, std::vector<uint8_t> bytes)
    {
        // Answers leave in the order the sensor gave them, never overtaking an earlier one.
        if (!pending_.empty())
            due = std::max(due, pending_.back().dueMs);
        pending_.push_back({due, std::move(bytes)});
    }

    void deliverDue()
    {
        // Stops early if a send failure closed the session.
        while (open_ && !pending_.empty() && pending_.front().dueMs <= nowMs()) {
            send(endpoint::kRead, pending_.front().bytes);
            pending_.erase(pending_.begin());
        }
    }

    int fd_;
    sim::Sensor& sensor_;
    sim::FaultPlan& faults_;
    bool lineTiming_;
    double byteMs_ = 0;      // a byte's time on the line; 0: answers come at once
    double lineFreeMs_ = 0;  // when the last byte put on the line has left it
    // The last mode reported by traceMode.
    sim::Mode tracedMode_ = sim::Mode::Operating;
    // Owned by main, so the CBUS state survives from one client to the next.
    uint8_t& directions_;
    uint8_t& levels_;
    std::vector<Pending> pending_;
    bool open_ = true;
};

bool parseNumber(const char* text, unsigned long max, unsigned long& out)
{
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts 0x hexadecimal and leading-zero octal; empty text, trailing characters,
    // overflow (errno) and values above max are rejected without touching out.
    const unsigned long v = std::strtoul(text, &end, 0);
    if (errno || !end || *end || end == text || v > max)
        return false;
    out = v;
    return true;
}

// The service must be numeric; the host may be empty for a wildcard address.
int listenOn(const std::string& host, const std::string& port, std::string& shown)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0 || !list)
        return -1;
    int fd = -1;
    // Tries each resolved address until one binds and listens; the backlog of 1 matches serving
    // one client at a time.
    for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
        const int s = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0)
            continue;
        // SO_REUSEADDR lets a restarted server bind a port still held by a closed connection.
        int one = 1;
        ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(s, a->ai_addr, a->ai_addrlen) != 0 || ::listen(s, 1) != 0) {
            ::close(s);
            continue;
        }
        fd = s;
    }
    ::freeaddrinfo(list);
    if (fd < 0)
        return -1;
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    char hostText[NI_MAXHOST] = {};
    char portText[NI_MAXSERV] = {};
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0
        && ::getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, hostText, sizeof hostText, portText,
                         sizeof portText, NI_NUMERICHOST | NI_NUMERICSERV) == 0)
        shown = std::string(hostText) + ":" + portText;
    // shown is overwritten with the bound numeric address, which reveals the real port when 0 was
    // asked for; if that lookup fails it keeps the caller's text.
    return fd;
}

} // namespace

int main(int argc, char** argv)
{
    std::string listen;
    // These defaults are the ones kUsage announces.
    unsigned long portId = 0x7A5F0001, type = kFtTypeFT232R, seed = 1;
    bool covered = false;
    bool lineTiming = false;
    sim::FaultPlan faults;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A value option matches only when an argument follows and, for numbers, it parses within
        // range; otherwise it falls to the "unknown or incomplete" error.
        const bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h") {
            printUsage(stdout);
            return 0;
        }
        if (a == "--version") {
            std::printf("tarvo-sim %s\n", kProgramVersion);
            return 0;
        }
        if (a == "--covered") {
            covered = true;
        } else if (a == "--trace") {
            g_trace = true;
        } else if (a == "--line-timing") {
            lineTiming = true;
        } else if (a == "--listen" && hasValue) {
            listen = argv[++i];
        } else if (a == "--port-id" && hasValue && parseNumber(argv[i + 1], 0xFFFFFFFFul, portId)) {
            ++i;
        } else if (a == "--type" && hasValue && parseNumber(argv[i + 1], 255, type)) {
            ++i;
        } else if (a == "--seed" && hasValue && parseNumber(argv[i + 1], 0xFFFFFFFFul, seed)) {
            ++i;
        } else if (a == "--fault" && hasValue) {
            std::string why;
            const std::optional<sim::ExchangeFault> fault = sim::parseExchangeFault(argv[++i], why);
            if (!fault) {
                std::fprintf(stderr, "tarvo-sim: bad --fault '%s': %s\n", argv[i], why.c_str());
                return 2;
            }
            faults.add(*fault);
        } else {
            std::fprintf(stderr, "tarvo-sim: unknown or incomplete option '%s'\n\n", a.c_str());
            printUsage(stderr);
            return 2;
        }
    }
    // rfind splits at the last colon, so "[::1]:0" gives host "[::1]" and port "0"; the brackets
    // are then stripped for getaddrinfo.
    const size_t colon = listen.rfind(':');
    if (listen.empty() || colon == std::string::npos) {
        std::fprintf(stderr, "tarvo-sim: --listen HOST:PORT is required\n\n");
        printUsage(stderr);
        return 2;
    }
    // Requiring more than two characters leaves a bare "[]" as it is.
    std::string host = listen.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    std::string shown = listen;
    const int server = listenOn(host, listen.substr(colon + 1), shown);
    if (server < 0) {
        std::fprintf(stderr, "tarvo-sim: cannot listen on %s: %s\n", listen.c_str(), std::strerror(errno));
        return 1;
    }
    // Ignoring SIGPIPE backs up MSG_NOSIGNAL, so a vanished client never kills the server.
    std::signal(SIGPIPE, SIG_IGN);
    // Printed only after listen succeeded, so a test reading this line can connect at once.
    std::printf("listening on %s\n", shown.c_str());
    std::fflush(stdout);

    // One sensor for the whole run: its state carries over between clients.
    sim::Sensor sensor(static_cast<uint32_t>(seed));
    sensor.setForkCovered(covered);
    uint8_t directions = 0, levels = 0;
    for (;;) {
        // A second client waits in the backlog until the current session returns.
        const int client = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            std::fprintf(stderr, "tarvo-sim: accept failed: %s\n", std::strerror(errno));
            return 1;
        }
        // TCP_NODELAY keeps the small one-message replies from being held back.
        int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        // A temporary Session serves until the client leaves or a cut, then the socket is closed.
        Session(client, sensor, faults, lineTiming, static_cast<uint32_t>(portId), static_cast<uint8_t>(type), directions,
                levels)
            .run();
        ::close(client);
    }
}
