/*
 * Keeps the global list of adapter backends and presents them as one backend whose device indices
 * run through each backend's devices in turn. Every call counts the devices again, so a backend
 * whose count changes shifts the indices of all after it.
 */
#include "core/link/AdapterBackend.h"

namespace {
std::vector<std::shared_ptr<AdapterBackend>> g_backends;

// Locates a device index inside the backend that holds it.
AdapterBackend* locate(int& index)
{
    for (auto& b : g_backends) {
        int n = 0;
        // A failed count means no devices, here and in deviceCount alike, so indices agree between
        // them.
        if (b->deviceCount(n) != kFtOk)
            n = 0;
        if (index < n)
            return b.get();
        // Example: counts 2 and 3, index 3 passes the first (3 - 2 = 1) and becomes device 1 of
        // the second.
        index -= n;
    }
    return nullptr;
}

class Composite : public AdapterBackend {
public:
    int deviceCount(int& count) override
    {
        count = 0;
        for (auto& b : g_backends) {
            int n = 0;
            if (b->deviceCount(n) == kFtOk)
                count += n;
        }
        return kFtOk;
    }
    int deviceInfo(int index, AdapterInfo& info) override
    {
        AdapterBackend* b = locate(index);
        return b ? b->deviceInfo(index, info) : kFtFailure;
    }
    int portId(int index, uint32_t& id) override
    {
        AdapterBackend* b = locate(index);
        return b ? b->portId(index, id) : kFtFailure;
    }
    std::unique_ptr<AdapterDevice> open(int index, int& status) override
    {
        AdapterBackend* b = locate(index);
        if (!b) {
            status = kFtFailure;
            return nullptr;
        }
        return b->open(index, status);
    }
};
} // namespace

void setAdapterBackends(std::vector<std::shared_ptr<AdapterBackend>> backends)
{
    g_backends = std::move(backends);
}

const std::vector<std::shared_ptr<AdapterBackend>>& adapterBackends() { return g_backends; }

AdapterBackend& adapters()
{
    // One instance that reads g_backends on each call, so later setAdapterBackends calls take
    // effect.
    static Composite all;
    return all;
}
