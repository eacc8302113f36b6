#include "tracking/PointingDecision.h"

#include "tracking/PointingCommander.h"
#include "tracking/TrackingClock.h"

#include "model/objects/TrackableObject.h"

#include <cmath>

PassSummary PassSummaryFrom(const PassInformation& pass)
{
    PassSummary summary;
    summary.clockwise = pass.azimuthIncreasing;
    if (pass.aboveMask) {
        summary.valid = true;
        summary.aos = pass.maskAosTime;
        summary.los = pass.maskLosTime;
        summary.aosAzimuth = pass.maskAosAzimuth;
        summary.losAzimuth = pass.maskLosAzimuth;
        summary.aosElevation = pass.maskAosElevation;
        summary.losElevation = pass.maskLosElevation;
        summary.culmination = pass.maskCulminationTime;
        summary.maximumElevation = pass.maskCulminationElevation;
    } else {
        summary.valid = pass.found;
        summary.aos = pass.aosTime;
        summary.los = pass.losTime;
        summary.aosAzimuth = pass.aosAzimuth;
        summary.losAzimuth = pass.losAzimuth;
        summary.culmination = pass.culminationTime;
        summary.maximumElevation = pass.culminationElevation;
    }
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
