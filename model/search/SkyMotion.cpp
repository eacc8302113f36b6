#include "model/search/SkyMotion.h"

#include "model/astro/GeodeticPosition.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace sky_motion {

double PerturbationBound(double radiusKm)
{
    const double r2 = radiusKm * radiusKm;
    const double j2 = kJ2 * kGmKm3PerSec2 * kEquatorialRadiusKm * kEquatorialRadiusKm / (r2 * r2);
    return 1e-7 + 10.0 * j2;
}

namespace {

// The geodetic elevation is at most 0.2 degrees below the geocentric.
constexpr double kGeocentricRad = 0.2 * kDegreesToRadians;

double RangeAt(double radiusKm, double observerRadiusKm, double cosElevation, double sinElevation)
{
    const double c = observerRadiusKm * cosElevation;
    const double under = radiusKm * radiusKm - c * c;
    return std::sqrt(std::max(0.0, under)) - observerRadiusKm * sinElevation;
}

} // namespace

double RangeAtElevation(double radiusKm, double observerRadiusKm, double elevationRad)
{
    return RangeAt(radiusKm, observerRadiusKm, std::cos(elevationRad), std::sin(elevationRad));
}

bool OrbitEnvelope::FromState(const double r[3], const double v[3])
{
    const double radius = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    const double v2 = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    if (!(radius > 0.0))
        return false;
    const double inverseA = 2.0 / radius - v2 / kGmKm3PerSec2;
    if (!(inverseA > 0.0))
        return false;
    const double h[3] = {r[1] * v[2] - r[2] * v[1], r[2] * v[0] - r[0] * v[2], r[0] * v[1] - r[1] * v[0]};
    const double hNorm = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
    if (!(hNorm > 0.0))
        return false;
    a_ = 1.0 / inverseA;
    // |h|^2 = GM a (1 - e^2).
    e_ = std::sqrt(std::max(0.0, 1.0 - hNorm * hNorm * inverseA / kGmKm3PerSec2));
    inclination_ = std::acos(std::clamp(h[2] / hNorm, -1.0, 1.0));
    angularMomentum_ = hNorm;
    return e_ < 1.0 && std::isfinite(a_);
}

double EarthFixedSpeedBound(double a, double eLo, double eHi, double cosInclinationLo)
{
    const double w = kEarthRotationRadPerSec;
    // 2 GM / r + w^2 r^2 is convex in r: its largest over the orbit is at
    // perigee or apogee; -2 w h_z is largest with the least h_z.
    const double e = cosInclinationLo >= 0.0 ? eHi : eLo;
    const double hz = std::sqrt(kGmKm3PerSec2 * a * (1.0 - e * e)) * cosInclinationLo;
    double largest = 0.0;
    for (const double side : {-1.0, 1.0}) {
        const double r = a * (1.0 + side * eHi);
        largest = std::max(largest, 2.0 * kGmKm3PerSec2 / r + w * w * r * r);
    }
    return std::sqrt(std::max(0.0, largest - kGmKm3PerSec2 / a - 2.0 * w * hz));
}

bool OrbitEnvelope::Within(double seconds, Bounds& bounds) const
{
    const double gm = kGmKm3PerSec2;
    const double w = kEarthRotationRadPerSec;
    const double tau = std::fabs(seconds);
    // Gauss's equations with |p| <= P: |a'| <= 2 a^2 v P / GM; the
    // eccentricity vector's rate is (p x h + v x (r x p)) / GM, at most 2 P
    // sqrt(a / GM) since |h| and r v are at most sqrt(GM a); the orbit's pole
    // turns at most r P / h. The values they are taken at allow the elements
    // a tenth more; the moves must stay within that.
    const double perigee = a_ * (1.0 - e_), apogee = a_ * (1.0 + e_);
    const double rLo = 0.9 * perigee, rHi = 1.1 * apogee, aHi = 1.1 * a_;
    const double vHi = std::sqrt(gm * (2.0 / rLo - 1.0 / aHi));
    const double p = PerturbationBound(rLo);
    const double da = 2.0 * aHi * aHi * vHi * p * tau / gm;
    const double de = 2.0 * p * std::sqrt(aHi / gm) * tau;
    const double dh = rHi * p * tau;
    if (!(da <= 0.04 * a_ && de <= 0.04 * (1.0 - e_) && dh <= 0.1 * angularMomentum_))
        return false;
    const double di = dh / (0.9 * angularMomentum_);
    const double eHi = e_ + de, eLo = std::max(0.0, e_ - de);
    const double cosInclinationLo = std::cos(std::min(M_PI, inclination_ + di));
    double speed = 0.0;
    for (const double a : {a_ - da, a_, a_ + da})
        speed = std::max(speed, EarthFixedSpeedBound(a, eLo, eHi, cosInclinationLo));
    bounds.speed = speed + kVelocitySlopKmPerSec;
    bounds.radiusLo = (a_ - da) * (1.0 - eHi);
    bounds.radiusHi = (a_ + da) * (1.0 + eHi);
    // The acceleration but Coriolis's, (w^2 - GM / |r|^3) r - w^2 z e_z: its
    // first part grows with |r| from below the synchronous radius to above it,
    // and |z| is at most r sin(i) for the largest inclination from the
    // equator's either side.
    const auto radial = [&](double r) { return std::fabs(w * w * r - gm / (r * r)); };
    const double iLo = std::max(0.0, inclination_ - di), iHi = std::min(M_PI, inclination_ + di);
    const double sinInclination = iLo <= M_PI / 2.0 && iHi >= M_PI / 2.0
                                      ? 1.0
                                      : std::max(std::sin(iLo), std::sin(iHi));
    bounds.acceleration = std::max(radial(bounds.radiusLo), radial(bounds.radiusHi)) +
                          w * w * bounds.radiusHi * sinInclination + 2.0 * w * bounds.speed + p;
    return true;
}

bool StretchBounds(double eccentricityHi, double radius1Lo, double radius1Hi, double radius2Lo, double radius2Hi,
                   double seconds, OrbitEnvelope::Bounds& bounds)
{
    const double gm = kGmKm3PerSec2;
    const double w = kEarthRotationRadPerSec;
    const double e = std::clamp(eccentricityHi, 0.0, 0.99);
    const double endLo = std::min(radius1Lo, radius2Lo), endHi = std::max(radius1Hi, radius2Hi);
    // |r'| = e sqrt(GM / p) sin(v) and p >= r (1 - e): with r at least 0.9
    // of the ends' while the stretch lasts (checked below), each point lies
    // within |r'| seconds / 2 of an end's radius.
    const double radialRate = e * std::sqrt(gm / (0.9 * endLo * (1.0 - e)));
    bounds.radiusLo = endLo - radialRate * seconds / 2.0;
    bounds.radiusHi = endHi + radialRate * seconds / 2.0;
    if (!(bounds.radiusLo >= 0.9 * endLo) || !(endLo > 0.0))
        return false;
    // v^2 = GM (2 / r - 1 / a) with a <= r / (1 - e) anywhere on the orbit.
    const double inertial = std::sqrt(gm * std::max(0.0, 2.0 / bounds.radiusLo - (1.0 - e) / bounds.radiusHi));
    bounds.speed = inertial + w * bounds.radiusHi + kVelocitySlopKmPerSec;
    const auto radial = [&](double r) { return std::fabs(w * w * r - gm / (r * r)); };
    bounds.acceleration = std::max(radial(bounds.radiusLo), radial(bounds.radiusHi)) + w * w * bounds.radiusHi +
                          2.0 * w * bounds.speed + PerturbationBound(bounds.radiusLo);
    return std::isfinite(bounds.speed) && std::isfinite(bounds.acceleration);
}

ApparentHorizon::ApparentHorizon(double refraction)
    : refractionDeg(refraction), geometricRad(-refraction * kDegreesToRadians),
      rangeCos(std::cos(geometricRad + kGeocentricRad)), rangeSin(std::sin(geometricRad + kGeocentricRad))
{
}

// Below a cap c the range is at least range(c), so the line of sight turns
// at most V / range(c): the track stays under (g1 + g2 + V seconds /
// range(c)) / 2 when that is under c, and that is a lower cap in turn. Under
// a cap the bend bound holds (HighestBetween). The geometric elevation is
// smooth where refraction is not: "apparent elevation above 0" is
// "geometric elevation above the horizon's" below the horizon.
double HighestApparentBetween(const OrbitEnvelope::Bounds& bounds, double observerRadiusKm, double f1, double f2,
                              double seconds, const ApparentHorizon& horizon)
{
    const double refractionDeg = horizon.refractionDeg;
    const double g1 = (f1 - refractionDeg) * kDegreesToRadians, g2 = (f2 - refractionDeg) * kDegreesToRadians;
    const auto apparent = [&](double g) { return g * kRadiansToDegrees + refractionDeg; };
    // The caps tried above the horizon, with the cosine and sine of each 0.2
    // degrees higher.
    struct Cap {
        double rad, cos, sin;
    };
    static const auto kCaps = [] {
        std::array<Cap, 4> caps{};
        const double degrees[] = {5.0, 10.0, 20.0, 45.0};
        for (size_t i = 0; i < caps.size(); ++i) {
            const double c = degrees[i] * kDegreesToRadians;
            caps[i] = {c, std::cos(c + kGeocentricRad), std::sin(c + kGeocentricRad)};
        }
        return caps;
    }();
    const auto underCap = [&](double rangeAtCap) { return (g1 + g2 + bounds.speed * seconds / rangeAtCap) / 2.0; };
    // The horizon is the first cap: a track that stays under it is done.
    double range = RangeAt(bounds.radiusLo, observerRadiusKm, horizon.rangeCos, horizon.rangeSin);
    if (const double highest = underCap(range); range > 0.0 && highest < horizon.geometricRad)
        return apparent(highest);
    double cap = std::numeric_limits<double>::infinity();
    for (const Cap& c : kCaps) {
        range = RangeAt(bounds.radiusLo, observerRadiusKm, c.cos, c.sin);
        const double highest = underCap(range);
        if (range > 0.0 && highest < c.rad) {
            cap = highest;
            break;
        }
    }
    if (!std::isfinite(cap))
        return cap;
    // The bend bound with the range at the cap that held, then once more
    // with the range at the highest point that gives, when that matters.
    double highest = cap;
    for (int round = 0; round < 2; ++round) {
        if (round > 0)
            range = RangeAtElevation(bounds.radiusLo, observerRadiusKm, cap + kGeocentricRad);
        const double turn = bounds.speed * seconds / (2.0 * range);
        const double elevationAbs = std::max(std::fabs(cap), std::fabs(std::min(g1, g2)) + turn);
        const double bend = ElevationBend(bounds.speed, bounds.acceleration, range, elevationAbs, seconds,
                                          std::fabs(g2 - g1) / seconds);
        if (!std::isfinite(bend))
            break;
        const double top = HighestBetween(g1, g2, seconds, bend);
        if (!(top < highest))
            break;
        highest = cap = top;
        if (top < horizon.geometricRad)
            break;
    }
    return apparent(highest);
}

double ElevationBend(double speed, double acceleration, double range, double elevationAbs, double seconds,
                     double rate)
{
    if (!(range > 0.0) || !(elevationAbs < M_PI / 2.0))
        return std::numeric_limits<double>::infinity();
    const double angular = speed / range;
    const double c0 = acceleration / (range * std::cos(elevationAbs)) + std::tan(elevationAbs) * angular * angular;
    const double c1 = 2.0 * angular;
    // 2 |range'| |range e'| <= range'^2 + (range e')^2 <= V^2.
    double bend = c0 + angular * angular;
    if (c1 * seconds < 1.0)
        bend = std::min(bend, (c0 + c1 * rate) / (1.0 - c1 * seconds));
    return bend;
}

double HighestBetween(double f1, double f2, double seconds, double bend)
{
    if (!(seconds > 0.0))
        return std::max(f1, f2);
    if (!(bend > 0.0))
        return std::max(f1, f2);
    // f1 + (f2 - f1) x / h + bend x (h - x) / 2, largest where its slope is 0.
    const double x = std::clamp(seconds / 2.0 + (f2 - f1) / (bend * seconds), 0.0, seconds);
    return f1 + (f2 - f1) * x / seconds + bend * x * (seconds - x) / 2.0;
}

} // namespace sky_motion
