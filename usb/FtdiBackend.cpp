#include "usb/FtdiBackend.h"

#include <algorithm>
#include <deque>

#include <ftdi.h>
#include <libusb.h>

#include "core/clock/Clock.h"
#include "core/link/Crc32.h"
#include "usb/UsbHotplug.h"

namespace {
constexpr uint16_t kFtdiVendor = 0x0403;
// Line status (high byte of the modem status libftdi1 returns): the transmitter is empty.
constexpr unsigned short kLineStatusTransmitterEmpty = 0x4000;

struct FtdiContext {
    ftdi_context* ctx = ftdi_new();
    ~FtdiContext()
    {
        if (ctx)
            ftdi_free(ctx);
    }
};

// Walks the FTDI devices on the bus; visit returns true to stop. Serial number and description
// are read from the device unless the known entries hold the same plug of it already.
template <typename Visit>
void scanBus(ftdi_context* ctx, const std::vector<FtdiBackend::Entry>& known, Visit visit)
{
    if (!ctx)
        return;
    ftdi_device_list* list = nullptr;
    // With vendor 0 and product 0 libftdi1 matches the usual FTDI product IDs.
    if (ftdi_usb_find_all(ctx, &list, 0, 0) < 0) {
        ftdi_list_free(&list);
        return;
    }
    for (ftdi_device_list* d = list; d; d = d->next) {
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(d->dev, &desc) != 0 || desc.idVendor != kFtdiVendor)
            continue;
        FtdiBackend::Entry e;
        e.type = FtdiBackend::typeFromBcdDevice(desc.bcdDevice);
        e.path = usbSocketPath(d->dev);
        e.plug = libusb_get_bus_number(d->dev) << 8 | libusb_get_device_address(d->dev);
        auto same = std::find_if(known.begin(), known.end(), [&e](const FtdiBackend::Entry& k) {
            return k.plug == e.plug && k.path == e.path && k.type == e.type;
        });
        if (same != known.end()) {
            e = *same;
        } else {
            char description[128] = {};
            char serial[128] = {};
            // Needs access to the device; without it the adapter is still listed, by its path.
            if (ftdi_usb_get_strings2(ctx, d->dev, nullptr, 0, description, sizeof description, serial,
                                      sizeof serial) == 0) {
                e.serial = serial;
                e.description = description;
            }
            e.portId = crc32(e.serial.empty() ? e.path : e.serial);
        }
        if (visit(e, d->dev))
            break;
    }
    ftdi_list_free(&list);
}

class FtdiDevice : public AdapterDevice {
public:
    explicit FtdiDevice(ftdi_context* ctx) : ctx_(ctx) {}
    ~FtdiDevice() override { close(); }

    int setBaudRate(int baud) override { return ok(ftdi_set_baudrate(ctx_, baud)); }
    int setDataCharacteristics(int dataBits, int stopBits, int parity) override
    {
        const ftdi_bits_type bits = dataBits == 7 ? BITS_7 : BITS_8;
        const ftdi_stopbits_type stop = stopBits == 2 ? STOP_BIT_2 : stopBits == 1 ? STOP_BIT_15 : STOP_BIT_1;
        const ftdi_parity_type par = parity == 1 ? ODD : parity == 2 ? EVEN : parity == 3 ? MARK
                                   : parity == 4 ? SPACE : NONE;
        return ok(ftdi_set_line_property(ctx_, bits, stop, par));
    }
    int setFlowControl(int, uint8_t, uint8_t) override { return ok(ftdi_setflowctrl(ctx_, SIO_DISABLE_FLOW_CTRL)); }
    int setTimeouts(int readMs, int) override
    {
        readTimeoutMs_ = readMs < 0 ? 0 : readMs;
        return ctx_ ? kFtOk : kFtFailure;
    }
    int getStatus(uint32_t& rxQueue, uint32_t& txQueue, uint32_t& events) override
    {
        // A write returns once its bytes reached the chip; whether the chip has sent them all
        // shows in its line status ("transmitter empty", as the kernel's serial driver drains
        // on close). The chip gives no count: what was written since it was last seen empty
        // stands for it. Received bytes are taken from the chip at once and wait here for read().
        rxQueue = 0;
        txQueue = 0;
        events = 0;
        unsigned short status = 0;
        if (!ctx_ || !fetch() || ftdi_poll_modem_status(ctx_, &status) < 0)
            return kFtFailure;
        rxQueue = static_cast<uint32_t>(pending_.size());
        if (status & kLineStatusTransmitterEmpty)
            unsent_ = 0;
        else
            txQueue = std::max<uint32_t>(unsent_, 1);
        return kFtOk;
    }
    int write(const uint8_t* data, int count, int& written) override
    {
        written = 0;
        if (!ctx_)
            return kFtFailure;
        const int n = ftdi_write_data(ctx_, data, count);
        if (n < 0)
            return kFtFailure;
        written = n;
        unsent_ += static_cast<uint32_t>(n);
        return kFtOk;
    }
    int read(uint8_t* buffer, int count, int& received) override
    {
        received = 0;
        if (!ctx_)
            return kFtFailure;
        const int64_t deadline = theClock().nowMs() + readTimeoutMs_;
        // First what a status query took from the chip, then the chip itself.
        while (received < count && !pending_.empty()) {
            buffer[received++] = pending_.front();
            pending_.pop_front();
        }
        // ftdi_read_data hands over what has arrived, often nothing: poll until count or time-out.
        while (received < count) {
            const int n = ftdi_read_data(ctx_, buffer + received, count - received);
            if (n < 0)
                return kFtFailure;
            received += n;
            if (received == count || theClock().nowMs() >= deadline)
                break;
            if (n == 0)
                theClock().waitUntil(theClock().nowMs() + 1);
        }
        return kFtOk;
    }
    int getBitMode(uint8_t& pins) override
    {
        unsigned char p = 0;
        if (!ctx_ || ftdi_read_pins(ctx_, &p) < 0)
            return kFtFailure;
        pins = p;
        return kFtOk;
    }
    int setBitMode(uint8_t mask, uint8_t mode) override
    {
        return ctx_ ? ok(ftdi_set_bitmode(ctx_, mask, mode)) : kFtFailure;
    }
    int purge(int mask) override
    {
        if (!ctx_)
            return kFtFailure;
        if (mask & kPurgeRx)
            pending_.clear();
        if ((mask & kPurgeRx) && (mask & kPurgeTx))
            return ok(ftdi_tcioflush(ctx_));
        if (mask & kPurgeRx)
            return ok(ftdi_tciflush(ctx_));
        if (mask & kPurgeTx)
            return ok(ftdi_tcoflush(ctx_));
        return kFtOk;
    }
    int close() override
    {
        if (!ctx_)
            return kFtFailure;
        const int r = ftdi_usb_close(ctx_);
        ftdi_free(ctx_);
        ctx_ = nullptr;
        return r >= 0 ? kFtOk : kFtFailure;
    }

private:
    int ok(int r) const { return ctx_ && r >= 0 ? kFtOk : kFtFailure; }
    // Moves what the chip has received so far into pending_; false when the chip fails.
    bool fetch()
    {
        uint8_t chunk[64];
        for (;;) {
            const int n = ftdi_read_data(ctx_, chunk, int(sizeof chunk));
            if (n < 0)
                return false;
            pending_.insert(pending_.end(), chunk, chunk + n);
            if (n < int(sizeof chunk))
                return true;
        }
    }
    ftdi_context* ctx_;
    int readTimeoutMs_ = 1500;
    uint32_t unsent_ = 0;  // bytes written since the chip last reported its transmitter empty
    std::deque<uint8_t> pending_; // received, not yet read
};
} // namespace

FtdiBackend::FtdiBackend() = default;
FtdiBackend::~FtdiBackend() = default;

uint32_t FtdiBackend::typeFromBcdDevice(uint16_t bcd)
{
    switch (bcd) {
    case 0x0400: return 0;  // FT232BM
    case 0x0200: return 1;  // FT232AM
    case 0x0500: return 4;  // FT2232C
    case 0x0600: return kFtTypeFT232R;
    case 0x0700: return 6;  // FT2232H
    case 0x0800: return 7;  // FT4232H
    case 0x0900: return 8;  // FT232H
    case 0x1000: return kFtTypeFTX;
    default: return 3;      // unknown
    }
}

const std::vector<FtdiBackend::Entry>& FtdiBackend::entries(bool fresh)
{
    // Every fresh look goes to the bus, so a listing shows an adapter that was just plugged in or
    // pulled out; only the strings of a device seen before (same plug) are not read again.
    if (fresh || !scanned_) {
        std::vector<Entry> found;
        FtdiContext c;
        scanBus(c.ctx, cache_, [&found](const Entry& e, libusb_device*) {
            found.push_back(e);
            return false;
        });
        cache_ = std::move(found);
        scanned_ = true;
    }
    return cache_;
}

int FtdiBackend::deviceCount(int& count)
{
    count = static_cast<int>(entries(true).size());
    return kFtOk;
}

int FtdiBackend::deviceInfo(int index, AdapterInfo& info)
{
    const auto& list = entries(false);
    if (index < 0 || index >= static_cast<int>(list.size()))
        return kFtFailure;
    const Entry& e = list[static_cast<size_t>(index)];
    info.type = e.type;
    info.serial = e.serial;
    info.description = e.description;
    info.location = e.path;
    return kFtOk;
}

int FtdiBackend::portId(int index, uint32_t& id)
{
    const auto& list = entries(false);
    if (index < 0 || index >= static_cast<int>(list.size()))
        return kFtFailure;
    id = list[static_cast<size_t>(index)].portId;
    return kFtOk;
}

std::unique_ptr<AdapterDevice> FtdiBackend::open(int index, int& status)
{
    status = kFtFailure;
    const auto& list = entries(false);
    if (index < 0 || index >= static_cast<int>(list.size()))
        return nullptr;
    const uint32_t wanted = list[static_cast<size_t>(index)].portId;
    ftdi_context* ctx = ftdi_new();
    if (!ctx)
        return nullptr;
    // Opens the adapter found at the same index of a fresh scan, if it is still the same one. The
    // scan runs in the context that keeps the adapter: a libusb handle lives in its device's context.
    bool opened = false;
    int i = 0;
    scanBus(ctx, cache_, [&](const Entry& e, libusb_device* dev) {
        if (i++ != index)
            return false;
        opened = e.portId == wanted && ftdi_usb_open_dev(ctx, dev) == 0;
        return true;
    });
    if (!opened) {
        ftdi_free(ctx);
        return nullptr;
    }
    status = kFtOk;
    return std::make_unique<FtdiDevice>(ctx);
}
