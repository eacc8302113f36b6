// One view-clock tick and one PostToAllViews over 200 views (150 MDI, 50
// floating), reported per view (the per_view counter, in seconds). Goal: under
// 5 microseconds per view.

#include "app/application/SkyvaneApp.h"
#include "ui/AppMessages.h"
#include "app/frame/MainFrameWindow.h"
#include "views/framework/ViewBase.h"
#include "bench/qt_benchmark_main.h"

#include <QApplication>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// Both benchmarks run on one shared Scene, a main frame filled with 200 minimal views, so the
// views are not rebuilt between them. One calls the frame's clock tick directly; the other posts a
// message to the views and then drains the Qt event queue.
constexpr int kMdiViews = 150;
constexpr int kFloatingViews = 50;
constexpr int kViews = kMdiViews + kFloatingViews;

class BenchView final : public ViewBase {
public:
    explicit BenchView(int index)
    {
        SetName(QStringLiteral("View %1").arg(index));
        SetViewId(index);
        // Spreads the views over speed indices -14 to 14: view 0 gets -14, view 28 gets 14, and
        // view 29 starts again at -14.
        Time().SetSpeedIndex(index % 29 - 14);
        Time().SetTimeOffset(0.0, ViewOffsetUnit::Minutes);
    }
    QString GetViewClassName() const override { return QStringLiteral("BenchView"); }
    void SaveToXml(pugi::xml_node&) override {}
    void StartWorkerThread() override {}
    int64_t received = 0;

protected:
    bool OnPrivateMessage(PrivateMessageEvent&) override
    {
        ++received;
        return true;
    }
};

struct Scene {
    Scene()
    {
        frame = std::make_unique<CMainFrame>(app);
        for (int i = 0; i < kMdiViews; ++i)
            frame->AddMdiView(new BenchView(i));
        // Indices carry on from 150 to 199, so no id repeats that of an MDI view.
        for (int i = 0; i < kFloatingViews; ++i)
            frame->AddFloatingView(new BenchView(kMdiViews + i));
    }
    // The frame is constructed from app, so app is declared first and destroyed last.
    CSkyvaneApp app;
    std::unique_ptr<CMainFrame> frame;
};

void BM_ClockTick(benchmark::State& state)
{
    CMainFrame& frame = *SharedScene<Scene>().frame;
    for (auto _ : state)
        frame.OnClockTick();
    state.SetItemsProcessed(state.iterations() * kViews);
    // kIsRate gives views per second and kInvert turns that into seconds per view: a tick of 1 ms
    // over 200 views reads 0.000005, the 5 microseconds of the goal.
    state.counters["per_view"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kViews,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ClockTick)->Unit(benchmark::kMicrosecond);

// The post and its delivery: what the user-interface thread spends per view.
void BM_PostToAllViews(benchmark::State& state)
{
    CMainFrame& frame = *SharedScene<Scene>().frame;
    for (auto _ : state) {
        frame.PostToAllViews(UWM_GP_DATA_CHANGED, 0, 0);
        // No event loop runs between iterations, so queued events are delivered here; without this
        // call they would pile up and their handling would go untimed.
        QCoreApplication::sendPostedEvents();
    }
    state.SetItemsProcessed(state.iterations() * kViews);
    state.counters["per_view"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kViews,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PostToAllViews)->Unit(benchmark::kMicrosecond);

} // namespace

SKYVANE_QT_BENCHMARK_MAIN_THEN(SharedSceneSlot<Scene>().reset())
