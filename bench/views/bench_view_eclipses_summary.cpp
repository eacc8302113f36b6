// The eclipses summary: 1,000 low orbits over a 24-hour chart. The worker's
// first computation (every eclipse cache searched from nothing), a
// recalculation one second later with warm caches (target under 20 ms), and
// painting one screen of rows (40 rows, 1000 pixels wide: the name and the
// chart through the view's own cell painting) into an image (target under
// 10 ms).
#include "model/instances/SatelliteInstance.h"
#include "model/objects/Satellite.h"
#include "model/search/Eclipse.h"
#include "views/tables/ViewEclipsesSummary.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double kEpoch = 2460311.0;
constexpr double kGm = 398600.8;
constexpr double kPi = 3.14159265358979323846;
constexpr double kAuKm = 149597870.7;
constexpr int kHours = 24;

std::vector<CSharedPtr<Satellite>> LowOrbits(size_t count)
{
    std::mt19937_64 rng(1000);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<CSharedPtr<Satellite>> sats;
    for (size_t i = 0; i < count; ++i) {
        const double a = 6378.137 + 400.0 + 800.0 * u(rng);
        OrbitMeanElementsMessage m;
        m.valid = true;
        m.eccentricity = 0.001 * u(rng);
        m.meanMotion = std::sqrt(kGm / (a * a * a)) * 86400.0 / (2.0 * kPi);
        // Below 60 degrees every orbit passes the shadow of the fixed Sun.
        m.inclination = 60.0 * u(rng);
        m.raOfAscNode = 360.0 * u(rng);
        m.argOfPericenter = 360.0 * u(rng);
        m.meanAnomaly = 360.0 * u(rng);
        m.bstar = 1e-5;
        m.epochJulianDay = std::floor(kEpoch - 0.5) + 0.5;
        m.epochDayFraction = kEpoch - m.epochJulianDay;
        m.epoch = "2024-01-01T12:00:00.000000";
        sats.emplace_back(Satellite::CreateFromElements(nullptr, static_cast<uint32_t>(i + 1), "LEO", m, false));
    }
    return sats;
}

struct Scene {
    std::shared_ptr<SunEphemeris> sun;
    std::vector<CSharedPtr<Satellite>> satellites = LowOrbits(1000);
    ViewObjectSnapshot snapshot;

    Scene()
    {
        // The Sun along the vernal equinox, fixed: the cost is the satellites'.
        const double p[3] = {kAuKm, 0.0, 0.0};
        sun = std::make_shared<SunEphemeris>(SunEphemeris::Fixed(p));
        Reset();
    }
    void Reset()
    {
        snapshot.satellites.clear();
        for (const auto& s : satellites) {
            ViewObjectSnapshot::Entry<SatelliteInstance, Satellite> e;
            e.id = MakeSatelliteId(s->GetCatalogNumber());
            e.instance = CSharedPtr<SatelliteInstance>(new SatelliteInstance(s.Get(), nullptr));
            e.object = s;
            snapshot.satellites.push_back(e);
        }
    }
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
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
