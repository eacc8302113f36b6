// Twenty digital clocks over sixty ticks as their workers run them: the
// commit and the frame of each clock per tick. With the view time fixed the
// text never changes and no clock draws (the goal: under 1 ms per tick for
// all twenty); with one second more per tick every clock draws.

#include "views/framework/worker/ViewObjects.h"
#include "views/graphics/clocks/ViewClocks.h"

#include "model/astro/TimeHelpers.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// A clock whose frame the benchmark computes without a worker.
class BenchClock final : public ViewClock {
public:
    std::shared_ptr<const ViewResult> Frame()
    {
        CommitEditedSettings();
        return Compute(ViewObjectSnapshot{});
    }
};

void BM_TwentyClocksSixtyTicks(benchmark::State& state)
{
    const bool newSecond = state.range(0) != 0;
    const double start = SystemTimeToJulianDate(MakeSystemTime(2014, 3, 23, 12, 34, 56, 500));
    std::vector<std::unique_ptr<BenchClock>> clocks;
    for (int i = 0; i < 20; ++i) {
        auto clock = std::make_unique<BenchClock>();
        clock->setAttribute(Qt::WA_DontShowOnScreen);
        clock->resize(400, 200);
        clock->show();  // delivers the resize, which sets the drawing rectangle
        clock->Time().SetPaused(true, start);
        clock->Frame();
        clocks.push_back(std::move(clock));
    }
    int second = 0;
    for (auto _ : state) {
        for (int tick = 0; tick < 60; ++tick) {
            if (newSecond) {
                ++second;
                for (auto& clock : clocks)
                    clock->Time().SetTimeOffset(second, ViewOffsetUnit::Seconds);
            }
            for (auto& clock : clocks)
                benchmark::DoNotOptimize(clock->Frame());
        }
    }
    // Seconds per tick of all twenty clocks.
    state.counters["per_tick"] =
        benchmark::Counter(60.0 * state.iterations(), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(newSecond ? "a new second each tick" : "text unchanged");
}

BENCHMARK(BM_TwentyClocksSixtyTicks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
