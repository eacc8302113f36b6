// Geodetic <-> Earth-fixed conversions against ERFA's WGS-84 routines
// (eraGd2gc, eraGc2gd), and the inertial forms against a rotation by ERFA's
// IAU 1982 sidereal time.

#include "model/astro/GeodeticPosition.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Walks one grid of places through the forward and inverse WGS-84 conversions and, for five dates,
// through the inertial forms, stopping a test at the first place that misses its tolerance. ERFA
// supplies both the expected values and the Cartesian input of the inverse checks, so an error in
// the forward conversion cannot cancel a matching one in the inverse. ERFA works in radians and
// metres, while the Cartesian coordinates of the tested code are in kilometres, hence the factors
// of 1000 at each crossing. An angle error of 1e-8 rad is about 6 cm on the ground.
constexpr double kAngleTolerance = 1e-8;   // radians
constexpr double kLengthToleranceM = 0.01; // metres

struct Place {
    double lonDeg, latDeg, altitudeKm;
};

// Latitudes up to the poles, longitudes around the world, altitudes from 1 km
// below the ellipsoid to beyond the Moon's distance.
std::vector<Place> Places()
{
    // The full product of the three lists, 13 x 8 x 10 = 1040 places. The poles are the exact
    // literals -90 and 90, which the tests rely on when they single them out by comparison.
    std::vector<Place> places;
    const double latitudes[] = {-90, -89.9, -75.3, -45, -12.25, -1e-7, 0, 3.5, 33.3, 51.4779, 66.6, 89.9, 90};
    const double longitudes[] = {-180, -135.7, -90, -0.5, 0, 12.34, 90, 179.99};
    const double altitudes[] = {-1, 0, 0.1, 1, 8.848, 400, 20200, 35786, 100000, 400000};
    for (const double lat : latitudes)
        for (const double lon : longitudes)
            for (const double alt : altitudes)
                places.push_back({lon, lat, alt});
    return places;
}

} // namespace

TEST(ErfaGeodetic, GeodeticToEarthFixedMatchesGd2gc)
{
    for (const Place& p : Places()) {
        const double lon = p.lonDeg * kDegreesToRadians;
        const double lat = p.latDeg * kDegreesToRadians;
        double want[3];
        // ERFA returns 0 on success. The check has to stop the test, since a failed call would
        // leave nothing valid in want to compare with.
        ASSERT_EQ(eraGd2gc(ERFA_WGS84, lon, lat, p.altitudeKm * 1000.0, want), 0);
        double got[3];
        GeodeticToEcef(lon, lat, p.altitudeKm, got[0], got[1], got[2]);
        for (int i = 0; i < 3; ++i)
            ASSERT_NEAR(got[i] * 1000.0, want[i], kLengthToleranceM)
                << "lon " << p.lonDeg << " lat " << p.latDeg << " alt " << p.altitudeKm << " km, axis " << i
                << ": want " << want[i] << " m got " << got[i] * 1000.0 << " m diff " << got[i] * 1000.0 - want[i]
                << " m";
    }
}

TEST(ErfaGeodetic, EarthFixedToGeodeticMatchesGc2gd)
{
    for (const Place& p : Places()) {
        double xyz[3];
        ASSERT_EQ(eraGd2gc(ERFA_WGS84, p.lonDeg * kDegreesToRadians, p.latDeg * kDegreesToRadians, p.altitudeKm * 1000.0,
                           xyz),
                  0);
        // The reference is ERFA's own inverse of xyz, not the angles the place was made from, so
        // both inverses answer for exactly the same rounded input.
        double wantLon = 0, wantLat = 0, wantHeight = 0;
        ASSERT_EQ(eraGc2gd(ERFA_WGS84, xyz, &wantLon, &wantLat, &wantHeight), 0);
        double lon = 0, lat = 0, altitudeM = 0;
        EXPECT_TRUE(EcefToGeodetic(lon, lat, altitudeM, xyz[0] / 1000.0, xyz[1] / 1000.0, xyz[2] / 1000.0));
        // Evaluated only when an assertion fails, as gtest builds the streamed text on failure
        // alone. The lambda returns the message by value, so no reference to the temporary
        // escapes.
        const auto where = [&] {
            return ::testing::Message() << "lon " << p.lonDeg << " lat " << p.latDeg << " alt " << p.altitudeKm
                                        << " km: ";
        };
        ASSERT_NEAR(lat, wantLat, kAngleTolerance)
            << where() << "latitude want " << wantLat << " got " << lat << " diff " << lat - wantLat << " rad";
        ASSERT_NEAR(altitudeM, wantHeight, kLengthToleranceM)
            << where() << "altitude want " << wantHeight << " got " << altitudeM << " diff "
            << altitudeM - wantHeight << " m";
        // Longitude is undefined on the polar axis.
        if (std::fabs(p.latDeg) < 90) {
            // Longitudes that differ by a whole turn are the same meridian: at -180 degrees one
            // side may give -pi and the other +pi, and the remainder turns that difference of 2 pi
            // into 0.
            const double diff = std::remainder(lon - wantLon, 2 * std::numbers::pi);
            ASSERT_LE(std::fabs(diff), kAngleTolerance)
                << where() << "longitude want " << wantLon << " got " << lon << " diff " << diff << " rad";
        }
    }
}

TEST(ErfaGeodetic, InertialFormsTurnByGmst82)
{
    // Inertial = Earth-fixed turned east by the mean sidereal angle about z.
    // The two sidereal times agree to 1e-9 rad, which moves a point by
    // 1e-9 x its distance: that is added to the 1 cm tolerance.
    const double dates[] = {2415020.5, 2436116.3115, 2451545.0, 2460676.123456, 2488069.75};
    for (const double jd : dates) {
        // ERFA takes a Julian date in two parts that are added; here the whole date goes in the
        // first. The dates are all above 0, because ToCartesian treats 0 or less as a request for
        // Earth-fixed output.
        const double gmst = eraGmst82(jd, 0.0);
        for (const Place& p : Places()) {
            // The way back compares longitudes, which have no meaning on the polar axis.
            if (std::fabs(p.latDeg) == 90)
                continue;
            GeodeticPosition position;
            position.SetLongitudeDeg(p.lonDeg);
            position.SetLatitudeDeg(p.latDeg);
            position.SetAltitudeKm(p.altitudeKm);
            double fixed[3];
            ASSERT_EQ(eraGd2gc(ERFA_WGS84, position.GetLongitude(), position.GetLatitude(), position.GetAltitude(), fixed),
                      0);
            // Rotation about z by gmst, which leaves z alone. With gmst at 90 degrees, a point on
            // the fixed x axis lands on the inertial y axis.
            const double want[3] = {std::cos(gmst) * fixed[0] - std::sin(gmst) * fixed[1],
                                    std::sin(gmst) * fixed[0] + std::cos(gmst) * fixed[1], fixed[2]};
            // Only the distance from the axis counts, since the turn does not move z. On the
            // equator at 400000 km altitude that distance is about 4.06e8 m, so the allowance
            // grows from 0.01 to about 0.42 m.
            const double tolerance = kLengthToleranceM + 1e-9 * std::hypot(fixed[0], fixed[1]);
            double got[3];
            position.ToCartesian(jd, got);
            for (int i = 0; i < 3; ++i)
                ASSERT_NEAR(got[i] * 1000.0, want[i], tolerance)
                    << "jd " << jd << " lon " << p.lonDeg << " lat " << p.latDeg << " alt " << p.altitudeKm
                    << " axis " << i << ": want " << want[i] << " m got " << got[i] * 1000.0 << " m";

            GeodeticPosition back;
            // The reverse conversion starts from the ERFA-based vector rather than from got, so it
            // is judged separately from ToCartesian.
            const double inertialKm[3] = {want[0] / 1000.0, want[1] / 1000.0, want[2] / 1000.0};
            EXPECT_TRUE(back.FromCartesian(jd, inertialKm));
            const double lonDiff = std::remainder(back.GetLongitude() - position.GetLongitude(), 2 * std::numbers::pi);
            ASSERT_LE(std::fabs(lonDiff), kAngleTolerance)
                << "jd " << jd << " lon " << p.lonDeg << " lat " << p.latDeg << ": diff " << lonDiff << " rad";
            ASSERT_NEAR(back.GetLatitude(), position.GetLatitude(), kAngleTolerance);
            ASSERT_NEAR(back.GetAltitude(), position.GetAltitude(), kLengthToleranceM);
        }
    }
}
