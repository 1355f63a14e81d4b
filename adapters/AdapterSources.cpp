/*
 * Fills one list in listing order and installs it with a single setAdapterBackends call; each
 * endpoint becomes its own EndpointBackend.
 */
#include "adapters/AdapterSources.h"

#include <memory>

#include "core/link/AdapterBackend.h"
#include "core/link/EndpointBackend.h"
#include "sim/SimBackend.h"
#include "usb/FtdiBackend.h"

void installAdapterSources(bool demo, const std::vector<SensorEndpoint>& endpoints)
{
    std::vector<std::shared_ptr<AdapterBackend>> backends;
    backends.push_back(std::make_shared<FtdiBackend>());
    if (demo)
        backends.push_back(makeDemoAdapter());
    for (const SensorEndpoint& e : endpoints)
        backends.push_back(std::make_shared<EndpointBackend>(e.host, e.port));
    // Moved, so the built list is handed over without another copy.
    setAdapterBackends(std::move(backends));
}
