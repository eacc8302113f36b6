// The pointing decision over whole passes, updates every second from five
// minutes before AOS to three minutes after LOS, with real time running at
// the view's rate and ten times slower; and the decision's edge cases.

#include "CommanderHarness.h"

#include "tracking/PointingDecision.h"

#include "model/objects/TrackableObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Dates in these tests count days, so one second is 1 / 86400.
constexpr double kSecond = 1.0 / 86400.0;

// The throttle runs on the harness clock. A test therefore decides how much real time passes by
// moving clock.seconds, independently of the view's time in the inputs.
struct DecisionFixture : CommanderHarness {
    PrepositionThrottle throttle{clock};
};

// A smooth pass: azimuth from AOS to LOS azimuth, elevation a sine arch.
struct Arch {
    // Holds the same summary that the decision is given, so the angles and the pass cannot drift
    // apart.
    PassSummary pass;
    double Azimuth(double t) const
    {
        double f = (t - pass.aos) / (pass.los - pass.aos);
        // The clockwise sweep: from 210 to 60 this is 60 - 210 + 360 = 210 degrees.
        double sweep = std::fmod(pass.losAzimuth - pass.aosAzimuth + 360.0, 360.0);
        // Works outside the pass too. Five minutes before AOS f is -0.5, giving 210 - 105 = 105,
        // and three minutes after LOS f is 1.3, giving 483, wrapped to 123.
        return std::fmod(pass.aosAzimuth + sweep * f + 360.0, 360.0);
    }
    double Elevation(double t) const
    {
        double f = (t - pass.aos) / (pass.los - pass.aos);
        // Zero at AOS and LOS and negative outside them, so the object is below the horizon before
        // and after the pass.
        return pass.maximumElevation * std::sin(3.14159265358979 * f);
    }
};

// Crosses north on the way, the hard case for a rotor with a stop there. It moves 0.35 degrees a
// second, so it takes several updates to leave the deadband.
Arch IssLikePass()
{
    Arch a;
    a.pass.valid = true;
    a.pass.clockwise = true;
    a.pass.aos = 2460376.5;
    a.pass.los = a.pass.aos + 600 * kSecond;
    a.pass.aosAzimuth = 210;
    a.pass.losAzimuth = 60; // through north
    a.pass.maximumElevation = 55;
    return a;
}

TEST_F(DecisionFixture, WholePassCommandsAtOneToOneAndTenfold)
{
    for (double rate : {1.0, 0.1}) { // real seconds per view second
        SCOPED_TRACE(rate);
        // The second rate must start like the first: without the resets the antenna would already
        // be parked and the throttle would remember the earlier run.
        host.Positions().Reset();
        throttle.Reset();
        TrackingSettings settings = TrackingSettings{};
        // Unwrapped, the pass runs from 210 to 420. A maximum of 450 lets the antenna follow it in
        // one direction; with 360 it would have to turn back at north and break the limit on steps
        // below.
        settings.azimuthMaximumDegrees = 450;
        commander.SetContext(settings, "North");
        Arch arch = IssLikePass();
        const PassSummary& pass = arch.pass;
        std::size_t before = plugin->Commands().size();
        // Far enough in the past for the first PREPOSITION to meet the spacing check.
        double lastPreposition = -1e9;
        int prepositions = 0;
        int parksAfterLos = 0;
        double lastAzimuth = std::numeric_limits<double>::quiet_NaN();
        for (int i = -300; i <= 600 + 180; ++i) {
            double t = pass.aos + i * kSecond;
            // Real time moves by the rate while the view moves by one second, which is what
            // separates the throttle's clock from the pass times.
            clock.seconds += rate;
            PointingInputs in;
            in.tracking = in.lookAngles = true;
            in.time = t;
            in.hasPass = t <= pass.los; // after LOS the next pass is far away
            in.pass = in.hasPass ? pass : PassSummary{};
            // After LOS the same pass is offered one day later. That is far outside its preset
            // window, so the decision must park instead of following the object below the horizon.
            if (!in.hasPass) {
                in.hasPass = true; // a later pass, not yet in its window
                in.pass = pass;
                in.pass.aos += 1;
                in.pass.los += 1;
            }
            in.azimuth = arch.Azimuth(t);
            in.elevation = arch.Elevation(t);
            in.objectText = "25544";
            std::size_t count = plugin->Commands().size();
            DecidePointing(settings, in, commander, throttle);
            auto commands = plugin->Commands();
            if (commands.size() == count)
                continue;
            // One decision sends at most one command.
            ASSERT_EQ(commands.size(), count + 1);
            const auto& c = commands.back();
            EXPECT_GE(c.azimuth, settings.azimuthMinimumDegrees);
            EXPECT_LE(c.azimuth, settings.azimuthMaximumDegrees);
            EXPECT_GE(c.elevation, 0);
            EXPECT_LE(c.elevation, 90);
            if (c.reason == "PREPOSITION") {
                EXPECT_LT(t, pass.aos);
                EXPECT_GE(t, pass.aos - settings.presetMinutes / 1440.0);
                // Spacing is checked in real seconds: a quarter of the two preset minutes, so more
                // than 30.
                EXPECT_GT(clock.seconds - lastPreposition, settings.presetMinutes * 60 * 0.25);
                // Reduced by whole turns, because an overlapping rotor may reach one direction at
                // two azimuths.
                EXPECT_DOUBLE_EQ(std::fmod(c.azimuth, 360.0), 210);
                lastPreposition = clock.seconds;
                ++prepositions;
            } else if (c.reason == "TRACK" || c.reason == "SLEW") {
                EXPECT_GE(t, pass.aos);
                EXPECT_LE(t, pass.los);
                EXPECT_NEAR(c.timeRemaining, (pass.los - t) * 86400, 1e-3);
                EXPECT_DOUBLE_EQ(c.maxElevation, 55);
                if (!std::isnan(lastAzimuth)) {
                    // Compared without reducing by whole turns, so a jump from 360 back to 0 fails
                    // here although the direction would be the same.
                    EXPECT_LE(std::abs(c.azimuth - lastAzimuth), 15);
                }
                lastAzimuth = c.azimuth;
                double wanted = in.azimuth;
                // Here whole turns are removed: a commanded 420 for a wanted 60 gives an error of
                // 0.
                double error = std::abs(std::remainder(c.azimuth - wanted, 360.0));
                EXPECT_LE(error, 2 + 1);
            } else {
                // Before the window the antenna parks; inside it and the pass, never.
                EXPECT_EQ(c.reason, "PARK");
                EXPECT_TRUE(t < pass.aos - settings.presetMinutes / 1440.0 || t > pass.los);
                if (t > pass.los) {
                    ++parksAfterLos;
                    EXPECT_DOUBLE_EQ(c.azimuth, 180);
                    EXPECT_DOUBLE_EQ(c.elevation, 90);
                }
            }
        }
        // The decision asks for PARK on each of the 180 updates after LOS, but only the first is
        // sent, since the antenna then stands at the park position.
        EXPECT_EQ(parksAfterLos, 1);
        EXPECT_GT(plugin->Commands().size(), before);
        EXPECT_EQ(plugin->Commands().back().reason, "PARK");
        // Two minutes of preset at one quarter each: at most five, and fewer
        // when real time runs slower than the view's.
        EXPECT_GE(prepositions, 1);
        // At the slow rate the two minutes of the window last only 12 real seconds, less than the
        // 30 the throttle requires, so no second command can follow. At the normal rate a new one
        // is due about every 31 updates.
        EXPECT_LE(prepositions, rate == 1.0 ? 5 : 1);
    }
}

TEST_F(DecisionFixture, EdgeCases)
{
    TrackingSettings settings;
    settings.elevationMinimumDegrees = 5;
    commander.SetContext(settings, "North");
    Arch arch = IssLikePass();
    PassSummary invalid = arch.pass;
    invalid.valid = false;
    // The window opens exactly the preset minutes before AOS, computed as the
    // decision computes it; the next smaller date lies before it.
    const double windowOpens = arch.pass.aos - settings.presetMinutes / 1440.0;
    // At dates of this size neighbouring doubles lie about 40 microseconds apart, so this is the
    // latest moment that can still count as too early.
    const double beforeWindow = std::nextafter(windowOpens, -INFINITY);
    const double beforeAos = std::nextafter(arch.pass.aos, -INFINITY);
    const struct {
        const char* name;
        // The rows fill this in order: tracking, look angles present, time, azimuth, elevation,
        // pass present, the pass, object text.
        PointingInputs in;
        PointingAction action;
    } cases[] = {
        {"nothing tracked", {false, true, arch.pass.aos, 10, 10, false, {}, "1"}, PointingAction::Park},
        {"no look angles", {true, false, arch.pass.aos, 10, 10, false, {}, "1"}, PointingAction::Park},
        {"no pass, high enough", {true, true, arch.pass.aos, 10, 10, false, {}, "1"}, PointingAction::Track},
        {"no pass, too low", {true, true, arch.pass.aos, 10, 4, false, {}, "1"}, PointingAction::Park},
        {"no pass, exactly at the minimum", {true, true, arch.pass.aos, 10, 5, false, {}, "1"}, PointingAction::Track},
        {"no pass, just below the minimum",
         {true, true, arch.pass.aos, 10, std::nextafter(5.0, 0.0), false, {}, "1"},
         PointingAction::Park},
        {"invalid half", {true, true, arch.pass.aos, 10, 10, true, invalid, "1"}, PointingAction::Park},
        {"before the window", {true, true, arch.pass.aos - 3.0 / 1440, 10, -5, true, arch.pass, "1"},
         PointingAction::Park},
        {"in the window", {true, true, arch.pass.aos - 1.0 / 1440, 10, -1, true, arch.pass, "1"},
         PointingAction::Preposition},
        {"window opens", {true, true, windowOpens, 10, -2, true, arch.pass, "1"}, PointingAction::Preposition},
        {"just before the window", {true, true, beforeWindow, 10, -2, true, arch.pass, "1"}, PointingAction::Park},
        {"just before AOS", {true, true, beforeAos, 210, 0, true, arch.pass, "1"}, PointingAction::Preposition},
        {"at AOS", {true, true, arch.pass.aos, 210, 0, true, arch.pass, "1"}, PointingAction::Track},
        {"at LOS", {true, true, arch.pass.los, 60, 0, true, arch.pass, "1"}, PointingAction::Track},
        {"NaN time", {true, true, std::nan(""), 10, 10, true, arch.pass, "1"}, PointingAction::Park},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result names the decision, not whether a command went out. The clock stands still
        // between the rows, so the throttle holds back later prepositions, and yet those rows
        // still return Preposition.
        EXPECT_EQ(DecidePointing(settings, c.in, commander, throttle), c.action);
    }
    // With parking switched off the first case, nothing tracked, leaves the antenna where it is.
    settings.parkWhenNotTracking = 0;
    EXPECT_EQ(DecidePointing(settings, cases[0].in, commander, throttle), PointingAction::None);
}

// With "preset" off the antenna waits parked (or where it is) until AOS:
// no PREPOSITION is sent however close the pass, and the pass is tracked.
TEST_F(DecisionFixture, PresetOffNeverPrepositions)
{
    Arch arch = IssLikePass();
    for (int park : {1, 0}) {
        SCOPED_TRACE(park);
        TrackingSettings settings;
        settings.preset = 0;
        settings.parkWhenNotTracking = park;
        commander.SetContext(settings, "North");
        throttle.Reset();
        const PointingAction waiting = park ? PointingAction::Park : PointingAction::None;
        // From the opening of the window down to 0.01 minutes, which is 0.6 seconds before AOS.
        for (double minutesBefore : {settings.presetMinutes, 1.0, 0.01}) {
            SCOPED_TRACE(minutesBefore);
            // More than the 30 seconds of the throttle, so a missing PREPOSITION can only come
            // from the preset switch.
            clock.seconds += 60;
            const PointingInputs in{true, true, arch.pass.aos - minutesBefore / 1440.0, 10, -1, true, arch.pass, "1"};
            EXPECT_EQ(DecidePointing(settings, in, commander, throttle), waiting);
        }
        // The elevation is 0 at AOS. With a pass it is the pass times that start the tracking.
        const PointingInputs atAos{true, true, arch.pass.aos, 210, 0, true, arch.pass, "1"};
        EXPECT_EQ(DecidePointing(settings, atAos, commander, throttle), PointingAction::Track);
    }
    for (const auto& c : plugin->Commands())
        EXPECT_NE(c.reason, "PREPOSITION");
}

// An object without a pass, such as the Moon, is tracked by its elevation alone. The offsets still
// apply, 100 + 5 and 30 - 2, and the time remaining and maximum elevation are zero.
TEST_F(DecisionFixture, NoPassTrackCarriesOffsetsAndZeroes)
{
    TrackingSettings settings;
    settings.azimuthOffsetDegrees = 5;
    settings.elevationOffsetDegrees = -2;
    commander.SetContext(settings, "North");
    PointingInputs in{true, true, 2460376.5, 100, 30, false, {}, "Moon"};
    ASSERT_EQ(DecidePointing(settings, in, commander, throttle), PointingAction::Track);
    auto c = plugin->Commands().back();
    EXPECT_DOUBLE_EQ(c.azimuth, 105);
    EXPECT_DOUBLE_EQ(c.elevation, 28);
    EXPECT_DOUBLE_EQ(c.timeRemaining, 0);
    EXPECT_DOUBLE_EQ(c.maxElevation, 0);
}

TEST(PrepositionThrottle, CountsMonotonicRealTime)
{
    ManualClock clock;
    PrepositionThrottle throttle(clock);
    // The first call is allowed at once, since there is no earlier one to keep a distance from.
    EXPECT_TRUE(throttle.Allow(2));
    clock.seconds += 30; // exactly a quarter of two minutes: not more
    EXPECT_FALSE(throttle.Allow(2));
    // Now 30.5 seconds after the allowed call. The refused call at 30 did not start the interval
    // again, or this one would be refused as well.
    clock.seconds += 0.5;
    EXPECT_TRUE(throttle.Allow(2));
    // Ordered comparisons with NaN are false, so a time that cannot be compared must end in a
    // refusal and not in a stream of commands.
    clock.seconds = std::nan("");
    EXPECT_FALSE(throttle.Allow(2));
}

// Each field of the half the antenna follows comes from its own field of
// the pass: every one below differs from every other.
TEST(PassSummaryFrom, MaskHalfWhenAboveTheMask)
{
    PassInformation p;
    p.found = true;
    p.azimuthIncreasing = false;
    p.aosTime = 1;
    p.losTime = 2;
    p.aosAzimuth = 10;
    p.losAzimuth = 110;
    p.culminationTime = 1.5;
    p.culminationElevation = 40;
    p.maskAosTime = 1.1;
    p.maskLosTime = 1.9;
    p.maskAosAzimuth = 20;
    p.maskLosAzimuth = 100;
    p.maskAosElevation = 7;
    p.maskLosElevation = 9;
    p.maskCulminationTime = 1.45;
    p.maskCulminationElevation = 39;
    struct Want {
        bool valid;
        double aos, los, aosAzimuth, losAzimuth, aosElevation, losElevation, culmination, maximumElevation;
    };
    for (bool aboveMask : {false, true}) {
        SCOPED_TRACE(aboveMask);
        p.aboveMask = aboveMask;
        // The half without the mask starts and ends at elevation 0, so the mask elevations 7 and 9
        // must not show up in it.
        const Want want = aboveMask ? Want{true, 1.1, 1.9, 20, 100, 7, 9, 1.45, 39}
                                    : Want{true, 1, 2, 10, 110, 0, 0, 1.5, 40};
        const PassSummary got = PassSummaryFrom(p);
        EXPECT_EQ(got.valid, want.valid);
        // Follows azimuthIncreasing, which is false here. The pass has one direction, shared by
        // both halves.
        EXPECT_FALSE(got.clockwise);
        EXPECT_DOUBLE_EQ(got.aos, want.aos);
        EXPECT_DOUBLE_EQ(got.los, want.los);
        EXPECT_DOUBLE_EQ(got.aosAzimuth, want.aosAzimuth);
        EXPECT_DOUBLE_EQ(got.losAzimuth, want.losAzimuth);
        EXPECT_DOUBLE_EQ(got.aosElevation, want.aosElevation);
        EXPECT_DOUBLE_EQ(got.losElevation, want.losElevation);
        EXPECT_DOUBLE_EQ(got.culmination, want.culmination);
        EXPECT_DOUBLE_EQ(got.maximumElevation, want.maximumElevation);
    }
    p.aboveMask = false;
    p.found = false;
    // When no pass was found the summary is invalid, whatever old times and angles the other
    // fields still hold.
    EXPECT_FALSE(PassSummaryFrom(p).valid);
}

} // namespace
