#pragma once
// Turning a wanted direction into a rotator command: every equivalent rotator
// position around the travel (direct and, past the zenith, flipped), the
// offsets, the clamp to the limits, the choice of one candidate and whether a
// TRACK is worth sending. Plain functions over the committed settings and a
// snapshot of the position memory, so the worker calls them outside any lock.

#include "tracking/RotorHost.h"
#include "tracking/TrackingSettings.h"

#include <string>
#include <vector>

// One half of the engine's pass information: the pass the antenna follows.
struct PassSummary {
    bool valid = false;
    bool clockwise = false; // the azimuth increases at the start of the pass
    double aos = 0;         // Julian dates
    double los = 0;
    double aosAzimuth = 0; // degrees
    double losAzimuth = 0;
    double aosElevation = 0;
    double losElevation = 0;
    double culmination = 0;
    double maximumElevation = 0;
};

// One candidate rotator position.
struct MoveCharacterization {
    double pointingError = 0; // radians between the clamped command and the wanted direction
    double travel = 0;        // degrees of axis movement from the last command
    double commandedAzimuth = 0;
    double commandedElevation = 0;
    double azimuthWithoutOffsets = 0;
    double elevationWithoutOffsets = 0;
    double candidateAzimuth = 0; // may lie outside 0 to 360
    double candidateElevation = 0; // above 90 for flipped candidates
    bool crossesStop = false; // following the pass from here would run into an azimuth limit
};

// The position memory as the planner reads it; kNoAntennaPosition (-1800)
// for no value.
struct PlannerPositions {
    double lastAzimuth;
    double lastElevation;
    double previousTargetAzimuth;
    double previousTargetElevation;
};

// Pointing errors closer than this (radians) count as equal: a direct and a
// flipped candidate for the same direction differ only by rounding.
inline constexpr double kPointingErrorTolerance = 1e-6;

// Fills one candidate (c, e) for the wanted direction (A, E). `flipped` says
// the candidate points past the zenith, so the rotator follows the pass with
// azimuths turned by 180 degrees.
MoveCharacterization EvaluateMoveCandidate(const TrackingSettings& settings, const PlannerPositions& positions,
                                           const PassSummary& summary, double candidateAzimuth,
                                           double candidateElevation, double wantedAzimuth,
                                           double wantedElevation, bool flipped);

// Every candidate for (azimuth, elevation) in generation order; `candidates`
// is cleared first and keeps its capacity.
void GenerateMoveCandidates(const TrackingSettings& settings, const PlannerPositions& positions,
                            const PassSummary& summary, double azimuth, double elevation,
                            std::vector<MoveCharacterization>& candidates);

// The index of the chosen candidate, or -1: the smallest pointing error, then
// (with a valid pass) those that do not run into a stop, then the smallest
// travel; when every one left runs into a stop, travel still picks one.
int ChooseMoveCandidate(const std::vector<MoveCharacterization>& candidates);

struct PlannedMove {
    bool send = false;
    std::string reason; // "TRACK" may have become "SLEW"
    MoveCharacterization chosen;
};

// Plans one move: the candidate and the command's reason. A TRACK within the
// deadbands of the last command is not sent; a large step becomes a SLEW.
// Non-finite wanted angles send nothing. `scratch` is the candidate list,
// reserved by the caller once.
PlannedMove PlanMove(const TrackingSettings& settings, const PlannerPositions& positions,
                     const PassSummary& summary, double azimuth, double elevation, const std::string& reason,
                     std::vector<MoveCharacterization>& scratch);

// "%2.1f" of a commanded angle, "---" for no value.
std::string FormatCommandedAngle(double degrees);
