#pragma once
// Real FTDI adapters through libftdi1. Opening one detaches the kernel's serial driver, so line
// traffic and the CBUS lines both go through libftdi1.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/link/AdapterBackend.h"

class FtdiBackend : public AdapterBackend {
public:
    FtdiBackend();
    ~FtdiBackend() override;

    int deviceCount(int& count) override;
    int deviceInfo(int index, AdapterInfo& info) override;
    int portId(int index, uint32_t& id) override;
    std::unique_ptr<AdapterDevice> open(int index, int& status) override;

    // Vendor-library chip type for a USB bcdDevice (FT232R 5, FT-X 9, others their own numbers).
    static uint32_t typeFromBcdDevice(uint16_t bcd);

    struct Entry {
        uint32_t type = 0;
        uint32_t portId = 0;
        std::string serial;
        std::string path;  // bus-port.port..., names the USB socket when there is no serial
        std::string description;
        int plug = -1;     // bus number and device address: the bus gives a new address on each plug
    };

private:
    const std::vector<Entry>& entries(bool fresh);
    std::vector<Entry> cache_;
    bool scanned_ = false;
};
