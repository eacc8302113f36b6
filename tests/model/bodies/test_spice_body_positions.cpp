// Where the bodies stand in an observer's sky, against the ERFA computation of
// sun_moon_oracle.h: the Sun's elevation and azimuth within 0.01 degrees
// (both the Sun-only look angles and the trackable-object path), the Moon's
// within 0.05 degrees, the planets', the Moon's range, the sub-solar point,
// and EquatorialToHorizontal for bright stars.
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/bodies/Sun.h"
#include "model/search/PassSearch.h"
#include "sun_moon_oracle.h"
#include "test_observer_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Latitude comes before longitude here, in degrees, with the height in metres.
struct Site {
    const char* name;
    double latitudeDeg, longitudeDeg, altitudeM;
};

// Both hemispheres, the equator at longitude zero, a place one degree from the pole, and heights
// from 0 to 4205 m, so that sign errors and a forgotten height have somewhere to show.
const Site kSites[] = {
    {"Greenwich", 51.4779, -0.0015, 46.0},   {"Mauna Kea", 19.8207, -155.468, 4205.0},
    {"Sydney", -33.8688, 151.2093, 58.0},     {"Longyearbyen", 78.2232, 15.6267, 10.0},
    {"Gulf of Guinea", 0.0, 0.0, 0.0},       {"near the South Pole", -89.0, 139.0, 2835.0},
};

// PositionDeg takes longitude first, the reverse of the order in Site.
GeodeticPosition ToPosition(const Site& s)
{
    return observer_test::PositionDeg(s.longitudeDeg, s.latitudeDeg, s.altitudeM);
}

// Julian dates (UTC) from 1975 to 2088, six decimals as the bodies use them,
// skipping the last day of June and December (a leap second may end them, and
// ERFA then counts the day's fraction differently).
std::vector<double> Dates()
{
    std::vector<double> dates;
    for (int k = 0; k < 41; ++k) {
        // The step is not a whole number of days, so the time of day changes from date to date: k
        // = 1 gives 2443450.623457. Rounding removes the noise of the multiplication, so the
        // bodies and ERFA are given the same six-decimal date.
        const double jd = std::round((2442413.5 + k * 1037.123457) * 1e6) / 1e6;
        int y, m, d;
        double f;
        // Only the month and day are used, to recognise the two dates skipped below.
        eraJd2cal(jd, 0.0, &y, &m, &d, &f);
        if ((m == 6 && d == 30) || (m == 12 && d == 31))
            continue;
        dates.push_back(jd);
    }
    return dates;
}

// The tests of this suite share one catalogue and borrow its bodies without adding references. The
// bodies are valid until TearDownTestSuite deletes the catalogue.
class BodyPositions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Kernels first, then the catalogue. Holding it by pointer delays its construction until
        // this has been done.
        oracle::LoadProgramKernels();
        catalog_ = new SPICEBodyCatalog;
        catalog_->LoadBodies();
    }
    static void TearDownTestSuite()
    {
        delete catalog_;
        catalog_ = nullptr;
    }
    static SPICEBody* Body(uint32_t id)
    {
        // The check is an EXPECT because a fatal ASSERT can be used only in functions returning
        // void. An unknown id is recorded as a failure and null is returned.
        SPICEBody* b = catalog_->Lookup(id);
        EXPECT_NE(b, nullptr) << id;
        return b;
    }
    static SPICEBodyCatalog* catalog_;
};

SPICEBodyCatalog* BodyPositions::catalog_ = nullptr;

// Keeps the largest absolute differences for the printed summary. It decides no test result; the
// EXPECT lines beside its use do.
struct Worst {
    double elevation = 0.0, azimuth = 0.0;
    void Add(double de, double da)
    {
        elevation = std::max(elevation, std::fabs(de));
        azimuth = std::max(azimuth, std::fabs(da));
    }
};

// Compares one body seen through the trackable-object path (geodetic position
// and look angles) with the oracle.
void CheckLookAngles(SPICEBody* body, oracle::Body which, double toleranceDeg, Worst& worst)
{
    // A failed ASSERT in this loop leaves this helper only; the calling test goes on to its
    // summary line.
    for (double jd : Dates()) {
        // Depends on the date alone, so it is worked out once and used for the six sites.
        const oracle::Tt tt = oracle::TtFromUtcJulianDate(jd);
        for (const Site& s : kSites) {
            double elevation = 0, azimuth = 0;
            ASSERT_TRUE(body->GetLookAngles(jd, ToPosition(s), elevation, azimuth, false)) << s.name << " JD " << jd;
            // The site's real height is passed, since this path uses the whole geodetic position;
            // the Sun's site look angles are compared at height 0 instead.
            const oracle::Observed want = oracle::Observe(which, tt, s.longitudeDeg, s.latitudeDeg, s.altitudeM);
            const double de = elevation - want.elevationDeg;
            // Plain subtraction would fail across the wrap: 359.99 and 0.01 degrees are 0.02
            // apart, not 359.98.
            const double da = oracle::AzimuthDifference(azimuth, want.azimuthDeg);
            // Near the zenith a small shift on the sky becomes a large change of azimuth, growing
            // as 1 / cos(elevation): at 80 degrees a shift of 0.01 is already 0.058 degrees of
            // azimuth. From there up azimuth is not judged, and 0 is recorded so that the summary
            // is not distorted.
            worst.Add(de, want.elevationDeg < 80.0 ? da : 0.0);
            EXPECT_NEAR(elevation, want.elevationDeg, toleranceDeg)
                << body->GetName() << " from " << s.name << " at JD " << jd << ": want " << want.elevationDeg
                << " deg, got " << elevation << " deg, difference " << de << " deg";
            if (want.elevationDeg < 80.0) {
                EXPECT_LE(std::fabs(da), toleranceDeg)
                    << body->GetName() << " azimuth from " << s.name << " at JD " << jd << ": want "
                    << want.azimuthDeg << " deg, got " << azimuth << " deg, difference " << da << " deg";
            }
        }
    }
}

TEST_F(BodyPositions, SunLookAnglesFromSiteAgreeWithErfa)
{
    SPICEBodySun* sun = catalog_->GetSun();
    ASSERT_NE(sun, nullptr);
    Worst worst;
    const double tolerance = 0.01;
    for (double jd : Dates()) {
        const oracle::Tt tt = oracle::TtFromUtcJulianDate(jd);
        for (const Site& s : kSites) {
            // These look angles place the site on the ellipsoid (altitude 0).
            double elevation = 0, azimuth = 0;
            ASSERT_TRUE(sun->GetLookAnglesFromSite(jd, ToPosition(s), false, elevation, azimuth));
            // These azimuths run from -180 to 180 degrees, not from 0 to 360, so a caller must
            // allow for the sign.
            EXPECT_GE(azimuth, -180.0);
            EXPECT_LE(azimuth, 180.0);
            const oracle::Observed want = oracle::Observe(oracle::Body::Sun, tt, s.longitudeDeg, s.latitudeDeg, 0.0);
            const double de = elevation - want.elevationDeg;
            const double da = oracle::AzimuthDifference(azimuth, want.azimuthDeg);
            worst.Add(de, want.elevationDeg < 80.0 ? da : 0.0);
            EXPECT_NEAR(elevation, want.elevationDeg, tolerance)
                << s.name << " at JD " << jd << ": want " << want.elevationDeg << " deg, got " << elevation
                << " deg, difference " << de << " deg";
            if (want.elevationDeg < 80.0) {
                EXPECT_LE(std::fabs(da), tolerance) << s.name << " at JD " << jd << ": azimuth want "
                                                    << want.azimuthDeg << " deg, got " << azimuth
                                                    << " deg, difference " << da << " deg";
            }
            // With refraction the elevation rises by the program's refraction.
            double refracted = 0, az2 = 0;
            ASSERT_TRUE(sun->GetLookAnglesFromSite(jd, ToPosition(s), true, refracted, az2));
            // AtmosphericRefraction takes the airless elevation in degrees and returns degrees to
            // add. Refraction lifts a body straight up, so the azimuth has to stay the same.
            EXPECT_DOUBLE_EQ(refracted, elevation + AtmosphericRefraction(elevation));
            EXPECT_DOUBLE_EQ(az2, azimuth);
        }
    }
    std::printf("Sun (site look angles): largest differences from ERFA %.6f deg elevation, %.6f deg azimuth\n",
                worst.elevation, worst.azimuth);
}

TEST_F(BodyPositions, SunThroughTrackableLookAnglesAgreesWithErfa)
{
    Worst worst;
    // 10 is the Sun's NAIF id. This takes the general body path at the site's real height, unlike
    // the Sun-only call tested above.
    CheckLookAngles(Body(10), oracle::Body::Sun, 0.01, worst);
    std::printf("Sun (geodetic look angles): largest differences from ERFA %.6f deg elevation, %.6f deg azimuth\n",
                worst.elevation, worst.azimuth);
}

TEST_F(BodyPositions, MoonLookAnglesAgreeWithErfa)
{
    Worst worst;
    // Seen from the Earth's surface the Moon shifts by up to about 0.95 degrees (6378 / 384400
    // radians) against its direction from the Earth's centre, so the tolerance of 0.05 still
    // catches a computation that ignores where the observer stands.
    CheckLookAngles(Body(301), oracle::Body::Moon, 0.05, worst);
    std::printf("Moon: largest differences from ERFA %.6f deg elevation, %.6f deg azimuth\n", worst.elevation,
                worst.azimuth);
}

TEST_F(BodyPositions, PlanetLookAnglesAgreeWithErfa)
{
    Worst mars, jupiter;
    // NAIF ids 4 and 5 are the barycentres of the Mars and Jupiter systems, not the planets'
    // centres (499 and 599). At 600 million km the tolerance of 0.01 degrees spans about 105,000
    // km.
    CheckLookAngles(Body(4), oracle::Body::Mars, 0.01, mars);
    CheckLookAngles(Body(5), oracle::Body::Jupiter, 0.01, jupiter);
    std::printf("Mars: largest differences %.6f / %.6f deg; Jupiter: %.6f / %.6f deg\n", mars.elevation,
                mars.azimuth, jupiter.elevation, jupiter.azimuth);
}

TEST_F(BodyPositions, MoonRangeAgreesWithErfa)
{
    SPICEBody* moon = Body(301);
    double worst = 0.0;
    for (double jd : Dates()) {
        for (const Site& s : kSites) {
            double range = 0;
            ASSERT_TRUE(moon->GetRange(jd, ToPosition(s), range));
            // The distance wanted is from the site, not from the Earth's centre. Mixing the two up
            // would be wrong by up to about 6378 km, against a tolerance of 1 km.
            const oracle::Observed want = oracle::Observe(oracle::Body::Moon, oracle::TtFromUtcJulianDate(jd),
                                                          s.longitudeDeg, s.latitudeDeg, s.altitudeM);
            worst = std::max(worst, std::fabs(range - want.distanceKm));
            EXPECT_NEAR(range, want.distanceKm, 1.0) << s.name << " at JD " << jd << ": want " << want.distanceKm
                                                     << " km, got " << range << " km";
        }
    }
    std::printf("Moon range: largest difference from ERFA %.4f km\n", worst);
}

TEST_F(BodyPositions, SubSolarPointHasTheSunOverhead)
{
    // Asked of any body, the answer is the point below the Sun.
    double worst = 0.0;
    for (double jd : Dates()) {
        for (uint32_t id : {10u, 301u, 7u}) {
            double longitude = 0, latitude = 0;
            // The two results are in radians; dividing by oracle::kDeg turns them into the degrees
            // that Observe takes.
            ASSERT_TRUE(Body(id)->GetEarthFixedPosition(jd, longitude, latitude)) << id;
            const oracle::Observed want = oracle::Observe(oracle::Body::Sun, oracle::TtFromUtcJulianDate(jd),
                                                          longitude / oracle::kDeg, latitude / oracle::kDeg, 0.0);
            // 90 degrees minus the elevation is the distance from the zenith, which is zero for a
            // perfect sub-solar point.
            worst = std::max(worst, 90.0 - want.elevationDeg);
            EXPECT_GT(want.elevationDeg, 90.0 - 0.01)
                << "JD " << jd << ": the Sun seen from the sub-solar point stands " << want.elevationDeg << " deg high";
            // The latitude of the sub-solar point follows the Sun's declination, which stays
            // within the tilt of the Earth's axis, about 23.44 degrees.
            EXPECT_LE(std::fabs(latitude), 23.45 * oracle::kDeg);
        }
    }
    std::printf("sub-solar point: the Sun stands at most %.6f deg from the zenith\n", worst);
}

TEST_F(BodyPositions, MoonPassCrossesTheHorizonWhereErfaSaysSo)
{
    SPICEBody* moon = Body(301);
    const Site& s = kSites[0];
    PassInformation pass;
    // The search starts on 2026-06-09 at 0h UTC, from the first site in the table, Greenwich.
    ASSERT_TRUE(PassSearch(*moon).FindNextPass(ToPosition(s), 2461200.5, pass, false, true));
    ASSERT_TRUE(pass.found);
    // ERFA is asked for the elevation at the program's own rise and set times; it must be close to
    // zero at both.
    for (double t : {pass.aosTime, pass.losTime}) {
        const oracle::Observed o =
            oracle::Observe(oracle::Body::Moon, oracle::TtFromUtcJulianDate(t), s.longitudeDeg, s.latitudeDeg, s.altitudeM);
        // The fine step is one second: the Moon moves up to 0.005 degrees in it.
        EXPECT_NEAR(o.elevationDeg, 0.0, 0.02) << "JD " << t;
    }
    // Also taken at the program's time, so this compares the height reached there and does not
    // prove that it is the highest point. The elevation changes slowly around culmination, so a
    // small error in the time hardly matters.
    const oracle::Observed top = oracle::Observe(oracle::Body::Moon, oracle::TtFromUtcJulianDate(pass.culminationTime),
                                                 s.longitudeDeg, s.latitudeDeg, s.altitudeM);
    EXPECT_NEAR(pass.culminationElevation, top.elevationDeg, 0.05);
    // Accepts a pass lasting from 0.25 to 0.75 days, enough to catch swapped or mismatched
    // crossings.
    EXPECT_NEAR(pass.losTime - pass.aosTime, 0.5, 0.25) << "the Moon is up for about half of its 1.035-day period";
}

// Angle (degrees) between two directions given by elevation and azimuth.
double SkySeparationDeg(double el1, double az1, double el2, double az2)
{
    // Azimuth serves as the longitude and elevation as the latitude of two unit vectors, and the
    // result is the angle between them. At elevation 89, azimuths 10 degrees apart are only about
    // 0.17 degrees apart on the sky.
    double a[3], b[3];
    eraS2c(az1 * oracle::kDeg, el1 * oracle::kDeg, a);
    eraS2c(az2 * oracle::kDeg, el2 * oracle::kDeg, b);
    return eraSepp(a, b) / oracle::kDeg;
}

struct Star {
    const char* name;
    double raHours, decDeg; // J2000
};

// For the southern stars the minus sign stands outside the whole sum, so minutes and seconds count
// southwards too: Sirius is at -16.7161 degrees. Polaris, under a degree from the pole, tests the
// case where right ascension and azimuth are least steady.
const Star kStars[] = {
    {"Sirius", 6.0 + 45.0 / 60 + 8.917 / 3600, -(16.0 + 42.0 / 60 + 58.02 / 3600)},
    {"Vega", 18.0 + 36.0 / 60 + 56.336 / 3600, 38.0 + 47.0 / 60 + 1.28 / 3600},
    {"Canopus", 6.0 + 23.0 / 60 + 57.11 / 3600, -(52.0 + 41.0 / 60 + 44.4 / 3600)},
    {"Polaris", 2.0 + 31.0 / 60 + 49.09 / 3600, 89.0 + 15.0 / 60 + 50.8 / 3600},
};

TEST_F(BodyPositions, EquatorialToHorizontalAgreesWithErfaForStars)
{
    // ERFA adds annual aberration (up to 20.5") that the star conversion
    // leaves out, well inside the tolerance.
    const double tolerance = 0.01;
    double worst = 0.0, worstSeparation = 0.0;
    for (double jd : Dates()) {
        for (const Site& s : kSites) {
            // Stars below the horizon are not skipped, so negative elevations are compared as
            // well.
            for (const Star& star : kStars) {
                const double ra = star.raHours * 15.0 * oracle::kDeg, dec = star.decDeg * oracle::kDeg;
                double elevation = 0, azimuth = 0;
                ASSERT_TRUE(EquatorialToHorizontal(ra, dec, s.longitudeDeg * oracle::kDeg, s.latitudeDeg * oracle::kDeg,
                                                   jd, false, elevation, azimuth));
                // ERFA takes the date as two numbers: 2443450.623457 goes in as 2443450 and
                // 0.623457.
                const double whole = std::floor(jd);
                double aob, zob, hob, dob, rob, eo;
                // Proper motion, parallax, radial velocity, UT1-UTC, height and polar motion are
                // zero, and zero pressure switches ERFA's refraction off to match the false passed
                // above. A status of +1 only marks a year too far from ERFA's leap second table,
                // which the late dates here reach, so it is accepted; -1 is an unusable date.
                ASSERT_GE(eraAtco13(ra, dec, 0, 0, 0, 0, whole, jd - whole, 0.0, s.longitudeDeg * oracle::kDeg,
                                    s.latitudeDeg * oracle::kDeg, 0.0, 0, 0, 0, 0, 0, 0.55, &aob, &zob, &hob, &dob,
                                    &rob, &eo),
                          0);
                // zob is a distance from the zenith in radians, hence the subtraction from 90
                // degrees.
                const double wantEl = 90.0 - zob / oracle::kDeg;
                const double el = elevation / oracle::kDeg;
                worst = std::max(worst, std::fabs(el - wantEl));
                EXPECT_NEAR(el, wantEl, tolerance) << star.name << " from " << s.name << " at JD " << jd;
                // Azimuths of stars near the zenith or the pole swing with
                // small shifts: compare the directions on the sky.
                const double separation = SkySeparationDeg(el, azimuth / oracle::kDeg, wantEl, aob / oracle::kDeg);
                worstSeparation = std::max(worstSeparation, separation);
                EXPECT_LE(separation, tolerance) << star.name << " from " << s.name << " at JD " << jd
                                                 << ": azimuth want " << aob / oracle::kDeg << " deg, got "
                                                 << azimuth / oracle::kDeg << " deg; directions " << separation
                                                 << " deg apart";
                double refracted = 0, az2 = 0;
                ASSERT_TRUE(EquatorialToHorizontal(ra, dec, s.longitudeDeg * oracle::kDeg, s.latitudeDeg * oracle::kDeg,
                                                   jd, true, refracted, az2));
                // EquatorialToHorizontal works in radians but the refraction formula in degrees,
                // so the elevation is converted on the way in and the correction on the way back.
                EXPECT_NEAR(refracted,
                            elevation + AtmosphericRefraction(elevation * 57.29577951308232) * 0.017453292519943295,
                            1e-15);
            }
        }
    }
    std::printf("stars: largest elevation difference from ERFA %.6f deg, largest separation %.6f deg\n", worst,
                worstSeparation);
}

TEST_F(BodyPositions, EquatorialToHorizontalKeepsItsRotationPerDateAndSite)
{
    const double ra = kStars[0].raHours * 15.0 * oracle::kDeg, dec = kStars[0].decDeg * oracle::kDeg;
    const double lon = 0.3, lat = 0.7, jd = 2461100.25;
    double e1, a1, e2, a2, e3, a3, ex, ax;
    ASSERT_TRUE(EquatorialToHorizontal(ra, dec, lon, lat, jd, false, e1, a1));
    // The same call again must give the same bits, which is why the comparison is exact.
    ASSERT_TRUE(EquatorialToHorizontal(ra, dec, lon, lat, jd, false, e2, a2));
    EXPECT_EQ(e1, e2);
    EXPECT_EQ(a1, a2);
    // Other work in between does not disturb the kept rotation.
    double se, sa;
    ASSERT_TRUE(catalog_->GetSun()->GetLookAnglesFromSite(jd + 0.3, GeodeticPosition(1.0, -0.2, 0.0), false, se, sa));
    // Another date and another place, so the kept rotation no longer fits. The different elevation
    // shows that it was not used again for the wrong arguments.
    ASSERT_TRUE(EquatorialToHorizontal(ra, dec, -1.0, 0.1, jd + 1.0, false, ex, ax));
    EXPECT_NE(ex, e1);
    // Back to the first date and place: whether the rotation is kept or worked out anew, the
    // result must be identical to the first.
    ASSERT_TRUE(EquatorialToHorizontal(ra, dec, lon, lat, jd, false, e3, a3));
    EXPECT_EQ(e1, e3);
    EXPECT_EQ(a1, a3);
    // Seen from the north pole, the J2000 pole stands off the zenith by the
    // precession since 2000 (theta_A = 2004.3109" per century; nutation adds
    // under 0.004 degrees).
    double ze, za;
    ASSERT_TRUE(EquatorialToHorizontal(0.0, 1.5707963267948966, lon, 1.5707963267948966, jd, false, ze, za));
    // 9555.25 days are 0.2616 centuries, giving 524.3 arcseconds or 0.1457 degrees, so an
    // elevation near 89.854 is expected. The tolerance of 0.01 is far smaller than that shift, so
    // a conversion without precession would fail.
    const double thetaDeg = 2004.3109 * (jd - 2451545.0) / 36525.0 / 3600.0;
    EXPECT_NEAR(ze / oracle::kDeg, 90.0 - thetaDeg, 0.01) << "want " << 90.0 - thetaDeg << " deg";
}

TEST_F(BodyPositions, EquatorialToHorizontalRefusesDirectionsThatAreNotNumbers)
{
    const double nan = std::nan("");
    // The starting value 7 is a marker: finding it unchanged after the four refusals proves that a
    // refused call leaves its outputs alone.
    double e = 7, a = 7;
    EXPECT_FALSE(EquatorialToHorizontal(nan, 0.1, 0.2, 0.3, 2461000.5, false, e, a));
    EXPECT_FALSE(EquatorialToHorizontal(0.1, nan, 0.2, 0.3, 2461000.5, false, e, a));
    EXPECT_FALSE(EquatorialToHorizontal(0.1, 0.1, nan, 0.3, 2461000.5, false, e, a));
    // An infinite angle is refused like one that is not a number, here with refraction switched
    // on.
    EXPECT_FALSE(EquatorialToHorizontal(0.1, 0.1, 0.2, INFINITY, 2461000.5, true, e, a));
    EXPECT_EQ(e, 7.0);
    EXPECT_EQ(a, 7.0);
    // Finite input right afterwards works, so a refusal leaves nothing behind that blocks later
    // calls.
    EXPECT_TRUE(EquatorialToHorizontal(0.1, 0.1, 0.2, 0.3, 2461000.5, false, e, a));
}

// The fault this pins: turning a body's J2000 position Earth-fixed by the
// Greenwich mean sidereal time alone (the satellites' TEME path) leaves out
// the precession since 2000, a third of a degree of longitude in the 2020s,
// and the kernel's IAU_EARTH frame is still about 0.09 degrees off. The
// bodies' own conversion agrees with ERFA.
TEST_F(BodyPositions, BodiesAreNotTurnedBySiderealTimeAlone)
{
    SPICEBody* sun = Body(10);
    const double jd = 2461213.0; // 2026-06-21 12:00 UTC
    double j2000[3];
    ASSERT_TRUE(sun->GetInertialPosition(jd, j2000[0], j2000[1], j2000[2]));
    GeodeticPosition siderealOnly, ours;
    // Takes the J2000 vector through the sidereal-time conversion, to have the wrong answer at
    // hand for measuring.
    siderealOnly.FromCartesian(jd, j2000);
    ASSERT_TRUE(sun->GetGeodeticPosition(jd, ours));
    double longitude = 0, latitude = 0;
    ASSERT_TRUE(sun->GetEarthFixedPosition(jd, longitude, latitude));
    // Both longitudes are in radians; 1e-9 is about 6 mm on the ground.
    EXPECT_NEAR(ours.GetLongitude(), longitude, 1e-9) << "the geodetic position and the sub-solar point agree";

    const double gap = oracle::AzimuthDifference(siderealOnly.GetLongitudeDeg(), ours.GetLongitudeDeg());
    // Precession of about 50.3 arcseconds a year over 26.5 years is 0.37 degrees along the
    // ecliptic. At the June solstice that is 0.37 / cos 23.4, or 0.40 degrees of right ascension,
    // clear of the 0.3 asked for.
    EXPECT_GT(std::fabs(gap), 0.3) << "sidereal time alone: " << gap << " deg of longitude";

    double iau[3], lightTime = 0;
    {
        // CSPICE is not thread-safe and keeps its error status globally, so the time conversion,
        // the position call and the failed_c check stay under one lock.
        SpiceLockGuard lock;
        double et = 0;
        ASSERT_TRUE(SpiceJulianDateToEt(jd, et));
        // LT+S corrects for light time and stellar aberration, giving the Sun's apparent position
        // from the Earth's centre.
        spkpos_c("SUN", et, "IAU_EARTH", "LT+S", "EARTH", iau, &lightTime);
        ASSERT_FALSE(failed_c());
    }
    // atan2 of y and x is the longitude of the Earth-fixed vector, in radians until divided by
    // kDeg.
    const double iauGap = oracle::AzimuthDifference(std::atan2(iau[1], iau[0]) / oracle::kDeg, ours.GetLongitudeDeg());
    EXPECT_GT(std::fabs(iauGap), 0.05) << "IAU_EARTH: " << iauGap << " deg of longitude";

    // ERFA: the Sun stands in the zenith of the bodies' sub-solar point.
    const oracle::Observed o = oracle::Observe(oracle::Body::Sun, oracle::TtFromUtcJulianDate(jd),
                                               ours.GetLongitudeDeg(), ours.GetLatitudeDeg(), 0.0);
    // Ten times stricter than the general sub-solar test, as this is a single date.
    EXPECT_GT(o.elevationDeg, 90.0 - 0.001) << "want the Sun overhead, got " << o.elevationDeg << " deg";
    std::printf("Sun's Earth-fixed longitude: sidereal time alone %.4f deg off, IAU_EARTH %.4f deg off\n", gap,
                iauGap);
}

// .1234561 and .1234564 both become .123456, while .1234574 becomes .123457. That one step is
// 0.0864 seconds, in which the Moon moves roughly 90 m, easily visible in a double holding
// kilometres.
TEST_F(BodyPositions, JulianDatesAreUsedToSixDecimals)
{
    SPICEBody* moon = Body(301);
    double a[3], b[3], c[3];
    ASSERT_TRUE(moon->GetInertialPosition(2461000.1234561, a[0], a[1], a[2]));
    ASSERT_TRUE(moon->GetInertialPosition(2461000.1234564, b[0], b[1], b[2]));
    ASSERT_TRUE(moon->GetInertialPosition(2461000.1234574, c[0], c[1], c[2]));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i], b[i]) << "both round to .123456";
    EXPECT_NE(a[0], c[0]) << ".123457 is another time";
}

} // namespace
