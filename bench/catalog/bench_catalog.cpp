// The satellite catalogue at the size of the public catalogue (30,000
// satellites, generated in memory and written to a temporary file):
// - loading SatGPValues.xml (target: under 200 ms);
// - look angles of every satellite from one observer at one time (target:
//   under 20 ms on one core, propagator states already built);
// - the next pass of every satellite for one observer (target: under 2 s on
//   one core).

#include "catalog_fixture.h"

#include "model/objects/SatelliteCatalog.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace {

constexpr size_t kSatellites = 30000;
constexpr double kTime = 2460311.0; // 2024-01-01 12:00 UTC, after every generated epoch

const std::string& CatalogFile()
{
    // Never destroyed, so that the exit handler can still remove the file.
    static const std::string* path = [] {
        auto* file = new std::string((std::filesystem::temp_directory_path() /
                                      ("skyvane_bench_catalog_" + std::to_string(::getpid()) + ".xml"))
                                         .string());
        SatelliteCatalog catalog;
        for (const auto& g : catalog_fixture::Generate(kSatellites)) {
            catalog.UpdateFromElements(g.record, true, false);
            catalog_fixture::ApplyCatalogData(*catalog.LookupShared(g.record.noradCatId), g);
        }
        catalog.SaveTo(*file);
        return file;
    }();
    static const int removeAtExit = std::atexit([] { std::filesystem::remove(*path); });
    (void)removeAtExit;
    return *path;
}

// A loaded catalogue whose propagator states are built.
SatelliteCatalog& LoadedCatalog()
{
    static SatelliteCatalog* catalog = [] {
        auto* c = new SatelliteCatalog;
        c->LoadFrom(CatalogFile());
        c->ForEach([](uint32_t, Satellite* s) { s->EnsureSgp4Initialized(); });
        return c;
    }();
    return *catalog;
}

GeodeticPosition MidLatitudeObserver()
{
    GeodeticPosition observer;
    observer.SetLongitudeDeg(8.5);
    observer.SetLatitudeDeg(47.4);
    observer.SetAltitude(500.0);
    return observer;
}

void BM_LoadCatalog(benchmark::State& state)
{
    const std::string& file = CatalogFile();
    for (auto _ : state) {
        auto catalog = std::make_unique<SatelliteCatalog>();
        catalog->LoadFrom(file);
        benchmark::DoNotOptimize(catalog->GetCount());
        state.PauseTiming(); // destruction is not part of loading
        catalog.reset();
        state.ResumeTiming();
    }
    state.counters["satellites"] = kSatellites;
}
BENCHMARK(BM_LoadCatalog)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SaveCatalog(benchmark::State& state)
{
    SatelliteCatalog& catalog = LoadedCatalog();
    const std::string file = CatalogFile() + ".save";
    for (auto _ : state)
        benchmark::DoNotOptimize(catalog.SaveTo(file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_SaveCatalog)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LookAnglesOfAllSatellites(benchmark::State& state)
{
    std::vector<Satellite*> satellites;
    LoadedCatalog().ForEach([&](uint32_t, Satellite* s) { satellites.push_back(s); });
    const GeodeticPosition observer = MidLatitudeObserver();
    double t = kTime;
    long failures = 0;
    for (auto _ : state) {
        for (Satellite* s : satellites) {
            double elevation, azimuth;
            if (!s->GetLookAngles(t, observer, elevation, azimuth, true))
                ++failures;
            benchmark::DoNotOptimize(elevation);
        }
        t += 1.0 / 86400.0;
    }
    state.counters["satellites"] = static_cast<double>(satellites.size());
    state.counters["failures"] = static_cast<double>(failures) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LookAnglesOfAllSatellites)->Unit(benchmark::kMillisecond);

// The parts of a look-angle computation: propagation alone, then with the
// inertial-to-geodetic conversion.
void BM_PositionsOfAllSatellites(benchmark::State& state)
{
    std::vector<Satellite*> satellites;
    LoadedCatalog().ForEach([&](uint32_t, Satellite* s) { satellites.push_back(s); });
    double t = kTime;
    const bool geodetic = state.range(0) != 0;
    for (auto _ : state) {
        for (Satellite* s : satellites) {
            if (geodetic) {
                GeodeticPosition position;
                s->GetGeodeticPosition(t, position);
                benchmark::DoNotOptimize(position);
            } else {
                double r[3];
                s->GetPositionVelocity(t, r, nullptr);
                benchmark::DoNotOptimize(r);
            }
        }
        t += 1.0 / 86400.0;
    }
}
BENCHMARK(BM_PositionsOfAllSatellites)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_NextPassOfAllSatellites(benchmark::State& state)
{
    std::vector<Satellite*> satellites;
    LoadedCatalog().ForEach([&](uint32_t, Satellite* s) { satellites.push_back(s); });
    const GeodeticPosition observer = MidLatitudeObserver();
    long found = 0;
    for (auto _ : state) {
        found = 0;
        for (Satellite* s : satellites) {
            PassInformation pass;
            if (s->FindNextPass(observer, kTime, pass, true, true))
                ++found;
        }
    }
    state.counters["satellites"] = static_cast<double>(satellites.size());
    state.counters["passes"] = static_cast<double>(found);
}
BENCHMARK(BM_NextPassOfAllSatellites)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
