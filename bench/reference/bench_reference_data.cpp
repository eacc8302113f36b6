// Loading the reference data as start-up does: the five shapefiles, the
// bright-star catalogue and the three constellation files, on one thread.
//
// Goal: the whole load under 100 ms on one core.
//
// With SKYVANE_REFERENCE_FOLDER set to a program folder (ending in '/'), its
// shipped files are loaded; otherwise files of the shipped sizes are made in a
// temporary folder: about 300 000 boundary points in records of 50 points,
// 9110 catalogue records of 197 characters, 89 boundary polygons of 60
// vertices, 88 figures and 88 labels.

#include <benchmark/benchmark.h>

#include "reference_test_support.h"
#include "views/graphics/reference/ReferenceData.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

using namespace reference_test;

// Boundary points per shipped file, roughly those of the 1:50m files.
constexpr struct {
    const char* name;
    int points;
} kShapeFiles[] = {
    {ReferenceData::kCountryBoundaryFile, 30000}, {ReferenceData::kCoastlineFile, 60000},
    {ReferenceData::kLakeFile, 30000},            {ReferenceData::kInternalBoundaryFile, 60000},
    {ReferenceData::kCountriesForInternalFile, 120000},
};

Bytes SyntheticShapeFile(int points)
{
    constexpr int kPointsPerRecord = 50;
    std::vector<Bytes> records;
    for (int done = 0; done < points; done += kPointsPerRecord) {
        std::vector<Point> line;
        for (int i = 0; i < kPointsPerRecord; ++i)
            line.emplace_back(-180.0 + (done + i) % 360, -60.0 + i);
        records.push_back(Record(PolyContent(3, {0, kPointsPerRecord / 2}, line)));
    }
    return ShapeFile(records);
}

std::string MakeSyntheticFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "skyvane-bench-reference-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    const std::filesystem::path root = pattern;
    for (const auto& file : kShapeFiles)
        WriteFile(root / ReferenceData::kBoundaryFolder / file.name, SyntheticShapeFile(file.points));
    const std::filesystem::path constellations = root / kConstellationFolder;
    std::string catalog, bounds, figures, labels;
    for (int hr = 1; hr <= 9110; ++hr) {
        char number[8];
        std::snprintf(number, sizeof number, "%4d", hr);
        catalog += StarRecord(number, "  Alp CMa") + "\n";
    }
    for (int c = 0; c < 89; ++c) {
        const std::string abbreviation = 'C' + std::to_string(c);
        for (int v = 0; v < 60; ++v)
            bounds += std::to_string(c * 0.25 + v * 0.001) + " " + std::to_string(-30.0 + v) + " " + abbreviation + "\n";
    }
    for (int c = 0; c < 88; ++c) {
        figures += "# C" + std::to_string(c) + " Constellation " + std::to_string(c) + "\n";
        figures += std::to_string(c + 1) + " " + std::to_string(c + 100) + " " + std::to_string(c + 200) + "\n";
        labels += "06.75  -22.00  CMA Canis Major\n";
    }
    WriteFile(constellations / BrightStarCatalog::kFileName, catalog);
    WriteFile(constellations / ConstellationBoundaries::kFileName, bounds);
    WriteFile(constellations / ConstellationLines::kFileName, figures);
    WriteFile(constellations / ConstellationNames::kFileName, labels);
    return root.string() + "/";
}

// The folder the benchmarks read; a synthetic one is removed at exit.
class BenchFolder {
public:
    BenchFolder()
    {
        const char* given = std::getenv("SKYVANE_REFERENCE_FOLDER");
        synthetic_ = !(given && *given);
        folder_ = synthetic_ ? MakeSyntheticFolder() : std::string(given);
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        if (synthetic_)
            std::filesystem::remove_all(folder_, ignored);
    }
    const std::string& Path() const { return folder_; }

private:
    bool synthetic_ = false;
    std::string folder_;
};

const std::string& ProgramFolderForBench()
{
    static const BenchFolder folder;
    return folder.Path();
}

void LoadEverything(benchmark::State& bench)
{
    const std::string& folder = ProgramFolderForBench();
    std::size_t points = 0;
    for (auto _ : bench) {
        ReferenceData data(folder, [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
        data.LoadBoundaries();
        data.LoadBrightStars();
        data.LoadConstellationBoundaries();
        data.LoadConstellationLines();
        data.LoadConstellationNames();
        points = data.CountryBoundaries().Size() + data.Coastlines().Size() + data.InternalBoundaries().Size() +
                 data.CountriesWithInternalBoundaries().Size();
        benchmark::DoNotOptimize(points);
    }
    bench.counters["boundary_points"] = static_cast<double>(points);
}
BENCHMARK(LoadEverything)->Unit(benchmark::kMillisecond);

void LoadBoundariesOnly(benchmark::State& bench)
{
    const std::string& folder = ProgramFolderForBench();
    for (auto _ : bench) {
        ReferenceData data(folder);
        data.LoadBoundaries();
        benchmark::DoNotOptimize(data.Coastlines().Size());
    }
}
BENCHMARK(LoadBoundariesOnly)->Unit(benchmark::kMillisecond);

void LoadBrightStarsOnly(benchmark::State& bench)
{
    const std::string& folder = ProgramFolderForBench();
    for (auto _ : bench) {
        BrightStarCatalog catalog;
        catalog.Load(folder);
        benchmark::DoNotOptimize(catalog.Size());
    }
}
BENCHMARK(LoadBrightStarsOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
