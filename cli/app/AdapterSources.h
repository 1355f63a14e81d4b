#pragma once
// The adapters tarvo-cli lists: real USB adapters always, then the simulated sensor (--demo),
// then the sensor endpoints in the order they were given.
#include <vector>

#include "core/link/SensorEndpoint.h"

void installAdapterSources(bool demo, const std::vector<SensorEndpoint>& endpoints);
