#pragma once
// The elliptical (Mollweide) map: equal-area, the whole Earth in an ellipse
// twice as wide as high. Project reduces the longitude by whole turns;
// Unproject's longitudes are renderedCenterLonDeg plus an offset in
// [-180, 180], not reduced, and it fails outside the ellipse.

#include "views/graphics/MapProjection.h"

namespace map_projection {

extern const Projection kEllipticalProjection;
inline constexpr Kind kElliptical = &kEllipticalProjection;

// The Mollweide auxiliary angle theta (radians) of a latitude: the solution of
// 2 theta + sin 2 theta = pi sin(lat).
double MollweideTheta(double latDeg);

} // namespace map_projection
