// The projections of the world maps and the degree, shared by the projection
// tests, which compile in batches: one copy here keeps the batches free of
// duplicate definitions.
#pragma once

#include "views/graphics/MapProjection.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"
#include "views/graphics/maps/elliptical/EllipticalProjection.h"
#include "views/graphics/maps/robinson/RobinsonProjection.h"
#include "views/graphics/maps/sinusoidal/SinusoidalProjection.h"

#include <numbers>

// Every world map the program registers names its projection's table
// map_projection::k<Name>Projection (views/graphics/maps/README.md).
namespace map_projection {
#define SKYVANE_WORLD_MAP(Name) extern const Projection k##Name##Projection;
#include "views/graphics/maps/WorldMapRegistrations.def"
#undef SKYVANE_WORLD_MAP
} // namespace map_projection

namespace {

// The projection of every registered world map, in the order of
// WorldMapRegistrations.def: a map added there is tested by every case that
// loops over these, without an edit here.
constexpr map_projection::Kind kAll[] = {
#define SKYVANE_WORLD_MAP(Name) &map_projection::k##Name##Projection,
#include "views/graphics/maps/WorldMapRegistrations.def"
#undef SKYVANE_WORLD_MAP
};
constexpr double kRad = std::numbers::pi / 180.0;

} // namespace
