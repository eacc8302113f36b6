// Satellites: creation limits, element updates, derived values, the reach and
// geostationary tests, catalogue data and the information-page rules.

#include "satellite_test_support.h"
#include "TestPaths.h"

#include "model/astro/Geometry.h"
#include "model/core/Numbers.h"
#include "model/objects/ReferenceCatalogs.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Xml.h"
#include "model/search/PassSearch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The accepted range is 1 to 4194302, which is 2^22 - 2. Both ends are tested together with their
// refused neighbours 0 and 4194303, and the largest 32-bit value shows that a number is not cut
// down to fit.
TEST(SatelliteCreation, CatalogueNumbersOutsideTheObjectIdRangeAreRefused)
{
    const OrbitMeanElementsMessage elements = satellite_test::ElementsOf("ISS-LIKE");
    const struct {
        uint32_t number;
        bool accepted;
    } cases[] = {{0, false}, {1, true}, {25544, true}, {4194302, true}, {4194303, false}, {0xFFFFFFFFu, false}};
    for (const auto& c : cases) {
        // The first argument is the registry, and a satellite can be made without one. A refused
        // number gives a null pointer, so the result must be tested before use.
        CSharedPtr<Satellite> s(Satellite::CreateFromElements(nullptr, c.number, "X", elements, false));
        EXPECT_EQ(static_cast<bool>(s), c.accepted) << "number " << c.number;
        if (s) {
            EXPECT_EQ(s->GetId(), c.number);
            EXPECT_EQ(s->GetObjectId(), MakeSatelliteId(c.number));
            EXPECT_EQ(s->GetIdString(), std::to_string(c.number));
        }
    }
    // The values are still good and only the flag is cleared, so the flag alone decides. The
    // number 5 is inside the range and cannot be the cause of the refusal.
    OrbitMeanElementsMessage invalid = elements;
    invalid.valid = false;
    EXPECT_EQ(Satellite::CreateFromElements(nullptr, 5, "X", invalid, false), nullptr);
}

TEST(SatelliteUpdates, OlderOrEqualEpochsLeaveElementsAndNameUnlessForced)
{
    CSharedPtr<Satellite> s = satellite_test::MakeSatellite("ISS-LIKE");
    OrbitMeanElementsMessage older = s->GetElements();
    older.epoch = "2023-12-31T00:00:00.000000";
    older.meanMotion = 15.0;
    EXPECT_FALSE(s->UpdateFromElements("OLDER", older, false));
    OrbitMeanElementsMessage equal = s->GetElements();
    equal.meanMotion = 15.1;
    EXPECT_FALSE(s->UpdateFromElements("EQUAL", equal, false));
    EXPECT_EQ(s->GetName(), "ISS-LIKE");
    // Compared exactly, because a refused update must leave the stored value untouched and not
    // merely close.
    EXPECT_EQ(s->GetMeanMotion(), 15.49815350);

    // The second call finds the state ready and must not build it again, hence the count of 1
    // after two calls.
    ASSERT_TRUE(s->EnsureSgp4Initialized());
    ASSERT_TRUE(s->EnsureSgp4Initialized());
    EXPECT_EQ(s->GetSgp4InitialisationCount(), 1u);
    OrbitMeanElementsMessage newer = s->GetElements();
    newer.epoch = "2024-01-02T00:00:00.000000";
    // The epoch is held both as text and as a Julian date. After the text is changed the date has
    // to be recomputed, or the two would disagree.
    newer.UpdateEpochJulianDate();
    EXPECT_TRUE(s->UpdateFromElements("NEWER", newer, false));
    EXPECT_EQ(s->GetName(), "NEWER");
    EXPECT_FALSE(s->IsSgp4Initialized()) << "new elements need a new state";
    double r[3];
    // Asking for a position builds the missing state on demand, which raises the count to 2. The
    // velocity pointer may be null when only the position is wanted.
    EXPECT_TRUE(s->GetPositionVelocity(satellite_test::kEpoch, r, nullptr));
    EXPECT_EQ(s->GetSgp4InitialisationCount(), 2u);
    EXPECT_TRUE(s->UpdateFromElements("FORCED", older, true));
    EXPECT_EQ(s->GetMeanMotion(), 15.0);
    // A default message is not valid, and forcing overrides only the comparison of epochs, not
    // this check. The name stays that of the last accepted update.
    OrbitMeanElementsMessage invalid;
    EXPECT_FALSE(s->UpdateFromElements("INVALID", invalid, true));
    EXPECT_EQ(s->GetName(), "FORCED");
}

TEST(SatelliteUpdates, TwoLinesReplaceOnlyChangedElementsAndOtherwiseRename)
{
    CSharedPtr<Satellite> s = satellite_test::MakeSatellite("ISS-LIKE");
    const satellite_test::TleCase& iss = satellite_test::TleCases().at("ISS-LIKE");
    // The same lines bring no new elements, so the answer is false, yet the name changes.
    // UpdateFromElements differs here: when it refuses an epoch it leaves the name alone too. A
    // caller must not read false as "nothing changed".
    EXPECT_FALSE(s->UpdateFromTwoLineElements("RENAMED", iss.line1, iss.line2, false));
    EXPECT_EQ(s->GetName(), "RENAMED");
    EXPECT_TRUE(s->UpdateFromTwoLineElements("FORCED", iss.line1, iss.line2, true));
    const satellite_test::TleCase& other = satellite_test::TleCases().at("SUN-SYNC");
    EXPECT_TRUE(s->UpdateFromTwoLineElements("SSO", other.line1, other.line2, false));
    EXPECT_EQ(s->GetId(), 40004u) << "the number parsed from the lines";
    EXPECT_EQ(s->GetInclination(), 98.2);
    // A line of a two-line set has 69 characters, so cutting it to 68 loses the checksum digit.
    // Such lines are refused even when forced, and before the name is touched.
    EXPECT_FALSE(s->UpdateFromTwoLineElements("BAD", other.line1, other.line2.substr(0, 68), true));
    EXPECT_EQ(s->GetName(), "SSO");
}

TEST(SatelliteDerivedValues, FollowTheElements)
{
    CSharedPtr<Satellite> s = satellite_test::MakeSatellite("MOLNIYA-LIKE");
    // Revolutions per day, so the period is 1 / 2.00563 = 0.4986 days or about 718 minutes.
    const double n = 2.00563;
    EXPECT_DOUBLE_EQ(s->GetPeriodDays(), 1.0 / n);
    EXPECT_DOUBLE_EQ(s->GetPeriodMinutes(), 1440.0 / n);
    const double t = 1440.0 / n * 60.0;
    // Kepler's third law, a^3 = G M T^2 / (4 pi^2), with T in seconds and a in metres. The
    // satellite must use these same values for G and M: the tolerance is a millionth of a metre,
    // and a slightly different product, such as the usual value of the Earth's gravitational
    // parameter, would move the result by hundreds of metres.
    const double a = std::cbrt(t * t * 5.972e24 * 6.6742e-11 / (4.0 * M_PI * M_PI));
    EXPECT_NEAR(s->GetSemiMajorAxis(), a, 1e-6);
    EXPECT_NEAR(s->GetSemiMajorAxis(), 26555e3, 50e3) << "metres; a 12-hour orbit";
    // Radii from the Earth's centre, not heights above ground: a (1 + e) and a (1 - e) with an
    // eccentricity of 0.72.
    EXPECT_NEAR(s->GetApogeeRadius(), 1.72 * a, 1e-6);
    EXPECT_NEAR(s->GetPerigeeRadius(), 0.28 * a, 1e-6);
    EXPECT_DOUBLE_EQ(s->GetEccentricity(), 0.72);
    EXPECT_DOUBLE_EQ(s->GetEpochJulianDate(), satellite_test::kEpoch);
    EXPECT_EQ(s->GetEpochYear(), 2024);
    // The day of the year starts at 1, so noon on 1 January is 1.5 and not 0.5.
    EXPECT_NEAR(s->GetEpochDayOfYear(), 1.5, 1e-9);
    SystemTime epoch;
    s->GetEpoch(epoch);
    EXPECT_EQ(epoch.year, 2024);
    EXPECT_EQ(epoch.month, 1);
    EXPECT_EQ(epoch.day, 1);
    EXPECT_EQ(epoch.hour, 12);
    EXPECT_NEAR(s->GetAgeOfElementsDays(satellite_test::kEpoch + 2.25), 2.25, 1e-9);
    EXPECT_NEAR(s->GetAgeOfElementsDays(satellite_test::kEpoch - 1.0), -1.0, 1e-9)
        << "an epoch in the future has a negative age";
    // Revolutions: 700 at the epoch, one more per period, halves away from zero.
    EXPECT_EQ(s->GetRevolutionNumber(satellite_test::kEpoch), 700);
    EXPECT_EQ(s->GetRevolutionNumber(satellite_test::kEpoch + 10.0 / n), 710);
    // The rounding applies to the revolutions since the epoch, before the 700 is added. Half a
    // period later is 0.5, rounded to 1, giving 701. Half a period earlier is -0.5, rounded to -1,
    // giving 699, whereas rounding the sum 699.5 would give 700.
    EXPECT_EQ(s->GetRevolutionNumber(satellite_test::kEpoch + 0.5 / n), 701);
    EXPECT_EQ(s->GetRevolutionNumber(satellite_test::kEpoch - 0.5 / n), 699);
    std::string text;
    s->FormatRevolutionNumber(text, satellite_test::kEpoch + 3.0 / n);
    EXPECT_EQ(text, "703");
    EXPECT_EQ(s->GetInternationalDesignator(), "2014-001A");
    EXPECT_EQ(s->GetLaunchYear(), 2014);
    EXPECT_EQ(s->GetLaunchNumber(), 1);
    EXPECT_EQ(s->FormatLaunchPiece(), "A [1]");
    EXPECT_EQ(s->GetClassification(), "U");
    const MeanElements m = s->GetMeanElements();
    EXPECT_EQ(m.meanMotion, n);
    EXPECT_EQ(m.inclination, 63.4);
    // Formatting must give back the very lines the elements were parsed from, so no field may lose
    // digits or change its padding on the way through the message.
    EXPECT_EQ(s->FormatTwoLineElements(1), satellite_test::TleCases().at("MOLNIYA-LIKE").line1);
    EXPECT_EQ(s->FormatTwoLineElements(2), satellite_test::TleCases().at("MOLNIYA-LIKE").line2);

    CSharedPtr<Satellite> iss = satellite_test::MakeSatellite("ISS-LIKE");
    // The two-line format stores half of the first derivative, and the accessor returns the full
    // value: 2 * 0.00016717 = 0.00033434 revolutions per day squared.
    EXPECT_DOUBLE_EQ(iss->GetMeanMotionFirstDerivative(), 2 * 0.00016717);
    const double n0 = 15.49815350, n1 = n0 + 2 * 0.00016717;
    // The change is the difference between the semi-major axis one day on and now. The mean motion
    // rises by 0.00033434 in that day, which lowers this orbit by about 98 metres.
    EXPECT_NEAR(iss->GetAltitudeChangePerDay(),
                Satellite::SemiMajorAxisFromPeriod(1440.0 / n1) - Satellite::SemiMajorAxisFromPeriod(1440.0 / n0), 1e-6);
    EXPECT_LT(iss->GetAltitudeChangePerDay(), 0.0) << "drag lowers the orbit";
}

TEST(SatelliteDerivedValues, AgeInYearsCountsCalendarYearsFromTheDesignator)
{
    CSharedPtr<Satellite> s = satellite_test::MakeSatellite("MOLNIYA-LIKE");
    ASSERT_EQ(s->GetLaunchYear(), 2014);
    // The catalogue's launch date (often missing) does not count.
    s->SetLaunchDate(2025, 12, 31);
    // 2026 - 2014 = 12. If the launch date set above counted, the answer would be 1.
    EXPECT_EQ(s->GetAgeYears(2026), 12);
    EXPECT_EQ(s->GetAgeYears(2014), 0);

    // Without a designator there is no launch year: the empty value 0, not
    // the current year.
    OrbitMeanElementsMessage elements = satellite_test::ElementsOf("MOLNIYA-LIKE");
    elements.objectId.clear();
    // The launch year is a field of its own beside the designator text, so both have to be
    // cleared. The -1 stored here comes out of GetLaunchYear as 0.
    elements.launchYear = -1;
    CSharedPtr<Satellite> anonymous(Satellite::CreateFromElements(nullptr, 99001, "X", elements, false));
    ASSERT_TRUE(anonymous);
    anonymous->SetLaunchDate(2020, 1, 1);
    EXPECT_EQ(anonymous->GetLaunchYear(), 0);
    // The launch date would have given 6 years. Without a designator the age is 0, the same answer
    // as for a launch in the current year, so the launch year must be asked to tell the two apart.
    EXPECT_EQ(anonymous->GetAgeYears(2026), 0);
}

TEST(SatelliteReach, GeostationaryAndLatitudeReach)
{
    bool geosynchronous = false;
    CSharedPtr<Satellite> geo = satellite_test::MakeSatellite("GEO-LIKE");
    // The answer is false even from the equator, with the flag set. The return value alone
    // therefore does not mean that a satellite is out of reach: a caller has to look at the flag
    // as well.
    EXPECT_FALSE(geo->CanBeVisibleFrom(satellite_test::Observer(0, 0, 0), geosynchronous));
    EXPECT_TRUE(geosynchronous);

    // A retrograde orbit at 160 degrees counts as 20 degrees: it cannot reach
    // 60 N (about 20 + 24 degrees of horizon), although 160 + 24 would.
    OrbitMeanElementsMessage retrograde = satellite_test::ElementsOf("LOW-INCLINATION");
    retrograde.inclination = 160.0;
    CSharedPtr<Satellite> r(Satellite::CreateFromElements(nullptr, 9, "RETRO", retrograde, false));
    EXPECT_FALSE(r->CanBeVisibleFrom(satellite_test::Observer(0, 60, 0), geosynchronous));
    EXPECT_FALSE(geosynchronous);
    EXPECT_TRUE(r->CanBeVisibleFrom(satellite_test::Observer(0, 30, 0), geosynchronous));
    // 98.2 folds to 81.8: reaches the pole with its horizon.
    CSharedPtr<Satellite> sso = satellite_test::MakeSatellite("SUN-SYNC");
    EXPECT_TRUE(sso->CanBeVisibleFrom(satellite_test::Observer(0, 89.9, 0), geosynchronous));
    // Near the geostationary band: 0.06 rev/day either side.
    OrbitMeanElementsMessage nearGeo = satellite_test::ElementsOf("GEO-LIKE");
    // The limits are tested just inside and just outside: 0.0599 away from 1.0027 counts as
    // geosynchronous, 0.0601 away does not.
    for (const auto& [meanMotion, geo] :
         {std::pair{1.0027 + 0.0599, true}, {1.0027 - 0.0599, true}, {1.0027 + 0.0601, false}, {0.9, false}}) {
        nearGeo.meanMotion = meanMotion;
        CSharedPtr<Satellite> s(Satellite::CreateFromElements(nullptr, 10, "NEAR", nearGeo, false));
        // Set to the opposite of the expected answer, so the test passes only if the call writes
        // the flag in both cases, for false as well as for true.
        geosynchronous = !geo;
        s->CanBeVisibleFrom(satellite_test::Observer(0, 0, 0), geosynchronous);
        EXPECT_EQ(geosynchronous, geo) << "mean motion " << meanMotion;
    }
}

// The Earth-fixed point `gammaRad` from the observer's vertical towards the
// equator at a radius, in the observer's meridian or `offRad` of longitude
// off it, and its elevation seen from the observer.
double ElevationOfPointFrom(const GeodeticPosition& observer, double gammaRad, double radiusKm, double offRad,
                            bool refraction)
{
    // Towards the equator means a smaller latitude in the north and a larger one in the south. The
    // observer's latitude is geodetic, while the point is placed by an angle at the Earth's
    // centre, so gamma is counted from the direction of the geodetic latitude. ReachAngle has to
    // count it the same way for the tight comparison below to hold.
    const double latitude = observer.GetLatitude() + (observer.GetLatitude() >= 0.0 ? -gammaRad : gammaRad);
    const double longitude = observer.GetLongitude() + offRad;
    const double km[3] = {radiusKm * std::cos(latitude) * std::cos(longitude),
                          radiusKm * std::cos(latitude) * std::sin(longitude), radiusKm * std::sin(latitude)};
    // The azimuth is only there because the call fills it in; the elevation is in degrees.
    double elevation = 0.0, azimuth = 0.0;
    ComputeLookAnglesEarthFixed(ObserverFrame(observer), km, elevation, azimuth, refraction);
    return elevation;
}

// The reach angle against the look angles of the points it stands for, from
// places on the ellipsoid high and low, both hemispheres, orbits low and high,
// the horizontal plane and the apparent horizon with refraction.
TEST(SatelliteReach, TheReachAngleIsWhereAPointOfTheMeridianMeetsTheHorizon)
{
    // The refraction at zero elevation, in degrees, is how far below the horizontal plane a point
    // can lie and still appear on the horizon. It serves as the depression in the cases below.
    const double refraction = AtmosphericRefraction(0.0);
    const GeodeticPosition places[] = {
        satellite_test::Observer(-0.1278, 51.5074, 0.0), satellite_test::Observer(151.21, -33.87, 0.0),
        satellite_test::Observer(10.0, 0.0, 0.0),        satellite_test::Observer(15.6, 78.2, 0.0),
        satellite_test::Observer(139.69, 35.68, 3000.0), satellite_test::Observer(35.5, -60.0, -400.0),
    };
    for (const GeodeticPosition& place : places) {
        for (const double radiusKm : {6600.0, 7000.0, 8000.0, 26000.0, 42164.0}) {
            for (const double depressionDeg : {0.0, refraction}) {
                SCOPED_TRACE("latitude " + std::to_string(place.GetLatitudeDeg()) + ", radius " +
                             std::to_string(radiusKm) + " km, horizon " + std::to_string(-depressionDeg) + " deg");
                const double gamma = Satellite::ReachAngle(place, radiusKm, depressionDeg * kDegreesToRadians);
                ASSERT_GT(gamma, 0.0);
                // Refraction stays off in these checks because the depression already stands for
                // it. Switching it on would count it twice and move the expected elevation away
                // from -depressionDeg.
                EXPECT_NEAR(ElevationOfPointFrom(place, gamma, radiusKm, 0.0, false), -depressionDeg, 1e-7);
                // Nearer the vertical above that horizon, further below it.
                EXPECT_GT(ElevationOfPointFrom(place, gamma - 1e-4, radiusKm, 0.0, false), -depressionDeg);
                // A step of 1e-4 radians is about 0.006 degrees, far more than the 1e-7 allowed
                // above, so the sign of the difference is not a matter of rounding.
                EXPECT_LT(ElevationOfPointFrom(place, gamma + 1e-4, radiusKm, 0.0, false), -depressionDeg);
                // Off the meridian at the same latitude: lower.
                for (const double offDeg : {-90.0, -5.0, 0.5, 30.0})
                    EXPECT_LT(ElevationOfPointFrom(place, gamma, radiusKm, offDeg * kDegreesToRadians, false),
                              -depressionDeg)
                        << offDeg << " deg off the meridian";
            }
        }
        // An orbit inside the horizontal plane's distance is seen nowhere.
        EXPECT_LT(Satellite::ReachAngle(place, 6300.0, refraction * kDegreesToRadians), 0.0);
    }
    // On the equator at sea level without a depression: the horizon
    // half-angle on a sphere of the equatorial radius.
    EXPECT_NEAR(Satellite::ReachAngle(satellite_test::Observer(0.0, 0.0, 0.0), 7000.0, 0.0),
                std::acos(kEquatorialRadiusKm / 7000.0), 1e-12);
}

// With refraction an orbit reaches an observer from a lower inclination: no
// lower than where the band of its latitudes at apogee meets the apparent
// horizon, and within its margins for the osculating orbit of that.
TEST(SatelliteReach, WithRefractionTheOrbitReachesOverTheApparentHorizon)
{
    OrbitMeanElementsMessage elements = satellite_test::ElementsOf("ISS-LIKE");
    for (const GeodeticPosition& place :
         {satellite_test::Observer(-0.1278, 51.5074, 0.0), satellite_test::Observer(151.21, -33.87, 0.0),
          satellite_test::Observer(15.6, 78.2, 500.0)}) {
        // A higher mean motion means a lower orbit, so the three values go from a low orbit to a
        // higher one with a wider horizon.
        for (const double meanMotion : {16.2, 15.5, 14.0}) {
            SCOPED_TRACE("latitude " + std::to_string(place.GetLatitudeDeg()) + ", mean motion " +
                         std::to_string(meanMotion));
            elements.meanMotion = meanMotion;
            // The lowest inclination (to 1e-6 degrees) that reaches the place.
            double apogeeKm = 0.0;
            // Bisection that keeps lo as an inclination that does not reach and hi as one that
            // does. It relies on reach growing with inclination between 0 and 90 degrees. Halving
            // 90 degrees takes 27 steps to get below 1e-6, and hi is returned so that the answer
            // lies on the reaching side.
            const auto lowestReaching = [&](bool withRefraction) {
                double lo = 0.0, hi = 90.0;
                while (hi - lo > 1e-6) {
                    const double mid = (lo + hi) / 2.0;
                    elements.inclination = mid;
                    CSharedPtr<Satellite> s(Satellite::CreateFromElements(nullptr, 7, "EDGE", elements, false));
                    // Handed out through the capture for the second search further down, so that
                    // one must run after this. The apogee depends on mean motion and eccentricity
                    // but not on inclination, so the value from any step will do.
                    apogeeKm = s->GetApogeeRadius() / 1000.0;
                    (s->OrbitReachesLatitude(place, withRefraction) ? hi : lo) = mid;
                }
                return hi;
            };
            const double geometric = lowestReaching(false), apparent = lowestReaching(true);
            // The inclination whose highest latitude at apogee lies on the
            // apparent horizon, by the look angles.
            const double seen = [&] {
                // The same bisection, but decided by look angles instead of the satellite's own
                // test, which gives an independent figure to compare with.
                double lo = 0.0, hi = 90.0;
                while (hi - lo > 1e-6) {
                    const double mid = (lo + hi) / 2.0;
                    // The angle left between the observer and the highest latitude of the orbit:
                    // at latitude 51.5 with an inclination of 30 degrees it is 21.5 degrees. The
                    // absolute value serves southern places, since ElevationOfPointFrom turns the
                    // point towards the equator by itself.
                    const double gamma = std::fabs(place.GetLatitude()) - mid * kDegreesToRadians;
                    (ElevationOfPointFrom(place, gamma, apogeeKm, 0.0, true) >= 0.0 ? hi : lo) = mid;
                }
                return hi;
            }();
            EXPECT_LT(apparent, geometric - 0.45) << "refraction lifts the track about half a degree";
            // The test may err only towards letting an orbit through. An inclination limit above
            // the one found by look angles would drop orbits that can be seen, while one below it
            // costs no more than a needless search, and the next check limits by how much.
            EXPECT_LE(apparent, seen) << "every orbit seen over the apparent horizon reaches";
            EXPECT_LT(seen - apparent, 0.75) << "the margins for the osculating orbit";
        }
    }
}

TEST(SatelliteElements, InvalidSetsAnswerZeros)
{
    OrbitMeanElementsMessage elements = satellite_test::ElementsOf("ISS-LIKE");
    CSharedPtr<Satellite> s(Satellite::CreateFromElements(nullptr, 25544, "X", elements, false));
    OrbitMeanElementsMessage invalid;
    // A forced update with an invalid set is refused, so the accessors keep
    // answering; an eccentricity the propagator refuses fails positions only.
    elements.eccentricity = 1.2;
    // Forced because the epoch is unchanged. The message is still flagged valid, so the update
    // accepts an eccentricity of 1.2, which is no closed orbit, and the failure appears only when
    // the propagator is set up.
    ASSERT_TRUE(s->UpdateFromElements("BAD", elements, true));
    double r[3];
    EXPECT_FALSE(s->GetPositionVelocity(satellite_test::kEpoch, r, nullptr));
    EXPECT_FALSE(s->EnsureSgp4Initialized());
    EXPECT_FALSE(s->EnsureSgp4Initialized()) << "retried, and still failing";
    PassInformation pass;
    // The search has no position to work with and must answer false instead of reporting a pass
    // from unset values.
    EXPECT_FALSE(PassSearch(*s).FindNextPass(satellite_test::kObservers[1].position, satellite_test::kEpoch, pass,
                                             false, true));
    EXPECT_DOUBLE_EQ(s->GetEccentricity(), 1.2);
}

TEST(SatelliteCatalogData, SettersKeepTheirRanges)
{
    CSharedPtr<Satellite> s = satellite_test::MakeSatellite("ISS-LIKE");
    // Year 0 stands for "no date". A refused date leaves what was there, which is why the three
    // bad dates, by year, month and day, can be tried one after another.
    s->SetLaunchDate(1899, 5, 5);
    EXPECT_EQ(s->GetLaunchDate().year, 0);
    s->SetLaunchDate(1998, 13, 5);
    s->SetLaunchDate(1998, 11, 32);
    EXPECT_EQ(s->GetLaunchDate().year, 0);
    s->SetLaunchDate(1998, 11, 20);
    EXPECT_EQ(s->GetLaunchDate().year, 1998);
    EXPECT_EQ(s->GetLaunchDate().hour, 0);
    EXPECT_FALSE(s->FormatLaunchDate().empty());
    EXPECT_TRUE(s->FormatDecayDate().empty());
    EXPECT_FALSE(s->HasDecayDate());

    // Both limits belong to the middle class: below 0.1 is small, 0.1 up to and including 1.0 is
    // medium, above that is large. Zero and negative areas mean unknown, with class 0 and no text.
    const struct {
        double squareMetres;
        int32_t rcsClass;
        const char* text;
    } rcs[] = {{-1, 0, ""}, {0, 0, ""}, {0.05, 1, "Small"}, {0.1, 2, "Medium"}, {1.0, 2, "Medium"}, {1.5, 3, "Large"}};
    for (const auto& c : rcs) {
        s->SetRadarCrossSection(c.squareMetres);
        EXPECT_EQ(s->GetRadarCrossSectionClass(), c.rcsClass) << c.squareMetres << " m2";
        EXPECT_EQ(s->GetRadarCrossSectionText(), c.text);
    }
    // The index is the type number, so the order of the texts matters; 0 is the unknown type with
    // an empty text.
    const char* types[] = {"", "Payload", "Rocket body", "Debris", "Platform"};
    for (int type = 0; type <= 4; ++type) {
        s->SetObjectType(type);
        EXPECT_EQ(s->GetObjectType(), type);
        EXPECT_EQ(s->GetObjectTypeText(), types[type]);
    }
    // The two setters treat a bad value differently. An object type out of range resets the type,
    // here from 4 to 0, while a bad decay precedence is ignored and the earlier 3 stays.
    s->SetObjectType(5);
    EXPECT_EQ(s->GetObjectType(), 0);
    s->SetDecayPrecedence(3);
    s->SetDecayPrecedence(5);
    EXPECT_EQ(s->GetDecayPrecedence(), 3);
    // Nothing has set a reentry position, so the marker value comes back. It must be compared with
    // before the number is used as a longitude.
    EXPECT_EQ(s->GetReentryLongitude(), Satellite::kNoCoordinate);

    s->SetOwner("  US \t");
    s->SetLaunchSite(" AFETR ");
    EXPECT_EQ(s->GetOwner(), "US");
    EXPECT_EQ(s->GetOwnerName(), "US") << "no reference catalogues: the code itself";
}

TEST(SatelliteCatalogData, OwnerSiteAndNameLoseEveryKindOfBlankAtTheirEnds)
{
    // The engine's one blank test: space, tab, CR, LF, VT and FF.
    CSharedPtr<Satellite> s = satellite_test::MakeSatellite("ISS-LIKE");
    s->SetOwner("\v\f US\r\n");
    s->SetLaunchSite("\t AF ETR\f");
    EXPECT_EQ(s->GetOwner(), "US");
    EXPECT_EQ(s->GetLaunchSite(), "AF ETR") << "blanks inside stay";
    // A text of nothing but blanks replaces the earlier owner with an empty one; it is not
    // ignored.
    s->SetOwner(" \t\v ");
    EXPECT_EQ(s->GetOwner(), "");

    pugi::xml_document document;
    pugi::xml_node parent = document.append_child("SatGPValues");
    s->SetOwner("PRC");
    s->WriteXml(parent);
    pugi::xml_node element = parent.first_child();
    // The blanks are put into the written element by hand, because the setters would have trimmed
    // them. This way it is the reading from XML that has to do the trimming. In pugixml set_value
    // does nothing on a missing attribute, so this relies on WriteXml having written NAME.
    element.attribute("NAME").set_value("\f ISS (ZARYA)\v");
    element.append_attribute("OWNR").set_value("\vPRC ");
    CSharedPtr<Satellite> read(Satellite::CreateFromXml(nullptr, element));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetName(), "ISS (ZARYA)");
    EXPECT_EQ(read->GetOwner(), "PRC");
}

TEST(SatelliteCatalogData, NamesComeFromTheReferenceCatalogues)
{
    ReferenceCatalogs references;
    ASSERT_TRUE(references.LoadOwnersFrom(std::string(SKYVANE_SOURCE_DIR) + "/resources/Data/SatelliteOwners.xml"));
    // The registry refers to the catalogues by address and does not own them. They are declared
    // first and so destroyed last, after the registry and the satellite that look names up in
    // them.
    auto registry = std::make_shared<SatelliteRegistry>();
    registry->references = &references;
    CSharedPtr<Satellite> s(
        Satellite::CreateFromElements(registry, 25544, "ISS", satellite_test::ElementsOf("ISS-LIKE"), false));
    s->SetOwner("ISS");
    s->SetLaunchSite("NOWHERE");
    EXPECT_EQ(s->GetOwnerName(), "International Space Station");
    // Only the owner table was loaded, so a launch site has no name and its code comes back.
    EXPECT_EQ(s->GetLaunchSiteName(), "NOWHERE");
}

TEST(SatelliteInformation, NssdcPagesExceptForDebrisAndRocketBodies)
{
    // The mark for debris or a rocket body counts only with a name in front of it, so "DEB" and "
    // DEB" keep their page while "X DEB" does not. It need not stand at the end, as "DEB (X)"
    // shows.
    const struct {
        const char* name;
        bool has;
    } cases[] = {{"ISS (ZARYA)", true}, {"COSMOS 2251 DEB", false}, {"SL-16 R/B", false},
                 {"FENGYUN 1C DEB (X)", false}, {"DEB", true}, {" DEB", true}, {"X DEB", false},
                 {"R/B (SOMETHING) X", true}, {"NOAA 19", true}};
    for (const auto& c : cases) {
        CSharedPtr<Satellite> s(
            Satellite::CreateFromElements(nullptr, 1, c.name, satellite_test::ElementsOf("ISS-LIKE"), false));
        EXPECT_EQ(s->HasNssdcInformation(), c.has) << "'" << c.name << "'";
    }
    CSharedPtr<Satellite> iss = satellite_test::MakeSatellite("ISS-LIKE");
    std::string opened;
    // The opener is passed in, so the test can catch the address without starting a browser. The
    // same address is returned, made of the given host, a fixed path and the international
    // designator.
    EXPECT_EQ(iss->ShowNssdcPage("https://nssdc.example", [&](const std::string& url) {
        opened = url;
        return 0;
    }),
              "https://nssdc.example/nmc/spacecraftDisplay.do?id=1998-067A");
    EXPECT_EQ(opened, "https://nssdc.example/nmc/spacecraftDisplay.do?id=1998-067A");
    CSharedPtr<Satellite> debris(
        Satellite::CreateFromElements(nullptr, 1, "X DEB", satellite_test::ElementsOf("ISS-LIKE"), false));
    // Cleared because it still holds the address from the call before. If it stays empty, the
    // opener was not called at all for debris, which a returned empty string alone would not
    // prove.
    opened.clear();
    EXPECT_EQ(debris->ShowNssdcPage("h", [&](const std::string& url) {
        opened = url;
        return 0;
    }),
              "");
    EXPECT_TRUE(opened.empty());
}

TEST(SatelliteTooltip, NamePositionAndAltitude)
{
    CSharedPtr<Satellite> s = satellite_test::MakeSatellite("ISS-LIKE");
    std::string text;
    // The altitude goes in as metres and is shown in kilometres: 420123.0 becomes 420.123 km.
    s->FormatTooltipText(text, 8.5, 47.4, 420123.0);
    EXPECT_NE(text.find("ISS-LIKE\n"), std::string::npos) << text;
    EXPECT_NE(text.find("420.123 km"), std::string::npos) << text;
    s->FormatTooltipHtml(text, 8.5, 47.4, 420123.0);
    EXPECT_NE(text.find("<br />"), std::string::npos) << text;
}

} // namespace

namespace {

TEST(SatelliteLookAngles, EarthFixedPathAgreesWithTheGeodeticRoundTrip)
{
    // The satellite computes look angles from its Earth-fixed position; the
    // base class goes through the geodetic position and ComputeLookAngles.
    for (const char* name : {"ISS-LIKE", "MOLNIYA-LIKE", "SUN-SYNC", "GEO-LIKE"}) {
        CSharedPtr<Satellite> s = satellite_test::MakeSatellite(name);
        for (const satellite_test::NamedObserver& observer : satellite_test::kObservers) {
            for (int i = 0; i < 50; ++i) {
                // Steps of about 53 minutes, 50 of them, spread the samples over 1.8 days and so
                // over many parts of each orbit and both sides of the horizon.
                const double t = satellite_test::kEpoch + i * 0.0371;
                for (bool refraction : {false, true}) {
                    double e1, a1, e2, a2;
                    GeodeticPosition viaSatellite, viaBase;
                    ASSERT_TRUE(s->GetLookAnglesAndPosition(t, observer.position, e1, a1, viaSatellite, refraction));
                    ASSERT_TRUE(s->GetGeodeticPosition(t, viaBase));
                    ComputeLookAngles(observer.position, viaBase, e2, a2, refraction);
                    EXPECT_NEAR(e1, e2, 1e-6) << name << " elevation (deg) from " << observer.name;
                    // The remainder brings the difference into -180 to 180 degrees, so azimuths of
                    // 359.9999999 and 0.0000001 count as close although they differ by almost 360.
                    // The longitudes below need the same, in radians.
                    EXPECT_NEAR(std::remainder(a1 - a2, 360.0), 0.0, 1e-6) << name << " azimuth (deg)";
                    EXPECT_NEAR(viaSatellite.GetLatitude(), viaBase.GetLatitude(), 1e-12);
                    EXPECT_NEAR(std::remainder(viaSatellite.GetLongitude() - viaBase.GetLongitude(), 2 * M_PI), 0.0,
                                1e-12);
                    EXPECT_NEAR(viaSatellite.GetAltitude(), viaBase.GetAltitude(), 1e-6) << "metres";
                    double e3, a3;
                    // The call without a position must give exactly the same numbers, not just
                    // close ones, so the two can be swapped freely.
                    ASSERT_TRUE(s->GetLookAngles(t, observer.position, e3, a3, refraction));
                    EXPECT_EQ(e3, e1);
                    EXPECT_EQ(a3, a1);
                }
            }
        }
    }
}

TEST(SatelliteLookAngles, TheRiseBoundNeverSkipsATimeAboveTheHorizon)
{
    // From random moments below the horizon, the satellite stays below it for
    // the whole time the bound promises (checked every 5 s, and the bound
    // carries degrees of margin, far more than 5 s of motion).
    for (const char* name : {"ISS-LIKE", "MOLNIYA-LIKE", "SUN-SYNC", "LOW-INCLINATION"}) {
        CSharedPtr<Satellite> s = satellite_test::MakeSatellite(name);
        for (const satellite_test::NamedObserver& observer : satellite_test::kObservers) {
            int bounded = 0;
            for (int i = 0; i < 60; ++i) {
                // Steps of about 69 minutes give 60 starting points over 2.8 days.
                const double t = satellite_test::kEpoch + i * 0.0477;
                double e, a;
                GeodeticPosition position;
                ASSERT_TRUE(s->GetLookAnglesAndPosition(t, observer.position, e, a, position, true));
                // The bound is about the next rise, so it is asked only for moments when the
                // satellite is below the horizon.
                if (e >= 0.0)
                    continue;
                // In days, and it needs the satellite's position at the same moment t. Zero
                // promises nothing and is allowed, but a negative value is not.
                const double bound = s->GetRiseLowerBoundDays(observer.position, position);
                ASSERT_GE(bound, 0.0);
                if (bound > 0.0)
                    ++bounded;
                // The walk starts at t itself and reuses e and a, so the elevation of the sample
                // is lost from here on. With a bound of zero it checks just the one moment.
                for (double u = t; u <= t + bound; u += 5.0 / 86400.0) {
                    ASSERT_TRUE(s->GetLookAngles(u, observer.position, e, a, true));
                    ASSERT_LT(e, 0.0) << name << " from " << observer.name << " rises " << (u - t) * 86400.0
                                      << " s after a sample that promised " << bound * 86400.0 << " s";
                }
            }
            // A bound of zero for every sample would pass all the checks above and be of no use,
            // so for the low orbit more than 10 of the 60 samples must give a real one. The other
            // orbits are held only to being right.
            if (std::string(name) == "ISS-LIKE") {
                EXPECT_GT(bounded, 10) << "the bound should help low orbits from " << observer.name;
            }
        }
    }
}

} // namespace
