/*
 * Converts between degrees and drawing pixels by plain proportion and offers both directions
 * through one constant record.
 */
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"

#include <cmath>
#include <numbers>

namespace {

using map_projection::Point;

constexpr double kDegToRad = std::numbers::pi / 180.0;

Point Forward(double w, double h, double lonDeg, double latDeg, double centerLonDeg)
{
    // With w = 360 and centre 0, longitude 90 gives x = 270; latitude 90 gives y = 0, since y
    // grows downwards.
    return {w * (lonDeg - centerLonDeg + 180.0) / 360.0, h / 2.0 - h * latDeg / 180.0};
}

bool Inverse(double w, double h, double x, double y, double renderedCenterLonDeg, double* lonDeg, double& latDeg)
{
    latDeg = (0.5 - y / h) * 180.0;
    if (lonDeg)
        *lonDeg = map_projection::WrapPositive(renderedCenterLonDeg, x * 360.0 / w);
    return true;
}

// The map stretches parallels towards the poles: circles there take finer steps.
double StepFactor(double latDeg)
{
    // The 0.1 keeps the factor above zero at the poles.
    return std::fabs(std::cos(latDeg * kDegToRad)) + 0.1;
}

} // namespace

namespace map_projection {

const Projection kCylindricalProjection{"cylindrical", &Forward, &Inverse, nullptr, &StepFactor};

} // namespace map_projection
