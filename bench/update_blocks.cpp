// CPU time of the block programming per block: a full application region against the simulated
// sensor on the virtual clock, with the line instant so only the program's own work counts.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "support/Bench.h"
#include "core/update/BlockFrame.h"
#include "core/update/HexImage.h"

namespace {

FirmwareImage fullImage()
{
    FirmwareImage image;
    image.regions[FirmwareImage::kApplication].create(FirmwareImage::kApplicationFirst,
                                                      FirmwareImage::kApplicationLast, 0xFFFFFFFFu, 0xFF);
    image.regions[FirmwareImage::kUpper].create(FirmwareImage::kUpperFirst, FirmwareImage::kUpperLast,
                                                0xFFFFFFFFu, 0xFF);
    ImageRegion& app = image.application();
    for (std::size_t i = 0; i < app.data.size(); ++i)
        app.data[i] = static_cast<uint8_t>(i * 7 + 3);
    app.lowestLoaded = FirmwareImage::kApplicationFirst;
    app.highestLoaded = FirmwareImage::kApplicationLast;
    return image;
}

void BM_ProgramFullImage(benchmark::State& state)
{
    Bench bench;
    TForm1& form = bench.start();
    bench.selectAdapter();
    const FirmwareImage image = fullImage();
    const int blocks = blockCount(image.application());
    for (auto _ : state) {
        state.PauseTiming();
        bench.sensor->setMode(sim::Mode::Update);
        bench.backend->clearWire();
        bench.sensor->clearFrames();
        bench.clock.clearWaits();
        state.ResumeTiming();

        // The window hears every block and shows it, as during a real update.
        const ProgramResult result = form.session().programImage(image);

        state.PauseTiming();
        if (result.status != Exchange::Done || result.repeatedBlocks) {
            state.SkipWithError("the update did not succeed");
            break;
        }
        state.ResumeTiming();
    }
    // Seconds per block, shown per block rather than per whole image.
    state.counters["per_block"] =
        benchmark::Counter(blocks, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProgramFullImage)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // No display: the window only has to exist.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
