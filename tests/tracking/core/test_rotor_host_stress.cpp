// The host under concurrent use: plug-in threads report while the worker polls
// and the user-interface thread attaches and detaches. Run under
// ThreadSanitizer in the engine-only builds.

#include "FakeRotorPlugin.h"
#include "RecordingTrackingSink.h"

#include "tracking/RotorHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr CLSID kFakeClass{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr int kReporters = 4;

// The status text of reporter r's report i (i selects one of two positions).
std::string ExpectedText(int r, int i)
{
    // Both numbers carry the reporter: r = 1, i = 1 gives "Antenna: El: 2.0 Az: 21.0 [-0.02,
    // +0.02]". A text that mixes fields of two reporters is therefore not in the allowed set. The
    // fixed "0.0" prefix holds while r + 1 is a single digit, so kReporters must stay below 10.
    const int az = 10 * (r + 1) + (i % 2);
    return "Antenna: El: " + std::to_string(r + 1) + ".0 Az: " + std::to_string(az) + ".0 [" +
           (i % 2 ? "-" : "+") + "0.0" + std::to_string(r + 1) + ", +0.0" + std::to_string(r + 1) + "]";
}

} // namespace

TEST(RotorHostStress, ReportsPollsAndAttachesWithoutTornTextsOrLateReports)
{
    RecordingTrackingSink sink;
    FakeRotorFactory factory;
    RotorHost host(sink, factory);
    FakeRotorPlugin* plugin = FakeRotorPlugin::Make();
    plugin->positionAzimuth = 200;
    plugin->positionElevation = 60;
    plugin->positionResult = S_OK;

    // Besides the reporters' texts, the poll may show the position set on the plug-in just above,
    // or one of two failure texts. The loops below add two texts for each of the four reporters,
    // which makes eleven in all.
    std::set<std::string> allowed{"Antenna: El: 60.0 Az: 200.0", "Antenna: no rotor", "Antenna: no reply from the rotor"};
    for (int r = 0; r < kReporters; ++r)
        for (int i = 0; i < 2; ++i)
            allowed.insert(ExpectedText(r, i));

    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int r = 0; r < kReporters; ++r)
        threads.emplace_back([&, r] {
            for (int i = 0; !stop.load(); ++i) {
                // Fetched anew on each pass because the main thread keeps attaching and detaching.
                // A null result means that no host is attached at the moment. The ComPtr keeps the
                // feedback object alive through both reports, even if a detach falls between them.
                const ComPtr<IMessageFeedback> reporter = plugin->Reporter();
                if (!reporter)
                    continue;
                const double sign = i % 2 ? -1 : 1;
                // The sign goes with the elevation difference, the last argument, which the status
                // text shows first in its brackets. These values must match what ExpectedText
                // builds.
                reporter->ReportPositionAndDifference(10 * (r + 1) + (i % 2), r + 1, (r + 1) / 100.0,
                                                      sign * (r + 1) / 100.0);
                reporter->ReportTargetPosition(r, kRotorNoValue);
            }
        });
    threads.emplace_back([&] {
        while (!stop.load()) {
            // The poll runs with the host's tracking lock held, while the reporters and the
            // attaching thread do not take it here.
            std::lock_guard lock(host.TrackingLock());
            host.PollRotorPosition();
        }
    });

    for (int round = 0; round < 300; ++round) {
        // The attach takes over one reference, so the test adds one beforehand and keeps its own.
        // After 301 such pairs the count checked at the end is back at 1.
        plugin->AddRef();
        host.AttachRotorControl(plugin, kFakeClass);
        std::this_thread::yield();
        host.AttachRotorControl(nullptr, GUID_NULL);
        const std::string last = host.LastStatusText();
        EXPECT_TRUE(last.empty() || allowed.count(last)) << last;
    }

    // Detached for good: what the plug-in threads still send reaches nobody.
    plugin->AddRef();
    host.AttachRotorControl(plugin, kFakeClass);
    // The reporter has to be fetched while attached. Holding it over the detach stands for a
    // plug-in that keeps its feedback pointer too long.
    const ComPtr<IMessageFeedback> kept = plugin->Reporter();
    host.AttachRotorControl(nullptr, GUID_NULL);
    // Both baselines are read after the detach while the reporter threads still run, so a late
    // report from them would change the values just as one through the kept pointer would.
    const std::size_t texts = sink.AntennaTexts().size();
    const double target = host.Positions().commandedAzimuth.load();
    for (int i = 0; i < 1000; ++i)
        kept->ReportPositionAndDifference(1, 2, 3, 4);
    kept->ReportTargetPosition(77, 77);
    // The threads use this function's locals by reference and must be joined before it returns. Up
    // to here the test uses EXPECT, since a failed ASSERT would return with threads still joinable
    // and end the process.
    stop = true;
    for (std::thread& t : threads)
        t.join();
    // Without at least one recorded text, the comparison of counts below would prove nothing.
    EXPECT_GT(texts, 0u);
    EXPECT_EQ(sink.AntennaTexts().size(), texts);
    EXPECT_EQ(host.Positions().commandedAzimuth.load(), target);
    for (const std::string& text : sink.AntennaTexts())
        EXPECT_TRUE(allowed.count(text)) << "torn or unexpected: " << text;
    EXPECT_EQ(plugin->References(), 1u);
    plugin->Release();
}

// The worker decides over and over while the user-interface thread sends:
// every call reaches the plug-in once, in the order sent, whichever thread
// ran it, and none is left queued.
TEST(RotorHostStress, CallsSentDuringDecisionsAllArriveInOrder)
{
    RecordingTrackingSink sink;
    FakeRotorFactory factory;
    RotorHost host(sink, factory);
    FakeRotorPlugin* plugin = FakeRotorPlugin::Make();
    plugin->AddRef();
    host.AttachRotorControl(plugin, kFakeClass);
    // Drops what the attach itself recorded, because the exact count below needs a list that holds
    // time offsets alone.
    plugin->ClearCalls();

    constexpr int kCalls = 2000;
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop.load()) {
            // The scope opens and closes on each pass, so the sends of the other thread fall both
            // inside a decision and between two of them.
            RotorHost::DecisionScope scope(host);
            host.PollRotorPosition();
        }
    });
    for (int i = 0; i < kCalls; ++i) {
        host.SendTimeOffset(i);
        if (i % 100 == 0)
            std::this_thread::yield();
    }
    stop = true;
    worker.join();
    // Read after the join, when no decision scope is open any more that could still hold calls
    // back.
    EXPECT_EQ(host.PendingCalls(), 0u);
    const std::vector<std::string> calls = plugin->Calls();
    ASSERT_EQ(calls.size(), static_cast<size_t>(kCalls));
    // The argument is compared as std::to_string writes a double, with six decimals: call 5 reads
    // "SetTimeOffset 5.000000". A lost, doubled or swapped call shows at the first index where the
    // number differs.
    for (int i = 0; i < kCalls; ++i)
        ASSERT_EQ(calls[static_cast<size_t>(i)], "SetTimeOffset " + std::to_string(static_cast<double>(i))) << i;
    host.AttachRotorControl(nullptr, GUID_NULL);
    plugin->Release();
}
