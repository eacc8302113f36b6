#include "views/graphics/MapProjection.h"

#include "model/core/Numbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace map_projection {

const RobinsonRow kRobinsonTable[kRobinsonRows] = {
    {0, 1.0000, 0.0000},  {5, 0.9986, 0.0620},  {10, 0.9954, 0.1240}, {15, 0.9900, 0.1860}, {20, 0.9822, 0.2480},
    {25, 0.9730, 0.3100}, {30, 0.9600, 0.3720}, {35, 0.9427, 0.4340}, {40, 0.9216, 0.4958}, {45, 0.8962, 0.5571},
    {50, 0.8679, 0.6176}, {55, 0.8350, 0.6769}, {60, 0.7986, 0.7346}, {65, 0.7597, 0.7903}, {70, 0.7186, 0.8435},
    {75, 0.6732, 0.8936}, {80, 0.6213, 0.9394}, {85, 0.5722, 0.9761}, {90, 0.5322, 1.0000},
};

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;

// Brings a longitude difference into [-180, 180] by whole turns.
double ReduceHalfTurn(double a)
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

// (c + 180 + turnedDeg) modulo 360 into (0, 360]: the cylindrical and
// sinusoidal longitudes.
double WrapPositive(double centerLonDeg, double turnedDeg)
{
    double lon = std::fmod(centerLonDeg + 180.0 + turnedDeg, 360.0);
    if (lon <= 0)
        lon += 360.0;
    return lon;
}

// Robinson (X, Y) of |latitude| by linear interpolation in latitude.
void RobinsonXY(double absLatDeg, double& x, double& y)
{
    // Clamped as a double: converting an out-of-range double to int is undefined.
    if (!(absLatDeg >= 0.0))
        absLatDeg = 0.0;
    else if (absLatDeg > 90.0)
        absLatDeg = 90.0;
    const int i = std::min(static_cast<int>(absLatDeg / 5.0), 17);
    const RobinsonRow& r0 = kRobinsonTable[i];
    const RobinsonRow& r1 = kRobinsonTable[i + 1];
    const double span = r1.latitudeDeg - r0.latitudeDeg;
    x = ((r1.latitudeDeg - absLatDeg) * r0.x + (absLatDeg - r0.latitudeDeg) * r1.x) / span;
    y = ((r1.latitudeDeg - absLatDeg) * r0.y + (absLatDeg - r0.latitudeDeg) * r1.y) / span;
}

Point ProjectLocal(Kind kind, double w, double h, double lonDeg, double latDeg, double centerLonDeg)
{
    switch (kind) {
    case Kind::Cylindrical:
        return {w * (lonDeg - centerLonDeg + 180.0) / 360.0, h / 2.0 - h * latDeg / 180.0};
    case Kind::Elliptical: {
        double sinTheta = 0, cosTheta = 0;
        ::sincos(MollweideTheta(latDeg), &sinTheta, &cosTheta);
        const double a = ReduceHalfTurn(lonDeg - centerLonDeg);
        return {w * (cosTheta * ((a + 180.0) / 360.0 - 0.5) + 0.5), h / 2.0 * (1.0 - sinTheta)};
    }
    case Kind::Robinson: {
        const double a = ReduceHalfTurn(lonDeg - centerLonDeg);
        double x = 0, y = 0;
        RobinsonXY(std::fabs(latDeg), x, y);
        if (latDeg < 0)
            y = -y;
        return {w * (x * a / 360.0 + 0.5), h / 2.0 * (1.0 - y)};
    }
    case Kind::Sinusoidal:
        return {w * (std::cos(latDeg * kDegToRad) * ((lonDeg - centerLonDeg + 180.0) / 360.0 - 0.5) + 0.5),
                h / 2.0 - h * latDeg / 180.0};
    }
    return {};
}

// The pseudo-cylindrical maps' test that x lies between the outline's left
// edge (leftEdgeX) and its mirror, in whole pixels as the outline is drawn.
bool InsideEdges(double w, double leftEdgeX, double x)
{
    const double edge = RoundToInt(leftEdgeX);
    return edge <= x && x <= w - edge;
}

} // namespace

namespace {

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

Point Project(Kind kind, const Rect& rect, double lonDeg, double latDeg, double centerLonDeg)
{
    const Point p = ProjectLocal(kind, rect.width, rect.height, lonDeg, latDeg, centerLonDeg);
    return {rect.left + p.x, rect.top + p.y};
}

bool Unproject(Kind kind, const Rect& rect, double x, double y, double renderedCenterLonDeg, double* lonDeg,
               double* latDeg)
{
    const double w = rect.width;
    const double h = rect.height;
    if (!(w > 0) || !(h > 0))
        return false;
    x -= rect.left;
    y -= rect.top;
    double lat = 0;
    switch (kind) {
    case Kind::Cylindrical:
        lat = (0.5 - y / h) * 180.0;
        if (lonDeg)
            *lonDeg = WrapPositive(renderedCenterLonDeg, x * 360.0 / w);
        break;
    case Kind::Elliptical: {
        const double s = 2.0 * (h / 2.0 - y) / h;
        if (s < -1.0 || s > 1.0)
            return false;
        const double theta = std::asin(s);
        // cos theta from sin theta: (1 - s)(1 + s) keeps its digits near the poles.
        const double c = std::sqrt((1.0 - s) * (1.0 + s));
        lat = std::asin((2.0 * theta + 2.0 * s * c) / kPi) * kRadToDeg;
        if (lonDeg) {
            // The outline's left edge at this latitude, Project(0, lat) with centre
            // 180, from the theta at hand rather than solved again.
            if (!InsideEdges(w, w * (1.0 - c) / 2.0, x))
                return false;
            // At the poles the ellipse is one point: its longitude is the centre's.
            *lonDeg = renderedCenterLonDeg + (c > 0 ? (x - w / 2.0) / w * 2.0 * kPi / c * kRadToDeg : 0.0);
        }
        break;
    }
    case Kind::Robinson: {
        const double d = (h / 2.0 - y) / (h / 2.0);
        const double ad = std::fabs(d);
        int row = -1;
        for (int i = 0; i < kRobinsonRows - 1; ++i) {
            if (kRobinsonTable[i].y <= ad && ad <= kRobinsonTable[i + 1].y) {
                row = i;
                break;
            }
        }
        if (row < 0)
            return false;
        const RobinsonRow& r0 = kRobinsonTable[row];
        const RobinsonRow& r1 = kRobinsonTable[row + 1];
        const double t = (ad - r0.y) / (r1.y - r0.y);
        lat = r0.latitudeDeg + t * (r1.latitudeDeg - r0.latitudeDeg);
        if (d < 0)
            lat = -lat;
        if (lonDeg) {
            const double rx = r0.x + t * (r1.x - r0.x);
            // The outline's left edge at this latitude: Project(0, lat) with centre 180.
            if (!InsideEdges(w, w * (0.5 - rx / 2.0), x))
                return false;
            *lonDeg = renderedCenterLonDeg + (x - w / 2.0) / (w / 2.0) / rx * 180.0;
        }
        break;
    }
    case Kind::Sinusoidal: {
        lat = (0.5 - y / h) * 180.0;
        if (lonDeg) {
            // cos(pi / 2) is not exactly 0 in doubles: the poles are points.
            const double c = std::fabs(lat) >= 90.0 ? 0.0 : std::cos(lat * kDegToRad);
            if (c == 0 || !(std::fabs(x - w / 2.0) < c * w / 2.0))
                return false;
            *lonDeg = WrapPositive(renderedCenterLonDeg, ((x / w - 0.5) / c + 0.5) * 360.0);
        }
        break;
    }
    }
    if (latDeg)
        *latDeg = lat;
    return true;
}

bool HasOutline(Kind kind)
{
    return kind != Kind::Cylindrical;
}

double CircleStepFactor(Kind kind, double latDeg)
{
    if (kind == Kind::Cylindrical)
        return std::fabs(std::cos(latDeg * kDegToRad)) + 0.1;
    return 1.0;
}

std::vector<Point> Outline(Kind kind, const Rect& rect)
{
    std::vector<Point> path;
    const double w = rect.width;
    const double h = rect.height;
    auto add = [&](double x, double y) {
        path.push_back({rect.left + RoundToInt(x), rect.top + RoundToInt(y)});
    };
    switch (kind) {
    case Kind::Cylindrical:
        break;
    case Kind::Elliptical:
    case Kind::Robinson: {
        // The left edge from the south pole up, then its point reflection,
        // which runs down the right edge from the north pole.
        std::vector<Point> left;
        left.reserve(180);
        for (int lat = -90; lat <= 89; ++lat) {
            const Point p = ProjectLocal(kind, w, h, 0.0, lat, 180.0);
            left.push_back({static_cast<double>(RoundToInt(p.x)), static_cast<double>(RoundToInt(p.y))});
        }
        path.reserve(360);
        for (const Point& p : left)
            add(p.x, p.y);
        for (const Point& p : left)
            add(w - p.x, h - p.y);
        break;
    }
    case Kind::Sinusoidal: {
        const double r = w / 2.0;
        path.reserve(360);
        for (int i = 0; i < 90; ++i) {
            const double s = std::sin(i * kDegToRad);
            add(r - s * r, h * i / 180.0);
        }
        for (int i = 0; i < 90; ++i) {
            const double k = std::cos(i * kDegToRad);
            add(r - k * r, h * (i / 180.0 + 0.5));
        }
        for (int i = 0; i < 90; ++i) {
            const double s = std::sin(i * kDegToRad);
            add(r + s * r, h * (1.0 - i / 180.0));
        }
        for (int i = 0; i < 90; ++i) {
            const double k = std::cos(i * kDegToRad);
            add(r + k * r, h * (0.5 - i / 180.0));
        }
        break;
    }
    }
    return path;
}

} // namespace map_projection
