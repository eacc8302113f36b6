#pragma once
// The turn from the J2000 axes of the SPICE ephemeris to the Earth-fixed frame
// of date, for the Sun, the Moon and the planets.
//
// The SPICE layer's IAU_EARTH frame follows the IAU rotation model of the
// planetary-constants kernel: no nutation and a prime meridian driven by TDB
// rather than UT1, about 0.09 degrees off in the 2020s. Turning J2000 positions
// with the Greenwich mean sidereal angle alone (the satellites' TEME path)
// ignores precession and is a third of a degree off. Bodies therefore use the
// classical equinox-based chain below, good to a few tenths of an arc-second
// between 1950 and 2100:
//
//   r_earthfixed = R3(GAST) N P r_J2000
//
//   P     IAU 1976 precession (Lieske et al. 1977, A&A 58, 1):
//         R3(-zA) R2(thetaA) R3(-zetaA)
//   N     IAU 1980 nutation, its largest terms (Seidelmann 1982; the table of
//         Meeus, Astronomical Algorithms, ch. 22): R1(-eps) R3(-dpsi) R1(eps0)
//   GAST  Greenwich mean sidereal time (IAU 1982, Aoki et al. 1982) plus the
//         equation of the equinoxes dpsi cos eps (+ the 1997 Omega terms)
//
// Polar motion is ignored (under 0.5" in each axis) and UT1 is taken as UTC
// (|UT1 - UTC| < 0.9 s, 13.5" of rotation at most). Frame bias between J2000
// and the ICRF (0.02") is ignored.
//
// The pure functions keep no state and may be called from any thread.

// Nutation in longitude and obliquity (radians) at tt Julian centuries past
// J2000 (TT), from the IAU 1980 series' terms of 0.005" and more.
void NutationIau1980(double ttCenturies, double& dpsi, double& deps);

// Mean obliquity of the ecliptic (radians), IAU 1976: 84381.448" - 46.8150" T
// - 0.00059" T^2 + 0.001813" T^3.
double MeanObliquityIau1976(double ttCenturies);

// Greenwich apparent sidereal time (radians, [0, 2 pi)) at a UT1 Julian date,
// with the precession-nutation angles evaluated at tdbSeconds (TDB seconds past
// J2000, taken as TT).
double GreenwichApparentSiderealTime(double tdbSeconds, double ut1JulianDate);

// The two factors of J2000ToEarthFixedMatrix: N P (J2000 to the true equator
// and equinox of date) and the equation of the equinoxes (radians) at
// tdbSeconds; and GAST (radians, [0, 2 pi)) from the UT1 Julian date and that
// equation. R3(GreenwichSiderealAngle(ut1, ee)) np is the rotation below.
void J2000ToTrueOfDateMatrix(double tdbSeconds, double np[3][3], double& equationOfEquinoxesRad);
double GreenwichSiderealAngle(double ut1JulianDate, double equationOfEquinoxesRad);

// Rotation m with r_earthfixed = m r_J2000 at the ephemeris time tdbSeconds
// (TDB seconds past J2000) and the UT1 Julian date of the same instant.
void J2000ToEarthFixedMatrix(double tdbSeconds, double ut1JulianDate, double m[3][3]);

// The UTC Julian date of an ephemeris time, from the loaded leap-seconds
// kernel (et2utc_c "J" with 14 decimals, read back in the C locale). The
// caller holds SpiceLock; false leaves any SPICE failure pending.
bool SpiceEtToJulianDate(double et, double& julianDate);

// The same rotation at an ephemeris time alone: the UTC of that instant comes
// from the loaded leap-seconds kernel (et2utc_c). The caller holds SpiceLock.
// False when the SPICE layer failed; the failure is left pending for the
// caller to report.
bool J2000ToEarthFixedAtEt(double et, double m[3][3]);
