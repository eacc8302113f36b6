// One OpenGL globe frame as the worker draws it, read-back and labels
// included, on the display's renderer (run under xvfb-run -a with
// QT_QPA_PLATFORM=xcb for Mesa's llvmpipe): 1280 x 720 with the Earth
// images, grid and 100 satellites with footprints, labels and one orbit of
// track (goal: under 60 ms); 30,000 satellites as markers only (report);
// the skins rebuilt after a fill change (report).

#include "globe_bench_support.h"
#include "view_bench_scenes.h"

#include "views/graphics/GraphicServices.h"
#include "views/graphics/globe/ViewSphericalOpenGL.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

using view_bench::EarthImages;

class BenchGlobe final : public ViewSphericalOpenGL {
public:
    QString GetViewClassName() const override { return QStringLiteral("BenchGlobe"); }
};

// The satellites with the style of the case: footprints, labels and a track,
// or bare markers.
ViewObjectSnapshot Scene(size_t count, bool full)
{
    ViewObjectSnapshot snapshot;
    CSharedPtr<SatelliteInstance> style(new SatelliteInstance());
    TrackableObjectInstance::Attributes a = style->GetAttributes();
    a.displayLabel = full;
    a.unitTracks = full ? 1 : 0;
    a.lineForward = full ? 1 : 0;
    a.numTracksForward = 1;
    style->SetAttributes(a);
    SatelliteInstance::Style s = style->GetStyle();
    s.footprint = full;
    s.shadow = full;
    style->SetStyle(s);
    for (const CSharedPtr<Satellite>& satellite : view_bench::PassSatellites(count))
        snapshot.satellites.push_back({MakeSatelliteId(satellite->GetCatalogNumber()),
                                       CSharedPtr<SatelliteInstance>(new SatelliteInstance(satellite.Get(), style.Get())),
                                       satellite});
    return snapshot;
}

void Prepare(BenchGlobe& globe, bool fillLand)
{
    GlobeSettings settings = globe.EditedGlobeSettings();
    settings.showImage = true;
    settings.lonLat = true;
    settings.boundaries = true;
    settings.coastlines = true;
    settings.fillLand = fillLand;
    globe.SetEditedGlobeSettings(settings);
}

void BM_GlobeFrame(benchmark::State& state)
{
    EarthImages images;
    SetGraphicServices(&images);
    const bool full = state.range(1) != 0;
    const ViewObjectSnapshot snapshot = Scene(size_t(state.range(0)), full);
    {
        BenchGlobe globe;
        globe.setAttribute(Qt::WA_DontShowOnScreen);
        globe.resize(1280, 720);
        globe.show();  // delivers the resize, which sets the drawing rectangle
        Prepare(globe, false);
        if (!globe.DrawFrameHere(snapshot) || globe.FramesDrawn() == 0) {
            state.SkipWithError("no OpenGL context (run under xvfb-run -a with QT_QPA_PLATFORM=xcb)");
        } else {
            for (auto _ : state)
                benchmark::DoNotOptimize(globe.DrawFrameHere(snapshot));
        }
        globe.ReleaseHere();
    }
    SetGraphicServices(nullptr);
    state.SetLabel(full ? "images, grid, footprints, labels, tracks" : "markers only");
}

void BM_GlobeSkinRebuild(benchmark::State& state)
{
    EarthImages images;
    SetGraphicServices(&images);
    {
        BenchGlobe globe;
        globe.setAttribute(Qt::WA_DontShowOnScreen);
        globe.resize(1280, 720);
        globe.show();
        bool fill = false;
        Prepare(globe, fill);
        if (!globe.DrawFrameHere({}) || globe.FramesDrawn() == 0) {
            state.SkipWithError("no OpenGL context");
        } else {
            for (auto _ : state) {
                fill = !fill;
                Prepare(globe, fill);  // a fill change rebuilds both skins
                benchmark::DoNotOptimize(globe.DrawFrameHere({}));
            }
        }
        globe.ReleaseHere();
    }
    SetGraphicServices(nullptr);
}

} // namespace

BENCHMARK(BM_GlobeFrame)->Args({100, 1})->Args({30000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlobeSkinRebuild)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
