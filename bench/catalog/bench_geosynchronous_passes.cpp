// One next-pass search for satellites that keep pace with the Earth, as the
// pass-search tests have them (tests/model/search/
// test_pass_search_geosynchronous.cpp): the inclined ITALSAT 2 with its daily
// passes from 78.2 N, and the drifting GOES 13 set seen from 30 N 13.46 E two
// days before its first rise (a quiet day, then daily passes) and from
// 30 N 12.46 E half a day before a rise whose set comes 235 days later;
// and ITALSAT 2 again from a minute after that pass's set, as pass lists
// search. Target: the drifting satellite's search before its quiet day
// (case 1) costs no more than the inclined satellite's (cases 0 and 3); the
// 235-day pass costs the days its check walks.

#include "model/astro/GeodeticPosition.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/Satellite.h"
#include "model/search/PassSearch.h"

#include <benchmark/benchmark.h>

namespace {

struct Case {
    const char* line1;
    const char* line2;
    double latitudeDeg;
    double longitudeDeg; // NaN: the sub-satellite longitude at the epoch
    double startJulianDate; // 0: the epoch + 0.1 day
};

constexpr const char* kItalsat1 = "1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600";
constexpr const char* kItalsat2 = "2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119";
constexpr const char* kGoes1 = "1 29155U 06018A   19152.00000000 -.00000000  00000-0  00000-0 0  9996";
constexpr const char* kGoes2 = "2 29155   0.0200  90.0000 0001000   0.0000  90.2072  1.00468230 47001";

const Case kCases[] = {
    {kItalsat1, kItalsat2, 78.2, -1.0, 0.0},
    // Two days before the first rise on 2017-12-27 18:13 UTC.
    {kGoes1, kGoes2, 30.0, 13.46, 2458107.75949 - 2.0},
    // Half a day before the rise 2.2 days after the epoch.
    {kGoes1, kGoes2, 30.0, 12.46, 2458635.5 + 1.7},
    // A minute after the set of the first case's pass.
    {kItalsat1, kItalsat2, 78.2, -1.0, 2453913.18464 + 60.0 / 86400.0},
};

void BM_GeosynchronousNextPass(benchmark::State& state)
{
    const Case& c = kCases[state.range(0)];
    OrbitMeanElementsMessage elements;
    uint32_t number = 0;
    if (!ParseTwoLineElements(c.line1, c.line2, elements, number)) {
        state.SkipWithError("element set");
        return;
    }
    CSharedPtr<Satellite> satellite(Satellite::CreateFromElements(nullptr, number, "GEO", elements, false));
    const double start = c.startJulianDate > 0.0 ? c.startJulianDate : satellite->GetEpochJulianDate() + 0.1;
    GeodeticPosition observer;
    observer.SetLatitudeDeg(c.latitudeDeg);
    if (c.longitudeDeg < 0.0) {
        GeodeticPosition below;
        satellite->GetGeodeticPosition(satellite->GetEpochJulianDate(), below);
        observer.SetLongitudeDeg(below.GetLongitudeDeg());
    } else {
        observer.SetLongitudeDeg(c.longitudeDeg);
    }
    PassInformation pass;
    bool found = false;
    for (auto _ : state) {
        found = PassSearch(*satellite).FindNextPass(observer, start, pass, false, true);
        benchmark::DoNotOptimize(pass);
    }
    state.counters["found"] = found && pass.found ? 1.0 : 0.0;
    state.counters["pass_days"] = found && pass.found ? pass.losTime - pass.aosTime : 0.0;
}
BENCHMARK(BM_GeosynchronousNextPass)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->ArgNames({"case"})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
