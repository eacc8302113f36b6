#include "views/framework/worker/ParallelChunks.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <sched.h>

unsigned ProcessCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned ChunkThreads(size_t count, size_t minimumPerThread)
{
    const size_t useful = std::max<size_t>(1, count / std::max<size_t>(1, minimumPerThread));
    return static_cast<unsigned>(std::min<size_t>(ProcessCores(), useful));
}

bool RunInChunks(const ChunkRun& run)
{
    const size_t chunk = std::max<size_t>(1, run.chunk);
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::atomic<bool> stopped{false};
    auto work = [&] {
        for (;;) {
            const size_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
            if (begin >= run.count)
                return;
            const size_t end = std::min(run.count, begin + chunk);
            for (size_t i = begin; i < end; ++i) {
                if (stopped.load(std::memory_order_relaxed) || (run.stop && run.stop())) {
                    stopped.store(true, std::memory_order_relaxed);
                    return;
                }
                run.body(i);
            }
            done.fetch_add(end - begin, std::memory_order_release);
        }
    };
    const unsigned threads = std::max(1u, run.threads);
    std::vector<std::jthread> helpers;
    if (!run.watch) {
        for (unsigned k = 1; k < threads; ++k)
            helpers.emplace_back(work);
        work();
    } else {
        for (unsigned k = 0; k < threads; ++k)
            helpers.emplace_back(work);
        auto report = std::chrono::steady_clock::now() + run.watchInterval;
        while (done.load(std::memory_order_acquire) < run.count && !stopped.load(std::memory_order_relaxed)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (std::chrono::steady_clock::now() < report)
                continue;
            report += run.watchInterval;
            run.watch(done.load(std::memory_order_acquire));
        }
    }
    helpers.clear();
    return !stopped.load();
}
