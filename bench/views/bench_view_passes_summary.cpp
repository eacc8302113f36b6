// The passes summary with 1,000 low-orbit satellites and one mid-latitude
// observer over 168 hours (7 days): the first computation of every pass list
// (one core), a recalculation one second later with warm caches, and on the
// user-interface side one screen of charts (40 rows, 1,000 pixels wide)
// painted into an image: the first screen sorted by observer (pair rows),
// and a screen holding the rows of every object (the observer's and the
// one of everything, each gathering every satellite's passes). Counters: the
// passes kept and the lists a recalculation had to copy.
//
// The satellites are synthetic and reproducible (fixed seed): near-circular
// orbits of 350 to 1,500 km in the inclination bands that reach 47 degrees
// north (51.6 to 99 degrees).
#include "view_bench_scenes.h"
#include "views/tables/ViewPassesSummary.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using view_bench::kEpoch;
constexpr int kHours = 168;
constexpr size_t kSatellites = 1000;
constexpr int kScreenRows = 40;
constexpr int kChartWidth = 1000;
constexpr int kRowHeight = 20;

// The passes scene with the summary's row keys and pass cache.
struct Scene : view_bench::PassScene {
    Scene() : PassScene(kSatellites) {}
    std::shared_ptr<PassesSummaryResult> Compute(double julianDate)
    {
        return ComputePassesSummary(snapshot, {julianDate, kHours, true}, keys, &cache);
    }

    PassesSummaryRowKeys keys;
    PassesSummaryCache cache;
};

Scene& SharedScene()
{
    static Scene scene;
    static const bool filled = [] { return scene.Compute(kEpoch) != nullptr; }();
    (void)filled;
    return scene;
}

size_t PassCount(const PassesSummaryResult& result)
{
    size_t count = 0;
    for (const SummaryPassList& list : result.passes)
        count += list ? list->size() : 0;
    return count;
}

void FirstComputation(benchmark::State& state)
{
    Scene scene;
    size_t passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.FreshInstances();
        scene.cache = {};
        state.ResumeTiming();
        const auto result = scene.Compute(kEpoch);
        passes = PassCount(*result);
        benchmark::DoNotOptimize(result.get());
    }
    state.counters["passes"] = static_cast<double>(passes);
    state.counters["rows"] = static_cast<double>((kSatellites + 1) * 2);
}
BENCHMARK(FirstComputation)->Unit(benchmark::kMillisecond)->Iterations(1);

void RecalculationOneSecondLater(benchmark::State& state)
{
    Scene& scene = SharedScene();
    double t = kEpoch;
    std::shared_ptr<PassesSummaryResult> last = scene.Compute(t);
    size_t copied = 0;
    for (auto _ : state) {
        t += 1.0 / 86400.0;
        auto result = scene.Compute(t);
        // Lists a recalculation read again (changed caches).
        for (size_t i = 0; i < result->passes.size(); ++i)
            copied += result->passes[i] != last->passes[i];
        last = std::move(result);
    }
    state.counters["lists_copied_per_run"] =
        benchmark::Counter(static_cast<double>(copied), benchmark::Counter::kAvgIterations);
}
BENCHMARK(RecalculationOneSecondLater)->Unit(benchmark::kMillisecond);

// One screen of rows painted as the list does it: each chart cell of
// kScreenRows rows into one image.
void PaintScreen(benchmark::State& state, bool everyObjectRows)
{
    Scene& scene = SharedScene();
    const auto result = scene.Compute(kEpoch + 0.01);
    std::vector<size_t> order(result->rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return ComparePassesSummaryRows(*result, a, b, kPassesSummaryColumnObserver, false) < 0;
    });
    std::vector<size_t> screen(order.begin(), order.begin() + kScreenRows);
    if (everyObjectRows) {
        // The observer's row and the row of everything on the same screen.
        screen.front() = order.back();
        for (size_t r : order)
            if (result->ObserverIdOf(r) != 0 && result->ObjectIdOf(r) == 0)
                screen[1] = r;
    }
    ViewPassesSummary view;
    QImage image(kChartWidth, kScreenRows * kRowHeight, QImage::Format_RGB32);
    size_t bars = 0;
    for (auto _ : state) {
        QPainter painter(&image);
        for (int i = 0; i < kScreenRows; ++i)
            view.PaintChart(painter, QRect(0, i * kRowHeight, kChartWidth, kRowHeight), *result,
                            screen[static_cast<size_t>(i)], i, false);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
    for (size_t r : screen)
        bars += result->Bars(r).size();
    state.counters["bars_on_screen"] = static_cast<double>(bars);
}
void PaintOneScreenOfPairRows(benchmark::State& state)
{
    PaintScreen(state, false);
}
BENCHMARK(PaintOneScreenOfPairRows)->Unit(benchmark::kMillisecond);
void PaintOneScreenWithRowsOfEveryObject(benchmark::State& state)
{
    PaintScreen(state, true);
}
BENCHMARK(PaintOneScreenWithRowsOfEveryObject)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Painting needs the application (palette, fonts); no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return view_bench::RunWithApplication(argc, argv);
}
