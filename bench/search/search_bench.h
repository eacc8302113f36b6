#pragma once
// What the measuring programs of this folder share: their satellites,
// places and horizon masks.
#include "bench/approaches/SyntheticCatalogue.h"
#include "model/observers/HorizonMask.h"

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace search_bench {

// The first `count` satellites of the Passes view benchmark's catalogue
// (made as bench/views/view_bench_scenes.h makes them, the same seed and
// draws, so that the figures compare): near-circular orbits of 350 to 1,500
// km in the inclination bands that reach 47 degrees north.
inline std::vector<CSharedPtr<Satellite>> LowOrbits(size_t count)
{
    std::mt19937_64 rng(20240101);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double bands[] = {51.6, 53.0, 65.0, 71.0, 74.0, 82.5, 86.4, 97.5, 98.2, 99.0};
    std::vector<CSharedPtr<Satellite>> sats;
    for (size_t i = 0; i < count; ++i) {
        const double perigee = 350.0 + 1100.0 * u(rng) * u(rng);
        const double apogee = perigee + 50.0 * u(rng);
        const double inclination = bands[static_cast<size_t>(u(rng) * std::size(bands))] + (u(rng) - 0.5);
        const auto number = static_cast<uint32_t>(i + 1);
        sats.emplace_back(Satellite::CreateFromElements(nullptr, number, "SYN " + std::to_string(number),
                                                        bench_catalogue::Elements(perigee, apogee, inclination, rng),
                                                        false));
    }
    return sats;
}

// Zurich, where the Passes view benchmarks look from.
inline GeodeticPosition Zurich()
{
    GeodeticPosition observer;
    observer.SetLongitudeDeg(8.5);
    observer.SetLatitudeDeg(47.4);
    observer.SetAltitude(500.0);
    return observer;
}

inline GeodeticPosition Place(double latitudeDeg, double longitudeDeg)
{
    GeodeticPosition observer;
    observer.SetLatitudeDeg(latitudeDeg);
    observer.SetLongitudeDeg(longitudeDeg);
    return observer;
}

inline CSharedPtr<HorizonMask> Mask(const HorizonMaskEntryList& entries)
{
    CSharedPtr<HorizonMask> mask(new HorizonMask(nullptr, entries));
    mask->RebuildRegion();
    return mask;
}

// The masks: flat at 5 degrees, and sloping, 25 entries every 15 degrees from
// 2 degrees at north up to 9.5 (a step back down at north).
inline CSharedPtr<HorizonMask> FlatMask()
{
    return Mask({{0.0f, 5.0f}, {360.0f, 5.0f}});
}
inline CSharedPtr<HorizonMask> SlopingMask()
{
    HorizonMaskEntryList entries(25);
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].azimuth = static_cast<float>(15.0 * static_cast<double>(i));
        entries[i].elevation = static_cast<float>(2.0 + 7.5 * static_cast<double>(i) / 24.0);
    }
    return Mask(entries);
}

} // namespace search_bench
