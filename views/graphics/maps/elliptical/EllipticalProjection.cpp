#include "views/graphics/maps/elliptical/EllipticalProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace map_projection {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;

// Newton on d + sin d = target (d = 2 theta) from d until a step is at most
// tolerance (radians) or 500 steps were made.
double SolveMollweide(double d, double target, double tolerance)
{
    for (int step = 0; step < 500; ++step) {
        double s = 0, c = 0;
        ::sincos(d, &s, &c);
        // At d = +-pi (a pole) the step is 0 / 0: d is the root.
        if (!(c + 1.0 > 0.0))
            break;
        // d <- d - (sin d + d - pi sin phi) / (cos d + 1)
        const double change = (s + d - target) / (c + 1.0);
        d -= change;
        if (!(std::fabs(change) > tolerance))
            break;
    }
    return d;
}

// The cubic through (0, y0) and (h, y1) with slopes d0 and d1, at t h (t in 0..1).
double Hermite(double y0, double d0, double y1, double d1, double h, double t)
{
    const double t2 = t * t;
    const double t3 = t2 * t;
    return (2.0 * t3 - 3.0 * t2 + 1.0) * y0 + (t3 - 2.0 * t2 + t) * h * d0 + (-2.0 * t3 + 3.0 * t2) * y1 +
           (t3 - t2) * h * d1;
}

// theta and its slope every tenth of a degree 0..90, solved fully: below 80
// degrees a cubic through the two ends of a tenth gives theta directly.
struct MollweideStarts {
    static constexpr int kPerDegree = 10;
    double theta[90 * kPerDegree + 1];
    // d theta / d phi (phi in radians): pi cos phi / (4 cos^2 theta).
    double slope[90 * kPerDegree + 1];
    MollweideStarts()
    {
        for (int i = 0; i < 90 * kPerDegree; ++i) {
            const double phi = i * kDegToRad / kPerDegree;
            theta[i] = SolveMollweide(2.0 * std::asin(2.0 * phi / kPi), kPi * std::sin(phi), 0.0) / 2.0;
            const double c = std::cos(theta[i]);
            slope[i] = kPi * std::cos(phi) / (4.0 * c * c);
        }
        theta[90 * kPerDegree] = kPi / 2.0;
        slope[90 * kPerDegree] = 0.0; // not used: the cubic stops at 80 degrees
    }
};

// Above 80 degrees theta is smooth in u = cbrt(1 - sin|phi|), not in phi
// (pi - 2 theta grows as the cube root of the distance to the pole): theta and
// d theta / du at even steps of u, solved fully, for a cubic in u.
struct MollweidePolar {
    static constexpr int kSteps = 256;
    static inline const double kMaxU = std::cbrt(1.0 - std::sin(80.0 * kDegToRad));
    double theta[kSteps + 1];
    double slope[kSteps + 1];
    MollweidePolar()
    {
        theta[0] = kPi / 2.0;
        // The limit of -3 pi u^2 / (4 cos^2 theta) at the pole, where
        // pi - 2 theta = cbrt(6 pi) u.
        slope[0] = -3.0 * kPi / std::pow(6.0 * kPi, 2.0 / 3.0);
        for (int j = 1; j <= kSteps; ++j) {
            const double u = kMaxU * j / kSteps;
            const double sinPhi = 1.0 - u * u * u;
            const double e = std::cbrt(6.0 * kPi) * u;
            theta[j] = SolveMollweide(kPi - e, kPi * sinPhi, 0.0) / 2.0;
            const double c = std::cos(theta[j]);
            slope[j] = -3.0 * kPi * u * u / (4.0 * c * c);
        }
    }
};

const MollweidePolar& Polar()
{
    static const MollweidePolar polar; // immutable once made (thread-safe initialisation)
    return polar;
}

const MollweideStarts& Starts()
{
    static const MollweideStarts starts; // immutable once made (thread-safe initialisation)
    return starts;
}

} // namespace

double MollweideTheta(double latDeg)
{
    const double phi = latDeg * kDegToRad;
    const double absLat = std::fabs(latDeg);
    if (!(absLat < 90.0))
        return std::isnan(latDeg) ? latDeg : std::copysign(kPi / 2.0, latDeg);
    if (absLat > 80.0) {
        const MollweidePolar& polar = Polar();
        const double u = std::cbrt(1.0 - std::sin(absLat * kDegToRad));
        const double steps = std::min(u / MollweidePolar::kMaxU, 1.0) * MollweidePolar::kSteps;
        const int j = std::min(static_cast<int>(steps), MollweidePolar::kSteps - 1);
        const double theta = Hermite(polar.theta[j], polar.slope[j], polar.theta[j + 1], polar.slope[j + 1],
                                     MollweidePolar::kMaxU / MollweidePolar::kSteps, steps - j);
        return std::copysign(theta, phi);
    }
    // Elsewhere the cubic Hermite between the tenths of a degree around it, with
    // no sine to take: its error is below h^4 / 384 times theta's fourth
    // derivative (h a tenth of a degree in radians), under 6e-12 radians up to
    // 80 degrees (checked against bisection every 0.0007 degrees), so a point
    // still unprojects to its latitude within 1e-9 degrees.
    const double tenths = absLat * MollweideStarts::kPerDegree;
    const int i = static_cast<int>(tenths);
    const double t = tenths - i;
    const MollweideStarts& starts = Starts();
    const double theta = Hermite(starts.theta[i], starts.slope[i], starts.theta[i + 1], starts.slope[i + 1],
                                 kDegToRad / MollweideStarts::kPerDegree, t);
    return std::copysign(theta, phi);
}

namespace {

Point Forward(double w, double h, double lonDeg, double latDeg, double centerLonDeg)
{
    double sinTheta = 0, cosTheta = 0;
    ::sincos(MollweideTheta(latDeg), &sinTheta, &cosTheta);
    const double a = ReduceHalfTurn(lonDeg - centerLonDeg);
    return {w * (cosTheta * ((a + 180.0) / 360.0 - 0.5) + 0.5), h / 2.0 * (1.0 - sinTheta)};
}

bool Inverse(double w, double h, double x, double y, double renderedCenterLonDeg, double* lonDeg, double& latDeg)
{
    const double s = 2.0 * (h / 2.0 - y) / h;
    if (s < -1.0 || s > 1.0)
        return false;
    const double theta = std::asin(s);
    // cos theta from sin theta: (1 - s)(1 + s) keeps its digits near the poles.
    const double c = std::sqrt((1.0 - s) * (1.0 + s));
    const double lat = std::asin((2.0 * theta + 2.0 * s * c) / kPi) * kRadToDeg;
    if (lonDeg) {
        // The outline's left edge at this latitude, Forward(0, lat) with centre
        // 180, from the theta at hand rather than solved again.
        if (!InsideEdges(w, w * (1.0 - c) / 2.0, x))
            return false;
        // At the poles the ellipse is one point: its longitude is the centre's.
        *lonDeg = renderedCenterLonDeg + (c > 0 ? (x - w / 2.0) / w * 2.0 * kPi / c * kRadToDeg : 0.0);
    }
    latDeg = lat;
    return true;
}

std::vector<Point> Edges(double w, double h)
{
    return MirroredEdgeOutline(kElliptical, w, h);
}

} // namespace

const Projection kEllipticalProjection{"elliptical", &Forward, &Inverse, &Edges, &EvenCircleSteps};

} // namespace map_projection
