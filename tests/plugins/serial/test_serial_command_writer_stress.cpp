// The command token and its writers: one writer at a time, senders served in
// the order they obtained the token, the three ways of waiting, and the
// teardown's wait. Also the position lock's reads.
#include "plugins/common/SerialCommandWriter.h"
#include "plugins/common/SerialReportedPosition.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Holds a command inside itself until the test opens the gate, so the token stays taken for a
// known stretch. The mutex guards both flags, and one condition variable serves both waits, each
// with its own predicate.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    bool entered = false;
    void Enter()
    {
        std::unique_lock lock(mutex);
        entered = true;
        cv.notify_all();
        // Nothing resets open, so a command that enters after Open passes straight through. This
        // wait has no limit: without Open the command never ends.
        cv.wait(lock, [this] { return open; });
    }
    bool WaitEntered()
    {
        std::unique_lock lock(mutex);
        // The limit turns a command that never starts into a failed assertion instead of a hang.
        // The predicate also covers a command that entered before this call.
        return cv.wait_for(lock, 20s, [this] { return entered; });
    }
    void Open()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
};

TEST(SerialCommandWriter, OneWriterAtATimeFromManySenders)
{
    SerialCommandWriter writer;
    std::atomic<int> running{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> done{0};
    std::atomic<int> started{0};
    std::vector<std::thread> senders;
    for (int t = 0; t < 4; ++t)
        senders.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const bool ok = writer.Start(SerialCommandWriter::kWaitForever, [&] {
                    // fetch_add returns the value before the addition, so anything but 0 means
                    // another command is between its add and its sub.
                    if (running.fetch_add(1) != 0)
                        overlaps.fetch_add(1);
                    std::this_thread::yield();
                    running.fetch_sub(1);
                    done.fetch_add(1);
                });
                if (ok)
                    started.fetch_add(1);
            }
        });
    for (auto& s : senders)
        s.join();
    // Start can return while its command still runs, so joining the senders is not enough: the
    // counts are final only after this. 4 senders with 200 starts each give 800.
    writer.Finish();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(started.load(), 800) << "waiting without limit always gets the token";
    EXPECT_EQ(done.load(), 800);
}

TEST(SerialCommandWriter, WaitsOfTheSenders)
{
    SerialCommandWriter writer;
    Gate gate;
    ASSERT_TRUE(writer.Start(SerialCommandWriter::kNoWait, [&] { gate.Enter(); }));
    ASSERT_TRUE(gate.WaitEntered());
    bool ran = false;
    EXPECT_FALSE(writer.Start(SerialCommandWriter::kNoWait, [&] { ran = true; }));
    EXPECT_FALSE(writer.Start(50ms, [&] { ran = true; }));

    // A sender waiting without limit gets the token once the writer is done.
    std::atomic<bool> second{false};
    // The sender may reach Start before or after the gate opens; the start must succeed either
    // way.
    std::thread sender([&] { EXPECT_TRUE(writer.Start(SerialCommandWriter::kWaitForever, [&] { second = true; })); });
    gate.Open();
    sender.join();
    writer.Finish();
    EXPECT_TRUE(second.load());
    EXPECT_FALSE(ran);
}

TEST(SerialCommandWriter, CommandsLeaveInTheOrderOfTheToken)
{
    SerialCommandWriter writer;
    std::mutex mutex;
    std::vector<int> order;
    // One thread makes all the starts, so the token is obtained in loop order. The command copies
    // i, as the loop may have moved on when it runs.
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(writer.Start(SerialCommandWriter::kWaitForever, [&, i] {
            std::lock_guard lock(mutex);
            order.push_back(i);
        }));
    writer.Finish();
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(SerialCommandWriter, FinishWaitsForTheRunningWriter)
{
    Gate gate;
    std::atomic<bool> finished{false};
    auto writer = std::make_unique<SerialCommandWriter>();
    ASSERT_TRUE(writer->Start(SerialCommandWriter::kNoWait, [&] {
        gate.Enter();
        finished = true;
    }));
    ASSERT_TRUE(gate.WaitEntered());
    // The gate needs a thread of its own to open it, because the reset below blocks this one until
    // the command ends.
    std::thread opener([&] {
        std::this_thread::sleep_for(100ms);
        gate.Open();
    });
    writer.reset(); // the destructor finishes
    EXPECT_TRUE(finished.load());
    opener.join();
}

TEST(SerialReportedPosition, UnknownKnownAndConcurrentStores)
{
    SerialReportedPosition position;
    // Start values other than kRotorNoValue show that Get overwrites both outputs even when it
    // returns S_FALSE.
    double az = 1, el = 1;
    EXPECT_EQ(position.Get(&az, &el, 500ms), S_FALSE);
    EXPECT_EQ(az, kRotorNoValue);
    EXPECT_EQ(el, kRotorNoValue);
    position.StoreAzimuth(10);
    EXPECT_EQ(position.Get(&az, &el, 500ms), S_FALSE);
    EXPECT_EQ(az, 10);
    position.StoreElevation(20);
    EXPECT_EQ(position.Get(&az, &el, SerialReportedPosition::kWaitForever), S_OK);
    EXPECT_EQ(el, 20);
    EXPECT_EQ(position.Get(nullptr, &el, 500ms), E_POINTER);

    // A reader sees a pair that was stored together, never half of one.
    position.Store(0, 0);
    std::atomic<bool> stop{false};
    // Whole pairs satisfy az == -el, as 5 and -5 do; a mix such as 5 and -4 does not.
    std::thread store([&] {
        for (int i = 0; !stop.load(); ++i)
            position.Store(i, -i);
    });
    for (int i = 0; i < 20000; ++i) {
        EXPECT_EQ(position.Get(&az, &el, SerialReportedPosition::kWaitForever), S_OK);
        if (az != -el) {
            ADD_FAILURE() << "half a pair: " << az << " " << el;
            // Leaves only the loop, so the storing thread is still stopped and joined.
            break;
        }
    }
    stop = true;
    store.join();
}

} // namespace
