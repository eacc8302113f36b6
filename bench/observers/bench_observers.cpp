// Observers at sizes that once made the user-interface thread or a pass
// search crawl:
// - merging a document whose 100,000 observers all claim the identifier of
//   an observer already held (each clash renumbered; once quadratic: 43.6 s
//   for 40,000). Target: under 0.5 s.
// - one day of masked pass searches of a low satellite (FindPassFrom, the
//   pass views' call) behind a horizon mask of 5,000 entries (the most a
//   mask file may hold) and of 2 million (what once took 5.8 s, 1.4 ms per
//   below-the-mask test). Target: the 2-million mask no slower than a few
//   times the 5,000 one.
// - one day of the same searches, behind the 5,000-entry mask, for every real
//   element set of tests/data but the geosynchronous ones (low, medium and
//   eccentric orbits) from London, each from its epoch: the mix of passes a
//   catalogue gives, among them those whose top the mask hides, where the
//   part above the mask has to be searched for its own top. (A geosynchronous
//   pass of weeks costs its mask refinement's one-second steps instead.)
// - one day of unmasked searches (FindNextPass) of the same sets: the rise
//   search alone, with its look between coarse samples for a grazing top.
// - one masked search of a pass of months (FENGYUN 2F over 30 N 32.5666 E
//   from 19 January 2018, a flat 5-degree mask, as the Summary table makes
//   it): the part above the mask starts five weeks after the rise.
// - one masked search of a geostationary satellite that never clears the
//   mask (GOES 13 of the 2013 sets at 75 W, from London behind the
//   5,000-entry mask, from its epoch): a pass of more than a year, all of it
//   between the horizon and the mask.
// - one below-the-mask test with each mask (target: well under 1 us).

#include "catalog_fixture.h"

#include "model/core/Xml.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/Satellite.h"
#include "model/observers/HorizonMask.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "model/search/PassSearch.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double kStart = 2460311.0; // 2024-01-01 12:00 UTC, the element set's epoch

std::string ClashingDocument(int count)
{
    std::string xml = "<Observers>";
    xml.reserve(static_cast<size_t>(count) * 64);
    for (int i = 0; i < count; ++i)
        xml += "<ID1 NAME=\"Clash " + std::to_string(i) + "\" LON=\"" + std::to_string(i % 360 - 180) +
               "\" LAT=\"" + std::to_string(i % 180 - 90) + "\"/>";
    return xml + "</Observers>";
}

void BM_MergeClashingObservers(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    pugi::xml_document document;
    LoadXmlText(ClashingDocument(count), document);
    for (auto _ : state) {
        state.PauseTiming();
        auto* registry = new ObserverRegistry();
        Observer::Create(*registry, 1, "Home", GeodeticPosition(0.1, 0.2, 30.0));
        state.ResumeTiming();
        registry->Database().MergeFromDocument(DocumentElement(document));
        state.PauseTiming();
        if (registry->Database().GetCount() != static_cast<size_t>(count) + 1)
            state.SkipWithError("not every observer was merged");
        delete registry;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MergeClashingObservers)->Arg(40000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);

// A profile round the horizon: 3 to 9 degrees with a small jitter, the
// entries in azimuth order as a survey gives them.
HorizonMaskEntryList Profile(size_t count)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> jitter(-0.01f, 0.01f);
    HorizonMaskEntryList entries(count);
    for (size_t i = 0; i < count; ++i) {
        const double azimuth = 360.0 * static_cast<double>(i) / static_cast<double>(count - 1);
        entries[i].azimuth = static_cast<float>(azimuth);
        entries[i].elevation = static_cast<float>(6.0 + 3.0 * std::sin(azimuth * 3.0 * M_PI / 180.0)) + jitter(random);
    }
    return entries;
}

CSharedPtr<HorizonMask> MakeMask(size_t count)
{
    CSharedPtr<HorizonMask> mask(new HorizonMask(nullptr, Profile(count)));
    mask->RebuildRegion();
    return mask;
}

CSharedPtr<Satellite> Iss()
{
    OrbitMeanElementsMessage elements;
    uint32_t number = 0;
    ParseTwoLineElements("1 25544U 98067A   24001.50000000  .00016717  00000+0  10270-3 0  9996",
                         "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815350430007", elements, number);
    return CSharedPtr<Satellite>(Satellite::CreateFromElements(nullptr, number, "ISS", elements, false));
}

void BM_MaskedPassesOfADay(benchmark::State& state)
{
    const CSharedPtr<HorizonMask> mask = MakeMask(static_cast<size_t>(state.range(0)));
    const CSharedPtr<Satellite> satellite = Iss();
    GeodeticPosition observer;
    observer.SetLongitudeDeg(-1.5);
    observer.SetLatitudeDeg(52.25);
    int passes = 0;
    for (auto _ : state) {
        passes = 0;
        for (double t = kStart; t < kStart + 1.0;) {
            PassInformation pass;
            if (!PassSearch(*satellite).FindPassFrom(observer, t, pass, false, mask))
                break;
            ++passes;
            t = pass.losTime + 1e-4;
        }
        benchmark::DoNotOptimize(passes);
    }
    state.counters["passes"] = passes;
}
BENCHMARK(BM_MaskedPassesOfADay)->Arg(5000)->Arg(2000000)->Unit(benchmark::kMillisecond);

// Every real element set of tests/data but the geosynchronous file's.
std::vector<CSharedPtr<Satellite>> RealSets()
{
    std::vector<CSharedPtr<Satellite>> satellites;
    for (const char* file : {"satellites/culmination_cases.tle", "satellites/pass_cases.tle", "eclipses/real_sets.tle",
                             "approaches/pairs.tle", "sgp4/benchmark_sets.tle", "gpdata/vanguard.tle"}) {
        for (const OrbitMeanElementsMessageNameId& set :
             catalog_fixture::ReadNamedElementSets(std::string(SKYVANE_TEST_DATA_DIR) + "/" + file)) {
            // Numbered in reading order: the files share numbers.
            const auto number = static_cast<uint32_t>(satellites.size() + 1);
            CSharedPtr<Satellite> satellite(
                Satellite::CreateFromElements(nullptr, number, set.objectName, set, false));
            if (satellite) // a set no satellite can take is left out
                satellites.push_back(satellite);
        }
    }
    return satellites;
}

GeodeticPosition London()
{
    GeodeticPosition london;
    london.SetLongitudeDeg(-0.1278);
    london.SetLatitudeDeg(51.5074);
    return london;
}

void BM_MaskedPassesOfRealSets(benchmark::State& state)
{
    const CSharedPtr<HorizonMask> mask = MakeMask(5000);
    const std::vector<CSharedPtr<Satellite>> satellites = RealSets();
    const GeodeticPosition london = London();
    int passes = 0, topsHidden = 0;
    for (auto _ : state) {
        passes = topsHidden = 0;
        for (const CSharedPtr<Satellite>& satellite : satellites) {
            const double start = satellite->GetEpochJulianDate();
            for (double t = start; t < start + 1.0;) {
                PassInformation pass;
                if (!PassSearch(*satellite).FindPassFrom(london, t, pass, false, mask) || !pass.found)
                    break;
                ++passes;
                if (pass.culminationTime < pass.maskAosTime || pass.culminationTime > pass.maskLosTime)
                    ++topsHidden;
                t = pass.losTime + 1e-4;
            }
        }
        benchmark::DoNotOptimize(passes);
    }
    state.counters["sets"] = static_cast<double>(satellites.size());
    state.counters["passes"] = passes;
    state.counters["tops_outside_the_part"] = topsHidden;
}
BENCHMARK(BM_MaskedPassesOfRealSets)->Unit(benchmark::kMillisecond);

void BM_PassesOfRealSets(benchmark::State& state)
{
    const std::vector<CSharedPtr<Satellite>> satellites = RealSets();
    const GeodeticPosition london = London();
    int passes = 0;
    for (auto _ : state) {
        passes = 0;
        for (const CSharedPtr<Satellite>& satellite : satellites) {
            const double start = satellite->GetEpochJulianDate();
            for (double t = start; t < start + 1.0;) {
                PassInformation pass;
                if (!PassSearch(*satellite).FindNextPass(london, t, pass, false, true) || !pass.found)
                    break;
                ++passes;
                t = pass.losTime + 1e-4;
            }
        }
        benchmark::DoNotOptimize(passes);
    }
    state.counters["sets"] = static_cast<double>(satellites.size());
    state.counters["passes"] = passes;
}
BENCHMARK(BM_PassesOfRealSets)->Unit(benchmark::kMillisecond);

void BM_MaskedSearchOfALongPass(benchmark::State& state)
{
    OrbitMeanElementsMessage elements;
    uint32_t number = 0;
    ParseTwoLineElements("1 38049U 12002A   18019.70952044 -.00000354  00000-0  00000-0 0  9992",
                         "2 38049   2.1555  78.2144 0002473 252.1998 155.6140  1.00260018 22107", elements, number);
    const CSharedPtr<Satellite> satellite(Satellite::CreateFromElements(nullptr, number, "FENGYUN 2F", elements, false));
    const CSharedPtr<HorizonMask> mask(new HorizonMask(nullptr, {{0.0f, 5.0f}, {360.0f, 5.0f}}));
    mask->RebuildRegion();
    GeodeticPosition observer;
    observer.SetLongitudeDeg(32.5666);
    observer.SetLatitudeDeg(30.0);
    const double viewTime = 2458138.5 + 17.0 / 24.0; // 2018-01-19 17:00 UTC
    PassInformation pass;
    for (auto _ : state) {
        if (!PassSearch(*satellite).FindPassFrom(observer, viewTime, pass, false, mask))
            state.SkipWithError("no pass");
        // A copy: DoNotOptimize on the record's field can write a stale
        // value back over it.
        double partStart = pass.maskAosTime;
        benchmark::DoNotOptimize(partStart);
    }
    state.counters["part_starts_days_after"] = pass.maskAosTime - viewTime;
}
BENCHMARK(BM_MaskedSearchOfALongPass)->Unit(benchmark::kMillisecond);

void BM_MaskedSearchOfAHiddenGeostationaryPass(benchmark::State& state)
{
    OrbitMeanElementsMessage elements;
    uint32_t number = 0;
    ParseTwoLineElements("1 29155U 06018A   13083.41846972 -.00000260  00000-0  10000-3 0  4766",
                         "2 29155   0.3771 261.7623 0002465 148.4496 207.2846  1.00281103 25059", elements, number);
    const CSharedPtr<Satellite> satellite(Satellite::CreateFromElements(nullptr, number, "GOES 13", elements, false));
    const CSharedPtr<HorizonMask> mask = MakeMask(5000);
    const GeodeticPosition london = London();
    bool found = true;
    for (auto _ : state) {
        PassInformation pass;
        found = PassSearch(*satellite).FindPassFrom(london, satellite->GetEpochJulianDate(), pass, false, mask);
        benchmark::DoNotOptimize(found);
    }
    if (found)
        state.SkipWithError("a part above the mask");
}
BENCHMARK(BM_MaskedSearchOfAHiddenGeostationaryPass)->Unit(benchmark::kMillisecond);

void BM_IsBelowMask(benchmark::State& state)
{
    const CSharedPtr<HorizonMask> mask = MakeMask(static_cast<size_t>(state.range(0)));
    double azimuth = 0.0;
    for (auto _ : state) {
        azimuth = azimuth > 359.0 ? 0.0 : azimuth + 0.7;
        benchmark::DoNotOptimize(mask->IsBelowMask(6.0, azimuth));
    }
}
BENCHMARK(BM_IsBelowMask)->Arg(5000)->Arg(2000000);

} // namespace

BENCHMARK_MAIN();
