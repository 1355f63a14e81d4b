#pragma once
// Chooses the adapter sources the program lists: real USB adapters always, plus the simulated
// sensor (demo) and an external sensor endpoint when asked for.
#include <cstdint>
#include <optional>
#include <string>

struct SensorEndpoint {
    std::string host;
    uint16_t port = 0;
};

void installAdapterBackends(bool demo, const std::optional<SensorEndpoint>& endpoint);
