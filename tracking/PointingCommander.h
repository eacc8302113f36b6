#pragma once
// Sending pointing commands to the view's rotor plug-in: a planned move
// (TRACK, SLEW, PREPOSITION) and PARK, with the command status lines, the
// position memory and the rotor log. The worker calls it; the tracking lock
// is held only around the plug-in call.

#include "tracking/MovePlanner.h"
#include "tracking/TrackingSettings.h"

#include <string>
#include <vector>

class RotorHost;
class RotorLogWriter;

class PointingCommander {
public:
    PointingCommander(RotorHost& host, RotorLogWriter& log);

    // Settings and view name of the current update (the committed copy).
    void SetContext(const TrackingSettings& settings, std::string viewName);

    // Seconds to LOS as time remaining, the pass's maximum elevation. Julian dates.
    bool Track(const std::string& objectText, double time, double azimuth, double elevation,
               const PassSummary& summary);
    // To the AOS azimuth at the larger of AOS and preset elevation.
    bool Preposition(const std::string& objectText, double time, const PassSummary& summary);
    // The park position unless the antenna is there or it lies outside the limits.
    bool Park(bool withoutStatusLines = false);
    bool ParkOnExit() { return Park(true); }

    // True when a command was sent and accepted.
    bool PlanAndSendMove(const std::string& objectText, double timeRemainingSeconds, double azimuth,
                         double elevation, const PassSummary& summary, const std::string& reason);
    bool SendPosition(double commandedAzimuth, double commandedElevation, double azimuthWithoutOffsets,
                      double elevationWithoutOffsets, const std::string& reason, const std::string& objectText,
                      double maximumElevation, double timeRemainingSeconds, bool withoutStatusLines);

private:
    PlannerPositions Snapshot() const;
    // The last commanded angles, left as they are (no value) while the host
    // counts them stale.
    void CommandedPosition(double& azimuth, double& elevation) const;

    RotorHost& host_;
    RotorLogWriter& log_;
    TrackingSettings settings_;
    std::string viewName_;
    std::vector<MoveCharacterization> candidates_; // reserved once, reused by every move
};
