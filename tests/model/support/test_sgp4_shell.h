// A crowded shell of SGP4 satellites: near-circular orbits between 540 and
// 560 km in four inclination bands, so crowded that many pairs come within
// 10 km in half a day. The close-approach screen and sieve tests share it.
#pragma once

#include "model/core/SmartPtr.h"
#include "model/objects/Satellite.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace sgp4shell {

constexpr double kEpoch = 2460311.0; // 2024-01-01 12:00 UTC, the elements' epoch

inline std::vector<CSharedPtr<Satellite>> CrowdedShell(size_t count, uint64_t seed)
{
    constexpr double kGm = 398600.8;
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double bands[] = {53.0, 70.0, 97.6, 43.0};
    std::vector<CSharedPtr<Satellite>> sats;
    for (size_t i = 0; i < count; ++i) {
        const double a = 6378.137 + 540.0 + 20.0 * u(rng);
        OrbitMeanElementsMessage m;
        m.valid = true;
        m.eccentricity = 0.002 * u(rng);
        m.meanMotion = std::sqrt(kGm / (a * a * a)) * 86400.0 / (2.0 * std::numbers::pi);
        m.inclination = bands[i % 4] + 0.2 * (u(rng) - 0.5);
        m.raOfAscNode = 360.0 * u(rng);
        m.argOfPericenter = 360.0 * u(rng);
        m.meanAnomaly = 360.0 * u(rng);
        m.bstar = 5e-5;
        m.epochJulianDay = std::floor(kEpoch - 0.5) + 0.5;
        m.epochDayFraction = kEpoch - m.epochJulianDay;
        m.epoch = "2024-01-01T12:00:00.000000";
        sats.emplace_back(Satellite::CreateFromElements(nullptr, static_cast<uint32_t>(i + 1), "SHELL", m, false));
    }
    return sats;
}

} // namespace sgp4shell
