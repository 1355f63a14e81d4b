#pragma once
// An FTDI USB serial chip as the kernel's usbfs shows it to libusb: control transfers with the
// chip's vendor requests, bulk OUT into the serial line, bulk IN with the two modem-status bytes
// in front of every packet, the kernel's serial driver that has to be detached before the
// interface can be claimed. The serial line leads to a simulated sensor (or nowhere); CBUS
// bit-bang drives the sensor's lines. Every request and transfer is recorded with its time on the
// program's clock.
//
// The chip answers from umockdev's ioctl thread while the program's thread waits in its ioctl;
// all state is behind one mutex.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "usb/UsbDevices.h"

namespace sim {
class Sensor;
}
typedef struct _UMockdevIoctlBase UMockdevIoctlBase;

namespace usbemu {

// One thing the chip saw, in order.
struct ChipEvent {
    enum Kind {
        Open,            // a handle to the device node was opened
        Close,           // ... and closed again
        Vendor,          // a vendor request (the chip's own commands)
        Standard,        // a standard request (descriptors, status)
        BulkOut,         // bytes for the serial line
        BulkIn,          // bytes from the serial line handed to the host (status bytes not included)
        Claim,           // interface claimed
        Release,         // interface released
        DriverDetached,  // the kernel's serial driver let go of the interface
        DriverAttached,
        Configuration,   // SET_CONFIGURATION through usbfs
        PortReset,       // USB port reset through usbfs
    };
    Kind kind = Vendor;
    uint8_t requestType = 0;
    uint8_t request = 0;
    uint16_t value = 0;
    uint16_t index = 0;
    std::vector<uint8_t> bytes;  // data stage of a request, or the bytes of a transfer
    int interface = 0;
    int64_t atMs = 0;  // on the program's clock; -1 for Open and Close, which come on their own
    // E.g. "bitmode 20F7 0001", "pins 0000 0001 -> 0F", "out EE F9 E7", "in E7", "claim 0".
    std::string text() const;
};

// Vendor request numbers of the chip.
enum SioRequest : uint8_t {
    kSioReset = 0x00,
    kSioModemCtrl = 0x01,
    kSioFlowCtrl = 0x02,
    kSioBaudRate = 0x03,
    kSioData = 0x04,
    kSioPollModemStatus = 0x05,
    kSioSetEventChar = 0x06,
    kSioSetErrorChar = 0x07,
    kSioSetLatency = 0x09,
    kSioGetLatency = 0x0A,
    kSioSetBitMode = 0x0B,
    kSioReadPins = 0x0C,
    kSioReadEeprom = 0x90,
};

class FtdiChip {
public:
    // sensor may be null: the serial line leads nowhere (it still echoes).
    FtdiChip(UsbDeviceModel model, std::shared_ptr<sim::Sensor> sensor);
    ~FtdiChip();
    FtdiChip(const FtdiChip&) = delete;
    FtdiChip& operator=(const FtdiChip&) = delete;

    // The handler to attach to the device node.
    UMockdevIoctlBase* handler() const;

    // Ten bit times per byte at the chip's baud rate, on the program's clock (on by default);
    // off: every byte arrives at once.
    void setLineTiming(bool on);
    // The half-duplex line brings back every byte the chip sends (on by default).
    void setEcho(bool on);
    // Pulled out: every request on an open handle fails as on a vanished device.
    void setGone(bool gone);
    // Pulled out in the middle of a transfer: the chip is gone once it has handed this many more
    // bytes from the line to the host. The transfer under way then comes back with those bytes and
    // the status of a transfer whose device went away (-ESHUTDOWN). The testbed still has to
    // remove the chip from the bus.
    void vanishAfterBytesIn(int count);

    std::vector<ChipEvent> events() const;
    // Texts of the events of these kinds, in order.
    std::vector<std::string> texts(std::initializer_list<ChipEvent::Kind> kinds) const;
    void clearEvents();

    // Baud rate from the last divisor set (0 before any).
    int baudRate() const;
    // Levels of the CBUS lines as the sensor sees them (low nibble).
    uint8_t cbusLevels() const;
    bool driverBound() const;
    bool claimed() const;
    int openHandles() const;
    // Bulk IN transfers that carried nothing but the status bytes.
    int emptyReads() const;

    struct Impl;

private:
    // Shared with the handles umockdev still holds: one may be dropped after the chip is gone.
    std::shared_ptr<Impl> d;
};

// Baud rate the chip runs at for a divisor as sent with the baud-rate request (FT232R and FT-X:
// 3 MHz over an integer plus an eighth-step fraction).
int baudFromDivisor(uint16_t value, uint16_t index);

} // namespace usbemu
