// All-against-all close approaches among 1,000 objects over 24 h, the
// per-pair search a near-collision view runs for one satellite against the
// same objects, and the eclipse periods of 30,000 satellites over 24 h.
//
// The catalogue is synthetic and reproducible (SyntheticCatalogue.h).
// Counters: pairs, pairs the radial prefilter keeps, grid intervals refined
// and approaches found; satellites and eclipses.
#include "model/search/Eclipse.h"
#include "model/search/NearCollision.h"
#include "model/objects/Satellite.h"
#include "bench/approaches/SyntheticCatalogue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace {

using bench_catalogue::kEpoch;
using bench_catalogue::kPi;
using bench_catalogue::MakeCatalogue;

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
