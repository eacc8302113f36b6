// Closing a view without waiting: a view whose worker is mid-computation is
// retired, Collect never waits for it, the worker drops its result, and the
// owner is released only once its worker has ended (under AddressSanitizer a
// release that came too early is a use after free in the worker).

#include "views/framework/worker/RetiredWorkers.h"
#include "views/framework/worker/ViewResult.h"
#include "views/framework/worker/ViewWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

// What a view is to its worker: members the computation reads, and a
// result it publishes. The computation waits for the latch.
struct ClosingView {
    ViewWorker worker;
    ViewEvent entered{ViewEvent::Reset::Manual, false};
    ViewEvent latch{ViewEvent::Reset::Manual, false};
    std::vector<int> inputs = std::vector<int>(1000, 1);
    std::atomic<int>* released = nullptr;

    // As a real view: its worker is stopped before the members it uses go.
    ~ClosingView()
    {
        worker.Stop();
        if (released)
            ++*released;
    }

    void Start()
    {
        ASSERT_TRUE(worker.Start([this] {
            worker.Recalculate([] {}, [this] { return inputs; },
                               [this](const std::vector<int>& snapshot) {
                                   entered.Set();
                                   latch.Wait();
                                   int sum = 0;
                                   for (int value : snapshot)
                                       sum += value;
                                   // Reads the view after the close: must still be alive.
                                   sum += static_cast<int>(inputs.size());
                                   auto result = std::make_shared<ViewRows<int>>();
                                   result->julianDate = sum;
                                   return std::shared_ptr<const ViewResult>(result);
                               },
                               [](std::shared_ptr<const ViewResult>) { ADD_FAILURE() << "published after the close"; });
        }));
    }
};

// The view's close: stopped, then handed over without waiting.
void Retire(RetiredWorkers& retired, ClosingView* view)
{
    view->worker.StopEvent().Set();
    retired.Retire([view] { return view->worker.EndedEvent().IsSet(); }, [view] { delete view; });
}

// Collects until nothing is pending; a generous bound instead of a timed
// assertion.
bool CollectUntilEmpty(RetiredWorkers& retired)
{
    for (int round = 0; round < 20000; ++round) {
        if (retired.Collect() == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
}

TEST(RetiredWorkers, ABusyViewIsReleasedOnlyAfterItsWorkerEndedAndItsResultIsDropped)
{
    std::atomic<int> released{0};
    auto* view = new ClosingView;
    view->released = &released;
    view->Start();
    view->entered.Wait();

    RetiredWorkers retired;
    Retire(retired, view);
    // Mid-computation: Collect returns at once and keeps the view.
    EXPECT_EQ(retired.Collect(), 1u);
    EXPECT_EQ(retired.Collect(), 1u);
    EXPECT_EQ(released, 0);

    // The worker goes on reading the view, which is still alive.
    view->latch.Set();
    ASSERT_TRUE(CollectUntilEmpty(retired));
    EXPECT_EQ(released, 1);
}

TEST(RetiredWorkers, EachViewGoesWhenItsOwnWorkerEnds)
{
    std::atomic<int> released{0};
    RetiredWorkers retired;
    ClosingView* views[3];
    for (ClosingView*& view : views) {
        view = new ClosingView;
        view->released = &released;
        view->Start();
        view->entered.Wait();
        Retire(retired, view);
    }
    // The middle one ends first; the others still compute.
    views[1]->latch.Set();
    for (int round = 0; round < 20000 && retired.Collect() != 2; ++round)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    EXPECT_EQ(retired.Pending(), 2u);
    EXPECT_EQ(released, 1);

    views[0]->latch.Set();
    views[2]->latch.Set();
    ASSERT_TRUE(CollectUntilEmpty(retired));
    EXPECT_EQ(released, 3);
}

TEST(RetiredWorkers, WhatIsLeftIsReleasedAtTheEnd)
{
    std::atomic<int> released{0};
    {
        RetiredWorkers retired;
        auto* view = new ClosingView;
        view->released = &released;
        view->Start();
        view->entered.Wait();
        Retire(retired, view);
        // A release that retires another owner is kept for a later round.
        retired.Retire([] { return true; }, [&retired, &released] {
            retired.Retire([] { return true; }, [&released] { ++released; });
        });
        EXPECT_EQ(retired.Collect(), 2u);
        EXPECT_EQ(retired.Collect(), 1u);
        EXPECT_EQ(released, 1);
        // The worker ends once the destructor's release stops it.
        view->latch.Set();
    }
    EXPECT_EQ(released, 2);
}

} // namespace
