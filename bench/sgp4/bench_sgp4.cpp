// Propagations and initialisations per second on one thread, for the element
// sets in tests/data/sgp4/benchmark_sets.tle. Each propagation benchmark
// sweeps the set's minutes (start, stop, step after the second line) so that
// no two consecutive calls ask for the same time.
//
// Goal: at least 6 million near-Earth propagations per second per core.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "VerificationSet.h"
#include "platform/sgp4/sgp4.h"

namespace {

using skyvane::sgp4test::VerificationCase;

const std::vector<VerificationCase>& Sets()
{
    static const std::vector<VerificationCase> sets =
        skyvane::sgp4test::ReadCases(std::string(SKYVANE_TEST_DATA_DIR) + "/sgp4/benchmark_sets.tle");
    return sets;
}

const VerificationCase& Set(const char* catalogue)
{
    for (const VerificationCase& c : Sets()) {
        if (c.catalogue == catalogue)
            return c;
    }
    std::fprintf(stderr, "benchmark set %s missing from benchmark_sets.tle\n", catalogue);
    std::abort();
}

void Propagate(benchmark::State& bench, const char* catalogue)
{
    const VerificationCase& c = Set(catalogue);
    SkyvaneSgp4State state;
    if (!skyvane::sgp4test::InitialiseCase(c, 'a', state)) {
        bench.SkipWithError("initialisation failed");
        return;
    }
    std::vector<double> times;
    for (double t = c.startMin; t <= c.stopMin; t += c.stepMin)
        times.push_back(t);
    size_t i = 0;
    double r[3], v[3];
    for (auto _ : bench) {
        const bool ok = SkyvaneSgp4Propagate(&state, times[i], r, v);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(v);
        if (++i == times.size())
            i = 0;
    }
    bench.SetItemsProcessed(bench.iterations());
}

void Initialise(benchmark::State& bench, const char* catalogue)
{
    const VerificationCase& c = Set(catalogue);
    SkyvaneSgp4State state;
    for (auto _ : bench) {
        const bool ok = SkyvaneSgp4Initialise(SKYVANE_SGP4_WGS72, 'a', "0", c.epochDays1950, c.bstar,
            c.ndotRadPerMin2, c.nddotRadPerMin3, c.ecco, c.argpoRad, c.incloRad, c.moRad, c.noKozaiRadPerMin,
            c.nodeoRad, &state);
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    }
    bench.SetItemsProcessed(bench.iterations());
}

}  // namespace

BENCHMARK_CAPTURE(Propagate, near_earth_88888, "88888");
BENCHMARK_CAPTURE(Propagate, deep_space_11801, "11801");
BENCHMARK_CAPTURE(Propagate, deep_space_half_day_resonant_8195, "8195");
BENCHMARK_CAPTURE(Propagate, deep_space_one_day_resonant_24208, "24208");
BENCHMARK_CAPTURE(Initialise, near_earth_88888, "88888");
BENCHMARK_CAPTURE(Initialise, deep_space_8195, "8195");

BENCHMARK_MAIN();
