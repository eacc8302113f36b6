#include "model/search/HorizonWalk.h"

#include "model/astro/Geometry.h"
#include "model/objects/Satellite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The Earth's rotation rate (rad/s), and GM (km^3/s^2) and J2 of WGS-72, for
// the motion bound below.
constexpr double kEarthRotationRadPerSec = 7.292115146706979e-5;
constexpr double kGmKm3PerSec2 = 398600.8;
constexpr double kJ2 = 1.082616e-3;

} // namespace

// A day is walked from sample to sample: each sample proves for how long the
// satellite certainly keeps to its side of the horizon, and the next sample
// is taken where that proof ends.
//
// Motion bound. In the Earth-fixed frame, turning at w about the z axis, the
// satellite's position r moves as r'' = n - 2 w x r', with
//   n = (w^2 - GM / |r|^3) r - w^2 z e_z + p,
// p what the propagator adds to a point mass (J2, Moon and Sun: under 1e-8
// km/s^2 at geosynchronous height, where gravity and the centrifugal term
// nearly cancel). The Coriolis term turns the velocity without changing the
// speed, so while |n| <= B the speed stays below V + B tau and r within
// V tau + B tau^2 / 2 of where it was; B bounds n over T = 1 hour when
//   B >= max |w^2 - GM / rho^3| (|r| + R) over | rho - |r| | <= R
//        + w^2 (|z| + R) + P,   R = V T + B T^2 / 2
// (at the first moment it did not, it still would). V is the propagator's
// Earth-fixed speed plus a slop s for its velocity, which is not quite the
// derivative of its position (1.4e-4 km/s apart at most over the test sets;
// s = 5e-4); P = 1e-7 km/s^2 plus ten times J2's acceleration.
//
// Jumps. The position of a near-equatorial deep-space set also jumps now and
// then (by up to 41 km over years of the test sets, months apart). Predicted
// with the sample's velocity v and its Coriolis turn, r(t + tau) - r(t) -
// v tau + w x v tau^2 of the continuous motion is at most D = s tau + w s
// tau^2 + B tau^2 / 2 + w (B + 2 w (V + B T)) tau^3 / 3; so a single jump
// within a step shows at the step's end as a miss m, the jump at most m + D.
// A step missing by more than D leaves the day to the crossing search.
//
// Horizon. The apparent horizon is the cone sin(elevation) = sin(h) (h < 0
// with refraction): the side is the sign of g = (r - o) . up - |r - o| sin h,
// range times (sin(elevation) - sin(h)). Within a step g moves towards 0 at
// most at the rate along v (when it does), plus k s (k = 1 + |sin h|), with
// a second derivative of at most k (B + 2 w Vmax) + |sin h| Vmax^2 / (range -
// R) (Vmax = V + B T), and a jump moves it by at most k 2 D. The step is the
// longest tau up to T whose sum of those (its reach) stays below |g|, or
// below a reserve kept for later days when they are asked about. A sample
// that proves less than 10 minutes, about the crossing search's own step,
// may be near a crossing and ends the walk; so the walk never takes more
// samples than a day of 10-minute steps.
//
// Later days: a satellite keeping pace with the Earth comes back to nearly the
// same Earth-fixed place one sidereal day later; what it moves in between
// (its drift, and the slow turn of its daily figure) is measured at 24 times
// of the day. Over j days the same time of day lies at most j S + A j^2 / 2
// away, S a quarter more than the largest daily shift measured and A = 3
// km/day^2 for the drift's change (the geostationary resonance changes a drift
// by at most about 0.0017 deg/day^2, 1.3 km/day^2). While that stays below
// the clearance, the least any step may move before reaching the horizon, no
// day can reach the horizon.
namespace {

constexpr double kWalkLongestStepSec = 3600.0;
constexpr double kWalkShortestStepSec = 600.0;
constexpr double kVelocitySlopKmPerSec = 5e-4;
// The distance from the horizon (km) from which a reserve for later days is
// considered.
constexpr double kReserveFromKm = 1000.0;
constexpr int kShiftPhases = 24;
constexpr double kShiftAllowance = 1.25;
constexpr double kDriftChangeKmPerDay2 = 3.0;

// The bound B on the acceleration but Coriolis's over kWalkLongestStepSec
// either side of a sample at `radius` from the centre and `z` from the
// equator plane moving at `speed` (slop included); 0 when none is found.
double AccelerationBound(double radius, double z, double speed)
{
    const double w2 = kEarthRotationRadPerSec * kEarthRotationRadPerSec;
    const double T = kWalkLongestStepSec;
    const auto bound = [&](double b) {
        const double R = speed * T + b * T * T / 2.0;
        const double lo = radius - R;
        const double hi = radius + R;
        if (!(lo > 0.5 * radius))
            return std::numeric_limits<double>::infinity();
        const double k = std::max(std::fabs(w2 - kGmKm3PerSec2 / (lo * lo * lo)),
                                  std::fabs(w2 - kGmKm3PerSec2 / (hi * hi * hi)));
        const double j2 = kJ2 * kGmKm3PerSec2 * kEquatorialRadiusKm * kEquatorialRadiusKm / (lo * lo * lo * lo);
        return k * hi + w2 * (std::fabs(z) + R) + 1e-7 + 10.0 * j2;
    };
    // The bound grows far more slowly than B (about 0.15 times as fast at
    // geosynchronous height), so iterating climbs to the fixed point.
    double b = bound(0.0);
    for (int i = 0; i < 4 && std::isfinite(b); ++i)
        b = bound(b);
    b *= 1.05;
    return bound(b) < b ? b : 0.0;
}

// The bounds of one step from a sample: D(tau) (Miss) and how far the
// distance to the horizon may shrink (Reach).
struct StepBounds {
    double b = 0.0;         // the acceleration bound but Coriolis's
    double vMax = 0.0;      // the speed bound over the step, slop included
    double toward = 0.0;    // the rate the distance to the horizon shrinks at
    double kappa = 1.0;     // 1 + |sin h|
    double curvature = 0.0; // bound of the distance's second derivative
    double Miss(double tau) const
    {
        const double w = kEarthRotationRadPerSec;
        const double s = kVelocitySlopKmPerSec;
        return s * tau + w * s * tau * tau + b * tau * tau / 2.0 + w * (b + 2.0 * w * vMax) * tau * tau * tau / 3.0;
    }
    double Reach(double tau) const
    {
        return (toward + kappa * kVelocitySlopKmPerSec) * tau + curvature * tau * tau / 2.0 +
               2.0 * kappa * Miss(tau);
    }
    // The longest step up to kWalkLongestStepSec whose reach stays within
    // `allowed` (reach grows with tau), to a second.
    double LongestStep(double allowed) const
    {
        if (Reach(kWalkLongestStepSec) <= allowed)
            return kWalkLongestStepSec;
        double lo = 0.0, hi = kWalkLongestStepSec;
        while (hi - lo > 1.0) {
            const double mid = (lo + hi) / 2.0;
            (Reach(mid) <= allowed ? lo : hi) = mid;
        }
        return lo;
    }
};

} // namespace

bool HorizonWalk::StaysOnOneSideOfHorizon(const GeodeticPosition& observer, double julianDate, bool refraction)
{
    return DaysOnOneSideOfHorizon(observer, julianDate, refraction, true, kSiderealDayDays) >= kSiderealDayDays;
}

double HorizonWalk::DaysOnOneSideOfHorizon(const GeodeticPosition& observer, double julianDate, bool refraction,
                                           bool forward, double maxDays, bool* above, double* sureDays)
{
    if (sureDays)
        *sureDays = 0.0;
    if (!(maxDays > 0.0) || !satellite_.EnsureSgp4Initialized())
        return 0.0;
    // Refraction lifts an orbit that cannot reach the observer geometrically
    // over the horizon all the same: then the samples decide.
    if (!refraction && !satellite_.OrbitReachesLatitude(observer)) {
        if (above)
            *above = false;
        return maxDays;
    }
    // The apparent horizon: refraction lifts everything below the horizon by
    // its value at 0 degrees, and raises the apparent elevation monotonically.
    const double horizonDeg = refraction ? -AtmosphericRefraction(0.0) : 0.0;
    const double sinHorizon = std::sin(horizonDeg * kDegreesToRadians);
    const ObserverFrame frame(observer);
    const double* observerKm = frame.earthFixedKm;
    const double up[3] = {frame.cosLatitude * frame.cosLongitude, frame.cosLatitude * frame.sinLongitude,
                          frame.sinLatitude};
    // The day in increasing time: the resonance integration of deep-space
    // orbits carries on from its last time.
    const double dayStart = forward ? julianDate : julianDate - kSiderealDayDays;
    const double dayEnd = dayStart + kSiderealDayDays;
    const bool laterDays = maxDays > kSiderealDayDays;
    Sgp4Propagator& propagator = satellite_.GetPropagator();
    const auto minutesAt = [&propagator](double t) { return propagator.MinutesSinceEpochLocked(t); };
    int side = 0;
    double clearanceKm = std::numeric_limits<double>::infinity();
    // Whole days j after the one sampled with j S + A j^2 / 2 below the
    // clearance, S from the largest shift measured.
    const auto wholeDaysAfter = [&clearanceKm](double largestShift) {
        const double shift = kShiftAllowance * largestShift;
        const double a = kDriftChangeKmPerDay2;
        return std::floor((std::sqrt(shift * shift + 2.0 * a * clearanceKm) - shift) / a);
    };
    double firstKm[3] = {0.0, 0.0, 0.0};
    double largestShiftKm = 0.0;
    // The walk is proven to keep its side up to this time.
    double sureUntil = dayStart;
    const bool clear = propagator.WithInitialisedState([&] {
        double t = dayStart;
        double previousKm[3], previousVelocity[3];
        double stepSec = 0.0;
        StepBounds previous{};
        // Later days need a clearance of at least S + A / 2, S at least the
        // shift of the day's first time. When the first sample lies far from
        // the horizon the day's end is sampled at once, and when the first
        // sample lies twice that clearance away, the steps keep that much
        // (and at least half of each sample's distance) in reserve while
        // every sample so far could. Nearer, the day most likely comes closer
        // still somewhere, and the reserve would only shorten the steps.
        double endKm[3];
        bool haveEnd = false;
        bool reserving = false;
        double oneMoreDayKm = 0.0;
        for (int samples = 0;; ++samples) {
            double temeKm[3], temeKmPerSec[3], ecefKm[3], velocityKmPerSec[3];
            if (haveEnd && !(t < dayEnd)) {
                std::memcpy(ecefKm, endKm, sizeof ecefKm);
            } else {
                if (!propagator.PropagateLocked(minutesAt(t), temeKm, temeKmPerSec))
                    return false;
                // Earth-fixed position and velocity: v_ef = R v_teme - w x r_ef.
                TemeToEarthFixed(t, temeKm, ecefKm, temeKmPerSec, velocityKmPerSec);
                velocityKmPerSec[0] += kEarthRotationRadPerSec * ecefKm[1];
                velocityKmPerSec[1] -= kEarthRotationRadPerSec * ecefKm[0];
            }
            if (samples > 0) {
                // A step whose end the motion bound cannot explain jumped.
                const double w = kEarthRotationRadPerSec * stepSec * stepSec;
                const double miss = std::hypot(
                    ecefKm[0] - previousKm[0] - previousVelocity[0] * stepSec - w * previousVelocity[1],
                    ecefKm[1] - previousKm[1] - previousVelocity[1] * stepSec + w * previousVelocity[0],
                    ecefKm[2] - previousKm[2] - previousVelocity[2] * stepSec);
                if (!(miss <= previous.Miss(stepSec)))
                    return false;
            }
            // g = (r - o) . up - |r - o| sin h: range times (sin(elevation)
            // - sin h), whose sign is the side of the apparent horizon.
            const double lineKm[3] = {ecefKm[0] - observerKm[0], ecefKm[1] - observerKm[1],
                                      ecefKm[2] - observerKm[2]};
            const double range = std::hypot(lineKm[0], lineKm[1], lineKm[2]);
            const double beyond = lineKm[0] * up[0] + lineKm[1] * up[1] + lineKm[2] * up[2] - range * sinHorizon;
            const int here = beyond > 0.0 ? 1 : (beyond < 0.0 ? -1 : 0);
            if (here == 0 || (side != 0 && here != side))
                return false;
            side = here;
            sureUntil = t;
            if (samples == 0)
                std::memcpy(firstKm, ecefKm, sizeof ecefKm);
            if (!(t < dayEnd)) {
                // The same time one day on (before, going backward).
                largestShiftKm = std::hypot(ecefKm[0] - firstKm[0], ecefKm[1] - firstKm[1], ecefKm[2] - firstKm[2]);
                return true;
            }
            const double speed = std::hypot(velocityKmPerSec[0], velocityKmPerSec[1], velocityKmPerSec[2]);
            StepBounds bounds;
            bounds.b = AccelerationBound(std::hypot(ecefKm[0], ecefKm[1], ecefKm[2]), ecefKm[2],
                                         speed + kVelocitySlopKmPerSec);
            if (!(bounds.b > 0.0))
                return false;
            bounds.vMax = speed + kVelocitySlopKmPerSec + bounds.b * kWalkLongestStepSec;
            const double nearest = range - (speed + kVelocitySlopKmPerSec) * kWalkLongestStepSec -
                                   bounds.b * kWalkLongestStepSec * kWalkLongestStepSec / 2.0;
            if (!(nearest > 0.0))
                return false;
            // |g| and its rate along the velocity.
            const double g = std::fabs(beyond);
            const double rate = velocityKmPerSec[0] * up[0] + velocityKmPerSec[1] * up[1] +
                                velocityKmPerSec[2] * up[2] -
                                sinHorizon *
                                    (velocityKmPerSec[0] * lineKm[0] + velocityKmPerSec[1] * lineKm[1] +
                                     velocityKmPerSec[2] * lineKm[2]) /
                                    range;
            bounds.toward = std::max(0.0, side > 0 ? -rate : rate);
            bounds.kappa = 1.0 + std::fabs(sinHorizon);
            bounds.curvature = bounds.kappa * (bounds.b + 2.0 * kEarthRotationRadPerSec * bounds.vMax) +
                               std::fabs(sinHorizon) * bounds.vMax * bounds.vMax / nearest;
            double longest = 0.0;
            if (samples == 0 && laterDays && g >= kReserveFromKm) {
                double endTemeKm[3];
                if (!propagator.PropagateLocked(minutesAt(dayEnd), endTemeKm, nullptr))
                    return false;
                TemeToEarthFixed(dayEnd, endTemeKm, endKm);
                haveEnd = true;
                oneMoreDayKm =
                    kShiftAllowance * std::hypot(endKm[0] - firstKm[0], endKm[1] - firstKm[1], endKm[2] - firstKm[2]) +
                    kDriftChangeKmPerDay2 / 2.0;
                reserving = g >= 2.0 * bounds.kappa * oneMoreDayKm;
            }
            if (reserving) {
                longest = bounds.LongestStep(g - std::max(bounds.kappa * oneMoreDayKm, g / 2.0));
                reserving = longest >= kWalkShortestStepSec;
            }
            if (!reserving)
                longest = bounds.LongestStep(g);
            if (!(longest >= kWalkShortestStepSec))
                return false;
            stepSec = std::min(longest, (dayEnd - t) * 86400.0);
            clearanceKm = std::min(clearanceKm, (g - bounds.Reach(stepSec)) / bounds.kappa);
            std::memcpy(previousKm, ecefKm, sizeof ecefKm);
            std::memcpy(previousVelocity, velocityKmPerSec, sizeof velocityKmPerSec);
            previous = bounds;
            // The last step lands on the day's end exactly.
            t = stepSec < (dayEnd - t) * 86400.0 ? t + stepSec / 86400.0 : dayEnd;
        }
    });
    if (!clear) {
        if (sureDays && forward)
            *sureDays = std::max(0.0, sureUntil - dayStart);
        return 0.0;
    }
    if (above)
        *above = side > 0;
    if (!laterDays)
        return maxDays;
    // The other times of the day can only raise the largest shift, and fewer
    // days follow from a larger one: when the first already allows none, they
    // are not sampled.
    if (wholeDaysAfter(largestShiftKm) >= 1.0) {
        const double hourDays = kSiderealDayDays / kShiftPhases;
        const double shiftDays = forward ? kSiderealDayDays : -kSiderealDayDays;
        const bool measured = propagator.WithInitialisedState([&] {
            for (int j = 1; j < kShiftPhases; ++j) {
                const double t = dayStart + j * hourDays;
                double temeKm[3], ecefKm[3], laterKm[3];
                if (!propagator.PropagateLocked(minutesAt(t), temeKm, nullptr))
                    return false;
                TemeToEarthFixed(t, temeKm, ecefKm);
                if (!propagator.PropagateLocked(minutesAt(t + shiftDays), temeKm, nullptr))
                    return false;
                TemeToEarthFixed(t + shiftDays, temeKm, laterKm);
                largestShiftKm = std::max(largestShiftKm, std::hypot(laterKm[0] - ecefKm[0], laterKm[1] - ecefKm[1],
                                                                     laterKm[2] - ecefKm[2]));
            }
            return true;
        });
        if (!measured)
            return kSiderealDayDays;
    }
    const double days = wholeDaysAfter(largestShiftKm);
    if (!std::isfinite(days))
        return kSiderealDayDays;
    return std::min(maxDays, kSiderealDayDays * (1.0 + std::max(0.0, days)));
}
