// The tracking view's rotor page built with 50 plug-ins in the settings
// catalogue (a temporary settings folder): reading the catalogue, filling and
// sorting the list and selecting "<None>", as when the sheet first shows the
// page. Target: under 50 ms.
#include "tracking/RotorPluginFactory.h"
#include "tracking/view/RotorPage.h"

#include "plugins/common/Catalogue.h"
#include "bench/qt_benchmark_main.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Nothing is created: "<None>" is the only selection the build makes.
class NoPlugins final : public RotorPluginFactory {
public:
    HRESULT ClsidFromProgId(std::string_view, CLSID&) override { return REGDB_E_CLASSNOTREG; }
    HRESULT ProgIdFromClsid(const CLSID&, std::string&) override { return REGDB_E_CLASSNOTREG; }
    HRESULT Create(const CLSID&, IRotorControl** plugin, std::string&) override
    {
        *plugin = nullptr;
        return REGDB_E_CLASSNOTREG;
    }
};

void BM_BuildPageWith50Plugins(benchmark::State& state)
{
    QTemporaryDir folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.filePath("user"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, folder.filePath("system"));
    std::vector<std::string> progIds;
    std::vector<std::string> names;
    for (unsigned i = 0; i < 50; ++i) {
        progIds.push_back("Bench.RotorControl.Plugin" + std::to_string(i));
        names.push_back("Bench plug-in " + std::to_string(49 - i));
    }
    for (unsigned i = 0; i < 50; ++i) {
        const CLSID clsid{0x5EAC0000 + i, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}};
        const RotorPluginIdentity identity{clsid, progIds[i].c_str(), names[i].c_str()};
        WriteCatalogueEntry(i % 2 ? CatalogueScope::User : CatalogueScope::System, identity, "/nowhere/lib.so");
    }
    NoPlugins factory;
    for (auto _ : state) {
        ViewRotorPP page(nullptr, factory);
        page.Initialize();
        benchmark::DoNotOptimize(page.List()->count());
    }
    ViewRotorPP page(nullptr, factory);
    page.Initialize();
    state.counters["entries"] = page.List()->count();
}
BENCHMARK(BM_BuildPageWith50Plugins)->Unit(benchmark::kMillisecond);

} // namespace

SKYVANE_QT_BENCHMARK_MAIN()
