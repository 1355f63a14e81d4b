#pragma once
// Tells when an FTDI adapter of an accepted type (FT232R, FT-X) is plugged in or pulled out, as the
// USB stack reports it through libusb's hot-plug notification: nothing is polled. The notices
// arrive through the event loop of the thread that made the watcher, so the callback may list and
// open adapters; it must not destroy the watcher.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct libusb_device;

class UsbHotplug {
public:
    struct Change {
        bool arrived = false;  // false: pulled out
        uint32_t type = 0;     // chip type, as the adapter list reports it
        std::string path;      // the USB socket: bus-port.port...
    };

    explicit UsbHotplug(std::function<void(const Change&)> onChange);
    ~UsbHotplug();
    UsbHotplug(const UsbHotplug&) = delete;
    UsbHotplug& operator=(const UsbHotplug&) = delete;

    // False where libusb cannot report arrivals and removals on this platform; there the adapter
    // list changes only with a search.
    bool active() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// The USB socket a device is plugged into: "1-4.2" is port 2 of a hub on port 4 of bus 1.
std::string usbSocketPath(libusb_device* dev);
