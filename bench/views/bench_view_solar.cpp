// The solar view's speed goals over its largest table, 255 days at a
// 1-minute interval: computing the events with the program's Sun (goal:
// under 1 s on one core) and, on the user-interface side, publishing the
// table to the list's model and sorting it by Time (goal: under 50 ms).
#include "bench/qt_benchmark_main.h"
#include "views/tables/SolarEventCache.h"

#include "model/bodies/SPICEBodyKernels.h"
#include "model/core/Paths.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/tables/ViewSolar.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// 2026-03-01 0 h UTC: the year's changing day lengths over the 255 days.
constexpr double kStart = 2461100.5;

// The program folder of the build: the kernels sit in <build>/bin/SPICE,
// two folders above this program (<build>/bench/views).
std::string ProgramFolder()
{
#ifdef SKYVANE_BINARY_DIR
    return (fs::path(SKYVANE_BINARY_DIR) / "bin").string();
#else
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return (self.parent_path().parent_path().parent_path() / "bin").string();
#endif
}

SPICEBodySun* Sun()
{
    static SPICEBodySun* sun = [] {
        SetProgramFolder(ProgramFolder());
        if (!LoadSpiceKernels())
            return static_cast<SPICEBodySun*>(nullptr);
        SPICEBodySun* created = SPICEBodySun::Create();
        created->AddRef();
        return created;
    }();
    return sun;
}

SolarRequest LargestRequest(double latitudeDeg)
{
    SolarRequest request;
    request.julianDate = kStart + 0.25;
    request.observer.SetLatitudeDeg(latitudeDeg);
    request.observer.SetLongitudeDeg(16.37);
    request.intervalMinutes = 1;
    request.numDays = SolarPositionCache::kMaxDays;
    return request;
}

// Mid latitude (Vienna) and the polar circle (Tromso: polar day's samples
// around the clock).
void BM_SolarCompute255DaysEveryMinute(benchmark::State& state)
{
    SPICEBodySun* sun = Sun();
    if (!sun) {
        state.SkipWithError("no SPICE kernels");
        return;
    }
    SunSolarEngine engine(sun);
    const SolarRequest request = LargestRequest(static_cast<double>(state.range(0)) / 10.0);
    size_t rows = 0;
    for (auto _ : state) {
        SolarPositionCache cache;
        cache.Compute(request, engine);
        rows = cache.Table()->rowIds.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SolarCompute255DaysEveryMinute)->Arg(482)->Arg(696)->Unit(benchmark::kMillisecond);

// What the window does with a published table: takes its row order, sorts
// by Time descending and back, and formats one screen of cells.
void BM_SolarPublishAndSort255DaysEveryMinute(benchmark::State& state)
{
    SPICEBodySun* sun = Sun();
    if (!sun) {
        state.SkipWithError("no SPICE kernels");
        return;
    }
    SunSolarEngine engine(sun);
    SolarPositionCache cache;
    cache.Compute(LargestRequest(48.2), engine);
    const std::shared_ptr<const SolarEventTable> table = cache.Table();
    for (auto _ : state) {
        std::vector<uint32_t> order = table->rowIds;
        SortSolarRows(order, kSolarColumnTime, true);
        SortSolarRows(order, kSolarColumnTime, false);
        size_t characters = 0;
        for (size_t i = 0; i < 60 && i < order.size(); ++i)
            for (int column = 0; column < kSolarColumnCount; ++column)
                characters += FormatSolarCell(column, table->Day(order[i]), table->Event(order[i]), false).size();
        benchmark::DoNotOptimize(characters);
    }
    state.counters["rows"] = static_cast<double>(table->rowIds.size());
}
BENCHMARK(BM_SolarPublishAndSort255DaysEveryMinute)->Unit(benchmark::kMillisecond);

// The window's side: each new result swapped into the list's model (rows
// kept by their ids), then sorted by Time descending, as a published
// recalculation and a header click do.
void BM_SolarModelPublishAndSort255DaysEveryMinute(benchmark::State& state)
{
    SPICEBodySun* sun = Sun();
    if (!sun) {
        state.SkipWithError("no SPICE kernels");
        return;
    }
    SunSolarEngine engine(sun);
    SolarPositionCache cache;
    cache.Compute(LargestRequest(48.2), engine);
    ViewSolar view;
    view.OnColumnClick(kSolarColumnTime);
    view.OnColumnClick(kSolarColumnTime);
    TextualTableModel model(view);
    for (auto _ : state) {
        auto result = std::make_shared<SolarResult>();
        result->table = cache.Table();
        model.SetResult(result);
        model.Sort();
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = static_cast<double>(cache.Table()->rowIds.size());
}
BENCHMARK(BM_SolarModelPublishAndSort255DaysEveryMinute)->Unit(benchmark::kMillisecond);

// The same with rows that change at each publication (the view moved to a
// place whose table is a day shorter and back): the rows are matched to
// those shown by their ids and the list's model is reset.
void BM_SolarModelPublishChangedRowsAndSort(benchmark::State& state)
{
    SPICEBodySun* sun = Sun();
    if (!sun) {
        state.SkipWithError("no SPICE kernels");
        return;
    }
    SunSolarEngine engine(sun);
    SolarPositionCache longer, shorter;
    longer.Compute(LargestRequest(48.2), engine);
    SolarRequest request = LargestRequest(48.2);
    request.numDays -= 1;
    shorter.Compute(request, engine);
    ViewSolar view;
    view.OnColumnClick(kSolarColumnTime);
    view.OnColumnClick(kSolarColumnTime);
    TextualTableModel model(view);
    bool useLonger = true;
    for (auto _ : state) {
        auto result = std::make_shared<SolarResult>();
        result->table = useLonger ? longer.Table() : shorter.Table();
        useLonger = !useLonger;
        model.SetResult(result);
        model.Sort();
        benchmark::DoNotOptimize(model.rowCount());
    }
    state.counters["rows"] = static_cast<double>(longer.Table()->rowIds.size());
}
BENCHMARK(BM_SolarModelPublishChangedRowsAndSort)->Unit(benchmark::kMillisecond);

} // namespace

SKYVANE_QT_BENCHMARK_MAIN()
