#pragma once
// Angle arithmetic, refraction, look angles, spherical trigonometry for
// footprints, vector measures and colour arithmetic.
//
// Free functions without state; any thread may call them. Angles are degrees
// unless a name or comment says radians.

#include "model/astro/GeodeticPosition.h"

#include <cstdint>

// --- Rounding and angle normalisation ---------------------------------------


// Degrees into (-180, 180]: fmod by 360, then <= -180 gets +360, > 180 -360.
double NormalizeDegrees180(double degrees);
// The same on a stored value, which is replaced and returned.
double NormalizeDegrees180InPlace(double& degrees);
double NormalizeDegrees180At(double* degrees);
// Into [reference, reference + 360] degrees: when |x| > 360 first fmod by
// 360, then 360 added while reference > x, subtracted while x > reference +
// 360. Values that are not finite are left alone.
void WrapDegreesAbove(double& degrees, double referenceDeg);
// Radians: fmod by 2 pi, then <= -pi gets +2 pi, > pi gets -2 pi.
void NormalizeRadiansPi(double& radians);
// The degrees whose conversion back (degrees x pi/180, as the readers of
// documents and settings do) gives exactly these radians. The plain product
// radians x 180/pi is sometimes an ulp off; of the doubles within four ulps
// of it that read back exactly, the one with the shortest text
// (FormatDoubleExact) wins, so documents stay readable, the product itself
// on a tie. The plain product when none does or it is not finite.
double DegreesReadingBackTo(double radians);

// --- Refraction and look angles ---------------------------------------------

// Refraction (degrees) at an apparent elevation h (degrees): Saemundsson's
// 1.02 / tan(h + 10.3 / (h + 5.11)) arc-minutes (Meeus, Astronomical
// Algorithms, eq. 16.4) scaled by 1.039965727341965; h below 0 counts as 0,
// above 89.89 the result is 0. 0.502 degrees at the horizon.
double AtmosphericRefraction(double elevationDeg);

// Elevation and azimuth (degrees; azimuth 0 north, 90 east, 0-360) of a
// target seen from an observer, both geodetic, through their Earth-fixed
// positions and the observer's east-south-up frame. With refraction the
// elevation is raised by AtmosphericRefraction(elevation).
void ComputeLookAngles(const GeodeticPosition& observer, const GeodeticPosition& target, double& elevationDeg,
                       double& azimuthDeg, bool refraction);

// An observer's Earth-fixed position (km) and the sines and cosines of its
// geodetic latitude and longitude: what every look angle from that observer
// needs, computed once for the many samples of a search. A value; implicit
// from the position so that callers holding only the position still fit.
struct ObserverFrame {
    ObserverFrame(const GeodeticPosition& observer); // NOLINT: implicit on purpose
    GeodeticPosition position;
    double earthFixedKm[3];
    double sinLatitude, cosLatitude, sinLongitude, cosLongitude;
};

// ComputeLookAngles for a target given by its Earth-fixed position (km),
// without converting it to geodetic coordinates and back; the same
// arithmetic, so the same values to the last bit.
void ComputeLookAnglesEarthFixed(const ObserverFrame& observer, const double targetKm[3], double& elevationDeg,
                                 double& azimuthDeg, bool refraction);

// --- Spherical trigonometry (radians; Earth radius 6378.137 km) -------------
// Bearings in this family run from north towards the west: an eastward
// direction has a bearing above pi.

// Earth-central half-angle (radians) of the area from which an object at an
// altitude (metres) is seen at least minElevation (radians) high:
// acos(cos e / (1 + altitude / R)) - e; with refraction e is first lowered by
// the refraction at e.
double FootprintHalfAngle(double altitudeM, double minElevationRad, bool refraction);
double FootprintHalfAngleAtHorizon(double altitudeM, bool refraction);

// Central angle between two points (spherical law of cosines), 0 when the
// cosine reaches 1.
double GreatCircleAngle(double lat1, double lon1, double lat2, double lon2);

// The point at central angle distance and bearing from (lon1, lat1). The sine
// of the new latitude is limited to [-1, 1] against rounding.
void SphericalDestination(double lon1, double lat1, double distance, double bearing, double& lon2, double& lat2);

// Bearing in [0, 2 pi] from point 1 to point 2, given their central angle.
double SphericalBearing(double lon1, double lat1, double lon2, double lat2, double distance);

// Latitude (radians) at which the circle of angular radius around the centre
// crosses the meridian; of two crossings the one whose bearing from the
// centre is nearer to referenceBearing. False, latitude unchanged, when the
// circle does not reach the meridian.
bool SphericalCircleCrossing(double referenceBearing, double centerLon, double centerLat, double radius,
                             double meridianLon, double& latitude);

// --- Vector measures (km, km/s) ---------------------------------------------

double PointDistance(const double p1[3], const double p2[3]);
// Rate of change of the distance between two moving points (km/s):
// ((v1 - v2) . (p1 - p2)) / |p1 - p2|.
double RelativeRangeRate(const double p1[3], const double p2[3], const double v1[3], const double v2[3]);

// --- Colours: 32-bit COLORREF layout 0x00BBGGRR -----------------------------

using ColorRef = uint32_t;

constexpr ColorRef MakeColor(int red, int green, int blue)
{
    return static_cast<ColorRef>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int ColorRed(ColorRef c) { return static_cast<int>(c & 0xFF); }
constexpr int ColorGreen(ColorRef c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int ColorBlue(ColorRef c) { return static_cast<int>((c >> 16) & 0xFF); }

// Each channel lowered by 50, not below 0.
ColorRef DarkenColor(ColorRef c);
// Each channel raised by 50, not above 255.
ColorRef LightenColor(ColorRef c);
// The three channels unchanged (the unused top byte cleared).
ColorRef ClampColor(ColorRef c);
// A visibly different shade: with sum = R + G + B, above 50 each channel k
// becomes k - k * 50 / sum, from 1 to 50 k + k * 50 / sum; black gives (16,
// 16, 16).
ColorRef OffsetColor(ColorRef c);
// (299 R + 587 G + 114 B) / 1000, integer.
int ColorLuminance(ColorRef c);
// Black on colours of luminance 128 and above, else white.
ColorRef ContrastTextColor(ColorRef c);
