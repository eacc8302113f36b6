// Constants and a position maker shared by the astro tests, which compile in
// batches: one copy here keeps the batches free of duplicate definitions.
#pragma once

#include "model/astro/GeodeticPosition.h"
#include "test_observer_support.h"

#include <limits>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

inline GeodeticPosition Deg(double lonDeg, double latDeg, double altitudeM = 0)
{
    return observer_test::PositionDeg(lonDeg, latDeg, altitudeM);
}

} // namespace
