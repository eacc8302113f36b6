// The eclipses table's worker: 1,000 satellites with 50 eclipses each. The
// first fill (every cache searched from nothing), a recalculation one
// second later with warm caches (target under 20 ms; the last rows are
// handed back when nothing changed) and the same rebuilding every row.
#include "view_bench_scenes.h"
#include "views/tables/EclipseRows.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using view_bench::kEpoch;
using Scene = view_bench::EclipseScene;

void FirstFill(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Reset();
        state.ResumeTiming();
        auto rows = ComputeEclipseRows(scene.snapshot, kEpoch, 50, {}, scene.sun.get());
        benchmark::DoNotOptimize(rows);
        state.counters["rows"] = static_cast<double>(rows->entries.size());
    }
}
BENCHMARK(FirstFill)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void RecalculationOneSecondLater(benchmark::State& state)
{
    Scene scene;
    // As the view's worker: the last rows go into the next computation.
    auto rows = ComputeEclipseRows(scene.snapshot, kEpoch, 50, {}, scene.sun.get());
    double t = kEpoch;
    for (auto _ : state) {
        t += 1.0 / 86400.0;
        rows = ComputeEclipseRows(scene.snapshot, t, 50, {}, scene.sun.get(), nullptr, rows);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(RecalculationOneSecondLater)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same without the last rows: what a recalculation costs when a cache
// changed (a satellite left an eclipse) and every row is copied again.
void RecalculationRebuildingRows(benchmark::State& state)
{
    Scene scene;
    ComputeEclipseRows(scene.snapshot, kEpoch, 50, {}, scene.sun.get());
    double t = kEpoch;
    for (auto _ : state) {
        t += 1.0 / 86400.0;
        auto rows = ComputeEclipseRows(scene.snapshot, t, 50, {}, scene.sun.get());
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(RecalculationRebuildingRows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
