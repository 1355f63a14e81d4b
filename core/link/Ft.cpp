/*
 * Free functions over adapters(). enumerate lists backend devices and keeps FT232R and FTX types
 * that report a port ID; listing and opening both hold one mutex. FtOpenPort picks an adapter by
 * port ID and occurrence, opens it and sets its line. It returns a raw pointer the caller owns
 * until FtClosePort, which waits for the transmit queue, then closes and deletes the handle. The
 * remaining calls turn device status into the kFt result codes.
 */
#include "core/link/Ft.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "core/clock/Clock.h"

namespace {
// Sessions on several threads share the adapter list: enumerating and opening go one at a time.
std::mutex g_enumeration;

struct Accepted {
    uint32_t portId;
    // The backend index, used later to open the adapter.
    int index;
    AdapterInfo info;
};

// Enumerates afresh: accepted adapters in device-index order, up to capacity.
int enumerate(int capacity, Accepted* out)
{
    AdapterBackend& all = adapters();
    int count = 0;
    // A failed count is treated as an empty list.
    if (all.deviceCount(count) != kFtOk)
        count = 0;
    int found = 0;
    // Stops once capacity adapters are accepted, so later ones are never seen; rejected entries
    // use up no capacity.
    for (int i = 0; i < count && found < capacity; ++i) {
        AdapterInfo info;
        if (all.deviceInfo(i, info) != kFtOk)
            continue;
        if (info.type != kFtTypeFT232R && info.type != kFtTypeFTX)
            continue;
        uint32_t id = 0;
        if (all.portId(i, id) != kFtOk)
            continue;
        out[found++] = {id, i, std::move(info)};
    }
    return found;
}
} // namespace

int64_t drainDeadlineMs(uint32_t queuedBytes, int baud)
{
    // Ten bit times a byte (start, eight data bits, stop), rounded up, and a margin for the adapter.
    const int64_t bits = int64_t(queuedBytes) * 10;
    // A baud rate of zero or less falls back to kBaud.
    const int64_t rate = baud > 0 ? baud : kBaud;
    // For example, 20 bytes at 2400 baud: 200 bits give (200000 + 2399) / 2400 = 84 ms, plus the
    // 100 ms margin, 184 ms.
    return (bits * 1000 + rate - 1) / rate + kDrainMarginMs;
}

int FtListPorts(int capacity, uint32_t* portIds)
{
    if (capacity <= 0 || !portIds)
        return 0;
    std::vector<Accepted> found(static_cast<size_t>(capacity));
    const std::lock_guard<std::mutex> lock(g_enumeration);
    const int n = enumerate(capacity, found.data());
    for (int i = 0; i < n; ++i)
        portIds[i] = found[static_cast<size_t>(i)].portId;
    return n;
}

std::vector<ListedAdapter> FtListAdapters(int capacity)
{
    if (capacity <= 0)
        return {};
    std::vector<Accepted> found(static_cast<size_t>(capacity));
    const std::lock_guard<std::mutex> lock(g_enumeration);
    const int n = enumerate(capacity, found.data());
    std::vector<ListedAdapter> listed;
    for (int i = 0; i < n; ++i) {
        Accepted& a = found[static_cast<size_t>(i)];
        listed.push_back({a.portId, std::move(a.info)});
    }
    return listed;
}

FtHandle FtOpenPort(const OpenTarget& target, int baud, AdapterInfo* opened)
{
    // A negative capacity gives an empty buffer, and enumerate then accepts nothing.
    std::vector<Accepted> found(size_t(std::max(target.capacity, 0)));
    const std::lock_guard<std::mutex> lock(g_enumeration);
    const int n = enumerate(target.capacity, found.data());
    int seen = 0;
    for (int i = 0; i < n; ++i) {
        // seen counts only adapters with the wanted port ID; occurrence 1 skips the first match
        // and opens the second.
        if (found[size_t(i)].portId != target.portId || seen++ != target.occurrence)
            continue;
        int status = kFtFailure;
        std::unique_ptr<AdapterDevice> dev = adapters().open(found[size_t(i)].index, status);
        // If the chosen adapter fails to open, the search ends without trying later matches.
        if (status != kFtOk || !dev)
            return nullptr;
        // Line settings are set once; their results are not checked.
        dev->setBaudRate(baud);
        dev->setDataCharacteristics(8, 0, 0);
        dev->setFlowControl(0, 0, 0);
        dev->setTimeouts(kReadTimeoutMs, 0);
        if (opened)
            *opened = found[size_t(i)].info;
        // Ownership passes to the caller; FtClosePort deletes the handle.
        return dev.release();
    }
    return nullptr;
}

int FtClosePort(FtHandle handle)
{
    if (!handle)
        return kFtFailure;
    // Let the last request reach the sensor before the adapter is released, but never wait longer
    // than the queued bytes take on the line: a queue that does not drain must not hang the program.
    Clock& clock = theClock();
    const int64_t start = clock.nowMs();
    uint32_t mostQueued = 0;
    for (;;) {
        uint32_t rx = 0, tx = 0, events = 0;
        // The wait ends when the queue is empty or the status cannot be read.
        if (handle->getStatus(rx, tx, events) != kFtOk || tx == 0)
            break;
        // The deadline grows with the largest queue seen and is measured from start at kBaud,
        // whatever baud the port was opened with.
        mostQueued = std::max(mostQueued, tx);
        const int64_t now = clock.nowMs();
        if (now >= start + drainDeadlineMs(mostQueued, kBaud))
            break;
        // Checks again every millisecond of the program clock.
        clock.waitUntil(now + 1);
    }
    clock.sleepMs(150);
    const int status = handle->close();
    delete handle;
    return status;
}

int FtWrite(FtHandle handle, const uint8_t* bytes, int count)
{
    if (!handle)
        return kFtError;
    int written = 0;
    const int status = handle->write(bytes, count, written);
    // A short write is reported as kFtShortWrite even when the status also failed.
    if (written != count)
        return kFtShortWrite;
    return status == kFtOk ? kFtDone : kFtError;
}

int FtRead(FtHandle handle, uint8_t* buffer, int count)
{
    if (!handle)
        return kFtError;
    int received = 0;
    if (handle->read(buffer, count, received) != kFtOk)
        return kFtError;
    // Fewer bytes than asked for when the time-out passed first.
    return received;
}

int FtSetCbusLines(FtHandle handle, uint8_t direction, uint8_t select)
{
    if (!handle)
        return kFtError;
    uint8_t levels = 0;
    // The current levels are read first so that unselected lines keep their level.
    if (handle->getBitMode(levels) != kFtOk)
        return kFtError;
    for (int k = 0; k < 4; ++k) {
        if (select & (1u << (4 + k))) {
            if (select & (1u << k))
                levels = static_cast<uint8_t>(levels | (1u << k));
            else
                levels = static_cast<uint8_t>(levels & ~(1u << k));
        }
    }
    // Direction goes in the upper nibble and levels in the lower, as the mask for CBUS bit mode.
    const uint8_t mask = static_cast<uint8_t>((direction << 4) | (levels & 0x0F));
    return handle->setBitMode(mask, kBitModeCbus) == kFtOk ? kFtDone : kFtError;
}

int FtQueuedBytes(FtHandle handle, uint32_t& received)
{
    received = 0;
    uint32_t tx = 0, events = 0;
    if (!handle || handle->getStatus(received, tx, events) != kFtOk)
        return kFtError;
    return kFtDone;
}

int FtPurge(FtHandle handle, int mask)
{
    if (!handle)
        return kFtFailure;
    return handle->purge(mask);
}

PortOpening EnsurePortOpen(FtHandle& handle, const OpenTarget& target, int baud, AdapterInfo* opened)
{
    // An existing handle is left as it is and not checked.
    if (handle)
        return PortOpening::AlreadyOpen;
    handle = FtOpenPort(target, baud, opened);
    return handle ? PortOpening::Opened : PortOpening::Failed;
}
