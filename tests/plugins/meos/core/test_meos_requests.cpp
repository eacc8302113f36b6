// The JSON-RPC requests the host's calls become, compared byte for byte with
// hand-written requests, as the fake unit receives them; the results of the
// calls; the properties and the port text.
#include "FakeMeosUnit.h"
#include "MeosTestRotor.h"

#include "plugins/common/PluginClock.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using meostest::FakeMeosUnit;
using meostest::MakeRotor;
using meostest::PointAt;
using meostest::RotorRefs;

const char16_t kLine1[] = u"1 25544U 98067A   24067.50000000  .00016717  00000-0  30074-3 0  9993";
const char16_t kLine2[] = u"2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815367442515";
// The two lines as they stand inside a request body. The doubled backslashes are meant: JSON
// writes the line break as the four characters \r\n, and there is none after the second line.
const char kEphemeris[] = "1 25544U 98067A   24067.50000000  .00016717  00000-0  30074-3 0  9993\\r\\n"
                          "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815367442515";

// Builds the exact bytes of a request, so key order and spacing count. The id is a string, not a
// number, and params must already be JSON text.
std::string Request(int id, const std::string& method, const std::string& params)
{
    return "{\"id\":\"" + std::to_string(id) + "\",\"jsonrpc\":\"2.0\",\"method\":\"command." + method +
           "\",\"params\":" + params + "}";
}

// Each test gets a rotor object aimed at a fake unit on the local machine. The object is not
// started: a test calls Initiate itself, so that calls made before it can be tested too.
class Requests : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The telemetry thread finds nothing to stream; keep its retries short.
        SetPluginTimerDivisor(100);
        refs_ = MakeRotor();
        ASSERT_TRUE(refs_.rotor && refs_.tracking && refs_.feedback);
        PointAt(refs_.rotor.Get(), u"127.0.0.1", unit_.Port());
    }
    void TearDown() override
    {
        // The order matters: dropping the references lets the object go, the join waits for its
        // threads, and only then is the clock that they may still use put back.
        refs_ = {};
        ModuleJoinThreads();
        RestorePluginClock();
    }

    IRotorControl* Rotor() { return refs_.rotor.Get(); }
    IRotorControlTLETracking* Tracking() { return refs_.tracking.Get(); }

    HRESULT SetTle(const char16_t* name, const char16_t* line1 = kLine1, const char16_t* line2 = kLine2)
    {
        // These own the strings and must outlive the call, since SetTLE gets bare BSTR pointers.
        Bstr n(name), a(line1), b(line2);
        return Tracking()->SetTLE(n.Get(), a.Get(), b.Get());
    }
    HRESULT Point(const char16_t* reason, double azimuth = 0, double elevation = 0)
    {
        Bstr r(reason);
        return Rotor()->SetPosition(azimuth, elevation, r.Get(), 0, 0);
    }

    // The bodies the unit received, after a last request (SetOffset Time
    // 0.125) that proves every earlier one arrived; the marker is not returned.
    std::vector<std::string> Received()
    {
        // The unit's list is read from its start, so call this once, at the end of a test: a
        // second call would stop at the first marker again. A test must not send a time offset of
        // 0.125 itself.
        EXPECT_EQ(Tracking()->SetTimeOffset(0.125), S_OK);
        std::vector<std::string> bodies;
        for (std::size_t wanted = 1;; ++wanted) {
            // Waits for one more body each turn. On a time-out the returned text matches no
            // expected list, so the test fails instead of hanging.
            if (!unit_.WaitForCommands(wanted))
                return {"(timed out)"};
            const std::string body = unit_.Commands()[wanted - 1].body;
            if (body.find("\"Time\":0.125000") != std::string::npos)
                return bodies;
            bodies.push_back(body);
        }
    }

    FakeMeosUnit unit_;
    RotorRefs refs_;
};

TEST_F(Requests, SetTleOnAFreshObject)
{
    ASSERT_EQ(Rotor()->Initiate(nullptr), S_OK);
    EXPECT_EQ(SetTle(u"ISS"), S_OK);
    // The command goes out on a thread of its own, so S_OK from SetTLE does not mean that the unit
    // has it yet.
    ASSERT_TRUE(unit_.WaitForCommands(1));
    // A copy, because the [] lookups in the headers below need an object that is not const.
    meostest::UnitRequest request = unit_.Commands()[0];
    EXPECT_EQ(request.body, std::string("{\"id\":\"1\",\"jsonrpc\":\"2.0\",\"method\":\"command.UpdateEphemeris\","
                                        "\"params\":{\"Ephemeris\":\"") +
                                kEphemeris + "\",\"Satellite\":\"ISS\"}}");
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/json-rpc");
    // The body is JSON, but the header names a form type. It is part of the expected request, so
    // do not adapt it to the body.
    EXPECT_EQ(request.headers["content-type"], "application/x-www-form-urlencoded");
    EXPECT_EQ(request.headers["user-agent"], "QVN Skyvane MEOS Module");
    EXPECT_EQ(request.headers["pragma"], "no-cache");
    EXPECT_EQ(request.headers["content-length"], std::to_string(request.body.size()));
}

// No CancelPass comes first, because no pass was scheduled. Angles are written with six decimals.
TEST_F(Requests, ParkWithNothingScheduledSendsOnlySetPark)
{
    ASSERT_EQ(Rotor()->Initiate(nullptr), S_OK);
    EXPECT_EQ(Point(u"PARK", 180.5, 12.25), S_OK);
    EXPECT_EQ(Received(), std::vector<std::string>{Request(1, "SetPark", R"({"Azimuth":180.500000,"Elevation":12.250000})")});
}

TEST_F(Requests, OffsetsAndTimeOffset)
{
    ASSERT_EQ(Rotor()->Initiate(nullptr), S_OK);
    EXPECT_EQ(Tracking()->SetPositionOffset(1.5, -0.25), S_OK);
    EXPECT_EQ(Tracking()->SetTimeOffset(-3600), S_OK);
    // JSON has no way to write NaN or infinity, so these calls must fail. The list at the end
    // shows that they send nothing.
    EXPECT_EQ(Tracking()->SetPositionOffset(std::numeric_limits<double>::quiet_NaN(), 0), E_FAIL);
    EXPECT_EQ(Tracking()->SetTimeOffset(std::numeric_limits<double>::infinity()), E_FAIL);
    // Values the unit does not take, and the reserved slot.
    EXPECT_EQ(Tracking()->SetControllerLocation(0, 10, 50, 100), E_NOTIMPL);
    EXPECT_EQ(Tracking()->SetControllerTime(0, 1709812800u), E_NOTIMPL);
    EXPECT_EQ(Tracking()->SetMinimumElevation(5), E_NOTIMPL);
    EXPECT_EQ(Tracking()->SetParkPosition(0, 90), E_NOTIMPL);
    // Unlike the four calls above this one succeeds, yet it sends nothing either.
    EXPECT_EQ(Tracking()->Reserved(), S_OK);
    EXPECT_EQ(Received(), (std::vector<std::string>{
                              Request(1, "SetOffset", R"({"Azimuth":1.500000,"Elevation":-0.250000})"),
                              Request(2, "SetOffset", R"({"Time":-3600.000000})"),
                          }));
}

// A host call and its expected result.
struct Call {
    enum Kind { Tle, Position } kind;
    const char16_t* text; // satellite name or reason
    HRESULT expected;
    // Used by Position calls only. Most of them leave both at 0, as the angles reach the unit only
    // with PARK.
    double azimuth = 0, elevation = 0;
};

// TRACK, SLEW and PREPOSITION each schedule the pass of the latest element set, but only once: a
// further one fails until a new set or a PARK has come. Reasons match exactly, so "track" and
// "PARK " with a blank are refused.
TEST_F(Requests, PointingSequences)
{
    struct Case {
        const char* what;
        std::vector<Call> calls;
        // Ids start at 1 in each case, because each has a new object. In the second case a new
        // element set alone cancels nothing: the ISS pass is cancelled as request 4, when TRACK is
        // about to schedule NOAA 19 as request 5.
        std::vector<std::string> requests;
    } cases[] = {
        {"TRACK twice after one element set",
         {{Call::Tle, u"ISS", S_OK}, {Call::Position, u"TRACK", S_OK}, {Call::Position, u"TRACK", E_FAIL}},
         {Request(1, "UpdateEphemeris", std::string(R"({"Ephemeris":")") + kEphemeris + R"(","Satellite":"ISS"})"),
          Request(2, "SchedulePass", R"({"Satellite":"ISS"})")}},
        {"a new element set, then TRACK",
         {{Call::Tle, u"ISS", S_OK},
          {Call::Position, u"SLEW", S_OK},
          {Call::Tle, u"NOAA 19", S_OK},
          {Call::Position, u"TRACK", S_OK},
          {Call::Position, u"PREPOSITION", E_FAIL}},
         {Request(1, "UpdateEphemeris", std::string(R"({"Ephemeris":")") + kEphemeris + R"(","Satellite":"ISS"})"),
          Request(2, "SchedulePass", R"({"Satellite":"ISS"})"),
          Request(3, "UpdateEphemeris", std::string(R"({"Ephemeris":")") + kEphemeris + R"(","Satellite":"NOAA 19"})"),
          Request(4, "CancelPass", R"({"Satellite":"ISS"})"), Request(5, "SchedulePass", R"({"Satellite":"NOAA 19"})")}},
        {"TRACK before any element set", {{Call::Position, u"TRACK", E_FAIL}, {Call::Position, u"SLEW", E_FAIL}}, {}},
        {"unknown reasons",
         {{Call::Tle, u"ISS", S_OK},
          {Call::Position, u"FOLLOW", E_FAIL},
          {Call::Position, u"track", E_FAIL},
          {Call::Position, u"", E_FAIL},
          {Call::Position, u"PARK ", E_FAIL}},
         {Request(1, "UpdateEphemeris", std::string(R"({"Ephemeris":")") + kEphemeris + R"(","Satellite":"ISS"})")}},
        {"PARK cancels the scheduled pass, then TRACK schedules again",
         {{Call::Tle, u"ISS", S_OK},
          {Call::Position, u"PREPOSITION", S_OK},
          {Call::Position, u"PARK", S_OK, 0.0, 90.0},
          {Call::Position, u"TRACK", S_OK}},
         {Request(1, "UpdateEphemeris", std::string(R"({"Ephemeris":")") + kEphemeris + R"(","Satellite":"ISS"})"),
          Request(2, "SchedulePass", R"({"Satellite":"ISS"})"), Request(3, "CancelPass", R"({"Satellite":"ISS"})"),
          Request(4, "SetPark", R"({"Azimuth":0.000000,"Elevation":90.000000})"),
          Request(5, "SchedulePass", R"({"Satellite":"ISS"})")}},
        {"an element set with empty lines is refused",
         {{Call::Tle, u"Moon", E_FAIL}, {Call::Position, u"TRACK", E_FAIL}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the object made by SetUp, or clears up again after an earlier case. It also
        // restores the clock, which is why the timer divisor is set anew below.
        TearDown();
        // A new unit for each case, so that its list holds no commands from the case before.
        FakeMeosUnit unit;
        SetPluginTimerDivisor(100);
        refs_ = MakeRotor();
        PointAt(Rotor(), u"127.0.0.1", unit.Port());
        ASSERT_EQ(Rotor()->Initiate(nullptr), S_OK);
        for (const Call& call : c.calls) {
            HRESULT hr;
            if (call.kind == Call::Tle) {
                // The name Moon is the table's sign for empty element lines. Other names go with
                // the two default lines.
                hr = std::u16string_view(call.text) == u"Moon" ? SetTle(call.text, u"", u"") : SetTle(call.text);
            } else {
                hr = Point(call.text, call.azimuth, call.elevation);
            }
            // The pointer difference is the call's index in the case, counted from 0.
            EXPECT_EQ(hr, call.expected) << "call " << &call - c.calls.data();
        }
        // The same marker as in Received(), sent here by hand because that method reads the
        // fixture's unit and not this one. It accounts for the + 1 below and is taken off the list
        // again.
        EXPECT_EQ(Tracking()->SetTimeOffset(0.125), S_OK);
        ASSERT_TRUE(unit.WaitForCommands(c.requests.size() + 1));
        std::vector<std::string> bodies;
        for (const auto& request : unit.Commands())
            bodies.push_back(request.body);
        bodies.pop_back();
        EXPECT_EQ(bodies, c.requests);
        // The object and its threads must be gone before the local unit is destroyed at the end of
        // this round.
        refs_ = {};
        ModuleJoinThreads();
    }
}

TEST_F(Requests, NullAndEmptyElementTextsAreRefused)
{
    ASSERT_EQ(Rotor()->Initiate(nullptr), S_OK);
    Bstr name(u"ISS"), line(u"1 x"), empty(u"");
    EXPECT_EQ(Tracking()->SetTLE(nullptr, line.Get(), line.Get()), E_FAIL);
    EXPECT_EQ(Tracking()->SetTLE(name.Get(), nullptr, line.Get()), E_FAIL);
    // One empty line is enough to refuse the whole set, even when the other has text.
    EXPECT_EQ(Tracking()->SetTLE(name.Get(), line.Get(), empty.Get()), E_FAIL);
    EXPECT_EQ(Point(u"PARK", std::numeric_limits<double>::quiet_NaN(), 0), E_FAIL);
    EXPECT_TRUE(Received().empty());
}

// SetUp has set address and port, but without Initiate there is no command thread to take a
// request, so each call fails at once and nothing is kept for later.
TEST_F(Requests, NothingIsSentBeforeTheThreadsStarted)
{
    EXPECT_EQ(SetTle(u"ISS"), E_FAIL);
    EXPECT_EQ(Point(u"PARK"), E_FAIL);
    EXPECT_EQ(Point(u"TRACK"), E_FAIL);
    EXPECT_EQ(Tracking()->SetPositionOffset(1, 1), E_FAIL);
    EXPECT_EQ(Tracking()->SetTimeOffset(1), E_FAIL);
    ASSERT_EQ(Rotor()->Initiate(nullptr), S_OK);
    // The first request of the object carries id 1.
    EXPECT_EQ(Point(u"PARK", 1, 2), S_OK);
    // The list holds the PARK request alone, with id 1: the failed calls were neither queued nor
    // counted.
    EXPECT_EQ(Received(), std::vector<std::string>{Request(1, "SetPark", R"({"Azimuth":1.000000,"Elevation":2.000000})")});
}

TEST_F(Requests, InitiateWithoutHostFails)
{
    // This object gets no PointAt, so its URL is still empty.
    RotorRefs bare = MakeRotor();
    BSTR message = nullptr;
    EXPECT_EQ(bare.rotor->Initiate(&message), E_FAIL);
    // Initiate leaves the message alone when it fails, so a caller cannot count on a text.
    EXPECT_EQ(message, nullptr);
    // After the failed start there is still no command thread, so commands fail as before
    // Initiate.
    EXPECT_EQ(bare.tracking->SetTimeOffset(1), E_FAIL);
}

// The counter belongs to the object and not to its command thread, so the ids run 1, 2, 3 over
// three threads. Calling Initiate on a running object restarts it.
TEST_F(Requests, CounterGoesOnAcrossRestarts)
{
    ASSERT_EQ(Rotor()->Initiate(nullptr), S_OK);
    EXPECT_EQ(Tracking()->SetTimeOffset(1), S_OK);
    ASSERT_TRUE(unit_.WaitForCommands(1));
    ASSERT_EQ(Rotor()->Initiate(nullptr), S_OK);
    EXPECT_EQ(Tracking()->SetTimeOffset(2), S_OK);
    // A command still queued when its thread is stopped goes out only on a
    // connection that is already open, so let this one arrive first.
    ASSERT_TRUE(unit_.WaitForCommands(2));
    ASSERT_EQ(Rotor()->Initiate(nullptr), S_OK);
    EXPECT_EQ(Point(u"PARK", 3, 4), S_OK);
    ASSERT_TRUE(unit_.WaitForCommands(3));
    const auto commands = unit_.Commands();
    EXPECT_EQ(commands[0].body, Request(1, "SetOffset", R"({"Time":1.000000})"));
    EXPECT_EQ(commands[1].body, Request(2, "SetOffset", R"({"Time":2.000000})"));
    EXPECT_EQ(commands[2].body, Request(3, "SetPark", R"({"Azimuth":3.000000,"Elevation":4.000000})"));
    // Each restart has its own command thread and connection.
    EXPECT_NE(commands[0].connection, commands[1].connection);
    EXPECT_NE(commands[1].connection, commands[2].connection);
}

TEST_F(Requests, PropertiesOfAFreshObject)
{
    // The fixture's own object already has an address and a port, so the defaults can only be read
    // from a new one.
    RotorRefs fresh = MakeRotor();
    IRotorControl* rotor = fresh.rotor.Get();
    int count = 0;
    ASSERT_EQ(rotor->GetNumProperties(&count), S_OK);
    EXPECT_EQ(count, 4);
    struct Expected {
        const char16_t* name;
        VARTYPE type;
        const char16_t* text;
    } expected[] = {{u"URL", VT_BSTR, u""}, {u"PORT", VT_UI2, u"0"}, {u"SSL", VT_BOOL, u"0"}, {u"LOG", VT_BSTR, u""}};
    for (int i = 0; i < 4; ++i) {
        Variant value;
        Bstr name;
        ASSERT_EQ(rotor->GetProperty(i, value.Put(), name.Put()), S_OK);
        EXPECT_EQ(name.View(), expected[i].name);
        EXPECT_EQ(value.Type(), expected[i].type);
        // Converting to text lets one table cover all types: the port 0 and the false SSL flag
        // both read as "0".
        ASSERT_EQ(value.ChangeType(VT_BSTR), S_OK);
        EXPECT_EQ(BstrView(value.Get().bstrVal), expected[i].text);
    }
    // The first index on either side of the valid range 0 to 3. A failed call must leave both
    // outputs as they were.
    for (int index : {4, -1}) {
        VARIANT untouched;
        VariantInit(&untouched);
        untouched.vt = VT_I4;
        // A marker that is only compared. It points to no string, so it must never be read or
        // freed.
        BSTR name = reinterpret_cast<BSTR>(0x10);
        EXPECT_EQ(rotor->GetProperty(index, &untouched, &name), E_FAIL);
        EXPECT_EQ(untouched.vt, VT_I4);
        EXPECT_EQ(name, reinterpret_cast<BSTR>(0x10));
    }
    double azimuth = 0, elevation = 0;
    // S_FALSE says that no position is known yet. Both outputs are still written, with
    // kRotorNoValue instead of the zeros set above.
    EXPECT_EQ(rotor->GetPosition(&azimuth, &elevation), S_FALSE);
    EXPECT_EQ(azimuth, kRotorNoValue);
    EXPECT_EQ(elevation, kRotorNoValue);
    Variant response;
    EXPECT_EQ(rotor->WriteRaw(Variant(u"CAL").Get(), response.Put()), S_FALSE);
    EXPECT_EQ(response.Type(), VT_EMPTY);
}

// Values are not converted, even where that would lose nothing: 80 as VT_I4 or as text is refused
// for the port, which takes VT_UI2 only.
TEST_F(Requests, SetPropertyTakesOnlyTheExactType)
{
    IRotorControl* rotor = Rotor();
    EXPECT_EQ(rotor->SetProperty(MeosRotor::kPort, Variant::FromI4(80).Get()), E_FAIL);
    EXPECT_EQ(rotor->SetProperty(MeosRotor::kPort, Variant(u"80").Get()), E_FAIL);
    EXPECT_EQ(rotor->SetProperty(MeosRotor::kSsl, Variant::FromI4(1).Get()), E_FAIL);
    EXPECT_EQ(rotor->SetProperty(MeosRotor::kUrl, Variant::FromUI2(1).Get()), E_FAIL);
    EXPECT_EQ(rotor->SetProperty(4, Variant(u"x").Get()), E_FAIL);
    EXPECT_EQ(rotor->SetProperty(MeosRotor::kPort, Variant::FromUI2(8080).Get()), S_OK);
    VARIANT on;
    VariantInit(&on);
    on.vt = VT_BOOL;
    on.boolVal = 1; // any value but 0 is true, and reads back as VARIANT_TRUE
    EXPECT_EQ(rotor->SetProperty(MeosRotor::kSsl, on), S_OK);
    EXPECT_EQ(rotor->SetProperty(MeosRotor::kLog, Variant(u"/tmp/meos").Get()), S_OK);
    Variant value;
    Bstr name;
    ASSERT_EQ(rotor->GetProperty(MeosRotor::kPort, value.Put(), name.Put()), S_OK);
    EXPECT_EQ(value.Get().uiVal, 8080);
    ASSERT_EQ(rotor->GetProperty(MeosRotor::kSsl, value.Put(), name.Put()), S_OK);
    // VARIANT_TRUE is -1, so the 1 passed in must have been normalised and not stored as it was.
    EXPECT_EQ(value.Get().boolVal, VARIANT_TRUE);
    ASSERT_EQ(rotor->GetProperty(MeosRotor::kLog, value.Put(), name.Put()), S_OK);
    EXPECT_EQ(BstrView(value.Get().bstrVal), u"/tmp/meos");
}

// The prefix sets the base as in C: 0x1F90 is 8080 and 010 is 8. In 08 reading stops at the 8,
// which is no octal digit, and leaves 0. Empty text and values above 65535 give 80, but text
// without a number, such as abc, gives 0.
TEST(MeosPortText, BaseFromThePrefixAndTheLimit)
{
    struct Case {
        const char* text;
        unsigned expected;
    } cases[] = {
        {"", 80},    {"80", 80},    {"8080", 8080}, {"70000", 80}, {"65535", 65535}, {"65536", 80},
        {"0x50", 80}, {"0X1F90", 8080}, {"010", 8},   {"0", 0},     {"08", 0},        {"abc", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseMeosPortText(c.text), c.expected) << c.text;
}

} // namespace
