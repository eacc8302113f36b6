// Pointing commands through the host to a recording plug-in: the reason and
// parameters of each command, status lines, the position memory, PARK, both
// edges of every rotor limit and the rotor log lines of accepted commands.

#include "CommanderHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Adds only a pass to the harness, which supplies the commander, host, recording plug-in, status
// sink and settings that the tests share.
struct CommanderFixture : CommanderHarness {
    // A ten-minute pass from 200 clockwise to 340, which stays clear of north, so no stop affects
    // the choice of candidate. Times are in days, hence 600 / 86400.
    PassSummary Pass() const
    {
        PassSummary p;
        p.valid = true;
        p.clockwise = true;
        p.aos = 100.0;
        p.los = 100.0 + 600.0 / 86400.0;
        p.aosAzimuth = 200;
        p.losAzimuth = 340;
        p.aosElevation = 3;
        p.maximumElevation = 47;
        return p;
    }
};

// The deadband is measured from the last command sent, not from the last request: 211 is 1 degree
// from 210 and is held back, while 213 is 3 degrees from 210 and goes out.
TEST_F(CommanderFixture, TrackSlewsFirstThenTracksOutsideTheDeadband)
{
    PassSummary pass = Pass();
    EXPECT_TRUE(commander.Track("25544", pass.aos, 210, 10, pass));
    EXPECT_FALSE(commander.Track("25544", pass.aos + 1 / 86400.0, 211, 10.5, pass)); // inside the deadband
    EXPECT_TRUE(commander.Track("25544", pass.aos + 2 / 86400.0, 213, 11, pass));
    auto commands = plugin->Commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].reason, "SLEW");
    EXPECT_DOUBLE_EQ(commands[0].azimuth, 210);
    // Seconds until LOS: the full 600 at AOS, and 598 for the command two seconds later.
    EXPECT_NEAR(commands[0].timeRemaining, 600, 1e-6);
    EXPECT_DOUBLE_EQ(commands[0].maxElevation, 47);
    EXPECT_EQ(commands[1].reason, "TRACK");
    EXPECT_NEAR(commands[1].timeRemaining, 598, 1e-3);
    // The memory follows the accepted command, and later deadband checks are measured from it.
    EXPECT_DOUBLE_EQ(host.Positions().commandedAzimuth.load(), 213);
    auto texts = sink.CommandTexts();
    // Three calls but two pairs of status lines: the call held back by the deadband posts none.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].first, "Azimuth (degrees): 213.0");
    EXPECT_EQ(texts[1].second, "Elevation (degrees): 11.0");
}

// The antenna waits at the larger of the AOS elevation and the preset elevation: 3 against 10
// gives 10, and 15 against 10 gives 15.
TEST_F(CommanderFixture, PrepositionAtTheHigherElevation)
{
    const struct {
        double aosElevation, presetElevation, commanded;
    } cases[] = {{3, 10, 10}, {15, 10, 15}};
    for (const auto& c : cases) {
        settings.presetElevationDegrees = c.presetElevation;
        commander.SetContext(settings, "North");
        PassSummary pass = Pass();
        pass.aosElevation = c.aosElevation;
        // Makes each row a first command, so the position left by the row before has no influence.
        host.Positions().Reset();
        ASSERT_TRUE(commander.Preposition("25544", pass.aos - 60 / 86400.0, pass));
        auto command = plugin->Commands().back();
        EXPECT_EQ(command.reason, "PREPOSITION");
        EXPECT_DOUBLE_EQ(command.azimuth, 200);
        EXPECT_DOUBLE_EQ(command.elevation, c.commanded);
        // For a preposition the time counts towards AOS and is negative: one minute before AOS
        // gives -60. Only commands during the pass count down to LOS.
        EXPECT_NEAR(command.timeRemaining, -60, 1e-3);
    }
}

// The plug-in receives 250 + 5 = 255 and 30 - 2 = 28, while the memory also keeps 250 and 30, the
// angles of the target itself.
TEST_F(CommanderFixture, OffsetsReachTheCommandAndThePlainAnglesAreKept)
{
    settings.azimuthOffsetDegrees = 5;
    settings.elevationOffsetDegrees = -2;
    commander.SetContext(settings, "North");
    PassSummary pass = Pass();
    ASSERT_TRUE(commander.Track("25544", pass.aos, 250, 30, pass));
    auto command = plugin->Commands().back();
    EXPECT_DOUBLE_EQ(command.azimuth, 255);
    EXPECT_DOUBLE_EQ(command.elevation, 28);
    EXPECT_DOUBLE_EQ(host.Positions().commandedAzimuthWithoutOffsets.load(), 250);
    EXPECT_DOUBLE_EQ(host.Positions().commandedElevationWithoutOffsets.load(), 30);
}

TEST_F(CommanderFixture, ParkOnceAndOnlyInsideTheLimits)
{
    EXPECT_TRUE(commander.Park());
    // Refused because the memory already holds the park position, so a caller may ask for PARK on
    // every update without flooding the rotor.
    EXPECT_FALSE(commander.Park()); // already there
    auto commands = plugin->Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].reason, "PARK");
    EXPECT_DOUBLE_EQ(commands[0].azimuth, 180);
    EXPECT_DOUBLE_EQ(commands[0].elevation, 90);
    // PARK belongs to no pass, so there is no time left to report.
    EXPECT_DOUBLE_EQ(commands[0].timeRemaining, 0);
    EXPECT_EQ(sink.CommandTexts().size(), 1u);

    // Without this the memory would still hold the park position, the state in which the second
    // Park above sent nothing.
    host.Positions().Reset();
    EXPECT_TRUE(commander.ParkOnExit());
    EXPECT_EQ(sink.CommandTexts().size(), 1u); // no status lines while closing

    host.Positions().Reset();
    // The park elevation is 90, now above the limit. PARK is refused rather than stopped at 85,
    // unlike a pointing, which is moved to the limit.
    settings.elevationMaximumDegrees = 85;
    commander.SetContext(settings, "North");
    EXPECT_FALSE(commander.Park());
    // Still the first PARK and the one on exit; the refused one never reached the plug-in.
    EXPECT_EQ(plugin->Commands().size(), 2u);
}

// The rotor of the edge tables: every limit away from its default, so an
// edge that slipped to a default one shows.
TrackingSettings NarrowRotor()
{
    TrackingSettings s;
    s.azimuthMinimumDegrees = 20;
    s.azimuthMaximumDegrees = 340;
    s.elevationMinimumDegrees = 5;
    s.elevationMaximumDegrees = 85;
    return s;
}

// These give the neighbouring double, about 6e-14 degrees away at 340. That is the closest a test
// can come to a limit, so a check that used < for <=, or allowed a tolerance, would fail a row.
double Below(double x) { return std::nextafter(x, -INFINITY); }
double Above(double x) { return std::nextafter(x, INFINITY); }

// The park position is sent when it lies on a limit or inside it, and
// refused (nothing sent) the smallest step outside, at all four limits.
TEST_F(CommanderFixture, ParkAtBothEdgesOfEveryLimit)
{
    const struct {
        const char* name;
        double azimuth, elevation;
        bool sent;
    } cases[] = {
        {"azimuth at the minimum", 20, 45, true},
        {"azimuth just inside the minimum", Above(20), 45, true},
        {"azimuth just below the minimum", Below(20), 45, false},
        {"azimuth at the maximum", 340, 45, true},
        {"azimuth just inside the maximum", Below(340), 45, true},
        {"azimuth just above the maximum", Above(340), 45, false},
        {"elevation at the minimum", 180, 5, true},
        {"elevation just inside the minimum", 180, Above(5), true},
        {"elevation just below the minimum", 180, Below(5), false},
        {"elevation at the maximum", 180, 85, true},
        {"elevation just inside the maximum", 180, Below(85), true},
        {"elevation just above the maximum", 180, Above(85), false},
        {"both at their minima", 20, 5, true},
        {"both at their maxima", 340, 85, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings = NarrowRotor();
        settings.parkAzimuthDegrees = c.azimuth;
        settings.parkElevationDegrees = c.elevation;
        commander.SetContext(settings, "North");
        // Neighbouring rows differ by almost nothing, so without a reset the next position could
        // count as already reached and PARK would be refused for the wrong reason.
        host.Positions().Reset();
        // The plug-in keeps the commands of all rows, so each row counts from where the one before
        // ended.
        const size_t before = plugin->Commands().size();
        EXPECT_EQ(commander.Park(), c.sent);
        const auto commands = plugin->Commands();
        ASSERT_EQ(commands.size(), before + (c.sent ? 1 : 0));
        if (!c.sent)
            continue;
        EXPECT_EQ(commands.back().reason, "PARK");
        // Compared exactly on purpose. EXPECT_DOUBLE_EQ accepts values a few representable steps
        // apart and could not tell a limit from its neighbour.
        EXPECT_EQ(commands.back().azimuth, c.azimuth);
        EXPECT_EQ(commands.back().elevation, c.elevation);
    }
}

// A pointing on a limit or inside it goes out as it is; one the smallest
// step outside goes out stopped at the limit, at all four limits. Inside is
// a hundredth of a degree in: the planner counts pointings closer than a
// micro-radian as the same, so the limit itself may stand for a nearer one.
TEST_F(CommanderFixture, PointingAtBothEdgesOfEveryLimit)
{
    const struct {
        const char* name;
        double azimuth, elevation;
        double commandedAzimuth, commandedElevation;
    } cases[] = {
        {"azimuth at the minimum", 20, 45, 20, 45},
        {"azimuth just inside the minimum", 20.01, 45, 20.01, 45},
        {"azimuth just below the minimum", Below(20), 45, 20, 45},
        {"azimuth at the maximum", 340, 45, 340, 45},
        {"azimuth just inside the maximum", 339.99, 45, 339.99, 45},
        {"azimuth just above the maximum", Above(340), 45, 340, 45},
        {"elevation at the minimum", 180, 5, 180, 5},
        {"elevation just inside the minimum", 180, 5.01, 180, 5.01},
        {"elevation just below the minimum", 180, Below(5), 180, 5},
        {"elevation at the maximum", 180, 85, 180, 85},
        {"elevation just inside the maximum", 180, 84.99, 180, 84.99},
        {"elevation just above the maximum", 180, Above(85), 180, 85},
        {"azimuth far outside", 10, 45, 20, 45},
        {"elevation far outside", 180, -5, 180, 5},
    };
    // Only its AOS is used, as the time of the call. Track gets an empty summary, so the direction
    // of a pass cannot influence which candidate is chosen.
    const PassSummary pass = Pass();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings = NarrowRotor();
        commander.SetContext(settings, "North");
        // Makes every row a first command, so the deadband cannot hold back a pointing close to
        // that of the row before.
        host.Positions().Reset();
        ASSERT_TRUE(commander.Track("25544", pass.aos, c.azimuth, c.elevation, PassSummary{}));
        const auto command = plugin->Commands().back();
        // Exact again, so a pointing one step below 20 must come out as 20 itself. Azimuth 10 is
        // stopped at 20, which is 10 degrees away, and not at 340, which is 30 degrees away on the
        // other side.
        EXPECT_EQ(command.azimuth, c.commandedAzimuth);
        EXPECT_EQ(command.elevation, c.commandedElevation);
    }
}

// The two halves of the memory follow different rules. The commanded angles record what the rotor
// accepted, the previous target what was asked for, so the direction of the target's move stays
// right after a failure.
TEST_F(CommanderFixture, FailedCommandKeepsTheMemoryButMovesThePreviousTarget)
{
    plugin->setPositionResult = E_FAIL;
    PassSummary pass = Pass();
    EXPECT_FALSE(commander.Track("25544", pass.aos, 210, 10, pass));
    // Still unknown, so the next pointing is not measured against an angle the rotor refused.
    EXPECT_EQ(host.Positions().commandedAzimuth.load(), kNoAntennaPosition);
    EXPECT_DOUBLE_EQ(host.Positions().previousTargetAzimuth.load(), 210);
    EXPECT_EQ(sink.CommandTexts().size(), 1u); // posted before the plug-in answered
}

// A silence keeps the commanded angles (the status replies give them) but
// the antenna may stand anywhere when the rotor answers again: the next
// pointing goes out even inside the deadband, and PARK even when the last
// command was the park position.
TEST_F(CommanderFixture, AfterASilenceTheSamePointingAndParkGoOutAgain)
{
    PassSummary pass = Pass();
    ASSERT_TRUE(commander.Track("25544", pass.aos, 210, 10, pass));
    // Makes only the position reading fail; commands are still accepted. A single failed poll is
    // enough for the host to call the rotor silent.
    plugin->positionResult = E_FAIL;
    host.PollRotorPosition();
    ASSERT_TRUE(host.RotorSilent());
    EXPECT_DOUBLE_EQ(host.Positions().commandedAzimuth.load(), 210) << "kept";
    EXPECT_DOUBLE_EQ(host.Positions().commandedElevation.load(), 10);
    plugin->positionResult = S_OK;
    // The rotor answers again from somewhere else, 110 degrees from the commanded azimuth, as if
    // it had been moved during the silence.
    plugin->positionAzimuth = 100;
    plugin->positionElevation = 5;
    host.PollRotorPosition();
    ASSERT_FALSE(host.RotorSilent());
    // Only 0.5 and 0.2 degrees from the last command, which would normally be held back.
    EXPECT_TRUE(commander.Track("25544", pass.aos + 1 / 86400.0, 210.5, 10.2, pass)) << "inside the deadband";
    // The accepted command clears the stale mark, and from then on the deadband applies again,
    // measured from 210.5.
    EXPECT_FALSE(host.CommandedPositionStale());
    EXPECT_FALSE(commander.Track("25544", pass.aos + 2 / 86400.0, 210.6, 10.3, pass)) << "the deadband again";

    ASSERT_TRUE(commander.Park());
    // This time the rotor stays silent. PARK still goes out once more, and the one after it is
    // refused although the readings still fail, so a lasting silence does not repeat the command
    // on every call.
    plugin->positionResult = E_FAIL;
    host.PollRotorPosition();
    EXPECT_TRUE(commander.Park()) << "the antenna may have been moved away from the park position";
    EXPECT_FALSE(commander.Park());
}

TEST_F(CommanderFixture, WithoutPluginNothingHappens)
{
    // A null plug-in detaches the rotor. Park then reports false and posts no status lines, so the
    // user is not shown a command that went nowhere.
    host.AttachRotorControl(nullptr, GUID_NULL);
    EXPECT_FALSE(commander.Park());
    EXPECT_TRUE(sink.CommandTexts().empty());
}

TEST_F(CommanderFixture, AcceptedCommandsGoToTheLog)
{
    namespace fs = std::filesystem;
    // mkdtemp replaces the six X characters in place, so it needs a writable string and not a
    // literal. Each run gets its own folder, and old log lines cannot mix with the new ones.
    std::string pattern = (fs::temp_directory_path() / "commander-XXXXXX").string();
    fs::path folder = ::mkdtemp(pattern.data());
    settings.logToFile = 1;
    // The configured name is only a base: the date goes in before the extension, which is why the
    // file read back below is rotor_2024_03_07.csv.
    settings.logFileName = (folder / "rotor.csv").string();
    settings.azimuthOffsetDegrees = 5;
    commander.SetContext(settings, "North");
    PassSummary pass = Pass();
    ASSERT_TRUE(commander.Track("25544", pass.aos, 250, 30, pass));
    // The pointing at 270 is far outside the deadband, so it does reach the plug-in and is kept
    // out of the log only because the plug-in refuses it.
    plugin->setPositionResult = E_FAIL;
    EXPECT_FALSE(commander.Track("25544", pass.aos, 270, 30, pass)); // not logged
    plugin->setPositionResult = S_OK;
    // Switched between the two logged commands: the first row shows 255.00, the angle with its
    // offset, and the PARK row shows the park position itself.
    settings.logWithoutOffsets = 1;
    commander.SetContext(settings, "North");
    ASSERT_TRUE(commander.Park());
    // Opened as binary so that the carriage returns arrive unchanged and the line ends can be
    // compared too.
    std::ifstream in(folder / "rotor_2024_03_07.csv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The whole file is compared, which also proves that the header is written once and the
    // refused command left no row. Dashes stand for the reported angles, as no position was
    // polled, and PARK has no satellite id.
    EXPECT_EQ(text.str(), "Time, Az commanded, El commanded, Az reported, El reported, Reason, Satellite Id, View "
                          "name, Az diff reported, El diff reported\r\n"
                          "2024-03-07 14:03:21,255.00,30.00,---,---,SLEW,25544,North,---,---\r\n"
                          "2024-03-07 14:03:21,180.00,90.00,---,---,PARK,,North,---,---\r\n");
    fs::remove_all(folder);
}

} // namespace
