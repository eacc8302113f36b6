// One world-map frame at 1920 x 1080 as the worker draws it: the first frame
// (both backgrounds projected from the day image) and a steady frame (cached
// backgrounds, only the composition), per projection. The layers that draw
// the objects come later; their cost will add to the steady frame.

#include "map_bench_support.h"
#include "views/framework/worker/ViewObjects.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"
#include "views/graphics/maps/elliptical/EllipticalProjection.h"
#include "views/graphics/maps/robinson/RobinsonProjection.h"
#include "views/graphics/maps/sinusoidal/SinusoidalProjection.h"

namespace {

// A map whose frame the benchmark computes without a worker.
template <map_projection::Kind K>
class BenchMap final : public WorldMapView<K> {
public:
    QString GetViewClassName() const override { return QStringLiteral("BenchMap"); }
    std::shared_ptr<const ViewResult> Frame()
    {
        this->CommitEditedSettings();
        return this->Compute(ViewObjectSnapshot{});
    }
};

template <map_projection::Kind K>
void BM_MapFrame(benchmark::State& state)
{
    const bool steady = state.range(0) != 0;
    BenchMap<K> map;
    map.setAttribute(Qt::WA_DontShowOnScreen);
    map.resize(1920, 1080);
    map.show(); // delivers the resize, which sets the drawing rectangle
    map.Frame();
    for (auto _ : state) {
        if (!steady) {
            // A new centre longitude rebuilds both backgrounds.
            map.PanCenter(map.Time().GetViewJulianDate(), 1.0, 0.0, false);
        }
        benchmark::DoNotOptimize(map.Frame());
    }
    state.SetLabel(steady ? "steady" : "new backgrounds");
}

using map_projection::Kind;
BENCHMARK(BM_MapFrame<map_projection::kCylindrical>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapFrame<map_projection::kElliptical>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapFrame<map_projection::kRobinson>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapFrame<map_projection::kSinusoidal>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return mapbench::RunMapBenchmarks(argc, argv);
}
