#pragma once
// The Robinson map: a compromise projection by table, the parallels straight,
// the meridians curved. Project reduces the longitude by whole turns;
// Unproject's longitudes are renderedCenterLonDeg plus an offset in
// [-180, 180], not reduced, and it fails outside the outline.

#include "views/graphics/MapProjection.h"

namespace map_projection {

extern const Projection kRobinsonProjection;
inline constexpr Kind kRobinson = &kRobinsonProjection;

// The Robinson table (Robinson 1974, as published by Snyder, "Map
// Projections - A Working Manual", table 31): latitude in degrees, X the
// parallel's length relative to the equator's, Y the parallel's distance from
// the equator relative to the pole's.
struct RobinsonRow {
    double latitudeDeg, x, y;
};
inline constexpr int kRobinsonRows = 19;
extern const RobinsonRow kRobinsonTable[kRobinsonRows];

} // namespace map_projection
