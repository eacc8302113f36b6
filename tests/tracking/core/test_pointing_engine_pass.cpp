// A real element set through the real engine: the ISS-like pass from
// mid-latitude followed every second from five minutes before AOS to three
// minutes after LOS, on three rotors. Every command stays inside the limits
// and, with a flip turned back, within the deadband plus one second of
// motion of the engine's look angles.

#include "CommanderHarness.h"
#include "EnginePassInputs.h"
#include "satellite_test_support.h"

#include "tracking/PointingDecision.h"

#include "model/objects/TrackableObject.h"
#include "model/observers/HorizonMask.h"
#include "model/search/PassSearch.h"

#include <cmath>

namespace {

// Finds one pass with PassSearch, then steps through it for each rotor and hands DecidePointing
// the look angles and the pass summary of that moment. The harness's commander turns decisions
// into commands that the fake plug-in records, and the loop checks the newest one whenever the
// list has grown. The position memory and the throttle are reset before each rotor, so no rotor
// starts from what the one before it left. The fake clock moves one second with each step of pass
// time, which keeps the throttle in pace with the pass.
struct EnginePass : CommanderHarness {
    PrepositionThrottle throttle{clock};
};

TEST_F(EnginePass, IssLikePassOnThreeRotors)
{
    auto satellite = satellite_test::MakeSatellite("ISS-LIKE");
    GeodeticPosition observer = satellite_test::Observer(8.5, 47.4, 500.0);
    PassInformation info;
    ASSERT_TRUE(PassSearch(*satellite).FindPassFrom(observer, satellite_test::kEpoch, info, false,
                                                    CSharedPtr<HorizonMask>()));
    PassSummary pass = PassSummaryFrom(info);
    ASSERT_TRUE(pass.valid);
    for (RotorLimits rotor : {RotorLimits{360, 90}, RotorLimits{450, 90}, RotorLimits{360, 180}}) {
        SCOPED_TRACE(rotor.azimuthMaximum + rotor.elevationMaximum);
        host.Positions().Reset();
        throttle.Reset();
        settings = TrackingSettings{};
        settings.azimuthMaximumDegrees = rotor.azimuthMaximum;
        settings.elevationMaximumDegrees = rotor.elevationMaximum;
        commander.SetContext(settings, "North");
        // The plug-in's list is not cleared between rotors, so the final count has to be taken
        // against this starting size.
        std::size_t before = plugin->Commands().size();
        int parksAfterLos = 0;
        double previousElevation = 0, previousAzimuth = 0;
        for (double t = pass.aos - 300 * kSecondDays; t <= pass.los + 180 * kSecondDays; t += kSecondDays) {
            clock.seconds += 1;
            PointingInputs in;
            in.tracking = in.lookAngles = true;
            in.time = t;
            in.objectText = "25544";
            ASSERT_TRUE(satellite->GetLookAngles(t, observer, in.elevation, in.azimuth, false));
            in.hasPass = true;
            in.pass = pass;
            if (t > pass.los) { // the next pass
                PassInformation next;
                ASSERT_TRUE(PassSearch(*satellite).FindPassFrom(observer, t, next, false, CSharedPtr<HorizonMask>()));
                in.pass = PassSummaryFrom(next);
            }
            std::size_t count = plugin->Commands().size();
            DecidePointing(settings, in, commander, throttle);
            auto commands = plugin->Commands();
            double lastElevation = previousElevation, lastAzimuth = previousAzimuth;
            // Stored before the early continue, so the motion allowed below is that of a single
            // second even after a run of steps without a command.
            previousElevation = in.elevation;
            previousAzimuth = in.azimuth;
            if (commands.size() == count)
                continue;
            const auto& c = commands.back();
            EXPECT_GE(c.azimuth, 0);
            EXPECT_LE(c.azimuth, rotor.azimuthMaximum);
            EXPECT_GE(c.elevation, 0);
            EXPECT_LE(c.elevation, rotor.elevationMaximum);
            if (c.reason == "TRACK" || c.reason == "SLEW") {
                EXPECT_GE(t, pass.aos);
                EXPECT_LE(t, pass.los);
                double az = c.azimuth, el = c.elevation;
                // Above 90 degrees the antenna points over the top: azimuth 200, elevation 120 is
                // the same direction as azimuth 20, elevation 60.
                if (el > 90) { // turn the flip back
                    az -= 180;
                    el = 180 - el;
                }
                // The remainder gives the short way round: from 359.5 to 0.5 the difference of
                // -359 becomes 1 degree, not a full turn.
                double motionAz = std::abs(std::remainder(in.azimuth - lastAzimuth, 360.0));
                double motionEl = std::abs(in.elevation - lastElevation);
                // Near the horizon the commanded elevation is the limit.
                if (in.elevation >= 0) {
                    EXPECT_LE(std::abs(el - in.elevation), 2 + motionEl + 1e-6) << t;
                }
                EXPECT_LE(std::abs(std::remainder(az - in.azimuth, 360.0)), 2 + motionAz + 1e-6) << t;
                EXPECT_NEAR(c.timeRemaining, (pass.los - t) * 86400, 1e-3);
            } else if (c.reason == "PARK") {
                // Times are in days, so the preset minutes are divided by 1440. Parking is allowed
                // before the preset window opens or after LOS, not between them.
                EXPECT_TRUE(t < pass.aos - settings.presetMinutes / 1440.0 || t > pass.los);
                parksAfterLos += t > pass.los;
            } else {
                EXPECT_EQ(c.reason, "PREPOSITION");
                EXPECT_LT(t, pass.aos);
            }
        }
        // One park in the three minutes after LOS: none would leave the antenna where the pass
        // ended, several would mean the command is repeated.
        EXPECT_EQ(parksAfterLos, 1);
        EXPECT_GT(plugin->Commands().size(), before + 10);
    }
}

} // namespace
