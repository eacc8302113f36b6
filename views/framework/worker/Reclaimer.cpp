#include "views/framework/worker/Reclaimer.h"

#include <atomic>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Set once the process's reclaimer is destroyed (a plain flag: it outlives
// every object of the process).
std::atomic<bool> g_processReclaimerGone{false};

void TrimHeap()
{
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

} // namespace

Reclaimer& Reclaimer::Instance()
{
    static struct Process {
        ~Process() { g_processReclaimerGone.store(true, std::memory_order_release); }
        Reclaimer reclaimer;
    } process;
    return process.reclaimer;
}

Reclaimer* Reclaimer::Live()
{
    return g_processReclaimerGone.load(std::memory_order_acquire) ? nullptr : &Instance();
}

Reclaimer::Reclaimer() = default;

Reclaimer::~Reclaimer()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

void Reclaimer::Push(std::unique_ptr<HolderBase> holder, std::size_t bytes)
{
    {
        std::lock_guard lock(mutex_);
        if (!stop_) {
            queue_.push_back({std::move(holder), bytes});
            ++pushed_;
            if (!thread_.joinable())
                thread_ = std::thread([this] { Loop(); });
        }
    }
    // After the reclaimer stopped, the item is freed here; queued, it is
    // empty by now.
    holder.reset();
    wake_.notify_one();
}

void Reclaimer::Drain()
{
    std::unique_lock lock(mutex_);
    const uint64_t target = pushed_;
    done_.wait(lock, [&] { return finished_ >= target; });
}

void Reclaimer::SetTrim(std::function<void()> trim)
{
    std::lock_guard lock(mutex_);
    trim_ = std::move(trim);
}

void Reclaimer::Loop()
{
    std::size_t freed = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty())
            return; // stopped, nothing left
        Item item = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        item.holder.reset();
        freed += item.bytes;
        lock.lock();
        // One trim after a burst: when nothing more waits to be freed.
        if (queue_.empty() && freed >= kTrimBytes) {
            freed = 0;
            const std::function<void()> trim = trim_;
            lock.unlock();
            if (trim)
                trim();
            else
                TrimHeap();
            lock.lock();
        }
        ++finished_;
        done_.notify_all();
    }
}
