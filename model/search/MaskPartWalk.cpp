#include "model/search/MaskPartWalk.h"

#include "model/core/IntegerRegion.h"
#include "model/objects/Satellite.h"
#include "model/observers/HorizonMask.h"
#include "model/observers/HorizonMaskFloor.h"
#include "model/search/SkySample.h"

#include <algorithm>
#include <cmath>

namespace {

// A satellite sample that cannot be computed proves nothing: the walk goes
// on a minute later.
constexpr long long kUnknownStepSeconds = 60;
// The second-order bound needs the elevation's cosine well away from 0.
constexpr double kSteepestRad = 85.0 * kDegreesToRadians;

} // namespace

struct MaskPartWalk::State : SkySample {
    bool valid = false; // the sample and its motion are known
};

MaskPartWalk::MaskPartWalk(TrackableObject& object, Satellite* satellite, const ObserverFrame& frame,
                           bool refraction, const IntegerRegion& region, const HorizonMaskFloor& floor,
                           std::function<void(double, const Sample&)> onSample)
    : object_(object), satellite_(satellite), frame_(frame), refraction_(refraction), region_(region),
      floor_(floor), onSample_(std::move(onSample)),
      observerRadiusKm_(std::hypot(frame.earthFixedKm[0], frame.earthFixedKm[1], frame.earthFixedKm[2]))
{
}

bool MaskPartWalk::Visible(const Sample& s) const
{
    return s.computed && s.elevation >= 0.0 && !HorizonMask::RegionHolds(region_, s.elevation, s.azimuth);
}

MaskPartWalk::Sample MaskPartWalk::Take(double t, State* state)
{
    Sample s;
    if (state) {
        s.computed = SampleSky(*satellite_, t, frame_, refraction_, *state);
        s.elevation = state->elevation;
        s.azimuth = state->azimuth;
        state->valid = s.computed && state->motionKnown;
    } else {
        s.computed = object_.GetLookAnglesFrom(t, frame_, s.elevation, s.azimuth, refraction_);
    }
    onSample_(t, s);
    return s;
}

// From a hidden sample the line of sight turns by at most V tau / range_min
// in tau seconds (V the Earth-fixed speed bound, range_min the nearest the
// track can come), and its direction's second derivative is at most S = A /
// range_min + 3 (V / range_min)^2 (A the acceleration bound). So the
// elevation climbs by at most the turn, or by e' tau + E tau^2 / 2 (E the
// bend bound, SkyMotion.h), and the azimuth keeps within az' tau + Z tau^2 /
// 2 of where it was, Z = S / cos e + 2 (V / range_min)^2 / cos^2 e, or within
// what the turn allows. Refraction raises the elevation by less the higher
// it is, so the apparent elevation climbs by no more. While the climb stays
// under the margin from the sample to the mask's floor over the columns the
// azimuth can reach, no direction on the way is above the mask. The bounds
// are taken over a cap on the step: a step proven up to its cap tries a
// longer cap, one far short of it a shorter cap's tighter bounds.
long long MaskPartWalk::ProvenSeconds(const State& state, long long remaining, double direction)
{
    const double slop = sky_motion::kVelocitySlopKmPerSec / state.range;
    const auto provenWithin = [&](long long cap) -> long long {
        const double seconds = static_cast<double>(cap);
        sky_motion::OrbitEnvelope::Bounds bounds;
        if (!state.orbit.Within(seconds, bounds))
            return 0;
        const double nearest =
            std::max(state.range - bounds.speed * seconds, bounds.radiusLo - observerRadiusKm_);
        if (!(nearest > 0.0))
            return 0;
        const double turn = bounds.speed * seconds / nearest;
        const double steepest = std::fabs(state.geometric) + turn;
        // The azimuths reachable, in degrees either side of the sample's.
        double before = 180.0, after = 180.0;
        const double cosElevation = std::cos(state.geometric);
        if (turn < M_PI / 2.0 && std::sin(turn) < cosElevation)
            before = after = std::asin(std::sin(turn) / cosElevation) * kRadiansToDegrees;
        if (steepest < kSteepestRad) {
            const double angular = bounds.speed / nearest;
            const double cosSteepest = std::cos(steepest);
            const double curve = (bounds.acceleration / nearest + 3.0 * angular * angular) / cosSteepest +
                                 2.0 * angular * angular / (cosSteepest * cosSteepest);
            const double drift = direction * state.azimuthRate * seconds;
            const double spread = slop * seconds / cosSteepest + curve * seconds * seconds / 2.0;
            before = std::min(before, (std::max(0.0, -drift) + spread) * kRadiansToDegrees);
            after = std::min(after, (std::max(0.0, drift) + spread) * kRadiansToDegrees);
        }
        int32_t first = 0, last = 2 * HorizonMask::kPlaneWidth;
        if (before < 180.0 && after < 180.0) {
            const int32_t column = HorizonMask::AzimuthColumn(state.azimuth);
            first = column - static_cast<int32_t>(std::ceil(before * 60.0)) - 1;
            last = column + static_cast<int32_t>(std::ceil(after * 60.0)) + 1;
        }
        const double lineDeg = std::max(0.0, (floor_.Lowest(first, last) - 0.5) / 60.0);
        const double margin = (lineDeg - state.elevation) * kDegreesToRadians;
        if (!(margin > 0.0))
            return 0;
        double proven = margin * nearest / bounds.speed;
        if (steepest < kSteepestRad) {
            const double rate = direction * state.elevationRate + slop;
            const double bend = sky_motion::ElevationBend(bounds.speed, bounds.acceleration, nearest, steepest,
                                                          seconds, std::fabs(state.elevationRate) + slop);
            if (bend > 0.0 && std::isfinite(bend))
                proven = std::max(proven, (std::sqrt(rate * rate + 2.0 * bend * margin) - rate) / bend);
        }
        if (!(proven > 0.0))
            return 0;
        if (proven > seconds)
            return cap;
        // Strictly below the margin: short of the root itself.
        return static_cast<long long>(std::floor(proven * (1.0 - 1e-12)));
    };
    long long cap = std::clamp<long long>(lastProven_ > 0 ? 2 * lastProven_ : 60, 2, std::max<long long>(2, remaining));
    long long proven = 0;
    for (int round = 0; round < 5; ++round) {
        const long long within = provenWithin(cap);
        proven = std::max(proven, within);
        long long next = cap;
        if (within >= cap)
            next = std::min(remaining, cap * 4); // a longer cap may prove more
        else if (2 * within < cap)
            next = std::max<long long>(2, within > 0 ? within + within / 2 : cap / 8); // tighter bounds
        if (next == cap || (next < cap && next <= proven))
            break;
        cap = next;
    }
    lastProven_ = proven;
    return proven;
}

MaskPartWalk::Edge MaskPartWalk::Walk(double from, double to, double fixedStepDays)
{
    Edge edge;
    const double direction = to >= from ? 1.0 : -1.0;
    // Grid points 0..whole lie from `from` to `to`; `to` itself is the last.
    const long long whole = static_cast<long long>(std::floor(std::fabs(to - from) / kSecondDays));
    const long long last = from + direction * static_cast<double>(whole) * kSecondDays == to ? whole : whole + 1;
    const auto timeAt = [&](long long k) {
        return k > whole ? to : from + direction * static_cast<double>(k) * kSecondDays;
    };
    State state;
    State* const motion = satellite_ ? &state : nullptr;
    const long long fixedSeconds =
        std::max<long long>(1, static_cast<long long>(std::floor(fixedStepDays / kSecondDays)));
    lastProven_ = 0;

    long long k = 0;
    Sample hidden = Take(from, motion);
    if (Visible(hidden)) {
        edge.found = true;
        edge.visible = from;
        edge.atStart = true;
        return edge;
    }
    while (k < last) {
        long long step = 1;
        if (!motion)
            step = fixedSeconds;
        else if (!state.valid)
            step = kUnknownStepSeconds;
        else
            step = std::max<long long>(1, ProvenSeconds(state, last - k, direction));
        step = std::min(step, last - k);
        const long long next = k + step;
        Sample sample = Take(timeAt(next), motion);
        if (Visible(sample)) {
            // After a step of more than a second the first visible second
            // may lie before the sample: walked to from the hidden one.
            long long visibleAt = next;
            for (long long j = k + 1; step > 1 && j < next; ++j) {
                Sample between = Take(timeAt(j), motion);
                if (Visible(between)) {
                    visibleAt = j;
                    break;
                }
                k = j;
                hidden = between;
            }
            edge.found = true;
            edge.visible = timeAt(visibleAt);
            edge.hidden = timeAt(k);
            edge.hiddenSample = hidden;
            return edge;
        }
        k = next;
        hidden = sample;
    }
    return edge;
}
