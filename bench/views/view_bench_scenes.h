#pragma once
// The view benchmarks' satellites and scenes, synthetic and reproducible
// (fixed seeds): the passes benchmarks' and the eclipses benchmarks' each
// measure the same satellites, so their numbers stay comparable.
#include "bench/approaches/SyntheticCatalogue.h"
#include "model/instances/SatelliteInstance.h"
#include "model/objects/Satellite.h"
#include "model/observers/ObserverRegistry.h"
#include "model/search/Eclipse.h"
#include "views/framework/worker/ViewObjects.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace view_bench {

using bench_catalogue::kEpoch; // 2024-01-01 12:00 UTC

// The passes benchmarks' satellites numbered 1..count, named "SYN n".
inline std::vector<CSharedPtr<Satellite>> PassSatellites(size_t count)
{
    return bench_catalogue::LowOrbits(count);
}

// One observer in Zurich and the passes satellites, as a view's worker
// snapshots them; fresh instances (empty pass caches).
struct PassScene {
    explicit PassScene(size_t satellites)
    {
        GeodeticPosition position;
        position.SetLongitudeDeg(8.5);
        position.SetLatitudeDeg(47.4);
        position.SetAltitude(500.0);
        CSharedPtr<Observer> observer = Observer::CreateShared(registry, 1, "Zurich", position);
        snapshot.observers.push_back(
            {MakeObserverId(1), CSharedPtr<ObserverInstance>(new ObserverInstance(registry, observer.Get(), nullptr)),
             observer});
        for (const CSharedPtr<Satellite>& satellite : PassSatellites(satellites))
            snapshot.satellites.push_back({MakeSatelliteId(satellite->GetCatalogNumber()),
                                           CSharedPtr<SatelliteInstance>(new SatelliteInstance(satellite.Get(), nullptr)),
                                           satellite});
    }
    ~PassScene()
    {
        snapshot.satellites.clear();
        snapshot.observers.clear();
    }
    void FreshInstances()
    {
        for (auto& entry : snapshot.satellites)
            entry.instance = CSharedPtr<SatelliteInstance>(new SatelliteInstance(entry.object.Get(), nullptr));
    }

    ObserverRegistry registry;
    ViewObjectSnapshot snapshot;
};

// The eclipses benchmarks' satellites numbered 1..count, named "LEO":
// near-circular orbits of 400 to 1,200 km below 60 degrees, where every
// orbit passes the shadow of the fixed Sun (a satellite that never did
// would be searched a year ahead at every recalculation).
inline std::vector<CSharedPtr<Satellite>> EclipseSatellites(size_t count)
{
    std::mt19937_64 rng(1000);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<CSharedPtr<Satellite>> sats;
    for (size_t i = 0; i < count; ++i) {
        const double a = 6378.137 + 400.0 + 800.0 * u(rng);
        OrbitMeanElementsMessage m;
        m.valid = true;
        m.eccentricity = 0.001 * u(rng);
        m.meanMotion = std::sqrt(bench_catalogue::kGm / (a * a * a)) * 86400.0 / (2.0 * bench_catalogue::kPi);
        m.inclination = 60.0 * u(rng);
        m.raOfAscNode = 360.0 * u(rng);
        m.argOfPericenter = 360.0 * u(rng);
        m.meanAnomaly = 360.0 * u(rng);
        m.bstar = 1e-5;
        m.epochJulianDay = std::floor(kEpoch - 0.5) + 0.5;
        m.epochDayFraction = kEpoch - m.epochJulianDay;
        m.epoch = "2024-01-01T12:00:00.000000";
        sats.emplace_back(Satellite::CreateFromElements(nullptr, static_cast<uint32_t>(i + 1), "LEO", m, false));
    }
    return sats;
}

// 1,000 eclipses satellites and the Sun fixed along the vernal equinox (the
// cost is the satellites'); Reset gives fresh instances (empty caches).
struct EclipseScene {
    static constexpr double kAuKm = 149597870.7;

    std::shared_ptr<SunEphemeris> sun;
    std::vector<CSharedPtr<Satellite>> satellites = EclipseSatellites(1000);
    ViewObjectSnapshot snapshot;

    EclipseScene()
    {
        const double p[3] = {kAuKm, 0.0, 0.0};
        sun = std::make_shared<SunEphemeris>(SunEphemeris::Fixed(p));
        Reset();
    }
    void Reset()
    {
        snapshot.satellites.clear();
        for (const auto& s : satellites) {
            ViewObjectSnapshot::Entry<SatelliteInstance, Satellite> e;
            e.id = MakeSatelliteId(s->GetCatalogNumber());
            e.instance = CSharedPtr<SatelliteInstance>(new SatelliteInstance(s.Get(), nullptr));
            e.object = s;
            snapshot.satellites.push_back(e);
        }
    }
};

// The benchmarks that paint: under a QApplication (palette, fonts), no
// window shown; the platform is set by the caller.
inline int RunWithApplication(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace view_bench
