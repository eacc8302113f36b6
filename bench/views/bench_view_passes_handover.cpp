// The passes view's hand-over of a result on the user-interface thread at
// the size of the public catalogue: 30,000 satellites, one mid-latitude
// observer, 50 passes each (1.5 million rows). The worker hands the rows
// over sorted for the view's order; the window only swaps them in. Goal:
// under 50 ms for the window's whole reception of a result (its event, the
// list's layout and paint, and letting go of the result shown before), the
// longest step the window takes for a result.
//
// As in the program, every result is a new object that only the view holds
// once it is handed over (a copy made before the clock starts), published
// through the view's hand-over: so the time includes what becomes of the
// result it replaces. The reclaimer's thread frees that one; it is waited
// for between the hand-overs, outside the time, as results come seconds
// apart.
//
// - HandOverMovedRows: results an hour apart, alternately (passes ended
//   between them, so every row's values and most rows' places change),
//   sorted by AoS, one row selected; counter max_ms is the slowest.
// - HandOverSameRows: the same rows again (a repaint-only result).
// - HandOverUnsortedRows: for comparison, rows handed over as made, which
//   the list then sorts on the user-interface thread (the former way).
// - HandOverTheFormerWay: for comparison, HandOverMovedRows as the window
//   took results before: it freed the result it replaced and read through
//   the rows for the ids of its selection.
// - SortChangeOnTheWorker: off the user-interface thread: the rows of the
//   tab built from the caches and sorted for another column, what the
//   worker does after a click on a heading.
//
// Measure pinned to two cores (taskset -c 0,1) and on all cores; the pass
// caches are filled first (the first computation, about 15 s on 8 cores).
#include "spread_catalogue_services.h"
#include "views/framework/worker/Reclaimer.h"
#include "view_bench_scenes.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/tables/PassRows.h"
#include "views/tables/ViewPasses.h"
#include "bench/qt_benchmark_main.h"
#include "ui/AppMessages.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using view_bench::kEpoch;
constexpr int kPassCount = 50;
constexpr size_t kSatellites = 30000;
constexpr double kHour = 1.0 / 24.0;


// Two results an hour apart in the view's order, and the view showing the
// first with one row selected.
struct Scene {
    Scene()
    {
        SetViewServices(&services);
        UpdatePassCaches(passes.snapshot, kEpoch, kPassCount, true);
        first = Result(kEpoch, kPassColumnAos);
        UpdatePassCaches(passes.snapshot, kEpoch + kHour, kPassCount, true);
        later = Result(kEpoch + kHour, kPassColumnAos);
        view = std::make_unique<ViewPasses>();
        view->resize(1000, 700);
        view->show();
        HandOver(first);
        view->List()->selectRow(100);
    }
    ~Scene()
    {
        view.reset();
        SetViewServices(nullptr);
    }
    std::shared_ptr<PassesResult> Result(double julianDate, int sortColumn) const
    {
        PassesRequest request;
        request.julianDate = julianDate;
        request.count = kPassCount;
        request.refraction = true;
        request.sortColumn = sortColumn;
        return PassesResultFromCaches(passes.snapshot, request);
    }
    // The window's whole reception of a new copy of the result: the event,
    // then what it left to do (layout, paint). Seconds. The former way, for
    // comparison: posted as it is, so that the window frees the result it
    // replaces, and without the ids beside the rows, so that the list reads
    // through the rows to find its selection.
    double HandOver(const std::shared_ptr<PassesResult>& result, bool formerWay = false)
    {
        Reclaimer::Instance().Drain();
        QCoreApplication::processEvents();
        // What the worker does: it publishes (posts) the result.
        auto fresh = std::make_shared<PassesResult>(*result);
        if (formerWay) {
            fresh->rowIds.clear();
            view->HandOver().Target()->Post(UWM_RESULTS_READY, 0, 0,
                                 MessagePayload::Of(std::shared_ptr<const ViewResult>(std::move(fresh))));
        } else {
            view->HandOver().Publish(std::move(fresh));
        }
        const auto start = std::chrono::steady_clock::now();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // Only the display zone and the modified mark are asked.
    view_bench::SpreadCatalogueServices services;
    view_bench::PassScene passes{kSatellites};
    std::shared_ptr<PassesResult> first;
    std::shared_ptr<PassesResult> later;
    std::unique_ptr<ViewPasses> view;
};

Scene& TheScene()
{
    return SharedScene<Scene>();
}

void Report(benchmark::State& state, double maxSeconds)
{
    state.counters["max_ms"] = maxSeconds * 1000.0;
    state.counters["rows"] = static_cast<double>(kSatellites * kPassCount);
}

void HandOverMovedRows(benchmark::State& state)
{
    Scene& scene = TheScene();
    double slowest = 0.0;
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        const double seconds = scene.HandOver(odd ? scene.later : scene.first);
        slowest = std::max(slowest, seconds);
        state.SetIterationTime(seconds);
    }
    if (scene.view->List()->SelectedIds().empty())
        state.SkipWithError("the selection was lost");
    Report(state, slowest);
}
BENCHMARK(HandOverMovedRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void HandOverSameRows(benchmark::State& state)
{
    Scene& scene = TheScene();
    double slowest = 0.0;
    for (auto _ : state) {
        const double seconds = scene.HandOver(scene.first);
        slowest = std::max(slowest, seconds);
        state.SetIterationTime(seconds);
    }
    Report(state, slowest);
}
BENCHMARK(HandOverSameRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void HandOverUnsortedRows(benchmark::State& state)
{
    Scene& scene = TheScene();
    const std::shared_ptr<PassesResult> first = scene.Result(kEpoch + kHour, -1);
    std::shared_ptr<PassesResult> later = std::make_shared<PassesResult>(*scene.first);
    later->rowsSortColumn = -1;
    later->rowIds.clear();
    // As made: the satellites' order.
    std::stable_sort(later->rows.begin(), later->rows.end(),
                     [](const PassRow& a, const PassRow& b) { return a.id < b.id; });
    double slowest = 0.0;
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        const double seconds = scene.HandOver(odd ? first : later);
        slowest = std::max(slowest, seconds);
        state.SetIterationTime(seconds);
    }
    Report(state, slowest);
    scene.HandOver(scene.first);
}
BENCHMARK(HandOverUnsortedRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

void HandOverTheFormerWay(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.HandOver(scene.first, true);
    double slowest = 0.0;
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        const double seconds = scene.HandOver(odd ? scene.later : scene.first, true);
        slowest = std::max(slowest, seconds);
        state.SetIterationTime(seconds);
    }
    Report(state, slowest);
    scene.HandOver(scene.first);
}
BENCHMARK(HandOverTheFormerWay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void SortChangeOnTheWorker(benchmark::State& state)
{
    Scene& scene = TheScene();
    int column = kPassColumnMaxElevation;
    for (auto _ : state) {
        column = column == kPassColumnMaxElevation ? kPassColumnLos : kPassColumnMaxElevation;
        benchmark::DoNotOptimize(scene.Result(kEpoch + kHour, column).get());
    }
    state.counters["rows"] = static_cast<double>(kSatellites * kPassCount);
}
BENCHMARK(SortChangeOnTheWorker)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

SKYVANE_QT_BENCHMARK_MAIN_THEN(SharedSceneSlot<Scene>().reset())
