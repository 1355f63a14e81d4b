#include "window/app/Backends.h"

#include <memory>
#include <vector>

#include "core/link/AdapterBackend.h"
#include "core/link/EndpointBackend.h"
#include "usb/FtdiBackend.h"
#include "sim/Sensor.h"
#include "sim/SimBackend.h"

void installAdapterBackends(bool demo, const std::optional<SensorEndpoint>& endpoint)
{
    std::vector<std::shared_ptr<AdapterBackend>> backends;
    backends.push_back(std::make_shared<FtdiBackend>());
    if (demo) {
        auto simulated = std::make_shared<SimBackend>(std::make_shared<sim::Sensor>());
        // The demo sensor answers at the pace of the real 2400-baud line.
        simulated->setLineTiming(true);
        backends.push_back(simulated);
    }
    if (endpoint)
        backends.push_back(std::make_shared<EndpointBackend>(endpoint->host, endpoint->port));
    setAdapterBackends(std::move(backends));
}
