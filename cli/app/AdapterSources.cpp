/*
 * Builds the adapter backend list and installs it with one setAdapterBackends call: the USB
 * backend first, then one simulated sensor when demo is set, then one endpoint backend per given
 * endpoint, in the order given.
 */
#include "cli/app/AdapterSources.h"

#include <memory>

#include "core/link/AdapterBackend.h"
#include "core/link/EndpointBackend.h"
#include "sim/Sensor.h"
#include "sim/SimBackend.h"
#include "usb/FtdiBackend.h"

void installAdapterSources(bool demo, const std::vector<SensorEndpoint>& endpoints)
{
    std::vector<std::shared_ptr<AdapterBackend>> backends;
    backends.push_back(std::make_shared<FtdiBackend>());
    if (demo) {
        auto simulated = std::make_shared<SimBackend>(std::make_shared<sim::Sensor>());
        // The demo sensor answers at the pace of the real 2400-baud line.
        simulated->setLineTiming(true);
        backends.push_back(simulated);
    }
    for (const SensorEndpoint& e : endpoints)
        backends.push_back(std::make_shared<EndpointBackend>(e.host, e.port));
    setAdapterBackends(std::move(backends));
}
