#include "views/graphics/maps/sinusoidal/SinusoidalProjection.h"

#include <cmath>
#include <numbers>

namespace {

using map_projection::Point;

constexpr double kDegToRad = std::numbers::pi / 180.0;

Point Forward(double w, double h, double lonDeg, double latDeg, double centerLonDeg)
{
    return {w * (std::cos(latDeg * kDegToRad) * ((lonDeg - centerLonDeg + 180.0) / 360.0 - 0.5) + 0.5),
            h / 2.0 - h * latDeg / 180.0};
}

bool Inverse(double w, double h, double x, double y, double renderedCenterLonDeg, double* lonDeg, double& latDeg)
{
    const double lat = (0.5 - y / h) * 180.0;
    if (lonDeg) {
        // cos(pi / 2) is not exactly 0 in doubles: the poles are points.
        const double c = std::fabs(lat) >= 90.0 ? 0.0 : std::cos(lat * kDegToRad);
        if (c == 0 || !(std::fabs(x - w / 2.0) < c * w / 2.0))
            return false;
        *lonDeg = map_projection::WrapPositive(renderedCenterLonDeg, ((x / w - 0.5) / c + 0.5) * 360.0);
    }
    latDeg = lat;
    return true;
}

// The two sine curves, a point a degree: the left edge from the north pole
// down, then the right edge from the south pole up.
std::vector<Point> Edges(double w, double h)
{
    std::vector<Point> path;
    const double r = w / 2.0;
    path.reserve(360);
    for (int i = 0; i < 90; ++i)
        path.push_back({r - std::sin(i * kDegToRad) * r, h * i / 180.0});
    for (int i = 0; i < 90; ++i)
        path.push_back({r - std::cos(i * kDegToRad) * r, h * (i / 180.0 + 0.5)});
    for (int i = 0; i < 90; ++i)
        path.push_back({r + std::sin(i * kDegToRad) * r, h * (1.0 - i / 180.0)});
    for (int i = 0; i < 90; ++i)
        path.push_back({r + std::cos(i * kDegToRad) * r, h * (0.5 - i / 180.0)});
    return path;
}

} // namespace

namespace map_projection {

const Projection kSinusoidalProjection{"sinusoidal", &Forward, &Inverse, &Edges, &EvenCircleSteps};

} // namespace map_projection
