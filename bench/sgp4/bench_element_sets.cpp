// Element sets read and written per second on one thread: a catalogue update
// turns tens of thousands of two-line sets or keyword messages into records.

#include <benchmark/benchmark.h>

#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/elements/TwoLineElements.h"

#include <map>
#include <string>

namespace {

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

void FormatTwoLines(benchmark::State& bench)
{
    OrbitMeanElementsMessage record;
    uint32_t catalog = 0;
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
BENCHMARK(FormatTwoLines);
BENCHMARK(ReadKeywordMessage);

BENCHMARK_MAIN();
