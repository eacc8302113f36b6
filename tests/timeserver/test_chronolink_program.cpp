// The chronolink program over pipes, always with the recording clock: the
// hello, one call giving exactly one event and then the return, the lengths,
// the checks and the clock it would set, the end of its input, garbage, the
// registration switches against redirected settings, the test switches
// refused under pkexec, and the capabilities it keeps.
#include "timeserver/Clock.h"
#include "timeserver/Registration.h"
#include "timeserver/SocketErrors.h"
#include "timeserver/proxy/SynchFrames.h"
#include "timeserver_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace synchwire;
using tstest::Bytes;
using tstest::ChildProcess;
using tstest::FakeSntpServer;
using tstest::ReplySpec;
using tstest::TempFolder;

// The default of 300 ms also shows up in an expected text: the silent server's "no reply within
// 0.3 s". Changing it here means changing that text too.
std::vector<std::string> ServerArgs(std::uint16_t port, int timeoutMs = 300)
{
    return {CHRONOLINK_EXECUTABLE, "--recording-clock", "--sntp-port=" + std::to_string(port),
            "--timeout-ms=" + std::to_string(timeoutMs)};
}

// Each call makes a new FrameReader on the same pipe. This works only as long as a reader takes no
// bytes beyond its own frame, since anything read ahead would be lost with it. A failed read is
// reported but does not stop the test, so callers still check which kind of frame they got.
Frame ReadOne(ChildProcess& child)
{
    FrameReader reader(child.Out());
    Frame frame;
    const ReadStatus status = reader.Read(frame);
    EXPECT_EQ(status, ReadStatus::Frame) << DecodeStatusName(reader.LastDecodeStatus());
    return frame;
}

// What one call left behind. If no return frame came, returned keeps its defaults, and exitCode is
// -1 until the program has been waited for.
struct CallOutcome {
    Frame event;
    ReturnFrame returned;
    std::string stderrText;
    int exitCode = -1;
};

// Starts the program, checks its hello, makes one call, ends its input and
// collects the rest.
CallOutcome OneCall(std::uint16_t port, const std::string& server, std::int32_t setTime, int timeoutMs = 300)
{
    // Declared before the child and so destroyed after it: the folder with the stderr file
    // outlives the process that writes there.
    TempFolder folder;
    const auto errFile = folder.Path() / "stderr.txt";
    ChildProcess child(ServerArgs(port, timeoutMs), errFile);
    EXPECT_TRUE(child.Started());
    const Frame hello = ReadOne(child);
    EXPECT_TRUE(std::holds_alternative<HelloFrame>(hello));
    Bytes call;
    // The last field asks for the clock to be set (1) or for a check without setting it (0).
    EncodeFrame(CallFrame{41, server, setTime}, call);
    EXPECT_TRUE(child.WriteBytes(call));
    CallOutcome outcome;
    outcome.event = ReadOne(child);
    const Frame returned = ReadOne(child);
    EXPECT_TRUE(std::holds_alternative<ReturnFrame>(returned));
    // The ASSERT macros cannot be used in a function that returns a value, so a wrong frame is
    // reported above and skipped here, where std::get would throw.
    if (const auto* r = std::get_if<ReturnFrame>(&returned))
        outcome.returned = *r;
    // The program serves until its input ends, so the input must be closed before ReadAll, which
    // would otherwise wait for an end of output that does not come.
    child.CloseInput();
    EXPECT_TRUE(child.ReadAll().empty());  // nothing after the return
    outcome.exitCode = child.Wait();
    // Read after Wait, when the program has written its last recorded clock time.
    outcome.stderrText = tstest::ReadFile(errFile);
    return outcome;
}

// Makes two calls on one process, so a program that serves a single call and then stops fails on
// the second.
TEST(ChronolinkProgram, HelloFirstThenOneEventAndTheReturn)
{
    FakeSntpServer server(ReplySpec{});
    TempFolder folder;
    ChildProcess child(ServerArgs(server.Port()), folder.Path() / "stderr.txt");
    ASSERT_TRUE(child.Started());
    const Frame hello = ReadOne(child);
    ASSERT_TRUE(std::holds_alternative<HelloFrame>(hello));
    EXPECT_EQ(std::get<HelloFrame>(hello).version, kProtocolVersion);
    // The expected value is worked out here instead of being fixed, so the test holds with and
    // without the right to set the clock.
    EXPECT_EQ(std::get<HelloFrame>(hello).privileged, HoldsSystemTimeCapability());

    for (std::uint32_t id : {1u, 2u}) {
        Bytes call;
        EncodeFrame(CallFrame{id, "127.0.0.1", 0}, call);
        ASSERT_TRUE(child.WriteBytes(call));
        const Frame event = ReadOne(child);
        ASSERT_TRUE(std::holds_alternative<SyncCheckedFrame>(event));
        EXPECT_EQ(std::get<SyncCheckedFrame>(event).stratum, 2);
        const Frame returned = ReadOne(child);
        ASSERT_TRUE(std::holds_alternative<ReturnFrame>(returned));
        // The id comes back unchanged, which ties the return to its call.
        EXPECT_EQ(std::get<ReturnFrame>(returned).callId, id);
        // The result is E_FAIL although the check went well: the event before it tells how a call
        // ended, the result does not.
        EXPECT_EQ(std::get<ReturnFrame>(returned).result, E_FAIL);
    }
    // The end of its input ends it cleanly.
    child.CloseInput();
    EXPECT_TRUE(child.ReadAll().empty());
    EXPECT_EQ(child.Wait(), 0);
    // One request for each call, so an answered call does not ask twice.
    EXPECT_EQ(server.Requests(), 2);
}

// Tries reply lengths on both sides of the two limits (47 and 48, 68 and 69 bytes) and servers
// that give no usable answer. Each failure must have its own code and text.
TEST(ChronolinkProgram, LengthsAndSilence)
{
    // One datagram without content, against no datagram at all in the next line. The first must
    // fail as a reset connection, the second by running out of time.
    FakeSntpServer empty([](const Bytes&) { return std::vector<Bytes>{Bytes{}}; });
    FakeSntpServer silent([](const Bytes&) { return std::vector<Bytes>{}; });
    struct Case {
        const char* name;
        std::size_t length;  // 0: use `port`
        std::uint16_t port;
        int wantCode;        // 0: SyncChecked
        const char* reason;  // of the failure's text
    } cases[] = {
        {"48 bytes", 48, 0, 0, ""},
        {"47 bytes", 47, 0, sockerr::kNoBuffers, "the reply was shorter than 48 bytes (socket error 10055)"},
        {"68 bytes", 68, 0, 0, ""},
        {"69 bytes", 69, 0, sockerr::kMessageSize, "the reply was longer than 68 bytes (socket error 10040)"},
        {"empty datagram", 0, empty.Port(), sockerr::kConnectionReset,
         "the server sent an empty reply (socket error 10054)"},
        {"no answer", 0, silent.Port(), sockerr::kTimedOut, "no reply within 0.3 s (socket error 10060)"},
        {"closed port", 0, tstest::ClosedUdpPort(), sockerr::kConnectionReset,
         "connection refused (socket error 10054)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made only for the rows with a length; it is declared outside the if so that the server
        // lives until OneCall below is done.
        std::unique_ptr<FakeSntpServer> sized;
        std::uint16_t port = c.port;
        if (c.length != 0) {
            ReplySpec spec;
            spec.length = c.length;
            sized = std::make_unique<FakeSntpServer>(spec);
            port = sized->Port();
        }
        // Rows that should succeed ask with 0 and get SyncChecked; rows that should fail ask with
        // 1. For wantCode 0 this gives 1 - 1 = 0, for 10060 it gives 1 - 0 = 1. A failing call
        // thus really asks for the clock to be set, and the empty list of recorded times below
        // means something.
        const CallOutcome outcome = OneCall(port, "127.0.0.1", 1 - (c.wantCode == 0));
        if (c.wantCode == 0) {
            EXPECT_TRUE(std::holds_alternative<SyncCheckedFrame>(outcome.event));
        } else {
            ASSERT_TRUE(std::holds_alternative<SyncFailedFrame>(outcome.event));
            EXPECT_EQ(std::get<SyncFailedFrame>(outcome.event).code, c.wantCode);
            EXPECT_EQ(std::get<SyncFailedFrame>(outcome.event).text,
                      std::string("Could not connect to 127.0.0.1: ") + c.reason);
            EXPECT_TRUE(tstest::RecordedClockTimes(outcome.stderrText).empty());
        }
        EXPECT_EQ(outcome.returned.result, E_FAIL);
        // A failed synchronization is an ordinary answer and not a failure of the program, so it
        // still ends with 0.
        EXPECT_EQ(outcome.exitCode, 0);
    }
}

// Each reply departs from a good one in what its name says, and each call asks for the clock to be
// set. The failure must come before the clock is touched, so no time may be recorded.
TEST(ChronolinkProgram, ValidationAndChecksLeaveTheClockAlone)
{
    struct Case {
        const char* name;
        ReplySpec spec;
        int wantCode;
    };
    std::vector<Case> cases;
    ReplySpec rate;
    rate.stratum = 0;
    // Four bytes without the literal's terminating zero: the reference id is a field of fixed
    // size, not a C string.
    std::memcpy(rate.referenceId, "RATE", 4);
    cases.push_back({"stratum 0 RATE", rate, kSyncLossOfSynchronization});
    ReplySpec leap;
    leap.leapIndicator = 3;
    cases.push_back({"leap indicator 3", leap, kSyncLossOfSynchronization});
    ReplySpec stratum16;
    stratum16.stratum = 16;
    cases.push_back({"stratum 16", stratum16, kSyncLossOfSynchronization});
    ReplySpec far;
    // A whole second above the limit, so the small delays of a real exchange cannot bring the
    // measured offset below it.
    far.offsetSeconds = 1e7 + 1;  // the exact limit is checked with a fake clock
    cases.push_back({"offset 10,000,001 s", far, kSyncOffsetTooLarge});
    ReplySpec mode3;
    // Mode 3 marks a client's request, not a server's reply. Such a datagram is passed over
    // without failing the call, which then waits for a better one until its time runs out; hence
    // the timeout code.
    mode3.mode = 3;
    cases.push_back({"mode 3 only", mode3, sockerr::kTimedOut});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSntpServer server(c.spec);
        const CallOutcome outcome = OneCall(server.Port(), "127.0.0.1", 1);
        ASSERT_TRUE(std::holds_alternative<SyncFailedFrame>(outcome.event));
        EXPECT_EQ(std::get<SyncFailedFrame>(outcome.event).code, c.wantCode);
        EXPECT_TRUE(tstest::RecordedClockTimes(outcome.stderrText).empty()) << outcome.stderrText;
    }
}

TEST(ChronolinkProgram, ServerBehindSetsTheRecordingClockBack)
{
    ReplySpec behind;
    behind.offsetSeconds = -1.5;
    FakeSntpServer server(behind);
    // Taken before and after the call, these two times enclose the unknown moment at which the
    // program set its clock.
    const long long before = tstest::RealMillisecondsSince1970();
    const CallOutcome outcome = OneCall(server.Port(), "127.0.0.1", 1);
    const long long after = tstest::RealMillisecondsSince1970();
    ASSERT_TRUE(std::holds_alternative<SyncPassedFrame>(outcome.event));
    const auto& passed = std::get<SyncPassedFrame>(outcome.event);
    EXPECT_NEAR(passed.offset, -1.5, 0.05) << "offset s";
    EXPECT_GE(passed.delay, 0.0);
    EXPECT_EQ(outcome.returned.result, E_FAIL);  // after SyncPassed too
    const std::vector<long long> recorded = tstest::RecordedClockTimes(outcome.stderrText);
    // Exactly one entry: the clock is set once for a call, not in several steps.
    ASSERT_EQ(recorded.size(), 1u) << outcome.stderrText;
    // now - 1.5 s, with "now" inside the window this test measured (ms; the
    // fake server's times carry whole milliseconds, hence 5 ms either side).
    EXPECT_GE(recorded[0], before - 1500 - 5) << "window " << before << "-" << after;
    // With before = 10000 and after = 10400, a recorded time from 8495 to 8905 passes.
    EXPECT_LE(recorded[0], after - 1500 + 5) << "window " << before << "-" << after;
}

// Two datagrams answer one request. The first does not carry the request's own time as its
// originate time, so it must be dropped without ending the wait, and the second must be used.
TEST(ChronolinkProgram, SpoofedDatagramThenTheTrueReply)
{
    ReplySpec spoofed;
    spoofed.copyOriginate = false;
    spoofed.originate = NtpTimestamp(0x0123456789ABCDEFull);
    // Far below the limit for offsets, so this reply cannot be turned away for its size; if it
    // were taken, the check of the offset at the end would show it.
    spoofed.offsetSeconds = 5000;
    ReplySpec honest;
    // Differs from the default, so the event shows which of the two replies was used.
    honest.stratum = 4;
    // The lambda holds references to both specs, which therefore have to be declared before the
    // server and outlive it.
    FakeSntpServer server([&](const Bytes& request) {
        return std::vector<Bytes>{tstest::BuildReply(request, spoofed), tstest::BuildReply(request, honest)};
    });
    const CallOutcome outcome = OneCall(server.Port(), "127.0.0.1", 0);
    ASSERT_TRUE(std::holds_alternative<SyncCheckedFrame>(outcome.event));
    EXPECT_EQ(std::get<SyncCheckedFrame>(outcome.event).stratum, 4);
    EXPECT_LT(std::fabs(std::get<SyncCheckedFrame>(outcome.event).offset), 1.0);
}

// A frame starts with its length in four bytes, low byte first, then comes the type. Read that
// way, "hell" is a length of 1,819,043,176. The client's hello is refused although its type is
// known, because that frame goes only from the program to the client.
TEST(ChronolinkProgram, GarbageEndsItWithAFailureCode)
{
    struct Case {
        const char* name;
        Bytes input;
    } cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o', '\n'}},
        {"length 0", {0, 0, 0, 0}},
        {"length 2^32-1", {0xFF, 0xFF, 0xFF, 0xFF}},
        {"unknown type", {1, 0, 0, 0, 0x42}},
        {"a hello from the client", {6, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
        {"frame cut by the end of input", {9, 0, 0, 0, 2, 1}},
        {"bad UTF-8 server", {13, 0, 0, 0, 2, 1, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        // No fake server is started: none of these inputs is a call to be carried out, so nothing
        // should be sent to the port.
        ChildProcess child({CHRONOLINK_EXECUTABLE, "--recording-clock", "--sntp-port=9"}, folder.Path() / "err");
        ASSERT_TRUE(child.Started());
        EXPECT_TRUE(std::holds_alternative<HelloFrame>(ReadOne(child)));
        child.WriteBytes(c.input);
        // Needed for the cut frame: 9 bytes are announced and 2 are sent, and only the end of the
        // input shows that the rest will not come.
        child.CloseInput();
        EXPECT_TRUE(child.ReadAll().empty());  // no event, no return
        // Not 0, which is kept for an input that ends between two frames.
        EXPECT_EQ(child.Wait(), 2);
    }
}

// Covers values just outside the range (port 0 and 65536, a delay of 60001), a value that is no
// number and an empty one. Each must be refused before the hello, so the output stays empty.
TEST(ChronolinkProgram, BadSwitchValuesAreRefused)
{
    for (const char* bad : {"--sntp-port=0", "--sntp-port=65536", "--sntp-port=x", "--timeout-ms=0", "--timeout-ms=",
                            "--max-delay-ms=0", "--max-delay-ms=60001"}) {
        TempFolder folder;
        ChildProcess child({CHRONOLINK_EXECUTABLE, "--recording-clock", bad}, folder.Path() / "err");
        child.CloseInput();
        EXPECT_TRUE(child.ReadAll().empty()) << bad;
        // An HRESULT does not fit into the 8 bits of an exit status, so the expected code goes
        // through ExitCodeOf.
        EXPECT_EQ(child.Wait(), ExitCodeOf(E_INVALIDARG)) << bad;
    }
}

TEST(ChronolinkProgram, RegistrationSwitchesWriteRedirectedSettingsWithoutServing)
{
    TempFolder folder;
    const auto system = folder.Path() / "system";
    const auto user = folder.Path() / "user";
    // The temporary folder stands first in the list, and that is where the system-wide entry is
    // expected, ahead of /etc/xdg.
    const std::vector<std::string> environment = {"XDG_CONFIG_DIRS=" + system.string() + ":/etc/xdg",
                                                  "XDG_CONFIG_HOME=" + user.string()};
    const auto systemFile = system / "Corvane Technology Limited" / "Skyvane.conf";
    const auto userFile = user / "Corvane Technology Limited" / "Skyvane.conf";
    const std::string entry = std::string("[Chronolink]\nLocalServer=") + CHRONOLINK_EXECUTABLE + "\n";

    // The steps build on each other and their order matters: both files carry over from one step
    // to the next, so each step also shows that it leaves the other file as it was. The spellings
    // vary on purpose between "/" and "-" and between upper and lower case.
    struct Step {
        const char* argument;
        std::string wantSystem;
        std::string wantUser;
    } steps[] = {
        {"/regserver", entry, ""},
        {"-RegServerPerUser", entry, entry},
        {"/UNREGSERVER", "", entry},
        {"-unregserverperuser", "", ""},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.argument);
        ChildProcess child({CHRONOLINK_EXECUTABLE, step.argument}, folder.Path() / "err", environment);
        ASSERT_TRUE(child.Started());
        EXPECT_TRUE(child.ReadAll().empty());  // no hello: it does not serve
        EXPECT_EQ(child.Wait(), 0);
        EXPECT_EQ(tstest::ReadFile(folder.Path() / "err"), "");  // prints nothing
        // The whole content is compared, so a section header left behind after unregistering would
        // fail too.
        EXPECT_EQ(tstest::ReadFile(systemFile), step.wantSystem);
        EXPECT_EQ(tstest::ReadFile(userFile), step.wantUser);
    }
}

// pkexec puts the caller's user id into PKEXEC_UID; setting the variable by hand is enough to make
// the program act as if started that way.
TEST(ChronolinkProgram, RegistrationIsRefusedUnderPkexec)
{
    TempFolder folder;
    ChildProcess child({CHRONOLINK_EXECUTABLE, "/RegServer"}, folder.Path() / "err",
                       {"XDG_CONFIG_DIRS=" + (folder.Path() / "system").string(), "PKEXEC_UID=1000"});
    EXPECT_TRUE(child.ReadAll().empty());
    EXPECT_EQ(child.Wait(), ExitCodeOf(E_ACCESSDENIED));
    // The refusal has to come before the first write, so not even the folder may have been made.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "system"));
}

// Each switch for the port or a time limit is tried together with the recording clock, and the
// last row swaps the order, so the refusal cannot depend on which comes first.
TEST(ChronolinkProgram, TestOptionsAreRefusedWhenStartedThroughPkexec)
{
    FakeSntpServer server(ReplySpec{});
    const std::string port = "--sntp-port=" + std::to_string(server.Port());
    for (const std::vector<std::string>& argv : std::vector<std::vector<std::string>>{
             {CHRONOLINK_EXECUTABLE, "--recording-clock", port},
             {CHRONOLINK_EXECUTABLE, "--recording-clock", "--timeout-ms=60000"},
             {CHRONOLINK_EXECUTABLE, "--recording-clock", "--max-delay-ms=60000"},
             {CHRONOLINK_EXECUTABLE, port, "--recording-clock"}}) {
        SCOPED_TRACE(argv[2]);
        TempFolder folder;
        ChildProcess child(argv, folder.Path() / "err", {"PKEXEC_UID=1000"});
        ASSERT_TRUE(child.Started());
        child.CloseInput();
        EXPECT_TRUE(child.ReadAll().empty());  // no hello: it does not serve
        EXPECT_EQ(child.Wait(), ExitCodeOf(E_ACCESSDENIED));
    }
    // The one server is shared by the rows above; no request may have reached it from any of them.
    EXPECT_EQ(server.Requests(), 0);
    // Without them it serves (the recording clock only prevents a change).
    TempFolder folder;
    ChildProcess child({CHRONOLINK_EXECUTABLE, "--recording-clock"}, folder.Path() / "err", {"PKEXEC_UID=1000"});
    EXPECT_TRUE(std::holds_alternative<HelloFrame>(ReadOne(child)));
    child.CloseInput();
    EXPECT_EQ(child.Wait(), 0);
}

// A capability set from /proc/<pid>/status ("CapEff:" and so on).
std::uint64_t CapabilitySet(const std::string& status, const std::string& name)
{
    // The newline in front makes the name match at the start of a line only.
    const std::size_t at = status.find("\n" + name + ":");
    // A missing line gives a value with every bit set, so the comparisons with 0 fail instead of
    // passing unnoticed.
    if (at == std::string::npos)
        return ~std::uint64_t{0};
    // Skips the newline, the name and the colon: 1 + 6 + 1 = 8 characters for "CapEff". stoull
    // passes over the tab that follows and reads the digits as hexadecimal.
    return std::stoull(status.substr(at + name.size() + 2), nullptr, 16);
}

TEST(ChronolinkProgram, OnlyTheClockCapabilityIsKeptAndItIsNotEffective)
{
    FakeSntpServer server(ReplySpec{});
    TempFolder folder;
    ChildProcess child(ServerArgs(server.Port()), folder.Path() / "err");
    ASSERT_TRUE(child.Started());
    const Frame hello = ReadOne(child);
    ASSERT_TRUE(std::holds_alternative<HelloFrame>(hello));
    // Read right after the hello, while the program waits for a call: it has to have given up its
    // capabilities before it says hello.
    const std::string status = tstest::ReadFile("/proc/" + std::to_string(child.Pid()) + "/status");
    constexpr std::uint64_t kSystemTime = std::uint64_t{1} << 25;  // CAP_SYS_TIME
    EXPECT_EQ(CapabilitySet(status, "CapEff"), 0u);
    EXPECT_EQ(CapabilitySet(status, "CapInh"), 0u);
    EXPECT_EQ(CapabilitySet(status, "CapAmb"), 0u);
    // Masks out the one bit that may stay: 0x2000000 leaves 0, while 0x3000000 would leave
    // 0x1000000 and fail.
    EXPECT_EQ(CapabilitySet(status, "CapPrm") & ~kSystemTime, 0u);
    // The hello must tell the truth: privileged exactly when the permitted set still holds
    // something.
    EXPECT_EQ(CapabilitySet(status, "CapPrm") != 0, std::get<HelloFrame>(hello).privileged);
    if (HoldsSystemTimeCapability()) { // the bounding set could be dropped
        EXPECT_EQ(CapabilitySet(status, "CapBnd") & ~kSystemTime, 0u);
    }
    // With this flag set, starting another program cannot bring privileges back.
    EXPECT_NE(status.find("\nNoNewPrivs:\t1"), std::string::npos);
    // It still serves, and would still set its (recording) clock.
    Bytes call;
    EncodeFrame(CallFrame{7, "127.0.0.1", 1}, call);
    ASSERT_TRUE(child.WriteBytes(call));
    // SyncPassed and not SyncChecked, since the call asked for the clock to be set; giving up the
    // capabilities must not break that path.
    EXPECT_TRUE(std::holds_alternative<SyncPassedFrame>(ReadOne(child)));
    EXPECT_TRUE(std::holds_alternative<ReturnFrame>(ReadOne(child)));
    child.CloseInput();
    EXPECT_EQ(child.Wait(), 0);
}

// A folder cannot be made below a plain file, whoever asks. This failure therefore also occurs
// when the tests run as root, where taking away write permission would have no effect.
TEST(ChronolinkProgram, RegistrationFailureIsTheExitCode)
{
    TempFolder folder;
    // The settings folder would have to be made inside a plain file.
    { std::ofstream(folder.Path() / "plain") << "x"; }
    ChildProcess child({CHRONOLINK_EXECUTABLE, "/RegServer"}, folder.Path() / "err",
                       {"XDG_CONFIG_DIRS=" + (folder.Path() / "plain").string()});
    EXPECT_TRUE(child.ReadAll().empty());
    EXPECT_EQ(child.Wait(), ExitCodeOf(E_FAIL));
    // Nothing is printed either, so the exit code is the sole sign of the failure.
    EXPECT_EQ(tstest::ReadFile(folder.Path() / "err"), "");
}

}  // namespace
