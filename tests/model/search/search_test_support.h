// A time step, its text and a propagation counter shared by the search tests,
// which compile in batches: one copy here keeps the batches free of duplicate
// definitions.
#pragma once

#include "model/objects/Satellite.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace {

constexpr double kSecond = 1.0 / 86400.0;

inline std::string Seconds(double days)
{
    return std::to_string(days * 86400.0) + " s";
}

// Counts the propagations through the public interface, which every pass
// search samples with.
class CountingSatellite : public Satellite {
public:
    CountingSatellite(uint32_t number, const OrbitMeanElementsMessage& elements)
        : Satellite(nullptr, number, "counting", elements, false)
    {
    }
    bool GetPositionVelocity(double julianDate, double positionKm[3], double velocityKmPerSec[3]) override
    {
        ++propagations;
        return Satellite::GetPositionVelocity(julianDate, positionKm, velocityKmPerSec);
    }
    std::atomic<long> propagations{0};
};

} // namespace
