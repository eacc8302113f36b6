// The controller's replies as frames from the fake, through the loaded
// plug-in to the host's IMessageFeedback: positions, telemetry with its
// hourly repeat on the module's test clock, faults, errors, the framing cases
// and input that must change nothing.
#include "OrbitalPluginFixture.h"

namespace {

using Kind = RecordingMessageFeedback::Kind;
using Record = RecordingMessageFeedback::Record;
constexpr double N = kRotorNoValue;

std::string Response(const std::string& elements, const std::string& reason = "command_response")
{
    return "{\"entity\":\"antenna_positioner\",\"reason\":\"" + reason + "\",\"elements\":{" + elements + "}}";
}

class Replies : public OrbitalPluginTest {
protected:
    void SetUp() override
    {
        OrbitalPluginTest::SetUp();
        control->SetTestClock(kClockStart, 0);
        Store(acu.Port());
        Connect(acu);
    }

    // Sends `bytes`, then a marker frame, and returns what the host was told
    // in between (the marker's own position report left out).
    std::vector<Record> Exchange(const std::string& bytes)
    {
        const std::size_t before = feedback.Records().size();
        const double marker = 1000 + ++markers_;
        acu.Send(bytes);
        acu.SendFrame(Response("\"el_target_differential\":" + std::to_string(marker)));
        const auto isMarker = [&](const Record& r) { return r.kind == Kind::PositionAndDifference && r.values[3] == marker; };
        EXPECT_TRUE(Pump([&] {
            const auto records = feedback.Records();
            return std::any_of(records.begin() + static_cast<long>(before), records.end(), isMarker);
        }));
        std::vector<Record> between;
        const auto records = feedback.Records();
        for (std::size_t i = before; i < records.size() && !isMarker(records[i]); ++i)
            between.push_back(records[i]);
        return between;
    }
    std::vector<Record> ExchangeFrame(const std::string& text) { return Exchange(kStx + text + kEtx); }

    static std::vector<std::string> Lines(const std::vector<Record>& records)
    {
        std::vector<std::string> lines;
        for (const Record& r : records)
            lines.push_back((r.kind == Kind::Error ? "E " : r.kind == Kind::Information ? "I " : "? ") + r.text);
        return lines;
    }

    FakeOrbitalAcu acu;
    int markers_ = 0;
};

TEST_F(Replies, PositionsAndTargets)
{
    auto got = ExchangeFrame(Response("\"az_position\":10.5,\"el_position\":20"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, Kind::PositionAndDifference);
    EXPECT_EQ(std::vector<double>(got[0].values, got[0].values + 4), (std::vector<double>{10.5, 20, N, N}));
    EXPECT_TRUE(ExchangeFrame(Response("\"az_position\":10.5,\"el_position\":20")).empty());

    got = ExchangeFrame(Response("\"az_target_position\":123.4"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, Kind::TargetPosition);
    EXPECT_EQ(got[0].values[0], 123.4);
    EXPECT_EQ(got[0].values[1], N);
}

TEST_F(Replies, TelemetryIsNotRepeatedInAnotherCaseButAgainAfterAnHour)
{
    EXPECT_EQ(Lines(ExchangeFrame(Response("\"system_status\":\"OK\",\"az_drive\":\"Wiring Fault\""))),
              (std::vector<std::string>{"E Orbital ACU telemetry: az_drive = Wiring Fault.",
                                        "I Orbital ACU telemetry: system_status = OK."}));
    EXPECT_TRUE(ExchangeFrame(Response("\"system_status\":\"ok\",\"az_drive\":\"wiring fault\"")).empty());
    control->SetTestClock(kClockStart + 3601LL * 1000000, 0);
    EXPECT_EQ(Lines(ExchangeFrame(Response("\"system_status\":\"OK\""))),
              std::vector<std::string>{"I Orbital ACU telemetry: system_status = OK."});
}

TEST_F(Replies, FaultsAndErrors)
{
    EXPECT_EQ(Lines(ExchangeFrame("{\"entity\":\"antenna_positioner\",\"reason\":\"fault\","
                                  "\"elements\":{\"state\":\"Fault\",\"code\":17}}")),
              std::vector<std::string>{"E Orbital ACU fault report: state = Fault [code = 17]"});
    EXPECT_TRUE(ExchangeFrame("{\"entity\":\"antenna_positioner\",\"reason\":\"fault\","
                              "\"elements\":{\"state\":\"Fault\",\"code\":17,\"extra\":1}}")
                    .empty());
    EXPECT_EQ(Lines(ExchangeFrame("{\"entity\":\"acu\",\"error_type\":\"logical\",\"object\":\"antenna_positioner\","
                                  "\"parameter_name\":\"min_el\",\"parameter_value\":\"50\"}")),
              std::vector<std::string>{"E Orbital ACU error report: logical, acu [antenna_positioner: min_el to 50]"});
    EXPECT_EQ(Lines(ExchangeFrame("{\"entity\":\"parser\",\"error_type\":\"syntactical\",\"time\":\"12:00:00\"}")),
              std::vector<std::string>{"E Orbital ACU error report: syntactical, parser [time: 12:00:00]"});
    EXPECT_EQ(Lines(ExchangeFrame("{\"entity\":\"acu\",\"error_type\":\"range\"}")),
              std::vector<std::string>{"E Orbital ACU error report: range, acu"});
}

TEST_F(Replies, FramingCases)
{
    const std::string a = Response("\"mode_switch\":\"A\"");
    const std::string b = Response("\"mode_switch\":\"B\"");
    // Two frames in one write.
    EXPECT_EQ(Lines(Exchange(kStx + a + kEtx + kStx + b + kEtx)),
              (std::vector<std::string>{"I Orbital ACU telemetry: mode_switch = A.",
                                        "I Orbital ACU telemetry: mode_switch = B."}));
    // One frame over three writes.
    const std::string c = Response("\"mode_switch\":\"C\"");
    acu.Send(kStx + c.substr(0, 10));
    acu.Send(c.substr(10, 20));
    EXPECT_EQ(Lines(Exchange(c.substr(30) + kEtx)),
              std::vector<std::string>{"I Orbital ACU telemetry: mode_switch = C."});
    // STX a b c STX {...} ETX, an empty frame, bytes before STX.
    EXPECT_EQ(Lines(Exchange("junk" + kStx + "abc" + kStx + a + kEtx + kStx + kEtx)),
              std::vector<std::string>{"I Orbital ACU telemetry: mode_switch = A."});
}

TEST_F(Replies, BadInputChangesNothing)
{
    EXPECT_TRUE(ExchangeFrame("this is not JSON").empty());
    EXPECT_TRUE(ExchangeFrame("{\"reason\":\"command_response\",\"elements\":{\"system_status\":\"X\"}}").empty());
    EXPECT_TRUE(ExchangeFrame(std::string(50000, '[') + std::string(50000, ']')).empty());
    std::string nested;
    for (int i = 0; i < 5000; ++i)
        nested += "{\"a\":";
    EXPECT_TRUE(ExchangeFrame(Response("\"x\":" + nested + "1" + std::string(5000, '}'))).empty());
    // Ten megabytes without ETX: dropped, and the next frame still counts.
    EXPECT_TRUE(Exchange(kStx + std::string(10 * 1024 * 1024, 'q') + kEtx).empty());
    EXPECT_EQ(Lines(ExchangeFrame(Response("\"system_status\":\"AFTER\""))),
              std::vector<std::string>{"I Orbital ACU telemetry: system_status = AFTER."});
}

TEST_F(Replies, PeerDisconnectingMidFrameIsReconnected)
{
    control->SetTimerDivisor(300); // reconnect every 200 ms
    acu.Send(kStx + Response("\"system_status\":\"CUT"));
    acu.CloseConnection();
    ASSERT_TRUE(acu.WaitForPeerClose());
    ASSERT_TRUE(Pump([&] { return acu.Connections() == 2; }));
    ASSERT_TRUE(Pump([&] { return acu.Connected(); }));
    EXPECT_EQ(Lines(ExchangeFrame(Response("\"system_status\":\"WHOLE\""))),
              std::vector<std::string>{"I Orbital ACU telemetry: system_status = WHOLE."});
    for (const Record& r : feedback.Records())
        EXPECT_EQ(r.text.find("CUT"), std::string::npos);
}

// The controller stays connected but stops answering the position requests
// (sent every second), or answers what cannot be read: once a request has
// gone unanswered for the answer time, GetPosition fails (the host says the
// rotor does not answer) instead of leaving the last reported position
// standing. The next answer reports the position again, even unchanged, so
// the host shows it once more.
TEST_F(Replies, AControllerThatStopsAnsweringPositionRequestsIsSilentUntilItAnswers)
{
    control->SetTimerDivisor(20); // an answer time of 250 ms
    const std::string position = Response("\"az_position\":10.5,\"el_position\":20");
    const auto positionReports = [&] {
        const auto records = feedback.Records();
        return std::count_if(records.begin(), records.end(),
                             [](const Record& r) { return r.kind == Kind::PositionAndDifference && r.values[0] == 10.5; });
    };
    const auto getPosition = [&] {
        double azimuth = 0, elevation = 0;
        return host.Rotor()->GetPosition(&azimuth, &elevation);
    };
    ASSERT_EQ(ExchangeFrame(position).size(), 1u);
    const struct {
        const char* name;
        std::string answer; // sent while the test waits for the silence
    } cases[] = {
        {"quiet", ""},
        {"garbage", kStx + "{\"entity\":" + kEtx + kStx + Response("\"az_position\":\"x\"") + kEtx},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reports = positionReports();
        EXPECT_TRUE(Pump([&] {
            if (!c.answer.empty())
                acu.Send(c.answer);
            return getPosition() == E_FAIL;
        }));
        // Answering again: the same position is reported once more.
        acu.SendFrame(position);
        EXPECT_TRUE(Pump([&] { return positionReports() > reports; }));
        EXPECT_TRUE(Pump([&] {
            acu.SendFrame(position);
            return getPosition() == S_FALSE;
        }));
        EXPECT_EQ(positionReports(), reports + 1) << "an unchanged position is reported once";
    }
}

} // namespace
