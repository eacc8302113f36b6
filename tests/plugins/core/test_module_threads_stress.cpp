// Module threads: a running thread keeps the module loaded; ended threads are
// joined, never detached; handles may be released from any thread.
#include "plugins/common/Module.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A gate a module thread waits at.
struct Latch {
    std::mutex mutex;
    std::condition_variable cv;
    // Guarded by mutex and never set back to false, so a Wait that comes after Open returns at
    // once.
    bool open = false;
    void Open()
    {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(mutex);
        // The predicate covers both spurious wake-ups and an Open that came before the wait.
        cv.wait(lock, [this] { return open; });
    }
};

// Asks until the module may go (threads end on their own after their latch).
bool EventuallyUnloadable()
{
    // 20000 tries with a sleep of 1 ms each give slow threads at least 20 s before the answer is
    // no.
    for (int i = 0; i < 20000; ++i) {
        if (ModuleCanUnload())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(ModuleThreads, RunningThreadKeepsTheModule)
{
    // The module's state is shared by the tests of this process, so a test that left a thread,
    // object or lock behind would show here.
    ASSERT_TRUE(ModuleCanUnload());
    Latch latch;
    ModuleThread thread;
    ASSERT_TRUE(thread.Start([&latch] { latch.Wait(); }));
    EXPECT_TRUE(thread.Running());
    EXPECT_FALSE(ModuleCanUnload());
    latch.Open();
    EXPECT_TRUE(thread.Join());
    EXPECT_FALSE(thread.Running());
    // Asked once, without polling: after Join returns, the thread must no longer count.
    EXPECT_TRUE(ModuleCanUnload());
}

TEST(ModuleThreads, ReleasedThreadStillCountsUntilItEnds)
{
    // Declared outside the inner block because the thread goes on using it after its handle is
    // destroyed.
    Latch latch;
    {
        ModuleThread thread;
        ASSERT_TRUE(thread.Start([&latch] { latch.Wait(); }));
    } // handle gone, thread still waiting
    EXPECT_FALSE(ModuleCanUnload());
    latch.Open();
    EXPECT_TRUE(EventuallyUnloadable());
}

TEST(ModuleThreads, ObjectsAndServerLocksCount)
{
    // The object is destroyed before the server lock is taken, so each of the two is shown to hold
    // the module by itself.
    ModuleObjectCreated();
    EXPECT_FALSE(ModuleCanUnload());
    ModuleObjectDestroyed();
    ModuleLockServer(true);
    EXPECT_FALSE(ModuleCanUnload());
    ModuleLockServer(false);
    EXPECT_TRUE(ModuleCanUnload());
}

TEST(ModuleThreads, ExceptionEndsTheThreadQuietly)
{
    ModuleThread thread;
    // An exception that leaves the function of a std::thread ends the process through
    // std::terminate, so ModuleThread has to catch it; Join then succeeds as after a normal end.
    ASSERT_TRUE(thread.Start([] { throw std::runtime_error("lost"); }));
    EXPECT_TRUE(thread.Join());
    EXPECT_TRUE(ModuleCanUnload());
}

TEST(ModuleThreads, JoinOnItsOwnThreadRefusesAndDoesNotHang)
{
    auto handle = std::make_shared<ModuleThread>();
    // -1 means Join has not returned, 0 that it refused and 1 that it joined, so the final check
    // for 0 also fails if the thread never got that far.
    std::atomic<int> joined{-1};
    Latch started;
    ASSERT_TRUE(handle->Start([&] {
        // Holds the thread until Start has returned, so that Join meets a fully started handle.
        started.Wait();
        joined = handle->Join() ? 1 : 0;
    }));
    started.Open();
    EXPECT_TRUE(EventuallyUnloadable());
    EXPECT_EQ(joined.load(), 0);
}

TEST(ModuleThreads, RestartReplacesTheThreadAndJoinsBoth)
{
    std::atomic<int> runs{0};
    ModuleThread thread;
    ASSERT_TRUE(thread.Start([&] { ++runs; }));
    ASSERT_TRUE(thread.Start([&] { ++runs; }));
    EXPECT_TRUE(thread.Join());
    // Waiting here before reading runs makes sure both threads have ended, whichever of them Join
    // waited for.
    EXPECT_TRUE(EventuallyUnloadable());
    EXPECT_EQ(runs.load(), 2);
}

TEST(ModuleThreadsStress, ManyThreadsStartedAndReleasedFromSeveralThreads)
{
    std::atomic<int> runs{0};
    std::vector<std::thread> starters;
    for (int s = 0; s < 4; ++s) {
        starters.emplace_back([&runs] {
            for (int i = 0; i < 50; ++i) {
                ModuleThread t;
                ASSERT_TRUE(t.Start([&runs] { ++runs; }));
                // Odd rounds join and even rounds leave the thread to the destructor, 25 of each
                // per starter.
                if (i % 2)
                    t.Join();
                // else released by the destructor
            }
        });
    }
    // Meanwhile the host asks, as FreeUnusedLibraries would.
    for (int i = 0; i < 100; ++i)
        ModuleCanUnload();
    for (auto& s : starters)
        s.join();
    // Joining the starters is not enough: threads released without Join may still be about to
    // increment runs, which must also outlive them. Only then is the count 4 x 50 = 200.
    EXPECT_TRUE(EventuallyUnloadable());
    EXPECT_EQ(runs.load(), 200);
}

} // namespace
