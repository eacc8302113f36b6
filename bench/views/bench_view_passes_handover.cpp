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
// apart. Publishing indexes the result's rows by id on the publishing
// thread, as the worker does, outside the time too.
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
// - IndexOnTheWorker: off the user-interface thread too: the index of the
//   rows by id that publishing a result makes (counter index_mb, its size),
//   through which the window finds the rows of its selection.
// - FirstHandOverCpu: the window thread's CPU time for the first big
//   result: the list showed none of its rows (a result of the same tab
//   without rows came before), and the time runs until the list holds
//   every row, its columns are widened and it has painted. Goal: under 20
//   ms (counters cpu_ms, the mean, and max_cpu_ms, the slowest), whatever
//   the number of rows: no work proportional to them on the window thread,
//   which a busy machine would stretch into a window that stops answering.
//   min_cpu_ms is the fastest, the one least disturbed by the machine.
// - MovedRowsCpu: the same CPU time for HandOverMovedRows' results, one
//   row selected.
// - EveryRowSelectedCpu, NearlyEveryRowSelectedCpu, ScatteredRowsSelectedCpu:
//   the same with other selections: every row (a click on the first row and
//   a Shift+click on the last), every row but the last hundred (the
//   Shift+click near the end), and 10,000 rows spread over the table (a
//   block of rows selected in another order). Goal: under 20 ms each, the selection and the
//   current row following their ids.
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
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using view_bench::kEpoch;
constexpr int kPassCount = 50;
constexpr size_t kSatellites = 30000;
constexpr double kHour = 1.0 / 24.0;

// CPU seconds the calling thread has used.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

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
        empty = std::make_shared<PassesResult>(*first);
        empty->rows.clear();
        empty->rowIds.clear();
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
        // What the worker does: it publishes (indexes and posts) the result.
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

    // The window thread's CPU seconds from the result's publication until
    // the list holds all its rows, with whatever it left for later turns
    // of the event loop (rows still to come, the widening of the columns,
    // the paint) done too.
    double HandOverCpu(const std::shared_ptr<PassesResult>& result)
    {
        Reclaimer::Instance().Drain();
        QCoreApplication::processEvents();
        auto fresh = std::make_shared<PassesResult>(*result);
        const int rows = static_cast<int>(fresh->rows.size());
        view->HandOver().Publish(std::move(fresh));
        const double start = ThreadCpuSeconds();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        while (view->List()->Model().rowCount() < rows)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return ThreadCpuSeconds() - start;
    }

    // Only the display zone and the modified mark are asked.
    view_bench::SpreadCatalogueServices services;
    view_bench::PassScene passes{kSatellites};
    std::shared_ptr<PassesResult> first;
    std::shared_ptr<PassesResult> later;
    // The first result's tab without rows.
    std::shared_ptr<PassesResult> empty;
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

void IndexOnTheWorker(benchmark::State& state)
{
    Scene& scene = TheScene();
    size_t bytes = 0;
    for (auto _ : state) {
        const TextualRowIndex index(scene.later->rowIds);
        bytes = index.Footprint();
        benchmark::DoNotOptimize(index.Digest());
    }
    state.counters["index_mb"] = static_cast<double>(bytes) / 1e6;
    state.counters["rows"] = static_cast<double>(kSatellites * kPassCount);
}
BENCHMARK(IndexOnTheWorker)->Unit(benchmark::kMillisecond)->Iterations(4);

// The window CPU of each measured hand-over, reported per hand-over and at
// its worst.
struct HandOverTally {
    double total = 0.0;
    double slowest = 0.0;
    double fastest = 1e9;
    int count = 0;

    void Add(benchmark::State& state, double seconds)
    {
        total += seconds;
        slowest = std::max(slowest, seconds);
        fastest = std::min(fastest, seconds);
        ++count;
        state.SetIterationTime(seconds);
    }
    void Report(benchmark::State& state) const
    {
        state.counters["cpu_ms"] = total * 1000.0 / std::max(count, 1);
        state.counters["max_cpu_ms"] = slowest * 1000.0;
        // The least disturbed by the rest of the machine.
        state.counters["min_cpu_ms"] = count > 0 ? fastest * 1000.0 : 0.0;
        state.counters["rows"] = static_cast<double>(kSatellites * kPassCount);
    }
};

void FirstHandOverCpu(benchmark::State& state)
{
    Scene& scene = TheScene();
    HandOverTally tally;
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        scene.HandOverCpu(scene.empty);
        const double seconds = scene.HandOverCpu(odd ? scene.later : scene.first);
        tally.Add(state, seconds);
    }
    tally.Report(state);
    scene.HandOver(scene.first);
}
BENCHMARK(FirstHandOverCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

void MovedRowsCpu(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.view->List()->selectRow(100);
    HandOverTally tally;
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        const double seconds = scene.HandOverCpu(odd ? scene.later : scene.first);
        tally.Add(state, seconds);
    }
    if (scene.view->List()->SelectedIds().empty())
        state.SkipWithError("the selection was lost");
    tally.Report(state);
}
BENCHMARK(MovedRowsCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The rows a selection holds, counted from its ranges (whole rows).
size_t SelectedRowCount(TextualListCtrl& list)
{
    size_t rows = 0;
    for (const QItemSelectionRange& range : list.selectionModel()->selection())
        rows += static_cast<size_t>(range.height());
    return rows;
}

// MovedRowsCpu with the selection made by select: the selection and the
// current row must still hold the same number of rows and the current id
// after every hand-over.
void SelectionCpu(benchmark::State& state, const std::function<void(TextualListCtrl&)>& select)
{
    Scene& scene = TheScene();
    scene.HandOver(scene.first);
    TextualListCtrl& list = *scene.view->List();
    list.selectionModel()->clear();
    select(list);
    const size_t selected = SelectedRowCount(list);
    const ObjectId current = list.Model().RowId(list.currentIndex().row());
    HandOverTally tally;
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        tally.Add(state, scene.HandOverCpu(odd ? scene.later : scene.first));
        if (SelectedRowCount(list) != selected || list.Model().RowId(list.currentIndex().row()) != current) {
            state.SkipWithError("the selection or the current row did not follow its ids");
            break;
        }
    }
    tally.Report(state);
    state.counters["selected"] = static_cast<double>(selected);
    list.selectionModel()->clear();
    list.selectRow(100);
}

// A click on row first, then a Shift+click on row last, as the list's mouse
// handling selects them.
void ClickThenShiftClick(TextualListCtrl& list, int first, int last)
{
    list.selectRow(first);
    const int right = list.Model().columnCount() - 1;
    list.selectionModel()->setCurrentIndex(list.Model().index(last, 0), QItemSelectionModel::NoUpdate);
    list.selectionModel()->select(QItemSelection(list.Model().index(first, 0), list.Model().index(last, right)),
                                  QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows);
}

void EveryRowSelectedCpu(benchmark::State& state)
{
    SelectionCpu(state, [](TextualListCtrl& list) { ClickThenShiftClick(list, 0, list.Model().rowCount() - 1); });
}
BENCHMARK(EveryRowSelectedCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

void NearlyEveryRowSelectedCpu(benchmark::State& state)
{
    SelectionCpu(state, [](TextualListCtrl& list) { ClickThenShiftClick(list, 0, list.Model().rowCount() - 101); });
}
BENCHMARK(NearlyEveryRowSelectedCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

void ScatteredRowsSelectedCpu(benchmark::State& state)
{
    SelectionCpu(state, [](TextualListCtrl& list) {
        // 10,000 rows drawn at random over the table, as a block of rows
        // selected in one order lies after a sort by another column: one
        // range a row. The last of them is current.
        std::mt19937 random(120);
        const int rows = list.Model().rowCount();
        const int right = list.Model().columnCount() - 1;
        std::vector<bool> taken(static_cast<size_t>(rows), false);
        QItemSelection chosen;
        int last = 0;
        while (chosen.size() < 10000) {
            last = static_cast<int>(random() % static_cast<unsigned>(rows));
            if (taken[static_cast<size_t>(last)])
                continue;
            taken[static_cast<size_t>(last)] = true;
            chosen.append(QItemSelectionRange(list.Model().index(last, 0), list.Model().index(last, right)));
        }
        list.selectionModel()->setCurrentIndex(list.Model().index(last, 0), QItemSelectionModel::NoUpdate);
        list.selectionModel()->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
}
BENCHMARK(ScatteredRowsSelectedCpu)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

SKYVANE_QT_BENCHMARK_MAIN_THEN(SharedSceneSlot<Scene>().reset())
