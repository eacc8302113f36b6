// CSV export of the passes view at the size of the public catalogue: 30,000
// satellites, one observer, 50 passes each (1.5 million rows), rows in AoS
// order and every column, written as the view's save job writes its
// section: rows formatted and written one by one.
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
    // The view's print order (AoS) and column order, as its snapshot holds them.
    std::vector<ObjectId> printOrder;
    {
        PassRows built = BuildPassRows(scene.snapshot, MakeObserverId(1), false, kPassCount);
        std::vector<PassRow>& rows = built.rows;
        std::stable_sort(rows.begin(), rows.end(), [](const PassRow& a, const PassRow& b) {
            return ComparePassRows(a, b, kPassColumnAos, false) < 0;
        });
        printOrder.reserve(rows.size());
        for (const PassRow& row : rows)
            printOrder.push_back(row.id);
    }
    std::vector<int> columns;
    for (int c = 0; c < kPassColumnCount; ++c)
        columns.push_back(c);
    const std::vector<std::string> headings(columns.size(), "heading");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("passes.csv"));
    ResetPeakResident();
    const double before = StatusMegabytes("VmRSS");
    for (auto _ : state) {
        TextualCsvFile file(path);
        file.Section("Zurich [mask]", headings);
        WritePassRowsCsv(scene.snapshot, MakeObserverId(1), false, kPassCount, printOrder, columns, false, file);
        if (!file.Commit())
            state.SkipWithError("the file could not be written");
    }
    state.counters["rows"] = static_cast<double>(printOrder.size());
    state.counters["file_mb"] = static_cast<double>(QFileInfo(path).size()) / (1024.0 * 1024.0);
    state.counters["peak_added_mb"] = StatusMegabytes("VmHWM") - before;
}
BENCHMARK(StreamedExport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
