// Whole passes through the real engine beside the plain ISS-like one: the
// same pass above a horizon mask, a zenith pass and a pass crossing north,
// followed every second from five minutes before AOS to three minutes after
// LOS on three rotors. Every command stays inside the limits, TRACK and SLEW
// only inside the (mask) pass, PREPOSITION only before it, one PARK after it;
// on the north pass the overlap and flip rotors never jump, the plain rotor
// unwinds once; on the zenith pass the flip rotor goes over the top on one
// azimuth.

#include "CommanderHarness.h"
#include "EnginePassInputs.h"
#include "satellite_test_support.h"

#include "tracking/PointingDecision.h"

#include "model/objects/TrackableObject.h"
#include "model/observers/HorizonMask.h"
#include "model/search/PassSearch.h"

#include <cmath>

namespace {

constexpr RotorLimits kRotors[] = {{360, 90}, {450, 90}, {360, 180}};

struct Sent {
    double time;
    FakeRotorPlugin::Command command;
};

struct EnginePasses : CommanderHarness {
    PrepositionThrottle throttle{clock};

    PassSummary PassFrom(Satellite& satellite, const GeodeticPosition& observer, double from,
                         const CSharedPtr<HorizonMask>& mask)
    {
        PassInformation info;
        EXPECT_TRUE(PassSearch(satellite).FindPassFrom(observer, from, info, false, mask));
        return PassSummaryFrom(info);
    }

    // Follows the pass once a second on the rotor; the commands it sent, and
    // the shared checks on each.
    std::vector<Sent> Follow(Satellite& satellite, const GeodeticPosition& observer, const PassSummary& pass,
                             const CSharedPtr<HorizonMask>& mask, RotorLimits rotor)
    {
        host.Positions().Reset();
        throttle.Reset();
        settings = TrackingSettings{};
        settings.azimuthMaximumDegrees = rotor.azimuthMaximum;
        settings.elevationMaximumDegrees = rotor.elevationMaximum;
        commander.SetContext(settings, "North");
        std::vector<Sent> sent;
        for (double t = pass.aos - 300 * kSecondDays; t <= pass.los + 180 * kSecondDays; t += kSecondDays) {
            clock.seconds += 1;
            const PointingInputs in = EnginePassInputs(satellite, observer, pass, mask, t);
            const size_t count = plugin->Commands().size();
            DecidePointing(settings, in, commander, throttle);
            const auto commands = plugin->Commands();
            if (commands.size() == count)
                continue;
            const auto& c = commands.back();
            sent.push_back({t, c});
            EXPECT_GE(c.azimuth, 0) << t;
            EXPECT_LE(c.azimuth, rotor.azimuthMaximum) << t;
            EXPECT_GE(c.elevation, 0) << t;
            EXPECT_LE(c.elevation, rotor.elevationMaximum) << t;
            if (c.reason == "TRACK" || c.reason == "SLEW") {
                EXPECT_GE(t, pass.aos);
                EXPECT_LE(t, pass.los);
                EXPECT_NEAR(c.timeRemaining, (pass.los - t) * 86400, 1e-3);
                EXPECT_DOUBLE_EQ(c.maxElevation, pass.maximumElevation);
            } else if (c.reason == "PREPOSITION") {
                EXPECT_LT(t, pass.aos);
                EXPECT_GE(t, pass.aos - settings.presetMinutes / 1440.0 - 1e-9);
            } else {
                EXPECT_EQ(c.reason, "PARK");
                EXPECT_TRUE(t < pass.aos - settings.presetMinutes / 1440.0 || t > pass.los) << t;
                EXPECT_DOUBLE_EQ(c.azimuth, 180);
                EXPECT_DOUBLE_EQ(c.elevation, 90);
            }
        }
        int parksAfterLos = 0;
        for (const Sent& s : sent)
            parksAfterLos += s.command.reason == "PARK" && s.time > pass.los;
        EXPECT_EQ(parksAfterLos, 1);
        return sent;
    }

    static std::vector<FakeRotorPlugin::Command> Moves(const std::vector<Sent>& sent)
    {
        std::vector<FakeRotorPlugin::Command> moves;
        for (const Sent& s : sent)
            if (s.command.reason == "TRACK" || s.command.reason == "SLEW")
                moves.push_back(s.command);
        return moves;
    }
    // Azimuth steps between consecutive moves larger than `limit` degrees.
    static int Jumps(const std::vector<FakeRotorPlugin::Command>& moves, double limit)
    {
        int jumps = 0;
        for (size_t i = 1; i < moves.size(); ++i)
            jumps += std::abs(moves[i].azimuth - moves[i - 1].azimuth) > limit;
        return jumps;
    }
};

TEST_F(EnginePasses, IssLikePassAboveAHorizonMask)
{
    auto satellite = satellite_test::MakeSatellite("ISS-LIKE");
    const GeodeticPosition observer = satellite_test::Observer(8.5, 47.4, 500.0);
    HorizonMaskEntryList entries;
    for (int az = 0; az < 360; az += 10)
        entries.push_back({static_cast<float>(az), 10.0f});
    CSharedPtr<HorizonMask> mask(new HorizonMask(nullptr, entries));
    PassInformation info;
    ASSERT_TRUE(PassSearch(*satellite).FindPassFrom(observer, satellite_test::kEpoch, info, false, mask));
    ASSERT_TRUE(info.aboveMask) << "the test pass must rise above the mask";
    const PassSummary pass = PassSummaryFrom(info);
    EXPECT_DOUBLE_EQ(pass.aos, info.maskAosTime);
    EXPECT_DOUBLE_EQ(pass.los, info.maskLosTime);
    for (RotorLimits rotor : kRotors) {
        SCOPED_TRACE(rotor.azimuthMaximum + rotor.elevationMaximum);
        const std::vector<Sent> sent = Follow(*satellite, observer, pass, mask, rotor);
        EXPECT_GT(Moves(sent).size(), 10u);
        // The preposition goes to the mask AOS azimuth, at least as high as the mask there.
        for (const Sent& s : sent)
            if (s.command.reason == "PREPOSITION" && rotor.elevationMaximum == 90) {
                EXPECT_NEAR(std::remainder(s.command.azimuth - pass.aosAzimuth, 360.0), 0, 1e-6);
                EXPECT_NEAR(s.command.elevation, std::max(pass.aosElevation, 0.0), 1e-6);
            }
    }
}

TEST_F(EnginePasses, ZenithPassStaysOnOneSideOfTheFlipRotor)
{
    auto satellite = satellite_test::MakeSatellite("ISS-LIKE");
    // The observer right under the satellite at t0: the pass culminates at the zenith.
    const double t0 = satellite_test::kEpoch + 0.2;
    GeodeticPosition under;
    ASSERT_TRUE(satellite->GetGeodeticPosition(t0, under));
    const GeodeticPosition observer = satellite_test::Observer(under.GetLongitudeDeg(), under.GetLatitudeDeg(), 0);
    const PassSummary pass = PassFrom(*satellite, observer, t0 - 0.01, {});
    ASSERT_TRUE(pass.valid);
    ASSERT_GT(pass.maximumElevation, 89.5);
    for (RotorLimits rotor : kRotors) {
        SCOPED_TRACE(rotor.azimuthMaximum + rotor.elevationMaximum);
        const auto moves = Moves(Follow(*satellite, observer, pass, {}, rotor));
        ASSERT_GT(moves.size(), 5u);
        if (rotor.elevationMaximum == 180) {
            // Over the top on one azimuth: the elevation passes the zenith
            // once and the azimuth never swings round.
            int crossings = 0;
            for (size_t i = 1; i < moves.size(); ++i)
                crossings += (moves[i - 1].elevation - 90) * (moves[i].elevation - 90) < 0;
            EXPECT_LE(crossings, 1);
            EXPECT_EQ(Jumps(moves, 15), 0);
        }
    }
}

TEST_F(EnginePasses, PassCrossingNorth)
{
    auto satellite = satellite_test::MakeSatellite("ISS-LIKE");
    const GeodeticPosition observer = satellite_test::Observer(8.5, 44.0, 100.0);
    // The first pass within three days whose path runs through north.
    PassSummary pass;
    bool found = false;
    for (double from = satellite_test::kEpoch; from < satellite_test::kEpoch + 3 && !found;) {
        pass = PassFrom(*satellite, observer, from, {});
        ASSERT_TRUE(pass.valid);
        double previous = -1;
        for (double t = pass.aos; t <= pass.los && !found; t += 5 * kSecondDays) {
            double el = 0, az = 0;
            ASSERT_TRUE(satellite->GetLookAngles(t, observer, el, az, false));
            found = previous >= 0 && std::abs(az - previous) > 180 && (az < 90 || az > 270);
            previous = az;
        }
        from = pass.los + 60 * kSecondDays;
    }
    ASSERT_TRUE(found) << "no pass through north in three days";
    for (RotorLimits rotor : kRotors) {
        SCOPED_TRACE(rotor.azimuthMaximum + rotor.elevationMaximum);
        const auto moves = Moves(Follow(*satellite, observer, pass, {}, rotor));
        ASSERT_GT(moves.size(), 5u);
        if (rotor.azimuthMaximum == 360 && rotor.elevationMaximum == 90)
            EXPECT_EQ(Jumps(moves, 15), 1) << "the plain rotor unwinds once";
        else
            EXPECT_EQ(Jumps(moves, 15), 0) << "the overlap and flip rotors follow without a swing";
    }
}

} // namespace
