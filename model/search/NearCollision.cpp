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

// One satellite's part in a screen: its radial band and speed bound.
struct ScreenObject {
    bool usable = false;
    double lowKm = 0.0;   // perigee radius - margin
    double highKm = 0.0;  // apogee radius + margin
    double speedBoundKmPerSec = 0.0;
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
    o.usable = std::isfinite(o.speedBoundKmPerSec);
    return o;
}

// Positions and velocities of every satellite on the grid of one block,
// structure of arrays per satellite.
struct BlockGrid {
    size_t samples = 0;
    std::vector<double> x, y, z, vx, vy, vz; // [object * samples + k]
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
    // Only satellites in a kept pair are propagated: a few primaries against
    // the catalogue leave most of it outside every band they reach.
    std::vector<uint8_t> takesPart(n, 0);
    for (size_t i = 0; i < primaries; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            if (keep(i, j)) {
                ++stats.pairsKept;
                takesPart[i] = 1;
                takesPart[j] = 1;
            }
        }
    }
    for (size_t i = 0; i < primaries; ++i)
        stats.pairs += n - 1 - i;
    // The grid holds rows for those alone, row[i] for satellite i.
    std::vector<size_t> propagated;
    std::vector<size_t> row(n, 0);
    for (size_t i = 0; i < n; ++i) {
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
    std::string threadError;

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

        // The partners of every satellite are dealt out to the threads in
        // turn, so a few primaries against many partners spread as well as
        // all against all.
        const auto compareShare = [&](unsigned t, unsigned count) {
            std::vector<ScreenedApproach> found;
            std::vector<double> distance(samples);
            for (size_t i = 0; i < primaries; ++i) {
                const size_t bi = row[i] * samples;
                for (size_t j = i + 1 + t; j < n; j += count) {
                    if (!keep(i, j))
                        continue;
                    const size_t bj = row[j] * samples;
                    for (size_t s = 0; s < samples; ++s) {
                        const double dx = grid.x[bi + s] - grid.x[bj + s];
                        const double dy = grid.y[bi + s] - grid.y[bj + s];
                        const double dz = grid.z[bi + s] - grid.z[bj + s];
                        distance[s] = std::sqrt(dx * dx + dy * dy + dz * dz);
                    }
                    // Over one interval the distance falls at most vmax h from
                    // either end: min >= (d_k + d_k+1 - vmax h) / 2.
                    const double reach = (objects[i].speedBoundKmPerSec + objects[j].speedBoundKmPerSec) * h *
                                         kSecondsPerDay;
                    const double threshold = 2.0 * kNearCollisionDistanceKm + reach;
                    for (size_t s = 0; s + 1 < samples; ++s) {
                        if (distance[s] + distance[s + 1] >= threshold)
                            continue;
                        if (!grid.valid[bi + s] || !grid.valid[bi + s + 1] || !grid.valid[bj + s] ||
                            !grid.valid[bj + s + 1])
                            continue;
                        // Range rates at both ends from the grid's velocities.
                        auto rate = [&](size_t q) {
                            const double dx = grid.x[bi + q] - grid.x[bj + q];
                            const double dy = grid.y[bi + q] - grid.y[bj + q];
                            const double dz = grid.z[bi + q] - grid.z[bj + q];
                            const double dvx = grid.vx[bi + q] - grid.vx[bj + q];
                            const double dvy = grid.vy[bi + q] - grid.vy[bj + q];
                            const double dvz = grid.vz[bi + q] - grid.vz[bj + q];
                            return distance[q] > 0.0 ? (dx * dvx + dy * dvy + dz * dvz) / distance[q] : 0.0;
                        };
                        // Strictly negative at the left end, so a zero at a grid
                        // time is bracketed once.
                        if (!(rate(s) < 0.0 && rate(s + 1) >= 0.0))
                            continue;
                        ++candidates[t];
                        const double lower = from + static_cast<double>(k0 + static_cast<int64_t>(s)) * h;
                        const double upper = lower + h;
                        ScreenedApproach a;
                        a.first = static_cast<uint32_t>(i);
                        a.second = static_cast<uint32_t>(j);
                        if (RefineBracket(*satellites[i], *satellites[j], lower, std::min(upper, to), a.approach) &&
                            a.approach.timeJulianDate < to)
                            found.push_back(a);
                    }
                }
            }
            std::lock_guard guard(resultsMutex);
            results.insert(results.end(), found.begin(), found.end());
        };
        if (!RunOnThreads(threads, n, compareShare, options.startThread, threadError)) {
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
