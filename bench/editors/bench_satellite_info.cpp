// The satellite information dialog over 1,000 catalogued satellites: for
// each in turn, ShowSatellite (look-up and the 33 values) followed by the
// refresh that new element sets cause. Goal: under 1 ms per satellite.

#include "bench/qt_benchmark_main.h"
#include "editors/satellites/SatelliteInfoDlg.h"
#include "editors/satellites/SatelliteInfoListCtrl.h"
#include "model/core/ProfileStore.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/SatelliteCatalog.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// The dialog is shown one satellite and then told that the data changed, for 1,000 catalogue
// numbers in turn. One parsed element set is the template for all of them, with number, name,
// object identifier and launch date varied. The Scene is built ahead of the timed loop, so filling
// the catalogue is not measured.
constexpr uint32_t kSatellites = 1000;
constexpr uint32_t kFirstNumber = 20000;

struct Scene {
    Scene()
    {
        OrbitMeanElementsMessage elements;
        uint32_t parsed = 0;
        ParseTwoLineElements("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                             "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537", elements,
                             parsed);
        for (uint32_t i = 0; i < kSatellites; ++i) {
            const uint32_t number = kFirstNumber + i;
            // The middle part runs from 100 to 899 and so keeps three digits; i = 800 gives
            // 2000-100A again, so identifiers repeat while catalogue numbers do not.
            elements.objectId = "2000-" + std::to_string(100 + i % 800) + "A";
            Satellite* satellite = Satellite::CreateFromElements(catalog.GetRegistry(), number,
                                                                 "OBJECT " + std::to_string(i), elements, false);
            catalog.SetAt(number, satellite);
            satellite->SetOwner("US");
            satellite->SetLaunchSite("AFETR");
            // Days stop at 28 so that the date exists in every month: i = 30 gives month 7, day 3.
            satellite->SetLaunchDate(2000, 1 + i % 12, 1 + i % 28);
        }
        dialog = std::make_unique<SatelliteInfoDlg>(catalog, profile, SatelliteInfoDlg::Services{});
    }
    SatelliteCatalog catalog;
    MemoryProfileStore profile;
    std::unique_ptr<SatelliteInfoDlg> dialog;
};

void BM_ShowAndRefresh(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state) {
        for (uint32_t i = 0; i < kSatellites; ++i) {
            scene.dialog->ShowSatellite(kFirstNumber + i);
            scene.dialog->OnGPDataChanged();
        }
    }
    // Each pass ends on 20000 + 999 = 20999, which the list must still show after the loop.
    if (scene.dialog->List()->ShownNumber() != kFirstNumber + kSatellites - 1)
        state.SkipWithError("the last satellite is not shown");
    state.SetItemsProcessed(state.iterations() * kSatellites);
}
BENCHMARK(BM_ShowAndRefresh)->Unit(benchmark::kMillisecond);

} // namespace

SKYVANE_QT_BENCHMARK_MAIN()
