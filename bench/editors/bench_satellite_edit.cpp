// The satellite editor over a root group of 30,000 satellites and a group of
// 3,000: building the tree (every item made and sorted), and the refresh
// after new element sets when nothing changed (each group's items checked
// against its members). Both are reported; the build runs once per showing
// of new data, so it should stay well under a second on one core.

#include "editors/satellites/SatelliteEdit.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "bench/qt_benchmark_main.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr uint32_t kSatellites = 30000;
constexpr uint32_t kFirstNumber = 10000;

struct Scene {
    Scene()
    {
        OrbitMeanElementsMessage elements;
        uint32_t parsed = 0;
        ParseTwoLineElements("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                             "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537", elements,
                             parsed);
        CSharedPtr<SatelliteGroup> root = groups.GetOrCreate("Satellites");
        CSharedPtr<SatelliteGroup> some = groups.GetOrCreate("Every tenth");
        for (uint32_t i = 0; i < kSatellites; ++i) {
            const uint32_t number = kFirstNumber + i;
            // Names in another order than the numbers, so each sort moves items.
            char name[32];
            std::snprintf(name, sizeof name, "OBJECT %05u", (i * 7919u) % kSatellites);
            Satellite* satellite = Satellite::CreateFromElements(catalog.GetRegistry(), number, name, elements, false);
            catalog.SetAt(number, satellite);
            root->AddSatellite(number, satellite);
            if (i % 10 == 0)
                some->AddSatellite(number, satellite);
        }
        EditorHooks hooks;
        hooks.satellites = &catalog;
        hooks.satelliteGroups = &groups;
        editor = std::make_unique<SatelliteEdit>(std::move(hooks));
    }
    SatelliteCatalog catalog;
    SatelliteGroupMap groups;
    std::unique_ptr<SatelliteEdit> editor;
};

void BM_BuildTree(benchmark::State& state)
{
    SatelliteEdit& editor = *SharedScene<Scene>().editor;
    for (auto _ : state)
        editor.BuildTree();
    state.SetItemsProcessed(state.iterations() * (kSatellites + kSatellites / 10));
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond);

void BM_RefreshUnchangedTree(benchmark::State& state)
{
    SatelliteEdit& editor = *SharedScene<Scene>().editor;
    editor.BuildTree();
    for (auto _ : state)
        editor.RefreshTree();
    state.SetItemsProcessed(state.iterations() * (kSatellites + kSatellites / 10));
}
BENCHMARK(BM_RefreshUnchangedTree)->Unit(benchmark::kMillisecond);

} // namespace

SKYVANE_QT_BENCHMARK_MAIN_THEN(SharedSceneSlot<Scene>().reset())
