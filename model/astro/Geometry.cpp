/*
 * Computes angles, directions and distances between places on and above the Earth, and a few
 * colour variations. Look angles start from Earth-fixed kilometres, turned into the observer's
 * local axes; the footprint and great-circle functions work instead on a sphere and in radians.
 * SphericalDestination, SphericalBearing and SphericalCircleCrossing share one convention,
 * bearings counted from north towards west, so the bearing returned by one can be passed to
 * another as it is. Nothing is kept between calls except what a caller holds in an ObserverFrame.
 */
#include "model/astro/Geometry.h"

#include "model/core/Numbers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kEpsilon = 2.220446049250313e-16;  // 2^-52
constexpr double kEarthRadiusM = 6378.137 * 1000.0;
constexpr double kMaxLoopSteps = 1000.0;

} // namespace

// fmod keeps the sign and leaves less than one turn, so a single correction is enough: -190
// becomes 170, and -180 moves to 180 because only the upper end belongs to the range.
double NormalizeDegrees180(double degrees)
{
    double x = std::fmod(degrees, 360.0);
    if (x <= -180.0)
        x += 360.0;
    else if (x > 180.0)
        x -= 360.0;
    return x;
}

double NormalizeDegrees180InPlace(double& degrees)
{
    degrees = NormalizeDegrees180(degrees);
    return degrees;
}

double NormalizeDegrees180At(double* degrees)
{
    return NormalizeDegrees180InPlace(*degrees);
}

void WrapDegreesAbove(double& degrees, double referenceDeg)
{
    if (!std::isfinite(degrees) || !std::isfinite(referenceDeg))
        return;
    if (std::fabs(degrees) > 360.0)
        degrees = std::fmod(degrees, 360.0);
    if (referenceDeg > degrees) {
        const double steps = std::ceil((referenceDeg - degrees) / 360.0);
        // A distant reference is approached in one jump that leaves the last turn to the loop:
        // from 0 to reference 720000, steps is 2000, the jump reaches 719640 and the loop adds
        // 360.
        if (steps > kMaxLoopSteps)
            degrees += (steps - 1) * 360.0;
        while (referenceDeg > degrees)
            degrees += 360.0;
    }
    if (degrees > referenceDeg + 360.0) {
        const double steps = std::ceil((degrees - referenceDeg - 360.0) / 360.0);
        if (steps > kMaxLoopSteps)
            degrees -= (steps - 1) * 360.0;
        while (degrees > referenceDeg + 360.0)
            degrees -= 360.0;
    }
}

void NormalizeRadiansPi(double& radians)
{
    radians = std::fmod(radians, kTwoPi);
    if (radians <= -kPi)
        radians += kTwoPi;
    else if (radians > kPi)
        radians -= kTwoPi;
}

double DegreesReadingBackTo(double radians)
{
    const double guess = radians * kRadiansToDegrees;
    if (!std::isfinite(guess))
        return guess;
    // The product itself first: a neighbour replaces it only with a shorter
    // text (0 stays 0, not the -0 next to it).
    double best = guess;
    size_t bestLength = guess * kDegreesToRadians == radians ? FormatDoubleExact(guess).size() : SIZE_MAX;
    double candidate = guess;
    for (int step = 0; step < 4; ++step)
        candidate = std::nextafter(candidate, -INFINITY);
    // Walks from four doubles below the product to four above. The strict length comparison keeps
    // the product on a tie, and the lower of two equally short neighbours.
    for (int step = 0; step <= 8; ++step, candidate = std::nextafter(candidate, INFINITY)) {
        if (candidate * kDegreesToRadians != radians)
            continue;
        const size_t length = FormatDoubleExact(candidate).size();
        if (length < bestLength) {
            best = candidate;
            bestLength = length;
        }
    }
    return best;
}

double AtmosphericRefraction(double elevationDeg)
{
    double h = elevationDeg;
    if (h < 0)
        h = 0;
    // Just above this limit the tangent's argument passes 90 degrees (89.9 + 10.3 / 95.01 is about
    // 90.008), where the tangent and with it the refraction would turn negative.
    if (h > 89.89)
        return 0.0;
    // arc-minutes -> degrees, the tangent's argument in degrees
    return 1.02 / (60.0 * std::tan((h + 10.3 / (h + 5.11)) * kDegreesToRadians)) * 1.039965727341965;
}

ObserverFrame::ObserverFrame(const GeodeticPosition& observer)
    : position(observer), sinLatitude(std::sin(observer.GetLatitude())),
      cosLatitude(std::cos(observer.GetLatitude())), sinLongitude(std::sin(observer.GetLongitude())),
      cosLongitude(std::cos(observer.GetLongitude()))
{
    observer.ToCartesian(0, earthFixedKm);
}

void ComputeLookAnglesEarthFixed(const ObserverFrame& observer, const double targetKm[3], double& elevationDeg,
                                 double& azimuthDeg, bool refraction)
{
    const double dx = targetKm[0] - observer.earthFixedKm[0];
    const double dy = targetKm[1] - observer.earthFixedKm[1];
    const double dz = targetKm[2] - observer.earthFixedKm[2];
    const double sinLon = observer.sinLongitude, cosLon = observer.cosLongitude;
    const double sinLat = observer.sinLatitude, cosLat = observer.cosLatitude;
    // topocentric east, south, up
    const double horizontal = dx * cosLon + dy * sinLon;
    const double east = dy * cosLon - dx * sinLon;
    const double south = horizontal * sinLat - dz * cosLat;
    const double up = horizontal * cosLat + dz * sinLat;
    const double zenith = std::atan2(std::sqrt(east * east + south * south), up);
    elevationDeg = 90.0 - zenith * kRadiansToDegrees;
    // atan2(east, south) counts from south towards east; subtracting it from 180 counts from north
    // instead: due east is 180 - 90 = 90, due west 180 + 90 = 270.
    azimuthDeg = 180.0 - std::atan2(east, south) * kRadiansToDegrees;
    if (refraction)
        elevationDeg += AtmosphericRefraction(elevationDeg);
}

void ComputeLookAngles(const GeodeticPosition& observer, const GeodeticPosition& target, double& elevationDeg,
                       double& azimuthDeg, bool refraction)
{
    double targetKm[3];
    target.ToCartesian(0, targetKm);
    ComputeLookAnglesEarthFixed(ObserverFrame(observer), targetKm, elevationDeg, azimuthDeg, refraction);
}

double FootprintHalfAngle(double altitudeM, double minElevationRad, bool refraction)
{
    double e = minElevationRad;
    // Refraction lifts an object into view, so a lower geometric elevation is enough and the area
    // grows: at the horizon e drops to about -0.502 degrees.
    if (refraction)
        e -= AtmosphericRefraction(e * kRadiansToDegrees) * kDegreesToRadians;
    // At 35786 km and e = 0 the cosine is 1 / 6.611 and the half-angle about 81.3 degrees; a
    // minimum elevation of 10 degrees shrinks it to about 71.4.
    return std::acos(std::cos(e) / (1.0 + altitudeM / kEarthRadiusM)) - e;
}

double FootprintHalfAngleAtHorizon(double altitudeM, bool refraction)
{
    return FootprintHalfAngle(altitudeM, 0.0, refraction);
}

double GreatCircleAngle(double lat1, double lon1, double lat2, double lon2)
{
    const double c = std::cos(lon1 - lon2) * std::cos(lat2) * std::cos(lat1) + std::sin(lat1) * std::sin(lat2);
    return c >= 1.0 ? 0.0 : std::acos(c);
}

void SphericalDestination(double lon1, double lat1, double distance, double bearing, double& lon2, double& lat2)
{
    // Doubles near pi / 2 lie much farther apart than 1e-25, so only the exact pole values take
    // this path. There the bearing itself serves as the new longitude.
    const bool northPole = std::fabs(lat1 - kPi / 2) < 1e-25;
    const bool southPole = std::fabs(lat1 + kPi / 2) < 1e-25;
    if (northPole || southPole) {
        lon2 = bearing;
        lat2 = northPole ? kPi / 2 - distance : distance - kPi / 2;
        return;
    }
    const double sinLat2 = std::cos(lat1) * std::sin(distance) * std::cos(bearing) + std::sin(lat1) * std::cos(distance);
    lat2 = std::asin(std::clamp(sinLat2, -1.0, 1.0));
    const auto wrapOnce = [](double lon) {
        if (lon > kPi)
            return lon - kTwoPi;
        if (lon < -kPi)
            return lon + kTwoPi;
        return lon;
    };
    // The destination is a pole, where longitude is undefined. It is set a quarter turn from lon1,
    // westward for small bearings and eastward for large ones; bearings in between go on to the
    // general formula.
    if (lat2 >= kPi / 2) {
        if (bearing < kPi / 4) {
            lon2 = wrapOnce(lon1 - kPi / 2);
            return;
        }
        if (bearing > 3 * kPi / 4) {
            lon2 = wrapOnce(lon1 + kPi / 2);
            return;
        }
    } else if (lat2 <= -kPi / 2) {
        if (bearing <= kPi / 4) {
            lon2 = wrapOnce(lon1 - kPi / 2);
            return;
        }
        if (bearing >= 3 * kPi / 4) {
            lon2 = wrapOnce(lon1 + kPi / 2);
            return;
        }
    }
    const double dLon = std::atan2(std::cos(lat1) * std::sin(distance) * std::sin(bearing),
                                   std::cos(distance) - std::sin(lat2) * std::sin(lat1));
    // dLon is positive towards the west, hence subtracted. Adding 3 pi keeps fmod's argument
    // positive for lon1 within [-pi, pi]: 20 degrees west of -170 is -190 + 540 = 350, less 180
    // gives 170.
    lon2 = std::fmod(lon1 - dLon + 3 * kPi, kTwoPi) - kPi;
}

double SphericalBearing(double lon1, double lat1, double lon2, double lat2, double distance)
{
    const double denominator = std::cos(lat1) * std::sin(distance);
    // From a pole or over a zero distance the quotient below has no meaning; the result is then
    // south (pi) for a northern start, otherwise north (2 pi).
    if (std::fabs(denominator) < kEpsilon)
        return lat1 > 0 ? kPi : kTwoPi;
    const double q = (std::sin(lat2) - std::sin(lat1) * std::cos(distance)) / denominator;
    const double g = q >= 1.0 ? 0.0 : (q <= -1.0 ? kPi : std::acos(q));
    // acos gives only the angle from north, so the longitude difference decides the side. On the
    // equator a point 10 degrees east gets 2 pi - pi / 2 = 3 pi / 2; a point due north gets 2 pi,
    // not 0.
    return std::sin(lon2 - lon1) >= 0 ? kTwoPi - g : g;
}

bool SphericalCircleCrossing(double referenceBearing, double centerLon, double centerLat, double radius,
                             double meridianLon, double& latitude)
{
    const double delta = centerLon - meridianLon;
    const double cosDelta = std::cos(delta);
    const double sinDelta = std::sin(delta);
    const double cosR = std::cos(radius);
    double result;
    // The general solution divides by the sine of the centre latitude, so an equatorial centre is
    // solved apart, from cos(latitude) = cosR / cosDelta, with the hemisphere taken from the
    // reference bearing.
    if (std::fabs(centerLat) <= kEpsilon) {
        result = std::acos(cosR / cosDelta);
        if (std::cos(referenceBearing) < 0)
            result = -result;
    } else if (std::fabs(centerLat - kPi / 2) <= kEpsilon) {
        result = kPi / 2 - radius;
    } else if (std::fabs(centerLat + kPi / 2) <= kEpsilon) {
        result = radius - kPi / 2;
    } else {
        const double sinC = std::sin(centerLat);
        const double cosC = std::cos(centerLat);
        // a X^2 + b X + c = 0 with X = cos(latitude) on the meridian
        const double a = cosC * cosC * cosDelta * cosDelta + sinC * sinC;
        const double b = -2.0 * cosR * cosC * cosDelta;
        const double c = cosR * cosR - sinC * sinC;
        const double discriminant = b * b - 4.0 * a * c;
        if (!(discriminant >= 0))
            return false;
        const double root = std::sqrt(discriminant);
        const double xs[2] = {(-b - root) / (2.0 * a), (-b + root) / (2.0 * a)};
        double ys[2], gaps[2];
        for (int i = 0; i < 2; ++i) {
            ys[i] = (cosR - xs[i] * cosC * cosDelta) / sinC;
            double bearing = std::atan2(xs[i] * sinDelta, ys[i] * cosC - xs[i] * sinC * cosDelta);
            // within pi of the reference, by whole turns
            bearing += kTwoPi * std::round((referenceBearing - bearing) / kTwoPi);
            gaps[i] = std::fabs(bearing - referenceBearing);
        }
        // xs[0] is the smaller root and wins a tie
        const int pick = gaps[1] < gaps[0] ? 1 : 0;
        // atan2 keeps the sign of X, so a crossing beyond a pole comes out with a magnitude above
        // pi / 2.
        result = std::atan2(ys[pick], xs[pick]);
    }
    // The equatorial acos gives NaN when the circle misses the meridian, which is caught here
    // before latitude is written.
    if (!std::isfinite(result))
        return false;
    latitude = result;
    return true;
}

double PointDistance(const double p1[3], const double p2[3])
{
    const double dx = p1[0] - p2[0];
    const double dy = p1[1] - p2[1];
    const double dz = p1[2] - p2[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double RelativeRangeRate(const double p1[3], const double p2[3], const double v1[3], const double v2[3])
{
    double dot = 0;
    for (int i = 0; i < 3; ++i)
        dot += (v1[i] - v2[i]) * (p1[i] - p2[i]);
    return dot / PointDistance(p1, p2);
}

ColorRef DarkenColor(ColorRef c)
{
    return MakeColor(std::max(ColorRed(c) - 50, 0), std::max(ColorGreen(c) - 50, 0), std::max(ColorBlue(c) - 50, 0));
}

ColorRef LightenColor(ColorRef c)
{
    return MakeColor(std::min(ColorRed(c) + 50, 255), std::min(ColorGreen(c) + 50, 255),
                     std::min(ColorBlue(c) + 50, 255));
}

ColorRef ClampColor(ColorRef c)
{
    return MakeColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

ColorRef OffsetColor(ColorRef c)
{
    const int r = ColorRed(c), g = ColorGreen(c), b = ColorBlue(c);
    const int sum = r + g + b;
    // Takes about 50 off the sum in proportion to the channels, which keeps the hue: (200, 100, 0)
    // becomes (167, 84, 0). Darker colours would fall to black, so they are raised: (10, 10, 10)
    // becomes (26, 26, 26).
    if (sum > 50)
        return MakeColor(r - r * 50 / sum, g - g * 50 / sum, b - b * 50 / sum);
    if (sum >= 1)
        return MakeColor(r + r * 50 / sum, g + g * 50 / sum, b + b * 50 / sum);
    return MakeColor(16, 16, 16);
}

int ColorLuminance(ColorRef c)
{
    return (299 * ColorRed(c) + 587 * ColorGreen(c) + 114 * ColorBlue(c)) / 1000;
}

ColorRef ContrastTextColor(ColorRef c)
{
    return (ColorLuminance(c) & 0x80) ? 0x000000 : 0xFFFFFF;
}
