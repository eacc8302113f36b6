// The passes view with 1,000 low-orbit satellites and one mid-latitude
// observer, 50 passes per satellite: the first computation of every pass
// list (one core), a recalculation one second later with warm caches, and on
// the user-interface side the rows of the tab (50,000) built and sorted by
// AoS. Counters: the time span the lists cover (days from the view time to
// the 50th pass's LoS, least and mean over the satellites) and the bytes of
// the published rows.
//
// The satellites are synthetic and reproducible (fixed seed): near-circular
// orbits of 350 to 1,500 km in the inclination bands that reach 47 degrees
// north (51.6 to 99 degrees).
#include "view_bench_scenes.h"
#include "views/tables/PassRows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

using view_bench::kEpoch;
constexpr int kPassCount = 50;
constexpr size_t kSatellites = 1000;

struct Scene : view_bench::PassScene {
    Scene() : PassScene(kSatellites) {}
};

Scene& SharedScene()
{
    static Scene scene;
    static const bool filled = [] {
        return UpdatePassCaches(scene.snapshot, kEpoch, kPassCount, true);
    }();
    (void)filled;
    return scene;
}

void FirstComputation(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.FreshInstances();
        state.ResumeTiming();
        benchmark::DoNotOptimize(UpdatePassCaches(scene.snapshot, kEpoch, kPassCount, true));
    }
    double least = 1e9, sum = 0.0;
    size_t full = 0;
    for (const auto& entry : scene.snapshot.satellites) {
        PassInformation last;
        if (!entry.instance->GetPass(1, kPassCount - 1, last))
            continue;
        ++full;
        least = std::min(least, last.losTime - kEpoch);
        sum += last.losTime - kEpoch;
    }
    state.counters["span_days_least"] = full ? least : 0.0;
    state.counters["span_days_mean"] = full ? sum / static_cast<double>(full) : 0.0;
    state.counters["satellites_with_50"] = static_cast<double>(full);
}
BENCHMARK(FirstComputation)->Unit(benchmark::kMillisecond)->Iterations(1);

void RecalculationOneSecondLater(benchmark::State& state)
{
    Scene& scene = SharedScene();
    double t = kEpoch;
    for (auto _ : state) {
        t += 1.0 / 86400.0;
        benchmark::DoNotOptimize(UpdatePassCaches(scene.snapshot, t, kPassCount, true));
    }
}
BENCHMARK(RecalculationOneSecondLater)->Unit(benchmark::kMillisecond);

size_t RowBytes(const std::vector<PassRow>& rows)
{
    size_t bytes = rows.capacity() * sizeof(PassRow);
    for (const PassRow& row : rows)
        if (row.name.capacity() > 15)
            bytes += row.name.capacity() + 1;
    return bytes;
}

void BuildRowsOfTheTab(benchmark::State& state)
{
    Scene& scene = SharedScene();
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<PassRow> rows = BuildPassRows(scene.snapshot, MakeObserverId(1), false, kPassCount);
        bytes = RowBytes(rows);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(kSatellites * kPassCount);
    state.counters["snapshot_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BuildRowsOfTheTab)->Unit(benchmark::kMillisecond);

void SortRowsByAos(benchmark::State& state)
{
    Scene& scene = SharedScene();
    const std::vector<PassRow> rows = BuildPassRows(scene.snapshot, MakeObserverId(1), false, kPassCount);
    std::vector<const PassRow*> order;
    for (auto _ : state) {
        state.PauseTiming();
        order.clear();
        for (const PassRow& row : rows)
            order.push_back(&row);
        state.ResumeTiming();
        std::stable_sort(order.begin(), order.end(), [](const PassRow* a, const PassRow* b) {
            return ComparePassRows(*a, *b, kPassColumnAos, false) < 0;
        });
        benchmark::DoNotOptimize(order.data());
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(SortRowsByAos)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
