#pragma once
// The map core's side of a world-map projection: longitude and latitude in
// degrees to a point of the drawing rectangle and back. The whole Earth fills
// the rectangle (full width at the equator, full height pole to pole). Screen
// y grows downwards; the top is the north pole. Each projection is a table of
// its formulas in its own folder (maps/, README.md); the map core and
// the layers call it through that table, resolved once per call rather than
// chosen case by case. Plain C++ without Qt, so the views' workers, the
// benchmarks and the tests share it; every function is safe from any thread.

#include "model/core/Numbers.h"

#include <cmath>
#include <vector>

namespace map_projection {

struct Rect {
    double left = 0, top = 0, width = 0, height = 0;
};

struct Point {
    double x = 0, y = 0;
};

// One projection's formulas on a rectangle of width w and height h whose top
// left is (0, 0).
struct Projection {
    // A short name, for messages and test output.
    const char* name;
    // (lonDeg, latDeg) -> a point; centerLonDeg is the view's centre, or 180
    // for the map-edge calls.
    Point (*project)(double w, double h, double lonDeg, double latDeg, double centerLonDeg);
    // A point -> latitude (always written on success), and longitude when
    // lonDeg is not null; false, with nothing written, outside the map. w and
    // h are positive.
    bool (*unproject)(double w, double h, double x, double y, double renderedCenterLonDeg, double* lonDeg,
                      double& latDeg);
    // The outline, closed, before rounding to whole pixels; null for a map
    // whose outline is its rectangle.
    std::vector<Point> (*outline)(double w, double h);
    // How much finer circles are stepped near a latitude (1 where the map
    // does not stretch).
    double (*circleStepFactor)(double latDeg);
};

// A projection as the maps, layers and tests name it: the address of its
// table (maps/<name>/ declares its constant).
using Kind = const Projection*;

// (lonDeg, latDeg) -> a point of rect. centerLonDeg is the view's centre, or
// 180 for the map-edge calls. What each projection does with a longitude far
// from the centre is its own (its header says).
inline Point Project(Kind kind, const Rect& rect, double lonDeg, double latDeg, double centerLonDeg)
{
    const Point p = kind->project(rect.width, rect.height, lonDeg, latDeg, centerLonDeg);
    return {rect.left + p.x, rect.top + p.y};
}

// A point of rect -> latitude, and longitude when lonDeg is not null. False
// when the point lies outside the map or rect is empty.
inline bool Unproject(Kind kind, const Rect& rect, double x, double y, double renderedCenterLonDeg, double* lonDeg,
                      double* latDeg)
{
    if (!(rect.width > 0) || !(rect.height > 0))
        return false;
    double lat = 0;
    if (!kind->unproject(rect.width, rect.height, x - rect.left, y - rect.top, renderedCenterLonDeg, lonDeg, lat))
        return false;
    if (latDeg)
        *latDeg = lat;
    return true;
}

// The map's outline in whole pixels, closed (the last point joins the first);
// empty for a map whose outline is the rectangle.
std::vector<Point> Outline(Kind kind, const Rect& rect);

inline bool HasOutline(Kind kind)
{
    return kind->outline != nullptr;
}

inline double CircleStepFactor(Kind kind, double latDeg)
{
    return kind->circleStepFactor(latDeg);
}

// What the projections share.

// Brings a longitude difference into [-180, 180] by whole turns.
inline double ReduceHalfTurn(double a)
{
    if (a >= -180.0 && a <= 180.0)
        return a;
    a = std::fmod(a, 360.0);
    if (a > 180.0)
        a -= 360.0;
    else if (a < -180.0)
        a += 360.0;
    return a;
}

// (c + 180 + turnedDeg) modulo 360 into (0, 360]: the longitudes of the maps
// that do not reduce them.
inline double WrapPositive(double centerLonDeg, double turnedDeg)
{
    double lon = std::fmod(centerLonDeg + 180.0 + turnedDeg, 360.0);
    if (lon <= 0)
        lon += 360.0;
    return lon;
}

// The pseudo-cylindrical maps' test that x lies between the outline's left
// edge (leftEdgeX) and its mirror, in whole pixels as the outline is drawn.
inline bool InsideEdges(double w, double leftEdgeX, double x)
{
    const double edge = RoundToInt(leftEdgeX);
    return edge <= x && x <= w - edge;
}

// The outline of a map symmetric about its centre: the left edge (the
// meridian 180 degrees from the centre) from the south pole up, a point a
// degree, in whole pixels, then its point reflection, which runs down the
// right edge from the north pole.
std::vector<Point> MirroredEdgeOutline(Kind kind, double w, double h);

// A circle step factor of 1: the map does not stretch.
double EvenCircleSteps(double latDeg);

} // namespace map_projection
