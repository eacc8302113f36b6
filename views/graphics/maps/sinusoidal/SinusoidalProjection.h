#pragma once
// The sinusoidal map: y in proportion to the latitude, each parallel's length
// in proportion to its cosine. Project does not reduce the longitude
// (callers bring it into (c - 180, c + 180]); Unproject's longitudes are in
// (0, 360], and it fails left or right of the outline and at the poles.

#include "views/graphics/MapProjection.h"

namespace map_projection {

extern const Projection kSinusoidalProjection;
inline constexpr Kind kSinusoidal = &kSinusoidalProjection;

} // namespace map_projection
