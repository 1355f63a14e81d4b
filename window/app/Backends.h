#pragma once
// Chooses the adapter sources the program lists: real USB adapters always, plus the simulated
// sensor (demo) and an external sensor endpoint when asked for.
#include <cstdint>
#include <optional>
#include <string>

#include "core/link/SensorEndpoint.h"

void installAdapterBackends(bool demo, const std::optional<SensorEndpoint>& endpoint);
