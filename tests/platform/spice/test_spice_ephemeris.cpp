// The generated ephemeris against the ERFA models it was fitted to, and apparent
// positions ("LT+S") against ERFA's own light-time and aberration computation.
#include "spice_test_support.hpp"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

constexpr double kAuKm = ERFA_DAU / 1000.0;
constexpr double kEarthMoonRatio = 81.30056907419062;

struct Erfa {
    double helioEarth[3], baryEarth[3], baryEarthVel[3], moonGeo[3];
    explicit Erfa(double et)
    {
        double pvh[2][3], pvb[2][3], pvm[2][3];
        eraEpv00(ERFA_DJ00, et / 86400.0, pvh, pvb);
        eraMoon98(ERFA_DJ00, et / 86400.0, pvm);
        for (int i = 0; i < 3; ++i) {
            helioEarth[i] = pvh[0][i] * kAuKm;
            baryEarth[i] = pvb[0][i] * kAuKm;
            baryEarthVel[i] = pvb[1][i] * kAuKm / 86400.0;
            moonGeo[i] = pvm[0][i] * kAuKm;
        }
    }
    void sun(double p[3]) const
    {
        for (int i = 0; i < 3; ++i) p[i] = baryEarth[i] - helioEarth[i];
    }
};

using Reference = std::function<void(double et, double p[3])>;

struct BodyCase {
    const char* target;
    const char* observer;
    double toleranceKm;
    Reference want;
};

void planet(double et, int np, double p[3])
{
    double pv[2][3], s[3];
    eraPlan94(ERFA_DJ00, et / 86400.0, np, pv);
    Erfa(et).sun(s);
    for (int i = 0; i < 3; ++i) p[i] = pv[0][i] * kAuKm + s[i];
}

double distance(const double a[3], const double b[3]) { return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]); }

double angleArcsec(const double a[3], const double b[3])
{
    double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double s = std::hypot(c[0], c[1], c[2]);
    const double d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    return std::atan2(s, d) * 180.0 / M_PI * 3600.0;
}

// Random TDB epochs between 1950-01-01 and 2100-01-01, the promised coverage.
std::vector<double> randomEpochs(int n)
{
    std::mt19937_64 rng(20261212);
    std::uniform_real_distribution<double> u((2433282.5 - ERFA_DJ00) * 86400.0, (2488069.5 - ERFA_DJ00) * 86400.0);
    std::vector<double> out;
    for (int i = 0; i < n; ++i) out.push_back(u(rng));
    return out;
}

class SpiceFittedEphemeris : public ::testing::Test {
protected:
    spicetest::Kernels kernels{spicetest::programKernels()};
};

// The fit error only: the kernel must reproduce the models it was built from.
TEST_F(SpiceFittedEphemeris, ReproducesErfaAtRandomEpochs)
{
    const double share = 1.0 / (1.0 + kEarthMoonRatio);
    const BodyCase cases[] = {
        {"SUN", "SSB", 1.0, [](double et, double p[3]) { Erfa(et).sun(p); }},
        {"EARTH", "SSB", 1.0, [](double et, double p[3]) { Erfa e(et); for (int i = 0; i < 3; ++i) p[i] = e.baryEarth[i]; }},
        {"EARTH BARYCENTER", "SSB", 1.0, [share](double et, double p[3]) { Erfa e(et); for (int i = 0; i < 3; ++i) p[i] = e.baryEarth[i] + e.moonGeo[i] * share; }},
        {"1", "0", 1.0, [](double et, double p[3]) { planet(et, 1, p); }},
        {"2", "0", 1.0, [](double et, double p[3]) { planet(et, 2, p); }},
        {"4", "0", 1.0, [](double et, double p[3]) { planet(et, 4, p); }},
        {"5", "0", 1.0, [](double et, double p[3]) { planet(et, 5, p); }},
        {"6", "0", 1.0, [](double et, double p[3]) { planet(et, 6, p); }},
        {"7", "0", 1.0, [](double et, double p[3]) { planet(et, 7, p); }},
        {"8", "0", 1.0, [](double et, double p[3]) { planet(et, 8, p); }},
        {"MOON", "EARTH", 0.050, [](double et, double p[3]) { Erfa e(et); for (int i = 0; i < 3; ++i) p[i] = e.moonGeo[i]; }},
        {"301", "399", 0.050, [](double et, double p[3]) { Erfa e(et); for (int i = 0; i < 3; ++i) p[i] = e.moonGeo[i]; }},
    };
    for (const BodyCase& c : cases) {
        double worst = 0, worstEt = 0;
        for (double et : randomEpochs(300)) {
            double got[3], want[3], lt;
            spkpos_c(c.target, et, "J2000", "NONE", c.observer, got, &lt);
            spicetest::expectNoFailure(c.target);
            c.want(et, want);
            const double d = distance(got, want);
            if (d > worst) { worst = d; worstEt = et; }
        }
        RecordProperty(std::string("largest difference (km) ") + c.target + " - " + c.observer, std::to_string(worst));
        EXPECT_LE(worst, c.toleranceKm) << c.target << " w.r.t. " << c.observer << ": largest difference " << worst
                                        << " km at ET " << worstEt << " s, tolerance " << c.toleranceKm << " km";
    }
}

// Outside the coverage the request fails with a message naming the bodies and epoch.
TEST_F(SpiceFittedEphemeris, OutsideCoverageFailsClearly)
{
    double p[3], lt;
    double et;
    str2et_c("1900-01-01T00:00:00 TDB", &et);
    spkpos_c("MOON", et, "J2000", "NONE", "EARTH", p, &lt);
    ASSERT_TRUE(failed_c());
    EXPECT_EQ(spicetest::shortMessage(), "SPICE(SPKINSUFFDATA)");
    const std::string msg = spicetest::longMessage();
    EXPECT_NE(msg.find("MOON (301)"), std::string::npos) << msg;
    EXPECT_NE(msg.find("1900 JAN 01"), std::string::npos) << msg;
    reset_c();
    // Both ends of the promised span are covered.
    for (const char* t : {"1950-01-01T00:00:00 TDB", "2100-01-01T00:00:00 TDB"}) {
        str2et_c(t, &et);
        spkpos_c("MOON", et, "J2000", "LT+S", "EARTH", p, &lt);
        spicetest::expectNoFailure(t);
    }
}

// ERFA's apparent Sun: the Sun's barycentric position at the light-time corrected
// epoch seen from the Earth, then eraAb's aberration by the Earth's barycentric velocity.
void erfaApparentSun(double et, double dir[3])
{
    const Erfa now(et);
    double p[3], lt = 0;
    for (int it = 0; it < 4; ++it) {
        double s[3];
        Erfa(et - lt).sun(s);
        for (int i = 0; i < 3; ++i) p[i] = s[i] - now.baryEarth[i];
        lt = std::hypot(p[0], p[1], p[2]) / (ERFA_CMPS / 1000.0);
    }
    const double len = std::hypot(p[0], p[1], p[2]);
    double pnat[3] = {p[0] / len, p[1] / len, p[2] / len};
    double v[3];
    for (int i = 0; i < 3; ++i) v[i] = now.baryEarthVel[i] / (ERFA_CMPS / 1000.0);
    const double bm1 = std::sqrt(1.0 - (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
    const double sunDistAu = std::hypot(now.helioEarth[0], now.helioEarth[1], now.helioEarth[2]) / kAuKm;
    eraAb(pnat, v, sunDistAu, bm1, dir);
}

TEST_F(SpiceFittedEphemeris, ApparentSunMatchesErfaWithinOneArcsecond)
{
    double worst = 0, worstEt = 0, smallestAberration = 1e9;
    for (double et : randomEpochs(200)) {
        double got[3], geo[3], want[3], lt, lt0;
        spkpos_c("SUN", et, "J2000", "LT+S", "EARTH", got, &lt);
        spkpos_c("SUN", et, "J2000", "NONE", "EARTH", geo, &lt0);
        spicetest::expectNoFailure("apparent Sun");
        erfaApparentSun(et, want);
        const double a = angleArcsec(got, want);
        if (a > worst) { worst = a; worstEt = et; }
        smallestAberration = std::min(smallestAberration, angleArcsec(got, geo));
        // The light time is the Sun's distance over c, about 499 s.
        EXPECT_NEAR(lt, std::hypot(got[0], got[1], got[2]) / 299792.458, 1e-3) << "ET " << et;
    }
    RecordProperty("largest angle from ERFA's apparent Sun (arcsec)", std::to_string(worst));
    EXPECT_LE(worst, 1.0) << "largest angle between the LT+S Sun and ERFA's apparent Sun: " << worst << " arcsec at ET " << worstEt;
    // The comparison means something only if the correction is much larger than the tolerance.
    EXPECT_GT(smallestAberration, 15.0) << "LT+S moved the Sun by only " << smallestAberration << " arcsec";
}

// "LT" and "CN" differ by far less than a metre for the Moon; "XLT" looks the other way.
TEST_F(SpiceFittedEphemeris, LightTimeVariantsAreConsistent)
{
    double et;
    str2et_c("2024-04-08T18:00:00", &et);
    double none[3], lt0;
    spkpos_c("MOON", et, "J2000", "NONE", "EARTH", none, &lt0);
    double lt[3], cn[3], xlt[3], l1, l2, l3;
    spkpos_c("MOON", et, "J2000", "LT", "EARTH", lt, &l1);
    spkpos_c("MOON", et, "J2000", "CN", "EARTH", cn, &l2);
    spkpos_c("MOON", et, "J2000", "XLT", "EARTH", xlt, &l3);
    spicetest::expectNoFailure("light-time variants");
    EXPECT_LT(distance(lt, cn), 1e-3) << "LT vs CN differ by " << distance(lt, cn) << " km";
    // Light time is reckoned in the barycentric frame, where the Moon moves about 30 km/s,
    // so 1.3 s of light time shift it by about 40 km; transmission shifts it the other way.
    const double dLt = distance(lt, none), dX = distance(xlt, none);
    EXPECT_GT(dLt, 30.0) << "LT shift " << dLt << " km";
    EXPECT_LT(dLt, 50.0) << "LT shift " << dLt << " km";
    EXPECT_NEAR(dLt, dX, 0.05) << "LT shift " << dLt << " km, XLT shift " << dX << " km";
    double mid[3];
    for (int i = 0; i < 3; ++i) mid[i] = 0.5 * (lt[i] + xlt[i]);
    EXPECT_LT(distance(mid, none), 0.05) << "LT and XLT are not symmetric about the geometric position: "
                                         << distance(mid, none) << " km";
}

}  // namespace
