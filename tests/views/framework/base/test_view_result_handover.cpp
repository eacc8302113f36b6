// The result hand-over as the window sees it: what a worker publishes is
// swapped in on the user-interface thread as the very immutable object the
// worker made, an empty result keeps the one shown, and a progress report
// moves the view's date on before the partial result.

#include "view_base_support.h"

#include <memory>
#include <thread>

namespace viewtest {
namespace {

class ResultHandOver : public ViewFixture {
protected:
    // A view whose first result is in and whose worker has ended, so that
    // only what a test publishes reaches the window.
    CountingView* QuietView()
    {
        CountingView* view = MakeView();
        EXPECT_TRUE(PumpUntil([&] { return view->results == 1; }));
        view->HandOver().Worker().Stop();
        Drain();
        return view;
    }
    // Publishes from a thread of its own, as the worker does.
    static void PublishFromWorker(CountingView* view, std::shared_ptr<const ViewResult> result, bool progress)
    {
        std::thread worker([&] {
            if (progress)
                view->HandOver().PublishProgress(std::move(result));
            else
                view->HandOver().Publish(std::move(result));
        });
        worker.join();
    }
};

TEST_F(ResultHandOver, APublishedResultIsSwappedInAsTheSameObject)
{
    CountingView* view = QuietView();
    auto rows = std::make_shared<SatelliteRows>();
    rows->entries.push_back({MakeSatelliteId(7), nullptr, {7}});
    const std::shared_ptr<const ViewResult> published = rows;
    PublishFromWorker(view, published, false);
    ASSERT_TRUE(PumpUntil([&] { return view->results == 2; }));
    EXPECT_EQ(view->HandOver().CurrentResult().get(), published.get()) << "nothing was removed: no copy";
    EXPECT_EQ(view->HandOver().CurrentResult().get(), published.get());
}

TEST_F(ResultHandOver, AnEmptyResultKeepsTheOneShown)
{
    CountingView* view = QuietView();
    const std::shared_ptr<const ViewResult> shown = view->HandOver().CurrentResult();
    ASSERT_TRUE(shown);
    for (bool progress : {false, true}) {
        PublishFromWorker(view, nullptr, progress);
        Drain();
        EXPECT_EQ(view->HandOver().CurrentResult(), shown) << (progress ? "progress" : "publish");
        EXPECT_EQ(view->results, 1) << "OnResult runs for a new result only";
    }
}

TEST_F(ResultHandOver, ProgressMovesTheViewDateOnBeforeThePartialResult)
{
    CountingView* view = QuietView();
    view->Time().SetTimeOffset(1.0, ViewOffsetUnit::Days);
    view->Time().SetPaused(true, 2451545.0);
    view->Commit();
    EXPECT_DOUBLE_EQ(view->Time().ViewJulianDate(), 2451546.0);
    // The frozen instant moves on; the committed offset stays.
    view->Time().SetPaused(false);
    view->Time().SetPaused(true, 2451550.0);
    EXPECT_DOUBLE_EQ(view->Time().ViewJulianDate(), 2451546.0) << "only a commit or progress moves the date";
    auto partial = std::make_shared<SatelliteRows>();
    PublishFromWorker(view, partial, true);
    EXPECT_DOUBLE_EQ(view->Time().ViewJulianDate(), 2451551.0);
    ASSERT_TRUE(PumpUntil([&] { return view->results == 2; }));
    EXPECT_EQ(view->HandOver().CurrentResult().get(), partial.get());
}

} // namespace
} // namespace viewtest
