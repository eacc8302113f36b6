// The tracking settings page: filling every tab from a settings record and
// reading it back, as the view does each time the sheet opens and applies.
// Goal: under 1 ms per fill and read, so the sheet opens at once.
#include "tracking/view/TrackingSettingsPage.h"

#include <QApplication>

#include <benchmark/benchmark.h>

static void BM_FillAndReadTrackingPage(benchmark::State& state)
{
    ViewTrackingPP page(nullptr);
    TrackingSettings settings;
    for (auto _ : state) {
        settings.azimuthOffsetDegrees += 0.1;
        page.WhileUpdating([&] { page.FillSettings(settings); });
        TrackingSettings read = page.ReadSettings(settings);
        benchmark::DoNotOptimize(read);
    }
}
BENCHMARK(BM_FillAndReadTrackingPage)->Iterations(1000)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
