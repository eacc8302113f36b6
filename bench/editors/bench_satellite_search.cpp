// The satellite editor's search page over 30,000 satellites: filling the
// list with its sort, and one search over every row (a pattern that matches
// about one row in ten, so the selection is spread over the list, then the
// matches-first sort). Goals: the fill under 200 ms and the search under
// 100 ms on one core.

#include "bench/qt_benchmark_main.h"
#include "editors/satellites/SatelliteEditSearch.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/SatelliteCatalog.h"

#include <QApplication>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr uint32_t kSatellites = 30000;
constexpr uint32_t kFirstNumber = 10000;

struct Catalogue {
    Catalogue()
    {
        OrbitMeanElementsMessage elements;
        uint32_t parsed = 0;
        ParseTwoLineElements("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                             "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537", elements,
                             parsed);
        for (uint32_t i = 0; i < kSatellites; ++i) {
            const uint32_t number = kFirstNumber + i;
            // Names in another order than the numbers, so each sort moves rows.
            char name[32];
            std::snprintf(name, sizeof name, "OBJECT %05u", (i * 7919u) % kSatellites);
            elements.objectId = "2000-" + std::to_string(100 + i % 800) + "A";
            catalog.SetAt(number, Satellite::CreateFromElements(catalog.GetRegistry(), number, name, elements, false));
        }
    }
    SatelliteCatalog catalog;
};

Catalogue& Shared()
{
    static Catalogue catalogue;
    return catalogue;
}

void BM_FillSearchPage(benchmark::State& state)
{
    SatelliteEditSearch page({&Shared().catalog, nullptr, nullptr}, ObjectListLaunchers{});
    page.resize(600, 400);
    for (auto _ : state)
        page.FillList();
    state.SetItemsProcessed(state.iterations() * kSatellites);
}
BENCHMARK(BM_FillSearchPage)->Unit(benchmark::kMillisecond);

void BM_SearchAllRows(benchmark::State& state)
{
    SatelliteEditSearch page({&Shared().catalog, nullptr, nullptr}, ObjectListLaunchers{});
    page.resize(600, 400);
    page.PatternField()->setText(QStringLiteral("object \\d{3}7"));
    for (auto _ : state)
        page.Search();
    state.SetItemsProcessed(state.iterations() * kSatellites);
}
BENCHMARK(BM_SearchAllRows)->Unit(benchmark::kMillisecond);

} // namespace

SKYVANE_QT_BENCHMARK_MAIN()
