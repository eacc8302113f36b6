#include "model/bodies/BodyFrames.h"

#include "model/astro/GeodeticPosition.h"
#include "model/core/Numbers.h"
#include "platform/spice/spice.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kArcsecToRad = kPi / (180.0 * 3600.0);
constexpr double kJ2000 = 2451545.0;
constexpr double kDaysPerCentury = 36525.0;
constexpr double kSecondsPerDay = 86400.0;

// One term of the IAU 1980 nutation series: multipliers of D, M, M', F, Omega;
// longitude sine coefficient and its rate per century; obliquity cosine
// coefficient and its rate; units of 0.0001".
struct NutationTerm {
    int d, m, mp, f, om;
    double psi, psiT, eps, epsT;
};

// The terms of 0.005" and larger (Meeus, Astronomical Algorithms, table 22.A).
// The omitted ones add up to under 0.05" in either angle.
constexpr NutationTerm kNutation[] = {
    {0, 0, 0, 0, 1, -171996.0, -174.2, 92025.0, 8.9},
    {-2, 0, 0, 2, 2, -13187.0, -1.6, 5736.0, -3.1},
    {0, 0, 0, 2, 2, -2274.0, -0.2, 977.0, -0.5},
    {0, 0, 0, 0, 2, 2062.0, 0.2, -895.0, 0.5},
    {0, 1, 0, 0, 0, 1426.0, -3.4, 54.0, -0.1},
    {0, 0, 1, 0, 0, 712.0, 0.1, -7.0, 0.0},
    {-2, 1, 0, 2, 2, -517.0, 1.2, 224.0, -0.6},
    {0, 0, 0, 2, 1, -386.0, -0.4, 200.0, 0.0},
    {0, 0, 1, 2, 2, -301.0, 0.0, 129.0, -0.1},
    {-2, -1, 0, 2, 2, 217.0, -0.5, -95.0, 0.3},
    {-2, 0, 1, 0, 0, -158.0, 0.0, 0.0, 0.0},
    {-2, 0, 0, 2, 1, 129.0, 0.1, -70.0, 0.0},
    {0, 0, -1, 2, 2, 123.0, 0.0, -53.0, 0.0},
    {2, 0, 0, 0, 0, 63.0, 0.0, 0.0, 0.0},
    {0, 0, 1, 0, 1, 63.0, 0.1, -33.0, 0.0},
    {2, 0, -1, 2, 2, -59.0, 0.0, 26.0, 0.0},
    {0, 0, -1, 0, 1, -58.0, -0.1, 32.0, 0.0},
    {0, 0, 1, 2, 1, -51.0, 0.0, 27.0, 0.0},
    {-2, 0, 2, 0, 0, 48.0, 0.0, 0.0, 0.0},
    {0, 0, -2, 2, 1, 46.0, 0.0, -24.0, 0.0},
    {2, 0, 0, 2, 2, -38.0, 0.0, 16.0, 0.0},
    {0, 0, 2, 2, 2, -31.0, 0.0, 13.0, 0.0},
    {0, 0, 2, 0, 0, 29.0, 0.0, 0.0, 0.0},
    {-2, 0, 1, 2, 2, 29.0, 0.0, -12.0, 0.0},
    {0, 0, 0, 2, 0, 26.0, 0.0, 0.0, 0.0},
    {-2, 0, 0, 2, 0, -22.0, 0.0, 0.0, 0.0},
    {0, 0, -1, 2, 1, 21.0, 0.0, -10.0, 0.0},
    {0, 2, 0, 0, 0, 17.0, -0.1, 0.0, 0.0},
    {2, 0, -1, 0, 1, 16.0, 0.0, -8.0, 0.0},
    {-2, 2, 0, 2, 2, -16.0, 0.1, 7.0, 0.0},
    {0, 1, 0, 0, 1, -15.0, 0.0, 9.0, 0.0},
};

// Degrees reduced to [0, 360), then radians.
double reducedRadians(double degrees)
{
    double d = std::fmod(degrees, 360.0);
    if (d < 0)
        d += 360.0;
    return d * kDegToRad;
}

// Frame rotations (the matrix that maps vectors into the turned axes).
void rotX(double a, double m[3][3])
{
    const double c = std::cos(a), s = std::sin(a);
    const double r[3][3] = {{1, 0, 0}, {0, c, s}, {0, -s, c}};
    std::memcpy(m, r, sizeof r);
}

void rotY(double a, double m[3][3])
{
    const double c = std::cos(a), s = std::sin(a);
    const double r[3][3] = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
    std::memcpy(m, r, sizeof r);
}

void rotZ(double a, double m[3][3])
{
    const double c = std::cos(a), s = std::sin(a);
    const double r[3][3] = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
    std::memcpy(m, r, sizeof r);
}

// out = a b (out may not alias a or b)
void multiply(const double a[3][3], const double b[3][3], double out[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

// Longitude of the Moon's ascending node (radians), Meeus eq. 22.
double moonNode(double t)
{
    return reducedRadians(125.04452 - 1934.136261 * t + 0.0020708 * t * t + t * t * t / 450000.0);
}

// Precession-nutation matrix N P and the angles that GAST needs.
void precessionNutation(double t, double np[3][3], double& dpsi, double& eps)
{
    // IAU 1976 precession angles (arc-seconds).
    const double t2 = t * t, t3 = t2 * t;
    const double zeta = (2306.2181 * t + 0.30188 * t2 + 0.017998 * t3) * kArcsecToRad;
    const double z = (2306.2181 * t + 1.09468 * t2 + 0.018203 * t3) * kArcsecToRad;
    const double theta = (2004.3109 * t - 0.42665 * t2 - 0.041833 * t3) * kArcsecToRad;
    double a[3][3], b[3][3], ab[3][3], p[3][3];
    rotZ(-z, a);
    rotY(theta, b);
    multiply(a, b, ab);
    rotZ(-zeta, a);
    multiply(ab, a, p);

    double deps = 0.0;
    NutationIau1980(t, dpsi, deps);
    const double eps0 = MeanObliquityIau1976(t);
    eps = eps0 + deps;
    double n[3][3];
    rotX(-eps, a);
    rotZ(-dpsi, b);
    multiply(a, b, ab);
    rotX(eps0, a);
    multiply(ab, a, n);
    multiply(n, p, np);
}

// Equation of the equinoxes with the complementary terms adopted in 1997.
double equationOfEquinoxes(double t, double dpsi, double eps)
{
    const double om = moonNode(t);
    return dpsi * std::cos(eps) + (0.00264 * std::sin(om) + 0.000063 * std::sin(2.0 * om)) * kArcsecToRad;
}

double gast(double t, double ut1JulianDate, double dpsi, double eps)
{
    return GreenwichSiderealAngle(ut1JulianDate, equationOfEquinoxes(t, dpsi, eps));
}

} // namespace

double GreenwichSiderealAngle(double ut1JulianDate, double equationOfEquinoxesRad)
{
    // GMST, IAU 1982, in degrees with T counted in UT1.
    const double d = ut1JulianDate - kJ2000;
    const double tu = d / kDaysPerCentury;
    const double gmst = 280.46061837 + 360.98564736629 * d + 0.000387933 * tu * tu - tu * tu * tu / 38710000.0;
    double g = std::fmod(reducedRadians(gmst) + equationOfEquinoxesRad, kTwoPi);
    if (g < 0)
        g += kTwoPi;
    return g;
}

void J2000ToTrueOfDateMatrix(double tdbSeconds, double np[3][3], double& equationOfEquinoxesRad)
{
    const double t = tdbSeconds / kSecondsPerDay / kDaysPerCentury;
    double dpsi, eps;
    precessionNutation(t, np, dpsi, eps);
    equationOfEquinoxesRad = equationOfEquinoxes(t, dpsi, eps);
}

double MeanObliquityIau1976(double t)
{
    return (84381.448 - 46.8150 * t - 0.00059 * t * t + 0.001813 * t * t * t) * kArcsecToRad;
}

void NutationIau1980(double t, double& dpsi, double& deps)
{
    // Fundamental arguments (Meeus ch. 22): Moon's mean elongation, Sun's and
    // Moon's mean anomalies, Moon's argument of latitude, node.
    const double t2 = t * t, t3 = t2 * t;
    const double D = reducedRadians(297.85036 + 445267.111480 * t - 0.0019142 * t2 + t3 / 189474.0);
    const double M = reducedRadians(357.52772 + 35999.050340 * t - 0.0001603 * t2 - t3 / 300000.0);
    const double Mp = reducedRadians(134.96298 + 477198.867398 * t + 0.0086972 * t2 + t3 / 56250.0);
    const double F = reducedRadians(93.27191 + 483202.017538 * t - 0.0036825 * t2 + t3 / 327270.0);
    const double Om = moonNode(t);
    double psi = 0.0, eps = 0.0;
    for (const NutationTerm& k : kNutation) {
        const double arg = k.d * D + k.m * M + k.mp * Mp + k.f * F + k.om * Om;
        psi += (k.psi + k.psiT * t) * std::sin(arg);
        eps += (k.eps + k.epsT * t) * std::cos(arg);
    }
    dpsi = psi * 1e-4 * kArcsecToRad;
    deps = eps * 1e-4 * kArcsecToRad;
}

double GreenwichApparentSiderealTime(double tdbSeconds, double ut1JulianDate)
{
    const double t = tdbSeconds / kSecondsPerDay / kDaysPerCentury;
    double np[3][3], dpsi, eps;
    precessionNutation(t, np, dpsi, eps);
    return gast(t, ut1JulianDate, dpsi, eps);
}

void J2000ToEarthFixedMatrix(double tdbSeconds, double ut1JulianDate, double m[3][3])
{
    const double t = tdbSeconds / kSecondsPerDay / kDaysPerCentury;
    double np[3][3], dpsi, eps;
    precessionNutation(t, np, dpsi, eps);
    double e[3][3];
    rotZ(gast(t, ut1JulianDate, dpsi, eps), e);
    multiply(e, np, m);
}

bool SpiceEtToJulianDate(double et, double& julianDate)
{
    char text[64] = {};
    et2utc_c(et, "J", 14, sizeof text, text);
    if (failed_c() || std::strncmp(text, "JD ", 3) != 0)
        return false;
    return ParseDouble(text + 3, julianDate);
}

bool J2000ToEarthFixedAtEt(double et, double m[3][3])
{
    // The UTC of the instant, read as UT1.
    double utc = 0.0;
    if (!SpiceEtToJulianDate(et, utc))
        return false;
    J2000ToEarthFixedMatrix(et, utc, m);
    return true;
}
