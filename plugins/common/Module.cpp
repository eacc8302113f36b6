/*
 * Tracks what keeps the module in use: living objects, server locks and threads. A started
 * thread's Entry is shared by its ModuleThread handle and a registry, so dropping the handle
 * leaves the thread running and still joinable from the registry. The thread marks itself done as
 * its last step, and ModuleCanUnload relies on that mark to join without a long wait.
 */
#include "plugins/common/Module.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

struct ModuleThread::Entry {
    std::mutex joinMutex; // guards `thread` between its start and its join
    std::thread thread;
    std::atomic<bool> done{false};
};

namespace {

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

// Every thread started and not yet joined.
struct ThreadRegistry {
    std::mutex mutex;
    std::vector<std::shared_ptr<ModuleThread::Entry>> entries;

    ~ThreadRegistry() { JoinAll(); }

    void Add(const std::shared_ptr<ModuleThread::Entry>& entry)
    {
        std::lock_guard lock(mutex);
        entries.push_back(entry);
    }
    void Remove(const ModuleThread::Entry* entry)
    {
        std::lock_guard lock(mutex);
        std::erase_if(entries, [entry](const auto& e) { return e.get() == entry; });
    }
    // Copies the shared pointers so that JoinAll can wait without holding the registry's mutex,
    // and so that entries outlive their removal.
    std::vector<std::shared_ptr<ModuleThread::Entry>> Snapshot()
    {
        std::lock_guard lock(mutex);
        return entries;
    }
    void JoinAll()
    {
        for (const auto& entry : Snapshot()) {
            {
                // When two callers join the same thread, the second waits here and then finds it
                // no longer joinable.
                std::lock_guard join(entry->joinMutex);
                if (entry->thread.joinable() && entry->thread.get_id() != std::this_thread::get_id())
                    entry->thread.join();
            }
            Remove(entry.get());
        }
    }
};

ThreadRegistry& Registry()
{
    static ThreadRegistry registry;
    return registry;
}

} // namespace

void ModuleObjectCreated() { g_objects.fetch_add(1, std::memory_order_relaxed); }
void ModuleObjectDestroyed() { g_objects.fetch_sub(1, std::memory_order_acq_rel); }
// Locks are counted, so each one needs its own unlock before the module may go.
void ModuleLockServer(bool lock)
{
    if (lock)
        g_locks.fetch_add(1, std::memory_order_relaxed);
    else
        g_locks.fetch_sub(1, std::memory_order_acq_rel);
}

// Answers false at once while any thread still runs its body; it does not wait for it.
bool ModuleCanUnload()
{
    ThreadRegistry& registry = Registry();
    const auto entries = registry.Snapshot();
    for (const auto& entry : entries)
        if (!entry->done.load(std::memory_order_acquire))
            return false;
    // All have ended: joining waits only for their last instructions.
    registry.JoinAll();
    return g_objects.load(std::memory_order_acquire) == 0 && g_locks.load(std::memory_order_acquire) == 0 &&
           registry.Snapshot().empty();
}

void ModuleJoinThreads() { Registry().JoinAll(); }

// Lets go of the handle's own thread without stopping or joining it, then takes over the other's.
ModuleThread& ModuleThread::operator=(ModuleThread&& other) noexcept
{
    if (this != &other) {
        Release();
        entry_ = std::move(other.entry_);
    }
    return *this;
}

bool ModuleThread::Start(std::function<void()> body)
{
    Release();
    auto entry = std::make_shared<Entry>();
    ThreadRegistry& registry = Registry();
    // Registered before it starts, so that no running thread is ever unknown to the registry.
    registry.Add(entry);
    {
        // Held while the thread is created, so a JoinAll that already sees the entry waits instead
        // of finding an empty thread and dropping it.
        std::lock_guard join(entry->joinMutex);
        try {
            // The raw pointer does not keep the entry alive; the registry does, even after the
            // handle is released.
            entry->thread = std::thread([raw = entry.get(), body = std::move(body)] {
                try {
                    body();
                } catch (...) {
                    // Nothing may cross into the host; the thread simply ends.
                }
                raw->done.store(true, std::memory_order_release);
            });
        } catch (...) {
            entry->done.store(true, std::memory_order_release);
        }
    }
    if (!entry->thread.joinable()) {
        registry.Remove(entry.get());
        return false;
    }
    entry_ = std::move(entry);
    return true;
}

// False when there is no thread, or when the thread calls this on itself, which would wait
// forever. In that second case the entry is kept, so another thread can still join it.
bool ModuleThread::Join()
{
    if (!entry_)
        return false;
    {
        std::lock_guard join(entry_->joinMutex);
        if (entry_->thread.joinable()) {
            if (entry_->thread.get_id() == std::this_thread::get_id())
                return false;
            entry_->thread.join();
        }
    }
    Registry().Remove(entry_.get());
    entry_.reset();
    return true;
}

void ModuleThread::Release() { entry_.reset(); }

// Turns false when the body has ended, even if nobody has joined the thread yet.
bool ModuleThread::Running() const { return entry_ && !entry_->done.load(std::memory_order_acquire); }
