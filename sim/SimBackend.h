#pragma once
// An in-process adapter whose serial line leads to a simulated sensor. The line echoes every byte
// the tool writes and then carries the sensor's answer; CBUS levels go to the sensor.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/link/AdapterBackend.h"
#include "sim/Sensor.h"

// One thing that happened between the tool and the simulated adapter.
struct WireEvent {
    enum Kind { Open, Close, Write, Read, Purge, SetBitMode, GetBitMode, Baud, Timeouts };
    Kind kind = Write;
    // Write: the bytes written; Read: the bytes received; SetBitMode: mask and mode.
    std::vector<uint8_t> bytes;
    // Open: device index; Write: bytes taken; Read: bytes asked for; Purge: mask;
    // SetBitMode: mask; GetBitMode: pin levels; Baud: baud rate; Timeouts: read time-out in ms.
    int value = 0;
    int64_t atMs = 0;
    // E.g. "write EE F9 E7", "read 1/1 E7", "bitmode F7 20", "purge 3".
    std::string text() const;
};

class SimBackend;

// The adapter the programs list for --demo: a simulated sensor that answers at the pace of the real
// 2400-baud line.
std::shared_ptr<SimBackend> makeDemoAdapter();

class SimBackend : public AdapterBackend {
public:
    explicit SimBackend(std::shared_ptr<sim::Sensor> sensor, uint32_t portId = 0x7A5F0001,
                        uint32_t type = kFtTypeFT232R);
    ~SimBackend() override;

    int deviceCount(int& count) override;
    int deviceInfo(int index, AdapterInfo& info) override;
    int portId(int index, uint32_t& id) override;
    std::unique_ptr<AdapterDevice> open(int index, int& status) override;

    // Another adapter after the sensor's one, with no sensor behind it (its line only echoes).
    void addExtraDevice(uint32_t type, uint32_t portId);
    // Ten bit times per byte at the device's baud rate, on the clock; off: bytes arrive at once.
    void setLineTiming(bool on);
    // An unplugged adapter disappears from the list; its open handle fails every call.
    void setUnplugged(bool unplugged);
    // Without the echo only the sensor's answers come back.
    void setEcho(bool on);

    std::shared_ptr<sim::Sensor> sensor() const { return sensor_; }
    bool isOpen() const;
    // Levels of the sensor adapter's CBUS lines as the sensor sees them (low nibble).
    uint8_t pins() const;
    int baudRate() const;

    const std::vector<WireEvent>& wire() const;
    void clearWire();
    // The bytes of every write, in order.
    std::vector<std::vector<uint8_t>> writes() const;

    struct State;

private:
    std::shared_ptr<sim::Sensor> sensor_;
    std::shared_ptr<std::vector<WireEvent>> wire_;
    std::vector<std::shared_ptr<State>> states_;
    int visibleIndex(int index) const;
};
