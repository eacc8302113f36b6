// A near-collision view's screening: 10 view satellites against a synthetic
// catalogue of 30,000 (fixed seed) over the default 7 days, on every core.
// The first screen of the window (target under 20 s on 8 threads), one day
// added when the view's date moves on (target under 4 s), and the peak
// memory of the process (target under 300 MB, counter peak_MB).
#include "model/instances/SatelliteInstance.h"
#include "model/objects/Satellite.h"
#include "model/search/NearCollisionScreening.h"
#include "bench/approaches/SyntheticCatalogue.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <vector>

namespace {

using bench_catalogue::kEpoch;

// The catalogue the close-approach benchmarks share (bench/approaches).
std::vector<CSharedPtr<Satellite>> Catalogue(size_t count)
{
    return bench_catalogue::MakeCatalogue(count, 30000);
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
        return [this] { return std::vector<CHeldPtr<Satellite>>(catalog.begin(), catalog.end()); };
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
