// tarvo-cli --all read on many sensors at once, each behind its own 2400-baud line on the real
// clock, against the same read on one of them: with one session and one thread per adapter the
// lines are the limit, so dozens take about as long as one.
//
// Two kinds of sensors: simulated in this process (BM_ReadAtOnce), and served each by a tarvo-sim
// process of its own behind a sensor endpoint, as a measuring station's bench might run them
// (BM_ReadEndpointsAtOnce). Counters: wall_vs_one (the wall time against one sensor's of the same
// kind), cpu_ms_per_sensor (CPU time of this process, the command line's, per sensor and run).
#include <QCoreApplication>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "cli/app/Invocation.h"
#include "cli/app/Runner.h"
#include "cli/output/Console.h"
#include "core/link/AdapterBackend.h"
#include "core/link/EndpointBackend.h"
#include "core/link/SensorEndpoint.h"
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

// Sensors served by tarvo-sim processes with a 2400-baud line each; they end with the object.
class EndpointSensors {
public:
    explicit EndpointSensors(int count)
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/tarvo-sim");
        for (int i = 0; i < count; ++i) {
            auto& p = processes_.emplace_back(std::make_unique<QProcess>());
            p->start(program, {"--listen", "127.0.0.1:0", "--line-timing", "--port-id", QString::number(2000 + i)});
        }
        std::vector<std::shared_ptr<AdapterBackend>> backends;
        for (auto& p : processes_) {
            if (!p->waitForReadyRead(5000))
                continue;
            const QString line = QString::fromUtf8(p->readLine()).trimmed();
            const QLatin1String listening("listening on ");
            const std::optional<SensorEndpoint> at =
                line.startsWith(listening) ? parseSensorEndpoint(line.mid(listening.size())) : std::nullopt;
            if (at)
                backends.push_back(std::make_shared<EndpointBackend>(at->host, at->port));
        }
        ready_ = int(backends.size()) == count;
        setAdapterBackends(std::move(backends));
    }
    ~EndpointSensors()
    {
        setAdapterBackends({});
        for (auto& p : processes_) {
            p->kill();
            p->waitForFinished(3000);
        }
    }
    bool ready() const { return ready_; }

private:
    std::vector<std::unique_ptr<QProcess>> processes_;
    bool ready_ = false;
};

double processCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall time of one run in ms; the run must succeed on every sensor.
double timedRun(const Invocation& invocation, benchmark::State& state)
{
    Silent console;
    const auto start = std::chrono::steady_clock::now();
    if (runInvocation(invocation, console) != 0)
        state.SkipWithError("the read failed");
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

const Invocation kReadOne = parseInvocation({"tarvo-cli", "--no-record", "--json", "read"}, QProcessEnvironment());
const Invocation kReadAll = parseInvocation({"tarvo-cli", "--no-record", "--json", "--all", "read"}, QProcessEnvironment());

// The wall time of one sensor of each kind, the base of wall_vs_one.
std::map<std::string, double> g_oneSensorMs;

// Runs the read on the sensors installed now and sets the counters.
void measure(benchmark::State& state, const std::string& kind, int sensors)
{
    const Invocation& invocation = sensors == 1 ? kReadOne : kReadAll;
    double wallMs = 0;
    const double cpuStart = processCpuMs();
    for (auto _ : state)
        wallMs += timedRun(invocation, state);
    const double runs = double(state.iterations());
    const double meanMs = wallMs / runs;
    if (sensors == 1)
        g_oneSensorMs[kind] = meanMs;
    state.counters["sensors"] = sensors;
    state.counters["cpu_ms_per_sensor"] = (processCpuMs() - cpuStart) / runs / sensors;
    if (g_oneSensorMs.count(kind))
        state.counters["wall_vs_one"] = meanMs / g_oneSensorMs[kind];
}

} // namespace

static void BM_ReadAtOnce(benchmark::State& state)
{
    installSensors(int(state.range(0)));
    measure(state, "in-process", int(state.range(0)));
    setAdapterBackends({});
}
BENCHMARK(BM_ReadAtOnce)->Arg(1)->Arg(8)->Iterations(5)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

static void BM_ReadEndpointsAtOnce(benchmark::State& state)
{
    const EndpointSensors sensors(int(state.range(0)));
    if (!sensors.ready()) {
        state.SkipWithError("the tarvo-sim processes did not start");
        return;
    }
    measure(state, "endpoints", int(state.range(0)));
}
BENCHMARK(BM_ReadEndpointsAtOnce)->Arg(1)->Arg(8)->Arg(16)->Arg(32)->Iterations(5)->UseRealTime()->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
