#pragma once
// What the program needs from an adapter library. Status codes follow the vendor library:
// 0 is success, anything else a failure.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

constexpr int kFtOk = 0;
constexpr int kFtFailure = 1;

// Adapter chip types that offer the CBUS bit-bang mode the sensor switching needs.
constexpr uint32_t kFtTypeFT232R = 5;
constexpr uint32_t kFtTypeFTX = 9;

constexpr uint8_t kBitModeCbus = 0x20;
constexpr int kPurgeRx = 1;
constexpr int kPurgeTx = 2;

struct AdapterInfo {
    uint32_t type = 0;
    std::string serial;
    std::string description;
    std::string location;   // where a USB adapter is plugged in: its bus path ("1-1.4"); empty for others
    bool simulated = false; // a simulated sensor: a record of its runs must not pass for a real one
};

// One open adapter.
class AdapterDevice {
public:
    virtual ~AdapterDevice() = default;
    virtual int setBaudRate(int baud) = 0;
    virtual int setDataCharacteristics(int dataBits, int stopBits, int parity) = 0;
    virtual int setFlowControl(int mode, uint8_t xon, uint8_t xoff) = 0;
    virtual int setTimeouts(int readMs, int writeMs) = 0;
    virtual int getStatus(uint32_t& rxQueue, uint32_t& txQueue, uint32_t& events) = 0;
    // Queues the bytes for the line; written tells how many were taken.
    virtual int write(const uint8_t* data, int count, int& written) = 0;
    // Returns when count bytes arrived or the read time-out (on the clock) expired.
    virtual int read(uint8_t* buffer, int count, int& received) = 0;
    // Instantaneous levels of the CBUS lines in the low nibble.
    virtual int getBitMode(uint8_t& pins) = 0;
    virtual int setBitMode(uint8_t mask, uint8_t mode) = 0;
    virtual int purge(int mask) = 0;
    virtual int close() = 0;
};

// A source of adapters: the real USB adapters, the simulated sensor, an endpoint process.
class AdapterBackend {
public:
    virtual ~AdapterBackend() = default;
    virtual int deviceCount(int& count) = 0;
    virtual int deviceInfo(int index, AdapterInfo& info) = 0;
    virtual int portId(int index, uint32_t& id) = 0;
    virtual std::unique_ptr<AdapterDevice> open(int index, int& status) = 0;
};

// The backends the program sees, in order; device indices run through them one after another.
void setAdapterBackends(std::vector<std::shared_ptr<AdapterBackend>> backends);
const std::vector<std::shared_ptr<AdapterBackend>>& adapterBackends();
// All backends as one: the device list the adapter layer enumerates.
AdapterBackend& adapters();
