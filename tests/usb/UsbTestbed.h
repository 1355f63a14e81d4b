#pragma once
// An emulated USB bus for the real USB path (libftdi1 over libusb): sysfs entries, device nodes
// and uevents from umockdev, a root hub on bus 1, and devices plugged into its ports and pulled
// out again. FTDI devices get an emulated chip behind their device node.
//
// The process must run under umockdev-wrapper (LD_PRELOAD). One testbed serves the whole test
// process: create it before the first libusb context, keep it until the end.
#include <memory>
#include <string>
#include <vector>

#include "usb/FtdiChip.h"
#include "usb/UsbDevices.h"

typedef struct _UMockdevTestbed UMockdevTestbed;

namespace usbemu {

class UsbTestbed {
public:
    UsbTestbed();
    ~UsbTestbed();
    UsbTestbed(const UsbTestbed&) = delete;
    UsbTestbed& operator=(const UsbTestbed&) = delete;

    // Plugs the device into the first free port of the root hub and announces it with an "add"
    // uevent. Each plug gets a new device address, as on a real bus. FTDI devices (vendor 0x0403)
    // get a chip, with the sensor (may be null) behind its serial line; others return null.
    std::shared_ptr<FtdiChip> plug(const UsbDeviceModel& model, std::shared_ptr<sim::Sensor> sensor = nullptr);
    // Pulls the device out: open handles fail from now on, a "remove" uevent goes out, and the
    // device leaves sysfs and /dev.
    void pull(const FtdiChip& chip);
    void pullAll();

    // Where the device sits: "1-2" is port 2 of the root hub of bus 1.
    std::string usbPath(const FtdiChip& chip) const;

private:
    struct Slot {
        std::shared_ptr<FtdiChip> chip;  // null for a device of another maker
        int port = 0;
        int address = 0;
        std::string sysPath;
        std::string devNode;
    };
    const Slot* find(const FtdiChip& chip) const;
    void remove(Slot& slot);

    UMockdevTestbed* testbed_ = nullptr;
    std::vector<Slot> slots_;
    // Pulled chips stay alive: umockdev's thread may still be closing their handles.
    std::vector<std::shared_ptr<FtdiChip>> retired_;
    int nextAddress_ = 2;
};

} // namespace usbemu
