// The chunked run of a worker over the cores: every item once, the stop
// asked before each item ending every thread, and the watcher's reports.

#include "views/framework/worker/ParallelChunks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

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

TEST(ParallelChunks, ThreadsFollowTheItemsAndTheCores)
{
    EXPECT_GE(ProcessCores(), 1u);
    EXPECT_EQ(ChunkThreads(0, 32), 1u);
    EXPECT_EQ(ChunkThreads(31, 32), 1u);
    EXPECT_EQ(ChunkThreads(1000000, 32), ProcessCores());
    EXPECT_LE(ChunkThreads(64, 32), 2u);
}

} // namespace
