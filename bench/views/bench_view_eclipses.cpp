// The eclipses table's worker: 1,000 satellites with 50 eclipses each. The
// first fill (every cache searched from nothing), a recalculation one
// second later with warm caches (target under 20 ms; the last rows are
// handed back when nothing changed) and the same rebuilding every row.
#include "model/instances/SatelliteInstance.h"
#include "model/objects/Satellite.h"
#include "model/search/Eclipse.h"
#include "views/tables/EclipseRows.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr double kEpoch = 2460311.0;
constexpr double kGm = 398600.8;
constexpr double kPi = 3.14159265358979323846;
constexpr double kAuKm = 149597870.7;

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
        // Below 60 degrees every orbit passes the shadow of the fixed Sun; a
        // satellite that never did would be searched a year ahead at every
        // recalculation.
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
};

void FirstFill(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Reset();
        state.ResumeTiming();
        auto rows = ComputeEclipseRows(scene.snapshot, kEpoch, 50, {}, scene.sun.get());
        benchmark::DoNotOptimize(rows);
        state.counters["rows"] = static_cast<double>(rows->entries.size());
    }
}
BENCHMARK(FirstFill)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void RecalculationOneSecondLater(benchmark::State& state)
{
    Scene scene;
    // As the view's worker: the last rows go into the next computation.
    auto rows = ComputeEclipseRows(scene.snapshot, kEpoch, 50, {}, scene.sun.get());
    double t = kEpoch;
    for (auto _ : state) {
        t += 1.0 / 86400.0;
        rows = ComputeEclipseRows(scene.snapshot, t, 50, {}, scene.sun.get(), nullptr, rows);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(RecalculationOneSecondLater)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same without the last rows: what a recalculation costs when a cache
// changed (a satellite left an eclipse) and every row is copied again.
void RecalculationRebuildingRows(benchmark::State& state)
{
    Scene scene;
    ComputeEclipseRows(scene.snapshot, kEpoch, 50, {}, scene.sun.get());
    double t = kEpoch;
    for (auto _ : state) {
        t += 1.0 / 86400.0;
        auto rows = ComputeEclipseRows(scene.snapshot, t, 50, {}, scene.sun.get());
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(RecalculationRebuildingRows)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
