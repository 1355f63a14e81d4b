#pragma once
// The adapters a program lists, the same in the window and on the command line: real USB adapters
// always, then the simulated sensor (demo), then the sensor endpoints in the order they were given.
#include <vector>

#include "core/link/SensorEndpoint.h"

void installAdapterSources(bool demo, const std::vector<SensorEndpoint>& endpoints);
