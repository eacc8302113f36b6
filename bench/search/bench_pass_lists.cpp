// The Passes view's lists of low orbits on one thread, the work of its
// searches alone: 600 low orbits (search_bench.h), 50 passes each from Zurich
// (47.4 N), with refraction (refraction:1) and without, each list from a
// fresh instance as the view's first computation makes it. A figure for
// callgrind as much as for the clock (the instructions of the lists alone):
//   valgrind --tool=callgrind --toggle-collect='*PassListsOfLowOrbits*'
//       build/bench/search/bench_pass_lists --benchmark_filter='refraction:1'
// Counters: the passes found, and those topping under a degree (grazing).
#include "search_bench.h"

#include "model/instances/SatelliteInstance.h"

#include <benchmark/benchmark.h>

namespace {

constexpr size_t kSatellites = 600;
constexpr int kPassCount = 50;
constexpr uint32_t kObserverId = 1;

void PassListsOfLowOrbits(benchmark::State& state)
{
    static const std::vector<CSharedPtr<Satellite>> satellites = search_bench::LowOrbits(kSatellites);
    const GeodeticPosition observer = search_bench::Zurich();
    const bool refraction = state.range(0) != 0;
    size_t passes = 0, grazing = 0;
    for (auto _ : state) {
        passes = grazing = 0;
        for (const CSharedPtr<Satellite>& satellite : satellites) {
            const CSharedPtr<SatelliteInstance> instance(new SatelliteInstance(satellite.Get(), nullptr));
            instance->UpdatePassesByCount(bench_catalogue::kEpoch, kObserverId, observer, *satellite, kPassCount,
                                          refraction, CSharedPtr<HorizonMask>());
            PassInformation pass;
            for (int i = 0; instance->GetPass(kObserverId, i, pass); ++i) {
                ++passes;
                grazing += pass.culminationElevation < 1.0 ? 1 : 0;
            }
        }
    }
    state.counters["passes"] = static_cast<double>(passes);
    state.counters["grazing"] = static_cast<double>(grazing);
}
BENCHMARK(PassListsOfLowOrbits)->Arg(1)->Arg(0)->ArgNames({"refraction"})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
