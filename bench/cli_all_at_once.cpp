// tarvo-cli --all read on eight simulated sensors, each behind its own 2400-baud line on the real
// clock, against the same read on one of them: with one session and one thread per adapter the
// lines are the limit, so eight take about as long as one. Counters: wall_vs_one (the wall time
// against one sensor's), cpu_ms_per_sensor (process CPU time of a run, per sensor).
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "cli/app/Invocation.h"
#include "cli/app/Runner.h"
#include "cli/output/Console.h"
#include "core/link/AdapterBackend.h"
#include "sim/Sensor.h"
#include "sim/SimBackend.h"

namespace {

class Silent : public Console {
public:
    void out(const QString&) override {}
    void err(const QString&) override {}
    bool outIsTerminal() const override { return false; }
    bool errIsTerminal() const override { return false; }
};

void installSensors(int count)
{
    std::vector<std::shared_ptr<AdapterBackend>> backends;
    for (int i = 0; i < count; ++i) {
        auto backend = std::make_shared<SimBackend>(std::make_shared<sim::Sensor>(uint32_t(i + 1)), uint32_t(1000 + i));
        backend->setLineTiming(true);
        backends.push_back(backend);
    }
    setAdapterBackends(std::move(backends));
}

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall time of one run in ms; the run must succeed.
double timedRun(const Invocation& invocation, benchmark::State& state)
{
    Silent console;
    const auto start = std::chrono::steady_clock::now();
    if (runInvocation(invocation, console) != 0)
        state.SkipWithError("the read failed");
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

const Invocation kReadOne = parseInvocation({"tarvo-cli", "--json", "read"}, QProcessEnvironment());
const Invocation kReadAll = parseInvocation({"tarvo-cli", "--json", "--all", "read"}, QProcessEnvironment());

double g_oneSensorMs = 0;

} // namespace

static void BM_ReadAtOnce(benchmark::State& state)
{
    const int sensors = int(state.range(0));
    if (sensors > 1 && g_oneSensorMs == 0) {
        installSensors(1);
        g_oneSensorMs = timedRun(kReadOne, state);
    }
    installSensors(sensors);
    const Invocation& invocation = sensors == 1 ? kReadOne : kReadAll;
    double wallMs = 0;
    const double cpuStart = processCpuMs();
    for (auto _ : state)
        wallMs += timedRun(invocation, state);
    const double runs = double(state.iterations());
    const double meanMs = wallMs / runs;
    if (sensors == 1)
        g_oneSensorMs = meanMs;
    state.counters["sensors"] = sensors;
    state.counters["cpu_ms_per_sensor"] = (processCpuMs() - cpuStart) / runs / sensors;
    state.counters["wall_vs_one"] = meanMs / g_oneSensorMs;
    setAdapterBackends({});
}
BENCHMARK(BM_ReadAtOnce)->Arg(1)->Arg(8)->Iterations(5)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
