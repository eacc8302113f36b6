// Host calls racing the telemetry thread: GetPosition on the tracking
// thread, SetInterface (null and back) and restarts on the user-interface
// thread, while the unit streams positions and log records.
#include "FakeMeosUnit.h"
#include "MeosTestFiles.h"
#include "MeosTestRotor.h"
#include "RecordingMessageFeedback.h"

#include "plugins/common/PluginClock.h"

#include "model/core/TextEncoding.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace {

using meostest::FakeMeosUnit;
using meostest::MakeRotor;
using meostest::PointAt;
using meostest::RotorRefs;

std::string Events(int i)
{
    const std::string angle = std::to_string(i % 360) + ".5";
    return "event: status\ndata: {\"timestamp\":\"1709812800000000000\",\"name\":\"Azimuth\",\"value\":" + angle +
           ",\"status\":\"OK\"}\n\n"
           "event: status\ndata: {\"timestamp\":\"1709812800000000000\",\"name\":\"Elevation\",\"value\":" + angle +
           ",\"status\":\"OK\"}\n\n"
           "event: log\ndata: {\"timestamp\":\"1\",\"level\":\"Info\",\"msg\":\"tick\"}\n\n";
}

TEST(MeosRotorStress, HostCallsRaceTheTelemetryThread)
{
    SetPluginTimerDivisor(50);
    meostest::TempFolder logs; // the CSV files go here, never into the current directory
    FakeMeosUnit unit;
    RecordingMessageFeedback feedback;
    {
        RotorRefs refs = MakeRotor();
        ASSERT_TRUE(refs.rotor);
        PointAt(refs.rotor.Get(), u"127.0.0.1", unit.Port());
        refs.rotor->SetProperty(MeosRotor::kLog, Variant(Utf8ToUtf16(logs.Path())).Get());
        ASSERT_EQ(refs.feedback->SetInterface(&feedback), S_OK);
        ASSERT_EQ(refs.rotor->Initiate(nullptr), S_OK);
        ASSERT_TRUE(unit.WaitForStreams(1));

        std::atomic<bool> done{false};
        std::thread feeder([&] {
            for (int i = 0; !done.load(); ++i) {
                unit.Send(Events(i));
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        std::atomic<int> known{0};
        std::thread tracking([&] {
            while (!done.load()) {
                double azimuth = 0, elevation = 0;
                const HRESULT hr = refs.rotor->GetPosition(&azimuth, &elevation);
                if (hr == S_OK) {
                    EXPECT_NE(azimuth, kRotorNoValue);
                    EXPECT_NE(elevation, kRotorNoValue);
                    known.fetch_add(1);
                } else {
                    // E_FAIL: no position came within the (shortened) answer
                    // time, as around a restart on a loaded machine.
                    EXPECT_TRUE(hr == S_FALSE || hr == E_FAIL) << hr;
                }
            }
        });
        // The user-interface thread.
        for (int round = 0; round < 60; ++round) {
            EXPECT_EQ(refs.feedback->SetInterface(nullptr), S_OK);
            std::this_thread::yield();
            EXPECT_EQ(refs.feedback->SetInterface(&feedback), S_OK);
            if (round % 3 == 0) {
                EXPECT_EQ(refs.rotor->Initiate(nullptr), S_OK);
            }
        }
        // Positions and reports still arrive after the last restart, and the
        // tracking thread sees the position.
        const std::size_t before = feedback.Records().size();
        EXPECT_TRUE(feedback.WaitForRecords(before + 1));
        for (int i = 0; i < 2000 && known.load() == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        done = true;
        feeder.join();
        tracking.join();
        EXPECT_GT(known.load(), 0);
        EXPECT_EQ(refs.feedback->SetInterface(nullptr), S_OK);
        EXPECT_EQ(feedback.References(), 0u);
    }
    ModuleJoinThreads();
    EXPECT_TRUE(ModuleCanUnload());
    RestorePluginClock();
}

TEST(MeosRotorStress, ObjectsDestroyedWhileTheirThreadsReport)
{
    SetPluginTimerDivisor(50);
    // Streams that outlive their object keep writing to its log folder,
    // never to the current directory.
    meostest::TempFolder current;
    char previous[4096];
    ASSERT_TRUE(::getcwd(previous, sizeof previous));
    ASSERT_EQ(::chdir(current.Path().c_str()), 0);
    meostest::TempFolder logs; // the CSV files go here, never into the current directory
    FakeMeosUnit unit;
    RecordingMessageFeedback feedback;
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        for (int i = 0; !done.load(); ++i) {
            unit.Send(Events(i));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int round = 0; round < 20; ++round) {
        RotorRefs refs = MakeRotor();
        PointAt(refs.rotor.Get(), u"127.0.0.1", unit.Port());
        refs.rotor->SetProperty(MeosRotor::kLog, Variant(Utf8ToUtf16(logs.Path())).Get());
        refs.feedback->SetInterface(&feedback);
        ASSERT_EQ(refs.rotor->Initiate(nullptr), S_OK);
        Bstr reason(u"PARK");
        EXPECT_EQ(refs.rotor->SetPosition(1, 2, reason.Get(), 0, 0), S_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(round % 5));
        if (round == 19) {
            // Short-lived objects may all go before their stream logs a row on a
            // loaded machine: the last one lives until something is written.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::filesystem::is_empty(logs.Path()) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (round % 2 == 0)
            refs.feedback->SetInterface(nullptr);
        // Released with or without SetInterface(null) first: no report after this.
    }
    done = true;
    feeder.join();
    ModuleJoinThreads();
    EXPECT_EQ(feedback.References(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty(current.Path()));
    EXPECT_FALSE(std::filesystem::is_empty(logs.Path()));
    ASSERT_EQ(::chdir(previous), 0);
    RestorePluginClock();
}

} // namespace
