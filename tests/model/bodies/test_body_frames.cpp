// The bodies' J2000 -> Earth-fixed rotation against ERFA's IAU 2006/2000A chain
// (eraC2t06a without polar motion), its nutation against ERFA's full IAU 1980
// series (eraNut80) and its apparent sidereal time against eraGst06a.
#include "model/bodies/BodyFrames.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kArcsec = 3.14159265358979323846 / (180.0 * 3600.0);

struct Instant {
    double utc1, utc2;   // ERFA UTC quasi Julian date
    double tt1, tt2;     // TT
    double tdbSeconds;   // TT seconds past J2000 (TDB - TT, under 2 ms, ignored)
    double utcJd;        // the UTC date as one number (UT1 = UTC)
};

Instant MakeInstant(int year, int month, int day, double hours)
{
    Instant i{};
    const int h = static_cast<int>(hours);
    const int mi = static_cast<int>((hours - h) * 60.0);
    const double s = ((hours - h) * 60.0 - mi) * 60.0;
    // Status 1 ("dubious year") is expected before 1960 and beyond ERFA's leap-second table.
    EXPECT_GE(eraDtf2d("UTC", year, month, day, h, mi, s, &i.utc1, &i.utc2), 0);
    double tai1, tai2;
    EXPECT_GE(eraUtctai(i.utc1, i.utc2, &tai1, &tai2), 0);
    eraTaitt(tai1, tai2, &i.tt1, &i.tt2);
    i.tdbSeconds = ((i.tt1 - ERFA_DJ00) + i.tt2) * 86400.0;
    i.utcJd = i.utc1 + i.utc2;
    return i;
}

// Angle (radians) of the rotation a b^T.
double RotationAngle(const double a[3][3], const double b[3][3])
{
    double trace = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) trace += a[i][k] * b[i][k];
    const double c = std::max(-1.0, std::min(1.0, (trace - 1.0) / 2.0));
    return std::acos(c);
}

struct Date {
    int year, month, day;
    double hours;
};

// From the start of the ephemeris to its end, with the years the program is
// most used in between.
const std::vector<Date> kDates = {
    {1950, 1, 1, 0.0},   {1972, 7, 1, 6.5},   {1990, 3, 21, 12.0}, {2000, 1, 1, 12.0}, {2016, 12, 31, 18.0},
    {2024, 2, 29, 23.9}, {2026, 6, 21, 3.25}, {2026, 12, 21, 15.0}, {2050, 9, 9, 9.0},  {2099, 12, 31, 23.0},
};

TEST(BodyFrames, RotationAgreesWithErfaIau2006Chain)
{
    // Measured: 0.02" at J2000 growing to 0.14" in 2100 (IAU 1976 precession rate).
    const double toleranceArcsec = 0.25;
    for (const Date& d : kDates) {
        const Instant i = MakeInstant(d.year, d.month, d.day, d.hours);
        double ours[3][3], erfa[3][3];
        J2000ToEarthFixedMatrix(i.tdbSeconds, i.utcJd, ours);
        eraC2t06a(i.tt1, i.tt2, i.utc1, i.utc2, 0.0, 0.0, erfa);
        const double diff = RotationAngle(ours, erfa) / kArcsec;
        EXPECT_LE(diff, toleranceArcsec) << d.year << "-" << d.month << "-" << d.day << " " << d.hours
                                         << "h: want 0\", got " << diff << "\" (tolerance " << toleranceArcsec
                                         << "\")";
    }
}

TEST(BodyFrames, NutationAgreesWithFullIau1980Series)
{
    // Measured: under 0.004" (the omitted small terms).
    const double toleranceArcsec = 0.01;
    for (const Date& d : kDates) {
        const Instant i = MakeInstant(d.year, d.month, d.day, d.hours);
        double dpsi, deps, wantPsi, wantEps;
        NutationIau1980(i.tdbSeconds / 86400.0 / 36525.0, dpsi, deps);
        eraNut80(i.tt1, i.tt2, &wantPsi, &wantEps);
        EXPECT_NEAR(dpsi / kArcsec, wantPsi / kArcsec, toleranceArcsec)
            << d.year << "-" << d.month << "-" << d.day << ": nutation in longitude (arc-seconds)";
        EXPECT_NEAR(deps / kArcsec, wantEps / kArcsec, toleranceArcsec)
            << d.year << "-" << d.month << "-" << d.day << ": nutation in obliquity (arc-seconds)";
    }
}

TEST(BodyFrames, ApparentSiderealTimeAgreesWithErfa)
{
    const double toleranceArcsec = 0.5;
    for (const Date& d : kDates) {
        const Instant i = MakeInstant(d.year, d.month, d.day, d.hours);
        const double ours = GreenwichApparentSiderealTime(i.tdbSeconds, i.utcJd);
        const double want = eraGst06a(i.utc1, i.utc2, i.tt1, i.tt2);
        const double diff = eraAnpm(ours - want) / kArcsec;
        EXPECT_LE(std::fabs(diff), toleranceArcsec)
            << d.year << "-" << d.month << "-" << d.day << ": want " << want << " rad, got " << ours
            << " rad, difference " << diff << "\"";
        EXPECT_GE(ours, 0.0);
        EXPECT_LT(ours, 2.0 * 3.14159265358979323846);
    }
}

TEST(BodyFrames, MeanObliquityAtJ2000)
{
    // 84381.448" (IAU 1976) at the epoch itself.
    EXPECT_NEAR(MeanObliquityIau1976(0.0) / kArcsec, 84381.448, 1e-9);
    EXPECT_NEAR(MeanObliquityIau1976(1.0) / kArcsec, eraObl80(ERFA_DJ00 + 36525.0, 0.0) / kArcsec, 1e-6);
}

} // namespace
