// The satellite creation dialog: 1,000 distinct user-made satellites created
// through CreateSatellite (checks, element set, propagation to now, storing
// in the catalogue and the root group), without the application's save.
// Goal: under 1 ms per creation.

#include "bench/qt_benchmark_main.h"
#include "editors/satellites/SatelliteCreation.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// A Scene holds an empty catalogue, an empty group map and a dialog pointed at both, with the
// orbit fields filled in once. The timed loop then changes just the name and number before each
// CreateSatellite call, while building and destroying the Scene happen with the timer paused.
// Successes are summed over the whole run and checked after it.
constexpr uint32_t kSatellites = 1000;
constexpr uint32_t kFirstNumber = 900000;

struct Scene {
    Scene()
    {
        EditorHooks hooks;
        hooks.satellites = &catalog;
        hooks.satelliteGroups = &groups;
        dialog = std::make_unique<SatelliteCreation>(std::move(hooks));
        dialog->FieldEdit(SatelliteCreationField::Inclination)->setText(QStringLiteral("51.6"));
        dialog->FieldEdit(SatelliteCreationField::Eccentricity)->setText(QStringLiteral("0.0007"));
        dialog->FieldEdit(SatelliteCreationField::MeanMotion)->setText(QStringLiteral("15.5"));
    }
    // The dialog is given pointers to both of these, so it is declared after them and destroyed
    // before them.
    SatelliteCatalog catalog;
    SatelliteGroupMap groups;
    std::unique_ptr<SatelliteCreation> dialog;
};

void BM_CreateSatellites(benchmark::State& state)
{
    benchmark::IterationCount created = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration reuses numbers 900000 to 900999, so a catalogue kept from the previous
        // one would already hold them.
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        for (uint32_t i = 0; i < kSatellites; ++i) {
            const QString number = QString::number(kFirstNumber + i);
            scene->dialog->FieldEdit(SatelliteCreationField::Name)->setText(QStringLiteral("USER ") + number);
            scene->dialog->FieldEdit(SatelliteCreationField::Number)->setText(number);
            created += scene->dialog->CreateSatellite() ? 1 : 0;
        }
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    // Three iterations, for instance, must give 3,000 successes; a single refusal marks the run as
    // failed.
    if (created != state.iterations() * kSatellites)
        state.SkipWithError("a creation failed");
    state.SetItemsProcessed(state.iterations() * kSatellites);
}
BENCHMARK(BM_CreateSatellites)->Unit(benchmark::kMillisecond);

} // namespace

SKYVANE_QT_BENCHMARK_MAIN()
