// Move planning: the candidate rotator positions, the choice among them, the
// deadband and the SLEW rule, over the rotors a station may have.

#include "tracking/MovePlanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Marks a position that is not known. With it in the position memory there is no last command to
// measure from, so the deadband holds nothing back and the fresh rows below that send expect the
// reason SLEW.
constexpr double kNone = kNoAntennaPosition;
// The state before a first command. Filled-in positions in these tests repeat one azimuth and
// elevation pair, so the last command and the previous target agree.
const PlannerPositions kFresh{kNone, kNone, kNone, kNone};

// The minimum elevation keeps its default. An elMax of 180 lets the rotor point over the top:
// azimuth 120 at elevation 175 looks the same way as azimuth 300 at elevation 5.
TrackingSettings Rotor(double azMin, double azMax, double elMax) {
    TrackingSettings s;
    s.azimuthMinimumDegrees = azMin;
    s.azimuthMaximumDegrees = azMax;
    s.elevationMaximumDegrees = elMax;
    return s;
}

// AOS and LOS times stay at their defaults, since these tests vary only the azimuths and the
// direction of turn. The direction matters: 300 to 60 is 120 degrees clockwise but 240 the other
// way.
PassSummary Pass(double aosAz, double losAz, bool clockwise) {
    PassSummary p;
    p.valid = true;
    p.clockwise = clockwise;
    p.aosAzimuth = aosAz;
    p.losAzimuth = losAz;
    p.maximumElevation = 40;
    return p;
}

// Gives each call a new candidate list, so nothing carries over between cases. MaxAzimuthStep
// calls PlanMove itself in order to keep one list for a whole pass.
PlannedMove Plan(const TrackingSettings& s, const PlannerPositions& p, const PassSummary& summary, double az,
                 double el, const std::string& reason = "TRACK") {
    std::vector<MoveCharacterization> scratch;
    return PlanMove(s, p, summary, az, el, reason, scratch);
}

// Pins the order of the list, which decides between equal candidates. Each base is followed by its
// two flipped forms, 180 degrees lower and 180 higher, at elevation 180 - 30 = 150.
TEST(MovePlanner, DefaultLimitsGenerateFourBasesOfThree) {
    std::vector<MoveCharacterization> list;
    GenerateMoveCandidates(TrackingSettings{}, kFresh, PassSummary{}, 10, 30, list);
    // Must stop the test on a wrong size, because the loop indexes up to 3 * 3 + 2 = 11.
    ASSERT_EQ(list.size(), 12u);
    // The target azimuth 10 shifted by whole turns: 10 - 360, 10, 10 + 360 and 10 + 720. Some lie
    // outside the default limits, so being in the list does not mean an angle can be commanded as
    // it stands.
    const double bases[] = {-350, 10, 370, 730};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(list[3 * i].candidateAzimuth, bases[i]);
        EXPECT_DOUBLE_EQ(list[3 * i + 1].candidateAzimuth, bases[i] - 180);
        EXPECT_DOUBLE_EQ(list[3 * i + 1].candidateElevation, 150);
        EXPECT_DOUBLE_EQ(list[3 * i + 2].candidateAzimuth, bases[i] + 180);
    }
}

struct PlanCase {
    const char* name;
    TrackingSettings settings;
    PlannerPositions positions;
    PassSummary summary;
    double azimuth, elevation;
    // When this is false the reason and the commanded angles below are not compared, so such rows
    // fill them with an empty text and zeroes.
    bool send;
    const char* reason;
    double commandedAzimuth, commandedElevation;
};

TEST(MovePlanner, ChoosesTheCandidate) {
    // Two full turns, so a target at 100 can also be reached at 460. From 450 that is 10 degrees
    // of travel instead of 350, and 10 degrees still counts as TRACK.
    TrackingSettings overlap = Rotor(-180, 540, 90);
    TrackingSettings low = Rotor(0, 360, 80);
    TrackingSettings flip = Rotor(0, 360, 180);
    // Ninety degrees beyond a full turn. The pass from 60 back to 300 would end at -60 if started
    // at 60, below the stop, but runs from 420 down to 300 without reaching one. Mid-pass, azimuth
    // 4 is then 364, where the antenna already stands, so nothing is sent.
    TrackingSettings wide = Rotor(0, 450, 90);
    TrackingSettings offsets;
    offsets.azimuthOffsetDegrees = 5;
    offsets.elevationOffsetDegrees = -2;
    const PlanCase cases[] = {
        {"plain", TrackingSettings{}, kFresh, PassSummary{}, 10, 30, true, "SLEW", 10, 30},
        {"overlap prefers less travel", overlap, {450, 30, 450, 30}, PassSummary{}, 100, 30, true, "TRACK", 460, 30},
        {"elevation clamped", low, kFresh, PassSummary{}, 10, 85, true, "SLEW", 10, 80},
        {"azimuth above 180 normalised", TrackingSettings{}, kFresh, PassSummary{}, 350, 20, true, "SLEW", 350, 20},
        {"offsets also without a pass", offsets, kFresh, PassSummary{}, 100, 30, true, "SLEW", 105, 28},
        {"offsets with a pass", offsets, kFresh, Pass(90, 200, true), 100, 30, true, "SLEW", 105, 28},
        // A pass from 300 to 60 through north: the direct path runs into 360,
        // the flipped one (120 to 240) does not.
        {"flip through north", flip, kFresh, Pass(300, 60, true), 300, 5, true, "SLEW", 120, 175},
        // From 60 to 300 through north on a 0-450 rotor: start at 420.
        {"overlap through north", wide, kFresh, Pass(60, 300, false), 60, 5, true, "SLEW", 420, 5},
        // Mid-pass, after the first move, the stop still counts.
        {"overlap mid-pass", wide, {364, 20, 364, 20}, Pass(60, 300, false), 4, 20, false, "", 0, 0},
        {"overlap mid-pass moves on", wide, {364, 20, 364, 20}, Pass(60, 300, false), 1, 25, true, "TRACK", 361, 25},
        // Every candidate runs into a stop: travel still picks one.
        {"all cross a stop", TrackingSettings{}, {10, 10, 10, 10}, Pass(300, 60, true), 330, 10, true, "SLEW", 330,
         10},
        {"non-finite azimuth", TrackingSettings{}, kFresh, PassSummary{}, std::nan(""), 10, false, "", 0, 0},
        {"infinite elevation", TrackingSettings{}, kFresh, PassSummary{},
         10, std::numeric_limits<double>::infinity(), false, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PlannedMove move = Plan(c.settings, c.positions, c.summary, c.azimuth, c.elevation);
        EXPECT_EQ(move.send, c.send);
        // A wrong send flag is already reported above. The angles are compared only when a move
        // was both expected and made.
        if (!c.send || !move.send)
            continue;
        EXPECT_EQ(move.reason, c.reason);
        EXPECT_NEAR(move.chosen.commandedAzimuth, c.commandedAzimuth, 1e-9);
        EXPECT_NEAR(move.chosen.commandedElevation, c.commandedElevation, 1e-9);
    }
}

// Azimuth 190 at elevation 150 is the same direction as azimuth 10 at elevation 30, but the two
// errors come from different sines and cosines and may differ in their last digits.
TEST(MovePlanner, FlippedCandidateTiesWithTheDirectOneWithinRounding) {
    std::vector<MoveCharacterization> list;
    GenerateMoveCandidates(Rotor(0, 360, 180), kFresh, PassSummary{}, 10, 30, list);
    // -1 stands for not found, and the assertions after the loop catch it before it is used as an
    // index.
    int direct = -1, flipped = -1;
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        // Exact comparison is enough, because these angles are whole degrees that a double holds
        // exactly.
        if (list[i].candidateAzimuth == 10 && list[i].candidateElevation == 30)
            direct = i;
        if (list[i].candidateAzimuth == 190 && list[i].candidateElevation == 150)
            flipped = i;
    }
    ASSERT_GE(direct, 0);
    ASSERT_GE(flipped, 0);
    EXPECT_LT(list[direct].pointingError, kPointingErrorTolerance);
    EXPECT_LT(list[flipped].pointingError, kPointingErrorTolerance);
    // Equal within the tolerance: list order (then travel) decides, not rounding.
    EXPECT_EQ(ChooseMoveCandidate(list), std::min(direct, flipped));
}

// A change of exactly 2 degrees is still held back and one of exactly 11 is still TRACK, so both
// limits must be exceeded. The axes are judged separately: 1.9 and 0.5 add up to more than 2 and
// yet send nothing, while 11.1 on either axis alone makes a SLEW.
TEST(MovePlanner, DeadbandAndSlew) {
    struct Step {
        double azimuthChange, elevationChange;
        bool send;
        const char* reason;
    };
    const Step steps[] = {
        {1.9, 0.5, false, ""}, {2.1, 0, true, "TRACK"}, {11.0, 0, true, "TRACK"}, {11.1, 0, true, "SLEW"},
        {0, 11.1, true, "SLEW"}, {0, 2.0, false, ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.azimuthChange + step.elevationChange);
        // Every step starts again from 100 and 30, so the changes do not add up from row to row.
        PlannerPositions p{100, 30, 100, 30};
        PlannedMove move = Plan(TrackingSettings{}, p, PassSummary{}, 100 + step.azimuthChange, 30 + step.elevationChange);
        EXPECT_EQ(move.send, step.send);
        if (step.send) {
            EXPECT_EQ(move.reason, step.reason);
        }
    }
    // Other reasons pass unchanged without deadband.
    PlannedMove pre = Plan(TrackingSettings{}, {100, 30, 100, 30}, PassSummary{}, 100.5, 30, "PREPOSITION");
    // Half a degree would be held back for TRACK. A caller that gives another reason has to limit
    // its own repeats, as the pointing decision does with its throttle.
    EXPECT_TRUE(pre.send);
    EXPECT_EQ(pre.reason, "PREPOSITION");
}

// From 100 to 110 is clockwise, giving 110 + 1.5 = 111.5, and from 30 to 35 is ascending, giving
// 35.5. From 100 to 90 is counter-clockwise, giving 90 - 1.5 = 88.5.
TEST(MovePlanner, DirectionDependentOffsets) {
    TrackingSettings s;
    s.azimuthOffsetClockwiseDegrees = 1.5;
    s.azimuthOffsetCounterClockwiseDegrees = -1.5;
    s.elevationOffsetAscendingDegrees = 0.5;
    PlannedMove up = Plan(s, {100, 30, 100, 30}, PassSummary{}, 110, 35);
    ASSERT_TRUE(up.send);
    EXPECT_DOUBLE_EQ(up.chosen.commandedAzimuth, 111.5);
    EXPECT_DOUBLE_EQ(up.chosen.commandedElevation, 35.5);
    // The angle without offsets is kept beside the commanded one, so that the target can still be
    // told from the correction.
    EXPECT_DOUBLE_EQ(up.chosen.azimuthWithoutOffsets, 110);
    PlannedMove down = Plan(s, {100, 30, 100, 30}, PassSummary{}, 90, 30);
    ASSERT_TRUE(down.send);
    EXPECT_DOUBLE_EQ(down.chosen.commandedAzimuth, 88.5);
}

// The direction-dependent offsets follow the target's move since the last
// command, each axis on its own; an axis whose target did not move, or a
// first command, gets the plain offset alone.
TEST(MovePlanner, DirectionalOffsetsFollowTheTargetsMove) {
    TrackingSettings s;
    s.azimuthOffsetDegrees = 1;
    s.elevationOffsetDegrees = 0.5;
    s.azimuthOffsetClockwiseDegrees = 2;
    s.azimuthOffsetCounterClockwiseDegrees = -3;
    s.elevationOffsetAscendingDegrees = 0.25;
    s.elevationOffsetDescendingDegrees = -0.75;
    const PlannerPositions moved{100, 30, 100, 30};
    // The offset columns are written as plain plus directional part, so each row shows which
    // directional offset it expects to be added.
    const struct {
        const char* what;
        PlannerPositions positions;
        double azimuth, elevation;
        double azimuthOffset, elevationOffset;
    } cases[] = {
        {"clockwise and up", moved, 110, 35, 1 + 2, 0.5 + 0.25},
        {"counter-clockwise and down", moved, 90, 25, 1 - 3, 0.5 - 0.75},
        {"still", moved, 100, 30, 1, 0.5},
        {"azimuth still, up", moved, 100, 35, 1, 0.5 + 0.25},
        {"azimuth still, down", moved, 100, 25, 1, 0.5 - 0.75},
        {"clockwise, elevation still", moved, 110, 30, 1 + 2, 0.5},
        {"counter-clockwise, elevation still", moved, 90, 30, 1 - 3, 0.5},
        {"first command", kFresh, 110, 35, 1, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Evaluates one candidate directly, without the choice or the deadband, so that the rows
        // where the target stands still can be checked as well.
        const MoveCharacterization m =
            EvaluateMoveCandidate(s, c.positions, PassSummary{}, c.azimuth, c.elevation, c.azimuth, c.elevation, false);
        // For the first row this is 110 + 3 = 113, and for the second 90 - 2 = 88.
        EXPECT_DOUBLE_EQ(m.commandedAzimuth, c.azimuth + c.azimuthOffset);
        EXPECT_DOUBLE_EQ(m.commandedElevation, c.elevation + c.elevationOffset);
        EXPECT_DOUBLE_EQ(m.azimuthWithoutOffsets, c.azimuth);
        EXPECT_DOUBLE_EQ(m.elevationWithoutOffsets, c.elevation);
        // The offsets do not count as pointing error: the first row commands 113 for a target at
        // 110 and is still within the tolerance. Otherwise a configured correction would make a
        // good candidate look bad.
        EXPECT_LT(m.pointingError, kPointingErrorTolerance);
    }
}

// The offset is added before the clamp: 85 + 3 = 88 is stopped at 80. The angle without offsets is
// then taken back from the clamped value, 80 - 3 = 77, so the two still differ by exactly the
// offset.
TEST(MovePlanner, ClampKeepsWithoutOffsetAnglesConsistent) {
    TrackingSettings s = Rotor(0, 360, 80);
    s.elevationOffsetDegrees = 3;
    PlannedMove move = Plan(s, kFresh, PassSummary{}, 10, 85);
    ASSERT_TRUE(move.send);
    EXPECT_DOUBLE_EQ(move.chosen.commandedElevation, 80);
    EXPECT_DOUBLE_EQ(move.chosen.elevationWithoutOffsets, 77);
}

// Unusable memory or pass azimuths may lead to a move or to none; both are accepted. What must
// hold is that an angle that does go out lies inside the limits.
TEST(MovePlanner, BadReportsAndSummariesStayInsideTheLimits) {
    const double bad[] = {std::nan(""), std::numeric_limits<double>::infinity(), -1e300, 1e300, -1800};
    PassSummary nanPass = Pass(std::nan(""), std::nan(""), true);
    for (double value : bad)
        for (const auto& summary : {PassSummary{}, nanPass}) {
            // The same bad value goes into the last command and the previous target, since the
            // planner reads both.
            PlannerPositions p{value, value, value, value};
            PlannedMove move = Plan(TrackingSettings{}, p, summary, 123, 45);
            if (!move.send)
                continue;
            EXPECT_GE(move.chosen.commandedAzimuth, 0);
            EXPECT_LE(move.chosen.commandedAzimuth, 360);
            EXPECT_GE(move.chosen.commandedElevation, 0);
            EXPECT_LE(move.chosen.commandedElevation, 90);
        }
}

// A smooth pass followed update by update, the last command fed back as the
// plug-in would accept it: the antenna never swings round mid-pass.
struct PassModel {
    double aosAz, losAz;
    bool clockwise;
    double maxEl;
};

// Returns the largest change of azimuth between two sent commands. When unwinds is given, it
// receives the number of changes above 90 degrees.
double MaxAzimuthStep(const TrackingSettings& s, const PassModel& model, int* unwinds = nullptr) {
    PassSummary summary = Pass(model.aosAz, model.losAz, model.clockwise);
    PlannerPositions p = kFresh;
    std::vector<MoveCharacterization> scratch;
    // One list serves all the updates of the pass, with room for more than the twelve candidates
    // that the default limits produce.
    scratch.reserve(32);
    // Signed sweep in the direction of the pass: 300 to 60 clockwise gives 120, and 60 to 300
    // counter-clockwise gives -120. Adding 360 first keeps the argument positive, because fmod
    // keeps the sign of its argument.
    double sweep = model.clockwise ? std::fmod(model.losAz - model.aosAz + 360, 360)
                                   : -std::fmod(model.aosAz - model.losAz + 360, 360);
    double largest = 0;
    int swings = 0;
    // A sweep of 120 degrees moves 3 degrees per update, which is more than the deadband, so a
    // limit of 15 leaves room for normal steps but not for a swing.
    const int updates = 40;
    for (int i = 0; i <= updates; ++i) {
        double f = static_cast<double>(i) / updates;
        // Not wrapped into 0 to 360: it may reach 420 or -60, and the planner has to cope with
        // that.
        double az = model.aosAz + sweep * f;
        double el = model.maxEl * std::sin(3.14159265358979 * f);
        PlannedMove move = PlanMove(s, p, summary, az, el, "TRACK", scratch);
        // Updated before the send check, so the previous target also advances when the deadband
        // holds a command back. The last command, further down, changes only when one is sent.
        p.previousTargetAzimuth = move.chosen.candidateAzimuth;
        p.previousTargetElevation = move.chosen.candidateElevation;
        if (!move.send)
            continue;
        // The first command has nothing to be compared with.
        if (p.lastAzimuth != kNone) {
            // Not reduced by whole turns, because a change from 360 to 0 is a full turn for the
            // antenna.
            double step = std::abs(move.chosen.commandedAzimuth - p.lastAzimuth);
            largest = std::max(largest, step);
            if (step > 90)
                ++swings;
        }
        p.lastAzimuth = move.chosen.commandedAzimuth;
        p.lastElevation = move.chosen.commandedElevation;
    }
    if (unwinds)
        *unwinds = swings;
    return largest;
}

TEST(MovePlanner, WholePassesNeverSwingRound) {
    const PassModel north{300, 60, true, 60};
    const PassModel northBack{60, 300, false, 60};
    EXPECT_LE(MaxAzimuthStep(Rotor(0, 450, 90), north), 15);
    EXPECT_LE(MaxAzimuthStep(Rotor(0, 450, 90), northBack), 15);
    // The flipped path runs from 120 to 240, clear of both stops, and the pass back takes it from
    // 240 to 120.
    EXPECT_LE(MaxAzimuthStep(Rotor(0, 360, 180), north), 15);
    EXPECT_LE(MaxAzimuthStep(Rotor(0, 360, 180), northBack), 15);
    int unwinds = 0;
    MaxAzimuthStep(Rotor(0, 360, 90), north, &unwinds);
    // With neither overlap nor flip, the rotor has to turn back once where the pass crosses north.
    // This also shows that the helper notices a swing when there is one.
    EXPECT_EQ(unwinds, 1);
    // A smooth pass on a flip rotor stays on one side.
    EXPECT_LE(MaxAzimuthStep(Rotor(0, 360, 180), PassModel{200, 340, true, 70}), 15);
}

// One decimal is kept even for whole degrees. The marker value and NaN both give dashes, so
// neither is shown as if it were an angle.
TEST(MovePlanner, CommandedAngleTexts) {
    EXPECT_EQ(FormatCommandedAngle(-1800), "---");
    EXPECT_EQ(FormatCommandedAngle(123.45), "123.5");
    EXPECT_EQ(FormatCommandedAngle(5), "5.0");
    EXPECT_EQ(FormatCommandedAngle(std::nan("")), "---");
}

} // namespace
