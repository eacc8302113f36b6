// The users' count of shared objects and its notifications: a hold keeps an
// object alive without being one of its users, and a usage notification on
// its way to the user-interface thread takes every later change of the same
// object, so the receiver hears of each object once per turn.

#include "model/core/Messages.h"
#include "model/core/Notifications.h"
#include "model/core/ObjectId.h"
#include "model/core/SmartPtr.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

class UsageCountObject : public CSmartPtr {
public:
    explicit UsageCountObject(bool& destroyed) : destroyed_(destroyed) {}

protected:
    ~UsageCountObject() override { destroyed_ = true; }

private:
    bool& destroyed_;
};

// Keeps what it is given until the test drops it (a queued message).
class UsageQueueingSink : public NotificationSink {
public:
    void Post(Notification notification) override
    {
        std::lock_guard lock(mutex);
        queued.push_back(std::move(notification));
    }
    std::vector<Notification> TakeQueued()
    {
        std::lock_guard lock(mutex);
        return std::exchange(queued, {});
    }
    std::mutex mutex;
    std::vector<Notification> queued;
};

class UsageNotifications : public ::testing::Test {
protected:
    void SetUp() override { AttachNotificationSink(sink_); }
    void TearDown() override { AttachNotificationSink(nullptr); }

    std::shared_ptr<UsageQueueingSink> sink_ = std::make_shared<UsageQueueingSink>();
};

TEST(UsageCounts, AHoldKeepsTheObjectAliveWithoutBeingAUser)
{
    bool destroyed = false;
    auto* object = new UsageCountObject(destroyed);
    CSharedPtr<UsageCountObject> user(object);
    CHeldPtr<UsageCountObject> held(user);
    EXPECT_EQ(object->GetRefCount(), 2);
    EXPECT_EQ(object->GetUserCount(), 1);
    {
        CHeldPtr<UsageCountObject> copy = held;
        EXPECT_EQ(object->GetUserCount(), 1);
        EXPECT_EQ(object->GetRefCount(), 3);
    }
    user.Reset();
    EXPECT_FALSE(destroyed) << "the hold keeps it";
    EXPECT_EQ(object->GetUserCount(), 0);
    // A user taken from a hold is a user.
    CSharedPtr<UsageCountObject> again(held);
    EXPECT_EQ(object->GetUserCount(), 1);
    again.Reset();
    held.Reset();
    EXPECT_TRUE(destroyed);
}

TEST(UsageCounts, TheLastOfReferenceHoldAndLockDestroysTheObject)
{
    // Which of the three goes last.
    for (int last = 0; last < 3; ++last) {
        SCOPED_TRACE(last);
        bool destroyed = false;
        auto* object = new UsageCountObject(destroyed);
        object->AddRef();
        object->AddHold();
        object->AddLock();
        const auto release = [&](int which) {
            if (which == 0)
                object->Release();
            else if (which == 1)
                object->ReleaseHold();
            else
                object->ReleaseLock();
        };
        for (int which = 0; which < 3; ++which)
            if (which != last) {
                release(which);
                EXPECT_FALSE(destroyed);
            }
        release(last);
        EXPECT_TRUE(destroyed);
    }
}

TEST_F(UsageNotifications, ChangesWhileOneIsQueuedGoWithIt)
{
    const uint32_t iss = MakeSatelliteId(25544);
    PostObjectUsageChanged(iss, 2);
    PostObjectUsageChanged(iss, 3);
    PostObjectUsageChanged(iss, 1);
    PostObjectUsageChanged(MakeSatelliteId(20580), 4);
    PostObserverUsageChanged(7, 2);
    PostObserverUsageChanged(7, 1);
    std::vector<Notification> queued = sink_->TakeQueued();
    ASSERT_EQ(queued.size(), 3u);
    EXPECT_EQ(queued[0].message, UWM_OBJECT_USAGE_CHANGED);
    EXPECT_EQ(queued[0].wParam, iss);
    EXPECT_EQ(queued[0].lParam, 2) << "the count when it was posted";
    EXPECT_EQ(queued[1].wParam, MakeSatelliteId(20580));
    EXPECT_EQ(queued[2].message, UWM_OBSERVER_USAGE_CHANGED);

    // The receiver takes the latest; a change after that is posted anew.
    EXPECT_EQ(TakeObjectUsage(iss, 2), 1);
    EXPECT_EQ(TakeObserverUsage(7, 2), 1);
    EXPECT_EQ(TakeObjectUsage(iss, 9), 9) << "none waiting: the count given";
    PostObjectUsageChanged(iss, 5);
    PostObjectUsageChanged(MakeSatelliteId(20580), 5);
    const std::vector<Notification> next = sink_->TakeQueued();
    ASSERT_EQ(next.size(), 1u) << "20580's first notification is still queued";
    EXPECT_EQ(next[0].wParam, iss);
    EXPECT_EQ(next[0].lParam, 5);
    EXPECT_EQ(TakeObjectUsage(MakeSatelliteId(20580), 4), 5);
}

TEST_F(UsageNotifications, ADroppedNotificationLetsTheNextChangeThrough)
{
    const uint32_t iss = MakeSatelliteId(25544);
    PostObjectUsageChanged(iss, 2);
    ASSERT_EQ(sink_->TakeQueued().size(), 1u); // dropped unhandled here
    PostObjectUsageChanged(iss, 3);
    const std::vector<Notification> queued = sink_->TakeQueued();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0].lParam, 3);

    // Without a sink nothing waits either.
    AttachNotificationSink(nullptr);
    PostObjectUsageChanged(MakeSatelliteId(1), 2);
    AttachNotificationSink(sink_);
    PostObjectUsageChanged(MakeSatelliteId(1), 3);
    EXPECT_EQ(sink_->TakeQueued().size(), 1u);
}

} // namespace
