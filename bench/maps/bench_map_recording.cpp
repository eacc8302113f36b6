// An immediate recording of 60 frames at 1280 x 720 into a writer that only
// counts them: how many frames per second the recording thread draws and
// flips (goal: 10 or more on one core, e.g. under taskset -c 2). Each frame
// is drawn from the groups' snapshot with the export backgrounds, as a
// recording does while the window goes on.

#include "map_bench_support.h"
#include "bench/recording_bench_support.h"
#include "views/framework/output/ViewOutputCommands.h"
#include "views/framework/output/PictureOutput.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"
#include "views/graphics/maps/robinson/RobinsonProjection.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int kFrames = 60;


// The record dialog's answer: 60 frames of 1280 x 720, one second apart.

template <map_projection::Kind K>
class BenchMap final : public WorldMapView<K> {
public:
    QString GetViewClassName() const override { return QStringLiteral("BenchMap"); }
};

template <map_projection::Kind K>
void BM_ImmediateRecording(benchmark::State& state)
{
    std::atomic<int> frames{0};
    SetPictureMovieWriterFactory([&](const QString&) { return std::make_unique<recordbench::CountingWriter>(frames); });
    BenchMap<K> map;
    for (auto _ : state) {
        map.Output().ShowRecordDialog();
        while (!map.Output().CanRecord())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(double(frames.load()), benchmark::Counter::kIsRate);
    SetPictureMovieWriterFactory(nullptr);
}

using map_projection::Kind;
BENCHMARK(BM_ImmediateRecording<map_projection::kCylindrical>)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImmediateRecording<map_projection::kRobinson>)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    recordbench::ImmediateMovieChoice dialogs;
    SetViewExportDialogs(&dialogs);
    const int result = mapbench::RunMapBenchmarks(argc, argv);
    SetViewExportDialogs(nullptr);
    return result;
}
