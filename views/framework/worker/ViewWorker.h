#pragma once
// The worker protocol of a view, without Qt: one thread per view that sleeps
// until it is stopped or asked to recalculate, the view's four events and its
// instance-group lock.
//
// The user-interface thread never waits on a recalculation: the worker holds
// the group lock only while it commits the edited settings and takes a
// snapshot of the groups (see Recalculate), computes outside the lock, checks
// the stop event between objects, and hands its result over as one immutable
// copy. Many RequestRecalc calls before the worker wakes merge into one
// recalculation (the recalculation event resets itself).

#include "views/framework/worker/ViewEvent.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class ViewWorker {
public:
    ViewWorker();
    // Stops and joins the thread.
    ~ViewWorker();
    ViewWorker(const ViewWorker&) = delete;
    ViewWorker& operator=(const ViewWorker&) = delete;

    // Set initially, so a new view computes once without a request.
    ViewEvent& RecalcEvent() { return recalc_; }
    // Set when the view closes; never reset, a stopped view does not restart.
    ViewEvent& StopEvent() { return stop_; }
    // Set when the thread has left its loop.
    ViewEvent& EndedEvent() { return ended_; }
    // Reset while a print, save or recording job of the view runs.
    ViewEvent& JobIdleEvent() { return jobIdle_; }
    std::recursive_mutex& GroupLock() const { return groupLock_; }

    void RequestRecalc() { recalc_.Set(); }
    bool StopRequested() const { return stop_.IsSet(); }

    // Starts the thread: each wake-up of the recalculation event runs
    // recalculate once; the stop event ends the loop. False when a thread
    // was started before or the worker is stopped.
    bool Start(std::function<void()> recalculate);
    // Starts a thread that runs body instead of the loop (a view with its
    // own loop); body watches StopEvent(). The ended event is set when body
    // returns.
    bool StartBody(std::function<void()> body);
    bool IsStarted() const { return thread_.joinable(); }
    // Sets the stop event and joins the thread; safe to call twice and from
    // the destructor.
    void Stop();

    // How many recalculations the loop has run.
    long Recalculations() const { return recalculations_.load(std::memory_order_acquire); }
    // True from the loop's wake-up until that recalculation is counted; its
    // result, if any, was posted before this turns false.
    bool Recalculating() const { return recalculating_.load(std::memory_order_acquire); }

    // One recalculation: under the group lock commit() then take() a
    // snapshot; compute(snapshot) outside it; publish(result) unless the
    // view was stopped meanwhile. compute watches StopRequested().
    template <class Commit, class Take, class Compute, class Publish>
    void Recalculate(Commit&& commit, Take&& take, Compute&& compute, Publish&& publish)
    {
        decltype(take()) snapshot;
        {
            std::lock_guard lock(groupLock_);
            commit();
            snapshot = take();
        }
        auto result = compute(snapshot);
        if (!StopRequested())
            publish(std::move(result));
    }

private:
    void Loop(const std::function<void()>& recalculate);

    std::shared_ptr<ViewEventSignal> signal_ = std::make_shared<ViewEventSignal>();
    ViewEvent recalc_{ViewEvent::Reset::Auto, true, signal_};
    ViewEvent stop_{ViewEvent::Reset::Manual, false, signal_};
    ViewEvent ended_{ViewEvent::Reset::Manual, false};
    ViewEvent jobIdle_{ViewEvent::Reset::Manual, true};
    mutable std::recursive_mutex groupLock_;
    std::atomic<long> recalculations_{0};
    std::atomic<bool> recalculating_{false};
    std::jthread thread_;
};
