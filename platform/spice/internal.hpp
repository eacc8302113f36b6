// Shared pieces of the SPICE layer's implementation; not part of its public surface.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace skyvane::spice::detail {

// ---- state lock -------------------------------------------------------------------
// One recursive lock guards the pool, the loaded kernels and the error status.
std::recursive_mutex& stateMutex();
using StateLock = std::lock_guard<std::recursive_mutex>;

// ---- errors -----------------------------------------------------------------------
// True when the error action is RETURN-like and a failure is pending: routines that can
// fail then return at once without doing anything.
bool returnOnEntry();
// Records a failure ("SPICE(NAME)" short message and a long text) unless one is pending.
void signalError(std::string_view shortMsg, std::string_view longMsg);
bool failedNow();
// Checks a string argument as the toolkit's wrappers do: not null, not empty.
bool checkString(const char* s, const char* argName, const char* routine);

// ---- text helpers -----------------------------------------------------------------
std::string upperTrim(std::string_view s);
// Upper case with every run of blanks squeezed to one and the ends trimmed.
std::string upperSqueeze(std::string_view s);
bool parseDouble(std::string_view s, double& out);   // accepts Fortran 'D' exponents
bool parseInt(std::string_view s, long long& out);
std::string fmtDouble(double v, int decimals);
std::string fmtGeneral(double v);
// Copies text into a caller buffer of lenout bytes, truncating, always terminated.
void copyOut(std::string_view text, int lenout, char* out);

// ---- kernel pool ------------------------------------------------------------------
struct PoolValue {
    bool isString = false;
    std::vector<double> numbers;
    std::vector<std::string> strings;
};
struct Assignment {
    std::string name;
    bool append = false;
    PoolValue value;
};
// Parses a text kernel. On a fault signals SPICE(BADVARASSIGN) etc. naming the file and
// line, and returns false.
bool parseTextKernel(std::string_view text, const std::string& path, std::vector<Assignment>& out);
const PoolValue* poolFind(std::string_view name);
// Changes whenever the pool's contents change, so cached derived data can be rebuilt.
std::uint64_t poolGeneration();
void poolClear();
void poolApply(const std::vector<Assignment>& assignments);
// Numeric values of name; signals SPICE(KERNELVARNOTFOUND) when absent or not numeric.
const std::vector<double>* poolNumbers(const std::string& name, const char* routine);

// ---- bodies and frames ------------------------------------------------------------
// Name or decimal id text to NAIF id; signals SPICE(IDCODENOTFOUND) when unknown.
bool bodyId(const char* text, int& id, const char* what);
const char* bodyName(int id);   // canonical name or null

struct Frame {
    enum Kind { Inertial, BodyFixed } kind = Inertial;
    int code = 1;     // 1 J2000, 17 ECLIPJ2000, or the body id of a body-fixed frame
    int center = 0;   // the frame's centre body (0 for inertial frames)
    std::string name;
};
bool lookupFrame(const char* name, Frame& out);   // signals SPICE(UNKNOWNFRAME)
// Rotation from J2000 to frame at et (TDB seconds past J2000).
bool j2000ToFrame(const Frame& frame, double et, double m[3][3]);
// Rotation from an SPK segment's inertial frame code to J2000; false when unsupported.
bool inertialToJ2000(int frameCode, const double*& m);
// Body-fixed frame name of a body ("IAU_EARTH" for 399), or empty.
std::string bodyFixedFrameName(int body);
// Three positive radii of a body from the pool; signals on failure.
bool bodyRadii(int body, double radii[3], const char* routine);

// ---- SPK --------------------------------------------------------------------------
struct Segment {
    int target = 0, center = 0, frame = 1, type = 2;
    double start = 0, end = 0;       // coverage, TDB seconds past J2000
    double init = 0, intlen = 0;     // first record start and record length, seconds
    int rsize = 0, nrec = 0, ncoef = 0;
    // nrec * rsize native doubles: in the file's mapping when its byte order is the
    // machine's, else in the segment's own swapped copy.
    const double* mapped = nullptr;
    std::vector<double> swapped;
    const double* records() const { return swapped.empty() ? mapped : swapped.data(); }
    // State (km, km/s) of target relative to centre in the segment's frame; without
    // velocity only the position is computed (state[3..5] are left alone).
    void evaluate(double et, double state[6], bool velocity = true) const;
};
struct SpkFile {
    std::string path;
    // The file's bytes (a read-only mapping, which the segments point into).
    std::shared_ptr<const unsigned char> bytes;
    size_t size = 0;
    std::vector<Segment> segments;
};
// Reads the DAF/SPK file whose bytes out holds; signals a clear error and returns false
// on any fault.
bool readSpk(const std::string& path, SpkFile& out);
void spkRebuildIndex(const std::vector<std::shared_ptr<const SpkFile>>& filesInLoadOrder);
// Geometric state of target relative to observer in J2000 (km, km/s). Both return false
// without signalling when the loaded segments do not connect the bodies at et; the
// caller signals with signalInsufficient, naming what it was asked for.
bool geometricState(int target, int observer, double et, double state[6], bool velocity = true);
// Geometric state relative to the solar-system barycentre in J2000.
bool barycentricState(int body, double et, double state[6], bool velocity = true);
void signalInsufficient(int target, int observer, double et);

// ---- time -------------------------------------------------------------------------
// UTC as a day count from 2000-01-01 and seconds into that day (up to 86401 within a
// leap second).
struct UtcTime {
    std::int64_t day = 0;
    double sod = 0;
};
bool utcToEt(const UtcTime& utc, double& et);   // signals when leap seconds are missing
bool etToUtc(double et, UtcTime& utc);
bool ttToEt(double tt, double& et);
// Checks the pool's leap-seconds variables (DELTET/...) that are present: every
// number finite and in range, DELTA_AT in (delta, epoch) pairs with increasing
// epochs. Empty when usable, else what is wrong.
std::string leapSecondsFault();
// Formats an ephemeris time as a TDB calendar text for messages.
std::string describeEt(double et);
// Formal calendar (no leap seconds): seconds past J2000 of an @-date in a text kernel.
bool parseKernelDate(std::string_view text, double& seconds);
// Days from 2000-01-01 of a calendar date (Gregorian from 1582-10-15, Julian before).
std::int64_t daysFromCivil(std::int64_t y, int m, int d);
void civilFromDays(std::int64_t days, std::int64_t& y, int& m, int& d);

// ---- small vector algebra ---------------------------------------------------------
inline double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void cross(const double a[3], const double b[3], double out[3]);
double norm(const double a[3]);
void mxvInline(const double m[3][3], const double v[3], double out[3]);
void mtxv(const double m[3][3], const double v[3], double out[3]);
void mxmInline(const double a[3][3], const double b[3][3], double out[3][3]);
// Nearest point on the ellipsoid with semi-axes a, b, c to p.
void nearestPoint(const double p[3], double a, double b, double c, double out[3]);

constexpr double kPi = 3.141592653589793238462643383279502884;
constexpr double kSpeedOfLight = 299792.458;   // km/s
constexpr double kSecondsPerDay = 86400.0;
constexpr double kJ2000Jd = 2451545.0;

}  // namespace skyvane::spice::detail
