/*
 * Runs a umockdev testbed with one USB bus: a root hub at address 1 and devices plugged into its
 * numbered ports, each given to umockdev as a device record with udev properties, sysfs attributes
 * and its descriptor bytes. A device with vendor 0x0403 also gets an FtdiChip attached as the
 * ioctl handler of its device node. Each plugged device has a Slot holding its port, address,
 * paths and chip. pull and pullAll take devices off the bus, and a removed chip is held in
 * retired_ so it outlives its slot.
 */
#include "usb/UsbTestbed.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <umockdev.h>

namespace usbemu {
namespace {
// The root hub's sysfs path without the /sys prefix, the form describe writes after "P:"; plug
// builds port paths under it.
constexpr const char* kRootHubPath = "/devices/pci0000:00/0000:00:14.0/usb1";
constexpr int kUsbDeviceMajor = 189;

// Two uppercase hex digits per byte with no separator: {0x12, 0x01} gives "1201".
std::string hex(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char buf[3];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        s += buf;
    }
    return s;
}

// Four lowercase digits: 0x403 gives "0403".
std::string hex4(unsigned v)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04x", v);
    return buf;
}

// A usb_device entry as the kernel and udev describe it.
std::string describe(const std::string& path, const UsbDeviceModel& m, int address)
{
    // The node name follows the address: address 2 gives bus/usb/001/002.
    char node[32];
    std::snprintf(node, sizeof node, "bus/usb/001/%03d", address);
    const std::string desc = hex(descriptors(m));
    char product[32];
    std::snprintf(product, sizeof product, "%x/%x/%x", m.vendor, m.product, m.bcdDevice);
    std::string s;
    s += "P: " + path + "\n";
    s += "N: " + std::string(node) + "=" + desc + "\n";
    s += "E: SUBSYSTEM=usb\n";
    s += "E: DEVTYPE=usb_device\n";
    s += "E: DRIVER=usb\n";
    s += "E: DEVNAME=/dev/" + std::string(node) + "\n";
    s += "E: BUSNUM=001\n";
    // node + 12 skips "bus/usb/001/", leaving the zero-padded "002".
    s += "E: DEVNUM=" + std::string(node + 12) + "\n";
    s += "E: MAJOR=" + std::to_string(kUsbDeviceMajor) + "\n";
    // The minor number is address - 1, so address 2 gets minor 1, the same as in the dev attribute
    // below.
    s += "E: MINOR=" + std::to_string(address - 1) + "\n";
    s += "E: PRODUCT=" + std::string(product) + "\n";
    // The last field is the protocol that deviceDescriptor writes, 1 only for a hub.
    s += "E: TYPE=" + std::to_string(m.deviceClass) + "/0/" + (m.deviceClass == 9 ? "1" : "0") + "\n";
    s += "A: dev=" + std::to_string(kUsbDeviceMajor) + ":" + std::to_string(address - 1) + "\n";
    s += "A: busnum=1\n";
    s += "A: devnum=" + std::to_string(address) + "\n";
    s += "A: speed=" + std::to_string(m.speedMbps) + "\n";
    s += "A: bConfigurationValue=1\n";
    s += "A: bNumConfigurations=1\n";
    // This is the same interface count that configurationDescriptor writes.
    s += "A: bNumInterfaces= " + std::to_string(m.interruptClass ? 1 : m.interfaces) + "\n";
    s += "A: idVendor=" + hex4(m.vendor) + "\n";
    s += "A: idProduct=" + hex4(m.product) + "\n";
    s += "A: bcdDevice=" + hex4(m.bcdDevice) + "\n";
    if (!m.manufacturer.empty())
        s += "A: manufacturer=" + m.manufacturer + "\n";
    if (!m.productName.empty())
        s += "A: product=" + m.productName + "\n";
    if (!m.serial.empty())
        s += "A: serial=" + m.serial + "\n";
    // The same hex goes both into the node line and into the descriptors attribute.
    s += "H: descriptors=" + desc + "\n";
    return s;
}

void addFromString(UMockdevTestbed* tb, const std::string& text)
{
    GError* error = nullptr;
    // The GError is freed before throwing, and its message is carried in the exception.
    if (!umockdev_testbed_add_from_string(tb, text.c_str(), &error)) {
        const std::string message = error ? error->message : "unknown error";
        if (error)
            g_error_free(error);
        throw std::runtime_error("cannot add the device: " + message);
    }
}
} // namespace

UsbTestbed::UsbTestbed()
{
    // Asked only once the testbed exists: the answer is kept, and it decides on the uevents.
    testbed_ = umockdev_testbed_new();
    if (!umockdev_in_mock_environment()) {
        // A constructor that throws runs no destructor, so the testbed is released here.
        g_object_unref(testbed_);
        throw std::runtime_error("the USB tests run under umockdev-wrapper");
    }
    addFromString(testbed_, describe(kRootHubPath, rootHub(), 1));
}

UsbTestbed::~UsbTestbed()
{
    // Devices are removed while the testbed still exists, so each one gets its remove uevent and
    // its chip is detached.
    pullAll();
    g_object_unref(testbed_);
}

std::shared_ptr<FtdiChip> UsbTestbed::plug(const UsbDeviceModel& model, std::shared_ptr<sim::Sensor> sensor)
{
    // This picks the lowest free port, so ports freed by pull are reused, while addresses keep
    // counting up from nextAddress_.
    int port = 1;
    while (std::any_of(slots_.begin(), slots_.end(), [port](const Slot& s) { return s.port == port; }))
        ++port;
    Slot slot;
    slot.port = port;
    slot.address = nextAddress_++;
    // Port 2 gives /sys/devices/pci0000:00/0000:00:14.0/usb1/1-2; describe later gets this path
    // with "/sys" cut off.
    slot.sysPath = std::string("/sys") + kRootHubPath + "/1-" + std::to_string(port);
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", slot.address);
    slot.devNode = node;
    // Only these devices get a chip; for any other device plug returns an empty pointer.
    if (model.vendor == 0x0403) {
        slot.chip = std::make_shared<FtdiChip>(model, std::move(sensor));
        // Attached before the device appears, so a program that opens it on the uevent finds the chip.
        GError* error = nullptr;
        if (!umockdev_testbed_attach_ioctl(testbed_, slot.devNode.c_str(), slot.chip->handler(), &error)) {
            if (error)
                g_error_free(error);
            // The throw comes before the device is added or the slot is recorded.
            throw std::runtime_error("cannot attach the chip to " + slot.devNode);
        }
    }
    addFromString(testbed_, describe(slot.sysPath.substr(4), model, slot.address));
    slots_.push_back(slot);
    return slot.chip;
}

void UsbTestbed::remove(Slot& slot)
{
    // The chip is marked gone first, so requests on handles still open fail before the remove
    // uevent goes out.
    if (slot.chip)
        slot.chip->setGone(true);
    umockdev_testbed_uevent(testbed_, slot.sysPath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, slot.sysPath.c_str());
    if (slot.chip) {
        umockdev_testbed_detach_ioctl(testbed_, slot.devNode.c_str(), nullptr);
        // The chip is kept alive here after its slot is erased.
        retired_.push_back(slot.chip);
    }
}

void UsbTestbed::pull(const FtdiChip& chip)
{
    // Slots are matched by chip identity, so a chip that was never plugged, or was already pulled,
    // changes nothing.
    auto it = std::find_if(slots_.begin(), slots_.end(), [&chip](const Slot& s) { return s.chip.get() == &chip; });
    if (it == slots_.end())
        return;
    remove(*it);
    slots_.erase(it);
}

void UsbTestbed::pullAll()
{
    for (Slot& s : slots_)
        remove(s);
    slots_.clear();
}

const UsbTestbed::Slot* UsbTestbed::find(const FtdiChip& chip) const
{
    auto it = std::find_if(slots_.begin(), slots_.end(), [&chip](const Slot& s) { return s.chip.get() == &chip; });
    // The pointer points into slots_ and is valid only until plug or pull changes it.
    return it == slots_.end() ? nullptr : &*it;
}

std::string UsbTestbed::usbPath(const FtdiChip& chip) const
{
    const Slot* s = find(chip);
    // This is the port name "1-<port>" as in the sysfs path; it is empty for a chip not on the
    // bus.
    return s ? "1-" + std::to_string(s->port) : std::string();
}

} // namespace usbemu
