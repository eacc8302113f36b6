// An independent computation of where the Sun and the Moon stand in an
// observer's sky, built from ERFA (Debian liberfa-dev), and the helpers the
// body tests share.
//
// Chain: barycentric positions of the Earth and the Sun from eraEpv00, the
// geocentric Moon from eraMoon98 and the heliocentric planets from eraPlan94
// (the models the program's ephemeris was fitted to), at the time light left the body (light time iterated); the
// observer's barycentric position and velocity from eraApco13 (WGS-84 site,
// UT1 = UTC, no polar motion, no refraction); then eraAtciq (light deflection,
// annual and diurnal aberration, IAU 2006/2000A precession-nutation) and
// eraAtioq (Earth rotation angle, horizon) for the observed place. The program
// uses none of these routines: it has its own SPICE layer, frames and horizon.
#pragma once

#include "model/astro/Geometry.h"
#include "TestPaths.h"
#include "model/core/Paths.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/bodies/SpiceLock.h"
#include "platform/spice/spice.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace oracle {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kAuKm = ERFA_DAU / 1000.0;
constexpr double kSunRadiusKm = 695500.0;

enum class Body { Sun, Moon, Mars, Jupiter };

// An instant as ERFA holds it: TT in two parts.
struct Tt {
    double tt1 = ERFA_DJ00;
    double tt2 = 0.0;
    Tt Plus(double seconds) const { return Tt{tt1, tt2 + seconds / 86400.0}; }
    // TT seconds past J2000 (TDB - TT, under 2 ms, is below every tolerance here).
    double SecondsPastJ2000() const { return ((tt1 - ERFA_DJ00) + tt2) * 86400.0; }
};

// TT of a UTC calendar time.
inline Tt TtFromUtc(int year, int month, int day, int hour, int minute, double second)
{
    double u1, u2, a1, a2;
    Tt t;
    EXPECT_GE(eraDtf2d("UTC", year, month, day, hour, minute, second, &u1, &u2), 0);
    EXPECT_GE(eraUtctai(u1, u2, &a1, &a2), 0);
    eraTaitt(a1, a2, &t.tt1, &t.tt2);
    return t;
}

// TT of a Julian date in UTC as the program writes it: outside a day with a
// leap second it is ERFA's UTC date too.
inline Tt TtFromUtcJulianDate(double julianDate)
{
    double a1, a2;
    Tt t;
    const double whole = std::floor(julianDate);
    EXPECT_GE(eraUtctai(whole, julianDate - whole, &a1, &a2), 0);
    eraTaitt(a1, a2, &t.tt1, &t.tt2);
    return t;
}

struct Observed {
    double elevationDeg = 0.0; // topocentric, no refraction
    double azimuthDeg = 0.0;   // 0 north, 90 east, 0..360
    double hourAngleRad = 0.0; // -pi..pi, 0 on the meridian
    double distanceKm = 0.0;   // observer to body
};

// Barycentric position (au) of the body at TT.
inline void Barycentric(Body body, const Tt& t, double out[3])
{
    double pvh[2][3], pvb[2][3];
    eraEpv00(t.tt1, t.tt2, pvh, pvb);
    if (body == Body::Moon) {
        double pm[2][3];
        eraMoon98(t.tt1, t.tt2, pm);
        for (int i = 0; i < 3; ++i) out[i] = pvb[0][i] + pm[0][i];
        return;
    }
    // The Sun, and the planets from their heliocentric places (eraPlan94).
    for (int i = 0; i < 3; ++i) out[i] = pvb[0][i] - pvh[0][i];
    if (body == Body::Mars || body == Body::Jupiter) {
        double pp[2][3];
        EXPECT_GE(eraPlan94(t.tt1, t.tt2, body == Body::Mars ? 4 : 5, pp), 0);
        for (int i = 0; i < 3; ++i) out[i] += pp[0][i];
    }
}

inline Observed Observe(Body body, const Tt& t, double longitudeDeg, double latitudeDeg, double heightM)
{
    double a1, a2, u1, u2;
    eraTttai(t.tt1, t.tt2, &a1, &a2);
    eraTaiutc(a1, a2, &u1, &u2);
    eraASTROM astrom;
    double eo;
    EXPECT_GE(eraApco13(u1, u2, 0.0, longitudeDeg * kDeg, latitudeDeg * kDeg, heightM, 0.0, 0.0, 0.0, 0.0, 0.0,
                        0.55, &astrom, &eo),
              0);
    // Light time from the body to the observer, iterated.
    double p[3] = {0, 0, 0}, lightDays = 0.0;
    for (int i = 0; i < 3; ++i) {
        double b[3];
        Barycentric(body, t.Plus(-lightDays * 86400.0), b);
        for (int k = 0; k < 3; ++k) p[k] = b[k] - astrom.eb[k];
        lightDays = eraPm(p) / ERFA_DC;
    }
    double ra, dec, ri, di, aob, zob, hob, dob, rob;
    eraC2s(p, &ra, &dec);
    eraAtciq(ra, dec, 0.0, 0.0, 0.0, 0.0, &astrom, &ri, &di);
    eraAtioq(ri, di, &astrom, &aob, &zob, &hob, &dob, &rob);
    Observed o;
    o.elevationDeg = 90.0 - zob / kDeg;
    o.azimuthDeg = aob / kDeg;
    o.hourAngleRad = eraAnpm(hob);
    o.distanceKm = eraPm(p) * kAuKm;
    return o;
}

// The horizon of the rise and set: the upper limb on it, with the program's
// refraction when asked.
inline double SunAboveLimbHorizonDeg(const Tt& t, double longitudeDeg, double latitudeDeg, bool refraction)
{
    const Observed o = Observe(Body::Sun, t, longitudeDeg, latitudeDeg, 0.0);
    double e = o.elevationDeg;
    if (refraction)
        e += AtmosphericRefraction(e);
    return e + std::asin(kSunRadiusKm / o.distanceKm) / kDeg;
}

// Bisection of a sign change of f between a and b (seconds past J2000 TT).
template <typename F>
double Bisect(F f, double a, double b, double toleranceS = 1e-4)
{
    double fa = f(a);
    for (int i = 0; i < 200 && b - a > toleranceS; ++i) {
        const double m = 0.5 * (a + b);
        const double fm = f(m);
        if ((fm < 0) == (fa < 0)) {
            a = m;
            fa = fm;
        } else {
            b = m;
        }
    }
    return 0.5 * (a + b);
}

inline Tt TtFromSeconds(double s)
{
    return Tt{ERFA_DJ00, s / 86400.0};
}

// The meridian transit nearest a guess (within an hour).
inline double TransitNear(double guessS, double longitudeDeg, double latitudeDeg)
{
    auto ha = [&](double s) { return Observe(Body::Sun, TtFromSeconds(s), longitudeDeg, latitudeDeg, 0.0).hourAngleRad; };
    return Bisect(ha, guessS - 3600.0, guessS + 3600.0);
}

// The limb crossing nearest before (direction -1) or after (+1) a time at
// which the Sun is up; scans in 10-minute steps up to 24 hours. NaN when none.
inline double CrossingFrom(double fromS, int direction, double longitudeDeg, double latitudeDeg, bool refraction)
{
    auto f = [&](double s) { return SunAboveLimbHorizonDeg(TtFromSeconds(s), longitudeDeg, latitudeDeg, refraction); };
    double prev = fromS;
    for (int i = 1; i <= 144; ++i) {
        const double s = fromS + direction * 600.0 * i;
        if (f(s) < 0)
            return direction < 0 ? Bisect(f, s, prev) : Bisect(f, prev, s);
        prev = s;
    }
    return std::nan("");
}

// --- Program side -------------------------------------------------------------

// Loads the program's kernels from the build tree's program folder unless
// they are loaded already: they stay loaded for the tests after, unless a test
// that needs the SPICE layer to itself unloaded them.
inline void LoadProgramKernels()
{
    const std::string folder = std::string(SKYVANE_BINARY_DIR) + "/bin/";
    if (SpiceKernelsLoaded() && ProgramFolder() == folder)
        return;
    SetProgramFolder(folder);
    ASSERT_TRUE(LoadSpiceKernels()) << "kernels under " << folder << "SPICE";
}

// Ephemeris time (TDB s past J2000) of a Julian date (UTC) the program gave,
// read back through the SPICE layer with all its digits.
inline double EtOfProgramJulianDate(double julianDate)
{
    SpiceLockGuard lock;
    char text[64];
    std::snprintf(text, sizeof text, "JD %.9f", julianDate);
    double et = 0.0;
    str2et_c(text, &et);
    EXPECT_FALSE(failed_c()) << text;
    reset_c();
    return et;
}

// Azimuth difference (degrees) folded into -180..180.
inline double AzimuthDifference(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return d;
}

} // namespace oracle
