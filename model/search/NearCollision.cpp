#include "model/search/NearCollision.h"

#include "model/astro/Geometry.h"
#include "model/objects/Satellite.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>
#include <numbers>
#include <string>
#include <system_error>
#include <thread>

namespace {

constexpr double kSecondsPerDay = 86400.0;
// The smallest sample step (days, 0.864 s): a shorter one comes only from
// absurd elements, which would make the search run practically forever.
constexpr double kMinimumStepDays = 1e-5;
// Reported approaches are refined to this width (days, about 1 ms).
constexpr double kReportedWidthDays = 1e-8;
// Two reports of one approach lie closer than this (days, about 1 s).
constexpr double kDuplicateDays = 1e-5;
// GM (km^3/s^2) of the perigee-speed bound, as Satellite::SemiMajorAxisFromPeriod.
constexpr double kGmKm3 = 5.972e24 * 6.6742e-11 * 1e-9;

struct PairSample {
    double distanceKm = 0.0;
    double rangeRateKmPerSec = 0.0;
    double relativeSpeedKmPerSec = 0.0;
};

// Distance, range rate and relative speed of the pair at t; false when either
// position cannot be propagated or the two coincide exactly.
bool EvaluatePair(Satellite& own, Satellite& other, double t, PairSample& sample)
{
    double r1[3], v1[3], r2[3], v2[3];
    if (!own.GetPositionVelocity(t, r1, v1) || !other.GetPositionVelocity(t, r2, v2))
        return false;
    sample.distanceKm = PointDistance(r1, r2);
    if (!(sample.distanceKm > 0.0)) {
        // Coincident positions: the distance is 0 and the range rate undefined.
        sample.rangeRateKmPerSec = 0.0;
    } else {
        sample.rangeRateKmPerSec = RelativeRangeRate(r1, r2, v1, v2);
    }
    const double dv[3] = {v1[0] - v2[0], v1[1] - v2[1], v1[2] - v2[2]};
    sample.relativeSpeedKmPerSec = std::sqrt(dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]);
    return std::isfinite(sample.distanceKm) && std::isfinite(sample.rangeRateKmPerSec);
}

void FillApproach(Satellite& own, Satellite& other, double t, const PairSample& s, NearCollisionInformation& out)
{
    out.found = true;
    out.timeJulianDate = t;
    out.missDistanceKm = s.distanceKm;
    out.relativeSpeedKmPerSec = s.relativeSpeedKmPerSec;
    const double age = (t - own.GetEpochJulianDate()) + (t - other.GetEpochJulianDate());
    out.combinedElementAgeDays = age > 0.0 ? age : 0.0;
    other.GetEpoch(out.otherEpoch);
}

// The minimum inside [lower, upper], where the range rate is <= 0 at lower and
// >= 0 at upper, by bisection on the sign of the range rate. Stops when
//  - |rdot| w < 1 m: the distance cannot change by a metre across the interval;
//  - 2 w / (upper + lower) < 10 eps: the dates cannot be split further;
//  - d - 10 |rdot| w > 10 km: the pair cannot come within 10 km here.
// A minimum below 10 km is then narrowed on to 1e-8 days (about 1 ms) or the
// precision of the dates, so that its time is as good as its distance (a flat
// minimum meets the first rule long before its time is known to a second),
// and the closest of all the samples taken is reported (the midpoint of the
// last interval can lie a hundredth of a second from the minimum, 15 m at 15
// km/s). True and out filled for a minimum below 10 km.
bool RefineBracket(Satellite& own, Satellite& other, double lower, double upper, NearCollisionInformation& out)
{
    constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
    PairSample s, best;
    double bestTime = 0.0;
    bool evaluated = false;
    auto sample = [&](double m) {
        if (!EvaluatePair(own, other, m, s))
            return false;
        if (!evaluated || s.distanceKm < best.distanceKm) {
            best = s;
            bestTime = m;
        }
        evaluated = true;
        if (s.rangeRateKmPerSec >= 0.0)
            upper = m;
        else
            lower = m;
        return true;
    };
    for (int iteration = 0; iteration < 200; ++iteration) {
        if (!sample(0.5 * (lower + upper)))
            return false;
        const double w = upper - lower;
        const double change = std::fabs(s.rangeRateKmPerSec) * w * kSecondsPerDay;
        if (s.distanceKm - 10.0 * change > kNearCollisionDistanceKm)
            return false;
        if (change < 0.001 || 2.0 * std::fabs(w) / (upper + lower) < 10.0 * kEpsilon)
            break;
    }
    if (!evaluated || !(best.distanceKm < kNearCollisionDistanceKm))
        return false;
    for (int iteration = 0; iteration < 200 && upper - lower > kReportedWidthDays; ++iteration) {
        const double mid = 0.5 * (lower + upper);
        if (mid <= lower || mid >= upper || 2.0 * (upper - lower) / (upper + lower) < kEpsilon)
            break;
        if (!sample(mid))
            break;
    }
    FillApproach(own, other, bestTime, best, out);
    return true;
}

// Element sets whose drag the band cannot bound (decaying objects): such a
// satellite is kept with every other.
constexpr double kUnboundedMeanMotionDot = 1e-3; // rev/day^2
constexpr double kUnboundedBStar = 1e-2;          // 1/Earth radii

void InsertInTimeOrder(std::vector<NearCollisionInformation>& list, const NearCollisionInformation& approach)
{
    const auto at = std::find_if(list.begin(), list.end(), [&](const NearCollisionInformation& listed) {
        return listed.timeJulianDate > approach.timeJulianDate;
    });
    list.insert(at, approach);
}

} // namespace

double CloseApproachRadialMarginKm(double semiMajorAxisKm)
{
    return kNearCollisionDistanceKm + 50.0 + 0.002 * std::fabs(semiMajorAxisKm);
}

bool CloseApproachRadialBand(Satellite& satellite, double from, double to, double& lowKm, double& highKm)
{
    if (!satellite.HasValidElements())
        return false;
    const double a = satellite.GetSemiMajorAxis() / 1000.0;
    const double e = satellite.GetEccentricity();
    if (!(a > 0.0) || !std::isfinite(a) || !std::isfinite(e))
        return false;
    const double nDot = satellite.GetMeanMotionFirstDerivative() / 2.0;
    const double bstar = satellite.GetBStar();
    if (!(std::fabs(nDot) <= kUnboundedMeanMotionDot) || !(std::fabs(bstar) <= kUnboundedBStar)) {
        lowKm = 0.0;
        highKm = std::numeric_limits<double>::infinity();
        return true;
    }
    double margin = CloseApproachRadialMarginKm(a);
    // Drift of the orbit away from its epoch: da/dt = -(2/3) a (2 ndot) / n
    // three times over, and 1e4 |B*| km a day for SGP4's own drag.
    const double epoch = satellite.GetEpochJulianDate();
    const double n = satellite.GetMeanMotion();
    double days = 0.0;
    if (std::isfinite(from) && std::isfinite(to))
        days = std::max(std::fabs(from - epoch), std::fabs(to - epoch));
    if (std::isfinite(days) && n > 0.0)
        margin += days * (3.0 * (2.0 / 3.0) * a * std::fabs(2.0 * nDot) / n + 1e4 * std::fabs(bstar));
    lowKm = a * (1.0 - e) - margin;
    highKm = a * (1.0 + e) + margin;
    return true;
}

bool OrbitsCanMeet(Satellite& own, Satellite& other, double from, double to)
{
    double l1, h1, l2, h2;
    if (!CloseApproachRadialBand(own, from, to, l1, h1) || !CloseApproachRadialBand(other, from, to, l2, h2))
        return false;
    return l1 <= h2 && l2 <= h1;
}

bool OrbitsCanMeet(Satellite& own, Satellite& other)
{
    return OrbitsCanMeet(own, other, NAN, NAN);
}

bool FindCloseApproachWithStep(Satellite& own, Satellite& other, double from, double to, double stepDays,
                               NearCollisionInformation& out, double& nextStart)
{
    if (!(stepDays >= kMinimumStepDays) || !std::isfinite(stepDays) || !std::isfinite(from) || !std::isfinite(to) ||
        !(to > from))
        return false;
    // 1 so that the first sample cannot close a bracket.
    double previousRate = 1.0;
    double previousTime = from;
    for (int64_t k = 0;; ++k) {
        // From the index, so that rounding can never stall the loop.
        double t = from + static_cast<double>(k) * stepDays;
        if (!(t < to)) {
            // One last sample at the end: a minimum between the last grid
            // sample and the end would otherwise fall between two windows.
            if (!(previousTime < to) || k == 0)
                break;
            t = to;
        }
        PairSample s;
        if (!EvaluatePair(own, other, t, s)) {
            // No distance here: no bracket may span the gap.
            previousRate = 1.0;
            previousTime = t;
            continue;
        }
        if (s.rangeRateKmPerSec >= 0.0 && previousRate <= 0.0 &&
            RefineBracket(own, other, previousTime, t, out)) {
            nextStart = t == to ? to : t + stepDays;
            return true;
        }
        previousRate = s.rangeRateKmPerSec;
        previousTime = t;
    }
    return false;
}

bool FindCloseApproach(Satellite& own, Satellite& other, double from, double to, NearCollisionInformation& out,
                       double& nextStart)
{
    const double p1 = own.GetPeriodDays();
    const double p2 = other.GetPeriodDays();
    if (!(p1 > 0.0) || !(p2 > 0.0))
        return false;
    return FindCloseApproachWithStep(own, other, from, to, std::min(p1, p2) / 6.0, out, nextStart);
}

bool FindCloseApproaches(Satellite& own, Satellite& other, double from, double to, NearCollisionsInfoList& list)
{
    if (!(to > from))
        return false;
    bool inserted = false;
    double t = from;
    NearCollisionInformation approach;
    double next = 0.0;
    while (FindCloseApproach(own, other, t, to, approach, next)) {
        // Neighbouring windows share their end: an approach at the boundary
        // is listed once.
        const bool listed = std::any_of(list.approaches.begin(), list.approaches.end(), [&](const auto& a) {
            return std::fabs(a.timeJulianDate - approach.timeJulianDate) < kDuplicateDays;
        });
        if (!listed) {
            InsertInTimeOrder(list.approaches, approach);
            inserted = true;
        }
        if (!(next > t) || !(next < to))
            break;
        t = next;
    }
    return inserted;
}

bool UpdateCloseApproaches(Satellite& own, Satellite& other, int32_t startDay, int32_t endDay,
                           NearCollisionsInfoList& list)
{
    if (!OrbitsCanMeet(own, other, startDay, endDay))
        return false;
    const MeanElements ownElements = own.GetMeanElements();
    const MeanElements otherElements = other.GetMeanElements();
    bool removed = false;
    int32_t lo, hi;
    if (SameMeanElements(list.ownElements, ownElements) && SameMeanElements(list.otherElements, otherElements)) {
        lo = list.startDay;
        hi = list.endDay;
        auto& approaches = list.approaches;
        if (list.startDay < startDay) {
            const auto keep = std::find_if(approaches.begin(), approaches.end(), [&](const auto& a) {
                return a.timeJulianDate >= static_cast<double>(startDay);
            });
            removed = removed || keep != approaches.begin();
            approaches.erase(approaches.begin(), keep);
            lo = startDay;
        }
        if (list.endDay > endDay) {
            const auto cut = std::find_if(approaches.begin(), approaches.end(), [&](const auto& a) {
                return a.timeJulianDate > static_cast<double>(endDay);
            });
            removed = removed || cut != approaches.end();
            approaches.erase(cut, approaches.end());
            hi = endDay;
        }
    } else {
        list.ownElements = ownElements;
        list.otherElements = otherElements;
        removed = !list.approaches.empty();
        list.approaches.clear();
        lo = std::numeric_limits<int32_t>::max();
        hi = 0;
    }
    if (startDay >= lo && endDay <= hi) {
        list.startDay = startDay;
        list.endDay = endDay;
        return removed;
    }
    bool found = false;
    if (endDay < lo || startDay > hi) {
        found = FindCloseApproaches(own, other, startDay, endDay, list);
    } else {
        if (startDay < lo)
            found = FindCloseApproaches(own, other, startDay, lo, list) || found;
        if (endDay > hi)
            found = FindCloseApproaches(own, other, hi, endDay, list) || found;
    }
    list.startDay = startDay;
    list.endDay = endDay;
    return removed || found;
}

// --- All against all ---------------------------------------------------------

namespace {

// The lowest radius (km) the acceleration and angular-rate bounds assume: a
// satellite below the Earth's surface does not propagate.
constexpr double kLowestRadiusKm = 6000.0;
// A partner is sampled at least this often (s): a longer step would save
// little.
constexpr double kLongestStepSeconds = 7200.0;

// One satellite's part in a screen: its radial band and motion bounds.
struct ScreenObject {
    bool usable = false;
    double lowKm = 0.0;   // perigee radius - margin
    double highKm = 0.0;  // apogee radius + margin
    double speedBoundKmPerSec = 0.0;
    double accelerationBoundKmPerSec2 = 0.0; // |gravity| at the lowest radius, 10 % over
    double radiusBoundKm = 0.0;              // lowest radius the bounds hold for
};

ScreenObject DescribeForScreen(Satellite& satellite, double from, double to)
{
    ScreenObject o;
    if (!CloseApproachRadialBand(satellite, from, to, o.lowKm, o.highKm))
        return o;
    const double a = satellite.GetSemiMajorAxis() / 1000.0;
    const double e = std::clamp(satellite.GetEccentricity(), 0.0, 0.999);
    if (!(a * (1.0 - e) > 0.0))
        return o;
    // Vis-viva at perigee, 10 % over for osculating against mean elements; a
    // decaying orbit may be lower, so not below the speed at the surface.
    const double perigee = std::max(a * (1.0 - e), 6378.0);
    o.speedBoundKmPerSec = 1.1 * std::max(std::sqrt(kGmKm3 * (1.0 + e) / perigee), std::sqrt(kGmKm3 / 6378.0));
    o.radiusBoundKm = std::max(o.lowKm, kLowestRadiusKm);
    o.accelerationBoundKmPerSec2 = 1.1 * kGmKm3 / (o.radiusBoundKm * o.radiusBoundKm);
    o.usable = std::isfinite(o.speedBoundKmPerSec);
    return o;
}

// Positions and velocities of the primaries on the grid of one block,
// structure of arrays per satellite.
struct BlockGrid {
    size_t samples = 0;
    std::vector<double> x, y, z, vx, vy, vz; // [row * samples + k]
    std::vector<uint8_t> valid;
};

// Runs work(t, n) for t = 0..n-1 on up to `threads` threads and joins them
// all. When a thread cannot be started, the ones already running are joined
// (a joinable std::thread must never be destroyed) and the failure comes back
// as false with the system's text; the shares of the missing threads are then
// not done.
template <typename Work>
bool RunOnThreads(unsigned threads, size_t count, const Work& work, const ScreenThreadStarter& start,
                  std::string& error)
{
    if (threads <= 1 || count < 2) {
        work(0u, 1u);
        return true;
    }
    const unsigned n = static_cast<unsigned>(std::min<size_t>(threads, count));
    std::vector<std::thread> pool;
    pool.reserve(n);
    bool started = true;
    for (unsigned t = 0; t < n && started; ++t) {
        std::function<void()> job = [&work, t, n] { work(t, n); };
        try {
            pool.push_back(start ? start(std::move(job)) : std::thread(std::move(job)));
        } catch (const std::system_error& e) {
            error = e.what();
            started = false;
        } catch (const std::bad_alloc& e) {
            error = e.what();
            started = false;
        }
    }
    for (std::thread& thread : pool) {
        if (thread.joinable())
            thread.join();
    }
    return started;
}

double Dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The unit normal of the orbit plane through r and v; zero for a degenerate one.
void UnitNormal(const double r[3], const double v[3], double out[3])
{
    Cross(r, v, out);
    const double norm = std::sqrt(Dot(out, out));
    for (int c = 0; c < 3; ++c)
        out[c] = norm > 0.0 ? out[c] / norm : 0.0;
}

// The larger root of a x^2 + b x - c = 0 (a, c >= 0): where a quantity
// c - b x - a x^2 falling from c > 0 reaches 0.
double FallTime(double a, double b, double c)
{
    if (!(c > 0.0))
        return 0.0;
    if (!(a > 0.0))
        return b > 0.0 ? c / b : std::numeric_limits<double>::infinity();
    return (-b + std::sqrt(b * b + 4.0 * a * c)) / (2.0 * a);
}

// (2 / pi) min(x, pi - x): at most sin(x) on [0, pi].
double SineFloor(double x)
{
    return std::max(0.0, std::min(x, std::numbers::pi - x)) * (2.0 / std::numbers::pi);
}

// Seconds during which a satellite stays off another orbit's plane by more
// than 10 km: it lies |r| sin I |sin u| from that plane, u its angle from
// the line where the two planes meet, growing at most at rate; each of the
// two satellites leaves its own plane of the sample by at most
// e tau^2 / 2 + w tau / 2. Found on multiples of stepSeconds below cap.
double OffPlaneSeconds(double sinI, const double line[3], const double normal[3], const double r[3],
                       const ScreenObject& self, double stepSeconds, double cap)
{
    constexpr double D = kNearCollisionDistanceKm + kScreenPositionSlackKm;
    double ahead[3];
    Cross(normal, line, ahead); // the direction of motion at the node
    const double u = std::atan2(Dot(r, ahead), Dot(r, line));
    const double sinceNode = std::fmod(u + 2.0 * std::numbers::pi, std::numbers::pi);
    const double toNode = std::numbers::pi - sinceNode;
    // The angle of its projection on its plane of the sample, which lies
    // within the drift of it, grows at most at the speed bound over the
    // lowest radius less the drift.
    const double rate = self.speedBoundKmPerSec / (0.95 * self.radiusBoundKm);
    const double e = kScreenOutOfPlaneAccelerationKmPerSec2;
    const double radius = self.radiusBoundKm;
    const double behind = SineFloor(sinceNode);
    auto holds = [&](double tau) {
        const double left = toNode - rate * tau;
        if (!(left > 0.0))
            return false;
        const double drift = e * tau * tau + kScreenVelocitySlackKmPerSec * tau;
        return (radius - 0.5 * drift) * sinI * std::min(behind, SineFloor(left)) - drift > D;
    };
    // Drifts stay below 5 % of the radius, which the rate bound allows for.
    const double limit =
        std::min({cap, toNode / rate, std::sqrt(0.05 * radius / e), 0.05 * radius / kScreenVelocitySlackKmPerSec});
    // Whole steps: lo holds, hi does not (or lies past the limit).
    int64_t lo = 0, hi = static_cast<int64_t>(std::floor(limit / stepSeconds)) + 1;
    if (!holds(0.0))
        return 0.0;
    if (holds(static_cast<double>(hi - 1) * stepSeconds))
        return static_cast<double>(hi - 1) * stepSeconds;
    --hi;
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (holds(static_cast<double>(mid) * stepSeconds))
            lo = mid;
        else
            hi = mid;
    }
    return static_cast<double>(lo) * stepSeconds;
}

// Seconds from a sample of a pair during which the two cannot come within
// 10 km (enough when not below cap), from lower bounds on their distance
// that fall with tau:
//  - the speed bound: d - vmax tau;
//  - linear motion with an acceleration bound A (both gravities at their
//    lowest radii, 10 % over) and the velocities' slack w: either of
//    d + rdot tau and the linear motion's closest distance, less
//    A tau^2 / 2 + w tau;
//  - each satellite's distance from the other's orbit plane (OffPlaneSeconds):
//    the two meet only where both are near the line where the planes meet.
// p, v: primary minus partner; r1, n1 and r2, n2: the positions and unit
// orbit normals.
double SafeSeconds(const ScreenObject& primary, const ScreenObject& partner, const double p[3], const double v[3],
                   double d, const double r1[3], const double n1[3], const double r2[3], const double n2[3],
                   double stepSeconds, double cap)
{
    constexpr double D = kNearCollisionDistanceKm + kScreenPositionSlackKm;
    if (!(d > D))
        return 0.0;
    const double vmax = primary.speedBoundKmPerSec + partner.speedBoundKmPerSec;
    double best = (d - D) / vmax;
    if (best >= cap)
        return best;

    const double A = primary.accelerationBoundKmPerSec2 + partner.accelerationBoundKmPerSec2;
    const double w = kScreenVelocitySlackKmPerSec;
    const double vv = Dot(v, v);
    const double rangeRate = Dot(p, v) / d;
    best = std::max(best, FallTime(0.5 * A, w - rangeRate, d - D));
    if (rangeRate < 0.0) {
        const double closest = std::sqrt(std::max(0.0, d * d - (vv > 0.0 ? rangeRate * rangeRate * d * d / vv : 0.0)));
        best = std::max(best, FallTime(0.5 * A, w, closest - D));
    }
    if (best >= cap)
        return best;

    double line[3];
    Cross(n1, n2, line);
    const double sinI = std::sqrt(Dot(line, line));
    if (sinI > 1e-3) {
        for (double& c : line)
            c /= sinI;
        best = std::max(best, OffPlaneSeconds(sinI, line, n2, r2, partner, stepSeconds, cap));
        if (best < cap)
            best = std::max(best, OffPlaneSeconds(sinI, line, n1, r1, primary, stepSeconds, cap));
    }
    return best;
}

// A partner's pair with one primary and the pair's last sample.
struct PairTrack {
    uint32_t primary = 0;
    bool sampled = false;  // the last sample has a distance
    double distanceKm = 0.0;
    double rangeRate = 0.0;
};

// Where a partner stands in the grid: its next sample and its last one.
struct PartnerTrack {
    int64_t next = 0;
    int64_t last = -2;
    size_t firstPair = 0;
    size_t pairCount = 0;
};

} // namespace

std::vector<ScreenedApproach> ScreenCloseApproaches(std::span<Satellite* const> satellites, double from, double to,
                                                    const ScreenOptions& options, ScreenStatistics* statistics)
{
    std::vector<ScreenedApproach> results;
    ScreenStatistics stats;
    const size_t n = satellites.size();
    const double h = options.gridStepSeconds / kSecondsPerDay;
    if (n < 2 || !(to > from) || !std::isfinite(from) || !std::isfinite(to) || !(h >= kMinimumStepDays) ||
        !std::isfinite(h)) {
        if (statistics)
            *statistics = stats;
        return results;
    }
    const double hSeconds = h * kSecondsPerDay;
    unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());

    std::vector<ScreenObject> objects(n);
    for (size_t i = 0; i < n; ++i)
        if (satellites[i])
            objects[i] = DescribeForScreen(*satellites[i], from, to);

    const size_t primaries = options.primaryCount ? std::min(options.primaryCount, n) : n;
    auto keep = [&](size_t i, size_t j) {
        if (i >= primaries)
            return false;
        const ScreenObject& a = objects[i];
        const ScreenObject& b = objects[j];
        return a.usable && b.usable && a.lowKm <= b.highKm && b.lowKm <= a.highKm;
    };
    // Primaries in a kept pair are propagated on every grid time; the other
    // satellites of kept pairs (partners) only where a pair may come near.
    // Satellites in no kept pair are not propagated at all.
    std::vector<uint8_t> takesPart(n, 0);
    std::vector<PartnerTrack> partners;
    std::vector<uint32_t> partnerIndex;
    std::vector<PairTrack> pairs;
    for (size_t i = 0; i < primaries; ++i) {
        for (size_t j = i + 1; j < primaries; ++j) {
            if (keep(i, j)) {
                ++stats.pairsKept;
                takesPart[i] = 1;
                takesPart[j] = 1;
            }
        }
    }
    for (size_t j = primaries; j < n; ++j) {
        PartnerTrack track;
        track.firstPair = pairs.size();
        for (size_t i = 0; i < primaries; ++i) {
            if (keep(i, j)) {
                takesPart[i] = 1;
                PairTrack pair;
                pair.primary = static_cast<uint32_t>(i);
                pairs.push_back(pair);
            }
        }
        track.pairCount = pairs.size() - track.firstPair;
        if (track.pairCount) {
            stats.pairsKept += track.pairCount;
            partners.push_back(track);
            partnerIndex.push_back(static_cast<uint32_t>(j));
        }
    }
    for (size_t i = 0; i < primaries; ++i)
        stats.pairs += n - 1 - i;
    // The grid holds rows for the primaries that take part, row[i] for
    // satellite i.
    std::vector<size_t> propagated;
    std::vector<size_t> row(primaries, 0);
    for (size_t i = 0; i < primaries; ++i) {
        if (takesPart[i]) {
            row[i] = propagated.size();
            propagated.push_back(i);
        }
    }
    const size_t rows = propagated.size();

    const int64_t totalIntervals = static_cast<int64_t>(std::ceil((to - from) / h));
    const int64_t blockIntervals =
        std::max<int64_t>(1, static_cast<int64_t>(std::floor(std::max(options.blockDays, h) / h)));
    std::mutex resultsMutex;
    std::vector<uint64_t> candidates(threads, 0);
    std::vector<uint64_t> partnerPropagations(threads, 0);
    std::string threadError;

    // The bound on the sum of a grid interval's end distances below which
    // pair (i, j) may come within 10 km inside it: over one interval the
    // distance falls at most vmax h from either end, so
    // min >= (d_k + d_k+1 - vmax h) / 2.
    auto nearSumLimit = [&](size_t i, size_t j) {
        const double reach = (objects[i].speedBoundKmPerSec + objects[j].speedBoundKmPerSec) * hSeconds;
        return 2.0 * kNearCollisionDistanceKm + reach;
    };
    // Refines the grid interval ending at sample k of pair (i, j), whose end
    // distances are within nearSumLimit, when the range rate turns from
    // negative to non-negative across it.
    auto refineInterval = [&](size_t i, size_t j, int64_t k, double previousRate, double rate,
                              uint64_t& candidateCount, std::vector<ScreenedApproach>& found) {
        // Strictly negative at the left end, so a zero at a grid time is
        // bracketed once.
        if (!(previousRate < 0.0 && rate >= 0.0))
            return;
        ++candidateCount;
        const double lower = from + static_cast<double>(k - 1) * h;
        const double upper = lower + h;
        ScreenedApproach a;
        a.first = static_cast<uint32_t>(i);
        a.second = static_cast<uint32_t>(j);
        if (RefineBracket(*satellites[i], *satellites[j], lower, std::min(upper, to), a.approach) &&
            a.approach.timeJulianDate < to)
            found.push_back(a);
    };

    BlockGrid grid;
    // No pair kept: nothing to propagate or compare.
    const int64_t intervals = rows == 0 ? 0 : totalIntervals;
    for (int64_t k0 = 0; k0 < intervals; k0 += blockIntervals) {
        if (options.cancel && options.cancel())
            break;
        const int64_t k1 = std::min(totalIntervals, k0 + blockIntervals); // intervals [k0, k1)
        const size_t samples = static_cast<size_t>(k1 - k0 + 1);
        grid.samples = samples;
        grid.x.assign(rows * samples, 0.0);
        grid.y.assign(rows * samples, 0.0);
        grid.z.assign(rows * samples, 0.0);
        grid.vx.assign(rows * samples, 0.0);
        grid.vy.assign(rows * samples, 0.0);
        grid.vz.assign(rows * samples, 0.0);
        grid.valid.assign(rows * samples, 0);

        // Each satellite on one thread: no two threads share a propagator.
        const auto propagateShare = [&](unsigned t, unsigned count) {
            for (size_t p = t; p < propagated.size(); p += count) {
                const size_t i = propagated[p];
                for (size_t s = 0; s < samples; ++s) {
                    const double time = from + static_cast<double>(k0 + static_cast<int64_t>(s)) * h;
                    double r[3], v[3];
                    const size_t at = p * samples + s;
                    if (!satellites[i]->GetPositionVelocity(time, r, v))
                        continue;
                    grid.x[at] = r[0];
                    grid.y[at] = r[1];
                    grid.z[at] = r[2];
                    grid.vx[at] = v[0];
                    grid.vy[at] = v[1];
                    grid.vz[at] = v[2];
                    grid.valid[at] = 1;
                }
            }
        };
        if (!RunOnThreads(threads, propagated.size(), propagateShare, options.startThread, threadError)) {
            stats.threadStartFailed = true;
            break;
        }
        stats.propagations += static_cast<uint64_t>(propagated.size()) * samples;

        // Pairs of two primaries: every grid interval.
        const auto comparePrimaries = [&](unsigned t, unsigned count) {
            std::vector<ScreenedApproach> found;
            std::vector<double> distance(samples);
            for (size_t i = 0; i < primaries; ++i) {
                const size_t bi = row[i] * samples;
                for (size_t j = i + 1 + t; j < primaries; j += count) {
                    if (!keep(i, j))
                        continue;
                    const size_t bj = row[j] * samples;
                    for (size_t s = 0; s < samples; ++s) {
                        const double dx = grid.x[bi + s] - grid.x[bj + s];
                        const double dy = grid.y[bi + s] - grid.y[bj + s];
                        const double dz = grid.z[bi + s] - grid.z[bj + s];
                        distance[s] = std::sqrt(dx * dx + dy * dy + dz * dz);
                    }
                    auto rate = [&](size_t q) {
                        const double dx = grid.x[bi + q] - grid.x[bj + q];
                        const double dy = grid.y[bi + q] - grid.y[bj + q];
                        const double dz = grid.z[bi + q] - grid.z[bj + q];
                        const double dvx = grid.vx[bi + q] - grid.vx[bj + q];
                        const double dvy = grid.vy[bi + q] - grid.vy[bj + q];
                        const double dvz = grid.vz[bi + q] - grid.vz[bj + q];
                        return distance[q] > 0.0 ? (dx * dvx + dy * dvy + dz * dvz) / distance[q] : 0.0;
                    };
                    const double limit = nearSumLimit(i, j);
                    for (size_t s = 0; s + 1 < samples; ++s) {
                        // Most intervals end here, before any range rate.
                        if (distance[s] + distance[s + 1] >= limit)
                            continue;
                        if (!grid.valid[bi + s] || !grid.valid[bi + s + 1] || !grid.valid[bj + s] ||
                            !grid.valid[bj + s + 1])
                            continue;
                        refineInterval(i, j, k0 + static_cast<int64_t>(s) + 1, rate(s), rate(s + 1), candidates[t],
                                       found);
                    }
                }
            }
            std::lock_guard guard(resultsMutex);
            results.insert(results.end(), found.begin(), found.end());
        };
        if (!RunOnThreads(threads, primaries, comparePrimaries, options.startThread, threadError)) {
            stats.threadStartFailed = true;
            break;
        }

        // Partners, each on one thread: sampled at a grid time only when one
        // of its pairs may come within 10 km before the next grid time, so
        // every interval that may hold an approach has both ends sampled
        // and is tested as the primaries' pairs are. Samples [k0, k1), and
        // the window's end in the last block.
        const int64_t endSample = k1 == totalIntervals ? k1 + 1 : k1;
        const auto comparePartners = [&](unsigned t, unsigned count) {
            std::vector<ScreenedApproach> found;
            uint64_t evaluations = 0, refined = 0;
            for (size_t q = t; q < partners.size(); q += count) {
                PartnerTrack& track = partners[q];
                const size_t j = partnerIndex[q];
                while (track.next < endSample) {
                    const int64_t k = track.next;
                    const size_t s = static_cast<size_t>(k - k0);
                    const double time = from + static_cast<double>(k) * h;
                    double r2[3], v2[3];
                    ++evaluations;
                    const bool partnerValid = satellites[j]->GetPositionVelocity(time, r2, v2);
                    double n2[3] = {0.0, 0.0, 0.0};
                    if (partnerValid)
                        UnitNormal(r2, v2, n2);
                    const bool consecutive = track.last == k - 1;
                    double step = std::numeric_limits<double>::infinity();
                    for (size_t pi = 0; pi < track.pairCount; ++pi) {
                        PairTrack& pair = pairs[track.firstPair + pi];
                        const size_t i = pair.primary;
                        const size_t at = row[i] * samples + s;
                        if (!partnerValid || !grid.valid[at]) {
                            pair.sampled = false;
                            step = 0.0;
                            continue;
                        }
                        const double r1[3] = {grid.x[at], grid.y[at], grid.z[at]};
                        const double v1[3] = {grid.vx[at], grid.vy[at], grid.vz[at]};
                        const double p[3] = {r1[0] - r2[0], r1[1] - r2[1], r1[2] - r2[2]};
                        const double v[3] = {v1[0] - v2[0], v1[1] - v2[1], v1[2] - v2[2]};
                        const double d = std::sqrt(Dot(p, p));
                        const double rate = d > 0.0 ? Dot(p, v) / d : 0.0;
                        if (consecutive && pair.sampled && pair.distanceKm + d < nearSumLimit(i, j))
                            refineInterval(i, j, k, pair.rangeRate, rate, refined, found);
                        pair.sampled = true;
                        pair.distanceKm = d;
                        pair.rangeRate = rate;
                        if (step > 0.0) {
                            double n1[3];
                            UnitNormal(r1, v1, n1);
                            step = std::min(step, SafeSeconds(objects[i], objects[j], p, v, d, r1, n1, r2, n2,
                                                              hSeconds, std::min(step, kLongestStepSeconds)));
                        }
                    }
                    track.last = k;
                    // Every time up to the next sample is safe for every pair.
                    const double steps = std::floor(step / hSeconds);
                    track.next = k + static_cast<int64_t>(std::clamp(steps, 1.0, 1e9));
                }
            }
            std::lock_guard guard(resultsMutex);
            partnerPropagations[t] += evaluations;
            candidates[t] += refined;
            results.insert(results.end(), found.begin(), found.end());
        };
        if (!partners.empty() &&
            !RunOnThreads(threads, partners.size(), comparePartners, options.startThread, threadError)) {
            stats.threadStartFailed = true;
            break;
        }
    }
    if (stats.threadStartFailed) {
        // Some satellites or pairs were never looked at: no half answer.
        results.clear();
        ReportError(FormatStringId(IDS_SCREEN_THREAD_FAILED, threadError.c_str()));
        if (statistics)
            *statistics = stats;
        return results;
    }
    for (uint64_t c : candidates)
        stats.candidates += c;
    for (uint64_t c : partnerPropagations)
        stats.propagations += c;
    std::sort(results.begin(), results.end(), [](const ScreenedApproach& a, const ScreenedApproach& b) {
        if (a.first != b.first)
            return a.first < b.first;
        if (a.second != b.second)
            return a.second < b.second;
        return a.approach.timeJulianDate < b.approach.timeJulianDate;
    });
    if (statistics)
        *statistics = stats;
    return results;
}
