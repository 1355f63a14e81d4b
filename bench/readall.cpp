// CPU cost of one accepted read-all: exchange with the simulated sensor on an instant line,
// decoding, loading the controls, the chart redraw and one offscreen paint of the chart.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "window/chart/SignalChart.h"
#include "support/Bench.h"

// Argument 0: flat chart, 1: 3D view.
static void BM_ReadAll(benchmark::State& state)
{
    Bench bench;
    bench.start();
    bench.selectAdapter();
    if (state.range(0) != 0)
        bench.form().Chart1Click();
    auto* chart = bench.w<SignalChart>("Chart1");
    QImage image(chart->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const bool ok = bench.form().bbReadClick();
        QPainter painter(&image);
        chart->paintChart(painter, image.rect());
        painter.end();
        benchmark::DoNotOptimize(ok);
        bench.backend->clearWire();
    }
}
BENCHMARK(BM_ReadAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
