/*
 * Converts between Earth-centred Cartesian coordinates in kilometres and longitude, latitude and
 * altitude above the ellipsoid. Angles are in radians and altitudes in metres, except that
 * GeodeticToEcef takes its altitude in kilometres. The free functions do the geometry, and the
 * class methods apply them to the stored position, turning the longitude by Greenwich sidereal
 * time when a positive Julian date is given. The remaining methods keep the angles in range or
 * read them from XML attributes.
 */
#include "model/astro/GeodeticPosition.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/Xml.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
// Beyond this many steps of 2 pi a loop would take too long (or never end
// once the step is below the value's precision); jump instead.
constexpr double kMaxLoopSteps = 1000.0;

} // namespace

// Latitude and altitude depend on each other, so the latitude is found by iteration and the
// altitude follows from it. Each path returns true, even for NaN input.
bool EcefToGeodetic(double& longitude, double& latitude, double& altitudeM, double xKm, double yKm, double zKm)
{
    const double a = kEquatorialRadiusKm;
    const double e2 = kEccentricitySquared;
    const double r = std::sqrt(xKm * xKm + yKm * yKm);
    // r is never negative; a NaN r goes on to the iteration and stays NaN
    // rather than passing for a point on the axis.
    if (r == 0) {
        if (zKm == 0) {
            // The Earth's centre: the limit along the equatorial plane.
            longitude = 0;
            latitude = 0;
            altitudeM = -a * 1000.0;
            return true;
        }
        // On the polar axis.
        latitude = std::atan2(zKm, 0.0);
        // The latitude is plus or minus pi/2 here, so dividing by its sine gives the distance from
        // the centre on either side: z = -7000 counts as 7000 km.
        altitudeM = (zKm / std::sin(latitude) - kPolarRadiusKm) * 1000.0;
        longitude = 0;
        return true;
    }
    // This start value is already exact for a point on the ellipsoid's surface, so little is left
    // to correct at low altitudes.
    double phi = std::atan(zKm / ((1 - e2) * r));
    // The limit also ends the loop for NaN, where the convergence test never holds. The tolerance
    // of 1e-9 radians is about 6 mm on the ground.
    for (int pass = 0; pass < 10; ++pass) {
        const double s = std::sin(phi);
        const double c = std::cos(phi);
        // N, the radius of curvature in the prime vertical
        const double n = a / std::sqrt(1 - e2 * s * s);
        // At the true latitude with altitude h, numerator and denominator are sin phi and cos phi
        // times the same factor, n + h - e2 * n * c * c. Their quotient is then tan phi, and the
        // step leaves phi where it is.
        const double next = std::atan((zKm + e2 * n * s * s * s) / (r - e2 * n * c * c * c));
        const bool converged = std::fabs(phi - next) <= 1e-9;
        phi = next;
        if (converged)
            break;
    }
    // Computed again because the loop's values belong to the latitude before the last step.
    const double s = std::sin(phi);
    const double n = a / std::sqrt(1 - e2 * s * s);
    latitude = phi;
    altitudeM = (r / std::cos(phi) - n) * 1000.0;
    longitude = std::atan2(yKm, xKm);
    return true;
}

// Gets the latitude in one evaluation through the parametric latitude, without a loop.
void EcefToGeodeticClosedForm(double& longitude, double& latitude, double& altitudeM, double xKm, double yKm,
                              double zKm)
{
    const double a = kEquatorialRadiusKm;
    const double b = kPolarRadiusKm;
    const double e2 = kEccentricitySquared;
    const double r = std::sqrt(xKm * xKm + yKm * yKm);
    // Written as a negation so that a NaN r also goes to the iterative routine, along with points
    // on the axis, where the division by r below would fail.
    if (!(r > 0)) {
        EcefToGeodetic(longitude, latitude, altitudeM, xKm, yKm, zKm);
        return;
    }
    // Parametric latitude u: tan u = a z / (b r)
    const double tanU = (a * zKm) / (b * r);
    // Sine and cosine follow from the tangent alone; the cosine is positive because u lies between
    // -90 and 90 degrees.
    const double cosU = 1.0 / std::sqrt(1.0 + tanU * tanU);
    const double sinU = tanU * cosU;
    // tan lat = (z + e'^2 b sin^3 u) / (r - e^2 a cos^3 u), e'^2 = (a^2 - b^2) / b^2
    const double secondEccentricitySquared = (a * a - b * b) / (b * b);
    const double num = zKm + secondEccentricitySquared * b * sinU * sinU * sinU;
    const double den = r - e2 * a * cosU * cosU * cosU;
    const double hypotenuse = std::hypot(num, den);
    const double sinLat = num / hypotenuse;
    const double cosLat = den / hypotenuse;
    // N, the radius of curvature in the prime vertical
    const double n = a / std::sqrt(1 - e2 * sinLat * sinLat);
    latitude = std::atan2(num, den);
    altitudeM = (r / cosLat - n) * 1000.0;
    longitude = std::atan2(yKm, xKm);
}

void GeodeticToEcef(double longitude, double latitude, double altitudeKm, double& xKm, double& yKm, double& zKm)
{
    // e from the axis ratio; (b/a)^2 stands for 1 - e^2.
    static const double e = std::sin(std::acos(kAxisRatio));
    const double es = e * std::sin(latitude);
    const double n = kEquatorialRadiusKm / std::sqrt(1 - es * es);
    const double cosLat = std::cos(latitude);
    xKm = std::cos(longitude) * cosLat * (n + altitudeKm);
    yKm = std::sin(longitude) * cosLat * (n + altitudeKm);
    // The factor (b/a)^2 accounts for the flattening. At the pole with altitude 0, n is a^2/b, so
    // z comes out as b, the polar radius.
    zKm = (kAxisRatio * kAxisRatio * n + altitudeKm) * std::sin(latitude);
}

// Corrects by one turn at most, which is enough when the longitude starts within plus or minus pi
// and the step is no more than a full turn. 170 degrees plus 20 becomes -170.
void GeodeticPosition::AddLongitude(double radians)
{
    longitude_ += radians;
    if (longitude_ > kPi)
        longitude_ -= kTwoPi;
    else if (longitude_ < -kPi)
        longitude_ += kTwoPi;
}

void GeodeticPosition::AddLongitudeDeg(double degrees)
{
    AddLongitude(degrees * kDegreesToRadians);
}

// Stops at the pole only in the direction of the move: 88 degrees plus 5 gives 90, while a
// latitude already beyond a pole can move back without a jump.
void GeodeticPosition::AddLatitudeDeg(double degrees)
{
    const double change = degrees * kDegreesToRadians;
    latitude_ += change;
    if (change > 0 && latitude_ > kPi / 2)
        latitude_ = kPi / 2;
    else if (change < 0 && latitude_ < -kPi / 2)
        latitude_ = -kPi / 2;
}

// fmod removes any number of whole turns first, so one correction is enough afterwards: 550
// degrees becomes 190, then -170.
void GeodeticPosition::NormalizeLongitude()
{
    longitude_ = std::fmod(longitude_, kTwoPi);
    if (longitude_ > kPi)
        longitude_ -= kTwoPi;
    else if (longitude_ < -kPi)
        longitude_ += kTwoPi;
}

// Brings the longitude into the full turn that begins at startDeg, with both ends allowed. With a
// start of 0, -90 degrees becomes 270, and exactly 360 stays.
void GeodeticPosition::NormalizeLongitudeFrom(double startDeg)
{
    const double start = startDeg * kDegreesToRadians;
    // With an infinite start the loops below could run for ever, so such values leave the
    // longitude as it is.
    if (!std::isfinite(start) || !std::isfinite(longitude_))
        return;
    if (std::fabs(longitude_) > kTwoPi)
        longitude_ = std::fmod(longitude_, kTwoPi);
    if (longitude_ < start) {
        const double steps = std::ceil((start - longitude_) / kTwoPi);
        // The jump stops one turn short and leaves the last step to the loop, which tests the
        // actual value.
        if (steps > kMaxLoopSteps)
            longitude_ += (steps - 1) * kTwoPi;
        while (longitude_ < start)
            longitude_ += kTwoPi;
    }
    if (longitude_ > start + kTwoPi) {
        const double steps = std::ceil((longitude_ - start - kTwoPi) / kTwoPi);
        if (steps > kMaxLoopSteps)
            longitude_ -= (steps - 1) * kTwoPi;
        while (longitude_ > start + kTwoPi)
            longitude_ -= kTwoPi;
    }
}

// A Julian date of 0 or less means the coordinates already turn with the Earth. Otherwise the
// sidereal angle is taken off the longitude, the reverse of what ToCartesian adds.
bool GeodeticPosition::FromCartesian(double julianDate, double xKm, double yKm, double zKm)
{
    const bool result = EcefToGeodetic(longitude_, latitude_, altitude_, xKm, yKm, zKm);
    if (julianDate > 0)
        AddLongitude(-GreenwichMeanSiderealTime(julianDate));
    return result;
}

bool GeodeticPosition::FromCartesian(double julianDate, const double xyzKm[3])
{
    return FromCartesian(julianDate, xyzKm[0], xyzKm[1], xyzKm[2]);
}

// No sidereal angle is applied, so the coordinates must already be Earth-fixed.
void GeodeticPosition::FromEarthFixedClosedForm(const double xyzKm[3])
{
    EcefToGeodeticClosedForm(longitude_, latitude_, altitude_, xyzKm[0], xyzKm[1], xyzKm[2]);
}

void GeodeticPosition::ToCartesian(double julianDate, double& xKm, double& yKm, double& zKm) const
{
    const double gmst = julianDate > 0 ? GreenwichMeanSiderealTime(julianDate) : 0.0;
    // The summed longitude needs no normalising, since only its sine and cosine are used.
    GeodeticToEcef(longitude_ + gmst, latitude_, altitude_ / 1000.0, xKm, yKm, zKm);
}

void GeodeticPosition::ToCartesian(double julianDate, double xyzKm[3]) const
{
    ToCartesian(julianDate, xyzKm[0], xyzKm[1], xyzKm[2]);
}

bool GeodeticPosition::ReadLongitudeDeg(const pugi::xml_node& element, const char* name, double defaultDeg)
{
    // Starts as the default and is stored whatever the lookup returns, so the old longitude is
    // replaced in either case.
    double value = defaultDeg;
    const bool present = GetAttributeDouble(element, name, value);
    SetLongitudeDeg(value);
    return present;
}

bool GeodeticPosition::ReadLatitudeDeg(const pugi::xml_node& element, const char* name, double defaultDeg)
{
    double value = defaultDeg;
    const bool present = GetAttributeDouble(element, name, value);
    SetLatitudeDeg(value);
    return present;
}

bool GeodeticPosition::ReadAltitude(const pugi::xml_node& element, const char* name, double defaultM)
{
    double value = defaultM;
    const bool present = GetAttributeDouble(element, name, value);
    SetAltitude(value);
    return present;
}
