#include "tracking/MovePlanner.h"

#include "model/astro/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

constexpr double kLargest = std::numeric_limits<double>::max();
constexpr double kDegrees = 3.14159265358979323846 / 180.0;

// A non-finite value read back from a plug-in counts as no value.
bool HasValue(double degrees) { return std::isfinite(degrees) && degrees != kNoAntennaPosition; }

double PositiveRemainder(double x) {
    double r = std::fmod(x, 360.0);
    return r < 0 ? r + 360.0 : r;
}
// The largest equivalent of x (modulo 360) not above c, and the smallest not below it.
double UnwrapAtMost(double x, double c) { return c - PositiveRemainder(c - x); }
double UnwrapAtLeast(double x, double c) { return c + PositiveRemainder(x - c); }

bool CrossesStop(const TrackingSettings& s, const PassSummary& summary, double c, bool flipped) {
    double aos = summary.aosAzimuth + (flipped ? 180.0 : 0.0);
    double los = summary.losAzimuth + (flipped ? 180.0 : 0.0);
    if (!std::isfinite(aos) || !std::isfinite(los) || !std::isfinite(c))
        return false;
    if (summary.clockwise)
        return UnwrapAtMost(aos, c) < s.azimuthMaximumDegrees && UnwrapAtLeast(los, c) > s.azimuthMaximumDegrees;
    return UnwrapAtLeast(aos, c) > s.azimuthMinimumDegrees && UnwrapAtMost(los, c) < s.azimuthMinimumDegrees;
}

// A commanded angle beyond a limit stops at it; the angle without offsets
// becomes the limit less the offset, so the two still differ by the offset.
void ClampToTravel(double& commanded, double& withoutOffsets, double minimum, double maximum, double offset) {
    if (commanded < minimum) {
        commanded = minimum;
        withoutOffsets = minimum - offset;
    } else if (commanded > maximum) {
        commanded = maximum;
        withoutOffsets = maximum - offset;
    }
}

} // namespace

MoveCharacterization EvaluateMoveCandidate(const TrackingSettings& s, const PlannerPositions& p,
                                           const PassSummary& summary, double c, double e, double wantedAzimuth,
                                           double wantedElevation, bool flipped) {
    MoveCharacterization m;
    m.pointingError = kLargest;
    m.travel = kLargest;
    m.commandedAzimuth = m.azimuthWithoutOffsets = m.candidateAzimuth = c;
    m.commandedElevation = m.elevationWithoutOffsets = m.candidateElevation = e;
    double oaz = s.azimuthOffsetDegrees;
    double oel = s.elevationOffsetDegrees;
    if (HasValue(p.previousTargetAzimuth) && HasValue(p.previousTargetElevation)) {
        if (c > p.previousTargetAzimuth)
            oaz += s.azimuthOffsetClockwiseDegrees;
        else if (c < p.previousTargetAzimuth)
            oaz += s.azimuthOffsetCounterClockwiseDegrees;
        if (e > p.previousTargetElevation)
            oel += s.elevationOffsetAscendingDegrees;
        else if (e < p.previousTargetElevation)
            oel += s.elevationOffsetDescendingDegrees;
        m.commandedAzimuth = c + oaz;
        m.commandedElevation = e + oel;
        // Without a last command the travel is measured from -1800, so the
        // narrowing still prefers the candidate nearest the low end.
        double lastAz = HasValue(p.lastAzimuth) ? p.lastAzimuth : kNoAntennaPosition;
        double lastEl = HasValue(p.lastElevation) ? p.lastElevation : kNoAntennaPosition;
        m.travel = std::abs(m.commandedElevation - lastEl) + std::abs(m.commandedAzimuth - lastAz);
    } else {
        // The plain offsets apply from the first command on, with or without a
        // known pass; leaving them out would correct the antenna one update later.
        m.commandedAzimuth = c + oaz;
        m.commandedElevation = e + oel;
    }
    // The stop counts for every move of a known pass, not only the first: a
    // candidate that runs into a limit mid-pass swings the antenna round.
    if (summary.valid)
        m.crossesStop = CrossesStop(s, summary, c, flipped);

    ClampToTravel(m.commandedAzimuth, m.azimuthWithoutOffsets, s.azimuthMinimumDegrees, s.azimuthMaximumDegrees, oaz);
    ClampToTravel(m.commandedElevation, m.elevationWithoutOffsets, s.elevationMinimumDegrees,
                  s.elevationMaximumDegrees, oel);
    m.pointingError = GreatCircleAngle(m.commandedElevation * kDegrees, m.commandedAzimuth * kDegrees,
                                       (wantedElevation + oel) * kDegrees, (wantedAzimuth + oaz) * kDegrees);
    if (!std::isfinite(m.pointingError))
        m.pointingError = kLargest;
    return m;
}

void GenerateMoveCandidates(const TrackingSettings& s, const PlannerPositions& p, const PassSummary& summary,
                            double azimuth, double elevation, std::vector<MoveCharacterization>& candidates) {
    candidates.clear();
    if (!std::isfinite(azimuth) || !std::isfinite(elevation) || !std::isfinite(s.azimuthMinimumDegrees) ||
        !std::isfinite(s.azimuthMaximumDegrees))
        return;
    double a = std::remainder(azimuth, 360.0); // [-180, 180]
    if (a <= -180.0)
        a += 360.0;
    double first = std::floor((s.azimuthMinimumDegrees - 360.0) / 360.0);
    double last = std::ceil((s.azimuthMaximumDegrees + 360.0) / 360.0);
    for (double k = first; k <= last; k += 1.0) {
        double b = k * 360.0 + a;
        candidates.push_back(EvaluateMoveCandidate(s, p, summary, b, elevation, a, elevation, false));
        candidates.push_back(EvaluateMoveCandidate(s, p, summary, b - 180.0, 180.0 - elevation, a, elevation, true));
        candidates.push_back(EvaluateMoveCandidate(s, p, summary, b + 180.0, 180.0 - elevation, a, elevation, true));
    }
}

int ChooseMoveCandidate(const std::vector<MoveCharacterization>& candidates) {
    if (candidates.empty())
        return -1;
    double smallestError = kLargest;
    for (const auto& m : candidates)
        smallestError = std::min(smallestError, m.pointingError);
    bool anyFree = false;
    for (const auto& m : candidates)
        if (m.pointingError <= smallestError + kPointingErrorTolerance && !m.crossesStop)
            anyFree = true;
    // Those running into a stop lose before travel is compared; when all of
    // them would, travel still picks one rather than leaving the antenna behind.
    int best = -1;
    for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
        const auto& m = candidates[static_cast<std::size_t>(i)];
        if (m.pointingError > smallestError + kPointingErrorTolerance || (anyFree && m.crossesStop))
            continue;
        if (best < 0 || m.travel < candidates[static_cast<std::size_t>(best)].travel)
            best = i;
    }
    return best;
}

PlannedMove PlanMove(const TrackingSettings& s, const PlannerPositions& p, const PassSummary& summary,
                     double azimuth, double elevation, const std::string& reason,
                     std::vector<MoveCharacterization>& scratch) {
    PlannedMove move;
    GenerateMoveCandidates(s, p, summary, azimuth, elevation, scratch);
    int index = ChooseMoveCandidate(scratch);
    if (index < 0)
        return move;
    move.chosen = scratch[static_cast<std::size_t>(index)];
    if (!std::isfinite(move.chosen.commandedAzimuth) || !std::isfinite(move.chosen.commandedElevation))
        return move;
    move.reason = reason;
    if (reason == "TRACK") {
        bool hasLast = HasValue(p.lastAzimuth) && HasValue(p.lastElevation);
        double dAz = std::abs(p.lastAzimuth - move.chosen.commandedAzimuth);
        double dEl = std::abs(p.lastElevation - move.chosen.commandedElevation);
        if (hasLast && dAz <= s.azimuthDeadbandDegrees && dEl <= s.elevationDeadbandDegrees)
            return move;
        if (!hasLast || dAz > 5 * s.azimuthDeadbandDegrees + 1 || dEl > 5 * s.elevationDeadbandDegrees + 1)
            move.reason = "SLEW";
    }
    move.send = true;
    return move;
}

std::string FormatCommandedAngle(double degrees) {
    if (degrees == kNoAntennaPosition || !std::isfinite(degrees))
        return "---";
    char text[64];
    std::snprintf(text, sizeof text, "%2.1f", degrees);
    return text;
}
