// Geodetic positions: the WGS-84 conversions' special points, the angle
// arithmetic of the value type and its XML readers. The agreement with ERFA
// over the globe is in erfa/test_erfa_geodetic.cpp.

#include "model/astro/GeodeticPosition.h"
#include "model/astro/TimeHelpers.h"

#include "astro_test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <numbers>

// Exercises the conversions between geodetic and Cartesian coordinates and the value type built on
// them, mostly through small tables of inputs and expected results. The conversions are tried at
// special points, in round trips, against the closed form and with NaN. The position tests then
// cover units, equality, wrapping and clamping of angles, the choice between Earth-fixed and
// inertial axes by date, and reading from XML. Positions hold radians and metres, whereas
// Cartesian coordinates are in kilometres, so many expected values carry a conversion. The XML
// test changes the process-wide locale and sets it to "C" at its end.
TEST(Geodetic, SpecialPointsOfTheEarthFixedConversion)
{
    struct Case {
        double x, y, z;  // km
        double wantLonDeg, wantLatDeg, wantAltitudeM;
        const char* what;
    };
    // On the polar axis the altitude is measured from the polar radius: 6400 - 6356.752 km leaves
    // about 43248 m. Longitude has no natural value there, and the table fixes it at 0. At the
    // centre the answer is latitude 0 and an altitude of minus the equatorial radius.
    const Case cases[] = {
        {0, 0, 6400, 0, 90, (6400 - 6356.752314245179) * 1000, "north on the polar axis"},
        {0, 0, -6400, 0, -90, (6400 - 6356.752314245179) * 1000, "south on the polar axis"},
        {6378.137, 0, 0, 0, 0, 0, "equator, prime meridian, on the ellipsoid"},
        {0, 6378.137, 0, 90, 0, 0, "equator at 90 E"},
        {-6378.137, 0, 0, 180, 0, 0, "equator at 180"},
        {0, 0, 0, 0, 0, -6378137, "the Earth's centre (our choice: the equatorial limit)"},
    };
    for (const auto& c : cases) {
        // Starting from 1 shows that the conversion really writes its results, as many of the
        // expected values are 0.
        double lon = 1, lat = 1, alt = 1;
        EXPECT_TRUE(EcefToGeodetic(lon, lat, alt, c.x, c.y, c.z)) << c.what;
        EXPECT_NEAR(lon * kRadiansToDegrees, c.wantLonDeg, 1e-12) << c.what << ": longitude (degrees)";
        EXPECT_NEAR(lat * kRadiansToDegrees, c.wantLatDeg, 1e-12) << c.what << ": latitude (degrees)";
        EXPECT_NEAR(alt, c.wantAltitudeM, 1e-6) << c.what << ": altitude want " << c.wantAltitudeM << " m got "
                                                << alt << " m diff " << alt - c.wantAltitudeM << " m";
    }
}

TEST(Geodetic, RoundTripToTheMillimetre)
{
    // Latitudes up to +-89.9 degrees, altitudes from -1 km to 100000 km.
    for (double latDeg = -89.9; latDeg <= 89.95; latDeg += 4.99) {
        for (const double altitudeKm : {-1.0, 0.0, 0.5, 420.0, 20200.0, 35786.0, 100000.0}) {
            // Well inside -pi to pi, so the longitudes can be compared directly without removing a
            // whole turn.
            const double lon = 1.234;
            const double lat = latDeg * kDegreesToRadians;
            double x, y, z;
            GeodeticToEcef(lon, lat, altitudeKm, x, y, z);
            double gotLon, gotLat, gotAlt;
            EcefToGeodetic(gotLon, gotLat, gotAlt, x, y, z);
            // 1e-9 rad is about 6 mm along the ground.
            ASSERT_NEAR(gotLat, lat, 1e-9) << "lat " << latDeg << " alt " << altitudeKm << " km: diff "
                                           << gotLat - lat << " rad";
            ASSERT_NEAR(gotAlt, altitudeKm * 1000, 1e-3)
                << "lat " << latDeg << " alt " << altitudeKm << " km: diff " << gotAlt - altitudeKm * 1000 << " m";
            ASSERT_NEAR(gotLon, lon, 1e-12);
        }
    }
}

// The closed form the pass search sizes its steps by, against the iteration:
// from low orbits to beyond the geostationary one over every latitude, and
// the iteration's own answers on the polar axis, at the centre and for NaN.
TEST(Geodetic, ClosedFormAgreesWithTheIteration)
{
    // These limits apply to latitude and altitude only: 1e-8 rad is about 6 cm on the ground.
    // Longitude gets no allowance and must come out identical from both functions.
    constexpr double kLatitudeToleranceRad = 1e-8;
    constexpr double kAltitudeToleranceM = 0.5;
    for (double latDeg = -89.9; latDeg <= 89.95; latDeg += 1.01) {
        for (const double altitudeKm : {150.0, 420.0, 800.0, 1500.0, 20200.0, 35786.0, 45000.0}) {
            double x, y, z;
            GeodeticToEcef(-2.5, latDeg * kDegreesToRadians, altitudeKm, x, y, z);
            double lon, lat, alt, closedLon, closedLat, closedAlt;
            EcefToGeodetic(lon, lat, alt, x, y, z);
            EcefToGeodeticClosedForm(closedLon, closedLat, closedAlt, x, y, z);
            ASSERT_NEAR(closedLat, lat, kLatitudeToleranceRad)
                << "lat " << latDeg << " alt " << altitudeKm << " km: want " << lat << " got " << closedLat
                << " rad, diff " << closedLat - lat << " rad";
            ASSERT_NEAR(closedAlt, alt, kAltitudeToleranceM) << "lat " << latDeg << " alt " << altitudeKm
                                                             << " km: diff " << closedAlt - alt << " m";
            ASSERT_EQ(closedLon, lon);
        }
    }
    struct Case {
        double x, y, z;
        const char* what;
    } const cases[] = {
        {0, 0, 6400, "north on the polar axis"}, {0, 0, -7000, "south on the polar axis"},
        {0, 0, 0, "the Earth's centre"},         {kNaN, 0, 0, "NaN x"},
        {7000, 0, kNaN, "NaN z"},
    };
    // In these special cases the two functions must agree exactly, without a tolerance. NaN never
    // compares equal, even to NaN, so a pair of NaN results needs its own test; a NaN from only
    // one of them still fails.
    for (const Case& c : cases) {
        double lon, lat, alt, closedLon, closedLat, closedAlt;
        EcefToGeodetic(lon, lat, alt, c.x, c.y, c.z);
        EcefToGeodeticClosedForm(closedLon, closedLat, closedAlt, c.x, c.y, c.z);
        EXPECT_TRUE(closedLat == lat || (std::isnan(closedLat) && std::isnan(lat))) << c.what;
        EXPECT_TRUE(closedAlt == alt || (std::isnan(closedAlt) && std::isnan(alt))) << c.what;
    }
}

TEST(Geodetic, NotANumberInputsDoNotHang)
{
    // A NaN coordinate must not pass for a point on the polar axis or the centre.
    struct Case {
        double x, y, z;
    };
    // The third row has x and y at 0, like a polar point, and the first has y and z at 0, so a
    // test for the axis or the centre that overlooks NaN could give a plausible finite answer.
    const Case cases[] = {{kNaN, 0, 0}, {1, kNaN, 1}, {0, 0, kNaN}, {7000, 0, kNaN}};
    for (const auto& c : cases) {
        double lon = 0, lat = 0, alt = 0;
        // The function returns true for NaN input as well. A caller therefore has to look at the
        // latitude or altitude to notice it; the return value does not tell.
        EXPECT_TRUE(EcefToGeodetic(lon, lat, alt, c.x, c.y, c.z));
        EXPECT_TRUE(std::isnan(lat)) << c.x << " " << c.y << " " << c.z << ": latitude " << lat;
        EXPECT_TRUE(std::isnan(alt)) << c.x << " " << c.y << " " << c.z << ": altitude " << alt;
    }
    double x, y, z;
    GeodeticToEcef(kNaN, 0, 0, x, y, z);
    EXPECT_TRUE(std::isnan(x));
    GeodeticPosition p = Deg(10, 10);
    // The calls run in sequence on the same NaN longitude. Each has to return, and the NaN must
    // survive all three rather than turn into an ordinary angle.
    p.SetLongitude(kNaN);
    p.NormalizeLongitude();
    p.NormalizeLongitudeFrom(-180);
    p.AddLongitude(1);
    EXPECT_TRUE(std::isnan(p.GetLongitude()));
}

TEST(GeodeticPosition, FieldsAndUnits)
{
    GeodeticPosition p;
    EXPECT_EQ(p.GetLongitude(), 0.0);
    EXPECT_EQ(p.GetLatitude(), 0.0);
    EXPECT_EQ(p.GetAltitude(), 0.0);
    // The setters take degrees and kilometres, but the plain getters return radians and metres:
    // 1.5 km reads back as 1500.
    p.SetLongitudeDeg(-90);
    p.SetLatitudeDeg(45);
    p.SetAltitudeKm(1.5);
    EXPECT_DOUBLE_EQ(p.GetLongitude(), -kPi / 2);
    EXPECT_DOUBLE_EQ(p.GetLatitude(), kPi / 4);
    EXPECT_EQ(p.GetAltitude(), 1500.0);
    EXPECT_EQ(p.GetAltitudeKm(), 1.5);
    EXPECT_DOUBLE_EQ(p.GetLongitudeDeg(), -90);
    EXPECT_DOUBLE_EQ(p.GetLatitudeDeg(), 45);
    // SetLatitude accepts even a value far beyond pi/2; the stop at the poles belongs to
    // AddLatitudeDeg. It also leaves every field non-zero, so Clear has something to reset in
    // each.
    p.SetLatitude(7.0);  // stored without a range check
    EXPECT_EQ(p.GetLatitude(), 7.0);
    p.Clear();
    EXPECT_EQ(p, GeodeticPosition());
}

TEST(GeodeticPosition, EqualityIsExactAndNaNNeverEqual)
{
    const GeodeticPosition a = Deg(10, 20, 30);
    EXPECT_TRUE(a == Deg(10, 20, 30));
    EXPECT_FALSE(a != Deg(10, 20, 30));
    // There is no tolerance in the comparison: a micrometre of altitude, or 1e-7 degrees of
    // latitude in the next line, already makes two positions different.
    EXPECT_FALSE(a == Deg(10, 20, 30.000001));
    EXPECT_TRUE(a != Deg(10, 20.0000001, 30));
    GeodeticPosition n = a;
    n.SetAltitude(kNaN);
    EXPECT_FALSE(n == n) << "a NaN field makes a position unequal even to itself";
    EXPECT_TRUE(n != n);
}

TEST(GeodeticPosition, LongitudeArithmetic)
{
    GeodeticPosition p;
    // AddLongitude takes off a single turn, so 5 pi becomes 3 pi and is still out of range. That
    // is enough when the start and the change are small: 170 + 20 = 190 becomes -170.
    // NormalizeLongitude below removes as many turns as needed.
    p.AddLongitude(5 * kPi);
    EXPECT_DOUBLE_EQ(p.GetLongitude(), 3 * kPi) << "wraps only once";
    p.SetLongitudeDeg(170);
    p.AddLongitudeDeg(20);
    EXPECT_NEAR(p.GetLongitudeDeg(), -170, 1e-12);
    p.AddLongitudeDeg(-20);
    EXPECT_NEAR(p.GetLongitudeDeg(), 170, 1e-12);

    struct Case {
        double inRad, wantRad;
    };
    // 13 rad loses two turns and becomes about 0.434. Both ends of the range are kept as they are:
    // pi is not turned into -pi, nor the reverse.
    const Case cases[] = {{7.0, 7.0 - 2 * kPi}, {-7.0, -7.0 + 2 * kPi}, {13.0, 13.0 - 4 * kPi},
                          {kPi, kPi},           {-kPi, -kPi},           {0.5, 0.5}};
    for (const auto& c : cases) {
        p.SetLongitude(c.inRad);
        p.NormalizeLongitude();
        EXPECT_NEAR(p.GetLongitude(), c.wantRad, 1e-12) << "in " << c.inRad;
    }
}

TEST(GeodeticPosition, LatitudeStopsAtThePoles)
{
    struct Case {
        double startDeg, changeDeg, wantDeg;
    };
    // A sum beyond a pole is cut off there and not reflected down the other side: 85 + 10 gives
    // 90, not 85 on the opposite meridian.
    const Case cases[] = {{85, 10, 90}, {85, -10, 75}, {-85, -10, -90}, {-85, 10, -75}, {90, 0, 90}, {0, 45, 45}};
    for (const auto& c : cases) {
        GeodeticPosition p = Deg(0, c.startDeg);
        p.AddLatitudeDeg(c.changeDeg);
        EXPECT_NEAR(p.GetLatitudeDeg(), c.wantDeg, 1e-12) << c.startDeg << " + " << c.changeDeg;
    }
}

TEST(GeodeticPosition, NormalizeLongitudeFromAStart)
{
    struct Case {
        double startDeg, inDeg, wantDeg;
    };
    // The result lies from the start to 360 degrees above it, both ends included, so 180 with a
    // start of -180 stays. With a start of 100, -700 gains three turns and becomes 380.
    const Case cases[] = {
        {-180, 190, -170}, {-180, -180, -180}, {-180, 180, 180},  {0, -10, 350},     {0, 370, 10},
        {-90, -100, 260},  {100, -700, 380},   {-180, 725, 5},    {360, 5, 365},
    };
    for (const auto& c : cases) {
        GeodeticPosition p = Deg(c.inDeg, 0);
        p.NormalizeLongitudeFrom(c.startDeg);
        EXPECT_NEAR(p.GetLongitudeDeg(), c.wantDeg, 1e-9) << "start " << c.startDeg << " in " << c.inDeg;
    }
    // A start far away must not loop for ever.
    GeodeticPosition p = Deg(10, 0);
    // From 10 degrees the target is about 2.8e12 turns away, far too many to add one by one.
    // Doubles of this size are roughly 0.002 rad apart, so only the range of the result is
    // checked, not its exact value.
    p.NormalizeLongitudeFrom(1e15);
    EXPECT_GE(p.GetLongitude(), 1e15 * kDegreesToRadians);
    EXPECT_LE(p.GetLongitude(), 1e15 * kDegreesToRadians + 2 * kPi);
    // With an infinite start no finite result can satisfy the range; the call only has to return.
    p.NormalizeLongitudeFrom(std::numeric_limits<double>::infinity());
}

TEST(GeodeticPosition, CartesianFormsEarthFixedAndInertial)
{
    const GeodeticPosition site = Deg(-71.5, 42.25, 120);
    double x, y, z;
    site.ToCartesian(0, x, y, z);
    double ex, ey, ez;
    // 120 m is passed as 0.12 km. The results are compared exactly, so the Earth-fixed form has to
    // give the very same numbers as GeodeticToEcef.
    GeodeticToEcef(site.GetLongitude(), site.GetLatitude(), 0.12, ex, ey, ez);
    EXPECT_EQ(x, ex);
    EXPECT_EQ(y, ey);
    EXPECT_EQ(z, ez);
    site.ToCartesian(-5, x, y, z);
    EXPECT_EQ(x, ex) << "a date of 0 or less means Earth-fixed";

    // A point on the inertial x axis lies at longitude -GMST.
    const double jd = 2460676.25;
    GeodeticPosition p;
    const double onXAxis[3] = {7000, 0, 0};
    EXPECT_TRUE(p.FromCartesian(jd, onXAxis));
    // Inertial longitude is Earth-fixed longitude plus the sidereal angle, so a point at inertial
    // longitude 0 has minus that angle. The remainder brings it into -pi to pi, the range the two
    // checks below require.
    const double want = std::remainder(-GreenwichMeanSiderealTime(jd), 2 * kPi);
    EXPECT_NEAR(p.GetLongitude(), want, 1e-12);
    EXPECT_GE(p.GetLongitude(), -kPi);
    EXPECT_LE(p.GetLongitude(), kPi);

    double inertial[3];
    site.ToCartesian(jd, inertial);
    GeodeticPosition back;
    // Uses the form that takes three separate numbers, where the check above passed an array. The
    // same date must be used both ways, otherwise the sidereal angles would not cancel and the
    // longitude would be shifted by their difference.
    back.FromCartesian(jd, inertial[0], inertial[1], inertial[2]);
    EXPECT_NEAR(back.GetLongitudeDeg(), -71.5, 1e-9);
    EXPECT_NEAR(back.GetLatitudeDeg(), 42.25, 1e-9);
    EXPECT_NEAR(back.GetAltitude(), 120, 1e-3);
}

TEST(GeodeticPosition, XmlReadersKeepDefaultsAndIgnoreTheLocale)
{
    // In this locale the decimal mark is a comma, so C library parsing that follows the locale
    // would read "-71.25" as -71. If the locale is not installed the test fails here, since
    // without it the check would prove nothing.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "de_DE.UTF-8 missing: run tools/install-deps.sh";
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(R"(<Observer Lon="-71.25" Lat="42.5" Alt="123.5" Empty=""/>)"));
    const pugi::xml_node e = doc.first_child();
    GeodeticPosition p;
    // The default of 5 differs from each value in the element, so a reader that wrongly fell back
    // to it would be noticed.
    EXPECT_TRUE(p.ReadLongitudeDeg(e, "Lon", 5));
    EXPECT_TRUE(p.ReadLatitudeDeg(e, "Lat", 5));
    EXPECT_TRUE(p.ReadAltitude(e, "Alt", 5));
    EXPECT_DOUBLE_EQ(p.GetLongitudeDeg(), -71.25) << "a comma locale must not cut the number at the point";
    EXPECT_DOUBLE_EQ(p.GetLatitudeDeg(), 42.5);
    EXPECT_EQ(p.GetAltitude(), 123.5);

    // A missing attribute returns false yet still overwrites the field, here replacing the values
    // just read. The default is given in the reader's own unit, degrees for the angles and metres
    // for the altitude.
    EXPECT_FALSE(p.ReadLongitudeDeg(e, "Missing", 12));
    EXPECT_FALSE(p.ReadLatitudeDeg(e, "Missing", -33));
    EXPECT_FALSE(p.ReadAltitude(e, "Missing", 7));
    EXPECT_DOUBLE_EQ(p.GetLongitudeDeg(), 12) << "the default is stored";
    EXPECT_DOUBLE_EQ(p.GetLatitudeDeg(), -33);
    EXPECT_EQ(p.GetAltitude(), 7.0);

    // Presence alone decides the return value and whether the default is used: the empty attribute
    // gives true and 0, not 7.
    EXPECT_TRUE(p.ReadAltitude(e, "Empty", 7)) << "present but not a number reads as 0";
    EXPECT_EQ(p.GetAltitude(), 0.0);
    EXPECT_FALSE(p.ReadAltitude(pugi::xml_node(), "Alt", 9)) << "no element";
    EXPECT_EQ(p.GetAltitude(), 9.0);
    // The locale belongs to the whole process, so tests that run later in the same program would
    // otherwise inherit the comma.
    std::setlocale(LC_ALL, "C");
}
