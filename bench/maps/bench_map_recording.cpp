// An immediate recording of 60 frames at 1280 x 720 into a writer that only
// counts them: how many frames per second the recording thread draws and
// flips (goal: 10 or more on one core, e.g. under taskset -c 2). Each frame
// is drawn from the groups' snapshot with the export backgrounds, as a
// recording does while the window goes on.

#include "map_bench_support.h"
#include "views/framework/output/ViewOutputCommands.h"
#include "views/graphics/MapOutput.h"
#include "views/graphics/WorldMaps.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int kFrames = 60;

class CountingWriter final : public MapMovieWriter {
public:
    explicit CountingWriter(std::atomic<int>& frames) : frames_(frames) {}
    bool Open(int, int) override { return true; }
    bool SetFormat(int, int, int, int32_t& result) override
    {
        result = 0;
        return true;
    }
    bool WriteFrame(const void*, int64_t, double) override
    {
        ++frames_;
        return true;
    }
    void Close() override {}

private:
    std::atomic<int>& frames_;
};

// The record dialog's answer: 60 frames of 1280 x 720, one second apart.
class MovieChoice final : public ViewExportDialogs {
public:
    bool ChooseMovie(ViewBase&, const QRect&, QString& path, SaveMovieOptions& options) override
    {
        path = QStringLiteral("bench.avi");
        options.width = 1280;
        options.height = 720;
        options.immediate = 1;
        options.durationMinutes = 1;
        options.framePeriodMs = 1000;
        options.acceleration = 1;
        return true;
    }
};

template <map_projection::Kind K>
class BenchMap final : public WorldMapView<K> {
public:
    QString GetViewClassName() const override { return QStringLiteral("BenchMap"); }
};

template <map_projection::Kind K>
void BM_ImmediateRecording(benchmark::State& state)
{
    std::atomic<int> frames{0};
    SetMapMovieWriterFactory([&](const QString&) { return std::make_unique<CountingWriter>(frames); });
    BenchMap<K> map;
    for (auto _ : state) {
        map.Output().ShowRecordDialog();
        while (!map.CanRecord())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(double(frames.load()), benchmark::Counter::kIsRate);
    SetMapMovieWriterFactory(nullptr);
}

using map_projection::Kind;
BENCHMARK(BM_ImmediateRecording<Kind::Cylindrical>)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImmediateRecording<Kind::Robinson>)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    MovieChoice dialogs;
    SetViewExportDialogs(&dialogs);
    const int result = mapbench::RunMapBenchmarks(argc, argv);
    SetViewExportDialogs(nullptr);
    return result;
}
