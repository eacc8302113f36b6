#pragma once
// A synthetic, reproducible satellite catalogue for the close-approach and
// near-collision benchmarks (fixed seed): element sets spread like the public
// catalogue's: most in low orbits in the common inclination bands, then
// navigation orbits, geostationary, transfer and Molniya orbits. Header-only
// so that benchmarks in other folders share it.
#include "model/objects/Satellite.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace bench_catalogue {

inline constexpr double kEpoch = 2460311.0; // 2024-01-01 12:00 UTC
inline constexpr double kGm = 398600.8;     // km^3/s^2
inline constexpr double kPi = 3.14159265358979323846;

inline OrbitMeanElementsMessage Elements(double perigeeKm, double apogeeKm, double inclinationDeg,
                                         std::mt19937_64& rng)
{
    std::uniform_real_distribution<double> angle(0.0, 360.0);
    const double rp = 6378.137 + perigeeKm, ra = 6378.137 + apogeeKm;
    const double a = 0.5 * (rp + ra);
    OrbitMeanElementsMessage m;
    m.valid = true;
    m.eccentricity = (ra - rp) / (ra + rp);
    m.meanMotion = std::sqrt(kGm / (a * a * a)) * 86400.0 / (2.0 * kPi);
    m.inclination = inclinationDeg;
    m.raOfAscNode = angle(rng);
    m.argOfPericenter = angle(rng);
    m.meanAnomaly = angle(rng);
    m.bstar = perigeeKm < 2000.0 ? 1e-4 : 0.0;
    m.epochJulianDay = std::floor(kEpoch - 0.5) + 0.5;
    m.epochDayFraction = kEpoch - m.epochJulianDay;
    m.epoch = "2024-01-01T12:00:00.000000";
    return m;
}

// count satellites numbered 1..count.
inline std::vector<CSharedPtr<Satellite>> MakeCatalogue(size_t count, uint64_t seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double lowBands[] = {28.5, 51.6, 53.0, 65.0, 71.0, 74.0, 82.5, 86.4, 97.5, 98.2, 99.0};
    std::vector<CSharedPtr<Satellite>> sats;
    sats.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const double pick = u(rng);
        OrbitMeanElementsMessage m;
        if (pick < 0.80) {
            const double perigee = 300.0 + 1200.0 * u(rng) * u(rng) + 250.0 * u(rng);
            const double apogee = perigee + 60.0 * u(rng) * u(rng);
            const double incl = lowBands[static_cast<size_t>(u(rng) * std::size(lowBands))] + (u(rng) - 0.5);
            m = Elements(perigee, apogee, incl, rng);
        } else if (pick < 0.88) {
            m = Elements(19000.0 + 4000.0 * u(rng), 19100.0 + 4000.0 * u(rng), 55.0 + 10.0 * u(rng), rng);
        } else if (pick < 0.95) {
            const double alt = 35786.0 + 200.0 * (u(rng) - 0.5);
            m = Elements(alt - 20.0 * u(rng), alt + 20.0 * u(rng), 15.0 * u(rng) * u(rng), rng);
        } else if (pick < 0.98) {
            m = Elements(200.0 + 400.0 * u(rng), 35000.0 + 1500.0 * u(rng), 5.0 + 25.0 * u(rng), rng);
        } else {
            m = Elements(500.0 + 500.0 * u(rng), 39000.0 + 1000.0 * u(rng), 63.4, rng);
        }
        sats.emplace_back(Satellite::CreateFromElements(nullptr, static_cast<uint32_t>(i + 1), "SYN", m, false));
    }
    return sats;
}

// The passes benchmarks' satellites numbered 1..count, named "SYN n":
// near-circular orbits of 350 to 1,500 km in the inclination bands that
// reach 47 degrees north (51.6 to 99 degrees). The view and search
// benchmarks take the same ones, so that their figures compare.
inline std::vector<CSharedPtr<Satellite>> LowOrbits(size_t count)
{
    std::mt19937_64 rng(20240101);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double bands[] = {51.6, 53.0, 65.0, 71.0, 74.0, 82.5, 86.4, 97.5, 98.2, 99.0};
    std::vector<CSharedPtr<Satellite>> sats;
    sats.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const double perigee = 350.0 + 1100.0 * u(rng) * u(rng);
        const double apogee = perigee + 50.0 * u(rng);
        const double inclination = bands[static_cast<size_t>(u(rng) * std::size(bands))] + (u(rng) - 0.5);
        const auto number = static_cast<uint32_t>(i + 1);
        sats.emplace_back(Satellite::CreateFromElements(nullptr, number, "SYN " + std::to_string(number),
                                                        Elements(perigee, apogee, inclination, rng), false));
    }
    return sats;
}

} // namespace bench_catalogue
