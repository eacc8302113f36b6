#pragma once
// A waitable flag shared by a view and its worker thread: manual-reset events
// stay set until reset, auto-reset events let exactly one wait through and
// reset themselves. Safe to use from any thread.

#include <chrono>
#include <condition_variable>
#include <mutex>

class ViewEvent {
public:
    enum class Reset { Manual, Auto };

    ViewEvent(Reset reset, bool initiallySet) : reset_(reset), set_(initiallySet) {}
    ViewEvent(const ViewEvent&) = delete;
    ViewEvent& operator=(const ViewEvent&) = delete;

    void Set()
    {
        {
            std::lock_guard lock(mutex_);
            set_ = true;
        }
        if (reset_ == Reset::Auto)
            changed_.notify_one();
        else
            changed_.notify_all();
    }
    void ResetEvent()
    {
        std::lock_guard lock(mutex_);
        set_ = false;
    }
    // Looks without consuming, also for auto-reset events.
    bool IsSet() const
    {
        std::lock_guard lock(mutex_);
        return set_;
    }
    // True when the event was set within the time; an auto-reset event is
    // reset by the wait that saw it.
    bool Wait(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, timeout, [this] { return set_; }))
            return false;
        if (reset_ == Reset::Auto)
            set_ = false;
        return true;
    }
    void Wait()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return set_; });
        if (reset_ == Reset::Auto)
            set_ = false;
    }

private:
    const Reset reset_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool set_;
};
