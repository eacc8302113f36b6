// Body names and ids, the inertial frames and the IAU body-fixed frames; pxform_c.
#include "internal.hpp"
#include "spice.h"

#include <cmath>
#include <cstring>

namespace skyvane::spice::detail {
namespace {

// Resolves body and frame names and builds the rotation matrices between frames. pxform_c looks up
// both frames, gets the rotation from J2000 to each through j2000ToFrame, and combines the two.
// For a body-fixed frame that step evaluates a model read from kernel pool variables and held in a
// single cache slot, which is reloaded when the body or the pool generation changes. The slot is
// shared and unlocked here, so callers of j2000ToFrame must hold the state lock, as pxform_c does.
struct BodyName { int id; std::string_view name; };

// The first name of an id is its canonical name.
const BodyName kBodies[] = {
    {0, "SOLAR SYSTEM BARYCENTER"}, {0, "SSB"}, {0, "SOLAR_SYSTEM_BARYCENTER"},
    {1, "MERCURY BARYCENTER"}, {1, "MERCURY_BARYCENTER"},
    {2, "VENUS BARYCENTER"}, {2, "VENUS_BARYCENTER"},
    {3, "EARTH BARYCENTER"}, {3, "EMB"}, {3, "EARTH MOON BARYCENTER"}, {3, "EARTH-MOON BARYCENTER"}, {3, "EARTH_BARYCENTER"},
    {4, "MARS BARYCENTER"}, {4, "MARS_BARYCENTER"},
    {5, "JUPITER BARYCENTER"}, {5, "JUPITER_BARYCENTER"},
    {6, "SATURN BARYCENTER"}, {6, "SATURN_BARYCENTER"},
    {7, "URANUS BARYCENTER"}, {7, "URANUS_BARYCENTER"},
    {8, "NEPTUNE BARYCENTER"}, {8, "NEPTUNE_BARYCENTER"},
    {9, "PLUTO BARYCENTER"}, {9, "PLUTO_BARYCENTER"},
    {10, "SUN"},
    {199, "MERCURY"}, {299, "VENUS"}, {399, "EARTH"}, {301, "MOON"}, {499, "MARS"},
    {599, "JUPITER"}, {699, "SATURN"}, {799, "URANUS"}, {899, "NEPTUNE"}, {999, "PLUTO"},
};

// J2000 to ECLIPJ2000: rotation about x by the J2000 mean obliquity, 84381.448".
const double kEclipticRotation[3][3] = {
    {1.0, 0.0, 0.0},
    {0.0, 0.917482062069181825744, 0.397777155931913701597},
    {0.0, -0.397777155931913701597, 0.917482062069181825744},
};
// This is the transpose of kEclipticRotation, which for a rotation is its inverse; the two tables
// must be changed together.
const double kEclipticToJ2000[3][3] = {
    {1.0, 0.0, 0.0},
    {0.0, 0.917482062069181825744, -0.397777155931913701597},
    {0.0, 0.397777155931913701597, 0.917482062069181825744},
};
const double kIdentity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Rotation of the frame about an axis (1, 2, 3) by angle: the matrix that maps vectors
// into the rotated frame.
void frameRotation(int axis, double angle, double m[3][3])
{
    const double c = std::cos(angle), s = std::sin(angle);
    std::memset(m, 0, sizeof(double) * 9);
    // The three indices run cyclically from the axis, which keeps the sign of the sine terms right
    // for each axis. Axis 3 gives a = 2, b = 0, d = 1, so at 90 degrees the vector (1, 0, 0) maps
    // to (0, -1, 0): the frame turns, not the vector.
    const int a = (axis - 1 + 0) % 3;
    const int b = (axis - 1 + 1) % 3;
    const int d = (axis - 1 + 2) % 3;
    m[a][a] = 1.0;
    m[b][b] = c;
    m[b][d] = s;
    m[d][b] = -s;
    m[d][d] = c;
}

// Cached IAU rotation constants of one body, rebuilt when the pool changes.
struct RotationModel {
    std::uint64_t generation = 0;
    int body = -1;
    bool ok = false;
    // Polynomial coefficients in degrees, constant term first. Pole rates are per Julian century,
    // while the prime meridian's are per day.
    double ra[3] = {}, dec[3] = {}, pm[3] = {};
    std::vector<double> nutRa, nutDec, nutPm, angles;   // angles: pairs (deg, deg/century)
};

bool loadRotation(int body, RotationModel& rm)
{
    // Starting from a fresh model clears the previous body's terms and leaves ok false until every
    // check has passed.
    rm = RotationModel();
    rm.generation = poolGeneration();
    rm.body = body;
    const std::string prefix = "BODY" + std::to_string(body);
    auto need = [&](const char* item, double out[3]) {
        const std::string name = prefix + item;
        const PoolValue* v = poolFind(name);
        // More than three numbers would overrun the fixed arrays, so the size is checked before
        // copying.
        if (v == nullptr || v->isString || v->numbers.empty() || v->numbers.size() > 3) {
            signalError("SPICE(FRAMEDATANOTFOUND)",
                        "The orientation of body " + std::to_string(body) + " needs the kernel variable " + name +
                            " (one to three numbers); " +
                            (v == nullptr ? "it is not in the kernel pool." : "its value is malformed."));
            return false;
        }
        // Coefficients not supplied stay zero from the reset, so a single number describes a
        // constant angle.
        for (size_t i = 0; i < v->numbers.size(); ++i) out[i] = v->numbers[i];
        return true;
    };
    // Evaluation stops at the first variable that fails, so one failure is signalled for the load.
    if (!need("_POLE_RA", rm.ra) || !need("_POLE_DEC", rm.dec) || !need("_PM", rm.pm))
        return false;
    // An absent or text-valued variable leaves the list empty, which means no periodic terms for
    // that angle.
    auto optional = [&](const std::string& name, std::vector<double>& out) {
        const PoolValue* v = poolFind(name);
        if (v != nullptr && !v->isString) out = v->numbers;
    };
    optional(prefix + "_NUT_PREC_RA", rm.nutRa);
    optional(prefix + "_NUT_PREC_DEC", rm.nutDec);
    optional(prefix + "_NUT_PREC_PM", rm.nutPm);
    if (!rm.nutRa.empty() || !rm.nutDec.empty() || !rm.nutPm.empty()) {
        // The angles belong to the system barycentre (3 for 399 and 301).
        const int bary = body >= 100 ? body / 100 : body;
        optional("BODY" + std::to_string(bary) + "_NUT_PREC_ANGLES", rm.angles);
        // Angles come in pairs, so ten numbers supply five terms. The check below is what lets
        // j2000ToFrame index the angles without a bounds test.
        const size_t terms = rm.angles.size() / 2;
        if (rm.nutRa.size() > terms || rm.nutDec.size() > terms || rm.nutPm.size() > terms) {
            signalError("SPICE(INSUFFICIENTANGLES)", "Body " + std::to_string(body) +
                                                         " has more nutation-precession terms than BODY" +
                                                         std::to_string(bary) + "_NUT_PREC_ANGLES supplies.");
            return false;
        }
    }
    rm.ok = true;
    return true;
}

}  // namespace

bool bodyId(const char* text, int& id, const char* what)
{
    const std::string_view raw(text);
    // Decimal ids come first: the program names its targets by id.
    size_t b = 0, e = raw.size();
    while (b < e && raw[b] == ' ') ++b;
    while (e > b && raw[e - 1] == ' ') --e;
    long long v;
    // Any integer that fits 32 bits is accepted, even one absent from kBodies. The range test
    // comes before the cast, so a larger number is not truncated into some other body's id; it
    // falls through to the name search.
    if (b < e && parseInt(raw.substr(b, e - b), v) && v >= INT32_MIN && v <= INT32_MAX) {
        id = static_cast<int>(v);
        return true;
    }
    // Squeezing blanks lets "earth   barycenter" match the table entry with one blank.
    const std::string name = upperSqueeze(raw);
    for (const BodyName& n : kBodies) {
        if (name.size() == n.name.size() && name == n.name) {
            id = n.id;
            return true;
        }
    }
    signalError("SPICE(IDCODENOTFOUND)", std::string("The ") + what + " '" + std::string(raw) +
                                             "' is not a recognised body name or id code.");
    return false;
}

const char* bodyName(int id)
{
    // The first match wins, so 3 gives EARTH BARYCENTER rather than EMB. Returning data() as a C
    // string works because the names are views of whole string literals; a view of part of a
    // string would not be terminated.
    for (const BodyName& n : kBodies)
        if (n.id == id) return n.name.data();
    return nullptr;
}

std::string bodyFixedFrameName(int body)
{
    const char* n = bodyName(body);
    // Ids below 10 are barycentres and have no body-fixed frame; 10 gives IAU_SUN.
    if (n == nullptr || body < 10) return {};
    return std::string("IAU_") + n;
}

bool lookupFrame(const char* name, Frame& out)
{
    // The reset supplies the inertial defaults, code 1 and centre 0, which the J2000 path below
    // relies on.
    out = Frame();
    if (std::strcmp(name, "J2000") == 0) {   // the common case, without building a string
        out.name = "J2000";
        return true;
    }
    const std::string n = upperTrim(name);
    out.name = n;
    // ICRF is treated as the same axes as J2000: it shares code 1, and only the stored name
    // differs.
    if (n == "J2000" || n == "ICRF") { out.code = 1; return true; }
    if (n == "ECLIPJ2000") { out.code = 17; return true; }
    if (n.compare(0, 4, "IAU_") == 0) {
        for (const BodyName& b : kBodies) {
            // The id test excludes barycentres, matching bodyFixedFrameName, so IAU_MARS resolves
            // to 499 while "IAU_MARS BARYCENTER" is rejected.
            if (b.id >= 10 && n.compare(4, std::string::npos, b.name) == 0) {
                out.kind = Frame::BodyFixed;
                out.code = b.id;
                out.center = b.id;
                return true;
            }
        }
    }
    signalError("SPICE(UNKNOWNFRAME)", "The frame '" + std::string(name) +
                                           "' is not recognised; known frames are J2000, ECLIPJ2000 and IAU_<body>.");
    return false;
}

// The result points at static tables, so the caller neither frees nor outlives it. An unsupported
// code leaves m unchanged and signals nothing.
bool inertialToJ2000(int frameCode, const double*& m)
{
    if (frameCode == 1) { m = &kIdentity[0][0]; return true; }
    if (frameCode == 17) { m = &kEclipticToJ2000[0][0]; return true; }
    return false;
}

// IAU model: the body's pole at right ascension a and declination d and its prime
// meridian angle W give J2000 -> body-fixed = R3(W) R1(pi/2 - d) R3(pi/2 + a).
bool j2000ToFrame(const Frame& frame, double et, double m[3][3])
{
    if (frame.kind == Frame::Inertial) {
        std::memcpy(m, frame.code == 17 ? kEclipticRotation : kIdentity, sizeof(double) * 9);
        return true;
    }
    static RotationModel rm;
    // Testing ok makes a failed load run again on the next call, so its error is signalled again
    // instead of a half-filled model being used. Alternating between two bodies reloads each time,
    // as there is one slot.
    if (rm.generation != poolGeneration() || rm.body != frame.code || !rm.ok) {
        if (!loadRotation(frame.code, rm))
            return false;
    }
    const double deg = kPi / 180.0;
    // For et = 3155760000 s, d is 36525 days and t is exactly 1 century.
    const double d = et / kSecondsPerDay;   // TDB days past J2000
    const double t = d / 36525.0;           // TDB Julian centuries past J2000
    double a = rm.ra[0] + rm.ra[1] * t + rm.ra[2] * t * t;
    double dc = rm.dec[0] + rm.dec[1] * t + rm.dec[2] * t * t;
    // Whole turns are removed while still in degrees, keeping the angle small for the sine and
    // cosine; 725 becomes 5.
    double w = std::fmod(rm.pm[0] + rm.pm[1] * d + rm.pm[2] * d * d, 360.0);
    // The loop runs to the longest of the three lists, and the tests inside skip those that have
    // ended. Declination uses the cosine, the other two the sine.
    for (size_t i = 0; i < rm.nutRa.size() || i < rm.nutDec.size() || i < rm.nutPm.size(); ++i) {
        const double th = (rm.angles[2 * i] + rm.angles[2 * i + 1] * t) * deg;
        if (i < rm.nutRa.size()) a += rm.nutRa[i] * std::sin(th);
        if (i < rm.nutDec.size()) dc += rm.nutDec[i] * std::cos(th);
        if (i < rm.nutPm.size()) w += rm.nutPm[i] * std::sin(th);
    }
    double r1[3][3], r2[3][3], r3[3][3], tmp[3][3];
    frameRotation(3, kPi / 2 + a * deg, r1);
    frameRotation(1, kPi / 2 - dc * deg, r2);
    frameRotation(3, w * deg, r3);
    // Matrices apply from right to left: r1 turns about the J2000 z axis first, r2 then tilts to
    // the pole, and r3 spins by the meridian angle.
    mxmInline(r2, r1, tmp);
    mxmInline(r3, tmp, m);
    return true;
}

bool bodyRadii(int body, double radii[3], const char* routine)
{
    const std::string name = "BODY" + std::to_string(body) + "_RADII";
    const std::vector<double>* v = poolNumbers(name, routine);
    if (v == nullptr) return false;
    // Writing the test as not greater than zero also rejects NaN, which a plain "<= 0" would let
    // through. The output array is untouched on failure.
    if (v->size() != 3 || !((*v)[0] > 0) || !((*v)[1] > 0) || !((*v)[2] > 0)) {
        signalError("SPICE(BADRADIUSCOUNT)", std::string(routine) + ": " + name + " must hold three positive radii.");
        return false;
    }
    for (int i = 0; i < 3; ++i) radii[i] = (*v)[i];
    return true;
}

}  // namespace skyvane::spice::detail

using namespace skyvane::spice::detail;

extern "C" void pxform_c(ConstSpiceChar* from, ConstSpiceChar* to, SpiceDouble et, SpiceDouble rotate[3][3])
{
    StateLock lock(stateMutex());
    if (returnOnEntry() || !checkString(from, "from", "pxform_c") || !checkString(to, "to", "pxform_c"))
        return;
    if (rotate == nullptr) {
        signalError("SPICE(NULLPOINTER)", "Pointer argument rotate of pxform_c is null.");
        return;
    }
    Frame f, t;
    if (!lookupFrame(from, f) || !lookupFrame(to, t))
        return;
    double a[3][3], b[3][3], at[3][3];
    if (!j2000ToFrame(f, et, a) || !j2000ToFrame(t, et, b))
        return;
    // The transpose of a rotation is its inverse, so at maps the from frame back to J2000.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) at[i][j] = a[j][i];
    // The product takes a vector from the from frame to J2000 and on to the to frame. This is the
    // first write to rotate, so earlier failures leave the caller's matrix as it was.
    mxmInline(b, at, rotate);
}
