// Start-up with 30,000 satellites (a generated SatGPValues.xml in the user
// data folder) from the application object's construction to the running
// event loop, without the splash, on the offscreen platform. Goal: under 3 s.

#include "app/application/CommandLineInfo.h"
#include "app/application/SkyvaneApp.h"
#include "catalog_fixture.h"
#include "model/core/Paths.h"

#include <QApplication>
#include <QSettings>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

fs::path g_root;

void BM_StartupWith30000Satellites(benchmark::State& state)
{
    for (auto _ : state) {
        CSkyvaneApp app;
        if (app.InitInstance(CommandLineInfo::Parse(std::vector<std::string>{"-nosplash"}))) {
            state.SkipWithError("start-up ended early");
            break;
        }
        // To the running loop: its first turn.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QApplication::exec();
        state.PauseTiming();
        state.counters["satellites"] = static_cast<double>(app.Satellites().GetCount());
        app.ExitInstance();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupWith30000Satellites)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::string pattern = (fs::temp_directory_path() / "skyvane-bench-startup-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    g_root = pattern;
    fs::create_directories(g_root / "user");
    fs::create_directories(g_root / "config");
    ::setenv("SKYVANE_DATA_HOME", (g_root / "user").c_str(), 1);
    QApplication application(argc, argv);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString((g_root / "config").string()));
    SetProgramFolder((fs::path(SKYVANE_BINARY_DIR) / "bin").string());
    {
        SatelliteCatalog catalog;
        for (const auto& g : catalog_fixture::Generate(30000))
            catalog.UpdateFromElements(g.record, false, true);
        if (!catalog.SaveTo((g_root / "user" / "SatGPValues.xml").string()))
            return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(g_root);
    return 0;
}
