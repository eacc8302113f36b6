// The chunked run of a worker over the cores: every item once, the stop
// asked before each item ending every thread, and the watcher's reports.

#include "views/framework/worker/ParallelChunks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

TEST(ParallelChunks, EveryItemRunsOnceWhateverTheThreadsAndChunks)
{
    struct Case {
        size_t count;
        unsigned threads;
        size_t chunk;
    } const cases[] = {{0, 4, 16}, {1, 4, 16}, {1000, 1, 16}, {1000, 4, 1}, {1000, 8, 7}, {17, 3, 16}};
    for (const Case& c : cases) {
        std::vector<std::atomic<int>> seen(c.count);
        ChunkRun run;
        run.count = c.count;
        run.threads = c.threads;
        run.chunk = c.chunk;
        run.body = [&](size_t i) { seen[i].fetch_add(1); };
        EXPECT_TRUE(RunInChunks(run)) << c.count << " items, " << c.threads << " threads";
        for (size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(seen[i].load(), 1) << "item " << i << " of " << c.count << ", " << c.threads << " threads";
    }
}

TEST(ParallelChunks, StopEndsEveryThreadBeforeTheNextItem)
{
    std::atomic<size_t> ran{0};
    ChunkRun run;
    run.count = 10000;
    run.threads = 4;
    run.stop = [&] { return ran.load() >= 100; };
    run.body = [&](size_t) { ran.fetch_add(1); };
    EXPECT_FALSE(RunInChunks(run));
    // Each thread may have passed the check once before the hundredth item.
    EXPECT_GE(ran.load(), 100u);
    EXPECT_LE(ran.load(), 100u + run.threads);
}

TEST(ParallelChunks, TheWatcherReportsWhileTheThreadsWork)
{
    std::vector<size_t> reports;
    ChunkRun run;
    run.count = 40;
    run.threads = 2;
    run.chunk = 1;
    run.watchInterval = std::chrono::milliseconds(20);
    run.body = [](size_t) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); };
    run.watch = [&](size_t done) { reports.push_back(done); };
    EXPECT_TRUE(RunInChunks(run));
    ASSERT_FALSE(reports.empty()) << "about 100 ms of work, a report every 20 ms";
    for (size_t k = 1; k < reports.size(); ++k)
        EXPECT_LE(reports[k - 1], reports[k]);
    EXPECT_LE(reports.back(), run.count);
}

// Views recalculate every second: their runs take the process's threads,
// which stay, rather than start new ones each time; those threads give way
// to the window.
TEST(ParallelChunks, RunsShareThreadsThatStayAndGiveWayToTheWindow)
{
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    std::set<std::thread::id> helpers;
    std::set<std::pair<int, int>> priorities; // (policy, nice) of the helpers
    for (int round = 0; round < 50; ++round) {
        ChunkRun run;
        run.count = 64;
        run.threads = 4;
        run.chunk = 1;
        run.body = [&](size_t) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (std::this_thread::get_id() == caller)
                return;
            const auto thread = static_cast<pid_t>(::syscall(SYS_gettid));
            errno = 0;
            const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
            std::lock_guard lock(mutex);
            helpers.insert(std::this_thread::get_id());
            priorities.insert({::sched_getscheduler(thread), nice});
        };
        ASSERT_TRUE(RunInChunks(run));
    }
    EXPECT_FALSE(helpers.empty());
    EXPECT_LE(helpers.size(), ProcessCores()) << "50 runs, the same threads";
    for (const auto& [policy, nice] : priorities) {
        EXPECT_EQ(policy, SCHED_BATCH);
        EXPECT_GE(nice, kWorkerNice);
    }
}

// A long run (a first pass search) does not hold back a short one started
// meanwhile (another view's recalculation): the threads take their chunks
// from both in turn.
TEST(ParallelChunks, AShortRunEndsWhileALongOneGoesOn)
{
    std::atomic<bool> shortDone{false};
    std::atomic<size_t> longItems{0};
    std::jthread longRun([&] {
        ChunkRun run;
        run.count = 4000;
        run.threads = ProcessCores();
        run.chunk = 1;
        run.body = [&](size_t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            longItems.fetch_add(1);
        };
        run.watch = [](size_t) {};
        RunInChunks(run);
    });
    while (longItems.load() < 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ChunkRun run;
    run.count = 200;
    run.threads = ProcessCores();
    run.chunk = 1;
    run.watch = [](size_t) {}; // only the shared threads work on it
    std::atomic<size_t> shortItems{0};
    run.body = [&](size_t) { shortItems.fetch_add(1); };
    EXPECT_TRUE(RunInChunks(run));
    EXPECT_EQ(shortItems.load(), 200u);
    EXPECT_LT(longItems.load(), 4000u) << "the long run was still going";
}

TEST(ParallelChunks, ThreadsFollowTheItemsAndTheCores)
{
    EXPECT_GE(ProcessCores(), 1u);
    EXPECT_EQ(ChunkThreads(0, 32), 1u);
    EXPECT_EQ(ChunkThreads(31, 32), 1u);
    EXPECT_EQ(ChunkThreads(1000000, 32), ProcessCores());
    EXPECT_LE(ChunkThreads(64, 32), 2u);
}

} // namespace
