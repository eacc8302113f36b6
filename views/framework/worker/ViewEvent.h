#pragma once
// A waitable flag shared by a view and its worker thread: manual-reset events
// stay set until reset, auto-reset events let exactly one wait through and
// reset themselves. Safe to use from any thread.
//
// Events made on one ViewEventSignal share its mutex and condition variable,
// so a worker can wait for whichever of two events is set first
// (WaitEither) without polling.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

struct ViewEventSignal {
    std::mutex mutex;
    std::condition_variable changed;
};

class ViewEvent {
public:
    enum class Reset { Manual, Auto };

    ViewEvent(Reset reset, bool initiallySet, std::shared_ptr<ViewEventSignal> signal = {})
        : reset_(reset), signal_(signal ? std::move(signal) : std::make_shared<ViewEventSignal>()), set_(initiallySet)
    {
    }
    ViewEvent(const ViewEvent&) = delete;
    ViewEvent& operator=(const ViewEvent&) = delete;

    void Set()
    {
        {
            std::lock_guard lock(signal_->mutex);
            set_ = true;
        }
        // The variable may be shared with other events: wake every waiter,
        // each checks its own flag.
        signal_->changed.notify_all();
    }
    void ResetEvent()
    {
        std::lock_guard lock(signal_->mutex);
        set_ = false;
    }
    // Looks without consuming, also for auto-reset events.
    bool IsSet() const
    {
        std::lock_guard lock(signal_->mutex);
        return set_;
    }
    // True when the event was set within the time; an auto-reset event is
    // reset by the wait that saw it.
    bool Wait(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(signal_->mutex);
        if (!signal_->changed.wait_for(lock, timeout, [this] { return set_; }))
            return false;
        Consume();
        return true;
    }
    void Wait()
    {
        std::unique_lock lock(signal_->mutex);
        signal_->changed.wait(lock, [this] { return set_; });
        Consume();
    }

    // Waits until first or second is set and answers 0 or 1 (first wins
    // when both are); the auto-reset one that answered is reset. Both events
    // must have been made on the same signal; -1 when they were not.
    static int WaitEither(ViewEvent& first, ViewEvent& second)
    {
        if (first.signal_ != second.signal_)
            return -1;
        std::unique_lock lock(first.signal_->mutex);
        first.signal_->changed.wait(lock, [&] { return first.set_ || second.set_; });
        ViewEvent& which = first.set_ ? first : second;
        which.Consume();
        return &which == &first ? 0 : 1;
    }

private:
    void Consume()
    {
        if (reset_ == Reset::Auto)
            set_ = false;
    }

    const Reset reset_;
    const std::shared_ptr<ViewEventSignal> signal_;
    bool set_;
};
