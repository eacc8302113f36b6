// The reclaimer: what it is handed is freed on its own thread, in order; a
// trim follows once the large ones freed since the last trim add up and
// nothing more waits; a shared object handed to it frees there whoever lets
// it go last.

#include "views/framework/worker/Reclaimer.h"
#include "views/framework/worker/ViewEvent.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Where and in which order the tracked items went.
struct ReclaimLog {
    std::mutex mutex;
    std::vector<int> freed;
    std::vector<std::thread::id> threads;
    int trims = 0;
    std::vector<std::thread::id> trimThreads;
};

class ReclaimTracked {
public:
    ReclaimTracked(ReclaimLog& log, int id, ViewEvent* wait = nullptr) : log_(&log), id_(id), wait_(wait) {}
    ReclaimTracked(ReclaimTracked&& other) noexcept
        : log_(std::exchange(other.log_, nullptr)), id_(other.id_), wait_(other.wait_)
    {
    }
    ~ReclaimTracked()
    {
        if (!log_)
            return;
        if (wait_)
            wait_->Wait();
        std::lock_guard lock(log_->mutex);
        log_->freed.push_back(id_);
        log_->threads.push_back(std::this_thread::get_id());
    }

private:
    ReclaimLog* log_;
    int id_;
    ViewEvent* wait_;
};

class ReclaimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reclaimer_.SetTrim([this] {
            std::lock_guard lock(log_.mutex);
            ++log_.trims;
            log_.trimThreads.push_back(std::this_thread::get_id());
        });
    }

    ReclaimLog log_;
    Reclaimer reclaimer_;
};

TEST_F(ReclaimerTest, ItemsAreFreedOnItsThreadInOrder)
{
    for (int id = 0; id < 3; ++id)
        reclaimer_.Reclaim(ReclaimTracked(log_, id), 0);
    reclaimer_.Drain();
    EXPECT_EQ(log_.freed, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(log_.threads.size(), 3u);
    EXPECT_NE(log_.threads[0], std::this_thread::get_id());
    EXPECT_EQ(log_.threads[1], log_.threads[0]);
    EXPECT_EQ(log_.trims, 0) << "nothing large";
}

TEST_F(ReclaimerTest, ATrimFollowsABurstOfLargeItemsOnce)
{
    constexpr size_t kLarge = Reclaimer::kTrimBytes;
    struct Case {
        const char* name;
        std::vector<size_t> bytes;
        int trims;
    } cases[] = {
        {"small", {1024, 4096}, 0},
        {"one large", {kLarge}, 1},
        {"halves that add up", {kLarge / 2, kLarge / 2}, 1},
        {"two large in one burst", {kLarge, kLarge}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.trims = 0;
        log_.trimThreads.clear();
        // The burst waits behind a first item until it is all queued.
        ViewEvent go(ViewEvent::Reset::Manual, false);
        reclaimer_.Reclaim(ReclaimTracked(log_, -1, &go), 0);
        int id = 0;
        for (size_t bytes : c.bytes)
            reclaimer_.Reclaim(ReclaimTracked(log_, id++), bytes);
        go.Set();
        reclaimer_.Drain();
        EXPECT_EQ(log_.trims, c.trims);
        for (const std::thread::id thread : log_.trimThreads)
            EXPECT_NE(thread, std::this_thread::get_id());
    }
}

TEST_F(ReclaimerTest, ASharedObjectGoesThereWhoeverLetsItGoLast)
{
    Reclaimer::Instance().SetTrim([] {});
    auto object = FreedByReclaimer(std::make_shared<ReclaimTracked>(log_, 7), Reclaimer::kTrimBytes);
    std::shared_ptr<ReclaimTracked> copy = object;
    object.reset();
    EXPECT_TRUE(log_.freed.empty());
    copy.reset();
    Reclaimer::DrainProcess();
    Reclaimer::Instance().SetTrim(nullptr);
    ASSERT_EQ(log_.freed, std::vector<int>{7});
    EXPECT_NE(log_.threads[0], std::this_thread::get_id());
}

} // namespace
