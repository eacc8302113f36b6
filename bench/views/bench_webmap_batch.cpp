// One web map update for 1,000 satellites, each with two footprint
// elevations and one orbit of track ahead: the batch the worker builds and
// publishes whole (the goal: under 50 ms on one core). The tracks' samples
// are cached in the instances after the first batch, as in a running view;
// "bytes" is the size of the batch the page runs.

#include "views/framework/worker/ViewObjects.h"
#include "views/graphics/webmap/WebMapUpdate.h"

#include "model/elements/TwoLineElements.h"
#include "model/instances/SatelliteInstance.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

void BM_WebMapBatchThousandSatellites(benchmark::State& state)
{
    SatelliteCatalog catalog;
    ViewObjectSnapshot snapshot;
    CSharedPtr<SatelliteInstance> style(new SatelliteInstance());
    TrackableObjectInstance::Attributes attributes = style->GetAttributes();
    attributes.unitTracks = 1;
    attributes.lineForward = 1;
    attributes.numTracksForward = 1;
    attributes.displayLabel = true;
    style->SetAttributes(attributes);
    SatelliteInstance::Style footprints = style->GetStyle();
    footprints.footprint = true;
    footprints.elevationsText = "0,10";
    style->SetStyle(footprints);
    OrbitMeanElementsMessage elements;
    uint32_t parsed = 0;
    ParseTwoLineElements("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                         "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537", elements, parsed);
    for (uint32_t number = 1; number <= 1000; ++number) {
        // Spread along the orbit and round the Earth.
        elements.meanAnomaly = std::fmod(number * 0.36, 360.0);
        elements.raOfAscNode = std::fmod(number * 7.3, 360.0);
        Satellite* satellite =
            Satellite::CreateFromElements(catalog.GetRegistry(), number, "SAT " + std::to_string(number), elements, false);
        catalog.SetAt(number, satellite);
        ViewObjectSnapshot::Entry<SatelliteInstance, Satellite> entry;
        entry.id = MakeSatelliteId(number);
        entry.instance = CSharedPtr<SatelliteInstance>(new SatelliteInstance(satellite, style.Get()));
        entry.object = CSharedPtr<Satellite>(satellite);
        snapshot.satellites.push_back(entry);
    }
    WebMapUpdateInputs inputs;
    inputs.julianDate = 2454730.0178252800;
    inputs.fontName = "DejaVu Sans";
    inputs.svgPaths[1] = "M -1,0 A1,1 0 1,1 1,0 A1,1 0 1,1 -1,0 z";
    WebMapSentState sent;
    size_t bytes = BuildWebMapUpdate(snapshot, inputs, sent).size();
    for (auto _ : state) {
        const std::string batch = BuildWebMapUpdate(snapshot, inputs, sent);
        bytes = batch.size();
        benchmark::DoNotOptimize(batch.data());
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_WebMapBatchThousandSatellites)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
