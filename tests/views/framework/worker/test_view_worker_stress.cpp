// A user-interface stand-in adds and removes satellites and asks for
// recalculations while the view's worker commits, snapshots, computes and
// publishes; every result the stand-in swaps in is free of removed objects,
// and the stand-in never waits on a computation. Run under ThreadSanitizer.

#include "views/framework/worker/ViewObjects.h"
#include "views/framework/worker/ViewResult.h"
#include "views/framework/worker/ViewWorker.h"

#include "model/observers/ObserverRegistry.h"

#include "worker_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>

namespace {

// One computed result row. The settings number travels with the value, so the compute step has to
// read state that the commit step wrote.
struct Row {
    double value = 0.0;
    int settings = 0;
};
using Rows = ViewRows<Row>;

TEST(ViewWorkerStress, UserInterfaceChangesWhileTheWorkerPublishes)
{
    // Sixty numbers against 4000 rounds means each is picked about 67 times on average, so the
    // loop also adds satellites already present and removes absent ones.
    constexpr uint32_t kPool = 60;
    SatelliteCatalog catalog;
    worker_test::FillCatalog(catalog, 1, kPool);
    ObserverRegistry observers;
    ViewWorker worker;
    ViewObjectGroups groups(observers, nullptr);

    // Guards editedSettings, which both threads use. committedSettings is touched only inside the
    // worker's callbacks, so the compute step reads it without this lock.
    std::mutex settingsLock;
    int editedSettings = 0;
    int committedSettings = 0;
    std::mutex slotLock;
    std::shared_ptr<const ViewResult> slot;
    std::atomic<int> published{0};
    // Manual reset keeps the event set after the first publication, so the wait after the loop
    // also succeeds when that publication happened long before.
    ViewEvent publishedEvent(ViewEvent::Reset::Manual, false);

    worker.Start([&] {
        worker.Recalculate(
            [&] {
                std::lock_guard lock(settingsLock);
                committedSettings = editedSettings;
            },
            [&] { return groups.TakeSnapshot(); },
            [&](const ViewObjectSnapshot& snapshot) {
                auto rows = std::make_shared<Rows>();
                for (const auto& entry : snapshot.satellites) {
                    // Checked once per satellite so that a stop request ends the loop early; the
                    // rows gathered so far are still returned as the result.
                    if (worker.StopRequested())
                        break;
                    Row row;
                    row.value = entry.object->GetCatalogNumber() * 0.5;
                    row.settings = committedSettings;
                    rows->entries.push_back({entry.id, entry.instance.Get(), row});
                }
                return std::shared_ptr<const ViewResult>(rows);
            },
            [&](std::shared_ptr<const ViewResult> result) {
                std::lock_guard lock(slotLock);
                // Overwrites a result that the main loop has not taken yet, so the slot holds the
                // newest one and nothing queues up.
                slot = FilterRemoved(std::move(result));
                ++published;
                publishedEvent.Set();
            });
    });

    // The fixed seed repeats the same additions and removals on each run, leaving the thread
    // interleaving as what varies.
    std::mt19937 random(7);
    std::uniform_int_distribution<uint32_t> pick(1, kPool);
    int swapped = 0;
    for (int i = 0; i < 4000; ++i) {
        const uint32_t add = pick(random);
        const uint32_t remove = pick(random);
        {
            // Adding and removing take the lock in separate scopes, which leaves a gap between
            // them where the worker can get it.
            std::lock_guard lock(worker.GroupLock());
            groups.Satellites().AddSatellite(add, worker_test::Find(catalog, add));
        }
        {
            std::lock_guard lock(worker.GroupLock());
            groups.Remove(MakeSatelliteId(remove));
        }
        {
            std::lock_guard lock(settingsLock);
            ++editedSettings;
        }
        worker.RequestRecalc();
        std::shared_ptr<const ViewResult> taken;
        {
            std::lock_guard lock(slotLock);
            // Moving out leaves the slot null, so a result is taken at most once, and the lock is
            // held only for the pointer move.
            taken = std::move(slot);
        }
        if (taken) {
            // The window's swap: what was removed meanwhile goes.
            auto rows = std::dynamic_pointer_cast<const Rows>(FilterRemoved(taken));
            // FilterRemoved hands back the base type; a null here would mean it returned something
            // other than these rows.
            ASSERT_TRUE(rows);
            for (const auto& entry : rows->entries) {
                EXPECT_FALSE(entry.instance->IsDeleted());
                // Read without the group lock, because this thread makes all the additions and
                // removals and so nothing can change since the filter ran.
                EXPECT_TRUE(groups.Satellites().Contains(GetIdIndex(entry.id)));
            }
            ++swapped;
        }
    }
    // However the threads were scheduled, the worker publishes before it
    // is stopped.
    worker.RequestRecalc();
    publishedEvent.Wait();
    worker.Stop();
    EXPECT_TRUE(worker.EndedEvent().IsSet());
    // The loop makes 4000 requests and one more follows, but how many become separate runs depends
    // on scheduling, so only one is demanded.
    EXPECT_GE(worker.Recalculations(), 1);
    EXPECT_GE(published.load(), 1);
    (void)swapped;
}

} // namespace
