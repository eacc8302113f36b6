// A near-collision view's screening: 10 view satellites against a synthetic
// catalogue of 30,000 (fixed seed) over the default 7 days, on every core.
// The first screen of the window (target under 20 s on 8 threads), one day
// added when the view's date moves on (target under 4 s), and the peak
// memory of the process (target under 300 MB, counter peak_MB).
#include "model/instances/SatelliteInstance.h"
#include "model/objects/Satellite.h"
#include "model/search/NearCollisionScreening.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr double kEpoch = 2460311.0; // 2024-01-01 12:00 UTC
constexpr double kGm = 398600.8;
constexpr double kPi = 3.14159265358979323846;

OrbitMeanElementsMessage Elements(double perigeeKm, double apogeeKm, double inclinationDeg, std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> angle(0.0, 360.0);
    const double rp = 6378.137 + perigeeKm, ra = 6378.137 + apogeeKm;
    const double a = 0.5 * (rp + ra);
    OrbitMeanElementsMessage m;
    m.valid = true;
    m.eccentricity = (ra - rp) / (ra + rp);
    m.meanMotion = std::sqrt(kGm / (a * a * a)) * 86400.0 / (2.0 * kPi);
    m.inclination = inclinationDeg;
    m.raOfAscNode = angle(rng);
    m.argOfPericenter = angle(rng);
    m.meanAnomaly = angle(rng);
    m.bstar = perigeeKm < 2000.0 ? 1e-4 : 0.0;
    m.epochJulianDay = std::floor(kEpoch - 0.5) + 0.5;
    m.epochDayFraction = kEpoch - m.epochJulianDay;
    m.epoch = "2024-01-01T12:00:00.000000";
    return m;
}

// Mostly low orbits in the common bands, then navigation, geostationary,
// transfer and Molniya orbits.
std::vector<CSharedPtr<Satellite>> Catalogue(size_t count)
{
    std::mt19937_64 rng(30000);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double bands[] = {28.5, 51.6, 53.0, 65.0, 71.0, 74.0, 82.5, 86.4, 97.5, 98.2, 99.0};
    std::vector<CSharedPtr<Satellite>> sats;
    sats.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const double pick = u(rng);
        OrbitMeanElementsMessage m;
        if (pick < 0.80) {
            const double perigee = 300.0 + 1200.0 * u(rng) * u(rng) + 250.0 * u(rng);
            const double apogee = perigee + 60.0 * u(rng) * u(rng);
            m = Elements(perigee, apogee, bands[static_cast<size_t>(u(rng) * std::size(bands))] + (u(rng) - 0.5), rng);
        } else if (pick < 0.88) {
            m = Elements(19000.0 + 4000.0 * u(rng), 19100.0 + 4000.0 * u(rng), 55.0 + 10.0 * u(rng), rng);
        } else if (pick < 0.95) {
            const double alt = 35786.0 + 200.0 * (u(rng) - 0.5);
            m = Elements(alt - 20.0 * u(rng), alt + 20.0 * u(rng), 15.0 * u(rng) * u(rng), rng);
        } else if (pick < 0.98) {
            m = Elements(200.0 + 400.0 * u(rng), 35000.0 + 1500.0 * u(rng), 5.0 + 25.0 * u(rng), rng);
        } else {
            m = Elements(500.0 + 500.0 * u(rng), 39000.0 + 1000.0 * u(rng), 63.4, rng);
        }
        sats.emplace_back(Satellite::CreateFromElements(nullptr, static_cast<uint32_t>(i + 1), "SYN", m, false));
    }
    return sats;
}

double PeakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Setup {
    std::vector<CSharedPtr<Satellite>> catalog = Catalogue(30000);
    std::vector<CSharedPtr<SatelliteInstance>> instances;
    std::vector<NearCollisionTarget> targets;
    uint64_t now = 0;

    Setup()
    {
        // The view's satellites: ten low orbits spread through the catalogue.
        for (size_t k = 0; k < 10; ++k) {
            Satellite* s = catalog[k * 7].Get();
            instances.emplace_back(new SatelliteInstance(s, nullptr));
            targets.push_back({CSharedPtr<Satellite>(s), instances.back().Get()});
        }
    }
    NearCollisionScreening Screening()
    {
        NearCollisionScreeningOptions options;
        options.clockMs = [this] { return now; };
        return NearCollisionScreening(options);
    }
    NearCollisionScreening::CatalogSnapshot Snapshot()
    {
        return [this] { return catalog; };
    }
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

void Report(benchmark::State& state, const NearCollisionScreening::Result& r, Setup& setup)
{
    size_t approaches = 0;
    for (const auto& i : setup.instances)
        approaches += static_cast<size_t>(i->GetNearCollisionCount());
    state.counters["days"] = r.daysScreened;
    state.counters["pairs_kept"] = static_cast<double>(r.statistics.pairsKept);
    state.counters["propagations"] = static_cast<double>(r.statistics.propagations);
    state.counters["approaches"] = static_cast<double>(approaches);
    state.counters["peak_MB"] = PeakMegabytes();
}

void FirstScreen(benchmark::State& state)
{
    Setup& setup = Shared();
    for (auto _ : state) {
        NearCollisionScreening screening = setup.Screening();
        screening.NoteGPDataChanged(); // every iteration starts from nothing
        const auto r = screening.Run(setup.targets, kEpoch, 7, setup.Snapshot());
        Report(state, r, setup);
    }
}
BENCHMARK(FirstScreen)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void OneAddedDay(benchmark::State& state)
{
    Setup& setup = Shared();
    NearCollisionScreening screening = setup.Screening();
    screening.Run(setup.targets, kEpoch, 7, setup.Snapshot());
    int day = 0;
    for (auto _ : state) {
        setup.now += 2500;
        ++day;
        const auto r = screening.Run(setup.targets, kEpoch + day, 7, setup.Snapshot());
        Report(state, r, setup);
    }
}
BENCHMARK(OneAddedDay)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
