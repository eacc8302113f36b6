// SetPosition from a tracking worker while the controller closes and accepts
// connections over and over. The fake checks that every frame it receives is
// complete JSON, so a send that reached a closed, reused or wrong descriptor,
// or a frame cut by a partial write, shows.
#include "FakeOrbitalAcu.h"
#include "OrbitalTestWait.h"
#include "PollLoopThread.h"
#include "RecordingMessageFeedback.h"

#include "plugins/common/PluginClock.h"
#include "plugins/orbital/OrbitalSession.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

TEST(OrbitalSessionStress, PointingFromAWorkerWhileTheControllerReconnects)
{
    constexpr int kConnections = 12;
    SetPluginTimerDivisor(1000); // reconnect every 60 ms, requests every 1 ms and 30 ms
    FakeOrbitalAcu acu;
    acu.CloseAfterFrames(40);
    RecordingMessageFeedback feedback;
    PollLoopThread thread;

    std::unique_ptr<OrbitalSession> session = thread.Call([&] {
        auto made = std::make_unique<OrbitalSession>(thread.Factory());
        made->SetFeedback(ComPtr<IMessageFeedback>(&feedback));
        made->SetAddress(u"127.0.0.1");
        made->SetPort(acu.Port());
        made->SetTrackingMode(1);
        std::string message;
        EXPECT_EQ(made->Initiate(message), S_OK) << message;
        return made;
    });

    std::atomic<bool> stop{false};
    std::atomic<long> taken{0};
    std::thread worker([&] {
        double azimuth = 0;
        while (!stop.load()) {
            azimuth = azimuth >= 359 ? 0 : azimuth + 0.5;
            if (session->SetPosition(azimuth, 45) == S_OK)
                taken.fetch_add(1);
        }
    });
    // The controller also talks back while all this happens.
    std::thread talker([&] {
        int n = 0;
        while (!stop.load()) {
            acu.SendFrame("{\"entity\":\"antenna_positioner\",\"reason\":\"command_response\",\"elements\":"
                          "{\"az_position\":" +
                          std::to_string(++n % 360) + "}}");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    const bool reconnected = acu.WaitForConnections(kConnections, std::chrono::seconds(60));
    stop.store(true);
    worker.join();
    talker.join();
    thread.Call([&] { session.reset(); });
    RestorePluginClock();

    EXPECT_TRUE(reconnected) << acu.Connections() << " connections";
    EXPECT_GT(taken.load(), 0);
    EXPECT_TRUE(acu.BrokenFrames().empty()) << acu.BrokenFrames().size() << " broken, first: "
                                            << acu.BrokenFrames().front().substr(0, 80);
    std::size_t targets = 0;
    for (const std::string& text : acu.Texts()) {
        const auto json = nlohmann::json::parse(text, nullptr, false);
        ASSERT_TRUE(json.is_object()) << text;
        EXPECT_EQ(json.value("entity", ""), "antenna_positioner");
        if (json.contains("set") && json["set"].contains("az_target_position"))
            ++targets;
    }
    EXPECT_GT(targets, 0u);
    EXPECT_FALSE(feedback.Records().empty());
}

} // namespace
