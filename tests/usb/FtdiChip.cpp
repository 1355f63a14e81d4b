/*
 * Emulates a USB serial chip for umockdev, with a simulated sensor on its line. Each usbfs ioctl
 * the program issues on the device node arrives in onIoctl, runs through Impl::ioctl under the
 * mutex, and is completed there. Control transfers go to the standard and vendor request handlers.
 * Bulk OUT bytes pass through send(), which times them at the set baud rate and queues their echo
 * and the sensor's replies by arrival tick. A bulk IN transfer takes only what has arrived by the
 * virtual clock's now, and every transfer completes on submission and waits per handle to be
 * reaped. Tests configure the chip and read its event log from their own thread through the locked
 * FtdiChip methods.
 */
#include "usb/FtdiChip.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <deque>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <map>
#include <mutex>
#include <set>
#include <umockdev.h>

#include "core/clock/Clock.h"
#include "sim/Sensor.h"

namespace usbemu {
namespace {
// Line time in ticks of 1/1152 ms: a byte is a whole number of ticks at the usual baud rates.
constexpr int64_t kTicksPerMs = 1152;
constexpr uint8_t kModemStatus0 = 0x01;
// Line status: transmitter holding register and transmitter empty, while nothing is being sent.
constexpr uint8_t kLineIdle = 0x60;
constexpr uint8_t kLineSending = 0x00;
constexpr uint8_t kBitModeCbus = 0x20;
constexpr int kUrbControl = USBDEVFS_URB_TYPE_CONTROL;
constexpr int kUrbBulk = USBDEVFS_URB_TYPE_BULK;
constexpr uint32_t kCapabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                   USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
// Standard requests that the chip answers.
constexpr uint8_t kGetStatus = 0x00;
constexpr uint8_t kGetDescriptor = 0x06;
constexpr uint8_t kGetConfiguration = 0x08;

// Rounds ticks up to whole ms for positive values: 1152 ticks give 1 and 1153 give 2. Integer
// division already truncates toward zero, which is the ceiling for zero or negative ticks.
int64_t ceilMs(int64_t ticks) { return ticks <= 0 ? ticks / kTicksPerMs : (ticks + kTicksPerMs - 1) / kTicksPerMs; }

// Every byte carries a leading space, so "out" + hex({0xA3}) reads "out A3".
std::string hex(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, " %02X", b);
        s += buf;
    }
    return s;
}

// Requests without a name return null, and text() then prints the raw request type and number.
const char* sioName(uint8_t request)
{
    switch (request) {
    case kSioReset: return "reset";
    case kSioModemCtrl: return "modem";
    case kSioFlowCtrl: return "flow";
    case kSioBaudRate: return "baud";
    case kSioData: return "data";
    case kSioPollModemStatus: return "status";
    case kSioSetEventChar: return "event-char";
    case kSioSetErrorChar: return "error-char";
    case kSioSetLatency: return "latency";
    case kSioGetLatency: return "get-latency";
    case kSioSetBitMode: return "bitmode";
    case kSioReadPins: return "pins";
    case kSioReadEeprom: return "eeprom";
    default: return nullptr;
    }
}

// Owns one reference to an ioctl data block.
struct DataRef {
    UMockdevIoctlData* p = nullptr;
    DataRef() = default;
    explicit DataRef(UMockdevIoctlData* d) : p(d) {}
    // A copy takes its own reference, so each DataRef releases exactly one.
    DataRef(const DataRef& o) : p(o.p ? static_cast<UMockdevIoctlData*>(g_object_ref(o.p)) : nullptr) {}
    DataRef(DataRef&& o) noexcept : p(o.p) { o.p = nullptr; }
    // Taking the argument by value and swapping covers both copy and move assignment, and the old
    // block is released when o goes.
    DataRef& operator=(DataRef o) noexcept
    {
        std::swap(p, o.p);
        return *this;
    }
    ~DataRef()
    {
        if (p)
            g_object_unref(p);
    }
    explicit operator bool() const { return p != nullptr; }
    uint8_t* bytes() const { return p ? p->data : nullptr; }
};

// Brings a block of the client's memory, pointed to at offset in parent, into this process.
DataRef resolve(UMockdevIoctlData* parent, size_t offset, size_t len)
{
    GError* error = nullptr;
    UMockdevIoctlData* d = umockdev_ioctl_data_resolve(parent, offset, len, &error);
    // On failure the error is freed and an empty DataRef is returned, which callers turn into
    // EFAULT.
    if (error) {
        g_error_free(error);
        return DataRef();
    }
    return DataRef(d);
}

// The client passed a pointer that does not lead anywhere.
long fault(int& err)
{
    err = EFAULT;
    return -1;
}

template <typename T>
T* as(const DataRef& d)
{
    // Gives null for an empty DataRef, so callers check the DataRef before casting.
    return reinterpret_cast<T*>(d.bytes());
}
} // namespace

std::string ChipEvent::text() const
{
    char buf[96];
    switch (kind) {
    case Open: return "open";
    case Close: return "close";
    case Vendor:
    case Standard: {
        // Only vendor requests are named: a known one reads like "baud 04E2 0000", and anything
        // else shows type, request, value and index in hex.
        const char* name = kind == Vendor ? sioName(request) : nullptr;
        if (name)
            std::snprintf(buf, sizeof buf, "%s %04X %04X", name, value, index);
        else
            std::snprintf(buf, sizeof buf, "%02X %02X %04X %04X", requestType, request, value, index);
        std::string s = buf;
        // Bit 7 of the request type marks device-to-host, so data that came back is shown after
        // "->" and data that was sent after ":".
        if ((requestType & 0x80) && !bytes.empty())
            s += " ->" + hex(bytes);
        else if (!bytes.empty())
            s += " :" + hex(bytes);
        return s;
    }
    case BulkOut: return "out" + hex(bytes);
    case BulkIn: return "in" + hex(bytes);
    case Claim: return "claim " + std::to_string(interface);
    case Release: return "release " + std::to_string(interface);
    case DriverDetached: return "detach " + std::to_string(interface);
    case DriverAttached: return "attach " + std::to_string(interface);
    case Configuration: return "configuration " + std::to_string(value);
    case PortReset: return "port reset";
    }
    return {};
}

// Example: value 0x04E2, index 0 gives whole 1250 and code 0, so eighths is 10000 and (24000000 +
// 5000) / 10000 = 2400 baud. The two special divisors are checked before the division.
int baudFromDivisor(uint16_t value, uint16_t index)
{
    // Fraction codes in eighths, as the chip decodes bits 14..16 of the divisor.
    static const int kEighths[8] = {0, 4, 2, 1, 3, 5, 6, 7};
    const int whole = value & 0x3FFF;
    const int code = ((value >> 14) & 3) | ((index & 1) << 2);
    if (whole == 0 && code == 0)
        return 3000000;
    if (whole == 1 && code == 0)
        return 2000000;
    const int eighths = whole * 8 + kEighths[code];
    return static_cast<int>((3000000LL * 8 + eighths / 2) / eighths);
}

// Shared between the FtdiChip and umockdev's callbacks; every field below the mutex is touched
// only while it is held.
struct FtdiChip::Impl {
    // Lets onClientConnected make a shared_ptr from the raw pointer that the signals carry.
    std::weak_ptr<Impl> self;
    UsbDeviceModel model;
    std::shared_ptr<sim::Sensor> sensor;
    UMockdevIoctlBase* handler = nullptr;

    mutable std::mutex mutex;
    std::vector<ChipEvent> events;
    bool lineTiming = true;
    bool echo = true;
    bool gone = false;
    // Counts down as bulk IN delivers bytes; at zero, delivery stops and the chip is gone.
    int bytesInBeforeGone = -1;  // < 0: stays
    bool driverBound = true;
    int openHandles = 0;
    int emptyReads = 0;
    int baud = 0;
    uint8_t latency = 16;
    uint8_t bitMode = 0;
    uint8_t directions = 0;
    uint8_t outLevels = 0;

    struct Arrival {
        int64_t tick;
        uint8_t byte;
    };
    // Echoes and sensor replies, kept sorted by the tick at which they finish arriving on the
    // line.
    std::deque<Arrival> rx;  // ordered by arrival
    // The tick at which the line is free for the next outgoing byte; back-to-back writes queue
    // behind it.
    int64_t txFree = 0;
    // The tick at which the sensor's last reply byte ends, so that replies never overlap.
    int64_t answerFree = 0;

    struct Urb {
        DataRef urb;
        DataRef buffer;
    };
    // What each open handle holds, as the kernel keeps it per usbfs file.
    struct Handle {
        std::deque<Urb> reapable;
        std::set<int> claimed;
    };
    // Keyed by umockdev's client object, one entry per open of the device node; onIoctl creates an
    // entry on first use.
    std::map<const void*, Handle> handles;

    // except lets a handle claim again what it already holds, while a claim by any other handle
    // still counts.
    bool claimedBy(int iface, const Handle* except) const
    {
        for (const auto& [client, h] : handles)
            if (&h != except && h.claimed.count(iface))
                return true;
        return false;
    }
    bool anyClaimed() const
    {
        for (const auto& [client, h] : handles)
            if (!h.claimed.empty())
                return true;
        return false;
    }

    // Reads the clock installed for the whole program through theClock().
    static int64_t now() { return theClock().nowMs(); }

    // Only while the program waits in its ioctl: then the clock stands still for this thread.
    void note(ChipEvent e)
    {
        // The time is taken when the ioctl runs, which is when the program sees the transfer
        // happen.
        e.atMs = now();
        events.push_back(std::move(e));
    }
    // Opening and closing the device node reach umockdev's thread while the program runs on.
    void noteUntimed(ChipEvent::Kind kind)
    {
        ChipEvent e;
        e.kind = kind;
        // An atMs of -1 marks the event as untimed.
        e.atMs = -1;
        events.push_back(std::move(e));
    }

    // Inputs float high; outputs show the level the chip drives.
    uint8_t pins() const
    {
        // With directions 0011 and outLevels 0001, the outputs give 0001 and the two inputs read
        // 1, so the pins are 1101 (0x0D).
        return static_cast<uint8_t>(((outLevels & directions) | (~directions & 0x0F)) & 0x0F);
    }
    // Empty once the last byte written has left on the line.
    uint8_t lineStatus() const { return txFree <= now() * kTicksPerMs ? kLineIdle : kLineSending; }
    // A byte is 10 bit times. At 2400 baud that is 11520000 / 2400 = 4800 ticks (25/6 ms), at 9600
    // it is 1200, and with line timing off or no baud set it is 0, so bytes arrive at once.
    int64_t byteTicks() const { return lineTiming && baud > 0 ? 10 * 1000 * kTicksPerMs / baud : 0; }
    void arrive(int64_t tick, uint8_t byte)
    {
        // upper_bound places a byte after others with the same tick, so equal ticks keep the order
        // in which they were sent.
        auto at = std::upper_bound(rx.begin(), rx.end(), tick, [](int64_t t, const Arrival& a) { return t < a.tick; });
        rx.insert(at, {tick, byte});
    }
    void dropArrived()
    {
        // Bytes still on their way on the line stay queued; only what has already arrived is
        // dropped.
        const int64_t nowTick = now() * kTicksPerMs;
        while (!rx.empty() && rx.front().tick <= nowTick)
            rx.pop_front();
    }

    // The chip sends the bytes on the line; the sensor hears them and answers.
    void send(const uint8_t* data, int count)
    {
        const int64_t step = byteTicks();
        const int64_t start = now() * kTicksPerMs;
        for (int i = 0; i < count; ++i) {
            // The first byte starts now, or when the line frees up; at 2400 baud, two bytes
            // written at 0 ms end at 4800 and 9600 ticks.
            const int64_t end = std::max(start, txFree) + step;
            txFree = end;
            // The echo arrives as the byte finishes leaving, at tick end.
            if (echo)
                arrive(end, data[i]);
            if (!sensor)
                continue;
            // The sensor hears the byte at its end time, rounded up to whole ms.
            for (const sim::Reply& r : sensor->receive(data[i], ceilMs(end))) {
                // A reply starts after its delay, but never before the previous reply has ended;
                // each of its bytes then takes one byte time.
                int64_t t = std::max(end + int64_t(r.delayMs) * kTicksPerMs, answerFree);
                for (uint8_t a : r.bytes) {
                    t += step;
                    arrive(t, a);
                }
                answerFree = t;
            }
        }
    }

    // Fills a bulk IN transfer as the chip does: packets of the endpoint size, each led by the two
    // modem-status bytes, ending with the first short packet. vanished: the chip went away while
    // this transfer was under way.
    int receive(uint8_t* buffer, int length, bool& vanished)
    {
        vanished = false;
        const int packet = model.bulkPacketSize;
        const int64_t nowTick = now() * kTicksPerMs;
        std::vector<uint8_t> data;
        int used = 0;
        // Each packet starts with two status bytes and carries up to bulkPacketSize - 2 data
        // bytes. With 64-byte packets, 100 arrived bytes and a 512-byte buffer, the first packet
        // takes 62 bytes and the second 38, and because the second is short, used is 104. A buffer
        // under 2 bytes gets nothing.
        while (length - used >= 2) {
            buffer[used++] = kModemStatus0;
            buffer[used++] = lineStatus();
            const int room = std::min(packet - 2, length - used);
            int n = 0;
            // Only bytes that have arrived by now are taken, and none once the countdown has
            // reached zero.
            while (n < room && !rx.empty() && rx.front().tick <= nowTick && bytesInBeforeGone != 0) {
                buffer[used++] = rx.front().byte;
                data.push_back(rx.front().byte);
                rx.pop_front();
                ++n;
                if (bytesInBeforeGone > 0)
                    --bytesInBeforeGone;
            }
            // A packet that is not full ends the transfer, even if room remains.
            if (n < packet - 2)
                break;
        }
        // vanished is set only by the transfer in which the countdown runs out; after that gone is
        // already true.
        if (bytesInBeforeGone == 0) {
            vanished = !gone;
            gone = true;
        }
        // A read that got no data is counted but not logged, so polling does not flood the event
        // log.
        if (data.empty()) {
            ++emptyReads;
        } else {
            ChipEvent e;
            e.kind = ChipEvent::BulkIn;
            e.bytes = std::move(data);
            note(std::move(e));
        }
        return used;
    }

    void setBitMode(uint8_t mask, uint8_t mode)
    {
        bitMode = mode;
        // In CBUS mode the high nibble of the mask gives the directions and the low nibble the
        // output levels. Mode 0 makes every pin an input, and any other mode leaves the pins as
        // they were.
        if (mode == kBitModeCbus) {
            directions = static_cast<uint8_t>(mask >> 4);
            outLevels = static_cast<uint8_t>(mask & 0x0F);
        } else if (mode == 0) {
            directions = 0;
        }
        // The sensor is told the new pin levels with the current time.
        if (sensor)
            sensor->setCbus(pins(), now());
    }

    // A control transfer; returns the length of the data stage, or -EPIPE for a stall.
    int control(uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint8_t* data, int length)
    {
        ChipEvent e;
        e.requestType = type;
        e.request = request;
        e.value = value;
        e.index = index;
        // Bit 7 of the request type gives the direction; for an OUT request the host's data is
        // logged as it is sent.
        const bool in = type & 0x80;
        if (!in)
            e.bytes.assign(data, data + length);
        std::vector<uint8_t> answer;
        bool stall = false;
        // Bits 5 and 6 select the standard or vendor handler; any other request type stalls and is
        // logged as Standard.
        if ((type & 0x60) == 0x00) {
            e.kind = ChipEvent::Standard;
            stall = !standardRequest(type, request, value, index, answer);
        } else if ((type & 0x60) == 0x40) {
            e.kind = ChipEvent::Vendor;
            stall = !vendorRequest(request, value, index, answer);
        } else {
            e.kind = ChipEvent::Standard;
            stall = true;
        }
        int n = 0;
        // An IN answer is cut to the host's wLength; an OUT request counts all of its data as
        // taken.
        if (!stall && in) {
            n = std::min<int>(length, static_cast<int>(answer.size()));
            std::copy_n(answer.begin(), n, data);
            e.bytes.assign(answer.begin(), answer.begin() + n);
        } else if (!stall) {
            n = length;
        }
        note(std::move(e));
        return stall ? -EPIPE : n;
    }

    bool standardRequest(uint8_t type, uint8_t request, uint16_t value, uint16_t, std::vector<uint8_t>& answer)
    {
        // A descriptor is answered only with type 0x80. Configuration descriptors answer only
        // index 0, and an empty answer stalls.
        if (type == 0x80 && request == kGetDescriptor) {
            const uint8_t kind = static_cast<uint8_t>(value >> 8);
            const uint8_t index = static_cast<uint8_t>(value & 0xFF);
            if (kind == 1)
                answer = deviceDescriptor(model);
            else if (kind == 2 && index == 0)
                answer = configurationDescriptor(model);
            else if (kind == 3)
                answer = stringDescriptor(model, index);
            return !answer.empty();
        }
        // GET_STATUS answers two zero bytes for any device-to-host request type.
        if ((type & 0x80) && request == kGetStatus) {
            answer = {0, 0};
            return true;
        }
        if (type == 0x80 && request == kGetConfiguration) {
            answer = {1};
            return true;
        }
        return false;
    }

    bool vendorRequest(uint8_t request, uint16_t value, uint16_t index, std::vector<uint8_t>& answer)
    {
        switch (request) {
        case kSioReset:
            if (value == 0) {  // the whole serial engine
                rx.clear();
                txFree = answerFree = 0;
            } else if (value == 2) {  // what came from the line and waits for the host
                dropArrived();
            }
            // value 1 (what waits for the line): bytes leave at once here, nothing is queued.
            return true;
        case kSioModemCtrl:
        case kSioFlowCtrl:
        case kSioData:
        case kSioSetEventChar:
        case kSioSetErrorChar:
            return true;
        case kSioBaudRate:
            // The baud rate is decoded from the divisor that the host sends in value and index.
            baud = baudFromDivisor(value, index);
            return true;
        case kSioPollModemStatus:
            // Polling answers the same two status bytes that lead each bulk IN packet.
            answer = {kModemStatus0, lineStatus()};
            return true;
        case kSioSetLatency:
            latency = static_cast<uint8_t>(value & 0xFF);
            return true;
        case kSioGetLatency:
            answer = {latency};
            return true;
        case kSioSetBitMode:
            setBitMode(static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8));
            return true;
        case kSioReadPins:
            // In CBUS bit-bang the low nibble carries the CBUS levels; otherwise the UART pins idle high.
            answer = {bitMode == kBitModeCbus ? pins() : uint8_t(0xFF)};
            return true;
        default:
            return false;
        }
    }

    // usbfs ioctls; returns the ioctl result and sets err.
    long ioctl(Handle& h, unsigned long request, UMockdevIoctlData* arg, int& err);
    long submitUrb(Handle& h, UMockdevIoctlData* arg, int& err);
};

long FtdiChip::Impl::submitUrb(Handle& h, UMockdevIoctlData* arg, int& err)
{
    // The URB is resolved first, then the buffer it points to; a length above zero with a buffer
    // that cannot be read gives EFAULT.
    DataRef urbData = resolve(arg, 0, sizeof(usbdevfs_urb));
    if (!urbData)
        return fault(err);
    auto* urb = as<usbdevfs_urb>(urbData);
    const int length = urb->buffer_length;
    DataRef buffer = resolve(urbData.p, offsetof(usbdevfs_urb, buffer), static_cast<size_t>(length));
    if (length > 0 && !buffer)
        return fault(err);
    urb = as<usbdevfs_urb>(urbData);
    urb->status = 0;
    urb->actual_length = 0;
    urb->error_count = 0;
    // OUT endpoints run from 2 to interfaces * 2, and IN endpoints from 0x81 up to below that
    // number. With one interface that leaves only endpoints 2 and 0x81.
    const int maxOut = model.interfaces * 2;
    if (urb->type == kUrbControl) {
        // A control URB must hold the 8-byte setup packet; its data follows the setup packet.
        if (length < 8) {
            err = EINVAL;
            return -1;
        }
        uint8_t* b = buffer.bytes();
        // The setup fields are little-endian; wLength is cut to what the buffer holds after the
        // setup packet.
        const uint16_t value = static_cast<uint16_t>(b[2] | (b[3] << 8));
        const uint16_t index = static_cast<uint16_t>(b[4] | (b[5] << 8));
        const int wLength = std::min(b[6] | (b[7] << 8), length - 8);
        const int r = control(b[0], b[1], value, index, b + 8, wLength);
        // A stall is reported in the URB's status, not as an error of the submit call.
        if (r < 0)
            urb->status = r;
        else
            urb->actual_length = r;
    } else if (urb->type == kUrbBulk && !(urb->endpoint & 0x80) && urb->endpoint >= 2 && urb->endpoint <= maxOut) {
        // Sending completes at once; the bytes go out on the line, and the URB reports its full
        // length.
        std::vector<uint8_t> bytes(buffer.bytes(), buffer.bytes() + length);
        send(bytes.data(), length);
        ChipEvent e;
        e.kind = ChipEvent::BulkOut;
        e.bytes = std::move(bytes);
        note(std::move(e));
        urb->actual_length = length;
    } else if (urb->type == kUrbBulk && (urb->endpoint & 0x80) && (urb->endpoint & 0x7F) >= 1 &&
               (urb->endpoint & 0x7F) < maxOut) {
        // A transfer that vanished still returns the bytes it got.
        bool vanished = false;
        urb->actual_length = receive(buffer.bytes(), length, vanished);
        // The host controller gives the transfer back, with what it got, as its device is gone.
        if (vanished)
            urb->status = -ESHUTDOWN;
    } else {
        // Other URB types and endpoints fail without being queued for reaping.
        err = EINVAL;
        return -1;
    }
    // Every accepted URB is queued on its handle, including stalled ones, in submission order.
    h.reapable.push_back({std::move(urbData), std::move(buffer)});
    return 0;
}

long FtdiChip::Impl::ioctl(Handle& h, unsigned long request, UMockdevIoctlData* arg, int& err)
{
    err = 0;
    // Transfers that completed before the device went away can still be reaped, as with the
    // kernel's reap-after-disconnect; everything else fails.
    const bool reap = request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY;
    if (gone && !(reap && !h.reapable.empty())) {
        err = ENODEV;
        return -1;
    }
    // The argument size is taken from the ioctl number's size field.
    const size_t argSize = (request >> _IOC_SIZESHIFT) & _IOC_SIZEMASK;
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        DataRef d = resolve(arg, 0, argSize);
        if (!d)
            return fault(err);
        *as<uint32_t>(d) = kCapabilities;
        return 0;
    }
    case USBDEVFS_SUBMITURB:
        return submitUrb(h, arg, err);
    case USBDEVFS_REAPURB:
    case USBDEVFS_REAPURBNDELAY: {
        // Every URB completes when it is submitted, so an empty queue gives EAGAIN for the
        // blocking reap too.
        if (h.reapable.empty()) {
            err = EAGAIN;
            return -1;
        }
        DataRef slot = resolve(arg, 0, sizeof(void*));
        if (!slot)
            return fault(err);
        Urb urb = std::move(h.reapable.front());
        h.reapable.pop_front();
        // The client's pointer slot is pointed at the reaped URB; the Urb's references are
        // released as it goes out of scope.
        umockdev_ioctl_data_set_ptr(slot.p, 0, urb.urb.p);
        return 0;
    }
    case USBDEVFS_DISCARDURB:
        // Every transfer completes as soon as it is submitted: none is left to cancel.
        err = EINVAL;
        return -1;
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_RELEASEINTERFACE: {
        DataRef d = resolve(arg, 0, argSize);
        if (!d)
            return fault(err);
        const int iface = static_cast<int>(*as<unsigned int>(d));
        // Interfaces are numbered from 0 to interfaces - 1; any other number gives ENOENT.
        if (iface < 0 || iface >= model.interfaces) {
            err = ENOENT;
            return -1;
        }
        ChipEvent e;
        e.interface = iface;
        if (request == USBDEVFS_CLAIMINTERFACE) {
            // Held by the kernel's serial driver or by another handle.
            if (driverBound || claimedBy(iface, &h)) {
                err = EBUSY;
                return -1;
            }
            h.claimed.insert(iface);
            e.kind = ChipEvent::Claim;
        } else {
            // A handle can release only an interface it holds itself; otherwise EINVAL.
            if (!h.claimed.erase(iface)) {
                err = EINVAL;
                return -1;
            }
            e.kind = ChipEvent::Release;
        }
        note(std::move(e));
        return 0;
    }
    case USBDEVFS_GETDRIVER: {
        DataRef d = resolve(arg, 0, argSize);
        if (!d)
            return fault(err);
        auto* g = as<usbdevfs_getdriver>(d);
        // A single flag covers all interfaces: ENODATA while no driver is bound, otherwise the
        // driver's name.
        if (!driverBound) {
            err = ENODATA;
            return -1;
        }
        std::snprintf(g->driver, sizeof g->driver, "%s", "ftdi_sio");
        return 0;
    }
    case USBDEVFS_IOCTL: {
        DataRef d = resolve(arg, 0, argSize);
        if (!d)
            return fault(err);
        auto* io = as<usbdevfs_ioctl>(d);
        ChipEvent e;
        e.interface = io->ifno;
        // Detaching with no driver bound gives ENODATA; reattaching gives EBUSY while any handle
        // holds a claim, and any other code gives ENOTTY.
        if (io->ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT)) {
            if (!driverBound) {
                err = ENODATA;
                return -1;
            }
            driverBound = false;
            e.kind = ChipEvent::DriverDetached;
        } else if (io->ioctl_code == static_cast<int>(USBDEVFS_CONNECT)) {
            if (anyClaimed()) {
                err = EBUSY;
                return -1;
            }
            driverBound = true;
            e.kind = ChipEvent::DriverAttached;
        } else {
            err = ENOTTY;
            return -1;
        }
        note(std::move(e));
        return 0;
    }
    case USBDEVFS_DISCONNECT_CLAIM: {
        DataRef d = resolve(arg, 0, argSize);
        if (!d)
            return fault(err);
        auto* dc = as<usbdevfs_disconnect_claim>(d);
        // The driver is detached only if it is bound; the claim is then logged either way.
        if (driverBound) {
            driverBound = false;
            ChipEvent e;
            e.kind = ChipEvent::DriverDetached;
            e.interface = static_cast<int>(dc->interface);
            note(std::move(e));
        }
        h.claimed.insert(static_cast<int>(dc->interface));
        ChipEvent e;
        e.kind = ChipEvent::Claim;
        e.interface = static_cast<int>(dc->interface);
        note(std::move(e));
        return 0;
    }
    case USBDEVFS_SETCONFIGURATION: {
        DataRef d = resolve(arg, 0, argSize);
        if (!d)
            return fault(err);
        ChipEvent e;
        e.kind = ChipEvent::Configuration;
        // The configuration is only logged; the chip's behaviour does not change.
        e.value = static_cast<uint16_t>(*as<int>(d));
        note(std::move(e));
        return 0;
    }
    // Accepted without effect.
    case USBDEVFS_SETINTERFACE:
    case USBDEVFS_CLEAR_HALT:
    case USBDEVFS_RESETEP:
        return 0;
    case USBDEVFS_RESET: {
        ChipEvent e;
        e.kind = ChipEvent::PortReset;
        note(std::move(e));
        return 0;
    }
    case USBDEVFS_GET_SPEED:
        // Returns the kernel's speed codes: 3 for high speed, 2 for full speed, 1 for low speed.
        return model.speedMbps >= 480 ? 3 : model.speedMbps >= 12 ? 2 : 1;
    case USBDEVFS_CONTROL: {
        DataRef d = resolve(arg, 0, argSize);
        if (!d)
            return fault(err);
        auto* c = as<usbdevfs_ctrltransfer>(d);
        const uint8_t type = c->bRequestType;
        const uint8_t req = c->bRequest;
        const uint16_t value = c->wValue;
        const uint16_t index = c->wIndex;
        const int length = c->wLength;
        // If the data cannot be resolved, the transfer runs with no data and length 0.
        DataRef data = resolve(d.p, offsetof(usbdevfs_ctrltransfer, data), static_cast<size_t>(length));
        const int r = control(type, req, value, index, data ? data.bytes() : nullptr, data ? length : 0);
        // A stall comes back as err = EPIPE and a result of -1; success returns the number of
        // bytes in the data stage.
        if (r < 0) {
            err = -r;
            return -1;
        }
        return r;
    }
    default:
        err = ENOTTY;
        return -1;
    }
}

namespace {
gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user)
{
    auto* d = static_cast<FtdiChip::Impl*>(user);
    int err = 0;
    long result;
    {
        // The lock is held only for the emulation; completing the ioctl happens after it is
        // released.
        std::lock_guard<std::mutex> lock(d->mutex);
        // handles[client] creates an entry for a client that connect did not register.
        result = d->ioctl(d->handles[client], umockdev_ioctl_client_get_request(client),
                          umockdev_ioctl_client_get_arg(client), err);
    }
    umockdev_ioctl_client_complete(client, result, err);
    return TRUE;
}

// The handle's socket closed and umockdev dropped its client: the program closed the device node.
void onClientGone(gpointer user, GObject* client)
{
    // The shared_ptr made at connect time keeps Impl alive even after FtdiChip is gone, until each
    // client has left.
    auto* keep = static_cast<std::shared_ptr<FtdiChip::Impl>*>(user);
    FtdiChip::Impl& d = **keep;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        --d.openHandles;
        d.noteUntimed(ChipEvent::Close);
        // A closed handle gives up what it held, as the kernel does for a closed usbfs file.
        d.handles.erase(client);
    }
    // The last client to go may free Impl here, after its lock has been released.
    delete keep;
}

void onClientConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user)
{
    auto* d = static_cast<FtdiChip::Impl*>(user);
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        ++d->openHandles;
        // The handle entry exists from the open onward, before any ioctl.
        d->handles[client];
        d->noteUntimed(ChipEvent::Open);
    }
    // The weak reference fires when umockdev drops the client, and the heap-held shared_ptr it
    // carries is freed there.
    g_object_weak_ref(G_OBJECT(client), onClientGone, new std::shared_ptr<FtdiChip::Impl>(d->self.lock()));
}
} // namespace

FtdiChip::FtdiChip(UsbDeviceModel model, std::shared_ptr<sim::Sensor> sensor) : d(std::make_shared<Impl>())
{
    // self must be set before any client connects, since onClientConnected locks it.
    d->self = d;
    d->model = std::move(model);
    d->sensor = std::move(sensor);
    d->handler = umockdev_ioctl_base_new();
    g_signal_connect(d->handler, "handle-ioctl", G_CALLBACK(onIoctl), d.get());
    g_signal_connect(d->handler, "client-connected", G_CALLBACK(onClientConnected), d.get());
}

FtdiChip::~FtdiChip()
{
    // After the signals are disconnected, no new ioctl reaches Impl; clients still connected keep
    // it alive through their weak-reference data.
    g_signal_handlers_disconnect_by_data(d->handler, d.get());
    g_object_unref(d->handler);
}

UMockdevIoctlBase* FtdiChip::handler() const { return d->handler; }

void FtdiChip::setLineTiming(bool on)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->lineTiming = on;
}

void FtdiChip::setEcho(bool on)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->echo = on;
}

void FtdiChip::setGone(bool gone)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->gone = gone;
}

// A count above zero lets that many bytes through bulk IN before the chip goes, 0 makes it go now,
// and a negative count keeps it.
void FtdiChip::vanishAfterBytesIn(int count)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->bytesInBeforeGone = count;
    if (count == 0)
        d->gone = true;
}

// Returns a copy, so tests read the log without holding the lock while umockdev's thread adds to
// it.
std::vector<ChipEvent> FtdiChip::events() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->events;
}

// Filters a copy from events(), keeping only the listed kinds in their order.
std::vector<std::string> FtdiChip::texts(std::initializer_list<ChipEvent::Kind> kinds) const
{
    std::vector<std::string> out;
    for (const ChipEvent& e : events())
        if (std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end())
            out.push_back(e.text());
    return out;
}

void FtdiChip::clearEvents()
{
    std::lock_guard<std::mutex> lock(d->mutex);
    d->events.clear();
}

int FtdiChip::baudRate() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->baud;
}

uint8_t FtdiChip::cbusLevels() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->pins();
}

bool FtdiChip::driverBound() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->driverBound;
}

bool FtdiChip::claimed() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->anyClaimed();
}

int FtdiChip::openHandles() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->openHandles;
}

int FtdiChip::emptyReads() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->emptyReads;
}

} // namespace usbemu
