/*
 * Simulates the USB serial adapter layer for tests and a demo. SimBackend owns one State per
 * adapter: index 0 is wired to the sensor, and extras have nothing behind them. open hands out a
 * SimDevice that shares that State. Line time runs in ticks of 1/1152 ms: each written byte takes
 * a byte time, comes back as echo and goes to the sensor, whose replies are scheduled after it
 * into rx, kept sorted by tick. Reads take what has arrived by the shared clock and wait at most
 * once, and each driver call is appended, with the clock time, to a wire log shared by all
 * adapters.
 */
#include "sim/SimBackend.h"

#include <algorithm>
#include <cstdio>

#include "core/clock/Clock.h"

namespace {
// Line time in ticks of 1/1152 ms: a byte is a whole number of ticks at the usual baud rates
// (2400 baud: 4800 ticks), so long transfers add up without rounding drift.
constexpr int64_t kTicksPerMs = 1152;

// Rounds positive ticks up to whole ms: 1200 ticks is 2 ms, so no byte counts as arrived before it
// has.
int64_t ceilMs(int64_t ticks) { return ticks <= 0 ? ticks / kTicksPerMs : (ticks + kTicksPerMs - 1) / kTicksPerMs; }

// Each byte becomes a space and two hex digits: {0x0A, 0xFF} gives " 0A FF".
std::string hexBytes(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, " %02X", b);
        s += buf;
    }
    return s;
}
} // namespace

// One line per event; a read shows the bytes received over the bytes asked for, then the bytes
// themselves.
std::string WireEvent::text() const
{
    char buf[64];
    switch (kind) {
    case Open:
        std::snprintf(buf, sizeof buf, "open %d", value);
        return buf;
    case Close:
        return "close";
    case Write:
        return "write" + hexBytes(bytes);
    case Read:
        std::snprintf(buf, sizeof buf, "read %zu/%d", bytes.size(), value);
        return buf + hexBytes(bytes);
    case Purge:
        std::snprintf(buf, sizeof buf, "purge %d", value);
        return buf;
    case SetBitMode:
        return "bitmode" + hexBytes(bytes);
    case GetBitMode:
        std::snprintf(buf, sizeof buf, "pins %02X", value);
        return buf;
    case Baud:
        std::snprintf(buf, sizeof buf, "baud %d", value);
        return buf;
    case Timeouts:
        std::snprintf(buf, sizeof buf, "timeouts %d", value);
        return buf;
    }
    return {};
}

// Per-adapter state, shared through shared_ptr by the backend and any open SimDevice, so a backend
// setter affects an open handle at once.
struct SimBackend::State {
    std::shared_ptr<sim::Sensor> sensor;  // null: nothing behind the line
    std::shared_ptr<std::vector<WireEvent>> wire;
    uint32_t type = kFtTypeFT232R;
    uint32_t portId = 0;
    bool open = false;
    bool unplugged = false;
    bool lineTiming = false;
    bool echo = true;
    int baud = 9600;
    int readTimeoutMs = 1500;
    uint8_t directions = 0;
    uint8_t outLevels = 0;
    struct Arrival {
        int64_t tick;
        uint8_t byte;
    };
    std::vector<Arrival> rx;  // ordered by arrival
    // txFree is the tick at which the line finishes its last written byte; answerFree is the tick
    // of the sensor's last scheduled reply byte, so replies never overlap.
    int64_t txFree = 0;
    int64_t answerFree = 0;

    void log(WireEvent::Kind kind, std::vector<uint8_t> bytes, int value)
    {
        WireEvent e;
        e.kind = kind;
        e.bytes = std::move(bytes);
        e.value = value;
        e.atMs = theClock().nowMs();
        wire->push_back(std::move(e));
    }
    int64_t byteTicks() const
    {
        // Ten bit times per byte: at 9600 baud, 10 * 1000 * 1152 / 9600 = 1200 ticks. Without line
        // timing every byte takes no time.
        if (!lineTiming || baud <= 0)
            return 0;
        return 10 * 1000 * kTicksPerMs / baud;
    }
    // Inputs float high; outputs show the level the adapter drives.
    uint8_t pins() const
    {
        return static_cast<uint8_t>(((outLevels & directions) | (~directions & 0x0F)) & 0x0F);
    }
    void arrive(int64_t tick, uint8_t byte)
    {
        // upper_bound places a byte after any with the same tick, so equal arrivals keep the order
        // they were scheduled in.
        auto at = std::upper_bound(rx.begin(), rx.end(), tick,
                                   [](int64_t t, const Arrival& a) { return t < a.tick; });
        rx.insert(at, {tick, byte});
    }
    // Copies arrived bytes into buffer from position received on, up to count, and returns the new
    // total.
    int takeArrived(uint8_t* buffer, int count, int received)
    {
        const int64_t now = theClock().nowMs() * kTicksPerMs;
        size_t n = 0;
        while (n < rx.size() && received < count && rx[n].tick <= now)
            buffer[received++] = rx[n++].byte;
        rx.erase(rx.begin(), rx.begin() + static_cast<std::ptrdiff_t>(n));
        return received;
    }
};

namespace {
class SimDevice : public AdapterDevice {
public:
    explicit SimDevice(std::shared_ptr<SimBackend::State> s) : s_(std::move(s)) {}
    // Dropping a handle frees the adapter for the next open, without a close event in the log.
    ~SimDevice() override
    {
        if (s_->open)
            s_->open = false;
    }

    int setBaudRate(int baud) override
    {
        if (s_->unplugged)
            return kFtFailure;
        s_->baud = baud;
        s_->log(WireEvent::Baud, {}, baud);
        return kFtOk;
    }
    int setDataCharacteristics(int, int, int) override { return s_->unplugged ? kFtFailure : kFtOk; }
    int setFlowControl(int, uint8_t, uint8_t) override { return s_->unplugged ? kFtFailure : kFtOk; }
    int setTimeouts(int readMs, int) override
    {
        if (s_->unplugged)
            return kFtFailure;
        // A negative time-out becomes zero, so read then takes only what has already arrived.
        s_->readTimeoutMs = std::max(0, readMs);
        s_->log(WireEvent::Timeouts, {}, readMs);
        return kFtOk;
    }
    int getStatus(uint32_t& rxQueue, uint32_t& txQueue, uint32_t& events) override
    {
        if (s_->unplugged)
            return kFtFailure;
        const int64_t now = theClock().nowMs() * kTicksPerMs;
        rxQueue = static_cast<uint32_t>(std::count_if(s_->rx.begin(), s_->rx.end(),
                                                      [now](const auto& a) { return a.tick <= now; }));
        // Written bytes count as sent: a queue that drains only as time passes would never drain
        // for a caller polling without waiting.
        txQueue = 0;
        events = 0;
        return kFtOk;
    }
    int write(const uint8_t* data, int count, int& written) override
    {
        written = 0;
        if (s_->unplugged)
            return kFtFailure;
        if (count < 0 || (count > 0 && !data))
            return kFtFailure;
        std::vector<uint8_t> bytes(data, data + count);
        s_->log(WireEvent::Write, bytes, count);
        // Bytes go out back to back: each ends one byte time after the later of now and the
        // previous byte. Example at 9600 baud from time 0: the byte ends at tick 1200, and the
        // sensor sees it at 2 ms. A reply with a 20 ms delay starts at tick 1200 + 23040, so its
        // first byte arrives at 25440.
        const int64_t step = s_->byteTicks();
        const int64_t now = theClock().nowMs() * kTicksPerMs;
        for (uint8_t b : bytes) {
            const int64_t end = std::max(now, s_->txFree) + step;
            s_->txFree = end;
            // Half-duplex: the byte comes back while it is being sent.
            if (s_->echo)
                s_->arrive(end, b);
            if (!s_->sensor)
                continue;
            for (const sim::Reply& r : s_->sensor->receive(b, ceilMs(end))) {
                // answerFree queues a second reply behind the first instead of interleaving the
                // two.
                int64_t t = std::max(end + int64_t(r.delayMs) * kTicksPerMs, s_->answerFree);
                for (uint8_t a : r.bytes) {
                    t += step;
                    s_->arrive(t, a);
                }
                s_->answerFree = t;
            }
        }
        written = count;
        return kFtOk;
    }
    int read(uint8_t* buffer, int count, int& received) override
    {
        received = 0;
        if (s_->unplugged)
            return kFtFailure;
        if (count <= 0 || !buffer)
            return kFtOk;
        // Example: count 4 with 1 byte taken and 5 waiting makes index 2 the completing byte. If
        // it lands after the deadline, the read waits the full time-out and returns what arrived
        // by then.
        const int64_t deadline = theClock().nowMs() + s_->readTimeoutMs;
        received = s_->takeArrived(buffer, count, received);
        if (received < count) {
            // Everything that will arrive is scheduled already: one wait, for the byte that
            // completes the read, or for the time-out when it comes too late.
            const size_t completing = size_t(count - received - 1);
            const bool inTime = completing < s_->rx.size() && ceilMs(s_->rx[completing].tick) <= deadline;
            theClock().waitUntil(inTime ? ceilMs(s_->rx[completing].tick) : deadline);
            received = s_->takeArrived(buffer, count, received);
        }
        s_->log(WireEvent::Read, std::vector<uint8_t>(buffer, buffer + received), count);
        return kFtOk;
    }
    int getBitMode(uint8_t& pins) override
    {
        if (s_->unplugged)
            return kFtFailure;
        pins = s_->pins();
        s_->log(WireEvent::GetBitMode, {}, pins);
        return kFtOk;
    }
    int setBitMode(uint8_t mask, uint8_t mode) override
    {
        if (s_->unplugged)
            return kFtFailure;
        s_->log(WireEvent::SetBitMode, {mask, mode}, mask);
        if (mode == kBitModeCbus) {
            s_->directions = static_cast<uint8_t>(mask >> 4);
            s_->outLevels = static_cast<uint8_t>(mask & 0x0F);
        } else if (mode == 0) {
            s_->directions = 0;
        }
        if (s_->sensor)
            s_->sensor->setCbus(s_->pins(), theClock().nowMs());
        return kFtOk;
    }
    int purge(int mask) override
    {
        if (s_->unplugged)
            return kFtFailure;
        s_->log(WireEvent::Purge, {}, mask);
        // Only the receive flag acts here; written bytes are already scheduled.
        if (mask & kPurgeRx) {
            // Only what has arrived is in the adapter; later answers are still on their way.
            const int64_t now = theClock().nowMs() * kTicksPerMs;
            s_->rx.erase(std::remove_if(s_->rx.begin(), s_->rx.end(),
                                        [now](const auto& a) { return a.tick <= now; }),
                         s_->rx.end());
        }
        return kFtOk;
    }
    int close() override
    {
        // A second close fails.
        if (!s_->open)
            return kFtFailure;
        s_->open = false;
        s_->log(WireEvent::Close, {}, 0);
        return kFtOk;
    }

private:
    std::shared_ptr<SimBackend::State> s_;
};
} // namespace

SimBackend::SimBackend(std::shared_ptr<sim::Sensor> sensor, uint32_t portId, uint32_t type)
    : sensor_(std::move(sensor)), wire_(std::make_shared<std::vector<WireEvent>>())
{
    auto s = std::make_shared<State>();
    s->sensor = sensor_;
    s->wire = wire_;
    s->type = type;
    s->portId = portId;
    states_.push_back(std::move(s));
}

SimBackend::~SimBackend() = default;

// Extra adapters have no sensor, so writes there only echo, and their events go into the same wire
// log.
void SimBackend::addExtraDevice(uint32_t type, uint32_t portId)
{
    auto s = std::make_shared<State>();
    s->wire = wire_;
    s->type = type;
    s->portId = portId;
    states_.push_back(std::move(s));
}

// Maps a caller's index into states_; with adapter 0 unplugged, index 0 reaches the first extra.
// An index out of range gives -1.
int SimBackend::visibleIndex(int index) const
{
    if (index < 0)
        return -1;
    // An unplugged sensor adapter is gone from the bus; the extras move up.
    const int i = states_[0]->unplugged ? index + 1 : index;
    return i < static_cast<int>(states_.size()) ? i : -1;
}

int SimBackend::deviceCount(int& count)
{
    count = static_cast<int>(states_.size()) - (states_[0]->unplugged ? 1 : 0);
    return kFtOk;
}

int SimBackend::deviceInfo(int index, AdapterInfo& info)
{
    const int i = visibleIndex(index);
    if (i < 0)
        return kFtFailure;
    const State& s = *states_[static_cast<size_t>(i)];
    info.type = s.type;
    char serial[16];
    // Port 0x1A gives the serial SIM0000001A.
    std::snprintf(serial, sizeof serial, "SIM%08X", s.portId);
    info.serial = serial;
    info.description = s.sensor ? "Simulated sensor" : "Simulated adapter";
    info.simulated = true;
    return kFtOk;
}

int SimBackend::portId(int index, uint32_t& id)
{
    const int i = visibleIndex(index);
    if (i < 0)
        return kFtFailure;
    id = states_[static_cast<size_t>(i)]->portId;
    return kFtOk;
}

std::unique_ptr<AdapterDevice> SimBackend::open(int index, int& status)
{
    status = kFtFailure;
    const int i = visibleIndex(index);
    if (i < 0)
        return nullptr;
    auto& s = states_[static_cast<size_t>(i)];
    // Like the vendor driver: one handle per adapter at a time.
    if (s->unplugged || s->open)
        return nullptr;
    // Clearing the queue and the line times keeps bytes from an earlier session from arriving
    // after the open.
    s->open = true;
    s->rx.clear();
    s->txFree = 0;
    s->answerFree = 0;
    s->log(WireEvent::Open, {}, index);
    status = kFtOk;
    return std::make_unique<SimDevice>(s);
}

void SimBackend::setLineTiming(bool on)
{
    // Line timing and echo apply to every adapter, while unplugging affects adapter 0 only.
    for (auto& s : states_)
        s->lineTiming = on;
}

void SimBackend::setUnplugged(bool unplugged) { states_[0]->unplugged = unplugged; }

void SimBackend::setEcho(bool on)
{
    for (auto& s : states_)
        s->echo = on;
}

// These report adapter 0 only.
bool SimBackend::isOpen() const { return states_[0]->open; }
uint8_t SimBackend::pins() const { return states_[0]->pins(); }
int SimBackend::baudRate() const { return states_[0]->baud; }

const std::vector<WireEvent>& SimBackend::wire() const { return *wire_; }
void SimBackend::clearWire() { wire_->clear(); }

// Payloads of every Write event, in log order.
std::vector<std::vector<uint8_t>> SimBackend::writes() const
{
    std::vector<std::vector<uint8_t>> out;
    for (const WireEvent& e : *wire_)
        if (e.kind == WireEvent::Write)
            out.push_back(e.bytes);
    return out;
}

std::shared_ptr<SimBackend> makeDemoAdapter()
{
    // Sensor with the default seed behind adapter 0, with real byte times so transfers take clock
    // time.
    auto simulated = std::make_shared<SimBackend>(std::make_shared<sim::Sensor>());
    simulated->setLineTiming(true);
    return simulated;
}
