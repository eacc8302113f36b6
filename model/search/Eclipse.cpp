#include "model/search/Eclipse.h"

#include "model/bodies/BodyFrames.h"
#include "model/bodies/SPICEBody.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/objects/Satellite.h"
#include "model/bodies/SpiceLock.h"
#include "model/astro/TimeHelpers.h"
#include "model/objects/TrackableObject.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <utility>

namespace {

constexpr double kSecondsPerDay = 86400.0;
// GM (km^3/s^2) as Satellite::SemiMajorAxisFromPeriod uses it.
constexpr double kGmKm3 = 5.972e24 * 6.6742e-11 * 1e-9;
// Widest span of one Sun track (days).
constexpr double kMaximumTrackDays = 400.0;
// Widest window of one eclipse-list update (days).
constexpr double kMaximumSpanDays = 366.0;

double Norm(const double v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

std::mutex g_defaultMutex;
// Never destroyed: a process that exits without the program's shutdown (the
// display connection lost) must not release the Sun's objects among the
// other statics' destructors.
std::shared_ptr<SunEphemeris>& g_default = *new std::shared_ptr<SunEphemeris>();
// Guarded by g_defaultMutex: the missing Sun was reported since the last set.
bool g_missingReported = false;

} // namespace

// --- Shadow test ---------------------------------------------------------------

int ConicalShadowState(const double satelliteKm[3], const double sunKm[3], double* marginRad, double* umbraMarginRad)
{
    const double rn = Norm(satelliteKm);
    const double d[3] = {sunKm[0] - satelliteKm[0], sunKm[1] - satelliteKm[1], sunKm[2] - satelliteKm[2]};
    const double dn = Norm(d);
    if (!std::isfinite(rn) || !std::isfinite(dn) || !(rn > kShadowEarthRadiusKm) || !(dn > kShadowSunRadiusKm))
        return kEclipseStateNone;
    const double thetaE = std::asin(kShadowEarthRadiusKm / rn);
    const double thetaS = std::asin(kShadowSunRadiusKm / dn);
    // Angle between -r and d from the cross and dot products (accurate at any
    // angle, unlike acos of the cosine near 0).
    const double c[3] = {-(satelliteKm[1] * d[2] - satelliteKm[2] * d[1]),
                         -(satelliteKm[2] * d[0] - satelliteKm[0] * d[2]),
                         -(satelliteKm[0] * d[1] - satelliteKm[1] * d[0])};
    const double dot = -(satelliteKm[0] * d[0] + satelliteKm[1] * d[1] + satelliteKm[2] * d[2]);
    const double theta = std::atan2(Norm(c), dot);
    if (marginRad)
        *marginRad = theta - (thetaE + thetaS);
    if (umbraMarginRad)
        *umbraMarginRad = theta - (thetaE - thetaS);
    if (std::fabs(thetaE - thetaS) < theta && theta < thetaE + thetaS)
        return kEclipseStatePenumbra;
    if (thetaE > thetaS && theta < thetaE - thetaS)
        return kEclipseStateUmbra;
    return kEclipseStateSunlit;
}

void SunJ2000ToTemeMatrix(double tdbSeconds, double utcJulianDate, double m[3][3])
{
    double ef[3][3];
    J2000ToEarthFixedMatrix(tdbSeconds, utcJulianDate, ef);
    // r_TEME = R3(-GMST) r_earthfixed.
    const double g = GreenwichMeanSiderealTime(utcJulianDate);
    const double c = std::cos(g), s = std::sin(g);
    for (int j = 0; j < 3; ++j) {
        m[0][j] = c * ef[0][j] - s * ef[1][j];
        m[1][j] = s * ef[0][j] + c * ef[1][j];
        m[2][j] = ef[2][j];
    }
}

// --- Sun track and ephemeris -----------------------------------------------------

bool SunTrack::Covers(double julianDate) const
{
    if (!(stepDays_ > 0.0) || nodes_.size() < 12 || !std::isfinite(julianDate))
        return false;
    const double x = julianDate / stepDays_;
    const double i = std::floor(x);
    const double last = static_cast<double>(firstNode_) + static_cast<double>(nodes_.size() / 3) - 1.0;
    return i - 1.0 >= static_cast<double>(firstNode_) && i + 2.0 <= last;
}

bool SunTrack::GetPosition(double julianDate, double sunKm[3]) const
{
    if (!Covers(julianDate))
        return false;
    const double x = julianDate / stepDays_;
    const double fi = std::floor(x);
    const double u = x - fi; // 0..1 between nodes i and i + 1
    const size_t base = static_cast<size_t>(static_cast<int64_t>(fi) - 1 - firstNode_) * 3;
    // Lagrange weights of nodes i-1, i, i+1, i+2 at offset u.
    const double w0 = -u * (u - 1.0) * (u - 2.0) / 6.0;
    const double w1 = (u + 1.0) * (u - 1.0) * (u - 2.0) / 2.0;
    const double w2 = -(u + 1.0) * u * (u - 2.0) / 2.0;
    const double w3 = (u + 1.0) * u * (u - 1.0) / 6.0;
    for (int k = 0; k < 3; ++k)
        sunKm[k] = w0 * nodes_[base + k] + w1 * nodes_[base + 3 + k] + w2 * nodes_[base + 6 + k] +
                   w3 * nodes_[base + 9 + k];
    return true;
}

SunEphemeris::SunEphemeris(Source source, double nodeStepDays)
    : source_(std::move(source)), stepDays_(nodeStepDays > 0.0 && std::isfinite(nodeStepDays) ? nodeStepDays : 1.0 / 24.0)
{
}

bool SunEphemeris::NodeLocked(int64_t index, double out[3])
{
    const auto it = cache_.find(index);
    if (it != cache_.end()) {
        out[0] = it->second[0];
        out[1] = it->second[1];
        out[2] = it->second[2];
        return true;
    }
    if (!source_)
        return false;
    double p[3];
    if (!source_(static_cast<double>(index) * stepDays_, p) || !std::isfinite(p[0]) || !std::isfinite(p[1]) ||
        !std::isfinite(p[2]))
        return false;
    // A bound on memory: about eleven years of hourly nodes.
    if (cache_.size() > 100000)
        cache_.clear();
    cache_[index] = {p[0], p[1], p[2]};
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
    return true;
}

bool SunEphemeris::GetTrack(double from, double to, SunTrack& track)
{
    if (!std::isfinite(from) || !std::isfinite(to) || to < from || to - from > kMaximumTrackDays)
        return false;
    const int64_t first = static_cast<int64_t>(std::floor(from / stepDays_)) - 1;
    const int64_t last = static_cast<int64_t>(std::floor(to / stepDays_)) + 2;
    std::vector<double> nodes;
    nodes.reserve(static_cast<size_t>(last - first + 1) * 3);
    std::lock_guard guard(mutex_);
    for (int64_t i = first; i <= last; ++i) {
        double p[3];
        if (!NodeLocked(i, p))
            return false;
        nodes.insert(nodes.end(), p, p + 3);
    }
    track.stepDays_ = stepDays_;
    track.firstNode_ = first;
    track.nodes_ = std::move(nodes);
    return true;
}

bool SunEphemeris::GetPosition(double julianDate, double sunTemeKm[3])
{
    SunTrack track;
    return GetTrack(julianDate, julianDate, track) && track.GetPosition(julianDate, sunTemeKm);
}

SunEphemeris::Source SunEphemeris::FromSpiceBody(SPICEBody* sun)
{
    CSharedPtr<SPICEBody> body(sun);
    return [body](double julianDate, double sunTemeKm[3]) {
        if (!body)
            return false;
        SpiceLockGuard lock;
        double p[3];
        if (!body->GetInertialPosition(julianDate, p[0], p[1], p[2]))
            return false;
        double et = 0.0;
        if (!SpiceJulianDateToEt(julianDate, et)) {
            ReportSpiceError(0, nullptr);
            return false;
        }
        double m[3][3];
        SunJ2000ToTemeMatrix(et, julianDate, m);
        for (int i = 0; i < 3; ++i)
            sunTemeKm[i] = m[i][0] * p[0] + m[i][1] * p[1] + m[i][2] * p[2];
        return true;
    };
}

SunEphemeris::Source SunEphemeris::Fixed(const double sunTemeKm[3])
{
    const std::array<double, 3> p{sunTemeKm[0], sunTemeKm[1], sunTemeKm[2]};
    return [p](double, double out[3]) {
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        return true;
    };
}

void SetDefaultSunEphemeris(std::shared_ptr<SunEphemeris> ephemeris)
{
    std::lock_guard guard(g_defaultMutex);
    g_default = std::move(ephemeris);
    g_missingReported = false;
}

std::shared_ptr<SunEphemeris> GetDefaultSunEphemeris()
{
    bool report = false;
    std::shared_ptr<SunEphemeris> ephemeris;
    {
        std::lock_guard guard(g_defaultMutex);
        ephemeris = g_default;
        report = !ephemeris && !std::exchange(g_missingReported, true);
    }
    // Every state asked for without the Sun reads "no eclipse": wrong, so
    // the user hears of it (the report itself outside the lock).
    if (report)
        ReportError(LoadStringText(IDS_SUN_EPHEMERIS_MISSING));
    return ephemeris;
}

bool DefaultSunEphemerisInstalled()
{
    std::lock_guard guard(g_defaultMutex);
    return g_default != nullptr;
}

// --- States ------------------------------------------------------------------------

namespace {

// A Sun track that follows the search: nodes are fetched again around a date
// the track does not cover.
class SunCursor {
public:
    explicit SunCursor(SunEphemeris& ephemeris) : ephemeris_(ephemeris) {}
    bool Prepare(double from, double to) { return ephemeris_.GetTrack(from, to, track_); }
    bool Get(double julianDate, double sunKm[3])
    {
        if (!track_.Covers(julianDate) && !ephemeris_.GetTrack(julianDate - 0.5, julianDate + 2.0, track_))
            return false;
        return track_.GetPosition(julianDate, sunKm);
    }

private:
    SunEphemeris& ephemeris_;
    SunTrack track_;
};

// How fast (rad/s) the penumbra margin theta - (thetaE + thetaS) can change
// for an object on this orbit, or 0 when it cannot be bounded: theta turns
// at most as fast as the directions to the Earth and the Sun, |v| / |r| +
// |v| / |d|; thetaE changes by Re |rdot| / (r sqrt(r^2 - Re^2)). Speeds
// from vis-viva at perigee with 10 % to spare, the radius 30 km below the
// mean perigee, the radial speed at most e v_perigee + 50 m/s.
double MarginRateBound(TrackableObject& object)
{
    const double periodMinutes = object.GetPeriodMinutes();
    const double e = object.GetEccentricity();
    if (!(periodMinutes > 0.0) || !std::isfinite(periodMinutes) || !(e >= 0.0) || !(e < 0.95))
        return 0.0;
    const double a = Satellite::SemiMajorAxisFromPeriod(periodMinutes) / 1000.0;
    const double rp = a * (1.0 - e) - 30.0;
    if (!(rp > kShadowEarthRadiusKm + 50.0))
        return 0.0;
    const double vMax = 1.1 * std::sqrt(kGmKm3 * (1.0 + e) / (a * (1.0 - e)));
    const double radialMax = e * vMax + 0.05;
    const double thetaRate = 2.0 * vMax / rp;
    const double earthRate =
        kShadowEarthRadiusKm * radialMax / (rp * std::sqrt(rp * rp - kShadowEarthRadiusKm * kShadowEarthRadiusKm));
    // The Sun's own motion (2e-7 rad/s) and the Sun's radius change are far
    // below this allowance.
    return thetaRate + earthRate + 1e-6;
}

struct StateSample {
    int state = kEclipseStateNone;
    double marginRad = 0.0;
    double umbraMarginRad = 0.0;
};

StateSample StateAt(TrackableObject& object, SunCursor& sun, double julianDate)
{
    StateSample s;
    double r[3], p[3];
    if (!object.GetPositionVelocity(julianDate, r, nullptr) || !sun.Get(julianDate, p))
        return s;
    s.state = ConicalShadowState(r, p, &s.marginRad, &s.umbraMarginRad);
    return s;
}

bool InShadow(int state)
{
    return state == kEclipseStateUmbra || state == kEclipseStatePenumbra;
}

enum class Transition { Found, NotFound, Failed };

// Edges are placed on a grid of hundredths of a second of UTC, fixed
// in time rather than counted from where a search began: two searches of the
// same eclipse from different starts (the eclipses table and the eclipses
// summary keep separate caches) then give the same edge to the bit, and so
// the same shown second.
constexpr double kEdgeGridPerDay = 8640000.0;

double EdgeGridTime(int64_t index)
{
    return static_cast<double>(index) / kEdgeGridPerDay;
}

int64_t EdgeGridIndex(double julianDate)
{
    return static_cast<int64_t>(std::llround(julianDate * kEdgeGridPerDay));
}

// The grid point next to the one change of a condition between holds (where
// it holds) and fails (where it does not, a fine step away), on the side
// where it holds. The bracket is widened to grid points just outside the
// two times, where the condition is known without a sample (it changes once
// in there); the bisection then meets the same grid point whatever the two
// times were, so the answer depends on the edge alone. A sample whose state
// cannot be computed counts as not holding, as in the coarse and fine scans.
template <typename Holds>
double RefineEdge(double holds, double fails, Holds&& condition)
{
    const bool later = fails > holds;
    const double h = holds * kEdgeGridPerDay, f = fails * kEdgeGridPerDay;
    int64_t in = static_cast<int64_t>(later ? std::floor(h) : std::ceil(h));
    int64_t out = static_cast<int64_t>(later ? std::ceil(f) : std::floor(f));
    while (later ? out - in > 1 : in - out > 1) {
        const int64_t mid = in + (out - in) / 2;
        if (condition(EdgeGridTime(mid)))
            in = mid;
        else
            out = mid;
    }
    return EdgeGridTime(in);
}

// From t0 towards limit in coarse steps until the shadow condition (in shadow
// when wantShadow, else sunlit) holds; then back towards t0 in fine steps
// while it still holds. The result is the last time it held. Samples on the
// coarse grid that cannot hold (the margin to the penumbra edge cannot close
// in time at the rate bound) are skipped without being computed: the result
// is that of computing every one of them.
Transition FindTransition(TrackableObject& object, SunCursor& sun, double rateBound, double t0, double limit,
                          bool wantShadow, bool forward, double& result)
{
    const double direction = forward ? 1.0 : -1.0;
    bool atLimit = false;
    for (int64_t k = 0; k < 100000000; ++k) {
        double t = t0 + direction * static_cast<double>(k) * kEclipseCoarseStepDays;
        if (forward ? !(t <= limit) : !(t >= limit)) {
            // The last sample is the limit itself: a transition between the
            // last grid sample and the limit belongs to the window, wherever
            // the grid happened to start.
            if (atLimit || k == 0)
                return Transition::NotFound;
            atLimit = true;
            t = limit;
            k = static_cast<int64_t>(std::ceil(std::fabs(limit - t0) / kEclipseCoarseStepDays));
        }
        const StateSample s = StateAt(object, sun, t);
        if (s.state == kEclipseStateNone) {
            result = t; // where the state could not be computed
            return Transition::Failed;
        }
        if (InShadow(s.state) == wantShadow) {
            // Back towards t0 in fine steps while the condition holds: the
            // fine samples between the previous coarse sample (where it did
            // not hold) and t change once, so the last one that holds is
            // found by bisection over their indexes. Index hi does not hold:
            // it is the previous coarse sample or lies beyond t0.
            const double fineSteps = std::floor(std::fabs(t - t0) / kEclipseFineStepDays + 1e-9);
            int64_t hi = static_cast<int64_t>(
                std::min(std::round(kEclipseCoarseStepDays / kEclipseFineStepDays), fineSteps + 1.0));
            int64_t lo = 0;
            auto fine = [&](int64_t j) { return t - direction * static_cast<double>(j) * kEclipseFineStepDays; };
            const auto holds = [&](double time) {
                const StateSample f = StateAt(object, sun, time);
                return f.state != kEclipseStateNone && InShadow(f.state) == wantShadow;
            };
            while (hi - lo > 1) {
                const int64_t mid = lo + (hi - lo) / 2;
                if (holds(fine(mid)))
                    lo = mid;
                else
                    hi = mid;
            }
            // Between the two fine samples, to the edge grid.
            result = RefineEdge(fine(lo), fine(hi), holds);
            return Transition::Found;
        }
        if (rateBound > 0.0) {
            // Outside the shadow the margin is positive; inside, its negative
            // is the distance to the edge.
            const double distance = wantShadow ? s.marginRad : -s.marginRad;
            if (distance > 0.0) {
                const double safeDays = 0.8 * distance / rateBound / kSecondsPerDay;
                const double skip = std::floor(safeDays / kEclipseCoarseStepDays) - 1.0;
                if (skip >= 1.0)
                    k += static_cast<int64_t>(std::min(skip, 1e6));
            }
        }
    }
    return Transition::NotFound;
}

} // namespace

int EclipseStateAt(TrackableObject& object, const SunTrack& sun, double julianDate)
{
    double r[3], p[3];
    if (!object.GetPositionVelocity(julianDate, r, nullptr) || !sun.GetPosition(julianDate, p))
        return kEclipseStateNone;
    return ConicalShadowState(r, p);
}

int SatelliteEclipseState(TrackableObject& object, double julianDate)
{
    if (!dynamic_cast<Satellite*>(&object))
        return kEclipseStateNone;
    const std::shared_ptr<SunEphemeris> ephemeris = GetDefaultSunEphemeris();
    if (!ephemeris)
        return kEclipseStateNone;
    double r[3], p[3];
    if (!object.GetPositionVelocity(julianDate, r, nullptr) || !ephemeris->GetPosition(julianDate, p))
        return kEclipseStateNone;
    return ConicalShadowState(r, p);
}

// --- Eclipse search --------------------------------------------------------------

EclipseSearch SearchEclipse(TrackableObject& object, SunEphemeris& ephemeris, double start, double limit,
                            EclipseInformation& e, double& clearUntil)
{
    e = EclipseInformation{};
    e.searchStart = start;
    clearUntil = start;
    if (!std::isfinite(start) || !std::isfinite(limit))
        return EclipseSearch::Failed;
    if (auto* satellite = dynamic_cast<Satellite*>(&object); satellite && !satellite->EnsureSgp4Initialized())
        return EclipseSearch::Failed;
    SunCursor sun(ephemeris);
    const double rate = MarginRateBound(object);
    const StateSample first = StateAt(object, sun, start);
    if (first.state == kEclipseStateNone)
        return EclipseSearch::Failed;
    const auto failed = [](Transition t) {
        return t == Transition::Failed ? EclipseSearch::Failed : EclipseSearch::NotFound;
    };
    if (!InShadow(first.state)) {
        double entry = 0.0;
        const Transition in = FindTransition(object, sun, rate, start, limit, true, true, entry);
        if (in != Transition::Found) {
            // Sunlit up to the sample that failed: no eclipse begins before it.
            if (in == Transition::Failed)
                clearUntil = std::max(start, entry);
            return failed(in);
        }
        e.entry = entry;
        const Transition out =
            FindTransition(object, sun, rate, e.entry, e.entry + kEclipseMaximumLengthDays, false, true, e.exit);
        if (out != Transition::Found)
            return failed(out);
    } else {
        const Transition out =
            FindTransition(object, sun, rate, start, start + kEclipseMaximumLengthDays, false, true, e.exit);
        if (out != Transition::Found)
            return failed(out);
        const Transition in =
            FindTransition(object, sun, rate, start, start - kEclipseMaximumLengthDays, false, false, e.entry);
        if (in != Transition::Found)
            return failed(in);
        // The last sunlit grid point; the entry is the first one in shadow,
        // as a forward search gives it.
        e.entry = EdgeGridTime(EdgeGridIndex(e.entry) + 1);
    }
    e.valid = true;
    double umbraStart = -1.0, umbraEnd = -1.0;
    const auto inUmbra = [&](double time) { return StateAt(object, sun, time).state == kEclipseStateUmbra; };
    // The umbral part at the fine step from either end. Samples the umbra
    // cannot have reached (its margin cannot close in time at the rate
    // bound) are skipped, as the coarse scan skips them: the result is that
    // of computing every one.
    const auto scanForUmbra = [&](double from, double to, double direction) {
        for (int64_t j = 0; j < 1000000; ++j) {
            const double t = from + direction * static_cast<double>(j) * kEclipseFineStepDays;
            if (direction > 0.0 ? !(t <= to) : !(t >= to))
                break;
            const StateSample sample = StateAt(object, sun, t);
            if (sample.state == kEclipseStateUmbra)
                return j > 0 ? RefineEdge(t, t - direction * kEclipseFineStepDays, inUmbra) : t;
            if (rate > 0.0 && sample.state != kEclipseStateNone && sample.umbraMarginRad > 0.0) {
                const double safeDays = 0.8 * sample.umbraMarginRad / rate / kSecondsPerDay;
                const double skip = std::floor(safeDays / kEclipseFineStepDays) - 1.0;
                if (skip >= 1.0)
                    j += static_cast<int64_t>(std::min(skip, 1e6));
            }
        }
        return -1.0;
    };
    umbraStart = scanForUmbra(e.entry, e.exit, 1.0);
    if (umbraStart >= 0.0)
        umbraEnd = scanForUmbra(e.exit, e.entry, -1.0);
    if (umbraStart >= 0.0 && umbraEnd >= 0.0) {
        e.umbraStart = umbraStart;
        e.umbraEnd = umbraEnd;
    }
    return EclipseSearch::Found;
}

bool FindEclipse(TrackableObject& object, SunEphemeris& ephemeris, double start, double limit, EclipseInformation& e)
{
    double clearUntil = 0.0;
    return SearchEclipse(object, ephemeris, start, limit, e, clearUntil) == EclipseSearch::Found;
}

bool FindEclipse(TrackableObject& object, double start, double limit, EclipseInformation& e)
{
    const std::shared_ptr<SunEphemeris> ephemeris = GetDefaultSunEphemeris();
    if (!ephemeris) {
        e = EclipseInformation{};
        e.searchStart = start;
        return false;
    }
    return FindEclipse(object, *ephemeris, start, limit, e);
}

// --- The cache -------------------------------------------------------------------------

namespace {

// Steps 1 and 2 of both updates: reset on an earlier time or new elements,
// then drop the eclipses that ended before t.
bool ResetAndTrim(EclipsesInfoList& list, double t, TrackableObject& object)
{
    bool changed = false;
    if (t < list.start) {
        list.start = t;
        list.searchedUntil = 0.0;
        list.eclipses.clear();
        changed = true;
    }
    const MeanElements elements = object.GetMeanElements();
    if (!SameMeanElements(elements, list.elements)) {
        list.elements = elements;
        list.searchedUntil = 0.0;
        list.eclipses.clear();
        changed = true;
    }
    auto& eclipses = list.eclipses;
    const auto keep =
        std::find_if(eclipses.begin(), eclipses.end(), [&](const EclipseInformation& e) { return !(e.exit < t); });
    if (keep != eclipses.begin()) {
        eclipses.erase(eclipses.begin(), keep);
        changed = true;
    }
    return changed;
}

double ResumeAfter(const EclipseInformation& last)
{
    return last.exit + (last.exit - last.entry) / 2.0;
}

void Append(EclipsesInfoList& list, EclipseInformation e)
{
    if (!list.eclipses.empty())
        list.eclipses.back().sunlitAfter = e.entry - list.eclipses.back().exit;
    e.sunlitAfter = -1.0;
    list.eclipses.push_back(e);
}

// A bound on the work one count update may take.
size_t WantedByCount(int count)
{
    return static_cast<size_t>(std::clamp(count, 0, 10000));
}

// After the reset and trim: whether a count update must search. Each search
// looks a year past the last eclipse (or t). A search that found nothing is
// remembered in searchedUntil, so that a satellite that is never eclipsed is
// not searched again at every call: only once its year ahead is short of a
// month, and then from where it stopped.
bool CountSearchDue(const EclipsesInfoList& list, double t, int count)
{
    if (list.eclipses.size() >= WantedByCount(count))
        return false;
    const double base = list.eclipses.empty() ? t : ResumeAfter(list.eclipses.back());
    return !(list.searchedUntil > base &&
             base + kEclipseSearchAheadDays - list.searchedUntil < kEclipseSearchExtendDays);
}

} // namespace

bool UpdateEclipses(EclipsesInfoList& list, double t, TrackableObject& object, double spanDays, SunEphemeris& sun)
{
    bool changed = ResetAndTrim(list, t, object);
    // A bound on the work one call may take: at most a year ahead.
    const double end = t + std::min(spanDays, kMaximumSpanDays);
    if (!list.eclipses.empty() && !(end > list.eclipses.back().exit))
        return changed;
    // Resume where the last search stopped, but never inside the last
    // eclipse found (it may reach past that time) and never before t.
    double s;
    if (list.eclipses.empty())
        s = list.searchedUntil > 0.0 ? std::max(list.searchedUntil, t) : t;
    else
        s = std::max(list.searchedUntil, ResumeAfter(list.eclipses.back()));
    EclipseInformation e;
    double clearUntil = 0.0;
    // A search that failed (the satellite's or the Sun's position could not
    // be computed) proves nothing past where it failed: the next update
    // searches again from there.
    double searched = end;
    while (end > s) {
        const EclipseSearch found = SearchEclipse(object, sun, s, end, e, clearUntil);
        if (found == EclipseSearch::Failed)
            searched = std::min(end, clearUntil);
        if (found != EclipseSearch::Found)
            break;
        Append(list, e);
        const double next = ResumeAfter(e);
        if (!(next > s))
            break;
        s = next;
    }
    list.searchedUntil = searched;
    list.start = t;
    return true;
}

bool UpdateEclipsesByCount(EclipsesInfoList& list, double t, TrackableObject& object, int count, SunEphemeris& sun)
{
    bool changed = ResetAndTrim(list, t, object);
    if (!CountSearchDue(list, t, count))
        return changed;
    const size_t wanted = WantedByCount(count);
    double base = list.eclipses.empty() ? t : ResumeAfter(list.eclipses.back());
    double s = std::max(base, list.searchedUntil);
    EclipseInformation e;
    double clearUntil = 0.0;
    while (list.eclipses.size() < wanted) {
        const double limit = base + kEclipseSearchAheadDays;
        const EclipseSearch found = SearchEclipse(object, sun, s, limit, e, clearUntil);
        if (found != EclipseSearch::Found) {
            // "No eclipse within the year" only when the search got there; a
            // failed one is remembered up to where it failed, so the next
            // update searches again from there.
            list.searchedUntil = found == EclipseSearch::NotFound ? limit : std::max(s, std::min(limit, clearUntil));
            break;
        }
        Append(list, e);
        const double next = ResumeAfter(e);
        list.searchedUntil = next;
        if (!(next > s))
            break;
        base = s = next;
    }
    list.start = t;
    return true;
}

bool EclipsesByCountCurrent(const EclipsesInfoList& list, double t, const MeanElements& elements, int count)
{
    // The same steps as UpdateEclipsesByCount, without acting on them.
    if (!(t >= list.start) || !SameMeanElements(elements, list.elements))
        return false;
    if (!list.eclipses.empty() && list.eclipses.front().exit < t)
        return false;
    return !CountSearchDue(list, t, count);
}
