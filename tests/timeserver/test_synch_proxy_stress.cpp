// The proxy's reader thread against many callers: calls from several threads
// while sinks come and go, and a helper killed while calls are waiting. Every
// call gets its one event before it returns, and nothing hangs.
#include "synch_sink_support.h"
#include "timeserver_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using tstest::AdviseSink;
using tstest::FakeSntpServer;
using tstest::RecordingSink;
using tstest::ReplySpec;

ComPtr<SynchProxy> StartProxy(std::uint16_t port, int timeoutMs)
{
    ChronolinkLaunch launch;
    launch.argv = {CHRONOLINK_EXECUTABLE, "--recording-clock", "--sntp-port=" + std::to_string(port),
                   "--timeout-ms=" + std::to_string(timeoutMs)};
    ComPtr<SynchProxy> proxy;
    // This is an EXPECT because gtest's ASSERT macros only work in functions returning void. A
    // failed start is reported here, and the caller must still test the returned pointer.
    EXPECT_EQ(SynchProxy::Start(launch, proxy), S_OK);
    return proxy;
}

TEST(SynchProxyStress, CallersAndChangingSinks)
{
    FakeSntpServer server(ReplySpec{});
    ComPtr<SynchProxy> proxy = StartProxy(server.Port(), 2000);
    ASSERT_TRUE(proxy);
    auto steady = RecordingSink::Make();
    // Advised before any caller starts, so this sink is owed the event of every call.
    ASSERT_NE(AdviseSink(proxy.Get(), steady.Get()), 0u);

    constexpr int kCallers = 4;
    constexpr int kCallsEach = 15;
    std::atomic<bool> calling{true};
    std::atomic<int> wrongResults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kCallers; ++t) {
        threads.emplace_back([&] {
            const Bstr name(u"127.0.0.1");
            // The second argument alternates 0 and 1, so each thread makes 8 calls with 0 and 7
            // with 1. E_FAIL is the result expected of both; any other value counts as wrong.
            for (int i = 0; i < kCallsEach; ++i)
                if (proxy->Sync(name.Get(), i % 2) != E_FAIL)
                    wrongResults.fetch_add(1);
        });
    }
    // Sinks advised and unadvised while events are being delivered.
    std::thread churn([&] {
        while (calling.load()) {
            auto passing = RecordingSink::Make();
            const DWORD cookie = AdviseSink(proxy.Get(), passing.Get());
            proxy->IsConnected();
            proxy->Unadvise(cookie);
        }
    });
    for (auto& t : threads)
        t.join();
    // Cleared only after the callers have joined, so sinks keep changing for as long as calls run.
    // The churn loop ends on this flag alone, so it must be cleared before the join.
    calling = false;
    churn.join();

    EXPECT_EQ(wrongResults.load(), 0);
    // 4 callers times 15 calls make 60 events. Nothing waits before the count, so an event
    // delivered after its call returned could be missed here.
    EXPECT_EQ(steady->Count(), static_cast<std::size_t>(kCallers * kCallsEach));
    for (const auto& event : steady->Events())
        EXPECT_TRUE(event.kind == "checked" || event.kind == "passed") << event.kind << " " << event.text;
    EXPECT_TRUE(proxy->IsConnected());
}

TEST(SynchProxyStress, HelperKilledWhileCallsWait)
{
    FakeSntpServer silent([](const tstest::Bytes&) { return std::vector<tstest::Bytes>{}; });
    // The 30 s timeout is longer than the 20 s WaitForRequests allows, so the waiting calls end
    // through the kill and not through a timeout.
    ComPtr<SynchProxy> proxy = StartProxy(silent.Port(), 30000);
    ASSERT_TRUE(proxy);
    std::atomic<int> unavailable{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            const Bstr name(u"127.0.0.1");
            if (proxy->Sync(name.Get(), 0) == kSynchServerUnavailable)
                unavailable.fetch_add(1);
        });
    }
    // One request proves that a call has reached the server through the helper. The other three
    // may be at any earlier stage, and they must report the same result.
    ASSERT_TRUE(silent.WaitForRequests(1));
    ASSERT_EQ(kill(proxy->ProcessId(), SIGKILL), 0);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(unavailable.load(), 4);
}

TEST(SynchProxyStress, ProxiesStartedAndDroppedFromSeveralThreads)
{
    FakeSntpServer server(ReplySpec{});
    std::atomic<int> events{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 3; ++i) {
                ComPtr<SynchProxy> proxy = StartProxy(server.Port(), 2000);
                // A failed start ends this thread early, which leaves the total below 9.
                if (!proxy)
                    return;
                auto sink = RecordingSink::Make();
                AdviseSink(proxy.Get(), sink.Get());
                const Bstr name(u"127.0.0.1");
                proxy->Sync(name.Get(), 0);
                events.fetch_add(static_cast<int>(sink->Count()));
            }
        });
    }
    for (auto& t : threads)
        t.join();
    // 3 threads times 3 proxies, with one event for each proxy's single call.
    EXPECT_EQ(events.load(), 9);
}

}  // namespace
