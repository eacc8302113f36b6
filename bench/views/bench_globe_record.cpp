// An immediate globe recording on the display's renderer (run under
// xvfb-run -a with QT_QPA_PLATFORM=xcb for Mesa's llvmpipe): 60 frames of
// 1280 x 720 with the Earth images, grid, boundaries and 100 satellites,
// through the record thread's own context into a writer that only counts
// the frames. Reports frames per second (goal: 10 or more).

#include "globe_bench_support.h"
#include "view_bench_scenes.h"

#include "bench/recording_bench_support.h"
#include "views/framework/output/ViewOutputCommands.h"
#include "views/framework/worker/ViewEvent.h"
#include "views/graphics/GraphicServices.h"
#include "views/framework/output/PictureOutput.h"
#include "views/graphics/globe/ViewSphericalOpenGL.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using view_bench::EarthImages;

// Times whole recordings from the request to the moment the worker falls idle. The benchmark puts
// its own images, dialog answers and movie writer behind the process-wide hooks, then builds and
// fills a globe. Each pass requests a recording, runs the event loop while it proceeds and reads
// the shared frame counter. The globe lives in an inner scope, so its destructor stops the output
// jobs while the objects they use still exist.
class BenchGlobe final : public ViewSphericalOpenGL {
public:
    ~BenchGlobe() override { StopOutputJobs(); }
    QString GetViewClassName() const override { return QStringLiteral("BenchGlobe"); }
    void AddSatellites(size_t count)
    {
        CSharedPtr<SatelliteInstance> style(new SatelliteInstance());
        // Held over the whole loop, because the globe is already shown and its worker shares the
        // group.
        std::lock_guard lock(HandOver().Worker().GroupLock());
        for (const CSharedPtr<Satellite>& satellite : view_bench::PassSatellites(count))
            GetSatelliteGroup().AddSatelliteWithStyle(satellite->GetCatalogNumber(), satellite.Get(), style.Get());
    }
};

void BM_GlobeImmediateRecording(benchmark::State& state)
{
    EarthImages images;
    SetGraphicServices(&images);
    QTemporaryDir dir;
    recordbench::ImmediateMovieChoice dialog;
    dialog.moviePath = dir.filePath(QStringLiteral("bench.avi"));
    SetViewExportDialogs(&dialog);
    std::atomic<int> frames{0};
    SetPictureMovieWriterFactory([&](const QString&) { return std::make_unique<recordbench::CountingWriter>(frames); });
    {
        BenchGlobe globe;
        globe.setAttribute(Qt::WA_DontShowOnScreen);
        globe.resize(1280, 720);
        globe.show();
        GlobeSettings settings = globe.EditedGlobeSettings();
        settings.showImage = true;
        settings.lonLat = true;
        settings.boundaries = true;
        settings.coastlines = true;
        globe.SetEditedGlobeSettings(settings);
        globe.AddSatellites(100);
        double seconds = 0;
        int total = 0;
        for (auto _ : state) {
            const int before = frames.load();
            const auto start = std::chrono::steady_clock::now();
            globe.Output().ShowRecordDialog();
            // Relies on the event being clear once ShowRecordDialog returns; if it were still set,
            // the wait would end at once and the frame check below would fail. The sleep can add
            // about 1 ms to the measured time.
            while (!globe.HandOver().Worker().JobIdleEvent().IsSet()) {
                QCoreApplication::processEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            total += frames.load() - before;
            // The counter runs on across passes, so the difference is checked: the second pass
            // goes from 60 to 120.
            if (frames.load() - before != 60) {
                state.SkipWithError("the recording did not write 60 frames");
                break;
            }
        }
        // Two passes totalling 10 s would give 120 / 10 = 12; the test avoids dividing by zero
        // when no pass ran.
        if (seconds > 0)
            state.counters["frames_per_second"] = total / seconds;
    }
    // The hooks refer to locals of this function, so they are cleared before it returns.
    SetPictureMovieWriterFactory(nullptr);
    SetViewExportDialogs(nullptr);
    SetGraphicServices(nullptr);
}

} // namespace

BENCHMARK(BM_GlobeImmediateRecording)->Iterations(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
