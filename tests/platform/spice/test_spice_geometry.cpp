// Frames, the sub-solar point, local solar time and the coordinate and vector helpers.
#include "spice_test_support.hpp"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <random>

namespace {

constexpr double kDeg = M_PI / 180.0;

double angleBetween(const double a[3], const double b[3])
{
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    return std::atan2(std::hypot(c[0], c[1], c[2]), a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

class SpiceGeometry : public ::testing::Test {
protected:
    spicetest::Kernels kernels{spicetest::programKernels()};

    // Random UTC instants 1972-2099 from fixed seed.
    static std::vector<double> epochs(int n)
    {
        std::mt19937_64 rng(4);
        std::uniform_real_distribution<double> u(-28.0 * 365.25 * 86400.0, 99.0 * 365.25 * 86400.0);
        std::vector<double> out;
        for (int i = 0; i < n; ++i) out.push_back(u(rng));
        return out;
    }
};

// J2000 -> IAU_EARTH is R3(W) R1(90 deg - dec) R3(90 deg + ra) with the kernel's Earth
// constants; built here with ERFA's rotation routines.
TEST_F(SpiceGeometry, EarthFixedFrameFollowsTheIauModel)
{
    for (double et : epochs(50)) {
        double m[3][3];
        pxform_c("J2000", "IAU_EARTH", et, m);
        spicetest::expectNoFailure("pxform_c");
        const double d = et / 86400.0, t = d / 36525.0;
        const double ra = -0.641 * t, dec = 90.0 - 0.557 * t, w = 190.147 + 360.9856235 * d;
        double r[3][3];
        eraIr(r);
        eraRz((90.0 + ra) * kDeg, r);
        eraRx((90.0 - dec) * kDeg, r);
        eraRz(std::fmod(w, 360.0) * kDeg, r);
        double worst = 0;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) worst = std::max(worst, std::fabs(m[i][j] - r[i][j]));
        EXPECT_LT(worst, 1e-12) << "ET " << et << ": largest element difference " << worst;
        // The reverse rotation is the transpose.
        double back[3][3];
        pxform_c("IAU_EARTH", "J2000", et, back);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(back[i][j], m[j][i], 1e-15);
    }
    double id[3][3];
    pxform_c("J2000", "j2000", 1e8, id);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(id[i][j], i == j ? 1.0 : 0.0);
}

TEST_F(SpiceGeometry, UnknownFramesFail)
{
    double m[3][3];
    for (const char* f : {"IAU_VULCAN", "ITRF93", "B1950X"}) {
        pxform_c("J2000", f, 0.0, m);
        EXPECT_EQ(spicetest::shortMessage(), "SPICE(UNKNOWNFRAME)") << f;
        EXPECT_NE(spicetest::longMessage().find(f), std::string::npos);
        reset_c();
    }
    // IAU_MARS is known, but this kernel has no rotation constants for Mars.
    pxform_c("J2000", "IAU_MARS", 0.0, m);
    EXPECT_EQ(spicetest::shortMessage(), "SPICE(FRAMEDATANOTFOUND)");
    EXPECT_NE(spicetest::longMessage().find("BODY499_POLE_RA"), std::string::npos) << spicetest::longMessage();
    reset_c();
}

// Seen from the Earth's centre, an IAU_EARTH position is the J2000 one rotated at the
// same epoch, whatever the correction.
TEST_F(SpiceGeometry, EarthFixedPositionsAreRotatedJ2000Positions)
{
    for (const char* target : {"MOON", "SUN", "5"}) {
        for (const char* corr : {"NONE", "LT", "LT+S"}) {
            for (double et : epochs(10)) {
                double inertial[3], fixed[3], rotated[3], m[3][3], lt1, lt2;
                spkpos_c(target, et, "J2000", corr, "EARTH", inertial, &lt1);
                spkpos_c(target, et, "IAU_EARTH", corr, "EARTH", fixed, &lt2);
                pxform_c("J2000", "IAU_EARTH", et, m);
                spicetest::expectNoFailure(corr);
                mxv_c(m, inertial, rotated);
                const double d = std::hypot(fixed[0] - rotated[0], fixed[1] - rotated[1], fixed[2] - rotated[2]);
                EXPECT_LE(d / std::hypot(rotated[0], rotated[1], rotated[2]), 1e-14) << target << " " << corr << " at ET " << et;
                EXPECT_EQ(lt1, lt2);
            }
        }
    }
}

// The sub-solar point, the Earth-fixed Sun direction, the J2000 -> IAU_EARTH rotation
// and local solar time must tell the same story: it is noon at the sub-solar longitude.
TEST_F(SpiceGeometry, SubSolarPointIsWhereLocalSolarTimeIsNoon)
{
    double radii[3];
    int dim = 0;
    bodvar_c(399, "RADII", &dim, radii);
    ASSERT_EQ(dim, 3);
    const double re = radii[0], f = (radii[0] - radii[2]) / radii[0];
    for (double et : epochs(100)) {
        double spoint[3], srfvec[3], trgepc;
        subslr_c("NEAR POINT: ELLIPSOID", "EARTH", et, "IAU_EARTH", "LT+S", "EARTH", spoint, &trgepc, srfvec);
        spicetest::expectNoFailure("subslr_c");
        EXPECT_EQ(trgepc, et) << "the observer is at the target's centre";
        for (int i = 0; i < 3; ++i) EXPECT_EQ(srfvec[i], spoint[i]);
        // On the ellipsoid.
        const double q = (spoint[0] * spoint[0] + spoint[1] * spoint[1]) / (re * re) + spoint[2] * spoint[2] / (radii[2] * radii[2]);
        EXPECT_NEAR(q, 1.0, 1e-12);
        // Its normal points at the Sun.
        double sunFixed[3], lt;
        spkpos_c("SUN", et, "IAU_EARTH", "LT+S", "EARTH", sunFixed, &lt);
        double normal[3], toSun[3];
        surfnm_c(radii[0], radii[1], radii[2], spoint, normal);
        for (int i = 0; i < 3; ++i) toSun[i] = sunFixed[i] - spoint[i];
        EXPECT_LT(angleBetween(normal, toSun), 1e-10) << "ET " << et;
        // The Earth-fixed Sun is the J2000 Sun rotated by pxform_c.
        double sunJ2000[3], m[3][3], rotated[3];
        spkpos_c("SUN", et, "J2000", "LT+S", "EARTH", sunJ2000, &lt);
        pxform_c("J2000", "IAU_EARTH", et, m);
        mxv_c(m, sunJ2000, rotated);
        EXPECT_LT(angleBetween(rotated, sunFixed), 1e-14);
        // Local solar time: noon there, and six hours either side a quarter turn away.
        double lon, lat, alt;
        recgeo_c(spoint, re, f, &lon, &lat, &alt);
        EXPECT_NEAR(alt, 0.0, 1e-9);
        struct Lst { double dlon; int seconds; };
        for (const Lst& c : {Lst{0.0, 43200}, Lst{90.0, 64800}, Lst{-90.0, 21600}, Lst{180.0, 0}}) {
            int hr, mn, sc;
            char time[16], ampm[16];
            et2lst_c(et, 399, lon + c.dlon * kDeg, "PLANETOCENTRIC", sizeof time, sizeof ampm, &hr, &mn, &sc, time, ampm);
            spicetest::expectNoFailure("et2lst_c");
            int got = hr * 3600 + mn * 60 + sc;
            int diff = got - c.seconds;
            if (diff > 43200) diff -= 86400;
            if (diff < -43200) diff += 86400;
            // The routine truncates to whole seconds.
            EXPECT_TRUE(diff == 0 || diff == -1) << "ET " << et << ", longitude offset " << c.dlon << " deg: want "
                                                 << c.seconds << " s, got " << got << " s (" << time << "), difference " << diff << " s";
        }
    }
}

// The program's own noon search converges: step by the difference from 12:00:00 until
// local solar time reads exactly 12:00:00.
TEST_F(SpiceGeometry, LocalSolarNoonSearchConverges)
{
    double t;
    str2et_c("JD 2460300.900000", &t);
    const double lon = -75.0 * kDeg;
    int steps = 0, s = -1;
    while (steps < 10) {
        int hr, mn, sc;
        char time[16], ampm[16];
        et2lst_c(t, 399, lon, "PLANETOCENTRIC", sizeof time, sizeof ampm, &hr, &mn, &sc, time, ampm);
        ASSERT_FALSE(failed_c()) << spicetest::longMessage();
        s = hr * 3600 + mn * 60 + sc;
        if (s == 43200) {
            EXPECT_STREQ(time, "12:00:00");
            EXPECT_STREQ(ampm, "12:00:00 P.M.");
            break;
        }
        t += 43200 - s;
        ++steps;
    }
    EXPECT_EQ(s, 43200) << "no convergence after " << steps << " steps";
    EXPECT_LE(steps, 4);
}

// Look angles as the program builds them: at the sub-solar point the Sun is at the zenith.
TEST_F(SpiceGeometry, SunIsOverheadAtTheSubSolarPoint)
{
    double radii[3];
    int dim;
    bodvar_c(399, "RADII", &dim, radii);
    const double re = radii[0], f = (radii[0] - radii[2]) / radii[0];
    for (double et : epochs(20)) {
        double spoint[3], srfvec[3], trgepc, lon, lat, alt;
        subslr_c("NEAR POINT: ELLIPSOID", "EARTH", et, "IAU_EARTH", "LT+S", "EARTH", spoint, &trgepc, srfvec);
        recgeo_c(spoint, re, f, &lon, &lat, &alt);
        double site[3], sun[3], lt, v[3];
        georec_c(lon, lat, 0.0, re, f, site);
        spkpos_c("SUN", et, "IAU_EARTH", "LT+S", "EARTH", sun, &lt);
        for (int i = 0; i < 3; ++i) v[i] = sun[i] - site[i];
        double up[3], west[3], north[3];
        const double axis[3] = {0, 0, 1};
        surfnm_c(radii[0], radii[1], radii[2], site, up);
        ucrss_c(up, axis, west);
        ucrss_c(west, up, north);
        const double m[3][3] = {{north[0], north[1], north[2]}, {west[0], west[1], west[2]}, {up[0], up[1], up[2]}};
        double local[3], r, az, el;
        mxv_c(m, v, local);
        reclat_c(local, &r, &az, &el);
        spicetest::expectNoFailure("look angles");
        EXPECT_NEAR(el * dpr_c(), 90.0, 1e-6) << "ET " << et;
    }
}

// georec_c and recgeo_c against ERFA's geodetic conversions.
TEST(SpiceGeodeticConversion, MatchesErfaAndRoundTrips)
{
    spicetest::quietErrors();
    reset_c();
    const double re = 6378.1366, f = (6378.1366 - 6356.7519) / 6378.1366;
    struct Case { double lonDeg, latDeg, altKm; };
    const Case cases[] = {
        {0, 0, 0}, {-75.5, 40.1, 0.3}, {179.9, -89.9, 2.0}, {10, 90, 0}, {-10, -90, 5},
        {45, 45, -3}, {120, -33, 35786}, {-1, 0.0001, 400}, {33, 60, -6000},
    };
    for (const Case& c : cases) {
        double xyz[3];
        georec_c(c.lonDeg * kDeg, c.latDeg * kDeg, c.altKm, re, f, xyz);
        double want[3];
        ASSERT_EQ(eraGd2gce(re, f, c.lonDeg * kDeg, c.latDeg * kDeg, c.altKm, want), 0);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(xyz[i], want[i], 1e-9) << "georec_c, latitude " << c.latDeg;
        // Back to geodetic: the input again, to round-off.
        double lon, lat, alt;
        recgeo_c(xyz, re, f, &lon, &lat, &alt);
        EXPECT_NEAR(lat, c.latDeg * kDeg, 1e-13) << "recgeo_c latitude at " << c.latDeg << " deg, " << c.altKm << " km";
        EXPECT_NEAR(alt, c.altKm, 1e-9) << "recgeo_c altitude at " << c.latDeg << " deg, " << c.altKm << " km";
        if (std::fabs(c.latDeg) < 90) {
            EXPECT_NEAR(std::remainder(lon - c.lonDeg * kDeg, 2 * M_PI), 0.0, 1e-13);
        }
        // ERFA's closed-form inverse agrees outside the deep interior, where it is approximate.
        if (c.altKm > -100) {
            double elong, phi, height;
            ASSERT_EQ(eraGc2gde(re, f, xyz, &elong, &phi, &height), 0);
            EXPECT_NEAR(lat, phi, 1e-10) << "against eraGc2gde at " << c.latDeg << " deg, " << c.altKm << " km";
            EXPECT_NEAR(alt, height, 1e-6) << "against eraGc2gde at " << c.latDeg << " deg, " << c.altKm << " km";
        }
    }
    spicetest::expectNoFailure("geodetic conversions");
    // Invalid shapes fail and leave the output alone.
    double xyz[3] = {7, 7, 7};
    georec_c(0, 0, 0, 0.0, f, xyz);
    EXPECT_EQ(spicetest::shortMessage(), "SPICE(VALUEOUTOFRANGE)");
    EXPECT_EQ(xyz[0], 7.0);
    reset_c();
    double lon, lat, alt;
    recgeo_c(xyz, re, 1.0, &lon, &lat, &alt);
    EXPECT_EQ(spicetest::shortMessage(), "SPICE(VALUEOUTOFRANGE)");
    reset_c();
}

TEST(SpiceVectorHelpers, ConversionsAndProducts)
{
    spicetest::quietErrors();
    reset_c();
    EXPECT_DOUBLE_EQ(dpr_c(), 57.29577951308232);
    // latrec_c / reclat_c / radrec_c.
    double v[3], r, lon, lat;
    latrec_c(2.0, 30 * kDeg, -45 * kDeg, v);
    reclat_c(v, &r, &lon, &lat);
    EXPECT_NEAR(r, 2.0, 1e-15);
    EXPECT_NEAR(lon, 30 * kDeg, 1e-15);
    EXPECT_NEAR(lat, -45 * kDeg, 1e-15);
    radrec_c(1.0, 90 * kDeg, 0.0, v);
    EXPECT_NEAR(v[0], 0.0, 1e-16);
    EXPECT_NEAR(v[1], 1.0, 1e-16);
    const double zero[3] = {0, 0, 0};
    reclat_c(zero, &r, &lon, &lat);
    EXPECT_EQ(r, 0.0);
    EXPECT_EQ(lon, 0.0);
    EXPECT_EQ(lat, 0.0);
    const double pole[3] = {0, 0, -3};
    reclat_c(pole, &r, &lon, &lat);
    EXPECT_EQ(lon, 0.0);
    EXPECT_NEAR(lat, -M_PI / 2, 1e-15);
    // ucrss_c: unit result, zero for parallel inputs, no overflow for huge ones.
    const double x[3] = {1e300, 0, 0}, y[3] = {0, 1e-300, 0}, x2[3] = {-2, 0, 0};
    double c[3];
    ucrss_c(x, y, c);
    EXPECT_EQ(c[2], 1.0);
    ucrss_c(x, x2, c);
    EXPECT_EQ(c[0] * c[0] + c[1] * c[1] + c[2] * c[2], 0.0);
    // surfnm_c: on a sphere the normal is the position's direction.
    const double p[3] = {3, 0, 4};
    double n[3];
    surfnm_c(5, 5, 5, p, n);
    EXPECT_NEAR(n[0], 0.6, 1e-15);
    EXPECT_NEAR(n[2], 0.8, 1e-15);
    // On an ellipsoid it is (x/a^2, y/b^2, z/c^2) normalised.
    const double q[3] = {1, 1, std::sqrt(0.5)};   // on x^2/4 + y^2/4 + z^2 = 1
    surfnm_c(2, 2, 1, q, n);
    const double raw[3] = {0.25, 0.25, std::sqrt(0.5)};
    const double len = std::hypot(raw[0], raw[1], raw[2]);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], raw[i] / len, 1e-15);
    surfnm_c(2, 0, 1, q, n);
    EXPECT_EQ(spicetest::shortMessage(), "SPICE(BADAXISLENGTH)");
    reset_c();
    // mxm_c and mxv_c allow the output to be an input.
    double a[3][3] = {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}};
    double b[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}};
    double want[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) want[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    mxm_c(a, b, b);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(b[i][j], want[i][j]);
    double w[3] = {1, 2, 3};
    mxv_c(a, w, w);
    EXPECT_EQ(w[0], -2.0);
    EXPECT_EQ(w[1], 1.0);
    EXPECT_EQ(w[2], 3.0);
}

}  // namespace
