// The passes summary with 1,000 low-orbit satellites and one mid-latitude
// observer over 168 hours (7 days): the first computation of every pass list
// (one core), a recalculation one second later with warm caches, and on the
// user-interface side one screen of charts (40 rows, 1,000 pixels wide)
// painted into an image: the first screen sorted by observer (pair rows),
// and a screen holding the rows of every object (the observer's and the
// one of everything, each gathering every satellite's passes). Counters: the
// passes kept and the lists a recalculation had to copy.
//
// The satellites are synthetic and reproducible (fixed seed): near-circular
// orbits of 350 to 1,500 km in the inclination bands that reach 47 degrees
// north (51.6 to 99 degrees).
#include "model/objects/Satellite.h"
#include "model/observers/ObserverRegistry.h"
#include "views/tables/ViewPassesSummary.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kEpoch = 2460311.0; // 2024-01-01 12:00 UTC
constexpr double kGm = 398600.8;     // km^3/s^2
constexpr double kPi = 3.14159265358979323846;
constexpr int kHours = 168;
constexpr size_t kSatellites = 1000;
constexpr int kScreenRows = 40;
constexpr int kChartWidth = 1000;
constexpr int kRowHeight = 20;

OrbitMeanElementsMessage Elements(double perigeeKm, double apogeeKm, double inclinationDeg, std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> angle(0.0, 360.0);
    const double rp = 6378.137 + perigeeKm, ra = 6378.137 + apogeeKm;
    const double a = 0.5 * (rp + ra);
    OrbitMeanElementsMessage m;
    m.valid = true;
    m.eccentricity = (ra - rp) / (ra + rp);
    // n = sqrt(GM / a^3), in revolutions per day
    m.meanMotion = std::sqrt(kGm / (a * a * a)) * 86400.0 / (2.0 * kPi);
    m.inclination = inclinationDeg;
    m.raOfAscNode = angle(rng);
    m.argOfPericenter = angle(rng);
    m.meanAnomaly = angle(rng);
    m.bstar = 1e-4;
    m.epochJulianDay = std::floor(kEpoch - 0.5) + 0.5;
    m.epochDayFraction = kEpoch - m.epochJulianDay;
    m.epoch = "2024-01-01T12:00:00.000000";
    return m;
}

// One observer in Zurich and the satellites, as a view's worker snapshots
// them; fresh instances (empty pass caches).
struct Scene {
    Scene()
    {
        GeodeticPosition position;
        position.SetLongitudeDeg(8.5);
        position.SetLatitudeDeg(47.4);
        position.SetAltitude(500.0);
        CSharedPtr<Observer> observer = Observer::CreateShared(registry, 1, "Zurich", position);
        snapshot.observers.push_back(
            {MakeObserverId(1), CSharedPtr<ObserverInstance>(new ObserverInstance(registry, observer.Get(), nullptr)),
             observer});
        std::mt19937_64 rng(20240101);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        const double bands[] = {51.6, 53.0, 65.0, 71.0, 74.0, 82.5, 86.4, 97.5, 98.2, 99.0};
        for (size_t i = 0; i < kSatellites; ++i) {
            const double perigee = 350.0 + 1100.0 * u(rng) * u(rng);
            const double apogee = perigee + 50.0 * u(rng);
            const double inclination = bands[static_cast<size_t>(u(rng) * std::size(bands))] + (u(rng) - 0.5);
            const auto number = static_cast<uint32_t>(i + 1);
            CSharedPtr<Satellite> satellite(Satellite::CreateFromElements(
                nullptr, number, "SYN " + std::to_string(number), Elements(perigee, apogee, inclination, rng), false));
            snapshot.satellites.push_back(
                {MakeSatelliteId(number), CSharedPtr<SatelliteInstance>(new SatelliteInstance(satellite.Get(), nullptr)),
                 satellite});
        }
    }
    ~Scene()
    {
        snapshot.satellites.clear();
        snapshot.observers.clear();
    }
    void FreshInstances()
    {
        for (auto& entry : snapshot.satellites)
            entry.instance = CSharedPtr<SatelliteInstance>(new SatelliteInstance(entry.object.Get(), nullptr));
    }
    std::shared_ptr<PassesSummaryResult> Compute(double julianDate)
    {
        return ComputePassesSummary(snapshot, {julianDate, kHours, true}, keys, &cache);
    }

    ObserverRegistry registry;
    ViewObjectSnapshot snapshot;
    PassesSummaryRowKeys keys;
    PassesSummaryCache cache;
};

Scene& SharedScene()
{
    static Scene scene;
    static const bool filled = [] { return scene.Compute(kEpoch) != nullptr; }();
    (void)filled;
    return scene;
}

size_t PassCount(const PassesSummaryResult& result)
{
    size_t count = 0;
    for (const SummaryPassList& list : result.passes)
        count += list ? list->size() : 0;
    return count;
}

void FirstComputation(benchmark::State& state)
{
    Scene scene;
    size_t passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.FreshInstances();
        scene.cache = {};
        state.ResumeTiming();
        const auto result = scene.Compute(kEpoch);
        passes = PassCount(*result);
        benchmark::DoNotOptimize(result.get());
    }
    state.counters["passes"] = static_cast<double>(passes);
    state.counters["rows"] = static_cast<double>((kSatellites + 1) * 2);
}
BENCHMARK(FirstComputation)->Unit(benchmark::kMillisecond)->Iterations(1);

void RecalculationOneSecondLater(benchmark::State& state)
{
    Scene& scene = SharedScene();
    double t = kEpoch;
    std::shared_ptr<PassesSummaryResult> last = scene.Compute(t);
    size_t copied = 0;
    for (auto _ : state) {
        t += 1.0 / 86400.0;
        auto result = scene.Compute(t);
        // Lists a recalculation read again (changed caches).
        for (size_t i = 0; i < result->passes.size(); ++i)
            copied += result->passes[i] != last->passes[i];
        last = std::move(result);
    }
    state.counters["lists_copied_per_run"] =
        benchmark::Counter(static_cast<double>(copied), benchmark::Counter::kAvgIterations);
}
BENCHMARK(RecalculationOneSecondLater)->Unit(benchmark::kMillisecond);

// One screen of rows painted as the list does it: each chart cell of
// kScreenRows rows into one image.
void PaintScreen(benchmark::State& state, bool everyObjectRows)
{
    Scene& scene = SharedScene();
    const auto result = scene.Compute(kEpoch + 0.01);
    std::vector<size_t> order(result->rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return ComparePassesSummaryRows(*result, a, b, kPassesSummaryColumnObserver, false) < 0;
    });
    std::vector<size_t> screen(order.begin(), order.begin() + kScreenRows);
    if (everyObjectRows) {
        // The observer's row and the row of everything on the same screen.
        screen.front() = order.back();
        for (size_t r : order)
            if (result->ObserverIdOf(r) != 0 && result->ObjectIdOf(r) == 0)
                screen[1] = r;
    }
    ViewPassesSummary view;
    QImage image(kChartWidth, kScreenRows * kRowHeight, QImage::Format_RGB32);
    size_t bars = 0;
    for (auto _ : state) {
        QPainter painter(&image);
        for (int i = 0; i < kScreenRows; ++i)
            view.PaintChart(painter, QRect(0, i * kRowHeight, kChartWidth, kRowHeight), *result,
                            screen[static_cast<size_t>(i)], i, false);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
    for (size_t r : screen)
        bars += result->Bars(r).size();
    state.counters["bars_on_screen"] = static_cast<double>(bars);
}
void PaintOneScreenOfPairRows(benchmark::State& state)
{
    PaintScreen(state, false);
}
BENCHMARK(PaintOneScreenOfPairRows)->Unit(benchmark::kMillisecond);
void PaintOneScreenWithRowsOfEveryObject(benchmark::State& state)
{
    PaintScreen(state, true);
}
BENCHMARK(PaintOneScreenWithRowsOfEveryObject)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Painting needs the application (palette, fonts); no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
