// Propagation of an initialised record: secular gravity and drag, for deep
// space the lunar-solar secular terms, resonance integration and periodics,
// then the long-period terms, Kepler's equation, the short-period terms and
// the TEME position and velocity.
// Reference: Vallado et al., AIAA 2006-6753; Hoots & Roehrich, Spacetrack Report #3.

#include <cmath>

#include "platform/sgp4/Sgp4Record.h"
#include "platform/sgp4/sgp4.h"

namespace skyvane::sgp4::detail {
namespace {

// Beyond about 190 years the resonance integration would take millions of steps.
constexpr double kMaxTsinceMin = 1.0e8;

struct SinCos {
    double s, c;
};

inline SinCos SinCosOf(double x)
{
    SinCos r;
    ::sincos(x, &r.s, &r.c);
    return r;
}

// Sine and cosine of a small angle from their Taylor series, cut where the
// first term left out is below a fifth of a rounding of the result (relative
// 4e-17 up to 2^-26 rad, under 1e-20 up to 2^-10 and 1/64 rad); above 1/64
// rad, libm.
inline SinCos SinCosSmall(double x)
{
    const double ax = std::fabs(x);
    const double x2 = x * x;
    if (ax <= 0x1p-26)
        return {x, 1.0 - 0.5 * x2};
    if (ax <= 0x1p-10)
        return {x + x * x2 * (-1.0 / 6.0 + x2 * (1.0 / 120.0)), 1.0 + x2 * (-0.5 + x2 * (1.0 / 24.0))};
    if (!(ax <= 1.0 / 64.0))
        return SinCosOf(x);
    SinCos r;
    r.s = x + x * x2 * (-1.0 / 6.0 + x2 * (1.0 / 120.0 + x2 * (-1.0 / 5040.0)));
    r.c = 1.0 + x2 * (-0.5 + x2 * (1.0 / 24.0 + x2 * (-1.0 / 720.0 + x2 * (1.0 / 40320.0))));
    return r;
}

// fmod(x, 2 pi) to within a rounding of the result: 2 pi split so that the
// whole turns times the high part are exact.
inline double ReduceTurns(double x)
{
    constexpr double kTwoPiHi = 0x1.921fb50000000p+2;
    constexpr double kTwoPiLo = 0x1.110b460000000p-24;
    if (!(std::fabs(x) < 1.0e7))
        return std::fmod(x, kTwoPi);
    const double turns = std::trunc(x * (1.0 / kTwoPi));
    return (x - turns * kTwoPiHi) - turns * kTwoPiLo;
}

// sin and cos of (a + d) from those of a and d.
inline SinCos Rotate(SinCos a, SinCos d)
{
    return {a.s * d.c + a.c * d.s, a.c * d.c - a.s * d.s};
}

// Mean elements after the secular terms, before the periodics.
struct MeanState {
    double mm, argpm, nodem;
    double tempa, tempe, templ;
};

inline MeanState SecularGravityAndDrag(const Record& r, double t)
{
    const NearEarthTerms& ne = r.ne;
    const double xmdf = ne.mo + ne.mdot * t;
    const double argpdf = ne.argpo + ne.argpdot * t;
    const double nodedf = ne.nodeo + ne.nodedot * t;
    const double t2 = t * t;
    MeanState s;
    s.argpm = argpdf;
    s.mm = xmdf;
    s.nodem = nodedf + ne.nodecf * t2;
    s.tempa = 1.0 - ne.cc1 * t;
    s.tempe = ne.bstarCc4 * t;
    s.templ = ne.t2cof * t2;
    if (!r.simplifiedDrag) {
        const double delomg = ne.omgcof * t;
        const SinCos xmdfSc = SinCosOf(xmdf);
        const double delmBase = 1.0 + ne.eta * xmdfSc.c;
        const double delm = ne.xmcof * (delmBase * delmBase * delmBase - ne.delmo);
        const double temp = delomg + delm;
        s.mm = xmdf + temp;
        s.argpm = argpdf - temp;
        const double t3 = t2 * t;
        const double t4 = t3 * t;
        s.tempa = s.tempa - ne.d2 * t2 - ne.d3 * t3 - ne.d4 * t4;
        // sin(mm) from sin and cos of xmdf and the small drag correction.
        const double sinmm = Rotate(xmdfSc, SinCosSmall(temp)).s;
        s.tempe = s.tempe + ne.bstarCc5 * (sinmm - ne.sinmao);
        s.templ = s.templ + ne.t3cof * t3 + t4 * (ne.t4cof + t * ne.t5cof);
    }
    return s;
}

// Lunar-solar secular terms and the resonance integration (the report's
// deep-space secular routine). Updates em, inclm, argpm, nodem, mm and nm.
void DeepSpaceSecular(Record& r, double t, double& em, double& inclm, double& argpm, double& nodem,
    double& mm, double& nm)
{
    constexpr double fasx2 = 0.13130908, fasx4 = 2.8843198, fasx6 = 0.37448087;
    constexpr double g22 = 5.7686396, g32 = 0.95240898, g44 = 1.8014998;
    constexpr double g52 = 1.0508330, g54 = 4.4108898;
    constexpr double rptim = 4.37526908801129966e-3;
    constexpr double stepp = 720.0, stepn = -720.0, step2 = 259200.0;

    const LunarSolarTerms& ls = r.ls;
    const ResonanceTerms& rs = r.rs;
    const double no = r.ne.noUnkozai;

    const double theta = std::fmod(rs.gsto + t * rptim, kTwoPi);
    em = em + ls.dedt * t;
    inclm = inclm + ls.didt * t;
    argpm = argpm + ls.domdt * t;
    nodem = nodem + ls.dnodt * t;
    mm = mm + ls.dmdt * t;
    if (r.resonance == 0)
        return;

    ResonanceIntegrator& in = r.integrator;
    // Restart from epoch unless the last position, or a checkpoint, lies
    // between epoch and t (the farthest such one). Any grid point the steps
    // from epoch pass gives the same values, so resuming is exact.
    if (in.atime == 0.0 || t * in.atime <= 0.0 || std::fabs(t) < std::fabs(in.atime)) {
        const ResonanceIntegrator* resume = nullptr;
        const auto consider = [&](const ResonanceIntegrator& back) {
            if (back.atime != 0.0 && t * back.atime > 0.0 && std::fabs(t) >= std::fabs(back.atime) &&
                (!resume || std::fabs(back.atime) > std::fabs(resume->atime)))
                resume = &back;
        };
        for (const ResonanceIntegrator& back : r.checkpoints)
            consider(back);
        for (const ResonanceIntegrator& back : r.sparseCheckpoints)
            consider(back);
        if (resume) {
            in = *resume;
        } else {
            in.atime = 0.0;
            in.xni = no;
            in.xli = rs.xlamo;
        }
    }
    const double delt = t > 0.0 ? stepp : stepn;

    double xndt = 0.0, xnddt = 0.0, xldot = 0.0, ft = 0.0;
    for (;;) {
        // Derivatives of the mean motion and longitude at the integrator position.
        if (r.resonance != 2) {
            xndt = rs.del1 * std::sin(in.xli - fasx2) + rs.del2 * std::sin(2.0 * (in.xli - fasx4))
                + rs.del3 * std::sin(3.0 * (in.xli - fasx6));
            xldot = in.xni + rs.xfact;
            xnddt = rs.del1 * std::cos(in.xli - fasx2) + 2.0 * rs.del2 * std::cos(2.0 * (in.xli - fasx4))
                + 3.0 * rs.del3 * std::cos(3.0 * (in.xli - fasx6));
            xnddt = xnddt * xldot;
        } else {
            const double xomi = r.ne.argpo + r.ne.argpdot * in.atime;
            const double x2omi = xomi + xomi;
            const double x2li = in.xli + in.xli;
            xndt = rs.d2201 * std::sin(x2omi + in.xli - g22) + rs.d2211 * std::sin(in.xli - g22)
                + rs.d3210 * std::sin(xomi + in.xli - g32) + rs.d3222 * std::sin(-xomi + in.xli - g32)
                + rs.d4410 * std::sin(x2omi + x2li - g44) + rs.d4422 * std::sin(x2li - g44)
                + rs.d5220 * std::sin(xomi + in.xli - g52) + rs.d5232 * std::sin(-xomi + in.xli - g52)
                + rs.d5421 * std::sin(xomi + x2li - g54) + rs.d5433 * std::sin(-xomi + x2li - g54);
            xldot = in.xni + rs.xfact;
            xnddt = rs.d2201 * std::cos(x2omi + in.xli - g22) + rs.d2211 * std::cos(in.xli - g22)
                + rs.d3210 * std::cos(xomi + in.xli - g32) + rs.d3222 * std::cos(-xomi + in.xli - g32)
                + rs.d5220 * std::cos(xomi + in.xli - g52) + rs.d5232 * std::cos(-xomi + in.xli - g52)
                + 2.0 * (rs.d4410 * std::cos(x2omi + x2li - g44) + rs.d4422 * std::cos(x2li - g44)
                         + rs.d5421 * std::cos(xomi + x2li - g54) + rs.d5433 * std::cos(-xomi + x2li - g54));
            xnddt = xnddt * xldot;
        }
        if (std::fabs(t - in.atime) < stepp) {
            ft = t - in.atime;
            break;
        }
        // One fixed step of the second-order integrator.
        r.checkpoints[r.nextCheckpoint] = in;
        r.nextCheckpoint = static_cast<uint8_t>((r.nextCheckpoint + 1) % Record::kCheckpoints);
        // Grid index exact: atime is a sum of whole steps within +-1e8 min.
        const int64_t index = static_cast<int64_t>(std::fabs(in.atime) / stepp);
        if (index % Record::kSparseSpacing == 0)
            r.sparseCheckpoints[(index / Record::kSparseSpacing) % Record::kSparseCheckpoints] = in;
        in.xli = in.xli + xldot * delt + xndt * step2;
        in.xni = in.xni + xndt * delt + xnddt * step2;
        in.atime = in.atime + delt;
    }
    nm = in.xni + xndt * ft + xnddt * ft * ft * 0.5;
    const double xl = in.xli + xldot * ft + xndt * ft * ft * 0.5;
    if (r.resonance != 1)
        mm = xl - 2.0 * nodem + 2.0 * theta;
    else
        mm = xl - nodem - argpm + theta;
    const double dndt = nm - no;
    nm = no + dndt;
}

// Lunar-solar periodics (the report's deep-space periodic routine), with the
// Lyddane form below 0.2 rad of perturbed inclination.
void LunarSolarPeriodics(const Record& r, double t, double& ep, double& inclp, double& nodep,
    double& argpp, double& mp)
{
    constexpr double zns = 1.19459e-5, zes = 0.01675;
    constexpr double znl = 1.5835218e-4, zel = 0.05490;
    const LunarSolarTerms& ls = r.ls;

    // Solar terms.
    double zm = ls.zmos + zns * t;
    double zf = zm + 2.0 * zes * std::sin(zm);
    double sinzf = std::sin(zf);
    double f2 = 0.5 * sinzf * sinzf - 0.25;
    double f3 = -0.5 * sinzf * std::cos(zf);
    const double ses = ls.se2 * f2 + ls.se3 * f3;
    const double sis = ls.si2 * f2 + ls.si3 * f3;
    const double sls = ls.sl2 * f2 + ls.sl3 * f3 + ls.sl4 * sinzf;
    const double sghs = ls.sgh2 * f2 + ls.sgh3 * f3 + ls.sgh4 * sinzf;
    const double shs = ls.sh2 * f2 + ls.sh3 * f3;

    // Lunar terms.
    zm = ls.zmol + znl * t;
    zf = zm + 2.0 * zel * std::sin(zm);
    sinzf = std::sin(zf);
    f2 = 0.5 * sinzf * sinzf - 0.25;
    f3 = -0.5 * sinzf * std::cos(zf);
    const double sel = ls.ee2 * f2 + ls.e3 * f3;
    const double sil = ls.xi2 * f2 + ls.xi3 * f3;
    const double sll = ls.xl2 * f2 + ls.xl3 * f3 + ls.xl4 * sinzf;
    const double sghl = ls.xgh2 * f2 + ls.xgh3 * f3 + ls.xgh4 * sinzf;
    const double shll = ls.xh2 * f2 + ls.xh3 * f3;

    const double pe = ses + sel;
    const double pinc = sis + sil;
    const double pl = sls + sll;
    double pgh = sghs + sghl;
    double ph = shs + shll;

    inclp = inclp + pinc;
    ep = ep + pe;
    const double sinip = std::sin(inclp);
    const double cosip = std::cos(inclp);

    if (inclp >= 0.2) {
        ph = ph / sinip;
        pgh = pgh - cosip * ph;
        argpp = argpp + pgh;
        nodep = nodep + ph;
        mp = mp + pl;
        return;
    }
    // Lyddane: apply the node and inclination periodics to the node vector.
    const double sinop = std::sin(nodep);
    const double cosop = std::cos(nodep);
    double alfdp = sinip * sinop;
    double betdp = sinip * cosop;
    const double dalf = ph * cosop + pinc * cosip * sinop;
    const double dbet = -ph * sinop + pinc * cosip * cosop;
    alfdp = alfdp + dalf;
    betdp = betdp + dbet;
    nodep = std::fmod(nodep, kTwoPi);
    if (nodep < 0.0 && r.opsMode == 'a')
        nodep = nodep + kTwoPi;
    double xls = mp + argpp + cosip * nodep;
    const double dls = pl + pgh - pinc * nodep * sinip;
    xls = xls + dls;
    const double xnoh = nodep;
    nodep = std::atan2(alfdp, betdp);
    if (nodep < 0.0 && r.opsMode == 'a')
        nodep = nodep + kTwoPi;
    // Keep the node on the same turn as before.
    if (std::fabs(xnoh - nodep) > kPi) {
        if (nodep < xnoh)
            nodep = nodep + kTwoPi;
        else
            nodep = nodep - kTwoPi;
    }
    mp = mp + pl;
    argpp = xls - mp - cosip * nodep;
}

// Osculating quantities the final step needs.
struct PeriodicInput {
    double am, sqrtAm, nm, ep;
    double xincp, sinip, cosip;
    double argpp, nodep;
    double u;  // Kepler argument before the long-period term, mp + argpp
    bool halleyStart;  // start Kepler's equation with a Halley step (near Earth)
    double xlcof, aycof;
    double con41, x1mth2, x7thm1;
};

// Long-period terms, Kepler's equation, short-period terms, position and velocity.
inline bool PeriodicsAndVectors(Record& r, const PeriodicInput& in, double positionKm[3], double velocityKmPerSec[3])
{
    const NearEarthTerms& ne = r.ne;
    const SinCos argpSc = SinCosOf(in.argpp);
    const double axnl = in.ep * argpSc.c;
    double temp = 1.0 / (in.am * (1.0 - in.ep * in.ep));
    const double aynl = in.ep * argpSc.s + temp * in.aycof;

    // Kepler's equation for E + omega, steps limited to 0.95 rad. The sine and
    // cosine of each new estimate come from the last ones turned by the step;
    // like the report, the values used afterwards are those of the estimate
    // before the last step.
    const double u = ReduceTurns(in.u + temp * in.xlcof * axnl);
    double eo1 = u;
    double tem5 = 9999.9;
    SinCos eo1Sc = SinCosOf(eo1);
    if (in.halleyStart && in.ep < 0.25) {
        // Near Earth below e = 0.25, one Halley step first (third order: error
        // ~e^3), so the Newton steps below stop after two instead of four. The
        // solution then differs from the report's by less than its 1e-12 rad
        // stopping step (under 2e-8 km at near-Earth radii). With
        // f(E) = E - axnl sin E + aynl cos E - u, f'' = -f at E = u.
        const double f = aynl * eo1Sc.c - axnl * eo1Sc.s;
        const double fp = 1.0 - axnl * eo1Sc.c - aynl * eo1Sc.s;
        const double step = -2.0 * f * fp / (2.0 * fp * fp + f * f);
        eo1 = eo1 + step;
        eo1Sc = Rotate(eo1Sc, SinCosSmall(step));
    }
    for (int iteration = 1; std::fabs(tem5) >= 1.0e-12 && iteration <= 10; ++iteration) {
        if (iteration > 1)
            eo1Sc = std::fabs(tem5) <= 1.0 / 64.0 ? Rotate(eo1Sc, SinCosSmall(tem5)) : SinCosOf(eo1);
        tem5 = 1.0 - eo1Sc.c * axnl - eo1Sc.s * aynl;
        tem5 = (u - aynl * eo1Sc.c + axnl * eo1Sc.s - eo1) / tem5;
        if (std::fabs(tem5) >= 0.95)
            tem5 = tem5 > 0.0 ? 0.95 : -0.95;
        eo1 = eo1 + tem5;
    }
    const double sineo1 = eo1Sc.s, coseo1 = eo1Sc.c;

    const double ecose = axnl * coseo1 + aynl * sineo1;
    const double esine = axnl * sineo1 - aynl * coseo1;
    const double el2 = axnl * axnl + aynl * aynl;
    const double pl = in.am * (1.0 - el2);
    if (pl < 0.0) {
        r.error = SKYVANE_SGP4_ERROR_SEMI_LATUS_RECTUM;
        return false;
    }
    const double rl = in.am * (1.0 - ecose);
    const double invRl = 1.0 / rl;
    const double rdotl = in.sqrtAm * esine * invRl;
    const double rvdotl = std::sqrt(pl) * invRl;
    const double betal = std::sqrt(1.0 - el2);
    temp = esine / (1.0 + betal);
    const double amOverRl = in.am * invRl;
    const double sinu = amOverRl * (sineo1 - aynl - axnl * temp);
    const double cosu = amOverRl * (coseo1 - axnl + aynl * temp);
    // Unit vector of the argument of latitude (what atan2 then sin and cos would give).
    const double invNorm = 1.0 / std::sqrt(sinu * sinu + cosu * cosu);
    const SinCos uSc{sinu * invNorm, cosu * invNorm};
    const double sin2u = (cosu + cosu) * sinu;
    const double cos2u = 1.0 - 2.0 * sinu * sinu;
    temp = 1.0 / pl;
    const double temp1 = 0.5 * ne.j2 * temp;
    const double temp2 = temp1 * temp;

    // Short-period terms.
    const double mrt = rl * (1.0 - 1.5 * temp2 * betal * in.con41) + 0.5 * temp1 * in.x1mth2 * cos2u;
    // The corrections to latitude, node and inclination are small rotations.
    const SinCos suSc = Rotate(uSc, SinCosSmall(-0.25 * temp2 * in.x7thm1 * sin2u));
    const SinCos nodeSc = Rotate(SinCosOf(in.nodep), SinCosSmall(1.5 * temp2 * in.cosip * sin2u));
    const SinCos incSc = Rotate({in.sinip, in.cosip}, SinCosSmall(1.5 * temp2 * in.cosip * in.sinip * cos2u));
    const double nmTemp1OverXke = in.nm * temp1 * ne.invXke;
    const double mvt = rdotl - nmTemp1OverXke * in.x1mth2 * sin2u;
    const double rvdot = rvdotl + nmTemp1OverXke * (in.x1mth2 * cos2u + 1.5 * in.con41);

    // Orientation vectors.
    const double sinsu = suSc.s, cossu = suSc.c;
    const double snod = nodeSc.s, cnod = nodeSc.c;
    const double sini = incSc.s, cosi = incSc.c;
    const double xmx = -snod * cosi;
    const double xmy = cnod * cosi;
    const double ux = xmx * sinsu + cnod * cossu;
    const double uy = xmy * sinsu + snod * cossu;
    const double uz = sini * sinsu;
    const double vx = xmx * cossu - cnod * sinsu;
    const double vy = xmy * cossu - snod * sinsu;
    const double vz = sini * cossu;

    const double rKm[3] = {mrt * ux * ne.radiusEarthKm, mrt * uy * ne.radiusEarthKm, mrt * uz * ne.radiusEarthKm};
    const double vKmPerSec[3] = {(mvt * ux + rvdot * vx) * ne.velocityKmPerSec,
        (mvt * uy + rvdot * vy) * ne.velocityKmPerSec, (mvt * uz + rvdot * vz) * ne.velocityKmPerSec};
    // Absurd elements can pass every check of the report and still overflow.
    if (!(std::isfinite(rKm[0]) && std::isfinite(rKm[1]) && std::isfinite(rKm[2]) && std::isfinite(vKmPerSec[0])
            && std::isfinite(vKmPerSec[1]) && std::isfinite(vKmPerSec[2]))) {
        r.error = SKYVANE_SGP4_ERROR_NOT_FINITE;
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        positionKm[i] = rKm[i];
        velocityKmPerSec[i] = vKmPerSec[i];
    }

    // Below the surface: the vectors are written, the call fails.
    if (mrt < 1.0) {
        r.error = SKYVANE_SGP4_ERROR_DECAYED;
        return false;
    }
    return true;
}

bool PropagateNearEarth(Record& r, double t, double positionKm[3], double velocityKmPerSec[3])
{
    const NearEarthTerms& ne = r.ne;
    const MeanState s = SecularGravityAndDrag(r, t);
    const double nm0 = ne.noUnkozai;
    if (nm0 <= 0.0) {
        r.error = SKYVANE_SGP4_ERROR_MEAN_MOTION;
        return false;
    }
    // am = ao tempa^2 and nm = xke / am^1.5, with the powers of ao taken at initialisation.
    const double absTempa = std::fabs(s.tempa);
    const double am = ne.aoBase * s.tempa * s.tempa;
    const double nm = ne.nmBase / (absTempa * absTempa * absTempa);
    double em = ne.ecco - s.tempe;
    if (em >= 1.0 || em < -0.001) {
        r.error = SKYVANE_SGP4_ERROR_MEAN_ELEMENTS;
        return false;
    }
    if (em < 1.0e-6)
        em = 1.0e-6;
    // The report reduces node, perigee and mean longitude to one turn here; only
    // their sines and cosines follow, and the Kepler argument is reduced once.
    const double mm = s.mm + ne.noUnkozai * s.templ;

    PeriodicInput in;
    in.am = am;
    in.sqrtAm = ne.sqrtAoBase * absTempa;
    in.nm = nm;
    in.ep = em;
    in.xincp = ne.inclo;
    in.sinip = ne.sinio;
    in.cosip = ne.cosio;
    in.argpp = s.argpm;
    in.nodep = s.nodem;
    in.u = mm + s.argpm;
    in.xlcof = ne.xlcof;
    in.aycof = ne.aycof;
    in.con41 = ne.con41;
    in.x1mth2 = ne.x1mth2;
    in.x7thm1 = ne.x7thm1;
    in.halleyStart = true;
    return PeriodicsAndVectors(r, in, positionKm, velocityKmPerSec);
}

bool PropagateDeepSpace(Record& r, double t, double positionKm[3], double velocityKmPerSec[3])
{
    const NearEarthTerms& ne = r.ne;
    const MeanState s = SecularGravityAndDrag(r, t);
    double em = ne.ecco;
    double inclm = ne.inclo;
    double argpm = s.argpm;
    double nodem = s.nodem;
    double mm = s.mm;
    double nm = ne.noUnkozai;
    DeepSpaceSecular(r, t, em, inclm, argpm, nodem, mm, nm);
    if (nm <= 0.0) {
        r.error = SKYVANE_SGP4_ERROR_MEAN_MOTION;
        return false;
    }
    const double am = std::pow(ne.xke / nm, kTwoThirds) * s.tempa * s.tempa;
    const double sqrtAm = std::sqrt(am);
    nm = ne.xke / (am * sqrtAm);
    em = em - s.tempe;
    if (em >= 1.0 || em < -0.001) {
        r.error = SKYVANE_SGP4_ERROR_MEAN_ELEMENTS;
        return false;
    }
    if (em < 1.0e-6)
        em = 1.0e-6;
    mm = mm + ne.noUnkozai * s.templ;
    double xlm = mm + argpm + nodem;
    nodem = std::fmod(nodem, kTwoPi);
    argpm = std::fmod(argpm, kTwoPi);
    xlm = std::fmod(xlm, kTwoPi);
    mm = std::fmod(xlm - argpm - nodem, kTwoPi);

    PeriodicInput in;
    in.am = am;
    in.sqrtAm = sqrtAm;
    in.nm = nm;
    in.ep = em;
    in.xincp = inclm;
    in.argpp = argpm;
    in.nodep = nodem;
    double mp = mm;
    LunarSolarPeriodics(r, t, in.ep, in.xincp, in.nodep, in.argpp, mp);
    if (in.xincp < 0.0) {
        in.xincp = -in.xincp;
        in.nodep = in.nodep + kPi;
        in.argpp = in.argpp - kPi;
    }
    in.u = mp + in.argpp;
    if (in.ep < 0.0 || in.ep > 1.0) {
        r.error = SKYVANE_SGP4_ERROR_PERTURBED_ECCENTRICITY;
        return false;
    }
    // Long-period and short-period constants at the perturbed inclination.
    in.sinip = std::sin(in.xincp);
    in.cosip = std::cos(in.xincp);
    in.aycof = -0.5 * ne.j3oj2 * in.sinip;
    const double onePlusCos = std::fabs(in.cosip + 1.0) > 1.5e-12 ? 1.0 + in.cosip : 1.5e-12;
    in.xlcof = -0.25 * ne.j3oj2 * in.sinip * (3.0 + 5.0 * in.cosip) / onePlusCos;
    const double cosisq = in.cosip * in.cosip;
    in.con41 = 3.0 * cosisq - 1.0;
    in.x1mth2 = 1.0 - cosisq;
    in.x7thm1 = 7.0 * cosisq - 1.0;
    in.halleyStart = false;
    return PeriodicsAndVectors(r, in, positionKm, velocityKmPerSec);
}

}  // namespace

bool Propagate(Record& r, double t, double positionKm[3], double velocityKmPerSec[3])
{
    if (!(std::fabs(t) <= kMaxTsinceMin)) {
        r.error = SKYVANE_SGP4_ERROR_TIME_RANGE;
        return false;
    }
    r.error = SKYVANE_SGP4_OK;
    return r.deepSpace ? PropagateDeepSpace(r, t, positionKm, velocityKmPerSec)
                       : PropagateNearEarth(r, t, positionKm, velocityKmPerSec);
}

}  // namespace skyvane::sgp4::detail

extern "C" SKYVANE_SGP4_API bool SkyvaneSgp4Propagate(SkyvaneSgp4State* state, double tsinceMin,
    double positionTemeKm[3], double velocityTemeKmPerSec[3])
{
    if (state == nullptr || positionTemeKm == nullptr || velocityTemeKmPerSec == nullptr)
        return false;
    skyvane::sgp4::detail::Record& r = skyvane::sgp4::detail::RecordOf(state);
    if (!r.initialised) {
        r.error = SKYVANE_SGP4_ERROR_NOT_INITIALISED;
        return false;
    }
    return skyvane::sgp4::detail::Propagate(r, tsinceMin, positionTemeKm, velocityTemeKmPerSec);
}
