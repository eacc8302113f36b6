#pragma once
// The low orbits the pass-list measurements of this folder share: the first
// `count` satellites of the Passes view benchmark's catalogue (made as
// bench/views/view_bench_scenes.h makes them, the same seed and draws, so
// that the figures compare): near-circular orbits of 350 to 1,500 km in the
// inclination bands that reach 47 degrees north.
#include "bench/approaches/SyntheticCatalogue.h"

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace search_bench {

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

} // namespace search_bench
