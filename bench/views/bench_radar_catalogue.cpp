// The radar sky plot of the whole catalogue: 30,000 satellites made from the
// real element sets of tests/data (the near-Earth, 12-hour and eccentric sets
// of the pass, eclipse and propagator tests, one in ten a geosynchronous set
// of 2013), each copy on its own plane and at its own place in the orbit,
// every epoch moved to the frame's day so that each copy propagates; every
// satellite in the style a new installation gives it (label, half an orbit
// of track forward and dashed back). A 1000 x 1000 frame as the worker draws
// it, its objects worked out over the process's search threads, in
// next-pass mode (the radar's default) and in tracks mode: the first frame
// of a new view over fresh instances and a frame one second later, in wall
// time. Goal for both: under 0.5 s on three free cores (taskset -c 5-7),
// under 1 s with a busy loop on each of them. The drawing thread runs at the
// view worker's priority, as the search threads do, so that busy loops take
// from it what they take from the running program. BM_RadarMemory reports
// the heap the sky plot holds over 400 frames a second apart (a report, no
// goal: it grows while the frames still find passes for the catalogue);
// BM_RadarSettledFrames the frames of a view that has gone round the
// catalogue, and the heap it then holds.

#include "view_bench_scenes.h"

#include "catalog_fixture.h"

#include "model/core/ProfileStore.h"
#include "views/framework/worker/ParallelChunks.h"
#include "views/graphics/radar/ViewRadar.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kSatellites = 30000;
// A view that has not found everything after this many frames has a fault.
constexpr int64_t kMostFramesToSettle = 5000;
// The frames a second apart in which a view of the catalogue goes round it
// once (its first round is budgeted at 400 ms of new work a frame).
constexpr int64_t kMostFramesOfARound = 300;

class BenchRadar final : public ViewRadar {
public:
    std::shared_ptr<const ViewResult> Frame(const ViewObjectSnapshot& snapshot)
    {
        CommitEditedSettings();
        return Compute(snapshot);
    }
    // Whether the last frame left work to the next (it asks for one).
    bool LeftWork()
    {
        const bool left = HandOver().Worker().RecalcEvent().IsSet();
        HandOver().Worker().RecalcEvent().ResetEvent();
        return left;
    }
};

std::vector<OrbitMeanElementsMessageNameId> ReadSets(const char* file)
{
    return catalog_fixture::ReadNamedElementSets(std::string(SKYVANE_TEST_DATA_DIR) + "/" + file);
}

// A set moved to the bench's epoch (half a day before the frame), its plane
// and its place in the orbit turned by the copy's index.
CSharedPtr<Satellite> Copy(OrbitMeanElementsMessageNameId record, uint32_t number, size_t turn)
{
    const double epoch = view_bench::kEpoch + 0.5;
    record.epochJulianDay = std::floor(epoch - 0.5) + 0.5;
    record.epochDayFraction = epoch - record.epochJulianDay;
    record.epoch = "2024-01-01T12:00:00.000000";
    record.raOfAscNode = std::fmod(record.raOfAscNode + 0.754877666247 * 360.0 * double(turn), 360.0);
    record.meanAnomaly = std::fmod(record.meanAnomaly + 0.618033988749 * 360.0 * double(turn), 360.0);
    return CSharedPtr<Satellite>(
        Satellite::CreateFromElements(nullptr, number, record.objectName + " " + std::to_string(number), record, false));
}

// The catalogue's satellites, only copies that propagate at the frame's time.
const std::vector<CSharedPtr<Satellite>>& Catalogue(size_t count)
{
    static std::map<size_t, std::vector<CSharedPtr<Satellite>>> made;
    if (const auto found = made.find(count); found != made.end())
        return found->second;
    return made[count] = [count] {
        std::vector<OrbitMeanElementsMessageNameId> near, geo = ReadSets("satellites/geosynchronous_2013.tle");
        for (const char* file : {"satellites/pass_cases.tle", "eclipses/real_sets.tle", "sgp4/benchmark_sets.tle",
                                 "gpdata/vanguard.tle"})
            for (const auto& set : ReadSets(file))
                near.push_back(set);
        std::vector<CSharedPtr<Satellite>> out;
        out.reserve(count);
        for (size_t k = 0; out.size() < count && !near.empty() && !geo.empty(); ++k) {
            const auto& set = k % 10 == 9 ? geo[(k / 10) % geo.size()] : near[k % near.size()];
            CSharedPtr<Satellite> satellite = Copy(set, uint32_t(out.size() + 1), k);
            GeodeticPosition position;
            if (satellite->GetGeodeticPosition(view_bench::kEpoch + 1.0, position) &&
                satellite->GetGeodeticPosition(view_bench::kEpoch + 2.0, position))
                out.push_back(satellite);
        }
        return out;
    }();
}

struct Scene {
    explicit Scene(size_t count)
    {
        const MemoryProfileStore noSettings;
        for (const CSharedPtr<Satellite>& satellite : Catalogue(count)) {
            CSharedPtr<SatelliteInstance> instance(new SatelliteInstance(satellite.Get(), nullptr));
            instance->LoadDefaults(noSettings, "DefaultSatellite");
            snapshot.satellites.push_back({MakeSatelliteId(satellite->GetCatalogNumber()), instance, satellite});
        }
    }
    ViewObjectSnapshot snapshot;
};

std::unique_ptr<BenchRadar> MakeRadar(bool nextPass)
{
    auto radar = std::make_unique<BenchRadar>();
    RadarSettings settings;
    settings.options.showNextPassOnly = nextPass;
    radar->SetEditedSettings(settings);
    {
        std::lock_guard lock(radar->HandOver().Worker().GroupLock());
        radar->EditedCenter().SetFixedPosition(8.5, 47.4, 500);
    }
    radar->setAttribute(Qt::WA_DontShowOnScreen);
    radar->resize(1000, 1000);
    radar->show();
    radar->Time().SetPaused(true, view_bench::kEpoch + 1.0);
    return radar;
}

// range(0): 1 next-pass mode, 0 tracks mode; range(1): 0 the first frame, 1
// the frame a second after the first, 2 a frame after 40 frames a second
// apart, 3 the frame a second after the view has found every pass and track
// at one date (frames at that date until one leaves nothing to the next; a
// running view's frames never do, as passes end and new ones are searched
// every second; a few minutes of frames); range(2): the satellites.
void BM_RadarCatalogue(benchmark::State& state)
{
    LowerThreadPriority();
    const bool nextPass = state.range(0) != 0;
    const bool settle = state.range(1) == 3;
    const int64_t earlier = state.range(1) == 0 ? 0 : state.range(1) == 1 ? 1 : settle ? kMostFramesToSettle : 40;
    const auto count = size_t(state.range(2));
    std::unique_ptr<Scene> scene;
    std::unique_ptr<BenchRadar> radar;
    for (auto _ : state) {
        state.PauseTiming();
        radar.reset();
        scene = std::make_unique<Scene>(count);
        radar = MakeRadar(nextPass);
        const auto nextSecond = [&radar] {
            const double date = radar->Time().PausedJulianDate() + 1.0 / 86400.0;
            radar->Time().SetPaused(false);
            radar->Time().SetPaused(true, date);
        };
        int64_t frames = 0;
        for (; frames < earlier; ++frames) {
            radar->Frame(scene->snapshot);
            const bool left = radar->LeftWork();
            if (settle && !left) {
                nextSecond();
                break;
            }
            if (!settle)
                nextSecond();
        }
        state.counters["frames before"] = double(frames);
        state.ResumeTiming();
        benchmark::DoNotOptimize(radar->Frame(scene->snapshot));
    }
    state.counters["satellites"] = double(Catalogue(count).size());
    state.SetLabel(std::string(nextPass ? "next-pass mode, " : "tracks mode, ") +
                   (earlier == 0   ? "first frame"
                    : earlier == 1 ? "a second after the first frame"
                    : settle       ? "every pass found"
                                   : "40 frames later"));
}

// The frames of a running view once its first round through the catalogue
// is done: frames a second of view time apart until one leaves nothing to
// the next (every track and label made; in next-pass mode the searches of
// the objects that never pass go on in every frame, so there it is the
// frames of the first round, kMostFramesOfARound), then range(1) more, each
// timed in wall time: their median, fastest and slowest (ms), and the heap
// the view then holds (MB, glibc's count of every arena, less what the
// scene held before the view), and the median frame's processor time on
// every thread (ms), and what the frames keep of the tracks (their count,
// their samples, the points kept for them and those points' bytes, and the
// pixels of the passes ahead). range(0): 1 next-pass mode, 0 tracks mode.
// Goal: a median under 0.5 s on three free cores (taskset -c 5-7), under
// 1 s with a busy loop on each; the heap of tracks mode under 1 GB.
size_t HeapInUse();

// The processor time of every thread of the process (ms).
double ProcessCpuMs()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1000.0 +
           (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1000.0;
}

void BM_RadarSettledFrames(benchmark::State& state)
{
    LowerThreadPriority();
    const bool nextPass = state.range(0) != 0;
    const auto timed = size_t(state.range(1));
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>(kSatellites);
        const size_t before = HeapInUse();
        auto radar = MakeRadar(nextPass);
        const auto nextSecond = [&radar] {
            const double date = radar->Time().PausedJulianDate() + 1.0 / 86400.0;
            radar->Time().SetPaused(false);
            radar->Time().SetPaused(true, date);
        };
        int64_t frames = 0;
        const auto settleStart = std::chrono::steady_clock::now();
        for (; frames < kMostFramesOfARound; ++frames) {
            radar->Frame(scene->snapshot);
            const bool left = radar->LeftWork();
            nextSecond();
            if (!left)
                break;
        }
        const double settleSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - settleStart).count();
        std::vector<double> times;
        state.ResumeTiming();
        std::vector<double> cpu;
        for (size_t f = 0; f < timed; ++f) {
            if (f > 0)
                nextSecond();
            const double cpuStart = ProcessCpuMs();
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(radar->Frame(scene->snapshot));
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            cpu.push_back(ProcessCpuMs() - cpuStart);
            radar->LeftWork();
        }
        state.PauseTiming();
        std::sort(times.begin(), times.end());
        std::sort(cpu.begin(), cpu.end());
        state.counters["median CPU ms"] = cpu[cpu.size() / 2];
        state.counters["frames to settle"] = double(frames + 1);
        state.counters["s to settle"] = settleSeconds;
        state.counters["median ms"] = times[times.size() / 2];
        state.counters["fastest ms"] = times.front();
        state.counters["slowest ms"] = times.back();
        state.counters["MB held"] = double(HeapInUse() - before) / 1048576.0;
        // What the frames keep of the tracks: their points for their samples.
        const ViewRadar::KeptTracks kept = radar->KeptTrackTotals();
        state.counters["tracks kept"] = double(kept.tracks);
        state.counters["samples of the kept tracks (M)"] = double(kept.samples) / 1e6;
        state.counters["points kept (M)"] = double(kept.points) / 1e6;
        state.counters["MB of kept points"] = double(kept.bytes) / 1048576.0;
        state.counters["pixels of passes ahead (M)"] = double(kept.aheadPixels) / 1e6;
        radar.reset();
        scene.reset();
        state.ResumeTiming();
    }
    state.SetLabel(nextPass ? "next-pass mode, settled" : "tracks mode, settled");
}
BENCHMARK(BM_RadarSettledFrames)
    ->Args({1, 15})
    ->Args({0, 15})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

BENCHMARK(BM_RadarCatalogue)
    ->Args({1, 0, kSatellites})
    ->Args({1, 1, kSatellites})
    ->Args({0, 0, kSatellites})
    ->Args({0, 1, kSatellites})
    ->Args({1, 2, kSatellites})
    ->Args({0, 2, kSatellites})
    ->Args({1, 3, kSatellites})
    ->Args({1, 0, 1000})
    ->Args({0, 0, 1000})
    ->Iterations(1)
    ->Repetitions(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The heap a running sky plot of the whole catalogue holds: next-pass mode,
// frames a second of view time apart (a clock of one second, each frame
// going on with the work the one before left), the heap in use (glibc's
// count of every arena, less what the scene held before the view) after 100
// frames and after 400, and how much each 100 frames of the last 300 added
// (on two cores the first round through the catalogue ends within about
// 150 frames, and from then on the heap stays level).
// What it keeps per object is bounded: the pixels of the tracks drawn (12
// bytes a point of a track in progress, 8 a distinct pixel of a pass
// ahead), no samples.
size_t HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void BM_RadarMemory(benchmark::State& state)
{
    LowerThreadPriority();
    const int64_t frames = state.range(0);
    for (auto _ : state) {
        auto scene = std::make_unique<Scene>(kSatellites);
        const size_t before = HeapInUse();
        auto radar = MakeRadar(true);
        std::vector<double> inUse; // MB, every 100 frames
        for (int64_t f = 1; f <= frames; ++f) {
            radar->Frame(scene->snapshot);
            radar->LeftWork();
            const double date = radar->Time().PausedJulianDate() + 1.0 / 86400.0;
            radar->Time().SetPaused(false);
            radar->Time().SetPaused(true, date);
            if (f % 100 == 0)
                inUse.push_back(double(HeapInUse() - before) / 1048576.0);
        }
        state.counters["MB before the view"] = double(before) / 1048576.0;
        state.counters["MB at 100 frames"] = inUse.front();
        state.counters["MB at the end"] = inUse.back();
        state.counters["MB per 100 frames, last 300"] = (inUse.back() - inUse[inUse.size() - 4]) / 3;
        state.counters["KB per satellite"] = inUse.back() * 1024 / double(Catalogue(kSatellites).size());
    }
    state.SetLabel("next-pass mode, frames a second apart");
}
BENCHMARK(BM_RadarMemory)->Arg(400)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return view_bench::RunWithApplication(argc, argv);
}
