// Positions with aberration corrections (spkpos_c), the sub-solar point (subslr_c) and
// local solar time (et2lst_c).
#include "internal.hpp"
#include "spice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

using namespace skyvane::spice::detail;

namespace {

// Parsed form of an aberration correction string. A default-constructed value means NONE; the
// other flags have a meaning only when none is false, since correctedJ2000 tests none first and
// then ignores them.
struct Correction {
    bool none = true;
    bool converged = false;   // "CN": iterate the light time to convergence
    bool stellar = false;     // "+S"
    bool transmit = false;    // "X": light leaving the observer
    // Factor on the light time when a target epoch is formed. Reception gives et - lt, because the
    // light seen at et left the target earlier; transmission gives et + lt, because light sent at
    // et arrives later.
    double sign() const { return transmit ? 1.0 : -1.0; }
};

// Peels the text from both ends: a leading X, then a trailing +S, after which exactly LT or CN
// must remain. So "xcn + s" becomes "XCN+S" and sets transmit, stellar and converged. NONE is
// matched whole beforehand, so "XNONE" is rejected. On false, c may hold flags from a partial
// parse and must not be used.
bool parseCorrection(const char* text, Correction& c)
{
    std::string s;
    for (const char* p = text; *p; ++p)
        if (*p != ' ' && *p != '\t') s.push_back(*p >= 'a' && *p <= 'z' ? char(*p - 'a' + 'A') : *p);
    c = Correction();
    if (s == "NONE") return true;
    std::string rest = s;
    if (!rest.empty() && rest[0] == 'X') { c.transmit = true; rest.erase(0, 1); }
    // The length test keeps the unsigned size() - 2 from wrapping on short text. A lone "+S"
    // passes here but leaves rest empty and is rejected below.
    if (rest.size() >= 2 && rest.compare(rest.size() - 2, 2, "+S") == 0) { c.stellar = true; rest.erase(rest.size() - 2); }
    if (rest == "LT" || rest == "CN") {
        c.none = false;
        c.converged = rest == "CN";
        return true;
    }
    signalError("SPICE(INVALIDOPTION)", "The aberration correction '" + std::string(text) +
                                            "' is not one of NONE, LT, LT+S, CN, CN+S, XLT, XLT+S, XCN, XCN+S.");
    return false;
}

// Stellar aberration to first order in v/c: the apparent direction is the position
// rotated about u x v/c by the angle whose sine is |u x v/c| (u the unit position).
void stellarAberration(const double p[3], const double v[3], double out[3])
{
    // A zero position has no direction to rotate and would divide by zero, so it is passed through
    // unchanged.
    const double len = norm(p);
    if (len == 0.0) {
        std::memcpy(out, p, sizeof(double) * 3);
        return;
    }
    const double u[3] = {p[0] / len, p[1] / len, p[2] / len};
    const double vc[3] = {v[0] / kSpeedOfLight, v[1] / kSpeedOfLight, v[2] / kSpeedOfLight};
    double h[3];
    cross(u, vc, h);
    const double sinphi = norm(h);
    // The cross product vanishes when the velocity is zero or lies along the line of sight. There
    // is then no rotation axis and the direction does not change.
    if (sinphi == 0.0) {
        std::memcpy(out, p, sizeof(double) * 3);
        return;
    }
    const double k[3] = {h[0] / sinphi, h[1] / sinphi, h[2] / sinphi};
    double kxp[3];
    cross(k, p, kxp);
    // k is perpendicular to p, so Rodrigues' formula loses its k (k . p) term; the
    // rotation's sine is known, and its cosine follows without trigonometry.
    const double s = std::min(1.0, sinphi);
    // Being a rotation, this keeps the length of p, so a light time computed from the unrotated
    // vector still fits. For scale, 29.8 km/s across the line of sight gives a sine of about
    // 0.0001, or some 20 arcseconds.
    const double c = std::sqrt(1.0 - s * s);
    for (int i = 0; i < 3; ++i) out[i] = p[i] * c + kxp[i] * s;
}

// Light-time corrected position of target relative to observer in J2000, with the
// light time. False (signalled) when the kernels do not cover the request.
bool correctedJ2000(int target, int observer, double et, const Correction& c, double pos[3], double& lt)
{
    // The light time is still reported for an uncorrected position, but is not applied to it.
    if (c.none) {
        double st[6];
        if (!geometricState(target, observer, et, st, false)) {
            signalInsufficient(target, observer, et);
            return false;
        }
        std::memcpy(pos, st, sizeof(double) * 3);
        lt = norm(pos) / kSpeedOfLight;
        return true;
    }
    double obs[6], tgt[6];
    // The observer is evaluated once, at et, and stays fixed while the target's epoch moves. The
    // last argument follows c.stellar because obs[3] to obs[5] are read only for stellar
    // aberration.
    if (!barycentricState(observer, et, obs, c.stellar)) {
        signalInsufficient(observer, 0, et);
        return false;
    }
    // Stops before the light-time and stellar steps, but after the observer lookup, so a body
    // without coverage at et still fails here.
    if (target == observer) {
        pos[0] = pos[1] = pos[2] = 0.0;
        lt = 0.0;
        return true;
    }
    if (!barycentricState(target, et, tgt, false)) {
        signalInsufficient(target, 0, et);
        return false;
    }
    double p[3] = {tgt[0] - obs[0], tgt[1] - obs[1], tgt[2] - obs[2]};
    lt = norm(p) / kSpeedOfLight;
    // "LT" makes one improvement of the light time; "CN" iterates until it settles.
    const int iterations = c.converged ? 10 : 1;
    // Each pass re-evaluates the target at the epoch implied by the previous light time. With a
    // first estimate of 499 s and reception, the target is taken at et - 499 and the light time is
    // measured again from there.
    for (int i = 0; i < iterations; ++i) {
        const double epoch = et + c.sign() * lt;
        if (!barycentricState(target, epoch, tgt, false)) {
            signalInsufficient(target, 0, epoch);
            return false;
        }
        for (int k = 0; k < 3; ++k) p[k] = tgt[k] - obs[k];
        const double prev = lt;
        lt = norm(p) / kSpeedOfLight;
        // For light times of a second or more this tolerance is finer than the spacing of doubles,
        // so the loop ends early only when two passes agree exactly. Otherwise the cap of ten
        // passes ends it and the last value is kept without an error.
        if (c.converged && std::fabs(lt - prev) <= 1e-16 * std::max(1.0, lt)) break;
    }
    if (c.stellar) {
        // Reception uses the observer's velocity as it is; transmission reverses it, which turns
        // the direction the opposite way.
        const double v[3] = {c.sign() * -obs[3], c.sign() * -obs[4], c.sign() * -obs[5]};
        stellarAberration(p, v, pos);
    } else {
        std::memcpy(pos, p, sizeof(double) * 3);
    }
    return true;
}

// Position of target relative to observer in any supported frame. A body-fixed frame
// is evaluated at the epoch when light left its centre (toward the observer).
bool correctedPosition(int target, int observer, double et, const Frame& frame, const Correction& c, double pos[3], double& lt)
{
    double p[3];
    if (!correctedJ2000(target, observer, et, c, p, lt))
        return false;
    double frameEpoch = et;
    // A frame centred on the observer has no light path to its centre, so it keeps et, as do
    // uncorrected requests and frames that are not body-fixed.
    if (frame.kind == Frame::BodyFixed && !c.none && frame.center != observer) {
        if (frame.center == target) {
            frameEpoch = et + c.sign() * lt;
        } else {
            // The frame's centre is a third body, so its own light time has to be solved for.
            // Stellar aberration is switched off for this because it changes only the direction,
            // which is discarded here.
            double cp[3], clt;
            Correction lightOnly = c;
            lightOnly.stellar = false;
            if (!correctedJ2000(frame.center, observer, et, lightOnly, cp, clt))
                return false;
            frameEpoch = et + c.sign() * clt;
        }
    }
    double m[3][3];
    if (!j2000ToFrame(frame, frameEpoch, m))
        return false;
    mxvInline(m, p, pos);
    return true;
}

}  // namespace

extern "C" {

void spkpos_c(ConstSpiceChar* targ, SpiceDouble et, ConstSpiceChar* ref, ConstSpiceChar* abcorr, ConstSpiceChar* obs,
              SpiceDouble ptarg[3], SpiceDouble* lt)
{
    StateLock lock(stateMutex());
    if (returnOnEntry() || !checkString(targ, "targ", "spkpos_c") || !checkString(ref, "ref", "spkpos_c") ||
        !checkString(abcorr, "abcorr", "spkpos_c") || !checkString(obs, "obs", "spkpos_c"))
        return;
    if (ptarg == nullptr || lt == nullptr) {
        signalError("SPICE(NULLPOINTER)", "An output pointer of spkpos_c is null.");
        return;
    }
    int t, o;
    Frame frame;
    Correction c;
    if (!bodyId(targ, t, "target") || !bodyId(obs, o, "observer") || !lookupFrame(ref, frame) || !parseCorrection(abcorr, c))
        return;
    double p[3], l;
    if (!correctedPosition(t, o, et, frame, c, p, l))
        return;
    // Results are copied out only after every step has succeeded, so a failed call leaves the
    // caller's outputs as they were.
    std::memcpy(ptarg, p, sizeof p);
    *lt = l;
}

void subslr_c(ConstSpiceChar* method, ConstSpiceChar* target, SpiceDouble et, ConstSpiceChar* fixref, ConstSpiceChar* abcorr,
              ConstSpiceChar* obsrvr, SpiceDouble spoint[3], SpiceDouble* trgepc, SpiceDouble srfvec[3])
{
    StateLock lock(stateMutex());
    if (returnOnEntry() || !checkString(method, "method", "subslr_c") || !checkString(target, "target", "subslr_c") ||
        !checkString(fixref, "fixref", "subslr_c") || !checkString(abcorr, "abcorr", "subslr_c") ||
        !checkString(obsrvr, "obsrvr", "subslr_c"))
        return;
    if (spoint == nullptr || trgepc == nullptr || srfvec == nullptr) {
        signalError("SPICE(NULLPOINTER)", "An output pointer of subslr_c is null.");
        return;
    }
    std::string m;
    for (const char* p = method; *p; ++p)
        if (*p != ' ') m.push_back(*p >= 'a' && *p <= 'z' ? char(*p - 'a' + 'A') : *p);
    // Spaces are gone and letters are upper case by now, so "Near point: ellipsoid" matches the
    // first form. Either a colon or a slash may separate the two words.
    const bool nearPoint = m == "NEARPOINT:ELLIPSOID" || m == "NEARPOINT/ELLIPSOID";
    const bool intercept = m == "INTERCEPT:ELLIPSOID" || m == "INTERCEPT/ELLIPSOID";
    if (!nearPoint && !intercept) {
        signalError("SPICE(INVALIDMETHOD)", "The subslr_c method '" + std::string(method) +
                                                "' is not NEAR POINT: ELLIPSOID or INTERCEPT: ELLIPSOID.");
        return;
    }
    int t, o;
    Frame frame;
    Correction c;
    if (!bodyId(target, t, "target") || !bodyId(obsrvr, o, "observer") || !lookupFrame(fixref, frame) ||
        !parseCorrection(abcorr, c))
        return;
    // The radii are applied along this frame's axes and surface points are measured from its
    // origin, so the frame must belong to the target itself.
    if (frame.kind != Frame::BodyFixed || frame.center != t) {
        signalError("SPICE(INVALIDFIXREF)", "The frame '" + std::string(fixref) + "' is not a body-fixed frame centred on the target.");
        return;
    }
    double radii[3];
    if (!bodyRadii(t, radii, "subslr_c"))
        return;
    // The target's epoch is when light left it toward the observer.
    double obsToTarget[3], lt;
    if (!correctedPosition(t, o, et, frame, c, obsToTarget, lt))
        return;
    const double epoch = c.none ? et : et + c.sign() * lt;
    // The Sun as seen from the target's centre at that epoch.
    double sun[3], sunLt;
    // Body 10 is the Sun, and the target now acts as observer. As the frame's centre is that
    // observer, the frame is evaluated at epoch itself, the same orientation used for obsToTarget,
    // so the two vectors can be combined below.
    if (!correctedPosition(10, t, epoch, frame, c, sun, sunLt))
        return;
    double pt[3];
    if (nearPoint) {
        nearestPoint(sun, radii[0], radii[1], radii[2], pt);
    } else {
        // Where the ray from the centre toward the Sun leaves the ellipsoid.
        const double q = std::sqrt(sun[0] * sun[0] / (radii[0] * radii[0]) + sun[1] * sun[1] / (radii[1] * radii[1]) +
                                   sun[2] * sun[2] / (radii[2] * radii[2]));
        // Dividing by q puts the point on the surface: with radii 2, 2, 1 and the Sun at (0, 0,
        // 10), q is 10 and the point is (0, 0, 1). A zero Sun vector gives the centre instead of a
        // division by zero.
        for (int i = 0; i < 3; ++i) pt[i] = q > 0 ? sun[i] / q : 0.0;
    }
    // The observer sits at -obsToTarget from the target's centre.
    for (int i = 0; i < 3; ++i) {
        spoint[i] = pt[i];
        srfvec[i] = pt[i] + obsToTarget[i];
    }
    *trgepc = epoch;
}

void et2lst_c(SpiceDouble et, SpiceInt body, SpiceDouble lon, ConstSpiceChar* type, SpiceInt timlen, SpiceInt ampmlen,
              SpiceInt* hr, SpiceInt* mn, SpiceInt* sc, SpiceChar* time, SpiceChar* ampm)
{
    StateLock lock(stateMutex());
    if (returnOnEntry() || !checkString(type, "type", "et2lst_c"))
        return;
    if (hr == nullptr || mn == nullptr || sc == nullptr || time == nullptr || ampm == nullptr) {
        signalError("SPICE(NULLPOINTER)", "An output pointer of et2lst_c is null.");
        return;
    }
    const std::string ty = upperTrim(type);
    if (ty != "PLANETOCENTRIC" && ty != "PLANETOGRAPHIC") {
        signalError("SPICE(UNKNOWNSYSTEM)", "The longitude type '" + std::string(type) + "' is not PLANETOCENTRIC or PLANETOGRAPHIC.");
        return;
    }
    const std::string frameName = bodyFixedFrameName(body);
    Frame frame;
    if (frameName.empty() || !lookupFrame(frameName.c_str(), frame)) {
        if (frameName.empty())
            signalError("SPICE(CANTFINDFRAME)", "No body-fixed frame is known for body " + std::to_string(body) + ".");
        return;
    }
    double mylon = lon;
    // The Earth (399), Moon (301) and Sun (10) are left out because their planetographic longitude
    // is positive eastward.
    if (ty == "PLANETOGRAPHIC" && body != 399 && body != 301 && body != 10) {
        // Planetographic longitude of a prograde rotator is measured westward.
        const PoolValue* pm = poolFind("BODY" + std::to_string(body) + "_PM");
        // The second PM coefficient is the rotation rate, positive for prograde spin. If the pool
        // has no usable numeric entry, the longitude is taken as given.
        if (pm != nullptr && !pm->isString && pm->numbers.size() >= 2 && pm->numbers[1] > 0) mylon = -lon;
    }
    Correction c;
    c.none = false;
    c.stellar = true;
    double sun[3], lt;
    if (!correctedPosition(10, body, et, frame, c, sun, lt))
        return;
    const double slon = std::atan2(sun[1], sun[0]);
    // Noon where the body-fixed longitude equals the Sun's.
    if (!std::isfinite(mylon)) {
        signalError("SPICE(VALUEOUTOFRANGE)", "et2lst_c: the longitude " + fmtGeneral(lon) + " is not a finite number.");
        return;
    }
    // Adding pi places noon at half a turn: a longitude equal to the Sun's gives pi, hence 43200 s
    // and 12:00:00, while one 90 degrees further east gives 18:00:00.
    double angle = std::fmod(mylon - slon + kPi, 2.0 * kPi);
    // fmod keeps the sign of its first argument, so negative angles are moved up by a full turn.
    if (angle < 0) angle += 2.0 * kPi;
    long long secs = static_cast<long long>(std::floor(angle / (2.0 * kPi) * kSecondsPerDay));
    // A tiny negative angle plus a full turn can round to exactly one turn, giving 86400; this
    // wraps it to 00:00:00 rather than 24:00:00.
    if (secs >= 86400) secs -= 86400;
    if (secs < 0) secs = 0;
    *hr = SpiceInt(secs / 3600);
    *mn = SpiceInt(secs / 60 % 60);
    *sc = SpiceInt(secs % 60);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", *hr, *mn, *sc);
    copyOut(buf, timlen, time);
    // On the 12-hour clock hours 0 and 12 both show as 12, so midnight is 12:00:00 A.M., noon is
    // 12:00:00 P.M. and hour 13 shows as 01.
    const int h12 = *hr % 12 == 0 ? 12 : *hr % 12;
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d %s", h12, *mn, *sc, *hr < 12 ? "A.M." : "P.M.");
    copyOut(buf, ampmlen, ampm);
}

}  // extern "C"
