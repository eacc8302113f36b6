// The result hand-over as the window sees it: what a worker publishes is
// swapped in on the user-interface thread as the very immutable object the
// worker made, an empty result keeps the one shown, a progress report moves
// the view's date on before the partial result, and a large result the
// window lets go of is freed on the reclaimer's thread without a trim (the
// next result reuses the memory; a trim would stall the window's allocations).

#include "view_base_support.h"

#include "views/framework/worker/Reclaimer.h"

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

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

// Where a result went and when the heap was trimmed.
struct HandOverFreeLog {
    std::mutex mutex;
    std::vector<std::thread::id> freedOn;
    std::vector<std::thread::id> trimmedOn;
};

// A result that says it is of the given size.
class HandOverSizedResult final : public ViewResult {
public:
    HandOverSizedResult(std::shared_ptr<HandOverFreeLog> log, size_t bytes) : log_(std::move(log)), bytes_(bytes) {}
    ~HandOverSizedResult() override
    {
        std::lock_guard lock(log_->mutex);
        log_->freedOn.push_back(std::this_thread::get_id());
    }
    std::shared_ptr<const ViewResult> WithoutRemoved() const override
    {
        return std::make_shared<HandOverSizedResult>(log_, bytes_);
    }
    size_t Footprint() const override { return bytes_; }

private:
    std::shared_ptr<HandOverFreeLog> log_;
    size_t bytes_;
};

TEST_F(ResultHandOver, ALargeResultLetGoIsFreedOffTheWindowWithoutATrim)
{
    struct Case {
        const char* name;
        size_t bytes;
        bool large;
    } cases[] = {{"a million rows", size_t{150} << 20, true}, {"a few rows", 4096, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shared = std::make_shared<HandOverFreeLog>();
        HandOverFreeLog& log = *shared;
        Reclaimer::Instance().SetTrim([shared] {
            std::lock_guard lock(shared->mutex);
            shared->trimmedOn.push_back(std::this_thread::get_id());
        });
        CountingView* view = QuietView();
        const int before = view->results;
        PublishFromWorker(view, std::make_shared<HandOverSizedResult>(shared, c.bytes), false);
        ASSERT_TRUE(PumpUntil([&] { return view->results == before + 1; }));
        // The next one takes its place; the window lets the first go.
        PublishFromWorker(view, std::make_shared<HandOverSizedResult>(shared, c.bytes), false);
        ASSERT_TRUE(PumpUntil([&] { return view->results == before + 2; }));
        Reclaimer::DrainProcess();
        {
            std::lock_guard lock(log.mutex);
            EXPECT_EQ(log.freedOn.size(), 1u);
            if (c.large && log.freedOn.size() == 1) {
                EXPECT_NE(log.freedOn[0], std::this_thread::get_id()) << "off the window";
            }
            EXPECT_TRUE(log.trimmedOn.empty()) << "a replaced result calls for no trim";
        }
        Reclaimer::Instance().SetTrim(nullptr);
    }
}

} // namespace
} // namespace viewtest
