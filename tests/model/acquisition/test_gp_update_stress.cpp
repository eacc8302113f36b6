// The element-set updates across threads, also run under ThreadSanitizer:
// the update's gate (one update at a time, a shutdown that cancels the
// running one), its worker thread, and the decay view's refresh beside an
// update.

#include "model/acquisition/GPUpdateWorker.h"
#include "model/core/Messages.h"

#include "spacetrack_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace gptest;

TEST_F(CelestrakTest, OneUpdateAtATimeAndShutdownCancelsTheRunningOne)
{
    // Every request gets the hanging reply, so a started update cannot finish by itself and the
    // checks below see it still running.
    FakeHttpServer server([&](const FakeRequest&) {
        FakeResponse response;
        response.mode = FakeResponse::Mode::Hang; // holds the update until shutdown
        return response;
    }, LocalhostTls());
    RouteHttpsTo(server);
    WriteGPUpdate(kGroupsServer);
    profile_.WriteInt("HTTP", "LOW_SPEED_TIME_S", 600); // only the cancel ends it

    GPUpdateWorker worker(*updater_);
    EXPECT_TRUE(worker.IsIdle());
    ASSERT_TRUE(worker.StartUpdate());
    // StartUpdate can return before the worker has sent anything. Waiting for the first request
    // ensures that the shutdown below interrupts a transfer in progress, not an update that has
    // yet to reach the server.
    while (server.Requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(worker.IsIdle());
    EXPECT_FALSE(worker.StartUpdate());
    EXPECT_FALSE(worker.StartFileImport(TestDataFile("pair.csv")));
    // One line for each refusal: the second StartUpdate and the file import share the same gate
    // and the same message.
    EXPECT_EQ(log_->Lines(), (std::vector<std::string>{"The GP data are already being updated.",
                                                       "The GP data are already being updated."}));
    EXPECT_EQ(log_->SeverityOf("already"), static_cast<int>(MessageSeverity::Warning));

    worker.Shutdown(); // returns once the cancelled transfer has ended
    EXPECT_TRUE(worker.IsIdle());
    EXPECT_EQ(log_->GPDataChanged(), 0);
    // Drops the two earlier warnings, so the last check sees only what the refused start might
    // log.
    log_->Clear();
    EXPECT_FALSE(worker.StartUpdate()); // refused silently after shutdown
    EXPECT_TRUE(log_->Lines().empty());
}

TEST_F(CelestrakTest, WorkerRunsImportsOnItsThreadAndPostsGPDataChanged)
{
    GPUpdateWorker worker(*updater_);
    // A list with nothing but blanks and a comma names no file, so no import starts and the gate
    // stays free for the next call.
    EXPECT_FALSE(worker.StartFileImport(" , "));
    ASSERT_TRUE(worker.StartFileImport(TestDataFile("pair.xml") + "," + TestDataFile("pair.kvn")));
    ASSERT_TRUE(worker.WaitUntilIdle(std::chrono::seconds(30)));
    EXPECT_TRUE(worker.IsIdle());
    EXPECT_EQ(catalog_.GetCount(), 2u);
    // Two files in one import give one notice, not one per file.
    EXPECT_EQ(log_->GPDataChanged(), 1);
    // The next one may start at once.
    profile_.WriteInt("TLE_UPDATE", "TLE_SOURCE", GPUpdateSettings::kLocalFile);
    profile_.WriteString("TLE_UPDATE", "LOCAL_FILE", TestDataFile("pair.json"));
    ASSERT_TRUE(worker.StartUpdate());
    ASSERT_TRUE(worker.WaitUntilIdle(std::chrono::seconds(30)));
    // The count is cumulative: one from the import and one from this update.
    EXPECT_EQ(log_->GPDataChanged(), 2);
}

TEST(AutoResetEventTest, SignalIsTakenOnce)
{
    AutoResetEvent event(true);
    EXPECT_TRUE(event.IsSet());
    EXPECT_TRUE(event.TryWait());
    EXPECT_FALSE(event.TryWait());
    EXPECT_FALSE(event.Wait(std::chrono::milliseconds(1)));
    // Set may run before or after the Wait below begins. Both orders pass, because the signal
    // stays set until a wait takes it.
    std::thread setter([&] { event.Set(); });
    // A fatal assertion here would return before the join, and destroying a joinable std::thread
    // terminates the program.
    EXPECT_TRUE(event.Wait(std::chrono::seconds(30)));
    setter.join();
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.WaitUntilSet(std::chrono::milliseconds(1)));
    event.Set();
    EXPECT_TRUE(event.WaitUntilSet(std::chrono::seconds(30)));
    EXPECT_TRUE(event.IsSet()); // looking does not take the signal
}


TEST_F(SpaceTrackTest, DecayRefreshMayRunBesideAnUpdate)
{
    std::vector<CsvObject> objects;
    for (uint32_t n = 1; n <= 300; ++n)
        objects.push_back({n, "SAT " + std::to_string(n), "2024-02-10T00:00:00.000000"});
    service_.gpReply = GPCsv(objects);
    service_.decayReply = "\"OBJECT_NUMBER\",\"MSG_EPOCH\",\"DECAY_EPOCH\",\"PRECEDENCE\"\n";
    service_.tipReply = "\"OBJECT_NUMBER\",\"MSG_EPOCH\",\"DECAY_EPOCH\",\"WINDOW\",\"LAT\",\"LON\",\"NEXT_REPORT\"\n";
    // Steps through 1, 8, 15 up to 295, so 43 of the 300 objects get a decay and a TIP row.
    for (uint32_t n = 1; n <= 300; n += 7) {
        service_.decayReply += "\"" + std::to_string(n) + "\",\"2024-01-20 00:00:00\",\"2024-02-01 00:00:00\",\"2\"\n";
        service_.tipReply += "\"" + std::to_string(n) + "\",\"2024-02-10 12:00:00\",\"2024-02-09 06:00:00\",\"60\",\"1\",\"2\",\"0\"\n";
    }
    profile_.WriteInt("TLE_UPDATE", "UPDATE_DECAYS", 1);
    std::thread decayView([&] {
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(updater_->UpdateDecayData(60, kUser, kPassword, false));
    });
    for (int i = 0; i < 3; ++i)
        updater_->UpdateGPData();
    // The catalog and log are read only after both loops have ended; the join also keeps the
    // objects captured by reference alive for the thread.
    decayView.join();
    EXPECT_EQ(catalog_.GetCount(), 300u);
    Satellite* satellite = nullptr;
    // Object 8 is the second number in the decay replies (1 + 7), whose rows carry precedence 2.
    // The lookup must succeed before the pointer is used.
    ASSERT_TRUE(catalog_.Lookup(8, satellite));
    EXPECT_EQ(satellite->GetDecayPrecedence(), 2);
    // Six calls ran, but only the three UpdateGPData calls are expected to post a notice.
    EXPECT_EQ(log_->GPDataChanged(), 3);
}

} // namespace
