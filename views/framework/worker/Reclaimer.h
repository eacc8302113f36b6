#pragma once
// Frees, on a thread of its own, what the user-interface thread lets go of:
// a result of a million rows or the groups of a closed view with the whole
// catalogue take a good part of a second to free, and the window does not
// wait for that. Once large ones are freed, the memory goes back to the
// system (malloc_trim), which the allocator would otherwise keep for the
// process.
//
// Threads: Reclaim and Drain on any thread but the reclaimer's own; the
// items are destroyed on the reclaimer's thread, one at a time, in order.
// Qt-free.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

class Reclaimer {
public:
    // What freed items must add up to (as their owners reckon them) before
    // the memory is given back to the system.
    static constexpr std::size_t kTrimBytes = std::size_t{32} << 20;

    // The process's reclaimer; its thread starts with the first item.
    static Reclaimer& Instance();
    // Reclaim on the process's reclaimer, or at once when it has already
    // gone (the process's last moments).
    template <class T>
    static void Free(T item, std::size_t bytes)
    {
        if (Reclaimer* reclaimer = Live())
            reclaimer->Reclaim(std::move(item), bytes);
    }

    Reclaimer();
    // Frees what is still queued and joins the thread.
    ~Reclaimer();
    Reclaimer(const Reclaimer&) = delete;
    Reclaimer& operator=(const Reclaimer&) = delete;

    // Takes the item (whatever owns the memory: a shared pointer, a group)
    // and destroys it on the reclaimer's thread. bytes: about how much it
    // frees; once the items freed since the last trim reach kTrimBytes, a
    // trim follows as soon as nothing more is queued.
    template <class T>
    void Reclaim(T item, std::size_t bytes)
    {
        Push(std::make_unique<Holder<T>>(std::move(item)), bytes);
    }

    // Returns once everything handed over before the call is destroyed and
    // any trim it called for is done (the program's end, tests).
    void Drain();
    // Drain on the process's reclaimer, when it still exists.
    static void DrainProcess()
    {
        if (Reclaimer* reclaimer = Live())
            reclaimer->Drain();
    }

    // Runs instead of malloc_trim(0), on the reclaimer's thread; null
    // restores it (tests).
    void SetTrim(std::function<void()> trim);

private:
    struct HolderBase {
        virtual ~HolderBase() = default;
    };
    template <class T>
    struct Holder final : HolderBase {
        explicit Holder(T value) : item(std::move(value)) {}
        T item;
    };
    struct Item {
        std::unique_ptr<HolderBase> holder;
        std::size_t bytes = 0;
    };

    // The process's reclaimer while it exists, else null.
    static Reclaimer* Live();
    void Push(std::unique_ptr<HolderBase> holder, std::size_t bytes);
    void Loop();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<Item> queue_;
    uint64_t pushed_ = 0;
    uint64_t finished_ = 0;
    bool stop_ = false;
    std::function<void()> trim_;
    std::thread thread_;
};

// The same object under a shared pointer whose last release, on whatever
// thread it happens, hands the object to the process's reclaimer.
template <class T>
std::shared_ptr<T> FreedByReclaimer(std::shared_ptr<T> object, std::size_t bytes)
{
    struct Deleter {
        std::shared_ptr<T> object;
        std::size_t bytes;
        void operator()(T*) { Reclaimer::Free(std::exchange(object, nullptr), bytes); }
    };
    if (!object)
        return object;
    T* const raw = object.get();
    return std::shared_ptr<T>(raw, Deleter{std::move(object), bytes});
}
