// CSV export of the passes view at the size of the public catalogue: 30,000
// satellites, one observer, 50 passes each (1.5 million rows), rows in AoS
// order and every column, written as the view's save job writes a tab it
// does not show: rows made from the caches, sorted, then formatted and
// written one by one.
//
// Counters: the file's size and the peak memory the export added to the
// process (the resident high-water mark, started again just before the
// export, less the resident size then, with the scene and its pass lists
// already in memory; goal under 300 MB).
#include "view_bench_scenes.h"
#include "views/framework/tables/TextualTable.h"
#include "views/tables/PassRows.h"

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <string>

namespace {

using view_bench::kEpoch;
constexpr int kPassCount = 50;
constexpr size_t kSatellites = 30000;

// A field of /proc/self/status ("VmRSS", "VmHWM") in megabytes.
double StatusMegabytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0; // kB
    return 0.0;
}

// Starts the resident high-water mark again from the current size, so that
// the setup's own peak does not hide the export's.
void ResetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void StreamedExport(benchmark::State& state)
{
    view_bench::PassScene scene(kSatellites);
    UpdatePassCaches(scene.snapshot, kEpoch, kPassCount, true);
    std::vector<int> columns;
    for (int c = 0; c < kPassColumnCount; ++c)
        columns.push_back(c);
    const std::vector<std::string> headings(columns.size(), "heading");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("passes.csv"));
    ResetPeakResident();
    const double before = StatusMegabytes("VmRSS");
    size_t written = 0;
    for (auto _ : state) {
        // A tab the table does not show, as the save job lays it out: its
        // rows made and put in AoS order, then formatted and written one
        // by one.
        TextualCsvFile file(path);
        file.Section("Zurich [mask]", headings);
        const PassRows made = PassRowsInOrder(scene.snapshot, MakeObserverId(1), false, kPassCount, kPassColumnAos,
                                              false);
        std::vector<const PassRow*> rows;
        rows.reserve(made.rows.size());
        for (const PassRow& row : made.rows)
            rows.push_back(&row);
        WritePassRowsCsv(rows, columns, false, file);
        if (!file.Commit())
            state.SkipWithError("the file could not be written");
        written = rows.size();
    }
    state.counters["rows"] = static_cast<double>(written);
    state.counters["file_mb"] = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
    state.counters["peak_added_mb"] = StatusMegabytes("VmHWM") - before;
}
BENCHMARK(StreamedExport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
