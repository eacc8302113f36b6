// Eclipses of real element sets with the Sun from the SPICE layer, against a
// dense scan of the shadow function whose Sun is turned into the satellites'
// frame (TEME) by ERFA, independently of the program's own rotation.
#include "model/search/Eclipse.h"
#include "TestPaths.h"
#include "model/core/Notifications.h"
#include "model/core/Paths.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/objects/Satellite.h"
#include "model/bodies/SpiceLock.h"
#include "model/elements/TwoLineElements.h"
#include "satellite_test_support.h"
#include "search_test_support.h"
#include "platform/spice/spice.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using NamedSet = satellite_test::NamedSatellite;

// The oracle's radii (km), the published ones rather than the code's: the
// Earth's mean radius R1 of the IUGG (GRS 80) and the Sun's radius.
constexpr double kOracleEarthRadiusKm = 6371.0088;
constexpr double kOracleSunRadiusKm = 695500.0;

std::vector<NamedSet> LoadSets() { return satellite_test::LoadSatellites("eclipses/real_sets.tle"); }

// The oracle's Sun: the SPICE layer's apparent geocentric J2000 position
// (km), turned to TEME with ERFA: r_TEME = Rz(EQEQ94) (IAU 1976/1980
// precession-nutation, eraPnm80) r_J2000; TT from UTC through ERFA's leap
// seconds (TDB - TT, under 2 ms, is far below the tolerances).
struct OracleSun {
    double cachedAt = -1.0;
    double m[3][3] = {};

    // The rotation changes by about 1e-9 rad in a minute: it is evaluated
    // once a minute; the Sun's position every call.
    bool Position(double julianDate, double out[3])
    {
        const double minute = std::floor(julianDate * 1440.0) / 1440.0;
        if (minute != cachedAt) {
            double a1, a2, t1, t2;
            const double whole = std::floor(julianDate);
            if (eraUtctai(whole, minute - whole, &a1, &a2) < 0)
                return false;
            eraTaitt(a1, a2, &t1, &t2);
            eraPnm80(t1, t2, m);
            eraRz(eraEqeq94(t1, t2), m);
            cachedAt = minute;
        }
        double j2000[3];
        if (!ApparentJ2000(julianDate, j2000))
            return false;
        for (int i = 0; i < 3; ++i)
            out[i] = m[i][0] * j2000[0] + m[i][1] * j2000[1] + m[i][2] * j2000[2];
        return true;
    }

    static bool ApparentJ2000(double julianDate, double out[3])
    {
        SpiceLockGuard lock;
        char text[64];
        std::snprintf(text, sizeof text, "JD %.9f", julianDate);
        double et = 0.0, lightTime = 0.0;
        str2et_c(text, &et);
        spkpos_c("10", et, "J2000", "LT+S", "EARTH", out, &lightTime);
        if (failed_c()) {
            reset_c();
            return false;
        }
        return true;
    }
};

class EclipseSpice : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SetProgramFolder(std::string(SKYVANE_BINARY_DIR) + "/bin");
        loaded_ = LoadSpiceKernels();
        catalog_ = new SPICEBodyCatalog;
        SPICEBodySun* sun = catalog_->LoadBodies();
        ephemeris_ = std::make_shared<SunEphemeris>(SunEphemeris::FromSpiceBody(sun));
    }
    static void TearDownTestSuite()
    {
        ephemeris_.reset();
        SetDefaultSunEphemeris(nullptr);
        delete catalog_;
        catalog_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(loaded_) << "kernels under " << SKYVANE_BINARY_DIR << "/bin/SPICE"; }

    static bool loaded_;
    static SPICEBodyCatalog* catalog_;
    static std::shared_ptr<SunEphemeris> ephemeris_;
};

bool EclipseSpice::loaded_ = false;
SPICEBodyCatalog* EclipseSpice::catalog_ = nullptr;
std::shared_ptr<SunEphemeris> EclipseSpice::ephemeris_;

double Angle(const double a[3], const double b[3])
{
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    return std::atan2(std::hypot(c[0], c[1], c[2]), a[0] * b[0] + a[1] * b[1] + a[2] * b[2]);
}

TEST_F(EclipseSpice, SunInTemeAgreesWithErfa)
{
    OracleSun oracle;
    int checked = 0;
    for (double jd = 2451545.0; jd < 2466000.0; jd += 173.37) {
        double got[3], want[3];
        ASSERT_TRUE(ephemeris_->GetPosition(jd, got)) << jd;
        ASSERT_TRUE(oracle.Position(jd, want)) << jd;
        const double arcsec = Angle(got, want) / ERFA_DAS2R;
        EXPECT_LT(arcsec, 0.5) << "at " << jd << ": direction differs by " << arcsec << " arc-seconds";
        const double dr = std::hypot(got[0], got[1], got[2]) - std::hypot(want[0], want[1], want[2]);
        EXPECT_LT(std::fabs(dr), 1.0) << "at " << jd << ": distance differs by " << dr << " km";
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

// Regression: the satellites' TEME position was compared with the Sun's
// J2000 position; in 2024 the two frames are a third of a degree apart.
TEST_F(EclipseSpice, J2000SunIsAThirdOfADegreeOffIn2024)
{
    double teme[3], j2000[3];
    ASSERT_TRUE(ephemeris_->GetPosition(2460311.0, teme));
    ASSERT_TRUE(OracleSun::ApparentJ2000(2460311.0, j2000));
    const double deg = Angle(teme, j2000) / ERFA_DD2R;
    EXPECT_GT(deg, 0.2) << "degrees";
    EXPECT_LT(deg, 0.5) << "degrees";
}

// The dense scan: the penumbra function theta - (thetaE + thetaS) and the
// umbra function theta - (thetaE - thetaS) every second; each change of sign
// is bisected to 1 ms. One second is safe: each function crosses zero once
// on entering and once on leaving, and the scan checks that every shadow and
// every sunlit stretch it sees lasts at least 10 s, so no two crossings fall
// between neighbouring samples.
struct Crossing {
    double time;
    bool into; // into the region (function turning negative)
};

struct ShadowFunctions {
    double penumbra = 0.0, umbra = 0.0;
};

bool Evaluate(Satellite& sat, OracleSun& sun, double t, ShadowFunctions& f)
{
    double r[3], s[3];
    if (!sat.GetPositionVelocity(t, r, nullptr) || !sun.Position(t, s))
        return false;
    const double d[3] = {s[0] - r[0], s[1] - r[1], s[2] - r[2]};
    const double minusR[3] = {-r[0], -r[1], -r[2]};
    const double thetaE = std::asin(kOracleEarthRadiusKm / std::hypot(r[0], r[1], r[2]));
    const double thetaS = std::asin(kOracleSunRadiusKm / std::hypot(d[0], d[1], d[2]));
    const double theta = Angle(minusR, d);
    f.penumbra = theta - (thetaE + thetaS);
    f.umbra = theta - (thetaE - thetaS);
    return true;
}

std::vector<Crossing> Scan(Satellite& sat, OracleSun& sun, double from, double to, bool umbra)
{
    std::vector<Crossing> crossings;
    auto value = [&](double t) {
        ShadowFunctions f;
        EXPECT_TRUE(Evaluate(sat, sun, t, f)) << t;
        return umbra ? f.umbra : f.penumbra;
    };
    double previous = value(from);
    for (double t = from + kSecond; t <= to; t += kSecond) {
        const double v = value(t);
        if ((previous < 0.0) != (v < 0.0)) {
            double lo = t - kSecond, hi = t;
            const bool loNegative = previous < 0.0;
            while ((hi - lo) * 86400.0 > 0.001) {
                const double mid = 0.5 * (lo + hi);
                if ((value(mid) < 0.0) == loNegative)
                    lo = mid;
                else
                    hi = mid;
            }
            crossings.push_back({0.5 * (lo + hi), !loNegative});
        }
        previous = v;
    }
    return crossings;
}

void ExpectNear(double got, double want, const std::string& what)
{
    const double diff = (got - want) * 86400.0;
    EXPECT_LE(std::fabs(diff), 1.0) << what << ": want " << want << " got " << got << " difference " << diff << " s";
}

TEST_F(EclipseSpice, RealElementSetsAgreeWithDenseScan)
{
    int eclipses = 0, umbras = 0;
    for (const NamedSet& set : LoadSets()) {
        Satellite& sat = *set.satellite;
        const double t0 = sat.GetEpochJulianDate();
        EclipsesInfoList list;
        UpdateEclipses(list, t0, sat, 1.0, *ephemeris_);

        OracleSun oracle;
        // From before the window (an eclipse in progress) to past its end (the
        // exit of the last eclipse that begins inside it).
        const double from = t0 - 0.1, to = t0 + 1.8;
        const std::vector<Crossing> pen = Scan(sat, oracle, from, to, false);
        const std::vector<Crossing> umb = Scan(sat, oracle, from, to, true);
        for (size_t i = 1; i < pen.size(); ++i)
            ASSERT_GT((pen[i].time - pen[i - 1].time) * 86400.0, 10.0) << set.name << ": a stretch under 10 s";

        // Scanned shadows: (entry, exit) pairs.
        std::vector<std::pair<double, double>> shadows;
        for (size_t i = 0; i + 1 < pen.size(); ++i)
            if (pen[i].into && !pen[i + 1].into)
                shadows.emplace_back(pen[i].time, pen[i + 1].time);
        size_t expected = 0;
        for (const auto& s : shadows)
            if (s.second >= t0 && s.first <= t0 + 1.0)
                ++expected;
        EXPECT_EQ(list.eclipses.size(), expected) << set.name;

        for (const EclipseInformation& e : list.eclipses) {
            ++eclipses;
            const std::string what = set.name + " eclipse at " + std::to_string(e.entry);
            const auto it = std::find_if(shadows.begin(), shadows.end(), [&](const auto& s) {
                return std::fabs(s.first - e.entry) < 60.0 * kSecond;
            });
            ASSERT_NE(it, shadows.end()) << what << ": not in the scan";
            ExpectNear(e.entry, it->first, what + " entry");
            ExpectNear(e.exit, it->second, what + " exit");
            // The umbral part: the umbra crossings inside this shadow.
            double uIn = -1.0, uOut = -1.0;
            for (const Crossing& c : umb) {
                if (c.time < it->first || c.time > it->second)
                    continue;
                if (c.into && uIn < 0.0)
                    uIn = c.time;
                if (!c.into)
                    uOut = c.time;
            }
            if (uIn > 0.0 && uOut > 0.0) {
                ++umbras;
                ExpectNear(e.umbraStart, uIn, what + " umbra start");
                ExpectNear(e.umbraEnd, uOut, what + " umbra end");
            } else {
                EXPECT_EQ(e.umbraStart, -1.0) << what;
                EXPECT_EQ(e.umbraEnd, -1.0) << what;
            }
        }
        std::printf("%s: %zu eclipses\n", set.name.c_str(), list.eclipses.size());
    }
    EXPECT_GE(eclipses, 30);
    EXPECT_GE(umbras, 30);
}

// The scan is sharp enough to see the frame fault: with the Sun left in
// J2000 the ISS-like set's shadow edges move by more than a second.
TEST_F(EclipseSpice, SunLeftInJ2000MovesShadowEdgesBySeconds)
{
    const std::vector<NamedSet> sets = LoadSets();
    const auto iss = std::find_if(sets.begin(), sets.end(), [](const NamedSet& s) { return s.name == "ISS-LIKE"; });
    ASSERT_NE(iss, sets.end());
    Satellite& sat = *iss->satellite;
    const double t0 = sat.GetEpochJulianDate();
    SunEphemeris wrongFrame([](double jd, double out[3]) { return OracleSun::ApparentJ2000(jd, out); });
    EclipsesInfoList right, wrong;
    UpdateEclipses(right, t0, sat, 1.0, *ephemeris_);
    UpdateEclipses(wrong, t0, sat, 1.0, wrongFrame);
    ASSERT_EQ(right.eclipses.size(), wrong.eclipses.size());
    double worst = 0.0;
    for (size_t i = 0; i < right.eclipses.size(); ++i) {
        worst = std::max(worst, std::fabs(right.eclipses[i].entry - wrong.eclipses[i].entry) * 86400.0);
        worst = std::max(worst, std::fabs(right.eclipses[i].exit - wrong.eclipses[i].exit) * 86400.0);
    }
    EXPECT_GT(worst, 2.0) << "seconds";
}

// The satellites' own eclipse state through the process-wide ephemeris
// agrees with the scan's functions away from the edges.
TEST_F(EclipseSpice, SatelliteStateFollowsTheProcessWideSun)
{
    SetDefaultSunEphemeris(ephemeris_);
    const std::vector<NamedSet> sets = LoadSets();
    OracleSun oracle;
    int compared = 0;
    for (const NamedSet& set : sets) {
        Satellite& sat = *set.satellite;
        const double t0 = sat.GetEpochJulianDate();
        for (double t = t0; t < t0 + 0.3; t += 37.0 * kSecond) {
            ShadowFunctions f;
            ASSERT_TRUE(Evaluate(sat, oracle, t, f));
            // Skip a microradian band around the edges.
            if (std::fabs(f.penumbra) < 1e-5 || std::fabs(f.umbra) < 1e-5)
                continue;
            const int want = f.umbra < 0.0 ? kEclipseStateUmbra
                                           : (f.penumbra < 0.0 ? kEclipseStatePenumbra : kEclipseStateSunlit);
            EXPECT_EQ(SatelliteEclipseState(sat, t), want) << set.name << " at " << t;
            ++compared;
        }
    }
    EXPECT_GT(compared, 1000);
    SetDefaultSunEphemeris(nullptr);
}

// A process that exits without the program's shutdown (as Qt does when the
// display connection is lost) with the default ephemeris set and a sink
// attached ends cleanly, instead of crashing among the statics' destructors.
TEST_F(EclipseSpice, ExitWithTheDefaultEphemerisSetEndsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            struct Sink : NotificationSink {
                void Post(Notification) override {}
            };
            AttachNotificationSink(std::make_shared<Sink>());
            SetDefaultSunEphemeris(ephemeris_);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
