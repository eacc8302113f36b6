// Project and Unproject of 10^6 points per projection: a map of 30,000
// satellites with tracks and footprints projects about that many points a
// frame. Goal: under 50 ms each on one core.

#include "views/graphics/MapProjection.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"
#include "views/graphics/maps/elliptical/EllipticalProjection.h"
#include "views/graphics/maps/robinson/RobinsonProjection.h"
#include "views/graphics/maps/sinusoidal/SinusoidalProjection.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace map_projection;

namespace {

constexpr int kPoints = 1'000'000;
const Rect kRect{0, 0, 1920, 960};
// The benchmarks' argument: 0 cylindrical, 1 elliptical, 2 Robinson, 3 sinusoidal.
constexpr Kind kKinds[] = {kCylindrical, kElliptical, kRobinson, kSinusoidal};

// Row by row, 1000 longitudes by 1000 latitudes. The steps keep every point inside the map's
// limits: longitude runs from -179.9 to 179.6401, latitude from -89.9 to 89.8201. For example, i =
// 1500 is column 500 of row 1: 0.05, -89.7201.
std::vector<Point> LonLatGrid()
{
    std::vector<Point> grid;
    grid.reserve(kPoints);
    for (int i = 0; i < kPoints; ++i)
        grid.push_back({-179.9 + (i % 1000) * 0.3599, -89.9 + (i / 1000) * 0.1799});
    return grid;
}

void BM_Project(benchmark::State& state)
{
    // The argument indexes kKinds unchecked, so the registered range must stay within the array.
    const Kind kind = kKinds[state.range(0)];
    const std::vector<Point> grid = LonLatGrid();
    for (auto _ : state) {
        double sum = 0;
        for (const Point& p : grid) {
            const Point s = Project(kind, kRect, p.x, p.y, 10.0);
            // Summing both coordinates makes every projected point count towards the result handed
            // to DoNotOptimize, so the calls can't be dropped as unused.
            sum += s.x + s.y;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_Unproject(benchmark::State& state)
{
    const Kind kind = kKinds[state.range(0)];
    std::vector<Point> screen;
    screen.reserve(kPoints);
    // Projected before timing starts, with the same rectangle and 10.0 that the loop passes to
    // Unproject.
    for (const Point& p : LonLatGrid())
        screen.push_back(Project(kind, kRect, p.x, p.y, 10.0));
    for (auto _ : state) {
        double sum = 0;
        for (const Point& s : screen) {
            double lon = 0, lat = 0;
            // A point that Unproject turns down adds nothing to the sum but still counts as
            // processed.
            if (Unproject(kind, kRect, s.x, s.y, 10.0, &lon, &lat))
                sum += lon + lat;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}

// DenseRange includes both ends: one run per entry of kKinds.
BENCHMARK(BM_Project)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unproject)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
