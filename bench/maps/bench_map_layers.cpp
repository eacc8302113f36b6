// The world maps' layers at 1920 x 1080 as the worker draws them, on one
// core (Qt on the offscreen platform):
// - a cylindrical frame over cached backgrounds with 30,000 satellites as
//   markers only, positions included (goal: under 100 ms);
// - 30,000 satellites with footprints, outline and shading (goal: well
//   under 1 s; the shading settles after a few dozen layers and the fills
//   then skip what they would not change), with labels, or with both, and
//   with the shading alone (reported);
// - 1,000 satellites with labels, footprints and one orbit of ground track
//   forward and back (reported; the tracks come from the instances' caches
//   after the first frame);
// - 30,000 and 1,000 satellites in the application's default style (green
//   labels, footprint shading, half an orbit of track forward and dashed
//   back; goal at 30,000: under 1 s, one update period, so the map's time
//   never falls more than a period behind its title). Five runs, reported
//   with their fastest beside mean and median: on a virtual machine whose
//   core a neighbour's busy thread shares, a run reads up to 40 % slower
//   than the same frame on a core of its own;
// - rebuilding the Robinson backgrounds with the shipped boundaries and
//   coastlines (goal: under 250 ms);
// and the process's peak memory after them (reported as a counter).

#include "model/core/ProfileStore.h"
#include "model/elements/TwoLineElements.h"
#include "model/instances/SatelliteInstance.h"
#include "model/objects/Satellite.h"
#include "views/framework/worker/ViewObjects.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/WorldMaps.h"
#include "bench/program_data.h"
#include "views/graphics/reference/ReferenceData.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"
#include "views/graphics/maps/robinson/RobinsonProjection.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

template <map_projection::Kind K>
class BenchMap final : public WorldMapView<K> {
public:
    QString GetViewClassName() const override { return QStringLiteral("BenchMap"); }
    std::shared_ptr<const ViewResult> Frame(const ViewObjectSnapshot& snapshot)
    {
        this->CommitEditedSettings();
        return this->Compute(snapshot);
    }
};

class BenchServices final : public GraphicServices {
public:
    QImage EarthDayImage() override { return day; }
    QImage EarthNightImage() override { return night; }
    std::shared_ptr<const BoundaryPolylines> Boundaries(BoundarySet which) const override
    {
        return sets[static_cast<int>(which)];
    }
    QImage day, night;
    std::shared_ptr<const BoundaryPolylines> sets[4];
};

BenchServices* g_services = nullptr;

// count satellites of one element set, each at its own mean anomaly so the
// markers spread over the map; every instance shares the style.
ViewObjectSnapshot MakeSnapshot(uint32_t count, bool labels, bool footprints, bool tracks, bool outlines = true,
                                bool defaultStyle = false)
{
    ViewObjectSnapshot snapshot;
    // The style a new installation gives every satellite it shows.
    const MemoryProfileStore noSettings;
    for (uint32_t n = 1; n <= count; ++n) {
        OrbitMeanElementsMessage elements;
        uint32_t parsed = 0;
        ParseTwoLineElements("1 25544U 98067A   24001.50000000  .00016717  00000+0  10270-3 0  9996",
                             "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815350430007", elements,
                             parsed);
        // Two unrelated irrational steps (golden and plastic ratios) spread
        // the planes and the places in them independently.
        elements.meanAnomaly = std::fmod(n * 0.618033988749 * 360.0, 360.0);
        elements.raOfAscNode = std::fmod(n * 0.754877666247 * 360.0, 360.0);
        CSharedPtr<Satellite> satellite(
            Satellite::CreateFromElements(nullptr, n, "SAT " + std::to_string(n), elements, false));
        CSharedPtr<SatelliteInstance> instance(new SatelliteInstance());
        if (defaultStyle) {
            instance->LoadDefaults(noSettings, "DefaultSatellite");
            snapshot.satellites.push_back({MakeSatelliteId(n), instance, satellite});
            continue;
        }
        TrackableObjectInstance::Attributes a = instance->GetAttributes();
        a.displayLabel = labels;
        if (tracks) {
            a.unitTracks = TrackableObjectInstance::kTrackUnitPeriod;
            a.numTracksForward = a.numTracksBackward = 0.5;
            a.lineForward = a.lineBackward = 1;
        } else {
            a.unitTracks = TrackableObjectInstance::kTrackUnitNone;
        }
        instance->SetAttributes(a);
        SatelliteInstance::Style s = instance->GetStyle();
        s.footprint = footprints && outlines;
        s.shadow = footprints;
        instance->SetStyle(s);
        snapshot.satellites.push_back({MakeSatelliteId(n), instance, satellite});
    }
    return snapshot;
}

template <map_projection::Kind K>
void Show(BenchMap<K>& map, const MapSettings& settings)
{
    map.setAttribute(Qt::WA_DontShowOnScreen);
    map.resize(1920, 1080);
    map.show(); // delivers the resize, which sets the drawing rectangle
    map.SetEditedSettings(settings);
}

void BM_SatelliteFrame(benchmark::State& state)
{
    const uint32_t count = uint32_t(state.range(0));
    // 1: labels, 2: footprints (outline and shading), 3: both; 6: footprint
    // shading without outlines.
    const bool labels = (state.range(1) & 1) != 0;
    const bool footprints = (state.range(1) & 2) != 0;
    const bool outlines = (state.range(1) & 4) == 0;
    const bool tracks = state.range(2) != 0;
    BenchMap<map_projection::kCylindrical> map;
    Show(map, MapSettings{});
    const ViewObjectSnapshot snapshot = MakeSnapshot(count, labels, footprints, tracks, outlines);
    map.Frame(snapshot); // the backgrounds, and the tracks' caches
    for (auto _ : state)
        benchmark::DoNotOptimize(map.Frame(snapshot));
    state.SetLabel(std::to_string(count) + (labels ? " labels" : "") + (footprints ? (outlines ? " footprints" : " footprint shading") : "") +
                   (!labels && !footprints ? " markers only" : "") + (tracks ? ", one orbit of tracks" : ""));
}

// The application's default style: what a user who adds the whole
// catalogue to a map sees.
void BM_DefaultStyleFrame(benchmark::State& state)
{
    const uint32_t count = uint32_t(state.range(0));
    BenchMap<map_projection::kCylindrical> map;
    Show(map, MapSettings{});
    const ViewObjectSnapshot snapshot = MakeSnapshot(count, false, false, false, false, true);
    map.Frame(snapshot); // the backgrounds, and the tracks' caches
    // The view runs in real time: each frame is drawn for the present.
    for (auto _ : state)
        benchmark::DoNotOptimize(map.Frame(snapshot));
    state.SetLabel(std::to_string(count) + " in the default style");
}

void BM_RobinsonBackgrounds(benchmark::State& state)
{
    BenchMap<map_projection::kRobinson> map;
    MapSettings settings;
    settings.boundaries = 1;
    settings.coastlines = 1;
    Show(map, settings);
    const ViewObjectSnapshot none;
    map.Frame(none);
    for (auto _ : state) {
        // A new centre longitude rebuilds both backgrounds.
        map.PanCenter(map.Time().GetViewJulianDate(), 1.0, 0.0, false);
        benchmark::DoNotOptimize(map.Frame(none));
    }
    state.counters["boundary points"] = double(g_services->sets[0] ? g_services->sets[0]->size() : 0) +
                                        double(g_services->sets[1] ? g_services->sets[1]->size() : 0);
}

void BM_PeakMemory(benchmark::State& state)
{
    for (auto _ : state) {
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak MB"] = double(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(BM_SatelliteFrame)
    ->Args({30000, 0, 0})
    ->Args({30000, 1, 0})
    ->Args({30000, 2, 0})
    ->Args({30000, 3, 0})
    ->Args({30000, 6, 0})
    ->Args({1000, 3, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DefaultStyleFrame)
    ->Arg(30000)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("min", [](const std::vector<double>& runs) {
        return *std::min_element(runs.begin(), runs.end());
    });
BENCHMARK(BM_RobinsonBackgrounds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeakMemory)->Iterations(1);

std::shared_ptr<const BoundaryPolylines> ToPolylines(const GISShapeFile& file)
{
    auto set = std::make_shared<BoundaryPolylines>();
    for (const BoundaryPosition& p : file.Points())
        set->emplace_back(p.longitude, p.latitude);
    return set;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    BenchServices services;
    g_services = &services;
    // The program folder's images and boundaries (bench/program_data.h).
    services.day = QImage(QString::fromStdString(
        bench_data::ProgramFile("Images", "EarthDay.jpg", "skyvane_reference_files", "the Earth's day image")));
    services.night = QImage(QString::fromStdString(
        bench_data::ProgramFile("Images", "EarthNight.jpg", "skyvane_reference_files", "the Earth's night image")));
    ReferenceData data(bench_data::UseProgramFolder(), [](const std::string& text) { bench_data::SayOnce(text); });
    data.LoadBoundaries();
    services.sets[int(BoundarySet::Countries)] = ToPolylines(data.CountryBoundaries());
    services.sets[int(BoundarySet::CoastlinesAndLakes)] = ToPolylines(data.Coastlines());
    SetGraphicServices(&services);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    SetGraphicServices(nullptr);
    return 0;
}
