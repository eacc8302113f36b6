// The eclipses summary: 1,000 low orbits over a 24-hour chart. The worker's
// first computation (every eclipse cache searched from nothing), a
// recalculation one second later with warm caches (target under 20 ms), and
// painting one screen of rows (40 rows, 1000 pixels wide: the name and the
// chart through the view's own cell painting) into an image (target under
// 10 ms).
#include "view_bench_scenes.h"
#include "views/tables/ViewEclipsesSummary.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>
#include <vector>

namespace {

using view_bench::kEpoch;
constexpr int kHours = 24;

// The eclipses scene computed as the summary's worker does.
struct Scene : view_bench::EclipseScene {
    std::shared_ptr<EclipsesSummaryResult> Compute(double start) const
    {
        return ComputeEclipsesSummaryRows(snapshot, start, kHours, {}, sun.get());
    }
};

void FirstComputation(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Reset();
        state.ResumeTiming();
        auto rows = scene.Compute(kEpoch);
        benchmark::DoNotOptimize(rows);
        size_t eclipses = 0;
        for (const auto& entry : rows->entries)
            eclipses += entry.row.eclipses.size();
        state.counters["rows"] = static_cast<double>(rows->entries.size());
        state.counters["eclipses"] = static_cast<double>(eclipses);
    }
}
BENCHMARK(FirstComputation)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void RecalculationOneSecondLater(benchmark::State& state)
{
    Scene scene;
    scene.Compute(kEpoch);
    double t = kEpoch;
    for (auto _ : state) {
        t += 1.0 / 86400.0;
        auto rows = scene.Compute(t);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(RecalculationOneSecondLater)->Unit(benchmark::kMillisecond)->UseRealTime();

void PaintOneScreen(benchmark::State& state)
{
    Scene scene;
    const std::shared_ptr<EclipsesSummaryResult> rows = scene.Compute(kEpoch);
    ViewEclipsesSummary view;
    constexpr int kRows = 40;
    constexpr int kWidth = 1000;
    constexpr int kNameWidth = 100;
    constexpr int kRowHeight = 20;
    QImage image(kWidth, kRows * kRowHeight, QImage::Format_RGB32);
    const int chart = view.ChartColumn();
    for (auto _ : state) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        for (int r = 0; r < kRows; ++r) {
            const QRect nameCell(0, r * kRowHeight, kNameWidth, kRowHeight);
            painter.drawText(nameCell, Qt::AlignLeft | Qt::AlignVCenter, view.GetCellText(*rows, r, 0));
            const QRect chartCell(kNameWidth, r * kRowHeight, kWidth - kNameWidth, kRowHeight);
            view.PaintCell(painter, chartCell, *rows, static_cast<size_t>(r), chart, r, false);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(PaintOneScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return view_bench::RunWithApplication(argc, argv);
}
