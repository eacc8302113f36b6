#include "tracking/PointingDecision.h"

#include "tracking/PointingCommander.h"
#include "tracking/TrackingClock.h"

#include "model/objects/TrackableObject.h"
#include "model/objects/PassPart.h"

#include <cmath>

PassSummary PassSummaryFrom(const PassInformation& pass)
{
    const PassPart part = ShownPassPart(pass);
    PassSummary summary;
    summary.clockwise = pass.azimuthIncreasing;
    // A pass known by one end is none here: the commands carry the time to
    // LOS and the highest elevation, and an object that never sets within
    // the search is followed by its elevation alone.
    summary.valid = part.Whole();
    summary.aos = part.aos;
    summary.los = part.los;
    summary.aosAzimuth = part.aosAzimuth;
    summary.losAzimuth = part.losAzimuth;
    summary.aosElevation = part.aosElevation;
    summary.losElevation = part.losElevation;
    summary.culmination = part.culminationTime;
    summary.maximumElevation = part.maxElevation;
    return summary;
}

bool PrepositionThrottle::Allow(double presetMinutes)
{
    double now = clock_.MonotonicSeconds();
    if (!std::isfinite(now))
        return false;
    if (hasLast_ && !((now - lastSeconds_) / 60.0 > presetMinutes * 0.25))
        return false;
    hasLast_ = true;
    lastSeconds_ = now;
    return true;
}

PointingAction DecidePointing(const TrackingSettings& s, const PointingInputs& in, PointingCommander& commander,
                              PrepositionThrottle& throttle)
{
    if (in.tracking && in.lookAngles && std::isfinite(in.time)) {
        if (in.hasPass) {
            const PassSummary& pass = in.pass;
            if (pass.valid && s.preset && in.time < pass.aos && in.time >= pass.aos - s.presetMinutes / 1440.0) {
                // Inside the window the update counts as handled, sent or not:
                // the antenna is not parked between prepositions.
                if (throttle.Allow(s.presetMinutes))
                    commander.Preposition(in.objectText, in.time, pass);
                return PointingAction::Preposition;
            }
            if (pass.valid && pass.aos <= in.time && in.time <= pass.los) {
                commander.Track(in.objectText, in.time, in.azimuth, in.elevation, pass);
                return PointingAction::Track;
            }
        } else if (in.elevation >= s.elevationMinimumDegrees) {
            // The summary carries no pass: 0 seconds remaining, maximum elevation 0.
            PassSummary none;
            none.aos = none.los = in.time;
            commander.Track(in.objectText, in.time, in.azimuth, in.elevation, none);
            return PointingAction::Track;
        }
    }
    if (s.parkWhenNotTracking) {
        commander.Park();
        return PointingAction::Park;
    }
    return PointingAction::None;
}
