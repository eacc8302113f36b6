/*
 * Turns a wanted direction, a coming pass or a park request into one SetPosition call on the
 * attached plug-in. Tracking and prepositioning pass through the planner, which picks the
 * candidate and may hold the move back; parking goes straight to the send step. Accepted angles go
 * into the host's position memory, and the next plan measures its deadband and travel from them.
 * SetContext has to run before the first command, since limits, offsets, park position and log
 * choice come from the copy it keeps.
 */
#include "tracking/PointingCommander.h"

#include "tracking/RotorHost.h"
#include "tracking/RotorLog.h"
#include "tracking/TrackingSink.h"

#include "plugins/common/PluginText.h"

#include "model/core/StringTable.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

bool HasValue(double degrees) { return std::isfinite(degrees) && degrees != kNoAntennaPosition; }

} // namespace

PointingCommander::PointingCommander(RotorHost& host, RotorLogWriter& log) : host_(host), log_(log)
{
    // The planner adds three candidates for each turn it looks at: limits of 0 and 360 give turns
    // -1 to 2, so 12 entries, well within this room.
    candidates_.reserve(64);
}

void PointingCommander::SetContext(const TrackingSettings& settings, std::string viewName)
{
    settings_ = settings;
    viewName_ = std::move(viewName);
}

// Only the commanded angles drop out when stale. The previous target stays, so a renewed command
// still gets its direction-dependent offsets.
PlannerPositions PointingCommander::Snapshot() const
{
    double azimuth = kNoAntennaPosition;
    double elevation = kNoAntennaPosition;
    CommandedPosition(azimuth, elevation);
    const AntennaPositionMemory& m = host_.Positions();
    return {azimuth, elevation, m.previousTargetAzimuth.load(), m.previousTargetElevation.load()};
}

void PointingCommander::CommandedPosition(double& azimuth, double& elevation) const
{
    // After a silence the antenna may stand anywhere: point it again.
    if (host_.CommandedPositionStale())
        return;
    const AntennaPositionMemory& m = host_.Positions();
    azimuth = m.commandedAzimuth.load();
    elevation = m.commandedElevation.load();
}

bool PointingCommander::Track(const std::string& objectText, double time, double azimuth, double elevation,
                              const PassSummary& summary)
{
    // Julian dates count days, so 0.005 day before LOS becomes 432 seconds.
    return PlanAndSendMove(objectText, (summary.los - time) * 86400.0, azimuth, elevation, summary, "TRACK");
}

bool PointingCommander::Preposition(const std::string& objectText, double time, const PassSummary& summary)
{
    double elevation = std::max(summary.aosElevation, settings_.presetElevationDegrees);
    return PlanAndSendMove(objectText, (time - summary.aos) * 86400.0, summary.aosAzimuth, elevation, summary,
                           "PREPOSITION");
}

bool PointingCommander::Park(bool withoutStatusLines)
{
    double lastAz = kNoAntennaPosition;
    double lastEl = kNoAntennaPosition;
    CommandedPosition(lastAz, lastEl);
    const TrackingSettings& s = settings_;
    // Whole turns are ignored: a last command of 360 with a park azimuth of 0 counts as parked. A
    // stale or missing command has no value here, so this test does not hold the park command
    // back.
    if (HasValue(lastAz) && HasValue(lastEl) && std::fmod(lastAz - s.parkAzimuthDegrees, 360.0) == 0 &&
        std::fmod(lastEl - s.parkElevationDegrees, 360.0) == 0)
        return false;
    // Written as negations so a NaN park position is never sent.
    if (!(s.parkElevationDegrees >= s.elevationMinimumDegrees && s.parkElevationDegrees <= s.elevationMaximumDegrees &&
          s.parkAzimuthDegrees >= s.azimuthMinimumDegrees && s.parkAzimuthDegrees <= s.azimuthMaximumDegrees))
        return false;
    // Parking adds no offsets, so both pairs of angles are the same.
    return SendPosition(s.parkAzimuthDegrees, s.parkElevationDegrees, s.parkAzimuthDegrees, s.parkElevationDegrees,
                        "PARK", std::string(), 0, 0, withoutStatusLines);
}

bool PointingCommander::PlanAndSendMove(const std::string& objectText, double timeRemainingSeconds, double azimuth,
                                        double elevation, const PassSummary& summary, const std::string& reason)
{
    PlannedMove move = PlanMove(settings_, Snapshot(), summary, azimuth, elevation, reason, candidates_);
    if (!move.send)
        return false;
    // Kept also when the command fails, so the direction-dependent offsets
    // follow the new target.
    AntennaPositionMemory& m = host_.Positions();
    // These are the candidate's angles before offsets and clamp, because the next plan compares
    // its own unshifted candidates with them to find the direction of movement.
    m.previousTargetAzimuth.store(move.chosen.candidateAzimuth);
    m.previousTargetElevation.store(move.chosen.candidateElevation);
    double maximumElevation = summary.valid ? summary.maximumElevation : 0;
    // The plug-in gets 0 in place of a NaN or infinite time.
    if (!std::isfinite(timeRemainingSeconds))
        timeRemainingSeconds = 0;
    return SendPosition(move.chosen.commandedAzimuth, move.chosen.commandedElevation, move.chosen.azimuthWithoutOffsets,
                        move.chosen.elevationWithoutOffsets, move.reason, objectText, maximumElevation,
                        timeRemainingSeconds, false);
}

bool PointingCommander::SendPosition(double commandedAzimuth, double commandedElevation, double azimuthWithoutOffsets,
                                     double elevationWithoutOffsets, const std::string& reason,
                                     const std::string& objectText, double maximumElevation,
                                     double timeRemainingSeconds, bool withoutStatusLines)
{
    // This reference keeps the plug-in alive through the call even if the host detaches it
    // meanwhile.
    ComPtr<IRotorControl> plugin = host_.Plugin();
    if (!plugin)
        return false;
    BSTR reasonText = BstrFromUtf8(reason);
    if (!reasonText)
        return false;
    // Posted ahead of the call, so the lines show what was asked for even when the plug-in then
    // refuses it.
    if (!withoutStatusLines)
        host_.Sink().PostCommandText(
            FormatStringId(IDS_TRACKING_COMMAND_AZIMUTH, FormatCommandedAngle(commandedAzimuth).c_str()),
            FormatStringId(IDS_TRACKING_COMMAND_ELEVATION, FormatCommandedAngle(commandedElevation).c_str()));
    HRESULT result;
    {
        // The mutex is recursive, so a thread already inside a decision can pass here.
        std::lock_guard<std::recursive_mutex> hold(host_.TrackingLock());
        result = plugin->SetPosition(commandedAzimuth, commandedElevation, reasonText, timeRemainingSeconds,
                                     maximumElevation);
    }
    SysFreeString(reasonText);
    // Any code but S_OK counts as not accepted, S_FALSE included.
    if (result != S_OK) {
        // A controller that cannot be reached is said once, not dropped.
        host_.NoticeCommandFailure(result);
        return false;
    }
    // Reached only after acceptance. A refused TRACK leaves the old angles, so the next deadband
    // test does not start from a position the rotor did not take.
    AntennaPositionMemory& m = host_.Positions();
    m.commandedAzimuth.store(commandedAzimuth);
    m.commandedElevation.store(commandedElevation);
    m.commandedAzimuthWithoutOffsets.store(azimuthWithoutOffsets);
    m.commandedElevationWithoutOffsets.store(elevationWithoutOffsets);
    host_.NoticeCommandTaken();
    if (settings_.logToFile && !settings_.logFileName.empty()) {
        // With a candidate of 120 and an offset of 2 the command is 122; a nonzero setting logs
        // 120 instead.
        bool plain = settings_.logWithoutOffsets != 0;
        log_.WriteLine(settings_.logFileName,
                       RotorLogCommandFields(plain ? azimuthWithoutOffsets : commandedAzimuth,
                                             plain ? elevationWithoutOffsets : commandedElevation, reason,
                                             objectText, viewName_));
    }
    return true;
}
