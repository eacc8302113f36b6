// A view's recalculations are not users of its objects: the snapshot holds
// them without moving their users' count, so frames of the whole catalogue
// post no usage notification while no view changed; and the satellites of a
// closed large view go on the reclaimer's thread, which then gives the
// memory back to the system.

#include "views/framework/worker/Reclaimer.h"
#include "views/framework/worker/ViewObjects.h"
#include "views/framework/worker/ViewResult.h"
#include "views/framework/worker/ViewWorker.h"

#include "model/core/Messages.h"
#include "model/core/Notifications.h"
#include "model/observers/ObserverRegistry.h"

#include "worker_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Counts the usage notifications and the threads they come from; drops them
// at once, as a receiver that took them.
class SnapshotUsageSink : public NotificationSink {
public:
    void Post(Notification notification) override
    {
        if (notification.message != UWM_OBJECT_USAGE_CHANGED && notification.message != UWM_OBSERVER_USAGE_CHANGED)
            return;
        std::lock_guard lock(mutex_);
        ++count_;
        threads_.insert(std::this_thread::get_id());
    }
    int Count()
    {
        std::lock_guard lock(mutex_);
        return count_;
    }
    std::set<std::thread::id> Threads()
    {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    std::mutex mutex_;
    int count_ = 0;
    std::set<std::thread::id> threads_;
};

struct SnapshotUsageRow {
    uint32_t number = 0;
};

class SnapshotUsage : public ::testing::Test {
protected:
    void TearDown() override { AttachNotificationSink(nullptr); }

    // A view of count satellites and one observer.
    void MakeView(uint32_t count)
    {
        worker_test::FillCatalog(catalog_, 1, count);
        observer_ = Observer::CreateShared(observers_, 1, "Zurich", {});
        groups_ = std::make_unique<ViewObjectGroups>(observers_, nullptr);
        for (uint32_t number = 1; number <= count; ++number)
            ASSERT_TRUE(groups_->Satellites().AddSatellite(number, worker_test::Find(catalog_, number)));
        ASSERT_TRUE(groups_->Observers().AddObserver(1, observer_.Get()));
    }

    SatelliteCatalog catalog_;
    ObserverRegistry observers_;
    CSharedPtr<Observer> observer_;
    std::unique_ptr<ViewObjectGroups> groups_;
    std::shared_ptr<SnapshotUsageSink> sink_ = std::make_shared<SnapshotUsageSink>();
};

TEST_F(SnapshotUsage, FramesOfTheWholeCataloguePostNoUsageNotification)
{
    MakeView(30000);
    AttachNotificationSink(sink_);
    ViewWorker worker;
    int satelliteUsers = 0, observerUsers = 0;
    size_t rows = 0;
    for (int frame = 0; frame < 3; ++frame)
        worker.Recalculate([] {}, [&] { return groups_->TakeSnapshot(); },
                           [&](const ViewObjectSnapshot& snapshot) {
                               auto result = std::make_shared<ViewRows<SnapshotUsageRow>>();
                               for (const auto& entry : snapshot.satellites)
                                   result->entries.push_back({entry.id, entry.instance.Get(), {GetIdIndex(entry.id)}});
                               satelliteUsers = snapshot.satellites.front().object->GetUserCount();
                               observerUsers = snapshot.observers.front().object->GetUserCount();
                               return std::shared_ptr<const ViewResult>(result);
                           },
                           [&](std::shared_ptr<const ViewResult> result) {
                               rows = static_cast<const ViewRows<SnapshotUsageRow>&>(*result).entries.size();
                           });
    EXPECT_EQ(rows, 30000u);
    EXPECT_EQ(sink_->Count(), 0);
    // While the worker computes: the catalogue and the view; the database,
    // the test and the view.
    EXPECT_EQ(satelliteUsers, 2);
    EXPECT_EQ(observerUsers, 3);
}

TEST_F(SnapshotUsage, TheSatellitesOfAClosedLargeViewGoOnTheReclaimersThread)
{
    MakeView(2000);
    AttachNotificationSink(sink_);
    std::vector<std::thread::id> trims;
    Reclaimer::Instance().SetTrim([&trims] { trims.push_back(std::this_thread::get_id()); });
    Satellite* first = worker_test::Find(catalog_, 1);
    EXPECT_EQ(first->GetUserCount(), 2);
    groups_.reset();
    Reclaimer::DrainProcess();
    Reclaimer::Instance().SetTrim(nullptr);
    EXPECT_EQ(first->GetUserCount(), 1) << "only the catalogue";
    EXPECT_EQ(observer_->GetUserCount(), 2) << "the database and the test";
    std::set<std::thread::id> threads = sink_->Threads();
    EXPECT_EQ(threads.size(), 2u) << "the observer here, the satellites there";
    EXPECT_EQ(threads.erase(std::this_thread::get_id()), 1u);
    // The memory goes back to the system there too.
    ASSERT_EQ(trims.size(), 1u);
    if (!threads.empty()) {
        EXPECT_EQ(trims[0], *threads.begin());
    }
}

} // namespace
