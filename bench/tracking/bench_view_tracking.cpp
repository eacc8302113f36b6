// The tracking view with 49 satellites (one short of its limit), ISS-like
// orbits spread over planes, seen from a mid-latitude centre: one update one
// second after the last with every pass cached (goal: under 1 ms of the
// worker's time; measured here from the request to the shown result, so the
// hand-over is included), and publishing and painting the 49-column table on
// the user-interface thread after an update (goal: under 5 ms); and 10,000
// TRACKING_STATUS text commands on that view (goal: above 10,000 a second,
// as the command server's own).

#include "bench/views/spread_catalogue_services.h"

#include "tracking/view/TrackingListCtrl.h"
#include "tracking/view/ViewTracking.h"
#include "views/framework/ViewServices.h"
#include "bench/qt_benchmark_main.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

namespace {

constexpr int kSatellites = 49;
constexpr double kStart = 2454730.1;

using BenchServices = view_bench::SpreadCatalogueServices;

BenchServices& Services()
{
    return view_bench::SpreadCatalogue(kSatellites, false);
}

using view_bench::WaitForResult;

void SetTime(ViewTracking& view, double jd)
{
    view.Time().SetPaused(false);
    view.Time().SetPaused(true, jd);
}

// A shown view with 49 columns and its first update done (passes searched).
std::unique_ptr<ViewTracking> MakeView()
{
    BenchServices& services = Services();
    auto view = std::make_unique<ViewTracking>();
    ViewCenter center;
    center.SetFixedPosition(10.0, 50.0, 200.0);
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        view->EditedCenter() = center;
        for (int i = 0; i < kSatellites; ++i) {
            Satellite* satellite = nullptr;
            services.satellites.Lookup(view_bench::kFirstSpreadNumber + i, satellite);
            view->GetSatelliteGroup().AddSatellite(view_bench::kFirstSpreadNumber + i, satellite);
        }
    }
    for (int i = 0; i < kSatellites; ++i)
        view->HandOver().Target()->Post(UWM_SATELLITES_ADDED, view_bench::kFirstSpreadNumber + i, 1);
    SetTime(*view, kStart);
    view->resize(1600, 800);
    view->show();
    view->StartWorkerThread();
    WaitForResult(*view, nullptr);
    return view;
}

void BM_UpdateOneSecondLater(benchmark::State& state)
{
    auto view = MakeView();
    double t = kStart;
    for (auto _ : state) {
        t += 1.0 / 86400.0;
        SetTime(*view, t);
        const ViewResult* before = view->HandOver().CurrentResult().get();
        const auto start = std::chrono::steady_clock::now();
        view->HandOver().Worker().RequestRecalc();
        WaitForResult(*view, before);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    view->HandOver().Worker().Stop();
}
BENCHMARK(BM_UpdateOneSecondLater)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_PublishAndPaint49Columns(benchmark::State& state)
{
    auto view = MakeView();
    view->HandOver().Worker().Stop();
    TrackingListCtrl* list = view->TrackingList();
    const std::shared_ptr<const ViewResult> shown = list->Model().Result();
    QImage image(list->viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        list->Model().SetResult(shown);
        view->RefreshTable();
        QPainter painter(&image);
        list->viewport()->render(&painter);
    }
    state.counters["columns"] = list->Model().columnCount() - 1;
}
BENCHMARK(BM_PublishAndPaint49Columns)->Unit(benchmark::kMillisecond);

void BM_TrackingStatusCommands(benchmark::State& state)
{
    constexpr int kCommands = 10000;
    auto view = MakeView();
    const ObjectId tracked = MakeSatelliteId(view_bench::kFirstSpreadNumber);
    view->Controller().SendTrackedObjectTLE(tracked);
    // An update already under way may have started before the object was
    // tracked: wait for one that marks its column.
    const auto trackedShown = [&] {
        const auto* result = dynamic_cast<const TrackingResult*>(view->HandOver().CurrentResult().get());
        const TrackingColumnCells* column = result ? result->Find(tracked) : nullptr;
        return column && column->tracked;
    };
    for (int i = 0; i < 10 && !trackedShown(); ++i) {
        const ViewResult* before = view->HandOver().CurrentResult().get();
        view->HandOver().Worker().RequestRecalc();
        WaitForResult(*view, before);
    }
    view->HandOver().Worker().Stop();
    const QString command = QStringLiteral("TRACKING_STATUS");
    QString reply;
    if (!view->ExecuteCommand(command, reply)) {
        state.SkipWithError("TRACKING_STATUS was not answered");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kCommands; ++i) {
            reply.clear();
            benchmark::DoNotOptimize(view->ExecuteCommand(command, reply));
        }
    }
    state.SetItemsProcessed(state.iterations() * kCommands);
    state.counters["objects"] = static_cast<double>(view->ColumnObjects().size());
}
BENCHMARK(BM_TrackingStatusCommands)->Unit(benchmark::kMillisecond);

} // namespace

SKYVANE_QT_BENCHMARK_MAIN()
