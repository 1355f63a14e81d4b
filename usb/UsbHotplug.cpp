/*
 * Reports FT232R and FT-X adapters being plugged in or pulled out by letting libusb's own
 * descriptors drive the Qt event loop. The constructor sets up the libusb context, checks for
 * hotplug and descriptor support, watches the descriptors libusb already has, follows later ones
 * through its add and remove notifiers, and registers a callback for the FTDI vendor ID. When a
 * watched descriptor fires, handleEvents runs libusb's event handling without blocking. During
 * that handling noticed only queues a Change, and handleEvents hands the queued changes to
 * onChange once the handling has returned. usbSocketPath builds the bus and port path that
 * FtdiBackend also stores in each entry.
 */
#include "usb/UsbHotplug.h"

#include <QSocketNotifier>
#include <libusb.h>
#include <map>
#include <poll.h>
#include <sys/time.h>
#include <vector>

#include "core/link/AdapterBackend.h"
#include "usb/FtdiBackend.h"

namespace {
constexpr int kFtdiVendor = 0x0403;
}

// Bus 1 with ports 2 then 4 gives "1-2.4"; a negative or zero port count leaves only the bus
// number, e.g. "1".
std::string usbSocketPath(libusb_device* dev)
{
    uint8_t ports[8];
    const int n = libusb_get_port_numbers(dev, ports, sizeof ports);
    std::string path = std::to_string(libusb_get_bus_number(dev));
    for (int i = 0; i < n; ++i) {
        path += i == 0 ? '-' : '.';
        path += std::to_string(ports[i]);
    }
    return path;
}

struct UsbHotplug::Impl {
    std::function<void(const Change&)> onChange;
    libusb_context* ctx = nullptr;
    libusb_hotplug_callback_handle callback = 0;
    bool active = false;
    // The context's file descriptors (its event and timer descriptors) in the Qt event loop.
    std::map<int, std::vector<std::unique_ptr<QSocketNotifier>>> notifiers;
    std::vector<Change> pending;

    // Returning 0 keeps the callback registered. A device whose descriptor cannot be read is
    // ignored.
    static int LIBUSB_CALL noticed(libusb_context*, libusb_device* dev, libusb_hotplug_event event, void* user)
    {
        auto* d = static_cast<Impl*>(user);
        libusb_device_descriptor desc{};
        if (libusb_get_device_descriptor(dev, &desc) != 0)
            return 0;
        const uint32_t type = FtdiBackend::typeFromBcdDevice(desc.bcdDevice);
        // Every other chip type from the FTDI vendor is dropped here, although the registration
        // matches all of them.
        if (type != kFtTypeFT232R && type != kFtTypeFTX)
            return 0;
        // libusb is inside its event handling here: the notice goes out once that is over.
        d->pending.push_back({event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED, type, usbSocketPath(dev)});
        return 0;
    }

    static void LIBUSB_CALL fdAdded(int fd, short events, void* user) { static_cast<Impl*>(user)->watch(fd, events); }
    static void LIBUSB_CALL fdRemoved(int fd, void* user) { static_cast<Impl*>(user)->notifiers.erase(fd); }

    void watch(int fd, short events)
    {
        auto& list = notifiers[fd];
        // Clearing first makes a descriptor that libusb adds again replace its old notifiers
        // rather than doubling them.
        list.clear();
        const auto add = [&](QSocketNotifier::Type type) {
            auto n = std::make_unique<QSocketNotifier>(fd, type);
            QObject::connect(n.get(), &QSocketNotifier::activated, [this] { handleEvents(); });
            list.push_back(std::move(n));
        };
        if (events & POLLIN)
            add(QSocketNotifier::Read);
        if (events & POLLOUT)
            add(QSocketNotifier::Write);
    }

    void handleEvents()
    {
        // A zero timeout handles only what is already ready, so the Qt loop is never held up.
        timeval now{0, 0};
        libusb_handle_events_timeout_completed(ctx, &now, nullptr);
        std::vector<Change> changes;
        // The queue is emptied before any change is delivered, so notices that arrive during
        // onChange wait for the next round.
        changes.swap(pending);
        for (const Change& c : changes)
            if (onChange)
                onChange(c);
    }
};

UsbHotplug::UsbHotplug(std::function<void(const Change&)> onChange) : d(std::make_unique<Impl>())
{
    d->onChange = std::move(onChange);
    // With ctx null, active stays false and the destructor returns at once.
    if (libusb_init(&d->ctx) != 0) {
        d->ctx = nullptr;
        return;
    }
    if (!libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG))
        return;
    // Without descriptors for the context's events the notices would only come by polling.
    const libusb_pollfd** fds = libusb_get_pollfds(d->ctx);
    // If libusb needs the caller to run its timeouts, nothing is watched and no callback is
    // registered, so active stays false.
    if (!fds || !libusb_pollfds_handle_timeouts(d->ctx)) {
        libusb_free_pollfds(fds);
        return;
    }
    for (const libusb_pollfd** f = fds; *f; ++f)
        d->watch((*f)->fd, (*f)->events);
    libusb_free_pollfds(fds);
    // Set after the initial descriptors are watched, so only descriptors that arrive or leave
    // later come through fdAdded and fdRemoved.
    libusb_set_pollfd_notifiers(d->ctx, &Impl::fdAdded, &Impl::fdRemoved, d.get());
    const int events = LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT;
    // Flags 0 requests no enumeration, so adapters already plugged in produce no Change. Only
    // devices whose vendor is 0x0403 are matched, with any product and any class.
    d->active = libusb_hotplug_register_callback(d->ctx, events, 0, kFtdiVendor, LIBUSB_HOTPLUG_MATCH_ANY,
                                                 LIBUSB_HOTPLUG_MATCH_ANY, &Impl::noticed, d.get(),
                                                 &d->callback) == LIBUSB_SUCCESS;
}

UsbHotplug::~UsbHotplug()
{
    if (!d->ctx)
        return;
    if (d->active)
        libusb_hotplug_deregister_callback(d->ctx, d->callback);
    // The notifier hooks are unset before the map is emptied and the context exits.
    libusb_set_pollfd_notifiers(d->ctx, nullptr, nullptr, nullptr);
    d->notifiers.clear();
    libusb_exit(d->ctx);
}

// True only when the hotplug callback was registered.
bool UsbHotplug::active() const { return d->active; }
