// The satellite catalogue at the size of the public catalogue (30,000
// satellites, generated in memory and written to a temporary file):
// - loading SatGPValues.xml (target: under 200 ms), both of the generated
//   catalogue (random orbits, every number with 17 digits) and of one made of
//   real element sets (the two-line sets of the tests' data, copied under new
//   numbers: the digits, orbit kinds and texts a download gives); the
//   counters say how the two files compare (bytes and digits per number);
// - look angles of every satellite from one observer at one time (target:
//   under 20 ms on one core, propagator states already built);
// - the next pass of every satellite for one observer (target: under 2 s on
//   one core);
// - loading 100,000-entry files, good or bad: all good, 20,000 good with
//   80,000 unreadable, 100,000 entries of 1,000 or of 50,000 numbers
//   (duplicates), and
//   the 20,000 good + 40,000 unreadable file that once took 19.5 s (target:
//   under 1 s each: every entry that cannot stay costs constant time).

#include "catalog_fixture.h"

#include "model/objects/SatelliteCatalog.h"
#include "model/search/PassSearch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>
#include <map>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <sstream>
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

// The real element sets of tests/data: the revised report's verification
// sets, the ISS-like set and Vanguard 1.
std::vector<OrbitMeanElementsMessageNameId> RealElementSets()
{
    std::vector<OrbitMeanElementsMessageNameId> sets;
    for (const char* file : {"eclipses/real_sets.tle", "sgp4/benchmark_sets.tle", "gpdata/vanguard.tle"}) {
        const auto read = catalog_fixture::ReadNamedElementSets(std::string(SKYVANE_TEST_DATA_DIR) + "/" + file);
        sets.insert(sets.end(), read.begin(), read.end());
    }
    return sets;
}

// 30,000 copies of the real sets, numbered 1..30,000, each copy's mean
// anomaly turned so that no two are the same orbit.
const std::string& RealCatalogFile()
{
    static const std::string* path = [] {
        auto* file = new std::string((std::filesystem::temp_directory_path() /
                                      ("skyvane_bench_real_catalog_" + std::to_string(::getpid()) + ".xml"))
                                         .string());
        const std::vector<OrbitMeanElementsMessageNameId> sets = RealElementSets();
        SatelliteCatalog catalog;
        for (size_t k = 0; k < kSatellites && !sets.empty(); ++k) {
            OrbitMeanElementsMessageNameId record = sets[k % sets.size()];
            record.noradCatId = static_cast<int32_t>(k + 1);
            record.meanAnomaly = std::fmod(record.meanAnomaly + 0.0137 * static_cast<double>(k / sets.size()), 360.0);
            // As a two-line set gives it: four decimals.
            record.meanAnomaly = std::round(record.meanAnomaly * 1e4) / 1e4;
            catalog.UpdateFromElements(record, true, false);
        }
        catalog.SaveTo(*file);
        return file;
    }();
    static const int removeAtExit = std::atexit([] { std::filesystem::remove(*path); });
    (void)removeAtExit;
    return *path;
}

// How a store file looks: bytes per entry, and significant digits per
// number of the element sets.
void DescribeFile(benchmark::State& state, const std::string& file)
{
    pugi::xml_document document;
    document.load_file(file.c_str());
    size_t entries = 0, numbers = 0, digits = 0;
    for (const pugi::xml_node entry : document.first_child().children()) {
        ++entries;
        std::string_view omm = entry.attribute("OMM").value();
        for (int field = 0; !omm.empty(); ++field) {
            const size_t comma = omm.find(',');
            const std::string_view text = omm.substr(0, comma);
            if (field >= 2 && field != 8 && field != 9) {
                ++numbers;
                const std::string_view mantissa = text.substr(0, text.find_first_of("eE"));
                bool leading = true;
                for (char c : mantissa) {
                    if (c >= '1' && c <= '9')
                        leading = false;
                    digits += !leading && c >= '0' && c <= '9' ? 1 : 0;
                }
            }
            omm = comma == std::string_view::npos ? std::string_view() : omm.substr(comma + 1);
        }
    }
    state.counters["bytes_per_entry"] =
        entries ? static_cast<double>(std::filesystem::file_size(file)) / static_cast<double>(entries) : 0.0;
    state.counters["digits_per_number"] = numbers ? static_cast<double>(digits) / static_cast<double>(numbers) : 0.0;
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

// Arg 0: the generated catalogue; 1: the one of real element sets.
void BM_LoadCatalog(benchmark::State& state)
{
    const std::string& file = state.range(0) ? RealCatalogFile() : CatalogFile();
    size_t count = 0;
    for (auto _ : state) {
        auto catalog = std::make_unique<SatelliteCatalog>();
        catalog->LoadFrom(file);
        count = catalog->GetCount();
        benchmark::DoNotOptimize(count);
        state.PauseTiming(); // destruction is not part of loading
        catalog.reset();
        state.ResumeTiming();
    }
    state.counters["satellites"] = static_cast<double>(count);
    DescribeFile(state, file);
}
BENCHMARK(BM_LoadCatalog)->Arg(0)->Arg(1)->ArgNames({"real"})->Unit(benchmark::kMillisecond)->Iterations(5);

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
            if (PassSearch(*s).FindNextPass(observer, kTime, pass, true, true))
                ++found;
        }
    }
    state.counters["satellites"] = static_cast<double>(satellites.size());
    state.counters["passes"] = static_cast<double>(found);
}
BENCHMARK(BM_NextPassOfAllSatellites)->Unit(benchmark::kMillisecond)->Iterations(1);

// The SatGPValues.xml text of a file with `good` readable entries followed
// by `unreadable` entries whose element set cannot be read, every entry
// repeated `copies` times in a row (later copies are duplicates).
std::string EntriesText(size_t good, size_t unreadable, size_t copies)
{
    SatelliteCatalog catalog;
    for (const auto& g : catalog_fixture::Generate(good)) {
        catalog.UpdateFromElements(g.record, true, false);
        catalog_fixture::ApplyCatalogData(*catalog.LookupShared(g.record.noradCatId), g);
    }
    pugi::xml_document document;
    catalog.WriteXml(document);
    std::ostringstream out;
    out << "<?xml version=\"1.0\"?>\n<Satellites>\n";
    for (const pugi::xml_node entry : document.first_child().children()) {
        std::ostringstream one;
        entry.print(one, "", pugi::format_raw);
        for (size_t c = 0; c < copies; ++c)
            out << one.str() << "\n";
    }
    // A number and a name, but an epoch and mean motion that do not read.
    for (size_t k = 0; k < unreadable; ++k)
        for (size_t c = 0; c < copies; ++c)
            out << "<ID" << good + k + 1 << " NAME=\"BROKEN\" EPOCH=\"not a time\" MEAN_MOTION=\"x\"/>\n";
    out << "</Satellites>\n";
    return out.str();
}

// A temporary file removed at exit.
const std::string& EntriesFile(size_t good, size_t unreadable, size_t copies)
{
    static std::map<std::tuple<size_t, size_t, size_t>, std::string>* files = [] {
        auto* map = new std::map<std::tuple<size_t, size_t, size_t>, std::string>;
        std::atexit([] {
            for (const auto& [key, path] : *files)
                std::filesystem::remove(path);
        });
        return map;
    }();
    const auto key = std::tuple{good, unreadable, copies};
    auto it = files->find(key);
    if (it == files->end()) {
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("skyvane_bench_entries_" + std::to_string(::getpid()) + "_" +
                                   std::to_string(files->size()) + ".xml"))
                                     .string();
        std::ofstream(path) << EntriesText(good, unreadable, copies);
        it = files->emplace(key, path).first;
    }
    return it->second;
}

void BM_LoadEntries(benchmark::State& state)
{
    const auto good = static_cast<size_t>(state.range(0));
    const auto unreadable = static_cast<size_t>(state.range(1));
    const auto copies = static_cast<size_t>(state.range(2));
    const std::string& file = EntriesFile(good, unreadable, copies);
    size_t count = 0;
    for (auto _ : state) {
        auto catalog = std::make_unique<SatelliteCatalog>();
        catalog->LoadFrom(file);
        count = catalog->GetCount();
        state.PauseTiming();
        catalog.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = static_cast<double>((good + unreadable) * copies);
    state.counters["satellites"] = static_cast<double>(count);
}
BENCHMARK(BM_LoadEntries)
    ->Args({100000, 0, 1})
    ->Args({20000, 80000, 1})
    ->Args({1000, 0, 100})
    ->Args({50000, 0, 2})
    ->Args({20000, 40000, 1})
    ->ArgNames({"good", "unreadable", "copies"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

BENCHMARK_MAIN();
