// Initialisation of the SGP4/SDP4 record: the report's initialisation of the
// near-Earth terms, and for periods of 225 minutes or more the lunar-solar
// (deep-space common) and resonance terms.
// Reference: Vallado et al., AIAA 2006-6753, and Hoots & Roehrich,
// Spacetrack Report #3 (1980).

#include <cmath>
#include <cstring>

#include "platform/sgp4/Sgp4Record.h"
#include "platform/sgp4/sgp4.h"

namespace skyvane::sgp4::detail {
namespace {

// Limits of the drag atmosphere: s = 78 km, q0 = 120 km above the surface.
constexpr double kDragSKm = 78.0;
constexpr double kDragQ0Km = 120.0;

// Values the deep-space common routine hands to the secular rates and the
// resonance set-up.
struct DeepSpaceCommon {
    double sinim, cosim, emsq;
    // The unprefixed s and z values come from the Moon's pass, the ss and sz values from the
    // Sun's. The middle ones (z2, z12, z22, z32) are not kept, because only the periodic
    // coefficients use them.
    double s1, s2, s3, s4, s5;
    double ss1, ss2, ss3, ss4, ss5;
    double z1, z3, z11, z13, z21, z23, z31, z33;
    double sz1, sz3, sz11, sz13, sz21, sz23, sz31, sz33;
};

// Solar and lunar coefficients for the periodics and the secular rates
// (the report's deep-space common routine).
DeepSpaceCommon ComputeLunarSolarCoefficients(double epochDays1950, double ecco, double argpo,
    double inclo, double nodeo, double no, LunarSolarTerms& ls)
{
    constexpr double zes = 0.01675, zel = 0.05490;
    constexpr double c1ss = 2.9864797e-6, c1l = 4.7968065e-7;
    // Sine and cosine of one fixed angle, as are the two values on the next line. The squares of
    // each pair add up to 1, so neither can be changed alone.
    constexpr double zsinis = 0.39785416, zcosis = 0.91744867;
    constexpr double zcosgs = 0.1945905, zsings = -0.98088458;

    DeepSpaceCommon c{};
    const double snodm = std::sin(nodeo), cnodm = std::cos(nodeo);
    const double sinomm = std::sin(argpo), cosomm = std::cos(argpo);
    c.sinim = std::sin(inclo);
    c.cosim = std::cos(inclo);
    c.emsq = ecco * ecco;
    // Initialise refuses an eccentricity of 1 or more, which keeps this positive and the later
    // division by its root defined.
    const double betasq = 1.0 - c.emsq;
    const double rtemsq = std::sqrt(betasq);

    // Days since 1900 January 0.5; the lunar node and the Moon's orientation there.
    const double day = epochDays1950 + 18261.5;
    // An epochDays1950 of 0 is Julian date 2433281.5, so `day` is then 18261.5 and counts from
    // 2415020.0.
    const double xnodce = std::fmod(4.5236020 - 9.2422029e-4 * day, kTwoPi);
    const double stem = std::sin(xnodce), ctem = std::cos(xnodce);
    // With ctem between -1 and 1 this stays between about 0.878 and 0.949, so zsinil is at least
    // about 0.314 and the divisions by it below are defined.
    const double zcosil = 0.91375164 - 0.03568096 * ctem;
    const double zsinil = std::sqrt(1.0 - zcosil * zcosil);
    const double zsinhl = 0.089683511 * stem / zsinil;
    const double zcoshl = std::sqrt(1.0 - zsinhl * zsinhl);
    const double gam = 5.8351514 + 0.0019443680 * day;
    double zx = 0.39785416 * stem / zsinil;
    const double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
    // atan2 keeps the quadrant that a plain quotient would lose. The next line turns the result
    // into the angle whose cosine and sine serve as zcosg and zsing in the Moon's pass.
    zx = std::atan2(zx, zy);
    zx = gam + zx - xnodce;
    const double zcosgl = std::cos(zx), zsingl = std::sin(zx);

    // First pass the Sun, second pass the Moon.
    double zcosg = zcosgs, zsing = zsings, zcosi = zcosis, zsini = zsinis;
    double zcosh = cnodm, zsinh = snodm, cc = c1ss;
    // s3 carries this factor and s1, s2 and s4 follow from s3, so the slower the orbit, the larger
    // the lunar and solar coefficients.
    const double xnoi = 1.0 / no;
    // Both bodies go through the same formulas. The order is fixed, because the end of the first
    // pass loads the Moon's angles and strength for the second.
    for (int body = 0; body < 2; ++body) {
        const double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
        const double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
        const double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
        const double a8 = zsing * zsini;
        const double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
        const double a10 = zcosg * zsini;
        // a7 to a10 are turned through the satellite's inclination to give a2, a4, a5 and a6; x1
        // to x4 then turn a1 to a4 through the argument of perigee.
        const double a2 = c.cosim * a7 + c.sinim * a8;
        const double a4 = c.cosim * a9 + c.sinim * a10;
        const double a5 = -c.sinim * a7 + c.cosim * a8;
        const double a6 = -c.sinim * a9 + c.cosim * a10;

        const double x1 = a1 * cosomm + a2 * sinomm;
        const double x2 = a3 * cosomm + a4 * sinomm;
        const double x3 = -a1 * sinomm + a2 * cosomm;
        const double x4 = -a3 * sinomm + a4 * cosomm;
        const double x5 = a5 * sinomm;
        const double x6 = a6 * sinomm;
        const double x7 = a5 * cosomm;
        const double x8 = a6 * cosomm;

        // z31 to z33 come first because z1 to z3 need them twice: here weighted by emsq, and again
        // by betasq further down.
        const double z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
        const double z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
        const double z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
        double z1 = 3.0 * (a1 * a1 + a2 * a2) + z31 * c.emsq;
        double z2 = 6.0 * (a1 * a3 + a2 * a4) + z32 * c.emsq;
        double z3 = 3.0 * (a3 * a3 + a4 * a4) + z33 * c.emsq;
        const double z11 = -6.0 * a1 * a5 + c.emsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
        const double z12 = -6.0 * (a1 * a6 + a3 * a5)
            + c.emsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
        const double z13 = -6.0 * a3 * a6 + c.emsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
        const double z21 = 6.0 * a2 * a5 + c.emsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
        const double z22 = 6.0 * (a4 * a5 + a2 * a6)
            + c.emsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
        const double z23 = 6.0 * a4 * a6 + c.emsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
        // For a circular orbit emsq is 0 and betasq 1, so this gives 6 (a1² + a2²) + z31. The
        // coefficients below need these final values, not the first ones.
        z1 = z1 + z1 + betasq * z31;
        z2 = z2 + z2 + betasq * z32;
        z3 = z3 + z3 + betasq * z33;
        const double s3 = cc * xnoi;
        const double s2 = -0.5 * s3 / rtemsq;
        const double s4 = s3 * rtemsq;
        // Proportional to the eccentricity, so the coefficients built on s1 (se2, se3, ee2, e3)
        // vanish for a circular orbit.
        const double s1 = -15.0 * ecco * s4;
        const double s5 = x1 * x3 + x2 * x4;
        const double s6 = x2 * x3 + x1 * x4;
        const double s7 = x2 * x4 - x1 * x3;

        if (body == 0) {
            c.ss1 = s1; c.ss2 = s2; c.ss3 = s3; c.ss4 = s4; c.ss5 = s5;
            c.sz1 = z1; c.sz3 = z3; c.sz11 = z11; c.sz13 = z13;
            c.sz21 = z21; c.sz23 = z23; c.sz31 = z31; c.sz33 = z33;
            // Solar periodic coefficients.
            ls.se2 = 2.0 * s1 * s6;
            ls.se3 = 2.0 * s1 * s7;
            ls.si2 = 2.0 * s2 * z12;
            ls.si3 = 2.0 * s2 * (z13 - z11);
            ls.sl2 = -2.0 * s3 * z2;
            ls.sl3 = -2.0 * s3 * (z3 - z1);
            // The fourth coefficients are the ones that carry the perturbing body's own constant,
            // zes for the Sun here and zel for the Moon in the other branch.
            ls.sl4 = -2.0 * s3 * (-21.0 - 9.0 * c.emsq) * zes;
            ls.sgh2 = 2.0 * s4 * z32;
            ls.sgh3 = 2.0 * s4 * (z33 - z31);
            ls.sgh4 = -18.0 * s4 * zes;
            ls.sh2 = -2.0 * s2 * z22;
            ls.sh3 = -2.0 * s2 * (z23 - z21);

            // From here to the end of the branch the Sun's angles are replaced by the Moon's. This
            // must stay after the solar results are stored and before the second pass begins.
            zcosg = zcosgl;
            zsing = zsingl;
            zcosi = zcosil;
            zsini = zsinil;
            // Cosine and sine of the satellite's node minus the Moon's, by the difference
            // formulas. The Sun's pass used the satellite's node alone.
            zcosh = zcoshl * cnodm + zsinhl * snodm;
            zsinh = snodm * zcoshl - cnodm * zsinhl;
            cc = c1l;
        } else {
            c.s1 = s1; c.s2 = s2; c.s3 = s3; c.s4 = s4; c.s5 = s5;
            c.z1 = z1; c.z3 = z3; c.z11 = z11; c.z13 = z13;
            c.z21 = z21; c.z23 = z23; c.z31 = z31; c.z33 = z33;
            // Lunar periodic coefficients.
            ls.ee2 = 2.0 * s1 * s6;
            ls.e3 = 2.0 * s1 * s7;
            ls.xi2 = 2.0 * s2 * z12;
            ls.xi3 = 2.0 * s2 * (z13 - z11);
            ls.xl2 = -2.0 * s3 * z2;
            ls.xl3 = -2.0 * s3 * (z3 - z1);
            ls.xl4 = -2.0 * s3 * (-21.0 - 9.0 * c.emsq) * zel;
            ls.xgh2 = 2.0 * s4 * z32;
            ls.xgh3 = 2.0 * s4 * (z33 - z31);
            ls.xgh4 = -18.0 * s4 * zel;
            ls.xh2 = -2.0 * s2 * z22;
            ls.xh3 = -2.0 * s2 * (z23 - z21);
        }
    }
    // Mean anomalies of the Moon and the Sun at epoch.
    ls.zmol = std::fmod(4.7199672 + 0.22997150 * day - gam, kTwoPi);
    // fmod keeps the sign of its dividend, so an epoch far enough before 1900 can give a negative
    // angle.
    ls.zmos = std::fmod(6.2565837 + 0.017201977 * day, kTwoPi);
    return c;
}

// Lunar-solar secular rates and the resonance terms (the report's deep-space
// initialisation), at epoch.
void InitialiseDeepSpace(Record& r, const DeepSpaceCommon& c, double eccsq, double xpidot)
{
    constexpr double q22 = 1.7891679e-6, q31 = 2.1460748e-6, q33 = 2.2123015e-7;
    constexpr double root22 = 1.7891679e-6, root44 = 7.3636953e-9, root54 = 2.1765803e-9;
    constexpr double root32 = 3.7393792e-7, root52 = 1.1428639e-7;
    constexpr double rptim = 4.37526908801129966e-3;  // Earth rotation, rad/min
    // Rates per minute, matching the daily ones in ComputeLunarSolarCoefficients: zns times 1440
    // is 0.017202, as in zmos, and znl times 1440 is 0.228027, the 0.2299715 in zmol less the
    // 0.0019444 in gam. A change to one belongs in the other.
    constexpr double znl = 1.5835218e-4, zns = 1.19459e-5;

    // Reads the mean motion, epoch angles, mdot and nodedot from ne, and gsto from rs, so
    // Initialise has to fill those before the call.
    NearEarthTerms& ne = r.ne;
    LunarSolarTerms& ls = r.ls;
    ResonanceTerms& rs = r.rs;
    const double nm = ne.noUnkozai;
    const double em = ne.ecco;
    const double inclm = ne.inclo;
    const double emsq = c.emsq;
    const double sinim = c.sinim, cosim = c.cosim;

    r.resonance = 0;
    // As periods (2 pi / nm) this is 1200 to 1800 minutes. An orbit that keeps pace with the
    // Earth, at about 0.004375 rad/min, falls inside.
    if (nm < 0.0052359877 && nm > 0.0034906585)
        r.resonance = 1;
    // Periods of about 680 to 761 minutes, and only for eccentric orbits. The two ranges do not
    // overlap, so the second test cannot undo the first.
    if (nm >= 8.26e-3 && nm <= 9.24e-3 && em >= 0.5)
        r.resonance = 2;

    // Solar secular terms; the node rate vanishes near 0 and 180 degrees.
    const double ses = c.ss1 * zns * c.ss5;
    const double sis = c.ss2 * zns * (c.sz11 + c.sz13);
    const double sls = -zns * c.ss3 * (c.sz1 + c.sz3 - 14.0 - 6.0 * emsq);
    const double sghs = c.ss4 * zns * (c.sz31 + c.sz33 - 6.0);
    double shs = -zns * c.ss2 * (c.sz21 + c.sz23);
    // 5.2359877e-2 rad is 3 degrees. Within that distance of 0 or 180 the node rate would be
    // divided by a very small sine, so its numerator is set to zero.
    const bool nearEquatorial = inclm < 5.2359877e-2 || inclm > kPi - 5.2359877e-2;
    if (nearEquatorial)
        shs = 0.0;
    // At a sine of exactly 0 the numerator is 0 as well, and 0/0 would put a NaN into every rate
    // that uses it.
    if (sinim != 0.0)
        shs = shs / sinim;
    const double sgs = sghs - cosim * shs;

    // Lunar secular terms.
    ls.dedt = ses + c.s1 * znl * c.s5;
    ls.didt = sis + c.s2 * znl * (c.z11 + c.z13);
    ls.dmdt = sls - znl * c.s3 * (c.z1 + c.z3 - 14.0 - 6.0 * emsq);
    const double sghl = c.s4 * znl * (c.z31 + c.z33 - 6.0);
    double shll = -znl * c.s2 * (c.z21 + c.z23);
    if (nearEquatorial)
        shll = 0.0;
    // These two hold the solar share plus the lunar part that needs no division; the rest of the
    // lunar share is added below under the same guard against a zero sine.
    ls.domdt = sgs + sghl;
    ls.dnodt = shs;
    if (sinim != 0.0) {
        ls.domdt = ls.domdt - cosim / sinim * shll;
        ls.dnodt = ls.dnodt + shll / sinim;
    }

    // Without resonance the coefficients, integrator and checkpoints keep the zeros from
    // Initialise's memset; only gsto is set in rs.
    if (r.resonance == 0)
        return;

    const double theta = std::fmod(rs.gsto, kTwoPi);
    // The inverse of the semi-major axis in Earth radii. For nm = 0.004375 it is about 0.151, an
    // axis of about 6.6 radii.
    const double aonv = std::pow(nm / ne.xke, kTwoThirds);

    if (r.resonance == 2) {
        // Half-day resonance: the report's fits in eccentricity.
        const double cosisq = cosim * cosim;
        const double e = ne.ecco;
        const double esq = eccsq;
        const double eoc = e * esq;
        const double g201 = -0.306 - (e - 0.64) * 0.440;
        double g211, g310, g322, g410, g422, g520, g521, g532, g533;
        // Each fit has its own break points, and they must not be merged. At e = 0.7 the upper
        // fits serve g211 to g422, the quadratic serves g520 because 0.7 is not above 0.715, and
        // the upper fits serve g533, g521 and g532 because 0.7 is not below 0.7.
        if (e <= 0.65) {
            g211 = 3.616 - 13.2470 * e + 16.2900 * esq;
            g310 = -19.302 + 117.3900 * e - 228.4190 * esq + 156.5910 * eoc;
            g322 = -18.9068 + 109.7927 * e - 214.6334 * esq + 146.5816 * eoc;
            g410 = -41.122 + 242.6940 * e - 471.0940 * esq + 313.9530 * eoc;
            g422 = -146.407 + 841.8800 * e - 1629.014 * esq + 1083.4350 * eoc;
            g520 = -532.114 + 3017.977 * e - 5740.032 * esq + 3708.2760 * eoc;
        } else {
            g211 = -72.099 + 331.819 * e - 508.738 * esq + 266.724 * eoc;
            g310 = -346.844 + 1582.851 * e - 2415.925 * esq + 1246.113 * eoc;
            g322 = -342.585 + 1554.908 * e - 2366.899 * esq + 1215.972 * eoc;
            g410 = -1052.797 + 4758.686 * e - 7193.992 * esq + 3651.957 * eoc;
            g422 = -3581.690 + 16178.110 * e - 24462.770 * esq + 12422.520 * eoc;
            if (e > 0.715)
                g520 = -5149.66 + 29936.92 * e - 54087.36 * esq + 31324.56 * eoc;
            else
                g520 = 1464.74 - 4664.75 * e + 3763.64 * esq;
        }
        if (e < 0.7) {
            g533 = -919.22770 + 4988.6100 * e - 9064.7700 * esq + 5542.21 * eoc;
            g521 = -822.71072 + 4568.6173 * e - 8491.4146 * esq + 5337.524 * eoc;
            g532 = -853.66600 + 4690.2500 * e - 8624.7700 * esq + 5341.4 * eoc;
        } else {
            g533 = -37995.780 + 161616.52 * e - 229838.20 * esq + 109377.94 * eoc;
            g521 = -51752.104 + 218913.95 * e - 309468.16 * esq + 146349.42 * eoc;
            g532 = -40023.880 + 170470.89 * e - 242699.48 * esq + 115605.82 * eoc;
        }

        const double sini2 = sinim * sinim;
        // Equal to 0.75 (1 + cosim)², the form the one-day branch uses. f441 below reuses it.
        const double f220 = 0.75 * (1.0 + 2.0 * cosim + cosisq);
        const double f221 = 1.5 * sini2;
        const double f321 = 1.875 * sinim * (1.0 - 2.0 * cosim - 3.0 * cosisq);
        const double f322 = -1.875 * sinim * (1.0 + 2.0 * cosim - 3.0 * cosisq);
        const double f441 = 35.0 * sini2 * f220;
        const double f442 = 39.3750 * sini2 * sini2;
        const double f522 = 9.84375 * sinim
            * (sini2 * (1.0 - 2.0 * cosim - 5.0 * cosisq) + 0.33333333 * (-2.0 + 4.0 * cosim + 6.0 * cosisq));
        const double f523 = sinim
            * (4.92187512 * sini2 * (-2.0 - 4.0 * cosim + 10.0 * cosisq) + 6.56250012 * (1.0 + 2.0 * cosim - 3.0 * cosisq));
        const double f542 = 29.53125 * sinim * (2.0 - 8.0 * cosim + cosisq * (-12.0 + 8.0 * cosim + 10.0 * cosisq));
        const double f543 = 29.53125 * sinim * (-2.0 - 8.0 * cosim + cosisq * (12.0 + 8.0 * cosim - 10.0 * cosisq));

        const double xno2 = nm * nm;
        const double ainv2 = aonv * aonv;
        // temp1 is a running product that gains one factor of aonv before each new first digit, so
        // d22xx gets the second power, d32xx the third, d44xx the fourth and d52xx the fifth.
        // Moving a block would change its power.
        double temp1 = 3.0 * xno2 * ainv2;
        double temp = temp1 * root22;
        rs.d2201 = temp * f220 * g201;
        rs.d2211 = temp * f221 * g211;
        temp1 = temp1 * aonv;
        temp = temp1 * root32;
        rs.d3210 = temp * f321 * g310;
        rs.d3222 = temp * f322 * g322;
        temp1 = temp1 * aonv;
        temp = 2.0 * temp1 * root44;
        rs.d4410 = temp * f441 * g410;
        rs.d4422 = temp * f442 * g422;
        temp1 = temp1 * aonv;
        temp = temp1 * root52;
        rs.d5220 = temp * f522 * g520;
        rs.d5232 = temp * f523 * g532;
        // d54xx shares the fifth power with d52xx, so temp1 gains no further factor here.
        temp = 2.0 * temp1 * root54;
        rs.d5421 = temp * f542 * g521;
        rs.d5433 = temp * f543 * g533;
        // The resonance angle counts node and sidereal angle twice, since the satellite makes
        // about two turns a day. xfact is that angle's rate with the mean motion taken out, which
        // the integrator holds as its own third value.
        rs.xlamo = std::fmod(ne.mo + ne.nodeo + ne.nodeo - theta - theta, kTwoPi);
        rs.xfact = ne.mdot + ls.dmdt + 2.0 * (ne.nodedot + ls.dnodt - rptim) - ne.noUnkozai;
    } else {
        // One-day (synchronous) resonance.
        const double g200 = 1.0 + emsq * (-2.5 + 0.8125 * emsq);
        const double g310 = 1.0 + 2.0 * emsq;
        const double g300 = 1.0 + emsq * (-6.0 + 6.60937 * emsq);
        const double f220 = 0.75 * (1.0 + cosim) * (1.0 + cosim);
        const double f311 = 0.9375 * sinim * sinim * (1.0 + 3.0 * cosim) - 0.75 * (1.0 + cosim);
        double f330 = 1.0 + cosim;
        f330 = 1.875 * f330 * f330 * f330;
        const double del1 = 3.0 * nm * nm * aonv * aonv;
        // The local del1 is the common scale of all three and differs from rs.del1, which is that
        // scale times its own factors. rs.del2 has one factor of aonv fewer than the other two.
        rs.del2 = 2.0 * del1 * f220 * g200 * q22;
        rs.del3 = 3.0 * del1 * f330 * g300 * q33 * aonv;
        rs.del1 = del1 * f311 * g310 * q31 * aonv;
        // Here node, perigee and sidereal angle each count once, and the rate below matches term
        // by term: xpidot is the sum of the perigee and node rates.
        rs.xlamo = std::fmod(ne.mo + ne.nodeo + ne.argpo - theta, kTwoPi);
        rs.xfact = ne.mdot + xpidot - rptim + ls.dmdt + ls.domdt + ls.dnodt - ne.noUnkozai;
    }
    // The integrator starts at time 0 from the epoch values. Each checkpoint gets the same state,
    // so a slot not yet overwritten still holds a usable starting point instead of zeros.
    r.integrator = ResonanceIntegrator{0.0, rs.xlamo, ne.noUnkozai};
    for (ResonanceIntegrator& checkpoint : r.checkpoints)
        checkpoint = r.integrator;
    for (ResonanceIntegrator& checkpoint : r.sparseCheckpoints)
        checkpoint = r.integrator;
    r.nextCheckpoint = 0;
}

// Greenwich sidereal angle (rad) at a UT1 Julian date, IAU 1982 expression.
double GreenwichSiderealAngle(double jdUt1)
{
    // Julian centuries of 36525 days from 2451545.0.
    const double tut1 = (jdUt1 - 2451545.0) / 36525.0;
    // 876600 × 3600 seconds is exactly 36525 days of 86400, one whole turn a day. At a tut1 of 0
    // only 67310.54841 seconds remain, which over 240 is about 280.46 degrees.
    double seconds = -6.2e-6 * tut1 * tut1 * tut1 + 0.093104 * tut1 * tut1
        + (876600.0 * 3600.0 + 8640184.812866) * tut1 + 67310.54841;
    // 240 seconds of time per degree.
    double angle = std::fmod(seconds * (kPi / 180.0) / 240.0, kTwoPi);
    // fmod gives a negative result for a negative sum, as for dates well before 2000; adding a
    // turn brings the angle into 0 to 2 pi.
    if (angle < 0.0)
        angle += kTwoPi;
    return angle;
}

// The older AFSPC sidereal angle counted from 1970 January 0.0.
double GreenwichSiderealAngle1970(double epochDays1950)
{
    const double ts70 = epochDays1950 - 7305.0;
    // The small addition keeps a time that rounding left just under a whole day from being counted
    // in the day before. tfrac may then be very slightly negative, which does no harm in the sum.
    const double ds70 = std::floor(ts70 + 1.0e-8);
    const double tfrac = ts70 - ds70;
    constexpr double c1 = 1.72027916940703639e-2;
    constexpr double thgr70 = 1.7321343856509374;
    constexpr double fk5r = 5.07551419432269442e-15;
    // A part of a day turns by its share of a full revolution plus the daily gain c1. Whole days
    // add only the gain, since their full turns drop out.
    const double c1p2p = c1 + kTwoPi;
    double angle = std::fmod(thgr70 + c1 * ds70 + c1p2p * tfrac + ts70 * ts70 * fk5r, kTwoPi);
    if (angle < 0.0)
        angle += kTwoPi;
    return angle;
}

// Fills the record from epoch elements in radians and radians per minute. The steps run in order
// because each reads what earlier ones stored: checks, corrected mean motion, drag and secular
// rates, deep-space terms, and last a trial propagation. On false, r.error tells the reason and
// r.initialised is 0.
bool Initialise(Record& r, int gravitySet, char opsMode, double epochDays1950, double bstar,
    double ecco, double argpo, double inclo, double mo, double noKozai, double nodeo)
{
    // Later steps rely on these zeros: terms that a branch skips, such as d2 to t5cof or the
    // resonance set, are not written anywhere else.
    std::memset(&r, 0, sizeof r);
    r.error = SKYVANE_SGP4_ERROR_NOT_INITIALISED;
    bool knownSet = false;
    const GravityModel g = GetGravityModel(gravitySet, &knownSet);
    const double inputs[] = {epochDays1950, bstar, ecco, argpo, inclo, mo, noKozai, nodeo};
    for (double v : inputs) {
        // NaN has to be caught here, because both comparisons in the eccentricity test below are
        // false for it and would let it through.
        if (!std::isfinite(v)) {
            r.error = SKYVANE_SGP4_ERROR_MEAN_ELEMENTS;
            return false;
        }
    }
    // An unknown gravity set is refused although GetGravityModel has returned numbers for it.
    if (!knownSet || (opsMode != 'a' && opsMode != 'i')) {
        r.error = SKYVANE_SGP4_ERROR_MEAN_ELEMENTS;
        return false;
    }
    if (!(noKozai > 0.0)) {
        r.error = SKYVANE_SGP4_ERROR_MEAN_MOTION;
        return false;
    }
    // An eccentricity of 1 would make omeosq 0, and it is divided by further down.
    if (ecco < 0.0 || ecco >= 1.0) {
        r.error = SKYVANE_SGP4_ERROR_MEAN_ELEMENTS;
        return false;
    }
    r.opsMode = opsMode;

    NearEarthTerms& ne = r.ne;
    ne.xke = g.xke;
    ne.invXke = 1.0 / g.xke;
    ne.j2 = g.j2;
    ne.j3oj2 = g.j3oj2;
    ne.radiusEarthKm = g.radiusEarthKm;
    // Turns Earth radii times xke per minute into km per second, about 7.905 for WGS72.
    ne.velocityKmPerSec = g.radiusEarthKm * g.xke / 60.0;
    ne.ecco = ecco;
    ne.inclo = inclo;
    ne.argpo = argpo;
    ne.nodeo = nodeo;
    ne.mo = mo;

    // Un-Kozai the mean motion (Brouwer mean motion and semi-major axis).
    const double eccsq = ecco * ecco;
    const double omeosq = 1.0 - eccsq;
    const double rteosq = std::sqrt(omeosq);
    const double cosio = std::cos(inclo);
    const double cosio2 = cosio * cosio;
    // Semi-major axis in Earth radii from the uncorrected mean motion; 15.5 turns a day is 0.06763
    // rad/min and gives about 1.065. The J2 correction is worked out from it, used to improve the
    // axis to adel, and worked out again before it divides noKozai.
    const double ak = std::pow(g.xke / noKozai, kTwoThirds);
    const double d1 = 0.75 * g.j2 * (3.0 * cosio2 - 1.0) / (rteosq * omeosq);
    double del = d1 / (ak * ak);
    const double adel = ak * (1.0 - del * del - del * (1.0 / 3.0 + 134.0 * del * del / 81.0));
    del = d1 / (adel * adel);
    const double no = noKozai / (1.0 + del);
    ne.noUnkozai = no;

    const double ao = std::pow(g.xke / no, kTwoThirds);
    ne.aoBase = ao;
    ne.sqrtAoBase = std::sqrt(ao);
    // Gives `no` back, up to rounding, from the stored axis and its root.
    ne.nmBase = g.xke / (ao * ne.sqrtAoBase);
    const double sinio = std::sin(inclo);
    ne.sinio = sinio;
    ne.cosio = cosio;
    const double po = ao * omeosq;
    const double con42 = 1.0 - 5.0 * cosio2;
    // Simplifies to 3 cosio2 - 1, so 2 for an equatorial orbit and -1 for a polar one.
    ne.con41 = -con42 - cosio2 - cosio2;
    const double posq = po * po;
    // Perigee distance from the Earth's centre in Earth radii, hence the 1 added or taken away in
    // the height tests below.
    const double rp = ao * (1.0 - ecco);

    // The 'a' mode takes the older angle. The other expression wants a full Julian date, so the
    // 1950 day count gets its offset.
    r.rs.gsto = opsMode == 'a' ? GreenwichSiderealAngle1970(epochDays1950)
                                        : GreenwichSiderealAngle(epochDays1950 + 2433281.5);

    // Perigee below 220 km: the simplified drag model.
    r.simplifiedDrag = rp < (220.0 / g.radiusEarthKm + 1.0) ? 1 : 0;

    // Drag atmosphere parameters, lowered for perigees below 156 km.
    double sfour = kDragSKm / g.radiusEarthKm + 1.0;
    const double q0MinusS = (kDragQ0Km - kDragSKm) / g.radiusEarthKm;
    double qzms24 = q0MinusS * q0MinusS * q0MinusS * q0MinusS;
    const double perigeeKm = (rp - 1.0) * g.radiusEarthKm;
    // Inside this block sfour is in km until its last line turns it back into Earth radii. A
    // perigee of 150 km gives 72 km, and below 98 km it stays at 20. The pieces join: the formula
    // gives 78 at 156 km and 20 at 98 km.
    if (perigeeKm < 156.0) {
        sfour = perigeeKm - 78.0;
        if (perigeeKm < 98.0)
            sfour = 20.0;
        qzms24 = std::pow((kDragQ0Km - sfour) / g.radiusEarthKm, 4.0);
        sfour = sfour / g.radiusEarthKm + 1.0;
    }
    const double pinvsq = 1.0 / posq;
    const double tsi = 1.0 / (ao - sfour);
    const double eta = ao * ecco * tsi;
    ne.eta = eta;
    const double etasq = eta * eta;
    const double eeta = ecco * eta;
    // eta passes 1 when the perigee lies below sfour. Without the absolute value, the power of 3.5
    // below would then be taken of a negative number and give NaN.
    const double psisq = std::fabs(1.0 - etasq);
    const double coef = qzms24 * std::pow(tsi, 4.0);
    const double coef1 = coef / std::pow(psisq, 3.5);
    const double cc2 = coef1 * no
        * (ao * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq))
           + 0.375 * g.j2 * tsi / psisq * ne.con41 * (8.0 + 3.0 * etasq * (8.0 + etasq)));
    // Proportional to bstar, as are the stored cc4 and cc5 products, so with a bstar of 0 these
    // drag terms vanish.
    const double cc1 = bstar * cc2;
    ne.cc1 = cc1;
    double cc3 = 0.0;
    // Near-circular orbits keep cc3 at 0 so as not to divide by a tiny eccentricity. xmcof below
    // has the same limit, since eeta contains ecco too.
    if (ecco > 1.0e-4)
        cc3 = -2.0 * coef * tsi * g.j3oj2 * no * sinio / ecco;
    ne.x1mth2 = 1.0 - cosio2;
    const double cc4 = 2.0 * no * coef1 * ao * omeosq
        * (eta * (2.0 + 0.5 * etasq) + ecco * (0.5 + 2.0 * etasq)
           - g.j2 * tsi / (ao * psisq)
               * (-3.0 * ne.con41 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta))
                  + 0.75 * ne.x1mth2 * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * argpo)));
    const double cc5 = 2.0 * coef1 * ao * omeosq * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);
    ne.bstarCc4 = bstar * cc4;
    ne.bstarCc5 = bstar * cc5;

    // Secular rates from J2 and J4.
    const double cosio4 = cosio2 * cosio2;
    // temp1 is of first order in J2, temp2 of second order, and temp3 carries J4.
    const double temp1 = 1.5 * g.j2 * pinvsq * no;
    const double temp2 = 0.5 * temp1 * g.j2 * pinvsq;
    const double temp3 = -0.46875 * g.j4 * pinvsq * pinvsq * no;
    // The mean anomaly's rate includes the mean motion itself, while argpdot and nodedot hold only
    // the slow drifts.
    ne.mdot = no + 0.5 * temp1 * rteosq * ne.con41
        + 0.0625 * temp2 * rteosq * (13.0 - 78.0 * cosio2 + 137.0 * cosio4);
    ne.argpdot = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7.0 - 114.0 * cosio2 + 395.0 * cosio4)
        + temp3 * (3.0 - 36.0 * cosio2 + 49.0 * cosio4);
    // The first-order node rate is kept apart because nodecf uses it without the higher terms. It
    // is negative for inclinations below 90 degrees.
    const double xhdot1 = -temp1 * cosio;
    ne.nodedot = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * cosio2) + 2.0 * temp3 * (3.0 - 7.0 * cosio2)) * cosio;
    const double xpidot = ne.argpdot + ne.nodedot;
    ne.omgcof = bstar * cc3 * std::cos(argpo);
    ne.xmcof = 0.0;
    if (ecco > 1.0e-4)
        ne.xmcof = -kTwoThirds * coef * bstar / eeta;
    ne.nodecf = 3.5 * omeosq * xhdot1 * cc1;
    ne.t2cof = 1.5 * cc1;
    // Guard the division for inclinations near 180 degrees.
    const double onePlusCos = std::fabs(cosio + 1.0) > 1.5e-12 ? 1.0 + cosio : 1.5e-12;
    ne.xlcof = -0.25 * g.j3oj2 * sinio * (3.0 + 5.0 * cosio) / onePlusCos;
    ne.aycof = -0.5 * g.j3oj2 * sinio;
    // Cubed and stored with the sine of the epoch anomaly, so both stay fixed at their epoch
    // values.
    const double delmoBase = 1.0 + eta * std::cos(mo);
    ne.delmo = delmoBase * delmoBase * delmoBase;
    ne.sinmao = std::sin(mo);
    ne.x7thm1 = 7.0 * cosio2 - 1.0;

    // Periods of 225 minutes or more take the deep-space branch.
    if (kTwoPi / no >= 225.0) {
        r.deepSpace = 1;
        // Forcing the simplified model skips the d2 to t5cof block below, so those terms stay 0
        // for deep-space orbits whatever their perigee.
        r.simplifiedDrag = 1;
        // This call fills the periodic coefficients in r.ls and hands the rest over in `common`;
        // the next adds the secular rates to r.ls and, if resonant, the terms in r.rs.
        const DeepSpaceCommon common = ComputeLunarSolarCoefficients(epochDays1950, ecco, argpo, inclo, nodeo, no, r.ls);
        InitialiseDeepSpace(r, common, eccsq, xpidot);
    }

    if (!r.simplifiedDrag) {
        const double cc1sq = cc1 * cc1;
        // Each term feeds the next, so the order is fixed. d2 goes with the square of cc1, d3 with
        // the cube and d4 with the fourth power.
        ne.d2 = 4.0 * ao * tsi * cc1sq;
        const double temp = ne.d2 * tsi * cc1 / 3.0;
        ne.d3 = (17.0 * ao + sfour) * temp;
        ne.d4 = 0.5 * temp * ao * tsi * (221.0 * ao + 31.0 * sfour) * cc1;
        ne.t3cof = ne.d2 + 2.0 * cc1sq;
        ne.t4cof = 0.25 * (3.0 * ne.d3 + cc1 * (12.0 * ne.d2 + 10.0 * cc1sq));
        ne.t5cof = 0.2 * (3.0 * ne.d4 + 12.0 * cc1 * ne.d3 + 6.0 * ne.d2 * ne.d2 + 15.0 * cc1sq * (2.0 * ne.d2 + cc1sq));
    }

    // Ready only when the set propagates at its own epoch.
    r.initialised = 1;
    // The flag is already 1 for this trial at time 0. If the trial fails, the flag goes back to 0
    // and the code from Propagate stays in r.error for SkyvaneSgp4LastError.
    double positionKm[3], velocityKmPerSec[3];
    if (!Propagate(r, 0.0, positionKm, velocityKmPerSec)) {
        const int32_t code = r.error;
        r.initialised = 0;
        r.error = code;
        return false;
    }
    return true;
}

}  // namespace
}  // namespace skyvane::sgp4::detail

extern "C" SKYVANE_SGP4_API bool SkyvaneSgp4Initialise(int gravityModel, char opsMode,
    const char* /*satelliteNumber*/, double epochDays1950, double bstar, double /*ndotRadPerMin2*/,
    double /*nddotRadPerMin3*/, double eccentricity, double argPerigeeRad, double inclinationRad,
    double meanAnomalyRad, double meanMotionRadPerMin, double raanRad, SkyvaneSgp4State* state)
{
    // With no record there is nowhere to store a code, so the caller sees only false.
    if (state == nullptr)
        return false;
    // The satellite number and the two mean motion derivatives are not passed on. The remaining
    // elements are neighbouring doubles, so a swapped pair would compile without complaint; keep
    // the order of Initialise's parameters.
    return skyvane::sgp4::detail::Initialise(skyvane::sgp4::detail::RecordOf(state), gravityModel, opsMode,
        epochDays1950, bstar, eccentricity, argPerigeeRad, inclinationRad, meanAnomalyRad,
        meanMotionRadPerMin, raanRad);
}

extern "C" SKYVANE_SGP4_API int SkyvaneSgp4LastError(const SkyvaneSgp4State* state)
{
    // A null state reports the same code that Initialise writes before its checks.
    return state == nullptr ? SKYVANE_SGP4_ERROR_NOT_INITIALISED : skyvane::sgp4::detail::RecordOf(state).error;
}
