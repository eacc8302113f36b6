// Pointing commands through the host to a recording plug-in: the reason and
// parameters of each command, status lines, the position memory, PARK and
// the rotor log lines of accepted commands.

#include "CommanderHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct CommanderFixture : CommanderHarness {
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
    EXPECT_NEAR(commands[0].timeRemaining, 600, 1e-6);
    EXPECT_DOUBLE_EQ(commands[0].maxElevation, 47);
    EXPECT_EQ(commands[1].reason, "TRACK");
    EXPECT_NEAR(commands[1].timeRemaining, 598, 1e-3);
    EXPECT_DOUBLE_EQ(host.Positions().commandedAzimuth.load(), 213);
    auto texts = sink.CommandTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].first, "Azimuth (degrees): 213.0");
    EXPECT_EQ(texts[1].second, "Elevation (degrees): 11.0");
}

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
        host.Positions().Reset();
        ASSERT_TRUE(commander.Preposition("25544", pass.aos - 60 / 86400.0, pass));
        auto command = plugin->Commands().back();
        EXPECT_EQ(command.reason, "PREPOSITION");
        EXPECT_DOUBLE_EQ(command.azimuth, 200);
        EXPECT_DOUBLE_EQ(command.elevation, c.commanded);
        EXPECT_NEAR(command.timeRemaining, -60, 1e-3);
    }
}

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
    EXPECT_FALSE(commander.Park()); // already there
    auto commands = plugin->Commands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].reason, "PARK");
    EXPECT_DOUBLE_EQ(commands[0].azimuth, 180);
    EXPECT_DOUBLE_EQ(commands[0].elevation, 90);
    EXPECT_DOUBLE_EQ(commands[0].timeRemaining, 0);
    EXPECT_EQ(sink.CommandTexts().size(), 1u);

    host.Positions().Reset();
    EXPECT_TRUE(commander.ParkOnExit());
    EXPECT_EQ(sink.CommandTexts().size(), 1u); // no status lines while closing

    host.Positions().Reset();
    settings.elevationMaximumDegrees = 85;
    commander.SetContext(settings, "North");
    EXPECT_FALSE(commander.Park());
    EXPECT_EQ(plugin->Commands().size(), 2u);
}

TEST_F(CommanderFixture, FailedCommandKeepsTheMemoryButMovesThePreviousTarget)
{
    plugin->setPositionResult = E_FAIL;
    PassSummary pass = Pass();
    EXPECT_FALSE(commander.Track("25544", pass.aos, 210, 10, pass));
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
    plugin->positionResult = E_FAIL;
    host.PollRotorPosition();
    ASSERT_TRUE(host.RotorSilent());
    EXPECT_DOUBLE_EQ(host.Positions().commandedAzimuth.load(), 210) << "kept";
    EXPECT_DOUBLE_EQ(host.Positions().commandedElevation.load(), 10);
    plugin->positionResult = S_OK;
    plugin->positionAzimuth = 100;
    plugin->positionElevation = 5;
    host.PollRotorPosition();
    ASSERT_FALSE(host.RotorSilent());
    EXPECT_TRUE(commander.Track("25544", pass.aos + 1 / 86400.0, 210.5, 10.2, pass)) << "inside the deadband";
    EXPECT_FALSE(host.CommandedPositionStale());
    EXPECT_FALSE(commander.Track("25544", pass.aos + 2 / 86400.0, 210.6, 10.3, pass)) << "the deadband again";

    ASSERT_TRUE(commander.Park());
    plugin->positionResult = E_FAIL;
    host.PollRotorPosition();
    EXPECT_TRUE(commander.Park()) << "the antenna may have been moved away from the park position";
    EXPECT_FALSE(commander.Park());
}

TEST_F(CommanderFixture, WithoutPluginNothingHappens)
{
    host.AttachRotorControl(nullptr, GUID_NULL);
    EXPECT_FALSE(commander.Park());
    EXPECT_TRUE(sink.CommandTexts().empty());
}

TEST_F(CommanderFixture, AcceptedCommandsGoToTheLog)
{
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "commander-XXXXXX").string();
    fs::path folder = ::mkdtemp(pattern.data());
    settings.logToFile = 1;
    settings.logFileName = (folder / "rotor.csv").string();
    settings.azimuthOffsetDegrees = 5;
    commander.SetContext(settings, "North");
    PassSummary pass = Pass();
    ASSERT_TRUE(commander.Track("25544", pass.aos, 250, 30, pass));
    plugin->setPositionResult = E_FAIL;
    EXPECT_FALSE(commander.Track("25544", pass.aos, 270, 30, pass)); // not logged
    plugin->setPositionResult = S_OK;
    settings.logWithoutOffsets = 1;
    commander.SetContext(settings, "North");
    ASSERT_TRUE(commander.Park());
    std::ifstream in(folder / "rotor_2024_03_07.csv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "Time, Az commanded, El commanded, Az reported, El reported, Reason, Satellite Id, View "
                          "name, Az diff reported, El diff reported\r\n"
                          "2024-03-07 14:03:21,255.00,30.00,---,---,SLEW,25544,North,---,---\r\n"
                          "2024-03-07 14:03:21,180.00,90.00,---,---,PARK,,North,---,---\r\n");
    fs::remove_all(folder);
}

} // namespace
