// The advanced search over 30,000 satellites through the evaluator beside the
// program, from the request to the last reply: s.inclination > 97 &&
// s.perigee < 600 (goal: under 2 s on one core), and s.obsVisible, which
// propagates every satellite (reported).

#include "editors/satellites/SatelliteEditSearchAdvanced.h"
#include "model/objects/SatelliteCatalog.h"
#include "script/ScriptEvaluatorCheck.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr uint32_t kSatellites = 30000;

SatelliteCatalog& Catalogue()
{
    static SatelliteCatalog catalog;
    static const bool filled = [] {
        for (uint32_t i = 0; i < kSatellites; ++i) {
            // Inclinations and heights spread so that the first expression
            // keeps a few per cent of the rows.
            char entry[400];
            std::snprintf(entry, sizeof entry,
                          "<ID%u VRSN=\"0\" NAME=\"OBJECT %05u\" OMM=\"2000-%03uA,2024-01-01T12:00:00.000000,%.4f,"
                          "0.001,%.2f,%u,20,%u,999,100,0.0001,0.00001,0\"/>",
                          10000 + i, (i * 7919u) % kSatellites, 100 + i % 800, 13.0 + (i % 300) / 100.0,
                          (i * 37u) % 1800 / 10.0, i % 360, (i * 13u) % 360);
            pugi::xml_document document;
            document.load_string(entry);
            catalog.SetAt(10000 + i, Satellite::CreateFromXml(catalog.GetRegistry(), document.first_child()));
        }
        return true;
    }();
    (void)filled;
    return catalog;
}

void RunSearch(benchmark::State& state, const QString& expression)
{
    SatelliteEditSearchAdvanced page({&Catalogue(), nullptr, nullptr}, ObjectListLaunchers{}, nullptr);
    page.resize(600, 400);
    page.SetLimits(60000, 0);
    page.ExpressionField()->setText(expression);
    for (auto _ : state) {
        QSignalSpy ended(&page, &SatelliteEditSearchAdvanced::searchEnded);
        page.Search();
        if (ended.isEmpty() && !ended.wait(600000))
            state.SkipWithError("the search did not end");
    }
    state.SetItemsProcessed(state.iterations() * kSatellites);
}

void BM_AdvancedSearchElements(benchmark::State& state)
{
    RunSearch(state, QStringLiteral("s.inclination > 97 && s.perigee < 600"));
}
BENCHMARK(BM_AdvancedSearchElements)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AdvancedSearchVisible(benchmark::State& state) { RunSearch(state, QStringLiteral("s.obsVisible")); }
BENCHMARK(BM_AdvancedSearchVisible)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    // The evaluator in the program folder of the build tree.
    SetScriptEvaluatorPath(QStringLiteral(SKYVANE_SCRIPTEVAL));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
