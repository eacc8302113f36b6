// Angle arithmetic, refraction, look angles, spherical trigonometry, vector
// measures and colours (the angle texts and text helpers of model/core are
// tested in tests/model/core).

#include "model/astro/Geometry.h"
#include "model/core/Numbers.h"

#include "astro_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Angular gap between two directions, radians in [0, pi].
double AngleGap(double a, double b)
{
    // std::remainder rounds the quotient to the nearest integer, so the difference lands in [-pi,
    // pi] and fabs folds it. Directions of 359 and 1 degrees are thus 2 degrees apart, not 358,
    // and a bearing of 2 pi counts as equal to 0.
    return std::fabs(std::remainder(a - b, 2 * kPi));
}

} // namespace

// --- Rounding and normalisation -------------------------------------------------

TEST(Angles, RoundToIntHalvesAwayFromZero)
{
    struct Case {
        double x;
        int want;
    };
    // Results saturate at the int limits and NaN gives 0. 2147483646.5 is a half and goes away
    // from zero to 2147483647, which is INT_MAX itself, so that row checks the rounding right at
    // the limit and not the clamp.
    const Case cases[] = {{2.5, 3},       {-2.5, -3},           {2.4999, 2},   {-2.4999, -2},
                          {0.5, 1},       {-0.5, -1},           {0.0, 0},      {1e10, INT_MAX},
                          {-1e10, INT_MIN}, {2147483646.5, INT_MAX}, {kNaN, 0}, {-2147483647.5, INT_MIN}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundToInt(c.x), c.want) << "x " << c.x;
}

TEST(Angles, Normalisation)
{
    struct Case {
        double in, want;
    };
    // The range is half open, (-180, 180]: -180 comes back as 180, 540 - 360 gives 180, and -190 +
    // 360 gives 170. Whole turns leave the fraction alone, as in -720.5 + 720 = -0.5.
    const Case degrees180[] = {{180, 180}, {-180, 180}, {540, 180}, {-190, 170}, {190, -170}, {0, 0}, {-720.5, -0.5}};
    for (const auto& c : degrees180) {
        EXPECT_DOUBLE_EQ(NormalizeDegrees180(c.in), c.want) << "in " << c.in;
        double stored = c.in;
        // The by-value, reference and pointer forms must agree. The last two also return the value
        // they store, so both the result and the variable are checked.
        EXPECT_DOUBLE_EQ(NormalizeDegrees180InPlace(stored), c.want);
        EXPECT_DOUBLE_EQ(stored, c.want);
        // The call above has already normalised the variable, so it is loaded again to give the
        // pointer form the raw angle.
        stored = c.in;
        EXPECT_DOUBLE_EQ(NormalizeDegrees180At(&stored), c.want);
        EXPECT_DOUBLE_EQ(stored, c.want);
    }

    struct WrapCase {
        double x, reference, want;
    };
    // The result differs from x by whole turns and lies at or above the reference, less than 360
    // beyond it. For 725 and -180 that is 725 - 720 = 5; for -350 and 100 it is -350 + 720 = 370.
    // The reference itself is inside the range, so 0 with reference 360 gives 360.
    const WrapCase wraps[] = {{10, 0, 10},     {-10, 0, 350},   {725, -180, 5},  {370, 0, 10},
                              {0, 360, 360},   {0, 0, 0},       {-350, 100, 370}, {900, -720, -540}};
    for (const auto& c : wraps) {
        double x = c.x;
        WrapDegreesAbove(x, c.reference);
        EXPECT_DOUBLE_EQ(x, c.want) << "x " << c.x << " reference " << c.reference;
    }
    double far = 10;
    // Stepping from 10 by 360 would take about 2.8e14 additions. Doubles near 1e17 are 16 apart,
    // so the exact angle is lost there and only the lower bound can be tested.
    WrapDegreesAbove(far, 1e17);  // must not loop for ever
    EXPECT_GE(far, 1e17);
    double nan = kNaN;
    // NaN fails every ordered comparison, so it has to pass through as NaN instead of trapping a
    // loop or turning into a plausible angle.
    WrapDegreesAbove(nan, 0);
    EXPECT_TRUE(std::isnan(nan));

    // Same half-open rule as for degrees: -pi becomes pi. The tolerance is needed because 2 pi has
    // no exact double, so adding or taking away a turn rounds.
    const Case radians[] = {{1.5 * kPi, -0.5 * kPi}, {-kPi, kPi}, {kPi, kPi}, {-1.5 * kPi, 0.5 * kPi}, {7.0, 7.0 - 2 * kPi}};
    for (const auto& c : radians) {
        double x = c.in;
        NormalizeRadiansPi(x);
        EXPECT_NEAR(x, c.want, 1e-12) << "in " << c.in;
    }
}

// --- Degrees read back ------------------------------------------------------------

// Degrees typed by a user, turned into radians as the readers do, come back
// as the same short text; every result reads back to the same radians.
TEST(Angles, DegreesReadingBackToTheSameRadians)
{
    // Multiplying by pi / 180 rounds, so several neighbouring degree values can give the same
    // radians. The function has to pick the one with the short text the user typed, not just any
    // that fits.
    for (const double typed : {45.0, 12.5, -0.1278, 139.69, 51.5074, -33.87, 0.1, 179.9999, -180.0, 89.99, 1e-7}) {
        const double radians = typed * (std::numbers::pi / 180.0);
        const double degrees = DegreesReadingBackTo(radians);
        // Exact equality holds only if the factor is formed first, as in the parentheses.
        // Computing typed * pi / 180 from left to right may round differently in the last bit.
        EXPECT_EQ(degrees * (std::numbers::pi / 180.0), radians) << typed;
        EXPECT_EQ(FormatDoubleExact(degrees), FormatDoubleExact(typed)) << typed;
    }
    // Radians no typed text gave: the result still reads back exactly.
    for (const double radians : {0.123456789012345, -2.5, 3.0e-9, 1.0}) {
        EXPECT_EQ(DegreesReadingBackTo(radians) * (std::numbers::pi / 180.0), radians) << radians;
    }
    // The texts are compared because -0.0 == 0.0 is true for doubles, so a numeric check could not
    // tell the two zeros apart.
    EXPECT_EQ(FormatDoubleExact(DegreesReadingBackTo(0.0)), "0") << "not the -0 next to it";
    EXPECT_TRUE(std::isnan(DegreesReadingBackTo(NAN)));
    EXPECT_EQ(DegreesReadingBackTo(INFINITY), INFINITY);
}

// --- Refraction and look angles ---------------------------------------------------

TEST(LookAngles, Refraction)
{
    // 1.02 / tan(10.3 / 5.11 degrees) arc-minutes x 1.039965727341965 at the horizon.
    EXPECT_NEAR(AtmosphericRefraction(0), 0.5023, 1e-4);
    EXPECT_EQ(AtmosphericRefraction(-5), AtmosphericRefraction(0)) << "below the horizon counts as 0";
    // From 89.9 degrees up the result is exactly 0. The formula adds 10.3 / (89.9 + 5.11) = 0.108
    // to the elevation, giving 90.008 degrees, where the tangent is negative and the refraction
    // would be too. At 89.89 the sum is 89.998, still short of 90.
    EXPECT_EQ(AtmosphericRefraction(89.9), 0.0);
    EXPECT_GT(AtmosphericRefraction(89.89), 0.0);
    // Saemundsson at 45 degrees: 1.02 / tan(45.2055 deg) = 1.0127' before the scale.
    EXPECT_NEAR(AtmosphericRefraction(45), 1.0127 / 60 * 1.039965727341965, 1e-5);
    EXPECT_GT(AtmosphericRefraction(10), AtmosphericRefraction(20));
}

TEST(LookAngles, DirectionsFromAnObserver)
{
    const GeodeticPosition observer = Deg(10, 45, 100);
    struct Case {
        GeodeticPosition target;
        double wantElevation, wantAzimuth;  // degrees; NaN azimuth: not checked
        double tolerance;                   // degrees
        const char* what;
    };
    // A NaN expectation switches that check off. Straight overhead there is no meaningful azimuth,
    // and for the northern and southern targets on the same meridian only the direction is of
    // interest.
    const Case cases[] = {
        {Deg(10, 45, 400000), 90, kNaN, 1e-9, "straight above"},
        {Deg(10, 46, 500000), kNaN, 0, 1e-6, "due north"},
        {Deg(10, 44, 500000), kNaN, 180, 1e-6, "due south"},
        {Deg(10, -45, 100), kNaN, 180, 1e-6, "far south, below the horizon"},
    };
    for (const auto& c : cases) {
        double elevation = 0, azimuth = 0;
        ComputeLookAngles(observer, c.target, elevation, azimuth, false);
        if (!std::isnan(c.wantElevation)) {
            EXPECT_NEAR(elevation, c.wantElevation, c.tolerance) << c.what << ": elevation";
        }
        if (!std::isnan(c.wantAzimuth)) {
            // The gap is taken round the circle because due north may come out just above 0 or
            // just below 360 degrees, and a plain difference would then be almost a full turn.
            EXPECT_NEAR(AngleGap(azimuth * kDegreesToRadians, c.wantAzimuth * kDegreesToRadians), 0,
                        c.tolerance * kDegreesToRadians)
                << c.what << ": azimuth want " << c.wantAzimuth << " got " << azimuth;
        }
        EXPECT_GE(azimuth, 0) << c.what;
        EXPECT_LE(azimuth, 360) << c.what;
    }
    // East and west on the equator; an object on the horizon's far side is below it.
    double elevation = 0, azimuth = 0;
    // Azimuth runs clockwise from north, so east is 90 and west is 270. The bearings of the
    // spherical functions further down run the other way.
    ComputeLookAngles(Deg(0, 0), Deg(1, 0, 300000), elevation, azimuth, false);
    EXPECT_NEAR(azimuth, 90, 1e-9);
    ComputeLookAngles(Deg(0, 0), Deg(-1, 0, 300000), elevation, azimuth, false);
    EXPECT_NEAR(azimuth, 270, 1e-9);
    // The equator is a circle, and a chord dips below the tangent by half the arc it spans: 30 / 2
    // = 15 degrees.
    ComputeLookAngles(Deg(0, 0), Deg(30, 0, 0), elevation, azimuth, false);
    EXPECT_NEAR(elevation, -15, 0.1) << "30 degrees round the equator lies about 15 degrees down";

    // A satellite 1000 km up, 25 degrees of arc away, with and without refraction.
    double plain = 0, refracted = 0;
    // The satellite stands about 5.7 degrees above the horizon, where refraction lifts it by
    // roughly 0.15 degrees. The difference must match the refraction of the plain elevation, so
    // the correction is looked up from the true angle, not from the refracted one.
    ComputeLookAngles(Deg(0, 0), Deg(25, 0, 1e6), plain, azimuth, false);
    ComputeLookAngles(Deg(0, 0), Deg(25, 0, 1e6), refracted, azimuth, true);
    EXPECT_NEAR(refracted - plain, AtmosphericRefraction(plain), 1e-12);
}

// --- Spherical trigonometry ---------------------------------------------------------

TEST(Spherical, FootprintHalfAngle)
{
    // Geostationary altitude seen down to the horizon: acos(R / (R + h)), 81.3 degrees.
    const double geo = FootprintHalfAngleAtHorizon(35786e3, false);
    EXPECT_NEAR(geo * kRadiansToDegrees, 81.30, 0.01);
    EXPECT_EQ(FootprintHalfAngle(0, 0, false), 0.0);
    const double e = 10 * kDegreesToRadians;
    // The triangle of earth centre, observer and satellite, solved for the angle at the centre.
    // With 400 km and 10 degrees the ratio is 0.9848 / 1.0627 = 0.9267, its arc cosine 22.1
    // degrees, and less the elevation about 12.1 degrees remain.
    const double want = std::acos(std::cos(e) / (1 + 400e3 / 6378137.0)) - e;
    EXPECT_NEAR(FootprintHalfAngle(400e3, e, false), want, 1e-15);
    // Refraction lowers the elevation limit, so the footprint grows.
    EXPECT_GT(FootprintHalfAngle(400e3, e, true), FootprintHalfAngle(400e3, e, false));
    EXPECT_GT(FootprintHalfAngleAtHorizon(400e3, true), FootprintHalfAngleAtHorizon(400e3, false));
}

TEST(Spherical, GreatCircleAngle)
{
    // Latitude comes before longitude here, while SphericalDestination and SphericalBearing take
    // longitude first. All of them are plain doubles, so the compiler will not notice a swap.
    EXPECT_EQ(GreatCircleAngle(0.3, 0.2, 0.3, 0.2), 0.0);
    EXPECT_NEAR(GreatCircleAngle(0, 0, 0, kPi / 2), kPi / 2, 1e-15);
    // Opposite points get a wider tolerance because near -1 an arc cosine turns an error of 1e-16
    // into about 1.5e-8 radians.
    EXPECT_NEAR(GreatCircleAngle(0.5, 0.1, -0.5, 0.1 + kPi), kPi, 1e-7);
    EXPECT_NEAR(GreatCircleAngle(kPi / 2, 0, 0, 1), kPi / 2, 1e-15);
}

TEST(Spherical, DestinationAndBearingAgree)
{
    // Bearings run from north towards the west.
    double lon = 0, lat = 0;
    SphericalDestination(0, 0, 0.5, kPi / 2, lon, lat);
    EXPECT_NEAR(lon, -0.5, 1e-15) << "bearing pi/2 is west";
    EXPECT_NEAR(lat, 0, 1e-15);
    SphericalDestination(0, 0, 0.5, 3 * kPi / 2, lon, lat);
    EXPECT_NEAR(lon, 0.5, 1e-15) << "bearing 3 pi/2 is east";

    // Each destination is checked twice: its great-circle distance from the start must be d, and
    // the bearing computed back must be the one put in. The starts stay off the poles, where a
    // bearing has another meaning, but from latitude 1.4 with d = 1.3 a path can run past the
    // pole.
    for (double lat1 = -1.4; lat1 <= 1.4; lat1 += 0.35) {
        for (double bearing = 0.1; bearing < 2 * kPi; bearing += 0.5) {
            for (const double d : {0.01, 0.4, 1.3}) {
                SphericalDestination(0.7, lat1, d, bearing, lon, lat);
                ASSERT_NEAR(GreatCircleAngle(lat1, 0.7, lat, lon), d, 1e-9) << lat1 << " " << bearing << " " << d;
                const double back = SphericalBearing(0.7, lat1, lon, lat, d);
                ASSERT_LE(AngleGap(back, bearing), 1e-7)
                    << "lat1 " << lat1 << " bearing " << bearing << " d " << d << ": got " << back;
                ASSERT_GE(lon, -kPi);
                ASSERT_LE(lon, kPi);
            }
        }
    }
}

TEST(Spherical, DestinationAtAndThroughThePoles)
{
    double lon = 0, lat = 0;
    SphericalDestination(0.2, kPi / 2, 0.3, 1.0, lon, lat);
    // The starting longitude 0.2 has no influence, since all meridians meet at the pole; the
    // bearing picks the meridian to go down.
    EXPECT_EQ(lon, 1.0) << "from the north pole the bearing is the longitude";
    EXPECT_DOUBLE_EQ(lat, kPi / 2 - 0.3);
    SphericalDestination(0.2, -kPi / 2, 0.3, 1.0, lon, lat);
    EXPECT_EQ(lon, 1.0);
    EXPECT_DOUBLE_EQ(lat, 0.3 - kPi / 2);

    // Reaching the pole exactly.
    SphericalDestination(0, 0, kPi / 2, 0, lon, lat);
    EXPECT_EQ(lat, kPi / 2);
    // At the pole any longitude would be right, so these checks pin the value the function settles
    // on: the start minus pi/2 in the north, plus pi/2 in the south.
    EXPECT_DOUBLE_EQ(lon, -kPi / 2);
    SphericalDestination(3, 0, kPi / 2, kPi, lon, lat);
    EXPECT_EQ(lat, -kPi / 2);
    EXPECT_DOUBLE_EQ(lon, 3 + kPi / 2 - 2 * kPi) << "wrapped once into [-pi, pi]";

    // Rounding must not push the sine past 1 and give NaN.
    for (double lat1 = 0.05; lat1 < 1.5; lat1 += 0.0137) {
        // Each path ends at the pole, where the sine of the latitude is sin² + cos² of the start.
        // Rounding can make that slightly more than 1, and asin of such a value is NaN.
        SphericalDestination(0, lat1, kPi / 2 - lat1, 0, lon, lat);
        ASSERT_FALSE(std::isnan(lat)) << "lat1 " << lat1;
        ASSERT_NEAR(lat, kPi / 2, 1e-7);
    }
}

TEST(Spherical, BearingSpecialCases)
{
    // Due north is reported as 2 pi, not 0, in these cases. Code that compares bearings has to
    // treat the two as the same direction.
    EXPECT_EQ(SphericalBearing(0, kPi / 2, 1, 0.5, 1), kPi) << "from the north pole";
    EXPECT_EQ(SphericalBearing(0, -kPi / 2, 1, 0.5, 1), 2 * kPi) << "from the south pole";
    EXPECT_EQ(SphericalBearing(0, 0.3, 0, 0.3, 0), kPi) << "zero distance from a northern point";
    EXPECT_EQ(SphericalBearing(0, -0.3, 0, -0.3, 0), 2 * kPi) << "zero distance from a southern point";
    EXPECT_NEAR(SphericalBearing(0, 0, 0, 0.5, 0.5), 2 * kPi, 1e-12) << "due north, sin(dlon) = 0";
    EXPECT_NEAR(SphericalBearing(0, 0.5, 0, 0, 0.5), kPi, 1e-12) << "due south";
}

TEST(Spherical, CircleCrossingAMeridian)
{
    // A circle generally meets a meridian at two latitudes, and the reference bearing selects one.
    // The arguments are that bearing, centre longitude, centre latitude, radius and meridian
    // longitude, then the latitude found.
    double lat = 0;
    // Centre on the meridian: crossings 0.3 north and south of it.
    ASSERT_TRUE(SphericalCircleCrossing(0, 0, 0.5, 0.3, 0, lat));
    EXPECT_NEAR(lat, 0.8, 1e-12) << "reference bearing north";
    ASSERT_TRUE(SphericalCircleCrossing(kPi, 0, 0.5, 0.3, 0, lat));
    EXPECT_NEAR(lat, 0.2, 1e-12) << "reference bearing south";

    // Off the meridian: the crossing lies on the circle.
    for (const double bearing : {0.2, 2.0, 3.5, 6.0}) {
        for (const double centerLat : {-1.2, -0.4, 0.4, 1.1}) {
            ASSERT_TRUE(SphericalCircleCrossing(bearing, 0.2, centerLat, 0.3, 0, lat)) << bearing << " " << centerLat;
            // This shows that the point lies on the circle, but not which of the two crossings was
            // chosen.
            EXPECT_NEAR(GreatCircleAngle(lat, 0, centerLat, 0.2), 0.3, 1e-9)
                << "bearing " << bearing << " centre latitude " << centerLat << " latitude " << lat;
        }
    }

    // Centre on the equator and at the poles.
    ASSERT_TRUE(SphericalCircleCrossing(0, 0.1, 0, 0.3, 0, lat));
    // Right-angled triangle on the equator: cos(radius) = cos(latitude) * cos(longitude gap). Here
    // 0.95534 / 0.99500 = 0.96013, which gives a latitude of about 0.283.
    EXPECT_NEAR(lat, std::acos(std::cos(0.3) / std::cos(0.1)), 1e-15);
    ASSERT_TRUE(SphericalCircleCrossing(kPi, 0.1, 0, 0.3, 0, lat));
    EXPECT_NEAR(lat, -std::acos(std::cos(0.3) / std::cos(0.1)), 1e-15);
    // A circle centred on a pole is a parallel, so it crosses every meridian at the same latitude,
    // pi/2 - 0.3, and the centre's longitude does not matter.
    ASSERT_TRUE(SphericalCircleCrossing(0, 1, kPi / 2, 0.3, 0, lat));
    EXPECT_DOUBLE_EQ(lat, kPi / 2 - 0.3);
    ASSERT_TRUE(SphericalCircleCrossing(0, 1, -kPi / 2, 0.3, 0, lat));
    EXPECT_DOUBLE_EQ(lat, 0.3 - kPi / 2);

    // A circle that does not reach the meridian.
    lat = 42;
    // The centre is asin(sin 1 * cos 0.5), about 0.83 radians, from the meridian, far beyond the
    // radius of 0.1. The next line repeats the failure with the centre on the equator.
    EXPECT_FALSE(SphericalCircleCrossing(0, 1.0, 0.5, 0.1, 0, lat));
    EXPECT_FALSE(SphericalCircleCrossing(0, 1.0, 0, 0.1, 0, lat));
    EXPECT_EQ(lat, 42) << "unchanged when there is no crossing";
}

// --- Vectors ----------------------------------------------------------------------------

TEST(Vectors, DistanceAndRangeRate)
{
    const double origin[3] = {0, 0, 0};
    const double tenOnX[3] = {10, 0, 0};
    const double still[3] = {0, 0, 0};
    const double alongX[3] = {1, 0, 0};
    const double alongY[3] = {0, 1, 0};
    const double p[3] = {1, 2, 3};
    const double q[3] = {4, 6, 15};
    EXPECT_EQ(PointDistance(p, q), 13.0);
    EXPECT_EQ(PointDistance(p, p), 0.0);
    EXPECT_DOUBLE_EQ(RelativeRangeRate(tenOnX, origin, alongX, still), 1.0) << "moving apart";
    // The rate is the relative velocity projected on the line between the points, so swapping the
    // positions alone flips its sign.
    EXPECT_DOUBLE_EQ(RelativeRangeRate(origin, tenOnX, alongX, still), -1.0) << "closing";
    EXPECT_DOUBLE_EQ(RelativeRangeRate(tenOnX, origin, alongY, still), 0.0) << "crossing";
}

// --- Colours -------------------------------------------------------------------------------

TEST(Colours, Arithmetic)
{
    EXPECT_EQ(MakeColor(1, 2, 3), 0x00030201u) << "COLORREF: red in the low byte";
    EXPECT_EQ(DarkenColor(MakeColor(30, 100, 255)), MakeColor(0, 50, 205));
    EXPECT_EQ(LightenColor(MakeColor(30, 100, 255)), MakeColor(80, 150, 255));
    EXPECT_EQ(ClampColor(0xFF123456u), 0x00123456u);

    struct Case {
        ColorRef in, want;
    };
    // The channels share a shift of about 50 in proportion to their size, in integer arithmetic:
    // for white 12750 / 765 = 16, so 255 becomes 239. A lone channel of 50 grows to 100 while 51
    // shrinks to 1, so the direction turns between them. Black has a sum of 0 to divide by and
    // gets a fixed 16 per channel.
    const Case offsets[] = {
        {MakeColor(255, 255, 255), MakeColor(239, 239, 239)},  // 255 - 255 * 50 / 765
        {MakeColor(10, 20, 0), MakeColor(26, 53, 0)},          // sum 30: k + k * 50 / 30
        {MakeColor(1, 0, 0), MakeColor(51, 0, 0)},
        {MakeColor(50, 0, 0), MakeColor(100, 0, 0)},
        {MakeColor(51, 0, 0), MakeColor(1, 0, 0)},
        {MakeColor(0, 0, 0), MakeColor(16, 16, 16)},
    };
    for (const auto& c : offsets)
        EXPECT_EQ(OffsetColor(c.in), c.want) << std::hex << "in 0x" << c.in;

    EXPECT_EQ(ColorLuminance(MakeColor(255, 255, 255)), 255);
    EXPECT_EQ(ColorLuminance(MakeColor(255, 0, 0)), 76);
    // The switch lies between grey 127 and 128. Green takes black text and blue white, so the
    // channels do not weigh the same; equal weights would give both the luminance 85.
    EXPECT_EQ(ContrastTextColor(MakeColor(128, 128, 128)), 0x000000u) << "mid grey takes black text";
    EXPECT_EQ(ContrastTextColor(MakeColor(127, 127, 127)), 0xFFFFFFu);
    EXPECT_EQ(ContrastTextColor(MakeColor(0, 255, 0)), 0x000000u);
    EXPECT_EQ(ContrastTextColor(MakeColor(0, 0, 255)), 0xFFFFFFu);
}
