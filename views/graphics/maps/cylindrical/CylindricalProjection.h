#pragma once
// The cylindrical (equirectangular) map: x in proportion to the longitude,
// y to the latitude. Project does not reduce the longitude (callers bring it
// into (c - 180, c + 180]); Unproject always succeeds, with longitudes in
// (0, 360]. Its outline is the rectangle.

#include "views/graphics/MapProjection.h"

namespace map_projection {

extern const Projection kCylindricalProjection;
inline constexpr Kind kCylindrical = &kCylindricalProjection;

} // namespace map_projection
