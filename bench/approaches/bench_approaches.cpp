// All-against-all close approaches among 1,000 objects over 24 h, the
// per-pair search a near-collision view runs for one satellite against the
// same objects, and the eclipse periods of 30,000 satellites over 24 h.
//
// The catalogue is synthetic and reproducible (fixed seed): element sets
// spread like the public catalogue's: most in low orbits in the common
// inclination bands, then navigation orbits, geostationary, transfer and
// Molniya orbits. Counters: pairs, pairs the radial prefilter keeps, grid
// intervals refined and approaches found; satellites and eclipses.
#include "model/search/Eclipse.h"
#include "model/search/NearCollision.h"
#include "model/objects/Satellite.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr double kEpoch = 2460311.0; // 2024-01-01 12:00 UTC
constexpr double kGm = 398600.8;     // km^3/s^2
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

std::vector<CSharedPtr<Satellite>> MakeCatalogue(size_t count, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double lowBands[] = {28.5, 51.6, 53.0, 65.0, 71.0, 74.0, 82.5, 86.4, 97.5, 98.2, 99.0};
    std::vector<CSharedPtr<Satellite>> sats;
    sats.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const double pick = u(rng);
        OrbitMeanElementsMessage m;
        if (pick < 0.80) {
            const double perigee = 300.0 + 1200.0 * u(rng) * u(rng) + 250.0 * u(rng);
            const double apogee = perigee + 60.0 * u(rng) * u(rng);
            const double incl = lowBands[static_cast<size_t>(u(rng) * std::size(lowBands))] + (u(rng) - 0.5);
            m = Elements(perigee, apogee, incl, rng);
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

void AllAgainstAll(benchmark::State& state)
{
    const auto sats = MakeCatalogue(1000, 20240101);
    std::vector<Satellite*> list;
    for (const auto& s : sats)
        list.push_back(s.Get());
    ScreenOptions options;
    options.threads = static_cast<unsigned>(state.range(0));
    ScreenStatistics stats;
    size_t found = 0;
    for (auto _ : state) {
        const auto approaches = ScreenCloseApproaches(list, kEpoch, kEpoch + 1.0, options, &stats);
        found = approaches.size();
        benchmark::DoNotOptimize(approaches.data());
    }
    state.counters["pairs"] = static_cast<double>(stats.pairs);
    state.counters["pairs_kept"] = static_cast<double>(stats.pairsKept);
    state.counters["refined"] = static_cast<double>(stats.candidates);
    state.counters["approaches"] = static_cast<double>(found);
    state.counters["threads"] = options.threads ? options.threads : std::thread::hardware_concurrency();
}
// 1 thread, then every hardware thread (0).
BENCHMARK(AllAgainstAll)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The near-collision view's own path: one satellite against the others with
// the per-pair search and its cache, one day.
void PerPairOneAgainstAll(benchmark::State& state)
{
    const auto sats = MakeCatalogue(1000, 20240101);
    size_t kept = 0, found = 0;
    for (auto _ : state) {
        kept = found = 0;
        for (size_t j = 1; j < sats.size(); ++j) {
            NearCollisionsInfoList list;
            if (!OrbitsCanMeet(*sats[0], *sats[j], kEpoch, kEpoch + 1.0))
                continue;
            ++kept;
            UpdateCloseApproaches(*sats[0], *sats[j], static_cast<int32_t>(kEpoch), static_cast<int32_t>(kEpoch) + 1,
                                  list);
            found += list.approaches.size();
        }
    }
    state.counters["pairs_kept"] = static_cast<double>(kept);
    state.counters["approaches"] = static_cast<double>(found);
}
BENCHMARK(PerPairOneAgainstAll)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A near-collision view's satellites against the full catalogue on every
// core: ten satellites (put first) against 30,000 over 24 h.
void ViewAgainstCatalogue(benchmark::State& state)
{
    const auto sats = MakeCatalogue(30000, 20240102);
    std::vector<Satellite*> list;
    for (const auto& s : sats)
        list.push_back(s.Get());
    ScreenOptions options;
    options.threads = 0;
    options.primaryCount = 10;
    ScreenStatistics stats;
    size_t found = 0;
    for (auto _ : state) {
        const auto approaches = ScreenCloseApproaches(list, kEpoch, kEpoch + 1.0, options, &stats);
        found = approaches.size();
    }
    state.counters["pairs"] = static_cast<double>(stats.pairs);
    state.counters["pairs_kept"] = static_cast<double>(stats.pairsKept);
    state.counters["approaches"] = static_cast<double>(found);
    state.counters["threads"] = std::thread::hardware_concurrency();
}
BENCHMARK(ViewAgainstCatalogue)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Eclipse periods of 30,000 satellites over 24 h; the Sun moves (one turn a
// year) and is shared through one ephemeris, as the application shares it.
void EclipsePeriods(benchmark::State& state)
{
    const auto sats = MakeCatalogue(30000, 777);
    SunEphemeris sun([](double jd, double out[3]) {
        const double a = 2.0 * kPi * (jd - 2451545.0) / 365.25;
        out[0] = 149597870.7 * std::cos(a);
        out[1] = 149597870.7 * std::sin(a) * 0.917;
        out[2] = 149597870.7 * std::sin(a) * 0.398;
        return true;
    });
    const unsigned threads =
        state.range(0) ? static_cast<unsigned>(state.range(0)) : std::max(1u, std::thread::hardware_concurrency());
    std::vector<size_t> counts(threads, 0);
    for (auto _ : state) {
        std::fill(counts.begin(), counts.end(), 0);
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back([&, t] {
                for (size_t i = t; i < sats.size(); i += threads) {
                    EclipsesInfoList list;
                    UpdateEclipses(list, kEpoch, *sats[i], 1.0, sun);
                    counts[t] += list.eclipses.size();
                }
            });
        }
        for (auto& p : pool)
            p.join();
    }
    size_t total = 0;
    for (size_t c : counts)
        total += c;
    state.counters["satellites"] = static_cast<double>(sats.size());
    state.counters["eclipses"] = static_cast<double>(total);
    state.counters["threads"] = threads;
}
BENCHMARK(EclipsePeriods)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
