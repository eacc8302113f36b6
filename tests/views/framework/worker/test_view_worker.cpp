// The view worker protocol: one recalculation for a new view, requests that
// arrive during a recalculation merge into one, the group lock is free while
// the worker computes, rows of objects removed meanwhile are not published,
// and a stop ends the worker without publishing.

#include "views/framework/worker/ViewObjects.h"
#include "views/framework/worker/ViewResult.h"
#include "views/framework/worker/ViewWorker.h"

#include "model/observers/ObserverRegistry.h"

#include "worker_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct Row {
    uint32_t number = 0;
};
using Rows = ViewRows<Row>;

// Runs a real worker over a small catalogue. A test adds satellites, starts the worker with
// Recalculate as its body, and steers it with two events: entered_ tells that a computation has
// begun, latch_ lets a held one go on. The results end up in published_, already filtered.
class WorkerTest : public ::testing::Test {
protected:
    void SetUp() override { worker_test::FillCatalog(catalog_, 1, 20); }
    void Add(uint32_t number)
    {
        std::lock_guard lock(worker_.GroupLock());
        ASSERT_TRUE(groups_.Satellites().AddSatellite(number, worker_test::Find(catalog_, number)));
    }

    // One recalculation of the protocol: rows of the satellites of the
    // snapshot; the first one waits for the latch when held.
    void Recalculate()
    {
        // The four callbacks are the commit, the snapshot, the computation and the publication.
        // Only the snapshot is handed to the computation, which therefore needs no access to the
        // groups.
        worker_.Recalculate([&] { ++commits_; }, [&] { return groups_.TakeSnapshot(); },
                            [&](const ViewObjectSnapshot& snapshot) {
                                entered_.Set();
                                // The exchange clears the flag, so just one pass is held and the
                                // following ones run through.
                                if (holdFirst_.exchange(false))
                                    latch_.Wait();
                                auto rows = std::make_shared<Rows>();
                                for (const auto& entry : snapshot.satellites) {
                                    // A stop leaves the rows incomplete; they are still returned,
                                    // and it is up to the worker not to publish them.
                                    if (worker_.StopRequested())
                                        break;
                                    rows->entries.push_back({entry.id, entry.instance.Get(), {GetIdIndex(entry.id)}});
                                }
                                return std::shared_ptr<const ViewResult>(rows);
                            },
                            [&](std::shared_ptr<const ViewResult> result) {
                                std::lock_guard lock(publishedLock_);
                                // Filtering here rather than in the computation catches objects
                                // removed after the snapshot was taken.
                                published_ = FilterRemoved(std::move(result));
                                ++publications_;
                            });
    }
    std::shared_ptr<const Rows> Published()
    {
        std::lock_guard lock(publishedLock_);
        // Null until something has been published, so callers assert the pointer before using it.
        return std::dynamic_pointer_cast<const Rows>(published_);
    }

    SatelliteCatalog catalog_;
    ObserverRegistry observers_;
    // The callbacks use members declared after the worker, which are destroyed before it. A test
    // that starts the worker therefore calls Stop before it ends.
    ViewWorker worker_;
    ViewObjectGroups groups_{observers_, nullptr};
    // Auto reset: each Wait consumes one signal, so a second Wait returns only for a further pass.
    ViewEvent entered_{ViewEvent::Reset::Auto, false};
    ViewEvent latch_{ViewEvent::Reset::Manual, false};
    std::atomic<bool> holdFirst_{false};
    std::atomic<int> commits_{0};
    // Guards published_ and publications_, which the worker's thread writes.
    std::mutex publishedLock_;
    std::shared_ptr<const ViewResult> published_;
    int publications_ = 0;
};

TEST_F(WorkerTest, NewWorkerComputesOnceWithoutRequest)
{
    ASSERT_TRUE(worker_.Start([&] { Recalculate(); }));
    // The stop may arrive while this pass still computes; the pass counts as a recalculation
    // whether or not its result is published.
    entered_.Wait();
    worker_.Stop();
    EXPECT_EQ(worker_.Recalculations(), 1);
    EXPECT_TRUE(worker_.EndedEvent().IsSet());
    EXPECT_FALSE(worker_.Start([] {})) << "a stopped worker does not restart";
}

TEST_F(WorkerTest, RequestsDuringRecalculationMergeIntoOne)
{
    holdFirst_ = true;
    ASSERT_TRUE(worker_.Start([&] { Recalculate(); }));
    entered_.Wait();
    EXPECT_TRUE(worker_.Recalculating());
    // All ten requests fall into the held first pass and leave a single one pending: two
    // recalculations in total, not eleven.
    for (int i = 0; i < 10; ++i)
        worker_.RequestRecalc();
    latch_.Set();
    // Waits for the second pass to begin; a stop sent earlier could end the worker with the
    // request still pending.
    entered_.Wait();
    worker_.Stop();
    EXPECT_EQ(worker_.Recalculations(), 2);
    EXPECT_EQ(commits_, 2);
    EXPECT_FALSE(worker_.Recalculating());
}

TEST_F(WorkerTest, GroupLockIsFreeWhileComputingAndRemovedRowsAreNotPublished)
{
    for (uint32_t n : {3u, 4u, 5u})
        Add(n);
    holdFirst_ = true;
    ASSERT_TRUE(worker_.Start([&] { Recalculate(); }));
    entered_.Wait();
    // The worker is inside its computation: the lock is free for others.
    std::atomic<bool> locked{false};
    // try_lock makes a held lock fail the test instead of hanging it, and a separate thread makes
    // the attempt as any other user of the lock would.
    std::thread other([&] {
        if (worker_.GroupLock().try_lock()) {
            locked = true;
            worker_.GroupLock().unlock();
        }
    });
    other.join();
    EXPECT_TRUE(locked);
    {
        // The held pass already has 3, 4 and 5 in its snapshot, so its rows still include 4 and
        // only the filter at publication can drop it.
        std::lock_guard lock(worker_.GroupLock());
        EXPECT_TRUE(groups_.Remove(MakeSatelliteId(4)));
    }
    latch_.Set();
    worker_.RequestRecalc(); // wait for the publication through a second pass
    // The passes run one after the other on the worker's thread, so the start of the second means
    // the first has published. Whether the second publishes too does not matter: its snapshot has
    // no 4 either.
    entered_.Wait();
    worker_.Stop();
    auto rows = Published();
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->entries.size(), 2u);
    EXPECT_EQ(rows->entries[0].row.number, 3u);
    EXPECT_EQ(rows->entries[1].row.number, 5u);
}

TEST_F(WorkerTest, FilterKeepsTheSameResultWhenNothingWasRemoved)
{
    Add(7);
    std::shared_ptr<const ViewResult> result;
    {
        auto rows = std::make_shared<Rows>();
        // The snapshot ends with this block, so the result outlives it with just the id, the
        // instance pointer and the row.
        std::lock_guard lock(worker_.GroupLock());
        ViewObjectSnapshot snapshot = groups_.TakeSnapshot();
        ASSERT_EQ(snapshot.satellites.size(), 1u);
        rows->entries.push_back({snapshot.satellites[0].id, snapshot.satellites[0].instance.Get(), {7}});
        result = rows;
    }
    // The very same pointer comes back, so an unchanged result costs no copy.
    EXPECT_EQ(FilterRemoved(result), result);
    groups_.Remove(MakeSatelliteId(7));
    auto filtered = std::dynamic_pointer_cast<const Rows>(FilterRemoved(result));
    ASSERT_TRUE(filtered);
    EXPECT_TRUE(filtered->entries.empty());
    EXPECT_EQ(std::dynamic_pointer_cast<const Rows>(result)->entries.size(), 1u) << "the published copy is immutable";
}

TEST_F(WorkerTest, StopDuringComputationPublishesNothing)
{
    Add(1);
    holdFirst_ = true;
    ASSERT_TRUE(worker_.Start([&] { Recalculate(); }));
    entered_.Wait();
    // The stop must be set before the latch opens; the other way round the pass could finish and
    // publish first.
    worker_.StopEvent().Set();
    latch_.Set();
    worker_.Stop();
    // Read without publishedLock_, which is fine once Stop has ended the worker's thread.
    EXPECT_EQ(publications_, 0);
    EXPECT_TRUE(worker_.EndedEvent().IsSet());
}

TEST_F(WorkerTest, RemoveAnswersByKind)
{
    Add(9);
    std::lock_guard lock(worker_.GroupLock());
    // Remove answers false for an id it cannot match and leaves the group as it is, so satellite 9
    // is still there for the last call.
    EXPECT_FALSE(groups_.Remove(kNoObjectId));
    EXPECT_FALSE(groups_.Remove(0x00000009u)) << "no kind bits";
    EXPECT_FALSE(groups_.Remove(MakeSatelliteId(10))) << "not in the group";
    EXPECT_TRUE(groups_.Remove(SetIdSubIndex(MakeSatelliteId(9), 3))) << "the sub-index is ignored";
    EXPECT_EQ(groups_.Satellites().GetCount(), 0u);
}

TEST(ViewEventTest, WaitEitherPrefersTheFirstAndConsumesAutoReset)
{
    // WaitEither needs both events on one shared signal. The event made without it at the end
    // gives -1 at once, even though it is already set.
    auto signal = std::make_shared<ViewEventSignal>();
    ViewEvent stop(ViewEvent::Reset::Manual, false, signal);
    ViewEvent recalc(ViewEvent::Reset::Auto, true, signal);
    // Only recalc is set, so the answer is its position, 1, and the wait resets it. With both set,
    // stop wins with 0: a pending request cannot delay the end of a worker.
    EXPECT_EQ(ViewEvent::WaitEither(stop, recalc), 1);
    EXPECT_FALSE(recalc.IsSet());
    recalc.Set();
    stop.Set();
    EXPECT_EQ(ViewEvent::WaitEither(stop, recalc), 0);
    EXPECT_TRUE(stop.IsSet()) << "manual reset stays set";
    ViewEvent other(ViewEvent::Reset::Manual, true);
    EXPECT_EQ(ViewEvent::WaitEither(stop, other), -1);
}

} // namespace
