// Element sets read and written per second on one thread: a catalogue update
// turns tens of thousands of two-line sets or keyword messages into records.

#include <benchmark/benchmark.h>

#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/Satellite.h"

#include <map>
#include <string>

namespace {

// Times the conversion between element text and OrbitMeanElementsMessage in both directions. Two
// functions parse two-line text, one of them going on to a Satellite with its propagator state;
// another writes a record back as lines, and the last fills a record from a keyword map. Inputs
// are constants or are prepared before the timed loop, so no file reading is measured. One item in
// the reported rate is a whole element set, not a line.
const char* const kLine1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
const char* const kLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";

void ParseTwoLines(benchmark::State& bench)
{
    for (auto _ : bench) {
        OrbitMeanElementsMessage record;
        uint32_t catalog = 0;
        const bool ok = ParseTwoLineElements(kLine1, kLine2, record, catalog);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(record);
    }
    bench.SetItemsProcessed(bench.iterations());
}

// A deep-space set (Molniya-like, 12-hour resonance) beside the near-Earth one.
const char* const kDeepLine1 = "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813";
// The eccentricity field has an implied decimal point, so 6877146 reads as 0.6877146. A mean
// motion of 2.00491383 revolutions a day gives a period of 1440 / 2.00491383, about 718 minutes,
// past the 225 minutes from which SGP4 uses its deep-space terms; the other set, at 15.72125391,
// takes about 92 minutes.
const char* const kDeepLine2 = "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656";

// What a catalogue update does per set: read the two lines, then build the
// propagator state from the record (as Satellite::EnsureSgp4Initialized).
void ParseAndInitialise(benchmark::State& bench, const char* line1, const char* line2)
{
    for (auto _ : bench) {
        OrbitMeanElementsMessage record;
        uint32_t catalog = 0;
        if (!ParseTwoLineElements(line1, line2, record, catalog)) {
            bench.SkipWithError("set does not read");
            // Google Benchmark requires the loop to be left at once after SkipWithError.
            return;
        }
        // A new satellite each round means no propagator state is carried over from the round
        // before, so its creation and release are part of the measured time.
        CSharedPtr<Satellite> satellite(Satellite::CreateFromElements(nullptr, catalog, "X", record, false));
        const bool ok = satellite->EnsureSgp4Initialized();
        benchmark::DoNotOptimize(ok);
    }
    bench.SetItemsProcessed(bench.iterations());
}

void FormatTwoLines(benchmark::State& bench)
{
    OrbitMeanElementsMessage record;
    uint32_t catalog = 0;
    // Parsed once ahead of the loop, so that only the formatting is timed.
    if (!ParseTwoLineElements(kLine1, kLine2, record, catalog)) {
        bench.SkipWithError("reference set does not read");
        return;
    }
    for (auto _ : bench) {
        std::string line1 = FormatTwoLineElementLine(1, record, catalog);
        std::string line2 = FormatTwoLineElementLine(2, record, catalog);
        benchmark::DoNotOptimize(line1);
        benchmark::DoNotOptimize(line2);
    }
    bench.SetItemsProcessed(bench.iterations());
}

void ReadKeywordMessage(benchmark::State& bench)
{
    // Built once outside the loop; the timing covers looking up the keywords and converting their
    // text values, not filling the map.
    const std::map<std::string, std::string> message = {
        {"OBJECT_NAME", "ISS (ZARYA)"}, {"OBJECT_ID", "1998-067A"}, {"EPOCH", "2024-02-29T12:00:00.000000"},
        {"MEAN_MOTION", "15.49814572"}, {"ECCENTRICITY", "0.0005538"}, {"INCLINATION", "51.6416"},
        {"RA_OF_ASC_NODE", "247.4627"}, {"ARG_OF_PERICENTER", "130.536"}, {"MEAN_ANOMALY", "325.0288"},
        {"EPHEMERIS_TYPE", "0"}, {"CLASSIFICATION_TYPE", "U"}, {"NORAD_CAT_ID", "25544"},
        {"ELEMENT_SET_NO", "999"}, {"REV_AT_EPOCH", "44123"}, {"BSTAR", "0.00028148"},
        {"MEAN_MOTION_DOT", "0.00015"}, {"MEAN_MOTION_DDOT", "0"},
    };
    for (auto _ : bench) {
        OrbitMeanElementsMessageNameId record(message);
        benchmark::DoNotOptimize(record);
    }
    bench.SetItemsProcessed(bench.iterations());
}

}  // namespace

BENCHMARK(ParseTwoLines);
BENCHMARK_CAPTURE(ParseAndInitialise, near_earth_25544, kLine1, kLine2);
BENCHMARK_CAPTURE(ParseAndInitialise, deep_space_8195, kDeepLine1, kDeepLine2);
BENCHMARK(FormatTwoLines);
BENCHMARK(ReadKeywordMessage);

BENCHMARK_MAIN();
