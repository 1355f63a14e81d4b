#include "window/app/Backends.h"

#include <memory>
#include <vector>

#include "core/link/AdapterBackend.h"
#include "core/link/EndpointBackend.h"
#include "usb/FtdiBackend.h"
#include "sim/SimBackend.h"

// USB adapters come first, then the demo sensor, then the TCP endpoint. The list is handed over in
// one call.
void installAdapterBackends(bool demo, const std::optional<SensorEndpoint>& endpoint)
{
    std::vector<std::shared_ptr<AdapterBackend>> backends;
    backends.push_back(std::make_shared<FtdiBackend>());
    if (demo)
        backends.push_back(makeDemoAdapter());
    if (endpoint)
        backends.push_back(std::make_shared<EndpointBackend>(endpoint->host, endpoint->port));
    setAdapterBackends(std::move(backends));
}
