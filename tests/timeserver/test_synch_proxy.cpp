// The client's proxy with the real chronolink (recording clock) and a fake
// SNTP server: start-up and hello, calls and events fanned out to every sink,
// formatting in the client, the connection point, a helper that dies or stays
// silent, and launchers that fail the way pkexec does.
#include "model/astro/DateTimeFormat.h"
#include "synch_sink_support.h"
#include "timeserver/SocketErrors.h"
#include "timeserver_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>

namespace {

using tstest::AdviseSink;
using tstest::FakeSntpServer;
using tstest::RecordingSink;
using tstest::ReplySpec;

// Starts the helper directly, without a launcher in front. The port has to be known already, so a
// test creates its fake server before calling this.
ChronolinkLaunch Launch(std::uint16_t port, int timeoutMs = 300)
{
    ChronolinkLaunch launch;
    launch.argv = {CHRONOLINK_EXECUTABLE, "--recording-clock", "--sntp-port=" + std::to_string(port),
                   "--timeout-ms=" + std::to_string(timeoutMs)};
    return launch;
}

// On failure this only records it and returns an empty pointer, so callers check the proxy with
// ASSERT_TRUE before using it. exitStatus starts at 0 to show that Start itself writes the -1 that
// stands for no exit.
ComPtr<SynchProxy> StartProxy(std::uint16_t port, int timeoutMs = 300)
{
    ComPtr<SynchProxy> proxy;
    int exitStatus = 0;
    const HRESULT hr = SynchProxy::Start(Launch(port, timeoutMs), proxy, &exitStatus);
    EXPECT_EQ(hr, S_OK) << HresultName(hr) << " exit " << exitStatus;
    EXPECT_EQ(exitStatus, -1);
    return proxy;
}

// The Bstr lives until Sync has returned. The address is numeric, so no name lookup is involved.
HRESULT SyncLocal(SynchProxy* proxy, std::int32_t setTime)
{
    const Bstr server(u"127.0.0.1");
    return proxy->Sync(server.Get(), setTime);
}

TEST(SynchProxy, StartsAndCarriesOneCallWithOneEvent)
{
    FakeSntpServer server(ReplySpec{});
    ComPtr<SynchProxy> proxy = StartProxy(server.Port());
    ASSERT_TRUE(proxy);
    EXPECT_TRUE(proxy->IsConnected());
    EXPECT_EQ(proxy->ServerPrivileged(), HoldsSystemTimeCapability());
    auto sink = RecordingSink::Make();
    ASSERT_NE(AdviseSink(proxy.Get(), sink.Get()), 0u);

    // With setTime 0 the call is expected to return E_FAIL even though the server answered. The
    // outcome is in the event, so the tests look at the sink and not just at the result.
    EXPECT_EQ(SyncLocal(proxy.Get(), 0), E_FAIL);
    // The event reached the sink before the call returned.
    const auto events = sink->Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, "checked");
    EXPECT_EQ(events[0].stratum, 2);
    EXPECT_EQ(events[0].times.size(), 4u);
    // The offset can fall on either side of zero, so its size is compared: at most 50 ms.
    EXPECT_LT(std::fabs(events[0].offset), 0.05);
    EXPECT_GE(events[0].delay, 0.0);
    // E_FAIL from a call is not a lost connection; the proxy stays usable.
    EXPECT_TRUE(proxy->IsConnected());
}

TEST(SynchProxy, TwoSinksBothReceiveTheEventOfOneCall)
{
    FakeSntpServer server(ReplySpec{});
    ComPtr<SynchProxy> proxy = StartProxy(server.Port());
    ASSERT_TRUE(proxy);
    auto first = RecordingSink::Make();
    auto second = RecordingSink::Make();
    const DWORD firstCookie = AdviseSink(proxy.Get(), first.Get());
    const DWORD secondCookie = AdviseSink(proxy.Get(), second.Get());
    ASSERT_NE(firstCookie, 0u);
    // Cookies must differ, or Unadvise could not tell the two sinks apart.
    ASSERT_NE(secondCookie, firstCookie);

    EXPECT_EQ(SyncLocal(proxy.Get(), 0), E_FAIL);
    ASSERT_EQ(first->Count(), 1u);
    ASSERT_EQ(second->Count(), 1u);
    EXPECT_EQ(first->Events()[0].kind, "checked");
    EXPECT_EQ(second->Events()[0].kind, "checked");
    EXPECT_EQ(first->Events()[0].times, second->Events()[0].times);

    // After Unadvise only the other one hears.
    EXPECT_EQ(proxy->Unadvise(firstCookie), S_OK);
    // The second call adds one event for the remaining sink, so the counts are 1 and 2.
    EXPECT_EQ(SyncLocal(proxy.Get(), 0), E_FAIL);
    EXPECT_EQ(first->Count(), 1u);
    EXPECT_EQ(second->Count(), 2u);
}

TEST(SynchProxy, AFailingSinkDoesNotStopTheOthers)
{
    // Nothing listens on this port, so the helper gets a refusal and no test server is needed.
    ComPtr<SynchProxy> proxy = StartProxy(tstest::ClosedUdpPort());
    ASSERT_TRUE(proxy);
    auto failing = RecordingSink::Make();
    failing->failResult = E_FAIL;
    auto other = RecordingSink::Make();
    AdviseSink(proxy.Get(), failing.Get());
    AdviseSink(proxy.Get(), other.Get());
    EXPECT_EQ(SyncLocal(proxy.Get(), 1), E_FAIL);
    ASSERT_EQ(other->Count(), 1u);
    const auto event = other->Events()[0];
    EXPECT_EQ(event.kind, "failed");
    EXPECT_EQ(event.code, sockerr::kConnectionReset);
    EXPECT_EQ(event.text, "Could not connect to 127.0.0.1: connection refused (socket error 10054)");
    // The failing sink was called as well, so its error was really met on the way and not avoided
    // by skipping it.
    EXPECT_EQ(failing->Count(), 1u);
}

// Writes dates and times in a form no ordinary locale uses, so text from any other formatter
// stands out. 5 March 2024, 14:07 becomes "D5.3.2024" and "T14h7", without padding.
class MarkedFormatter final : public DateTimeFormatter {
public:
    bool FormatShortDate(const SystemTime& t, std::string& text) const override
    {
        text = "D" + std::to_string(t.day) + "." + std::to_string(t.month) + "." + std::to_string(t.year);
        return true;
    }
    bool FormatTime24(const SystemTime& t, std::string& text) const override
    {
        text = "T" + std::to_string(t.hour) + "h" + std::to_string(t.minute);
        return true;
    }
    bool FormatDatePicture(const SystemTime&, std::string_view, std::string&) const override { return false; }
    bool FormatTimePicture(const SystemTime&, std::string_view, std::string&) const override { return false; }
    // Leaves the time unchanged, so the expected texts do not depend on the time zone of the
    // machine.
    bool UtcToLocal(const SystemTime& utc, SystemTime& local) const override
    {
        local = utc;
        return true;
    }
};

TEST(SynchProxy, TheClientFormatsTheTimesInItsOwnFormats)
{
    ReplySpec spec;
    // Fixes the receive and transmit times half a second apart, so the test can work out entries 1
    // and 2 of the event itself. Entries 0 and 3 are not known to it and are checked only for the
    // leading "D".
    spec.useServerTimes = true;
    spec.receiveTime = tstest::RealNtpNow();
    spec.transmitTime = NtpTimestamp(spec.receiveTime).AddSeconds(0.5);
    FakeSntpServer server(spec);
    ComPtr<SynchProxy> proxy = StartProxy(server.Port());
    ASSERT_TRUE(proxy);
    auto sink = RecordingSink::Make();
    AdviseSink(proxy.Get(), sink.Get());
    // Static because SetDateTimeFormatter is handed its address; the object must outlive every use
    // of that pointer.
    static const MarkedFormatter formatter;
    SetDateTimeFormatter(&formatter);
    EXPECT_EQ(SyncLocal(proxy.Get(), 0), E_FAIL);
    // Done before the first ASSERT below. An ASSERT that fails leaves the test at once and would
    // keep the marked formatter in place for the tests that follow.
    SetDateTimeFormatter(nullptr);
    ASSERT_EQ(sink->Count(), 1u);
    const auto event = sink->Events()[0];
    ASSERT_EQ(event.kind, "checked") << event.text;
    ASSERT_EQ(event.times.size(), 4u);
    EXPECT_EQ(event.times[1], Utf16ToUtf8(spec.receiveTime.Format(formatter).View()));
    EXPECT_EQ(event.times[2], Utf16ToUtf8(spec.transmitTime.Format(formatter).View()));
    for (const std::string& text : event.times)
        EXPECT_EQ(text.substr(0, 1), "D") << text;
}

TEST(SynchProxy, ConnectionPointRules)
{
    FakeSntpServer server(ReplySpec{});
    ComPtr<SynchProxy> proxy = StartProxy(server.Port());
    ASSERT_TRUE(proxy);
    ComPtr<IConnectionPoint> point;
    // ISynch is what the proxy implements, not what it calls back on, so there is no connection
    // point for it.
    EXPECT_EQ(proxy->FindConnectionPoint(IID_ISynch, point.Put()), CONNECT_E_NOCONNECTION);
    EXPECT_FALSE(point);
    ASSERT_EQ(proxy->FindConnectionPoint(DIID__ISynchEvents, point.Put()), S_OK);
    IID iid = GUID_NULL;
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_TRUE(IsEqualGUID(iid, DIID__ISynchEvents));

    // An object without the event interface cannot connect.
    ComPtr<ISynch> notASink;
    // The proxy's own ISynch serves as a valid object that is not a sink.
    ASSERT_EQ(proxy->QueryInterface(IID_ISynch, notASink.PutVoid()), S_OK);
    // Starts at 123 to show that a refused Advise sets the cookie to 0.
    DWORD cookie = 123;
    EXPECT_EQ(point->Advise(notASink.Get(), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(point->Advise(nullptr, &cookie), E_POINTER);
    // No sink is connected yet, so no cookie can match.
    EXPECT_EQ(point->Unadvise(999), CONNECT_E_NOCONNECTION);

    auto sink = RecordingSink::Make();
    ASSERT_EQ(point->Advise(sink.Get(), &cookie), S_OK);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    // A cookie is good for one Unadvise; the second finds nothing.
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);

    ComPtr<IUnknown> unknown;
    EXPECT_EQ(proxy->QueryInterface(IID_IUnknown, unknown.PutVoid()), S_OK);
    ComPtr<IConnectionPointContainer> container;
    EXPECT_EQ(proxy->QueryInterface(IID_IConnectionPointContainer, container.PutVoid()), S_OK);
    ComPtr<IUnknown> none;
    EXPECT_EQ(proxy->QueryInterface(CLSID_Synch, none.PutVoid()), E_NOINTERFACE);
}

TEST(SynchProxy, KillingTheHelperMidCallEndsTheCall)
{
    FakeSntpServer silent([](const tstest::Bytes&) { return std::vector<tstest::Bytes>{}; });
    // The helper may wait 30 seconds for its reply, so it is still inside the exchange when the
    // signal arrives and cannot end the call by its own time-out.
    ComPtr<SynchProxy> proxy = StartProxy(silent.Port(), 30000);
    ASSERT_TRUE(proxy);
    auto sink = RecordingSink::Make();
    AdviseSink(proxy.Get(), sink.Get());
    // Sync blocks, so it runs on a second thread while this one kills the helper. The future is
    // declared after the proxy and is destroyed first, and its destructor waits for the thread, so
    // the proxy outlives the call even if an ASSERT leaves early.
    auto call = std::async(std::launch::async, [&] { return SyncLocal(proxy.Get(), 1); });
    ASSERT_TRUE(silent.WaitForRequests(1));  // the helper is inside the exchange
    ASSERT_EQ(kill(proxy->ProcessId(), SIGKILL), 0);
    EXPECT_EQ(call.get(), kSynchServerUnavailable);
    EXPECT_FALSE(proxy->IsConnected());
    // Once the helper is gone a new call fails at once with the same code, and no new helper is
    // started.
    EXPECT_EQ(SyncLocal(proxy.Get(), 0), kSynchServerUnavailable);
    EXPECT_EQ(sink->Count(), 0u);
    // A death by signal is reported as 128 plus the signal number, as shells do: 128 + 9 = 137.
    EXPECT_EQ(proxy->WaitForExit(std::chrono::seconds(10)), 128 + SIGKILL);
}

TEST(SynchProxy, AHelperThatNeverAnswersIsAbandonedAfterTheCallTimeOut)
{
    FakeSntpServer silent([](const tstest::Bytes&) { return std::vector<tstest::Bytes>{}; });
    ComPtr<SynchProxy> proxy = StartProxy(silent.Port(), 1000);
    ASSERT_TRUE(proxy);
    // A tenth of the helper's own 1000 ms, so the client gives up first. With the two the other
    // way round the helper would report a failed sync instead.
    proxy->SetCallTimeout(std::chrono::milliseconds(100));
    EXPECT_EQ(SyncLocal(proxy.Get(), 0), kSynchCallTimedOut);
    EXPECT_FALSE(proxy->IsConnected());
    // The time-out also ends the connection, so the next call is refused as unavailable and does
    // not time out again.
    EXPECT_EQ(SyncLocal(proxy.Get(), 0), kSynchServerUnavailable);
}

TEST(SynchProxy, ClosingTheInputEndsTheHelper)
{
    FakeSntpServer server(ReplySpec{});
    ComPtr<SynchProxy> proxy = StartProxy(server.Port());
    ASSERT_TRUE(proxy);
    proxy->CloseInput();
    EXPECT_FALSE(proxy->IsConnected());
    // Exit status 0 shows that the helper left by itself at the end of its input and was not
    // killed.
    EXPECT_EQ(proxy->WaitForExit(std::chrono::seconds(10)), 0);
    EXPECT_EQ(SyncLocal(proxy.Get(), 0), kSynchServerUnavailable);
    EXPECT_EQ(server.Requests(), 0);
}

TEST(SynchProxy, AServerNameBeyondAFrameOrWithANulIsRefusedAndReported)
{
    FakeSntpServer server(ReplySpec{});
    ComPtr<SynchProxy> proxy = StartProxy(server.Port());
    ASSERT_TRUE(proxy);
    auto sink = RecordingSink::Make();
    AdviseSink(proxy.Get(), sink.Get());
    // 4097 letters make 4097 UTF-8 bytes, one over the limit. The second name needs its length, 9
    // + 1 + 4 = 14, spelled out; built from the pointer alone it would stop at the NUL and be a
    // valid address.
    const struct {
        std::u16string name;
        const char* reported;
    } cases[] = {
        {std::u16string(4097, u'a'), "The time server name is too long (more than 4096 bytes)."},
        {std::u16string(u"127.0.0.1\0evil", 14), "Invalid time server name."},
    };
    // Counts the events expected so far, since one sink serves all rows and keeps its earlier
    // events.
    std::size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reported);
        const Bstr name(c.name);
        EXPECT_EQ(proxy->Sync(name.Get(), 0), E_INVALIDARG);
        // The caller hears why: a sink is where its log comes from.
        ASSERT_EQ(sink->Count(), ++seen);
        EXPECT_EQ(sink->Events().back().kind, "failed");
        // The code is the HRESULT that Sync returned, whereas a network failure carries a socket
        // error number.
        EXPECT_EQ(sink->Events().back().code, E_INVALIDARG);
        EXPECT_EQ(sink->Events().back().text, c.reported);
        EXPECT_TRUE(proxy->IsConnected());
    }
    // Neither name got as far as a request to the server. The good call after it shows that the
    // refusals did not disturb the connection.
    EXPECT_EQ(server.Requests(), 0);
    EXPECT_EQ(SyncLocal(proxy.Get(), 0), E_FAIL);  // still serving
    EXPECT_EQ(sink->Count(), seen + 1);
}

// Exit status 126 alone means cancelled; the other rows all give the general launch failure. A
// status of -1 goes with rows where no program could be run. The garbage row keeps its process
// alive with sleep, so the refusal has to come from the bytes: "garb" read as a frame length is
// 0x62726167, far above 65536.
TEST(SynchProxy, LaunchersThatFail)
{
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        HRESULT want;
        int wantExit;  // -2: any
    } cases[] = {
        {"authentication dismissed (pkexec 126)", {"/bin/sh", "-c", "exit 126"}, kSynchLaunchCancelled, 126},
        {"not authorised (pkexec 127)", {"/bin/sh", "-c", "exit 127"}, CO_E_SERVER_EXEC_FAILURE, 127},
        {"ends without a hello", {"/bin/sh", "-c", "exit 0"}, CO_E_SERVER_EXEC_FAILURE, 0},
        {"garbage instead of a hello", {"/bin/sh", "-c", "printf garbage; exec sleep 30"}, CO_E_SERVER_EXEC_FAILURE, -2},
        {"no such program", {"/nonexistent/chronolink"}, CO_E_SERVER_EXEC_FAILURE, -1},
        {"relative path", {"chronolink"}, CO_E_SERVER_EXEC_FAILURE, -1},
        {"nothing to start", {}, CO_E_SERVER_EXEC_FAILURE, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChronolinkLaunch launch;
        launch.argv = c.argv;
        ComPtr<SynchProxy> proxy;
        // 99 is not expected in any row, so Start has to set the status on failure too.
        int exitStatus = 99;
        EXPECT_EQ(SynchProxy::Start(launch, proxy, &exitStatus), c.want);
        EXPECT_FALSE(proxy);
        // For the garbage row the way the process ends is left open, so its status is not
        // compared.
        if (c.wantExit != -2) {
            EXPECT_EQ(exitStatus, c.wantExit);
        }
    }
}

TEST(SynchProxy, ASilentHelperIsKilledAfterTheHelloTimeOut)
{
    ChronolinkLaunch launch;
    // Runs without writing anything and would last 30 seconds, so the 100 ms hello time-out has to
    // end the wait.
    launch.argv = {"/bin/sleep", "30"};
    launch.helloTimeout = std::chrono::milliseconds(100);
    ComPtr<SynchProxy> proxy;
    int exitStatus = 0;
    EXPECT_EQ(SynchProxy::Start(launch, proxy, &exitStatus), CO_E_SERVER_EXEC_FAILURE);
    // 128 + 9 = 137 shows that Start killed the process and also collected its exit status before
    // returning.
    EXPECT_EQ(exitStatus, 128 + SIGKILL);
}

}  // namespace
