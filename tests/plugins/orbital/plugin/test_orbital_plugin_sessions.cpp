// Whole sessions of the Orbital plug-in, loaded through the host's loader,
// against a fake controller on 127.0.0.1: what goes out after a connection,
// queueing while connecting, reconnection, connect-failure reports, the
// tracking interface's messages and the pointing target.
#include "OrbitalPluginFixture.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// Neither line holds a quote, a backslash or a control character, so the tests can paste both into
// the expected JSON exactly as they stand.
constexpr char kLine1[] = "1 25544U 98067A   24001.50000000  .00016717  00000-0  10270-3 0  9005";
constexpr char kLine2[] = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.50377579 12345";

// Builds the whole expected report, so a comparison also covers host, port and code. The tests
// expect 111 for a refused port and 101 for 224.0.0.1.
std::string Failure(std::uint16_t port, int code, const std::string& host = "127.0.0.1")
{
    return "Failed to open connection to Orbital ACU: " + host + ":" + std::to_string(port) +
           " [Error code: " + std::to_string(code) + "]";
}

using Sessions = OrbitalPluginTest;

// Works on a plug-in that has been created but given no stored settings and not initiated, so the
// values read back are its own defaults rather than those that Store pushes.
TEST_F(Sessions, ComponentShape)
{
    IRotorControl* rotor = host.Rotor();
    EXPECT_NE(host.Feedback(), nullptr);
    int count = 0;
    ASSERT_EQ(rotor->GetNumProperties(&count), S_OK);
    EXPECT_EQ(count, 5);
    std::vector<std::pair<std::u16string, std::u16string>> saved;
    ASSERT_EQ(host.ReadPropertiesAsText(saved), S_OK);
    const std::vector<std::pair<std::u16string, std::u16string>> defaults{
        {u"TRACKING_MODE", u"0"},          {u"IP_ADDRESS", u"192.168.1.1"},  {u"IP_PORT_NUMBER", u"7007"},
        {u"SYSTEM_LOCATION_SOURCE", u"0"}, {u"SYSTEM_TIME_SOURCE", u"0"}};
    EXPECT_EQ(saved, defaults);
    for (int index = 0; index < 5; ++index) {
        Variant value;
        Bstr name;
        ASSERT_EQ(rotor->GetProperty(index, value.Put(), name.Put()), S_OK);
        // The types matter to callers, because SetProperty below refuses a value of another type.
        // Index 1 is the address text, and the other four are unsigned 16-bit numbers.
        EXPECT_EQ(value.Type(), index == 1 ? VT_BSTR : VT_UI2) << index;
    }
    // The type is preset to VT_I4 and the name to null so that a refused index can be seen to
    // leave both outputs alone. With five properties, 5 is the first index past the end and -1
    // lies just below the start.
    VARIANT untouched;
    VariantInit(&untouched);
    untouched.vt = VT_I4;
    BSTR untouchedName = nullptr;
    EXPECT_EQ(rotor->GetProperty(5, &untouched, &untouchedName), E_FAIL);
    EXPECT_EQ(rotor->GetProperty(-1, &untouched, &untouchedName), E_FAIL);
    EXPECT_EQ(untouched.vt, VT_I4);
    EXPECT_EQ(untouchedName, nullptr);

    // Exact types only; nothing changes on a refusal.
    EXPECT_EQ(rotor->SetProperty(0, Variant::FromI4(2).Get()), E_FAIL);
    // The text "7008" could be converted to a port number, but it is refused all the same:
    // SetProperty does not convert.
    EXPECT_EQ(rotor->SetProperty(2, Variant(u"7008").Get()), E_FAIL);
    EXPECT_EQ(rotor->SetProperty(1, Variant::FromUI2(1).Get()), E_FAIL);
    // A null BSTR conventionally counts as an empty string and has the right type here, yet it is
    // refused. A real empty string is accepted, as the next test relies on.
    VARIANT nullText;
    VariantInit(&nullText);
    nullText.vt = VT_BSTR;
    nullText.bstrVal = nullptr;
    EXPECT_EQ(rotor->SetProperty(1, nullText), E_FAIL);
    EXPECT_EQ(rotor->SetProperty(5, Variant::FromUI2(1).Get()), E_FAIL);
    // Reading everything back shows that none of the refused calls stored part of its value.
    ASSERT_EQ(host.ReadPropertiesAsText(saved), S_OK);
    EXPECT_EQ(saved, defaults);
    EXPECT_EQ(rotor->SetProperty(0, Variant::FromUI2(2).Get()), S_OK);
    ASSERT_EQ(host.ReadPropertiesAsText(saved), S_OK);
    EXPECT_EQ(saved[0].second, u"2");

    // The outputs start as 1 and 2 so that a write would show. S_FALSE means there is no failure
    // to tell but also no position filled in, and the caller's variables keep their values.
    double azimuth = 1, elevation = 2;
    EXPECT_EQ(rotor->GetPosition(&azimuth, &elevation), S_FALSE);
    EXPECT_EQ(azimuth, 1);
    EXPECT_EQ(elevation, 2);
    Variant response;
    EXPECT_EQ(rotor->WriteRaw(Variant(u"CAL").Get(), response.Put()), S_FALSE);
    EXPECT_EQ(response.Type(), VT_EMPTY);
    EXPECT_EQ(host.Tracking()->Reserved(), S_OK);
}

// Covers two kinds of failure: a missing address or a zero port fails with an empty message, while
// an address that cannot be connected to fails with a full report.
TEST_F(Sessions, InitiateWithoutAddressOrPortFailsWithoutMessage)
{
    ASSERT_EQ(host.Rotor()->SetProperty(1, Variant(u"").Get()), S_OK);
    // Starting from "x" shows that Initiate empties the message itself, since an untouched string
    // would fail the comparison.
    std::string message = "x";
    EXPECT_EQ(host.Initiate(&message), E_FAIL);
    EXPECT_EQ(message, "");
    ASSERT_EQ(host.Rotor()->SetProperty(1, Variant(u"127.0.0.1").Get()), S_OK);
    ASSERT_EQ(host.Rotor()->SetProperty(2, Variant::FromUI2(0).Get()), S_OK);
    EXPECT_EQ(host.Initiate(&message), E_FAIL);
    EXPECT_EQ(message, "");
    ASSERT_EQ(host.Rotor()->SetProperty(2, Variant::FromUI2(7007).Get()), S_OK);
    // A multicast address cannot be the peer of a TCP connection, so the attempt fails inside
    // Initiate. That is why the report is in the message straight away, with no events run in
    // between.
    ASSERT_EQ(host.Rotor()->SetProperty(1, Variant(u"224.0.0.1").Get()), S_OK);
    EXPECT_EQ(host.Initiate(&message), E_FAIL);
    EXPECT_EQ(message, Failure(7007, 101, "224.0.0.1"));
}

TEST_F(Sessions, SetupFirstThenRequestsThenPeriodicRequests)
{
    FakeOrbitalAcu acu;
    // Mode 2 makes the setup say "track":"TLE". The sources keep their default of 1, which gives
    // the MANUAL forms of location and time below.
    Store(acu.Port(), 2);
    // The tracking set-up before the connection: every setter stores its value
    // and fails, as the socket takes nothing yet.
    TrackingSetup setup;
    setup.name = u"ISS (ZARYA)";
    setup.line1 = Utf16(kLine1);
    setup.line2 = Utf16(kLine2);
    setup.longitudeDegrees = -1.5;
    setup.latitudeDegrees = 52;
    setup.altitudeMetres = 100;
    setup.timeOffsetSeconds = 3600;
    setup.unixSeconds = 1700000000;
    setup.parkAzimuth = 180;
    setup.parkElevation = 90;
    setup.azimuthOffset = 1.5;
    setup.elevationOffset = -0.25;
    setup.minimumElevation = 10;
    // E_FAIL here speaks of the sending alone. The values are kept, and the first frame after the
    // connection carries every one of them.
    for (HRESULT hr : host.SendTrackingSetup(setup))
        EXPECT_EQ(hr, E_FAIL);
    EXPECT_TRUE(acu.Texts().empty());

    // The divisor shortens the timers: 10 ms and 300 ms times 100 are periods of one second and
    // thirty seconds in normal running.
    control->SetTimerDivisor(100); // requests every 10 ms and 300 ms
    Connect(acu);
    const std::vector<std::string> all = acu.Texts();
    const std::vector<std::string> first(all.begin(), all.begin() + 4);
    // Everything stored goes out as one set message ahead of any request. The location is written
    // latitude first, so 52 comes before -1.5, although the setter takes the longitude first.
    EXPECT_EQ(first[0], OrbitalSet(std::string("\"username\":\"QVN Skyvane\",\"track\":\"TLE\",\"TLE\":\"ISS (ZARYA);") +
                                   kLine1 + ";" + kLine2 +
                                   "\",\"az_dynamic_offset\":1.500000,\"el_dynamic_offset\":-0.250000,"
                                   "\"system_location\":\"MANUAL;52.000000;-1.500000;100.000000\","
                                   "\"system_time\":\"MANUAL;1700000000\",\"epoch_offset\":3600.000000,"
                                   "\"min_el\":10.000000,\"park_position\":\"180.000000;90.000000\""));
    EXPECT_EQ(first[1], kPositionRequest);
    EXPECT_EQ(first[2], kTelemetryRequest1);
    EXPECT_EQ(first[3], kTelemetryRequest2);

    // Then the timers: position requests often, both telemetry requests less often.
    ASSERT_TRUE(Pump([&] {
        const auto texts = acu.Texts();
        // The first telemetry request belongs to the connection, so a second one proves that the
        // slower timer has fired. By then about thirty periods of the position timer have passed,
        // which makes the check for more than two position requests an easy one.
        return std::count(texts.begin(), texts.end(), kTelemetryRequest2) >= 2;
    }));
    const auto texts = acu.Texts();
    EXPECT_GT(std::count(texts.begin(), texts.end(), kPositionRequest), 2);
    // The setup belongs to the connection and not to the timers, so it must still be there just
    // once after they have fired.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), texts[0]), 1);
    EXPECT_TRUE(acu.BrokenFrames().empty());
}

// Mode 0 leaves out "track" altogether instead of sending some neutral value. Element set,
// location, time and park position are missing too because nobody set them, whereas offsets and
// minimum elevation go out as zeros.
TEST_F(Sessions, TrackingModeZeroSendsNoTrackMember)
{
    FakeOrbitalAcu acu;
    Store(acu.Port(), 0);
    Connect(acu);
    EXPECT_EQ(acu.Texts()[0], OrbitalSet("\"username\":\"QVN Skyvane\",\"az_dynamic_offset\":0.000000,"
                                         "\"el_dynamic_offset\":0.000000,\"epoch_offset\":0.000000,"
                                         "\"min_el\":0.000000"));
}

// The queue holds twenty frames and drops the oldest. Of the offsets 0 to 24, the first five are
// lost and 5 to 24 arrive in order, followed by the setup and the requests.
TEST_F(Sessions, QueuedWhileConnectingLeaveNewestTwentyThenTheSetup)
{
    FakeOrbitalAcu acu;
    Store(acu.Port());
    ASSERT_EQ(host.Initiate(), S_OK);
    // No events run in between: the connection is not up yet.
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(host.Tracking()->SetTimeOffset(i), S_OK) << i;
    // Twenty-four frames are the twenty queued ones, the setup and the three first requests.
    ASSERT_TRUE(Pump([&] { return acu.FrameCount() >= 24; }));
    const auto texts = acu.Texts();
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(texts[static_cast<std::size_t>(i)],
                  OrbitalSet("\"epoch_offset\":" + std::to_string(i + 5) + ".000000"))
            << i;
    // The setup is written from the stored values at the time of connecting, so it carries 24, the
    // last offset set, and repeats what the newest queued frame said.
    EXPECT_EQ(texts[20], OrbitalSet("\"username\":\"QVN Skyvane\",\"track\":\"IDLE\",\"az_dynamic_offset\":0.000000,"
                                    "\"el_dynamic_offset\":0.000000,\"epoch_offset\":24.000000,\"min_el\":0.000000"));
    EXPECT_EQ(texts[21], kPositionRequest);
}

// Pointing targets are not queued, since an old one is of no use later. The result depends on the
// queue: S_OK while it is empty, E_FAIL once another frame is waiting.
TEST_F(Sessions, SendWithoutQueueingWhileFramesWaitReturnsFalse)
{
    FakeOrbitalAcu acu;
    Store(acu.Port(), 1);
    ASSERT_EQ(host.Initiate(), S_OK);
    // Connecting, nothing waiting: the target is dropped without a failure.
    EXPECT_EQ(SetPosition(10, 20), S_OK);
    // The park position does go into the queue, and that waiting frame is what turns the next
    // SetPosition into a failure.
    EXPECT_EQ(host.Tracking()->SetParkPosition(0, 90), S_OK);
    EXPECT_EQ(SetPosition(10, 20), E_FAIL);
    // Five frames are the queued park position, the setup and the three first requests.
    ASSERT_TRUE(Pump([&] { return acu.FrameCount() >= 5; }));
    const auto texts = acu.Texts();
    EXPECT_EQ(texts[0], OrbitalSet("\"park_position\":\"0.000000;90.000000\""));
    // The position request also names az_target_position, but with the value 0, so the search
    // includes the start of the number to find just the dropped target.
    for (const std::string& text : texts)
        EXPECT_EQ(text.find("az_target_position\":10"), std::string::npos) << text;
}

TEST_F(Sessions, ControllerClosingStopsRequestsAndReconnects)
{
    FakeOrbitalAcu acu;
    Store(acu.Port(), 1);
    // 300 ms times 200 is a reconnect period of one minute in normal running, too long for a test
    // to wait.
    control->SetTimerDivisor(200); // reconnect every 300 ms
    // The element lines are plain "1" and "2": they are passed on as given, with no check of their
    // form.
    Bstr name(u"SAT"), l1(u"1"), l2(u"2");
    Connect(acu);
    ASSERT_EQ(host.Tracking()->SetTLE(name.Get(), l1.Get(), l2.Get()), S_OK);
    // The element set must have arrived before the connection is closed, or the second setup could
    // not be expected to leave it out.
    ASSERT_TRUE(Pump([&] {
        const auto texts = acu.Texts();
        return std::any_of(texts.begin(), texts.end(),
                           [](const std::string& t) { return t.find("\"TLE\":\"SAT;1;2\"") != std::string::npos; });
    }));

    acu.CloseConnection();
    ASSERT_TRUE(acu.WaitForPeerClose());
    // The frame count is tested before back(), because the list must not be empty there. The last
    // frame has to belong to connection 2, as the new connection may be counted before it has sent
    // anything.
    ASSERT_TRUE(Pump([&] { return acu.Connections() == 2 && acu.FrameCount() > 0 && acu.Frames().back().connection == 2; }));
    std::vector<std::string> second;
    ASSERT_TRUE(Pump([&] {
        // Frames() hands over the whole list on each pass, so without clearing, the same frames
        // would be collected again and the count of four reached too early.
        second.clear();
        for (const auto& f : acu.Frames())
            if (f.connection == 2)
                second.push_back(f.text);
        return second.size() >= 4;
    }));
    // The element set went out before, so the setup no longer carries it.
    EXPECT_EQ(second[0], OrbitalSet("\"username\":\"QVN Skyvane\",\"track\":\"IDLE\",\"az_dynamic_offset\":0.000000,"
                                    "\"el_dynamic_offset\":0.000000,\"epoch_offset\":0.000000,\"min_el\":0.000000"));
    EXPECT_EQ(second[1], kPositionRequest);
    EXPECT_TRUE(acu.BrokenFrames().empty());
}

// The limit of one report an hour follows the module's test clock, while the attempts follow the
// real timers. The test can therefore hold the hour still and let many attempts fail within it.
TEST_F(Sessions, RefusedConnectionIsReportedOnceAnHourAnotherPortAtOnce)
{
    RefusingPort refused;
    RefusingPort other;
    Store(refused.Port());
    control->SetTestClock(kClockStart, 0);
    control->SetTimerDivisor(3000); // a new attempt every 20 ms
    ASSERT_EQ(host.Initiate(), S_OK);
    ASSERT_TRUE(Pump([&] { return !feedback.Records().empty(); }));
    // Many more attempts within the same hour: no new report.
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(feedback.Texts(RecordingMessageFeedback::Kind::Error),
              std::vector<std::string>{Failure(refused.Port(), 111)});
    // The clock counts in microseconds, so this is 3601 seconds after the start, one second past
    // the hour.
    control->SetTestClock(kClockStart + 3601LL * 1000000, 0);
    ASSERT_TRUE(Pump([&] { return feedback.Records().size() == 2; }));
    // About five more attempts fail in this time. The count staying at two shows that the second
    // report began a new hour of silence.
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(feedback.Records().size(), 2u);

    // Another port through the settings widget: reported at once.
    QWidget page;
    QWidget* widget = nullptr;
    // Apply needs a settings widget from an earlier Edit; without one it fails before it looks at
    // any setting.
    ASSERT_EQ(host.Edit(&page, &widget), S_OK);
    ASSERT_EQ(host.Rotor()->SetProperty(2, Variant::FromUI2(other.Port()).Get()), S_OK);
    EXPECT_EQ(host.Apply(), E_FAIL);
    // The test clock has not moved since the second report, so the third can come only from the
    // change of port and not from another hour passing.
    ASSERT_TRUE(Pump([&] { return feedback.Records().size() == 3; }));
    EXPECT_EQ(feedback.Texts(RecordingMessageFeedback::Kind::Error).back(), Failure(other.Port(), 111));
}

TEST_F(Sessions, PointingTargetOnlyInDirectTracking)
{
    FakeOrbitalAcu acu;
    Store(acu.Port(), 2);
    Connect(acu);
    // In mode 2 the target is passed over with S_FALSE, neither sent nor treated as a failure.
    EXPECT_EQ(SetPosition(123.4, 45), S_FALSE);
    // The new mode governs the very next SetPosition, with no Apply and no new connection.
    ASSERT_EQ(host.Rotor()->SetProperty(0, Variant::FromUI2(1).Get()), S_OK);
    const std::size_t before = acu.FrameCount();
    EXPECT_EQ(SetPosition(123.4, 45), S_OK);
    ASSERT_TRUE(acu.WaitForFrames(before + 1));
    std::vector<std::string> targets;
    // Position requests name the target members as well, so "set" is needed to keep just the
    // commands.
    for (const std::string& text : acu.Texts())
        if (text.find("target_position") != std::string::npos && text.find("\"set\"") != std::string::npos)
            targets.push_back(text);
    // Both calls gave the same angles, so a single entry also proves that the call in mode 2 sent
    // nothing.
    EXPECT_EQ(targets, std::vector<std::string>{
                           "{\"entity\":\"antenna_positioner\",\"set\":{\"az_target_position\":123.400000,"
                           "\"el_target_position\":45.000000},\"response_type\":\"cached\"}"});
    // Values that JSON cannot carry are refused, also in the unused arguments.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(SetPosition(nan, 45), E_FAIL);
    Bstr why(u"TRACK");
    // The angles 1 and 2 are valid here; the infinity in the fourth argument alone is enough for
    // the refusal.
    EXPECT_EQ(host.Rotor()->SetPosition(1, 2, why.Get(), std::numeric_limits<double>::infinity(), 3), E_FAIL);
    // "PARK" and the others are sent alike.
    EXPECT_EQ(SetPosition(0, 90, u"PARK"), S_OK);
}

TEST_F(Sessions, TrackingInterfaceMessages)
{
    FakeOrbitalAcu acu;
    // Source 2 for both location and time selects the GPS forms. Mode 1 is needed for the marker,
    // as SetPosition sends nothing in mode 2.
    Store(acu.Port(), 1, u"127.0.0.1", 2, 2);
    Connect(acu);
    IRotorControlTLETracking* tracking = host.Tracking();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Bstr name(u"SAT\x02X\x03"), l1(Utf16(kLine1)), l2(Utf16(kLine2));

    struct Call {
        const char* name;
        std::function<HRESULT()> call;
        HRESULT result;
        std::string sent; // empty: nothing
    };
    // The lambdas refer to the locals above by reference and run in this order on one connection.
    // A GPS location ignores its numbers, which is why a NaN passes there and nowhere else. The
    // minimum elevation takes 0 to 45 with both ends included.
    const std::vector<Call> calls{
        {"element set with framing bytes in the name", [&] { return tracking->SetTLE(name.Get(), l1.Get(), l2.Get()); },
         S_OK,
         OrbitalSet(std::string("\"TLE\":\"SAT\\u0002X\\u0003;") + kLine1 + ";" + kLine2 +
                    "\",\"epoch_offset\":0.000000")},
        {"offsets", [&] { return tracking->SetPositionOffset(0.5, -0.5); }, S_OK,
         OrbitalSet("\"az_dynamic_offset\":0.500000,\"el_dynamic_offset\":-0.500000")},
        {"offsets NaN", [&] { return tracking->SetPositionOffset(nan, 0); }, E_FAIL, ""},
        {"location from GPS whatever the numbers", [&] { return tracking->SetControllerLocation(0, 13.4, 52.5, nan); },
         S_OK, OrbitalSet("\"system_location\":\"GPS\"")},
        {"time from GPS", [&] { return tracking->SetControllerTime(0, 1700000000u); }, S_OK,
         OrbitalSet("\"system_time\":\"GPS\"")},
        {"time offset", [&] { return tracking->SetTimeOffset(-12.5); }, S_OK,
         OrbitalSet("\"epoch_offset\":-12.500000")},
        {"time offset infinite", [&] { return tracking->SetTimeOffset(inf); }, E_FAIL, ""},
        {"minimum elevation 0", [&] { return tracking->SetMinimumElevation(0); }, S_OK,
         OrbitalSet("\"min_el\":0.000000")},
        {"minimum elevation 10", [&] { return tracking->SetMinimumElevation(10); }, S_OK,
         OrbitalSet("\"min_el\":10.000000")},
        {"minimum elevation 45", [&] { return tracking->SetMinimumElevation(45); }, S_OK,
         OrbitalSet("\"min_el\":45.000000")},
        {"minimum elevation -1", [&] { return tracking->SetMinimumElevation(-1); }, E_FAIL, ""},
        {"minimum elevation 45.5", [&] { return tracking->SetMinimumElevation(45.5); }, E_FAIL, ""},
        {"minimum elevation NaN", [&] { return tracking->SetMinimumElevation(nan); }, E_FAIL, ""},
        {"park", [&] { return tracking->SetParkPosition(270, 5); }, S_OK,
         OrbitalSet("\"park_position\":\"270.000000;5.000000\"")},
        {"park NaN", [&] { return tracking->SetParkPosition(nan, 5); }, E_FAIL, ""},
    };
    // A pointing target after each call marks the end of what the call sent.
    const std::string marker =
        OrbitalSet("\"az_target_position\":1.250000,\"el_target_position\":2.500000");
    for (const Call& c : calls) {
        // The previous round waited for its marker, so everything its call sent is already counted
        // and cannot slip into this round.
        const std::size_t before = acu.FrameCount();
        EXPECT_EQ(c.call(), c.result) << c.name;
        ASSERT_EQ(SetPosition(1.25, 2.5), S_OK);
        ASSERT_TRUE(Pump([&] {
            const auto texts = acu.Texts();
            // Every round uses the same marker text, so the search has to start behind the earlier
            // ones.
            return std::find(texts.begin() + static_cast<long>(before), texts.end(), marker) != texts.end();
        })) << c.name;
        std::vector<std::string> sent;
        const auto texts = acu.Texts();
        for (std::size_t i = before; i < texts.size(); ++i) {
            if (texts[i] == marker)
                break;
            // The request timers go on running and may put a frame between the call and the
            // marker; those are not the call's doing.
            if (texts[i].find("\"request\"") == std::string::npos)
                sent.push_back(texts[i]);
        }
        EXPECT_EQ(sent, c.sent.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sent}) << c.name;
    }
    EXPECT_TRUE(acu.BrokenFrames().empty());
}

TEST_F(Sessions, ManualLocationAndTime)
{
    FakeOrbitalAcu acu;
    Store(acu.Port(), 1, u"127.0.0.1", 1, 1);
    Connect(acu);
    const std::size_t before = acu.FrameCount();
    EXPECT_EQ(host.Tracking()->SetControllerLocation(0, 13.4, 52.5, 34), S_OK);
    // This is the largest 32-bit unsigned value; handled as signed it would be written as -1.
    EXPECT_EQ(host.Tracking()->SetControllerTime(0, 4294967295u), S_OK);
    // The time is sent after the location on the same connection, so once it has arrived the
    // location must be there too and needs no wait of its own.
    ASSERT_TRUE(Pump([&] {
        const auto texts = acu.Texts();
        return std::find(texts.begin() + static_cast<long>(before), texts.end(),
                         OrbitalSet("\"system_time\":\"MANUAL;4294967295\"")) != texts.end();
    }));
    const auto texts = acu.Texts();
    EXPECT_NE(std::find(texts.begin() + static_cast<long>(before), texts.end(),
                        OrbitalSet("\"system_location\":\"MANUAL;52.500000;13.400000;34.000000\"")),
              texts.end());
}

// A name such as localhost needs the look-up thread, unlike a numeric address. No events are run
// between Initiate and the release, so the plug-in goes away before it can take the answer.
TEST_F(Sessions, ReleasedAndUnloadedWhileAHostNameIsLookedUp)
{
    FakeOrbitalAcu acu;
    Store(acu.Port(), 1, u"localhost");
    ASSERT_EQ(host.Initiate(), S_OK);
    // This pointer also holds the plug-in object, so it has to go first for the host's release to
    // be the last one. TearDown copes with it being empty.
    control.Reset();
    host.Release();
    // The look-up thread keeps the library loaded until it has ended; its
    // answer finds nobody to take it.
    EXPECT_TRUE(Pump([] {
        // Freeing is tried again on each pass, because an attempt made while the thread still runs
        // leaves the library loaded.
        RotorPluginLoader::Instance().FreeUnusedLibraries();
        return !RotorPluginLoader::Instance().IsLoaded(kOrbitalPluginPath);
    }));
    PumpFor(std::chrono::milliseconds(100));
    // A late answer to the look-up must not open a connection for an object that is gone.
    EXPECT_EQ(acu.Connections(), 0);
}

TEST_F(Sessions, TwoObjectsInOneProcessAndOneReleasedWhileItsTimersRun)
{
    FakeOrbitalAcu first;
    FakeOrbitalAcu second;
    Store(first.Port());
    control->SetTimerDivisor(100);
    Connect(first);

    RotorHostHarness other(&feedback);
    ASSERT_EQ(other.Create(kOrbitalRotorClsid), S_OK);
    // Just the address and port are stored, so the second object stays in its default mode 0. Its
    // setup and three requests still make up the four frames waited for.
    ASSERT_EQ(other.PushStoredProperties({{u"IP_ADDRESS", u"127.0.0.1"}, {u"IP_PORT_NUMBER", Utf16(std::to_string(second.Port()))}}),
              S_OK);
    ASSERT_EQ(other.Initiate(), S_OK);
    ASSERT_TRUE(Pump([&] { return second.FrameCount() >= 4; }));

    // The first object goes while its request timers run; the second goes on.
    ASSERT_EQ(other.Rotor()->QueryInterface(IID_IRotorTestControl, control.PutVoid()), S_OK);
    host.Release();
    ASSERT_TRUE(first.WaitForPeerClose());
    // Counted after the connection has closed, when no frame of the first object can still be on
    // its way.
    const std::size_t firstCount = first.FrameCount();
    const std::size_t secondCount = second.FrameCount();
    ASSERT_TRUE(Pump([&] { return second.FrameCount() >= secondCount + 10; }));
    EXPECT_EQ(first.FrameCount(), firstCount);
    // A count still at one shows that the released object left no reconnect timer behind.
    EXPECT_EQ(first.Connections(), 1);
    // The clock has to be restored before the pointer is dropped, because TearDown skips that step
    // when it finds the pointer empty.
    control->RestoreClock();
    control.Reset();
    other.Release();
    ASSERT_TRUE(second.WaitForPeerClose());
}

} // namespace
