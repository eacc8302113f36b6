// The observer editor's city search over the database the build generated
// from the GeoNames dumps (about 23,000 cities): from the click on "Search"
// to the last row in the list, for "berg" (a few hundred cities) and "a"
// (nearly every city). Goals: under 300 ms and 1.5 s on one core.

#include "bench/qt_benchmark_main.h"
#include "editors/observers/ObserverDatabaseListCtrl.h"
#include "editors/observers/ObserverEditSearch.h"
#include "model/core/Paths.h"
#include "model/core/ProfileStore.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

bool RunUntil(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 60000);
}

void RunCitySearch(benchmark::State& state, const char* pattern)
{
    SetProgramFolder(SKYVANE_BINARY_DIR "/bin/");
    MemoryProfileStore profile;
    ObserverEditSearch page(nullptr, &profile);
    page.resize(900, 500);
    if (!RunUntil([&] { return !page.IsBusy(); }) || !page.IsDatabaseLoaded()) {
        state.SkipWithError("no city database in bin/Data");
        return;
    }
    page.PatternField()->setText(QString::fromUtf8(pattern));
    int rows = 0;
    for (auto _ : state) {
        page.StartSearch();
        if (!RunUntil([&] { return !page.IsBusy(); })) {
            state.SkipWithError("the search did not end");
            return;
        }
        QCoreApplication::sendPostedEvents();
        rows = page.List()->RowCount();
    }
    state.counters["rows"] = rows;
    SetProgramFolder("");
}

void BM_CitySearchBerg(benchmark::State& state) { RunCitySearch(state, "berg"); }
BENCHMARK(BM_CitySearchBerg)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CitySearchEveryCity(benchmark::State& state) { RunCitySearch(state, "a"); }
BENCHMARK(BM_CitySearchEveryCity)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

SKYVANE_QT_BENCHMARK_MAIN()
