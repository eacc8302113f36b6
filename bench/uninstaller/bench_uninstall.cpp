// skyvane-uninstall --yes on a temporary prefix holding 5,000 installed files
// in 50 folders with their manifest: registrations looked up (none under the
// prefix), every file unlinked without following links, the folders removed
// deepest first, the manifest last. Making the installation is not timed.
// Target: under 1 s.
#include "uninstaller/Uninstaller.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 100;

fs::path MakeTemp()
{
    std::string pattern = (fs::temp_directory_path() / "skyvane-bench-uninstall-XXXXXX").string();
    return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

// The installation and its manifest; returns the program folder.
std::string MakeInstallation(const fs::path& prefix)
{
    const fs::path program = prefix / "lib/skyvane";
    std::string lines = "dir lib/skyvane\n";
    std::size_t count = 1;
    for (int f = 0; f < kFolders; ++f) {
        const std::string folder = "lib/skyvane/Data" + std::to_string(f);
        fs::create_directories(prefix / folder);
        lines += "dir " + folder + "\n";
        ++count;
        for (int i = 0; i < kFilesPerFolder; ++i) {
            const std::string file = folder + "/file" + std::to_string(i) + ".dat";
            std::ofstream(prefix / file) << "installed data " << i << '\n';
            lines += "file " + file + "\n";
            ++count;
        }
    }
    std::ofstream(program / "install-manifest.txt")
        << "Skyvane install manifest 1\nprefix " << prefix.string() << '\n' << lines << "end " << count << '\n';
    return program.string();
}

void BM_Uninstall5000(benchmark::State& state)
{
    const fs::path root = MakeTemp();
    for (const char* name : {"config", "system", "data"})
        fs::create_directories(root / name);
    setenv("HOME", root.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (root / "system").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    std::FILE* sink = std::fopen("/dev/null", "w");
    UninstallOptions options;
    options.yes = true;
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path prefix = root / ("prefix" + std::to_string(run++));
        const std::string program = MakeInstallation(prefix);
        state.ResumeTiming();
        const int code = RunUninstall(options, program, "skyvane-uninstall", sink, sink);
        state.PauseTiming();
        if (code != kUninstallDone || fs::exists(prefix / "lib/skyvane"))
            state.SkipWithError("the installation was not removed");
        state.ResumeTiming();
    }
    std::fclose(sink);
    fs::remove_all(root);
    state.counters["entries"] = kFolders * (kFilesPerFolder + 1) + 1;
}
BENCHMARK(BM_Uninstall5000)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

BENCHMARK_MAIN();
