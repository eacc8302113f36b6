#include "views/framework/worker/ParallelChunks.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// One run as the pool sees it: chunks taken in order by whoever works on it.
struct ChunkJob {
    const ChunkRun& run;
    size_t chunk;
    unsigned helpersWanted;
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    std::atomic<bool> stopped{false};
    // Under the pool's lock.
    unsigned helpers = 0;
    bool closed = false; // no helper joins any more

    ChunkJob(const ChunkRun& r, size_t c, unsigned wanted) : run(r), chunk(c), helpersWanted(wanted) {}

    // One chunk; false when nothing is left to take (or the run stopped).
    bool RunChunk()
    {
        const size_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
        if (begin >= run.count)
            return false;
        const size_t end = std::min(run.count, begin + chunk);
        for (size_t i = begin; i < end; ++i) {
            if (stopped.load(std::memory_order_relaxed) || (run.stop && run.stop())) {
                stopped.store(true, std::memory_order_relaxed);
                return false;
            }
            run.body(i);
        }
        done.fetch_add(end - begin, std::memory_order_release);
        return true;
    }
};

// The process's search threads: one per core of the process, started with
// the first run and joined when the program ends, at a lower priority than
// the window. Each takes one chunk at a time from the runs in turn, so that
// the views computing at once share them (a long first search does not hold
// another view's recalculation back until it ends).
class ChunkPool {
public:
    static ChunkPool& Instance()
    {
        // Destroyed at the program's end, after every view's worker (the
        // only callers) has been joined.
        static ChunkPool pool;
        return pool;
    }

    ~ChunkPool()
    {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        work_.notify_all();
        for (std::thread& thread : threads_)
            thread.join();
    }

    void Add(ChunkJob& job)
    {
        {
            std::lock_guard lock(mutex_);
            StartThreads();
            jobs_.push_back(&job);
        }
        work_.notify_all();
    }

    // No helper joins the job any more; returns once those at work on it
    // have left it.
    void Close(ChunkJob& job)
    {
        std::unique_lock lock(mutex_);
        job.closed = true;
        left_.wait(lock, [&] { return job.helpers == 0; });
        jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
    }

private:
    void StartThreads()
    {
        if (!threads_.empty())
            return;
        const unsigned count = ProcessCores();
        for (unsigned k = 0; k < count; ++k)
            threads_.emplace_back([this] { Loop(); });
    }

    ChunkJob* NextJob()
    {
        for (size_t k = 0; k < jobs_.size(); ++k) {
            ChunkJob* job = jobs_[(turn_ + k) % jobs_.size()];
            if (!job->closed && job->helpers < job->helpersWanted) {
                turn_ = (turn_ + k + 1) % jobs_.size();
                return job;
            }
        }
        return nullptr;
    }

    void Loop()
    {
        LowerThreadPriority();
        std::unique_lock lock(mutex_);
        for (;;) {
            ChunkJob* job = nullptr;
            work_.wait(lock, [&] { return ending_ || (job = NextJob()) != nullptr; });
            if (!job)
                return;
            ++job->helpers;
            lock.unlock();
            const bool more = job->RunChunk();
            lock.lock();
            if (!more)
                job->closed = true;
            if (--job->helpers == 0 && job->closed)
                left_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable left_;
    std::vector<ChunkJob*> jobs_;
    size_t turn_ = 0;
    bool ending_ = false;
    std::vector<std::thread> threads_;
};

} // namespace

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

void LowerThreadPriority()
{
    // Batch scheduling: no preempting the window when woken; the nice value
    // applies to this thread alone on Linux. Neither needs a privilege, and
    // a failure leaves the thread as it was.
    const auto thread = static_cast<pid_t>(::syscall(SYS_gettid));
    sched_param param{};
    (void)::sched_setscheduler(thread, SCHED_BATCH, &param);
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), kWorkerNice);
}

bool RunInChunks(const ChunkRun& run)
{
    const unsigned threads = std::max(1u, run.threads);
    // Without a watcher the calling thread works too.
    ChunkJob job(run, std::max<size_t>(1, run.chunk), run.watch ? threads : threads - 1);
    if (job.helpersWanted > 0)
        ChunkPool::Instance().Add(job);
    if (!run.watch) {
        while (job.RunChunk()) {
        }
    } else {
        auto report = std::chrono::steady_clock::now() + run.watchInterval;
        while (job.done.load(std::memory_order_acquire) < run.count && !job.stopped.load(std::memory_order_relaxed)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (std::chrono::steady_clock::now() < report)
                continue;
            report += run.watchInterval;
            run.watch(job.done.load(std::memory_order_acquire));
        }
    }
    if (job.helpersWanted > 0)
        ChunkPool::Instance().Close(job);
    return !job.stopped.load();
}
