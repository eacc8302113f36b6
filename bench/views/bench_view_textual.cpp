// The textual values view with 30,000 satellites (the size of the public
// catalogue) seen from a mid-latitude centre, the rows worked out on every
// core of the process: the first recalculation until the rows are shown
// (goal: under 2 s), a recalculation one second later with the passes cached
// (goal: under 200 ms), and swapping a published result in and sorting it on
// the user-interface thread.

#include "spread_catalogue_services.h"

#include "views/framework/tables/TextualListCtrl.h"
#include "views/framework/ViewServices.h"
#include "views/tables/ViewTextual.h"
#include "bench/qt_benchmark_main.h"

#include <QApplication>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kSatellites = 30000;
constexpr double kStart = 2454730.1;

using BenchServices = view_bench::SpreadCatalogueServices;

BenchServices& Services()
{
    return view_bench::SpreadCatalogue(kSatellites, true);
}

using view_bench::WaitForResult;

std::unique_ptr<ViewTextual> MakeView()
{
    BenchServices& services = Services();
    auto view = std::make_unique<ViewTextual>();
    ViewCenter center;
    center.SetFixedPosition(10.0, 50.0, 200.0);
    view->SetCenter(center);
    view->Time().SetPaused(true, kStart);
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        for (int i = 0; i < kSatellites; ++i) {
            Satellite* satellite = nullptr;
            services.satellites.Lookup(10000 + i, satellite);
            view->GetSatelliteGroup().AddSatellite(10000 + i, satellite);
        }
    }
    view->resize(1000, 600);
    view->show();
    return view;
}

void BM_FirstRecalculation(benchmark::State& state)
{
    for (auto _ : state) {
        auto view = MakeView();
        const auto start = std::chrono::steady_clock::now();
        view->StartWorkerThread();
        WaitForResult(*view, nullptr);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        view->HandOver().Worker().Stop();
    }
}
BENCHMARK(BM_FirstRecalculation)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RecalculationOneSecondLater(benchmark::State& state)
{
    auto view = MakeView();
    view->StartWorkerThread();
    WaitForResult(*view, nullptr);
    double t = kStart;
    for (auto _ : state) {
        t += 1.0 / 86400.0;
        view->Time().SetPaused(false);
        view->Time().SetPaused(true, t);
        const ViewResult* before = view->HandOver().CurrentResult().get();
        const auto start = std::chrono::steady_clock::now();
        view->HandOver().Worker().RequestRecalc();
        WaitForResult(*view, before);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    view->HandOver().Worker().Stop();
}
BENCHMARK(BM_RecalculationOneSecondLater)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PublishAndSort(benchmark::State& state)
{
    auto view = MakeView();
    view->StartWorkerThread();
    WaitForResult(*view, nullptr);
    view->HandOver().Worker().Stop();
    const std::shared_ptr<const ViewResult> result = view->HandOver().CurrentResult();
    TextualTableModel& model = view->List()->Model();
    // Sorted by azimuth, a column every recalculation reorders.
    view->OnColumnClick(ViewTextual::kAzimuth);
    for (auto _ : state) {
        model.SetResult(nullptr);
        model.SetResult(result);
        view->RefreshTable();
    }
}
BENCHMARK(BM_PublishAndSort)->Unit(benchmark::kMillisecond);

} // namespace

SKYVANE_QT_BENCHMARK_MAIN()
