#pragma once
// What the measuring programs of this folder share: their satellites,
// places and horizon masks.
#include "bench/approaches/SyntheticCatalogue.h"
#include "model/observers/HorizonMask.h"

#include <vector>

namespace search_bench {

// The first `count` satellites of the Passes view benchmark's catalogue:
// near-circular orbits of 350 to 1,500 km in the inclination bands that
// reach 47 degrees north.
inline std::vector<CSharedPtr<Satellite>> LowOrbits(size_t count)
{
    return bench_catalogue::LowOrbits(count);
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
