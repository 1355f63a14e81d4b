/*
 * Builds the bytes a USB device presents on the bus from a UsbDeviceModel: preset models for three
 * chips with vendor 0x0403, a keyboard and a root hub, plus the device, configuration and string
 * descriptors for any model given. Every multi-byte field goes out little-endian through put16.
 * descriptors() concatenates the device descriptor with the configuration descriptor, which
 * carries its interface and endpoint descriptors inline. The string indices that deviceDescriptor
 * writes are the same constants that stringDescriptor answers to.
 */
#include "usb/UsbDevices.h"

namespace usbemu {
namespace {
constexpr uint8_t kDescDevice = 1;
constexpr uint8_t kDescConfiguration = 2;
constexpr uint8_t kDescString = 3;
constexpr uint8_t kDescInterface = 4;
constexpr uint8_t kDescEndpoint = 5;
constexpr uint8_t kDescHid = 0x21;
// deviceDescriptor writes these indices and stringDescriptor maps them back to text, so both rely
// on these values.
constexpr uint8_t kManufacturerIndex = 1;
constexpr uint8_t kProductIndex = 2;
constexpr uint8_t kSerialIndex = 3;

// Low byte first, as descriptors store multi-byte fields: 0x0403 becomes 03 04.
void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Seven bytes: length, type, address (bit 7 set for IN, as in 0x81), attributes (0x02 bulk, 0x03
// interrupt), max packet size, interval.
void endpoint(std::vector<uint8_t>& out, uint8_t address, uint8_t attributes, uint16_t size, uint8_t interval)
{
    out.insert(out.end(), {7, kDescEndpoint, address, attributes});
    put16(out, size);
    out.push_back(interval);
}
} // namespace

UsbDeviceModel ft232r(std::string serial)
{
    UsbDeviceModel m;
    m.vendor = 0x0403;
    m.product = 0x6001;
    m.bcdDevice = 0x0600;
    m.configAttributes = 0xA0;  // bus powered, remote wake-up
    m.manufacturer = "FTDI";
    m.productName = "FT232R USB UART";
    m.serial = std::move(serial);
    return m;
}

UsbDeviceModel ftx(std::string serial)
{
    UsbDeviceModel m;
    m.vendor = 0x0403;
    m.product = 0x6015;
    m.bcdDevice = 0x1000;
    m.manufacturer = "FTDI";
    m.productName = "FT230X Basic UART";
    m.serial = std::move(serial);
    return m;
}

UsbDeviceModel ft2232h(std::string serial)
{
    UsbDeviceModel m;
    m.vendor = 0x0403;
    m.product = 0x6010;
    m.bcdDevice = 0x0700;
    // Departs from the struct's defaults: 64-byte endpoint 0, 480 Mbps, two interfaces with
    // 512-byte bulk packets.
    m.maxPacketSize0 = 64;
    m.maxPowerUnits = 0x32;
    m.speedMbps = 480;
    m.interfaces = 2;
    m.bulkPacketSize = 512;
    m.manufacturer = "FTDI";
    m.productName = "Dual RS232-HS";
    m.serial = std::move(serial);
    return m;
}

// No serial is set, so the device descriptor's serial index is 0 and no serial string exists.
UsbDeviceModel keyboard()
{
    UsbDeviceModel m;
    m.vendor = 0x04D9;
    m.product = 0x1603;
    m.bcdDevice = 0x0310;
    m.speedMbps = 1;
    m.maxPowerUnits = 0x32;
    m.interruptClass = 3;
    m.manufacturer = "Generic";
    m.productName = "USB Keyboard";
    return m;
}

UsbDeviceModel rootHub()
{
    UsbDeviceModel m;
    m.vendor = 0x1D6B;
    m.product = 0x0002;
    m.bcdDevice = 0x0601;
    // Class 9 makes deviceDescriptor write protocol 1.
    m.deviceClass = 9;
    m.maxPacketSize0 = 64;
    m.configAttributes = 0xE0;
    m.maxPowerUnits = 0;
    m.speedMbps = 480;
    m.interruptClass = 9;
    m.manufacturer = "Linux xhci-hcd";
    m.productName = "xHCI Host Controller";
    m.serial = "0000:00:14.0";
    return m;
}

std::vector<uint8_t> deviceDescriptor(const UsbDeviceModel& m)
{
    // Eighteen bytes, starting with bcdUSB 2.00.
    std::vector<uint8_t> d = {18, kDescDevice};
    put16(d, 0x0200);
    const auto protocol = static_cast<uint8_t>(m.deviceClass == 9 ? 1 : 0);  // a hub: single transaction translator
    d.insert(d.end(), {m.deviceClass, 0, protocol, m.maxPacketSize0});
    put16(d, m.vendor);
    put16(d, m.product);
    put16(d, m.bcdDevice);
    // Index 0 tells the host there is no serial string; stringDescriptor would return nothing for
    // index 3 either way.
    const auto serial = static_cast<uint8_t>(m.serial.empty() ? 0 : kSerialIndex);
    // The last byte counts one configuration, the only one configurationDescriptor builds.
    d.insert(d.end(), {kManufacturerIndex, kProductIndex, serial, 1});
    return d;
}

std::vector<uint8_t> configurationDescriptor(const UsbDeviceModel& m)
{
    std::vector<uint8_t> body;
    // interruptClass chooses the layout: 3 gets an interface, a HID class descriptor and an 8-byte
    // interrupt IN endpoint; any other non-zero class gets one interface with a 4-byte interrupt
    // endpoint; 0 gets one vendor-specific interface per m.interfaces.
    if (m.interruptClass == 3) {
        body.insert(body.end(), {9, kDescInterface, 0, 0, 1, 3, 1, 1, 0});
        body.insert(body.end(), {9, kDescHid, 0x10, 0x01, 0, 1, 0x22, 0x41, 0});
        endpoint(body, 0x81, 0x03, 8, 10);
    } else if (m.interruptClass) {
        body.insert(body.end(), {9, kDescInterface, 0, 0, 1, m.interruptClass, 0, 0, 0});
        endpoint(body, 0x81, 0x03, 4, 12);
    } else {
        // Interface n gets IN 0x81 + 2n and OUT 0x02 + 2n: ft2232h's two interfaces use 0x81/0x02
        // and 0x83/0x04.
        for (int i = 0; i < m.interfaces; ++i) {
            const auto n = static_cast<uint8_t>(i);
            body.insert(body.end(), {9, kDescInterface, n, 0, 2, 0xFF, 0xFF, 0xFF, kProductIndex});
            endpoint(body, static_cast<uint8_t>(0x81 + 2 * n), 0x02, m.bulkPacketSize, 0);
            endpoint(body, static_cast<uint8_t>(0x02 + 2 * n), 0x02, m.bulkPacketSize, 0);
        }
    }
    std::vector<uint8_t> c = {9, kDescConfiguration};
    // The total length counts this header and the body: one bulk interface gives 9 + 9 + 7 + 7 =
    // 32.
    put16(c, static_cast<uint16_t>(9 + body.size()));
    // The interrupt layouts hold one interface, whatever m.interfaces says.
    const auto interfaces = static_cast<uint8_t>(m.interruptClass ? 1 : m.interfaces);
    c.insert(c.end(), {interfaces, 1, 0, m.configAttributes, m.maxPowerUnits});
    c.insert(c.end(), body.begin(), body.end());
    return c;
}

std::vector<uint8_t> descriptors(const UsbDeviceModel& m)
{
    std::vector<uint8_t> all = deviceDescriptor(m);
    const std::vector<uint8_t> c = configurationDescriptor(m);
    all.insert(all.end(), c.begin(), c.end());
    return all;
}

std::vector<uint8_t> stringDescriptor(const UsbDeviceModel& m, uint8_t index)
{
    if (index == 0)
        return {4, kDescString, 0x09, 0x04};  // English (United States)
    const std::string* text = index == kManufacturerIndex ? &m.manufacturer
                            : index == kProductIndex      ? &m.productName
                            : index == kSerialIndex       ? &m.serial
                                                          : nullptr;
    // An index outside 1 to 3, or an empty text, yields an empty vector.
    if (!text || text->empty())
        return {};
    // Each char becomes one 16-bit unit with a zero high byte: "FTDI" gives length 2 + 2 * 4 = 10,
    // then 46 00 54 00 44 00 49 00.
    std::vector<uint8_t> d = {static_cast<uint8_t>(2 + 2 * text->size()), kDescString};
    for (char ch : *text)
        put16(d, static_cast<uint8_t>(ch));
    return d;
}

} // namespace usbemu
