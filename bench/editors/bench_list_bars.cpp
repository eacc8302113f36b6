// The satellite list bar with a root group of 30,000 satellites: one fill of
// the object list followed by its sort (unsorted, by name, by number), and
// 1,000 usage updates (the count of views changing on rows spread over the
// list), and a remembered selection of the whole list (Ctrl+A before the
// last exit) or of every other row restored into the sorted list. Goals on
// one core: a fill with its sort under 150 ms, a restore of the 30,000
// selected rows under 100 ms; the usage updates and the every-other-row
// restore are reported.

#include "editors/SatelliteListBar.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/core/ProfileStore.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "bench/qt_benchmark_main.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSatellites = 30000;
constexpr uint32_t kFirstNumber = 10000;

struct Scene {
    Scene()
    {
        bodies.LoadBodies();
        OrbitMeanElementsMessage elements;
        uint32_t parsed = 0;
        ParseTwoLineElements("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                             "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537", elements,
                             parsed);
        CSharedPtr<SatelliteGroup> root = groups.GetOrCreate("Satellites");
        for (uint32_t i = 0; i < kSatellites; ++i) {
            const uint32_t number = kFirstNumber + i;
            // Names in another order than the numbers, so each sort moves rows.
            char name[32];
            std::snprintf(name, sizeof name, "OBJECT %05u", (i * 7919u) % kSatellites);
            elements.objectId = "2000-" + std::to_string(100 + i % 800) + "A";
            Satellite* satellite = Satellite::CreateFromElements(catalog.GetRegistry(), number, name, elements, false);
            catalog.SetAt(number, satellite);
            root->AddSatellite(number, satellite);
        }
        bar = std::make_unique<SatelliteListDialogBar>(SatelliteListSources{&catalog, &groups, &bodies}, profile,
                                                       ObjectListLaunchers{});
        bar->resize(320, 700);
        bar->FillGroups();
    }
    SatelliteCatalog catalog;
    SatelliteGroupMap groups;
    SPICEBodyCatalog bodies;
    MemoryProfileStore profile;
    std::unique_ptr<SatelliteListDialogBar> bar;
};

// Arguments: the sort column (-1 none, 0 name, 1 number); whether the list
// starts empty (1, as at start-up) or holds the group's rows already (0, a
// refill after an edit or new element sets).
void BM_FillAndSortRootGroup(benchmark::State& state)
{
    SatelliteListDialogBar& bar = *SharedScene<Scene>().bar;
    const int column = static_cast<int>(state.range(0));
    const bool empty = state.range(1) != 0;
    bar.List()->SetSortColumn(column);
    bar.List()->SetSortReverse(false);
    for (auto _ : state) {
        if (empty) {
            state.PauseTiming();
            bar.List()->ClearRows();
            state.ResumeTiming();
        }
        bar.FillList();
    }
    if (bar.List()->RowCount() != static_cast<int>(kSatellites))
        state.SkipWithError("the root group's rows are missing");
    state.SetItemsProcessed(state.iterations() * kSatellites);
}
BENCHMARK(BM_FillAndSortRootGroup)
    ->ArgsProduct({{-1, 0, 1}, {1, 0}})
    ->ArgNames({"column", "empty"})
    ->Unit(benchmark::kMillisecond);

void BM_UsageUpdates(benchmark::State& state)
{
    SatelliteListDialogBar& bar = *SharedScene<Scene>().bar;
    bar.FillList();
    int count = 1;
    for (auto _ : state) {
        for (uint32_t i = 0; i < 1000; ++i)
            bar.OnUsageChanged(MakeSatelliteId(kFirstNumber + (i * 29u) % kSatellites), ++count);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_UsageUpdates)->Unit(benchmark::kMicrosecond);

// Argument: 1 every row is remembered, 2 every other row.
void BM_RestoreSelection(benchmark::State& state)
{
    SatelliteListDialogBar& bar = *SharedScene<Scene>().bar;
    const int step = static_cast<int>(state.range(0));
    ListBarCtrl& list = *bar.List();
    list.SetSortColumn(0);
    list.SetSortReverse(false);
    bar.FillList();
    std::vector<uint32_t> ids;
    for (int row = 0; row < list.RowCount(); row += step)
        ids.push_back(list.IdOfRow(row));
    const std::string remembered = FormatSelectedIds(ids);
    for (auto _ : state) {
        state.PauseTiming();
        list.clearSelection();
        state.ResumeTiming();
        list.RestoreSelection(remembered);
    }
    if (list.GetSelectedCount() != static_cast<int>(ids.size()))
        state.SkipWithError("the restored selection is not the remembered one");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(ids.size()));
}
BENCHMARK(BM_RestoreSelection)->Arg(1)->Arg(2)->ArgName("every")->Unit(benchmark::kMillisecond);

} // namespace

SKYVANE_QT_BENCHMARK_MAIN_THEN(SharedSceneSlot<Scene>().reset())
