// Calls per second of the SPICE routines the program uses most. The goal for spkpos_c
// of the Moon with "LT+S" is above one million calls per second per core.
#include "platform/spice/spice.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// Measures single SPICE calls against kernels that are loaded once per process. Each benchmark
// first calls kernels(), whose static object sets the error handling and loads the files on first
// use, before the timed loop starts. The position benchmarks share spkpos() and differ only in
// target, frame and correction. Results are summed and handed to DoNotOptimize so that the calls
// are not dropped.
struct Kernels {
    Kernels()
    {
        // RETURN keeps a SPICE error from ending the process: the failure is only recorded, and
        // failed_c reports it.
        char dev[] = "NULL", prt[] = "NONE", act[] = "RETURN";
        errdev_c("SET", 0, dev);
        errprt_c("SET", 0, prt);
        erract_c("SET", 0, act);
        const std::string dir = std::string(SKYVANE_BINARY_DIR) + "/bin/SPICE/";
        for (const char* k : {"naif0012.tls.pc", "skyvane.bsp", "pck00010.tpc"}) furnsh_c((dir + k).c_str());
        if (failed_c()) {
            char msg[1841];
            getmsg_c("LONG", sizeof msg, msg);
            std::fprintf(stderr, "kernels failed to load: %s\n", msg);
        }
    }
};

const Kernels& kernels()
{
    static const Kernels k;
    return k;
}

// Epochs step by a little over an hour so that records change as they would in a view.
constexpr double kStart = 7.9e8;
constexpr double kStep = 3671.3;

void spkpos(benchmark::State& state, const char* target, const char* frame, const char* corr)
{
    kernels();
    double et = kStart, p[3], lt, sum = 0;
    for (auto _ : state) {
        spkpos_c(target, et, frame, corr, "EARTH", p, &lt);
        sum += p[0];
        et += kStep;
        // Starts the sweep again after about 466,000 calls, (2.5e9 - 7.9e8) / 3671.3, so long runs
        // stay within a fixed span of epochs.
        if (et > 2.5e9) et = kStart;
    }
    benchmark::DoNotOptimize(sum);
    // The error status stays set until it is reset, so one check after the loop also catches a
    // failure in an early call or in loading the kernels.
    if (failed_c()) state.SkipWithError("SPICE failure");
    state.SetItemsProcessed(state.iterations());
}

void BM_SpkposMoonLtS(benchmark::State& s) { spkpos(s, "301", "J2000", "LT+S"); }
void BM_SpkposMoonNone(benchmark::State& s) { spkpos(s, "301", "J2000", "NONE"); }
void BM_SpkposSunEarthFixedLtS(benchmark::State& s) { spkpos(s, "SUN", "IAU_EARTH", "LT+S"); }
// In SPICE numbering 5 is the barycentre of the Jupiter system; the planet itself is 599.
void BM_SpkposJupiterLtS(benchmark::State& s) { spkpos(s, "5", "J2000", "LT+S"); }

void BM_Str2etJulianDate(benchmark::State& state)
{
    kernels();
    double et, sum = 0;
    for (auto _ : state) {
        // With no time system named, the date is taken as UTC, so the conversion needs the leap
        // seconds kernel.
        str2et_c("JD 2460300.123456", &et);
        sum += et;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_SubSolarPoint(benchmark::State& state)
{
    kernels();
    double et = kStart, sp[3], sv[3], te, sum = 0;
    for (auto _ : state) {
        subslr_c("NEAR POINT: ELLIPSOID", "EARTH", et, "IAU_EARTH", "LT+S", "EARTH", sp, &te, sv);
        sum += sp[0];
        et += kStep;
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SpkposMoonLtS);
BENCHMARK(BM_SpkposMoonNone);
BENCHMARK(BM_SpkposSunEarthFixedLtS);
BENCHMARK(BM_SpkposJupiterLtS);
BENCHMARK(BM_Str2etJulianDate);
BENCHMARK(BM_SubSolarPoint);

}  // namespace

BENCHMARK_MAIN();
