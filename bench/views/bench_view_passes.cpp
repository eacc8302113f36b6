// The passes view at the size of the public catalogue: 30,000 low-orbit
// satellites and one mid-latitude observer, 50 passes per satellite (1.5
// million rows).
//
// - FirstRows: from a cold start until the first rows are published (the
//   search runs on every core of the process; goal under 2 s).
// - FirstComputation: every pass list filled (goal under 15 s).
// - RecalculationOneSecondLater: warm caches, the view time one second on at
//   each iteration, starting where passes end (goal under 50 ms). Counters:
//   passes that ended meanwhile and left their lists, and the lists that
//   still hold an ended pass (must stay 0: ended passes leave at once).
// - RecalculationOneMinuteLater: the same a minute on, where many passes end.
// - BuildRowsOfTheTab and SortRowsByAos: the rows of the tab (1.5 million)
//   and their sort by AoS on the user-interface side.
// Counters of FirstComputation: the time span the lists cover (days from the
// view time to the 50th pass's LoS, least and mean over the satellites).
//
// The satellites are synthetic and reproducible (fixed seed): near-circular
// orbits of 350 to 1,500 km in the inclination bands that reach 47 degrees
// north (51.6 to 99 degrees).
#include "view_bench_scenes.h"
#include "views/tables/PassRows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

namespace {

using view_bench::kEpoch;
constexpr int kPassCount = 50;
constexpr size_t kSatellites = 30000;
constexpr double kSecond = 1.0 / 86400.0;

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

// Passes in all lists, and lists whose first pass ended before t.
struct ListCounts {
    size_t passes = 0;
    size_t stale = 0;
};
ListCounts CountLists(const Scene& scene, double t)
{
    ListCounts counts;
    for (const auto& entry : scene.snapshot.satellites) {
        PassesInfoList list;
        if (!entry.instance->GetPassList(1, list))
            continue;
        counts.passes += list.GetCount();
        if (list.GetCount() > 0 && t > list.GetHead().losTime)
            ++counts.stale;
    }
    return counts;
}

void FirstRows(benchmark::State& state)
{
    Scene scene;
    PassesRequest request;
    request.julianDate = kEpoch;
    request.count = kPassCount;
    request.refraction = true;
    double firstRowsSeconds = 0.0;
    size_t firstRowsWithPasses = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.FreshInstances();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        std::atomic<bool> seen{false};
        // Stops the search once the first rows are out: the rest is
        // FirstComputation's.
        ComputePasses(
            scene.snapshot, request, [&] { return seen.load(); },
            [&](std::shared_ptr<PassesResult> partial) {
                if (!partial || seen.load())
                    return;
                seen.store(true);
                firstRowsSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                firstRowsWithPasses = static_cast<size_t>(std::count_if(
                    partial->rows.begin(), partial->rows.end(), [](const PassRow& row) { return row.hasPass; }));
            });
    }
    state.counters["first_rows_s"] = firstRowsSeconds;
    state.counters["first_rows_with_a_pass"] = static_cast<double>(firstRowsWithPasses);
    state.counters["threads"] = PassSearchThreads(kSatellites);
}
BENCHMARK(FirstRows)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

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
    state.counters["threads"] = PassSearchThreads(kSatellites);
}
BENCHMARK(FirstComputation)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Recalculations step by step from the first LoS of the catalogue on, so
// that passes end between them.
void Recalculations(benchmark::State& state, double stepDays)
{
    Scene& scene = SharedScene();
    static double t = [] {
        double first = 1e99;
        for (const auto& entry : SharedScene().snapshot.satellites) {
            PassInformation head;
            if (entry.instance->GetPass(1, 0, head))
                first = std::min(first, head.losTime);
        }
        return first - kSecond;
    }();
    size_t ended = 0;
    for (auto _ : state) {
        state.PauseTiming();
        t += stepDays;
        const ListCounts before = CountLists(scene, t);
        state.ResumeTiming();
        benchmark::DoNotOptimize(UpdatePassCaches(scene.snapshot, t, kPassCount, true));
        state.PauseTiming();
        ended += before.stale;
        state.ResumeTiming();
    }
    const ListCounts after = CountLists(scene, t);
    state.counters["passes_ended"] = static_cast<double>(ended);
    state.counters["lists_with_an_ended_pass"] = static_cast<double>(after.stale);
    state.counters["passes"] = static_cast<double>(after.passes);
}

void RecalculationOneSecondLater(benchmark::State& state)
{
    Recalculations(state, kSecond);
}
BENCHMARK(RecalculationOneSecondLater)->Unit(benchmark::kMillisecond)->UseRealTime();

void RecalculationOneMinuteLater(benchmark::State& state)
{
    Recalculations(state, 60.0 * kSecond);
}
BENCHMARK(RecalculationOneMinuteLater)->Unit(benchmark::kMillisecond)->UseRealTime();

size_t RowBytes(const PassRows& made)
{
    return made.rows.capacity() * sizeof(PassRow) + (made.names ? made.names->Footprint() : 0);
}

void BuildRowsOfTheTab(benchmark::State& state)
{
    Scene& scene = SharedScene();
    size_t bytes = 0;
    for (auto _ : state) {
        PassRows built = BuildPassRows(scene.snapshot, MakeObserverId(1), false, kPassCount);
        bytes = RowBytes(built);
        benchmark::DoNotOptimize(built.rows.data());
    }
    state.counters["rows"] = static_cast<double>(kSatellites * kPassCount);
    state.counters["snapshot_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BuildRowsOfTheTab)->Unit(benchmark::kMillisecond);

void SortRowsByAos(benchmark::State& state)
{
    Scene& scene = SharedScene();
    const PassRows built = BuildPassRows(scene.snapshot, MakeObserverId(1), false, kPassCount);
    const std::vector<PassRow>& rows = built.rows;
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
