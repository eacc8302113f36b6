// Radar sky-plot frames at 1000 x 1000 as the worker draws them, over the
// shipped star catalogue, constellations and SPICE kernels of the program
// folder (bench/program_data.h):
// all stars to magnitude 6 with the constellations and 100 satellites of the
// passes benchmarks in tracks mode (goal: under 40 ms after the first
// frame); and 1,000 satellites in next-pass mode, the first frame (every
// pass searched; reported) and a following frame from the instances' pass
// cache (goal: under 20 ms), also with the clock running.

#include "view_bench_scenes.h"

#include "bench/program_data.h"

#include "views/graphics/radar/ViewRadar.h"
#include "views/graphics/reference/ReferenceData.h"

#include <memory>

namespace {

class BenchRadar final : public ViewRadar {
public:
    std::shared_ptr<const ViewResult> Frame(const ViewObjectSnapshot& snapshot)
    {
        CommitEditedSettings();
        return Compute(snapshot);
    }
};

void Styles(view_bench::PassScene& scene, bool tracks)
{
    for (auto& entry : scene.snapshot.satellites) {
        TrackableObjectInstance::Attributes attributes = entry.instance->GetAttributes();
        attributes.lineForward = 1;
        attributes.unitTracks = 1;
        attributes.numTracksForward = tracks ? 1 : 0;
        attributes.displayLabel = false;
        entry.instance->SetAttributes(attributes);
    }
}

void Prepare(BenchRadar& radar, bool nextPass, bool sky)
{
    RadarSettings settings;
    settings.options.showNextPassOnly = nextPass;
    settings.options.showStars = sky;
    settings.options.showBoundaries = sky;
    settings.options.showConstellationLines = sky;
    settings.options.showConstellationNames = sky;
    settings.options.showRaDecGrid = sky;
    radar.SetEditedSettings(settings);
    {
        std::lock_guard lock(radar.HandOver().Worker().GroupLock());
        radar.EditedCenter().SetFixedPosition(8.5, 47.4, 500);
    }
    radar.setAttribute(Qt::WA_DontShowOnScreen);
    radar.resize(1000, 1000);
    radar.show();
    radar.Time().SetPaused(true, view_bench::kEpoch + 1.0);
}

void BM_RadarSkyAndTracks(benchmark::State& state)
{
    view_bench::PassScene scene(100);
    Styles(scene, true);
    BenchRadar radar;
    Prepare(radar, false, true);
    radar.Frame(scene.snapshot);
    for (auto _ : state)
        benchmark::DoNotOptimize(radar.Frame(scene.snapshot));
    state.SetLabel("stars to 6, constellations, 100 tracks");
}

void BM_RadarNextPass(benchmark::State& state)
{
    const bool cached = state.range(0) != 0;
    const bool moving = state.range(0) == 2;
    view_bench::PassScene scene(1000);
    Styles(scene, false);
    auto radar = std::make_unique<BenchRadar>();
    Prepare(*radar, true, false);
    if (cached)
        radar->Frame(scene.snapshot);
    for (auto _ : state) {
        if (!cached) {
            // A first frame: new instances (no cached pass) and a new view
            // (no kept track pixels).
            state.PauseTiming();
            radar.reset();
            scene.FreshInstances();
            Styles(scene, false);
            radar = std::make_unique<BenchRadar>();
            Prepare(*radar, true, false);
            state.ResumeTiming();
        } else if (moving) {
            // A clock that runs: one second later each frame.
            state.PauseTiming();
            const double date = radar->Time().PausedJulianDate() + 1.0 / 86400.0;
            radar->Time().SetPaused(false);
            radar->Time().SetPaused(true, date);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(radar->Frame(scene.snapshot));
    }
    state.SetLabel(moving   ? "1,000 passes from the cache, a second later each frame"
                   : cached ? "1,000 passes from the cache"
                            : "1,000 passes searched");
}

BENCHMARK(BM_RadarSkyAndTracks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RadarNextPass)->Arg(0)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RadarNextPass)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RadarNextPass)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // What start-up loads: the kernels (the Sun and Moon) and the sky.
    bench_data::LoadProgramKernels();
    ReferenceData data(bench_data::UseProgramFolder(), [](const std::string& text) { bench_data::SayOnce(text); });
    data.LoadBrightStars();
    data.LoadConstellationBoundaries();
    data.LoadConstellationLines();
    data.LoadConstellationNames();
    ViewRadar::SetReferenceData(&data);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ViewRadar::SetReferenceData(nullptr);
    return 0;
}
