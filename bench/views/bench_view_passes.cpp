// The passes view with 1,000 low-orbit satellites and one mid-latitude
// observer, 50 passes per satellite: the first computation of every pass
// list (one core), a recalculation one second later with warm caches, and on
// the user-interface side the rows of the tab (50,000) built and sorted by
// AoS. Counters: the time span the lists cover (days from the view time to
// the 50th pass's LoS, least and mean over the satellites) and the bytes of
// the published rows.
//
// The satellites are synthetic and reproducible (fixed seed): near-circular
// orbits of 350 to 1,500 km in the inclination bands that reach 47 degrees
// north (51.6 to 99 degrees).
#include "model/objects/Satellite.h"
#include "model/observers/ObserverRegistry.h"
#include "views/tables/PassRows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kEpoch = 2460311.0; // 2024-01-01 12:00 UTC
constexpr double kGm = 398600.8;     // km^3/s^2
constexpr double kPi = 3.14159265358979323846;
constexpr int kPassCount = 50;
constexpr size_t kSatellites = 1000;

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

    ObserverRegistry registry;
    ViewObjectSnapshot snapshot;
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
}
BENCHMARK(FirstComputation)->Unit(benchmark::kMillisecond)->Iterations(1);

void RecalculationOneSecondLater(benchmark::State& state)
{
    Scene& scene = SharedScene();
    double t = kEpoch;
    for (auto _ : state) {
        t += 1.0 / 86400.0;
        benchmark::DoNotOptimize(UpdatePassCaches(scene.snapshot, t, kPassCount, true));
    }
}
BENCHMARK(RecalculationOneSecondLater)->Unit(benchmark::kMillisecond);

size_t RowBytes(const std::vector<PassRow>& rows)
{
    size_t bytes = rows.capacity() * sizeof(PassRow);
    for (const PassRow& row : rows)
        if (row.name.capacity() > 15)
            bytes += row.name.capacity() + 1;
    return bytes;
}

void BuildRowsOfTheTab(benchmark::State& state)
{
    Scene& scene = SharedScene();
    size_t bytes = 0;
    for (auto _ : state) {
        std::vector<PassRow> rows = BuildPassRows(scene.snapshot, MakeObserverId(1), false, kPassCount);
        bytes = RowBytes(rows);
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = static_cast<double>(kSatellites * kPassCount);
    state.counters["snapshot_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BuildRowsOfTheTab)->Unit(benchmark::kMillisecond);

void SortRowsByAos(benchmark::State& state)
{
    Scene& scene = SharedScene();
    const std::vector<PassRow> rows = BuildPassRows(scene.snapshot, MakeObserverId(1), false, kPassCount);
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
