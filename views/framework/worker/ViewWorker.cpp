#include "views/framework/worker/ViewWorker.h"

#include "views/framework/worker/ParallelChunks.h"

ViewWorker::ViewWorker() = default;

ViewWorker::~ViewWorker()
{
    Stop();
}

bool ViewWorker::Start(std::function<void()> recalculate)
{
    return StartBody([this, recalculate = std::move(recalculate)] { Loop(recalculate); });
}

bool ViewWorker::StartBody(std::function<void()> body)
{
    if (thread_.joinable() || stop_.IsSet())
        return false;
    ended_.ResetEvent();
    thread_ = std::jthread([this, body = std::move(body)] {
        // The window comes first: a view's work gives way to it.
        LowerThreadPriority();
        body();
        ended_.Set();
    });
    return true;
}

void ViewWorker::Loop(const std::function<void()>& recalculate)
{
    // Anything but the recalculation event (a stop, a failed wait) ends it.
    while (ViewEvent::WaitEither(stop_, recalc_) == 1) {
        recalculating_.store(true, std::memory_order_release);
        if (recalculate)
            recalculate();
        recalculations_.fetch_add(1, std::memory_order_acq_rel);
        recalculating_.store(false, std::memory_order_release);
    }
}

void ViewWorker::Stop()
{
    stop_.Set();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}
