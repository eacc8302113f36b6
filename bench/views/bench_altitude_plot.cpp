// One altitude-plot frame at 1920 x 1080 as the worker draws it, with 1,000
// satellites of the passes benchmarks (350 to 1,500 km) each carrying one
// orbit of forward track: the first frame (every track sampled) and steady
// frames one second apart (a few new samples per track). Goal: a steady
// frame under 150 ms on one core.

#include "view_bench_scenes.h"

#include "views/graphics/plots/ViewAltitude.h"

namespace {

// A plot whose frame the benchmark computes without a worker.
class BenchAltitude final : public ViewAltitude {
public:
    std::shared_ptr<const ViewResult> Frame(const ViewObjectSnapshot& snapshot)
    {
        CommitEditedSettings();
        return Compute(snapshot);
    }
};

// One orbit forward, labels off (a label per marker is its own cost).
void TrackStyle(view_bench::PassScene& scene)
{
    for (auto& entry : scene.snapshot.satellites) {
        TrackableObjectInstance::Attributes attributes = entry.instance->GetAttributes();
        attributes.lineForward = 1;
        attributes.unitTracks = 1;
        attributes.numTracksForward = 1;
        attributes.displayLabel = false;
        entry.instance->SetAttributes(attributes);
    }
}

void BM_AltitudeFrame(benchmark::State& state)
{
    const bool steady = state.range(0) != 0;
    view_bench::PassScene scene(1000);
    TrackStyle(scene);
    BenchAltitude plot;
    AltitudeSettings settings;
    settings.maximumAltitudeKm = 2000;
    plot.SetEditedSettings(settings);
    plot.setAttribute(Qt::WA_DontShowOnScreen);
    plot.resize(1920, 1080);
    plot.show(); // delivers the resize, which sets the drawing rectangle
    double date = view_bench::kEpoch + 1.0;
    plot.Time().SetPaused(true, date);
    if (steady)
        plot.Frame(scene.snapshot);
    for (auto _ : state) {
        if (steady) {
            date += 1.0 / 86400.0;
            plot.Time().SetPaused(false);
            plot.Time().SetPaused(true, date);
        } else {
            state.PauseTiming();
            scene.FreshInstances();
            TrackStyle(scene);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(plot.Frame(scene.snapshot));
    }
    state.SetLabel(steady ? "steady, 1 s later" : "first frame, tracks sampled");
}

BENCHMARK(BM_AltitudeFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return view_bench::RunWithApplication(argc, argv);
}
