#pragma once
// The four world-map projections as pure functions: longitude and latitude in
// degrees to a point of the drawing rectangle and back. The whole Earth fills
// the rectangle (full width at the equator, full height pole to pole). Screen
// y grows downwards; the top is the north pole. Plain C++ without Qt, so the
// views' workers, the benchmarks and the tests share it; every function is
// safe from any thread.

#include <vector>

namespace map_projection {

enum class Kind { Cylindrical, Elliptical, Robinson, Sinusoidal };

struct Rect {
    double left = 0, top = 0, width = 0, height = 0;
};

struct Point {
    double x = 0, y = 0;
};

// The Robinson table (Robinson 1974, as published by Snyder, "Map
// Projections - A Working Manual", table 31): latitude in degrees, X the
// parallel's length relative to the equator's, Y the parallel's distance from
// the equator relative to the pole's.
struct RobinsonRow {
    double latitudeDeg, x, y;
};
inline constexpr int kRobinsonRows = 19;
extern const RobinsonRow kRobinsonTable[kRobinsonRows];

// (lonDeg, latDeg) -> a point of rect. centerLonDeg is the view's centre, or
// 180 for the map-edge calls. The cylindrical and sinusoidal maps do not
// reduce the longitude (callers bring it into (c - 180, c + 180]); the
// elliptical and Robinson maps reduce it by whole turns.
Point Project(Kind kind, const Rect& rect, double lonDeg, double latDeg, double centerLonDeg);

// A point of rect -> latitude, and longitude when lonDeg is not null. False
// when the point lies outside the map (left or right of the outline, or above
// or below the poles of the elliptical and Robinson maps); the cylindrical
// map always succeeds. The cylindrical and sinusoidal longitudes are in
// (0, 360]; the elliptical and Robinson ones are renderedCenterLonDeg plus an
// offset in [-180, 180], not reduced.
bool Unproject(Kind kind, const Rect& rect, double x, double y, double renderedCenterLonDeg, double* lonDeg,
               double* latDeg);

// The map's outline in whole pixels, closed (the last point joins the first);
// empty for the cylindrical map, whose outline is the rectangle.
std::vector<Point> Outline(Kind kind, const Rect& rect);

bool HasOutline(Kind kind);

// How much finer circles are stepped near a point: the cylindrical map
// stretches towards the poles.
double CircleStepFactor(Kind kind, double latDeg);

// The Mollweide auxiliary angle theta (radians) of a latitude: the solution of
// 2 theta + sin 2 theta = pi sin(lat).
double MollweideTheta(double latDeg);

} // namespace map_projection
