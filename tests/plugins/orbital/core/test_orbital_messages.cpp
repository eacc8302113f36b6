// Every message the Orbital plug-in sends, compared byte for byte with texts
// written out by hand from the controller's message tables.
#include "plugins/orbital/OrbitalFrames.h"
#include "plugins/orbital/OrbitalMessages.h"

#include <nlohmann/json.hpp>

#include "orbital_frame_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Wraps the expected members in the envelope that the set messages share. Building it as plain
// text, not with a JSON library, makes member order and number format part of the comparison.
std::string Set(const std::string& members)
{
    return "{\"entity\":\"antenna_positioner\",\"set\":{" + members + "},\"response_type\":\"cached\"}";
}

// Both lines go into the messages unchanged, spaces included, so the expected texts can reuse
// these constants.
constexpr char kLine1[] = "1 25544U 98067A   24001.50000000  .00016717  00000-0  10270-3 0  9005";
constexpr char kLine2[] = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50377579 12345";

TEST(OrbitalMessages, PointingTargetOfTheExample)
{
    // Written out in full rather than with Set(), so that the envelope is checked on its own as
    // well. Numbers have six decimals, even a whole 45.
    EXPECT_EQ(OrbitalFrame(OrbitalPointingTarget(123.4, 45)),
              S + "{\"entity\":\"antenna_positioner\",\"set\":{\"az_target_position\":123.400000,"
                  "\"el_target_position\":45.000000},\"response_type\":\"cached\"}" +
                  E);
    // Angles go out as the host gives them, also beyond 0..360 and 0..90.
    EXPECT_EQ(OrbitalPointingTarget(-10.25, 95.5),
              Set("\"az_target_position\":-10.250000,\"el_target_position\":95.500000"));
}

TEST(OrbitalMessages, ConnectionSetupCases)
{
    struct Case {
        const char* name;
        OrbitalSetup setup;
        std::string members;
    };
    OrbitalSetup full;
    full.trackingMode = 1;
    full.elementSet = OrbitalElementSetText("ISS (ZARYA)", kLine1, kLine2);
    full.azimuthOffsetDegrees = 1.5;
    full.elevationOffsetDegrees = -0.25;
    // The arguments are longitude, latitude and altitude, but the text puts latitude first: -1.5,
    // 52.0, 100.0 becomes MANUAL;52.000000;-1.500000;100.000000.
    full.systemLocation = OrbitalLocationText(false, -1.5, 52.0, 100.0);
    full.systemTime = OrbitalTimeText(false, 1700000000u);
    full.epochOffsetSeconds = 3600;
    full.minimumElevationDegrees = 10;
    full.parkPosition = OrbitalParkText(180, 90);

    // Starts as a copy of full, so the offsets and the minimum elevation stay. The emptied element
    // set and park position must vanish from the message together with their member names.
    OrbitalSetup tleGps = full;
    tleGps.trackingMode = 2;
    tleGps.elementSet.clear();
    // With the first argument true the numbers are ignored, and the text is just "GPS".
    tleGps.systemLocation = OrbitalLocationText(true, 1, 2, 3);
    tleGps.systemTime = OrbitalTimeText(true, 5);
    tleGps.parkPosition.clear();

    // Stands for a mode outside 0 to 2; its message is the same as that of mode 0.
    OrbitalSetup unknownMode;
    unknownMode.trackingMode = 7;

    // Whole texts are compared, so the order of members counts. Empty texts are left out, while
    // the numeric members are written even when they are zero.
    const std::vector<Case> cases{
        {"mode 0, nothing set", OrbitalSetup{},
         "\"username\":\"QVN Skyvane\",\"az_dynamic_offset\":0.000000,\"el_dynamic_offset\":0.000000,"
         "\"epoch_offset\":0.000000,\"min_el\":0.000000"},
        {"mode 1 with element set, location, time and park", full,
         std::string("\"username\":\"QVN Skyvane\",\"track\":\"IDLE\",\"TLE\":\"ISS (ZARYA);") + kLine1 + ";" +
             kLine2 +
             "\",\"az_dynamic_offset\":1.500000,\"el_dynamic_offset\":-0.250000,"
             "\"system_location\":\"MANUAL;52.000000;-1.500000;100.000000\",\"system_time\":\"MANUAL;1700000000\","
             "\"epoch_offset\":3600.000000,\"min_el\":10.000000,\"park_position\":\"180.000000;90.000000\""},
        {"mode 2 with GPS, no element set, no park", tleGps,
         "\"username\":\"QVN Skyvane\",\"track\":\"TLE\",\"az_dynamic_offset\":1.500000,"
         "\"el_dynamic_offset\":-0.250000,\"system_location\":\"GPS\",\"system_time\":\"GPS\","
         "\"epoch_offset\":3600.000000,\"min_el\":10.000000"},
        {"another mode has no track", unknownMode,
         "\"username\":\"QVN Skyvane\",\"az_dynamic_offset\":0.000000,\"el_dynamic_offset\":0.000000,"
         "\"epoch_offset\":0.000000,\"min_el\":0.000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrbitalConnectionSetup(c.setup), Set(c.members)) << c.name;
}

TEST(OrbitalMessages, TrackingModeChange)
{
    // Mode 1 goes out as IDLE and mode 2 as TLE. Mode 0 has no track member, yet its message still
    // carries both offsets.
    EXPECT_EQ(OrbitalTrackingModeChange(1, 0, 0),
              Set("\"track\":\"IDLE\",\"az_dynamic_offset\":0.000000,\"el_dynamic_offset\":0.000000"));
    EXPECT_EQ(OrbitalTrackingModeChange(2, 2.5, -1),
              Set("\"track\":\"TLE\",\"az_dynamic_offset\":2.500000,\"el_dynamic_offset\":-1.000000"));
    EXPECT_EQ(OrbitalTrackingModeChange(0, 0, 0), Set("\"az_dynamic_offset\":0.000000,\"el_dynamic_offset\":0.000000"));
}

TEST(OrbitalMessages, TrackingInterfaceMessages)
{
    // Name and lines are joined by semicolons into one text, and the epoch offset travels in the
    // same message.
    EXPECT_EQ(OrbitalElementSet(OrbitalElementSetText("ISS (ZARYA)", kLine1, kLine2), -30),
              Set(std::string("\"TLE\":\"ISS (ZARYA);") + kLine1 + ";" + kLine2 + "\",\"epoch_offset\":-30.000000"));
    // A target without element lines keeps both semicolons, so the text still has three parts.
    EXPECT_EQ(OrbitalElementSet(OrbitalElementSetText("Sun", "", ""), 0),
              Set("\"TLE\":\"Sun;;\",\"epoch_offset\":0.000000"));
    EXPECT_EQ(OrbitalPositionOffsets(0.125, -2), Set("\"az_dynamic_offset\":0.125000,\"el_dynamic_offset\":-2.000000"));
    // Latitude first, then longitude, then altitude.
    EXPECT_EQ(OrbitalSystemLocation(OrbitalLocationText(false, 13.4, 52.5, 34)),
              Set("\"system_location\":\"MANUAL;52.500000;13.400000;34.000000\""));
    EXPECT_EQ(OrbitalSystemLocation(OrbitalLocationText(true, 13.4, 52.5, 34)), Set("\"system_location\":\"GPS\""));
    // The largest 32-bit unsigned value; passing through a signed 32-bit type would turn it into
    // -1.
    EXPECT_EQ(OrbitalSystemTime(OrbitalTimeText(false, 4294967295u)), Set("\"system_time\":\"MANUAL;4294967295\""));
    EXPECT_EQ(OrbitalSystemTime(OrbitalTimeText(true, 12)), Set("\"system_time\":\"GPS\""));
    EXPECT_EQ(OrbitalEpochOffset(86400.5), Set("\"epoch_offset\":86400.500000"));
    EXPECT_EQ(OrbitalMinimumElevation(45), Set("\"min_el\":45.000000"));
    // Six decimals are just enough to keep 359.999999 from being rounded up to 360.
    EXPECT_EQ(OrbitalParkPosition(OrbitalParkText(359.999999, -0.5)),
              Set("\"park_position\":\"359.999999;-0.500000\""));
}

TEST(OrbitalMessages, PositionAndTelemetryRequests)
{
    // The zeros after the names are plain integers here, unlike the six decimals in set messages.
    EXPECT_EQ(OrbitalPositionRequest(),
              "{\"entity\":\"antenna_positioner\",\"request\":{\"az_target_position\":0,\"el_target_position\":0,"
              "\"az_position\":0,\"el_position\":0,\"az_target_differential\":0,\"el_target_differential\":0},"
              "\"response_type\":\"cached\"}");
    const std::vector<std::string> telemetry = OrbitalTelemetryRequests();
    // Ends the test before the two elements are read from a list that might be shorter.
    ASSERT_EQ(telemetry.size(), 2u);
    EXPECT_EQ(telemetry[0],
              "{\"entity\":\"antenna_positioner\",\"request\":{\"system_status\":0,\"mode_switch\":0,"
              "\"24V_supply\":0,\"az_drive\":0,\"el_drive\":0,\"az_encoder\":0,\"el_encoder\":0,\"C3_hb\":0,"
              "\"C2_hb\":0,\"SM_hb\":0},\"response_type\":\"cached\"}");
    EXPECT_EQ(telemetry[1],
              "{\"entity\":\"antenna_positioner\",\"request\":{\"az_encoder_hb\":0,\"el_encoder_hb\":0,"
              "\"az_drive_hb\":0,\"el_drive_hb\":0,\"ACU-2_status\":0},\"response_type\":\"cached\"}");
    // Parsing proves that the hand-written text is valid JSON. The counts also reveal a name given
    // twice, because the parser keeps one entry per name.
    EXPECT_EQ(nlohmann::json::parse(telemetry[0])["request"].size(), 10u);
    EXPECT_EQ(nlohmann::json::parse(telemetry[1])["request"].size(), 5u);
}

TEST(OrbitalMessages, FramingBytesInANameStayEscaped)
{
    // Holds both framing bytes, a quote and a backslash. Sent as they are, the STX would restart
    // the frame, the ETX would end it early, and the quote would close the JSON string.
    const std::string name = std::string("SAT") + kOrbitalStx + "X" + kOrbitalEtx + "\"\\";
    const std::string text = OrbitalElementSet(OrbitalElementSetText(name, "a", "b"), 0);
    EXPECT_EQ(text, Set("\"TLE\":\"SAT\\u0002X\\u0003\\\"\\\\;a;b\",\"epoch_offset\":0.000000"));
    const std::string frame = OrbitalFrame(text);
    // One STX at the start, one ETX at the end, none inside.
    EXPECT_EQ(frame.find(kOrbitalStx, 1), std::string::npos);
    // The first ETX found is the last byte of the frame, so there is none before it.
    EXPECT_EQ(frame.find(kOrbitalEtx), frame.size() - 1);

    // Goes the whole way back: the collector must deliver a single frame, and parsing must turn
    // the escapes into the original bytes of the name.
    OrbitalFrameCollector collector;
    std::vector<std::string> frames;
    collector.Feed(frame, [&](std::string_view f) { frames.emplace_back(f); });
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(frames[0])["set"]["TLE"], name + ";a;b");
}

} // namespace
