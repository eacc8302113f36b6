// What the Orbital plug-in makes of the controller's messages: positions,
// telemetry lines with their hourly repeat, fault and error reports, and
// input that must change nothing.
#include "plugins/common/PluginClock.h"
#include "plugins/orbital/OrbitalReplies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One call on the sink. A Target fills two values and a Position four, both with empty text; the
// text kinds leave values empty. The defaulted comparison is exact, doubles included, and
// comparing vectors of these also checks how many reports came and in which order.
struct Report {
    enum Kind { Information, Error, Target, Position } kind;
    std::string text;
    std::vector<double> values;
    bool operator==(const Report&) const = default;
};

// Lets gtest print a failed comparison readably. The kind appears as its number, Information being
// 0 and Position 3.
std::ostream& operator<<(std::ostream& out, const Report& r)
{
    out << "{" << r.kind << ", \"" << r.text << "\"";
    for (double v : r.values)
        out << ", " << v;
    return out << "}";
}

class RecordingSink final : public OrbitalReportSink {
public:
    bool HasFeedback() const override { return feedback; }
    void ReportInformation(const std::string& text) override { reports.push_back({Report::Information, text, {}}); }
    void ReportError(const std::string& text) override { reports.push_back({Report::Error, text, {}}); }
    void ReportTargetPosition(double az, double el) override { reports.push_back({Report::Target, {}, {az, el}}); }
    void ReportPositionAndDifference(double az, double el, double daz, double del) override
    {
        reports.push_back({Report::Position, {}, {az, el, daz, del}});
    }
    // Leaves an empty vector behind, so the next Take holds only what was reported since this one.
    std::vector<Report> Take() { return std::exchange(reports, {}); }

    bool feedback = true;
    std::vector<Report> reports;
};

Report Info(std::string text) { return {Report::Information, std::move(text), {}}; }
Report Error(std::string text) { return {Report::Error, std::move(text), {}}; }
Report Target(double az, double el) { return {Report::Target, {}, {az, el}}; }
Report Position(double az, double el, double daz, double del) { return {Report::Position, {}, {az, el, daz, del}}; }

// The elements text goes in as raw JSON members, without escaping, which lets a test pass wrong
// types, deep nesting or bytes that are not UTF-8.
std::string Response(const std::string& elements, const std::string& reason = "command_response")
{
    return "{\"entity\":\"antenna_positioner\",\"reason\":\"" + reason + "\",\"elements\":{" + elements + "}}";
}

// Marks a value the controller has not sent yet. The tests compare it with ==, so it has to equal
// itself, which a NaN would not.
constexpr double N = kRotorNoValue;
// Microseconds: an hour later is kStart + 3600 * 1000000.
constexpr std::int64_t kStart = 1700000000LL * 1000000;

class OrbitalReplies : public ::testing::Test {
protected:
    // With the clock held still, the hourly repeat depends only on the times a test sets itself.
    void SetUp() override { SetPluginTestClock(kStart, 0); }
    void TearDown() override { RestorePluginClock(); }
    // The reports are taken as soon as OnMessage returns, so the handler has to make them within
    // the call. What the handler remembers lasts from one Handle to the next in a test, so the
    // order of the calls matters.
    std::vector<Report> Handle(const std::string& text)
    {
        handler.OnMessage(text);
        return sink.Take();
    }

    // Must stay above the handler, which is built from a reference to it: members are constructed
    // in this order and destroyed in reverse.
    RecordingSink sink;
    OrbitalReplyHandler handler{sink};
};

TEST_F(OrbitalReplies, PositionsAreReportedWhenTheyChange)
{
    // Two changed values in one message still make one report. The differences stay at N until the
    // controller sends them.
    EXPECT_EQ(Handle(Response("\"az_position\":10.5,\"el_position\":20")),
              std::vector<Report>{Position(10.5, 20, N, N)});
    EXPECT_TRUE(Handle(Response("\"az_position\":10.5,\"el_position\":20")).empty());
    // Only the elevation is new, but the report is complete: the azimuth 10.5 is filled in from
    // what the handler remembers.
    EXPECT_EQ(Handle(Response("\"az_position\":10.5,\"el_position\":21")),
              std::vector<Report>{Position(10.5, 21, N, N)});
    EXPECT_EQ(Handle(Response("\"az_target_differential\":0.1,\"el_target_differential\":-0.2")),
              std::vector<Report>{Position(10.5, 21, 0.1, -0.2)});
    // Names compare without regard to case.
    EXPECT_EQ(Handle(Response("\"AZ_Position\":11")), std::vector<Report>{Position(11, 21, 0.1, -0.2)});
}

TEST_F(OrbitalReplies, TargetChangeAloneGivesOneTargetReport)
{
    // The elevation target is still unknown and therefore N. No position report comes along,
    // because no position or difference changed.
    EXPECT_EQ(Handle(Response("\"az_target_position\":123.4")), std::vector<Report>{Target(123.4, N)});
    // Position first, then target, whatever the order in the message.
    EXPECT_EQ(Handle(Response("\"el_target_position\":45,\"az_position\":1,\"el_position\":2")),
              (std::vector<Report>{Position(1, 2, N, N), Target(123.4, 45)}));
}

TEST_F(OrbitalReplies, PositionValuesOfOtherTypesChangeNothing)
{
    // A number inside a string is not converted.
    EXPECT_TRUE(Handle(Response("\"az_position\":\"10.5\"")).empty());
    EXPECT_TRUE(Handle(Response("\"az_position\":true,\"el_position\":null,\"az_target_position\":[1]")).empty());
    // 1e400 is beyond the range of a double, about 1.8e308, and must not turn up as infinity.
    EXPECT_TRUE(Handle(Response("\"az_position\":1e400")).empty());
    EXPECT_EQ(handler.Positions().azimuth, N);
    EXPECT_EQ(Handle(Response("\"az_position\":7")), std::vector<Report>{Position(7, N, N, N)});
}

TEST_F(OrbitalReplies, TelemetryIsLoggedOnChangeAndAgainAfterAnHour)
{
    EXPECT_EQ(Handle(Response("\"system_status\":\"OK\"")),
              std::vector<Report>{Info("Orbital ACU telemetry: system_status = OK.")});
    // The same value in another case is not a change.
    EXPECT_TRUE(Handle(Response("\"system_status\":\"ok\"")).empty());
    // Exactly one hour is still too early; the repeat needs more than 3600 seconds, so it comes at
    // 3601.
    SetPluginTestClock(kStart + 3600LL * 1000000, 0);
    EXPECT_TRUE(Handle(Response("\"system_status\":\"OK\"")).empty());
    SetPluginTestClock(kStart + 3601LL * 1000000, 0);
    EXPECT_EQ(Handle(Response("\"system_status\":\"OK\"")),
              std::vector<Report>{Info("Orbital ACU telemetry: system_status = OK.")});
    // A changed value is logged at once, although the clock has not moved since the line before.
    EXPECT_EQ(Handle(Response("\"system_status\":\"STANDBY\"")),
              std::vector<Report>{Info("Orbital ACU telemetry: system_status = STANDBY.")});
}

TEST_F(OrbitalReplies, TelemetryValuesAndFaultWords)
{
    // The object, the null, the array and the member with an empty name give no line. A fraction
    // is printed with six decimals, an integer without any and a boolean as a word. The complete
    // value "wiring FAULT" makes its line an error.
    EXPECT_EQ(Handle(Response("\"az_drive\":\"wiring FAULT\",\"24V_supply\":24.1,\"el_drive\":{\"a\":1},"
                              "\"mode_switch\":3,\"C3_hb\":true,\"C2_hb\":null,\"SM_hb\":[1],\"\":\"x\"")),
              (std::vector<Report>{Info("Orbital ACU telemetry: 24V_supply = 24.100000."),
                                   Info("Orbital ACU telemetry: C3_hb = true."),
                                   Error("Orbital ACU telemetry: az_drive = wiring FAULT."),
                                   Info("Orbital ACU telemetry: mode_switch = 3.")}));
    // Each word differs from the one before it, so each counts as a change and is reported. Case
    // plays no part in recognising a fault word, but the line keeps the spelling of the message.
    for (const char* word : {"Fail", "fault", "NONOPERATIONAL", "err", "wflt"})
        EXPECT_EQ(Handle(Response(std::string("\"el_encoder\":\"") + word + "\"")),
                  std::vector<Report>{Error(std::string("Orbital ACU telemetry: el_encoder = ") + word + ".")})
            << word;
    // A fault word is a whole value, not a part of one.
    EXPECT_EQ(Handle(Response("\"az_encoder\":\"Failed\"")),
              std::vector<Report>{Info("Orbital ACU telemetry: az_encoder = Failed.")});
}

TEST_F(OrbitalReplies, TelemetryLinesComeInByteOrderOfTheNames)
{
    // The first bytes decide here: '2' is 0x32, 'A' is 0x41 and 'a' is 0x61, so digits come before
    // capitals and capitals before small letters. The message has them in the opposite order.
    EXPECT_EQ(Handle(Response("\"az_drive\":\"OK\",\"ACU-2_status\":\"OK\",\"24V_supply\":24")),
              (std::vector<Report>{Info("Orbital ACU telemetry: 24V_supply = 24."),
                                   Info("Orbital ACU telemetry: ACU-2_status = OK."),
                                   Info("Orbital ACU telemetry: az_drive = OK.")}));
}

TEST_F(OrbitalReplies, PeerTextInWindows1252ArrivesAsUtf8)
{
    // A lone byte E9 is not valid UTF-8. Read as Windows-1252 it is U+00E9, which takes the two
    // bytes C3 A9 in UTF-8.
    EXPECT_EQ(Handle(Response("\"system_status\":\"caf\xe9\"")),
              std::vector<Report>{Info("Orbital ACU telemetry: system_status = caf\xc3\xa9.")});
}

TEST_F(OrbitalReplies, Reasons)
{
    // The reason may differ in case and have more text after "command_response".
    EXPECT_EQ(Handle(Response("\"az_position\":1", "Command_Response_ok")), std::vector<Report>{Position(1, N, N, N)});
    // From here on the messages carry 2 while 1 is remembered, so one that was handled by mistake
    // would show as a changed position.
    EXPECT_TRUE(Handle(Response("\"az_position\":2", "faults")).empty());
    EXPECT_TRUE(Handle(Response("\"az_position\":2", "command_respons")).empty());
    EXPECT_TRUE(Handle("{\"entity\":\"antenna_positioner\",\"elements\":{\"az_position\":2}}").empty());
    // Unlike the reason and the element names, the entity must match in case.
    EXPECT_TRUE(Handle("{\"entity\":\"Antenna_Positioner\",\"reason\":\"command_response\","
                       "\"elements\":{\"az_position\":2}}")
                    .empty());
    EXPECT_TRUE(Handle("{\"entity\":\"antenna_positioner\",\"reason\":\"command_response\"}").empty());
}

TEST_F(OrbitalReplies, Faults)
{
    const auto fault = [](const std::string& elements) {
        return "{\"entity\":\"antenna_positioner\",\"reason\":\"FAULT\",\"elements\":{" + elements + "}}";
    };
    // The first element supplies the status and the second the detail in brackets. Here the status
    // is a fault word, so the report is an error.
    EXPECT_EQ(Handle(fault("\"status\":\"Fault\",\"code\":12")),
              std::vector<Report>{Error("Orbital ACU fault report: status = Fault [code = 12]")});
    // Message order, not name order; a status other than "fault" is information.
    EXPECT_EQ(Handle(fault("\"z_status\":\"cleared\",\"a_detail\":\"motor\"")),
              std::vector<Report>{Info("Orbital ACU fault report: z_status = cleared [a_detail = motor]")});
    // A detail that is an object leaves its place empty but does not stop the report.
    EXPECT_EQ(Handle(fault("\"status\":\"fault\",\"detail\":{\"x\":1}")),
              std::vector<Report>{Error("Orbital ACU fault report: status = fault [detail = ]")});
    // Faults are not remembered.
    EXPECT_EQ(Handle(fault("\"status\":\"Fault\",\"code\":12")).size(), 1u);
    // A fault report needs exactly two elements: three give nothing, and neither does one. The
    // first must also be a string, as the last case shows.
    EXPECT_TRUE(Handle(fault("\"status\":\"Fault\",\"code\":12,\"more\":1")).empty());
    EXPECT_TRUE(Handle(fault("\"status\":\"Fault\"")).empty());
    EXPECT_TRUE(Handle(fault("\"status\":3,\"code\":12")).empty());
}

TEST_F(OrbitalReplies, Errors)
{
    EXPECT_EQ(Handle("{\"entity\":\"acu\",\"error_type\":\"logical\",\"object\":\"antenna_positioner\","
                     "\"parameter_name\":\"min_el\",\"parameter_value\":50.5}"),
              std::vector<Report>{Error("Orbital ACU error report: logical, acu [antenna_positioner: min_el to 50.500000]")});
    // Missing members become empty text while the punctuation stays, hence the two spaces before
    // "to". The type is matched without regard to case but printed as received.
    EXPECT_EQ(Handle("{\"entity\":\"acu\",\"error_type\":\"Logical\"}"),
              std::vector<Report>{Error("Orbital ACU error report: Logical, acu [:  to ]")});
    EXPECT_EQ(Handle("{\"entity\":\"parser\",\"error_type\":\"syntactical\"}"),
              std::vector<Report>{Error("Orbital ACU error report: syntactical, parser [: ]")});
    // Both the name and the value in the brackets come from the message; without such a member
    // both are empty, as in the case above.
    EXPECT_EQ(Handle("{\"entity\":\"parser\",\"error_type\":\"SYNTACTICAL\",\"time\":1700000000}"),
              std::vector<Report>{Error("Orbital ACU error report: SYNTACTICAL, parser [time: 1700000000]")});
    // A type other than logical or syntactical is still reported, only without brackets.
    EXPECT_EQ(Handle("{\"entity\":\"acu\",\"error_type\":\"range\"}"),
              std::vector<Report>{Error("Orbital ACU error report: range, acu")});
    // Members of other types end the handling.
    EXPECT_TRUE(Handle("{\"entity\":\"acu\",\"error_type\":5}").empty());
    // A member of the wrong type is not treated like a missing one, which would give a report with
    // empty places.
    EXPECT_TRUE(Handle("{\"entity\":\"acu\",\"error_type\":\"logical\",\"object\":7}").empty());
    // The positioner's own messages never reach the error handler.
    EXPECT_TRUE(Handle("{\"entity\":\"antenna_positioner\",\"error_type\":\"range\"}").empty());
    EXPECT_TRUE(Handle("{\"entity\":\"acu\"}").empty());
}

TEST_F(OrbitalReplies, WithoutFeedbackNothingIsStoredOrReported)
{
    sink.feedback = false;
    EXPECT_TRUE(Handle(Response("\"az_position\":1,\"system_status\":\"OK\"")).empty());
    EXPECT_TRUE(Handle("{\"entity\":\"acu\",\"error_type\":\"range\"}").empty());
    EXPECT_EQ(handler.Positions().azimuth, N);
    EXPECT_EQ(handler.TelemetryKeys(), 0u);
    sink.feedback = true;
    // The same message again, now reported in full. Had the first one been stored while feedback
    // was off, nothing would count as changed here. Telemetry comes before the position, although
    // the message has them the other way round.
    EXPECT_EQ(Handle(Response("\"az_position\":1,\"system_status\":\"OK\"")),
              (std::vector<Report>{Info("Orbital ACU telemetry: system_status = OK."), Position(1, N, N, N)}));
}

TEST_F(OrbitalReplies, BadInputChangesNothing)
{
    // Cut-off text, wrong top-level types, missing or mistyped members and text after the end of
    // the object. The two bracket strings go 60000 levels deep, closed and unclosed, where a
    // parser that recurses per level could exhaust the stack.
    const std::vector<std::string> bad{
        "",
        "not json",
        "{\"entity\":\"antenna_positioner\",\"reason\":\"command_response\",\"elements\":{\"az_position\":1}",
        "[1,2,3]",
        "\"antenna_positioner\"",
        "{\"reason\":\"command_response\",\"elements\":{\"az_position\":1}}",
        "{\"entity\":5,\"reason\":\"command_response\",\"elements\":{\"az_position\":1}}",
        "{\"entity\":\"antenna_positioner\",\"reason\":[],\"elements\":{\"az_position\":1}}",
        "{\"entity\":\"antenna_positioner\",\"reason\":\"command_response\",\"elements\":[1]}",
        "{\"entity\":\"antenna_positioner\",\"reason\":\"command_response\",\"elements\":{\"az_position\":1}} x",
        std::string(60000, '[') + std::string(60000, ']'),
        std::string(60000, '['),
    };
    for (const std::string& text : bad)
        EXPECT_TRUE(Handle(text).empty()) << text.substr(0, 80);
    std::string nested;
    for (int i = 0; i < 10000; ++i)
        nested += "{\"a\":";
    // Unlike most of the list above this is well-formed JSON, 10000 objects deep. It is tried bare
    // and then inside a proper response, where it gets past the checks on entity and reason.
    nested += "1" + std::string(10000, '}');
    EXPECT_TRUE(Handle(nested).empty());
    EXPECT_TRUE(Handle(Response("\"deep\":" + nested)).empty());
    EXPECT_EQ(handler.Positions().azimuth, N);
}

TEST_F(OrbitalReplies, TelemetryMemoryIsBounded)
{
    // Each name is new, so each message adds a key until the limit is reached. The 500 beyond it
    // are still reported, as the count of reports shows; only the memory stops growing.
    for (std::size_t i = 0; i < OrbitalReplyHandler::kMaxTelemetryKeys + 500; ++i)
        handler.OnMessage(Response("\"key" + std::to_string(i) + "\":1"));
    EXPECT_EQ(handler.TelemetryKeys(), OrbitalReplyHandler::kMaxTelemetryKeys);
    EXPECT_EQ(sink.Take().size(), OrbitalReplyHandler::kMaxTelemetryKeys + 500);
}

} // namespace
