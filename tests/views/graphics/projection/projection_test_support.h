// The four projections and the degree, shared by the projection tests, which
// compile in batches: one copy here keeps the batches free of duplicate
// definitions.
#pragma once

#include "views/graphics/MapProjection.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"
#include "views/graphics/maps/elliptical/EllipticalProjection.h"
#include "views/graphics/maps/robinson/RobinsonProjection.h"
#include "views/graphics/maps/sinusoidal/SinusoidalProjection.h"

#include <numbers>

namespace {

constexpr map_projection::Kind kAll[] = {map_projection::kCylindrical, map_projection::kElliptical,
                                         map_projection::kRobinson, map_projection::kSinusoidal};
constexpr double kRad = std::numbers::pi / 180.0;

} // namespace
