#pragma once
// USB devices as they present themselves on the bus: IDs, strings and the descriptor set that the
// kernel hands to libusb (the sysfs "descriptors" file, device descriptor first, little-endian).
#include <cstdint>
#include <string>
#include <vector>

namespace usbemu {

struct UsbDeviceModel {
    uint16_t vendor = 0;
    uint16_t product = 0;
    uint16_t bcdDevice = 0;
    uint8_t deviceClass = 0;
    uint8_t maxPacketSize0 = 8;
    uint8_t configAttributes = 0x80;
    uint8_t maxPowerUnits = 0x2D;  // in 2 mA
    int speedMbps = 12;
    // Vendor-specific interfaces, each with a bulk IN (0x81, 0x83, ...) and OUT (0x02, 0x04, ...)
    // endpoint of bulkPacketSize bytes.
    int interfaces = 1;
    uint16_t bulkPacketSize = 64;
    // Not 0: instead, one interface of this class (3 HID, 9 hub) with an interrupt IN endpoint.
    uint8_t interruptClass = 0;
    std::string manufacturer;
    std::string productName;
    std::string serial;  // empty: the device has no serial number string
};

UsbDeviceModel ft232r(std::string serial);
UsbDeviceModel ftx(std::string serial);
// A dual-channel high-speed chip: an FTDI adapter of a type the tool does not accept.
UsbDeviceModel ft2232h(std::string serial);
// A device of another maker.
UsbDeviceModel keyboard();
// The root hub of a bus.
UsbDeviceModel rootHub();

// Device descriptor followed by the configuration descriptor with its interfaces and endpoints.
std::vector<uint8_t> descriptors(const UsbDeviceModel& model);
std::vector<uint8_t> deviceDescriptor(const UsbDeviceModel& model);
std::vector<uint8_t> configurationDescriptor(const UsbDeviceModel& model);
// String descriptor: index 0 is the language list; empty for an index the device does not have.
std::vector<uint8_t> stringDescriptor(const UsbDeviceModel& model, uint8_t index);

} // namespace usbemu
