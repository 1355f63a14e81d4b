#pragma once
// An adapter played by another process over loopback TCP (for instance tarvo-sim): the endpoint
// announces one adapter and carries its serial line and CBUS lines.
#include <cstdint>
#include <memory>
#include <string>

#include "core/link/AdapterBackend.h"

class EndpointBackend : public AdapterBackend {
public:
    EndpointBackend(std::string host, uint16_t port);
    ~EndpointBackend() override;

    // One adapter while the endpoint is reachable and has said hello, none otherwise.
    int deviceCount(int& count) override;
    int deviceInfo(int index, AdapterInfo& info) override;
    int portId(int index, uint32_t& id) override;
    std::unique_ptr<AdapterDevice> open(int index, int& status) override;

    // Caps every read time-out (tests that expect silence need not wait 1500 ms of real time).
    void setReadTimeoutCapMs(int ms);
    // How long a connection attempt and the endpoint's hello may take.
    void setConnectTimeoutMs(int ms);

    struct Connection;

private:
    bool ensureConnected();
    std::shared_ptr<Connection> conn_;
};
