// The posting layer: order per posting thread, payloads dropped exactly once
// when the receiver is gone, and the engine's notifications turned into posts.

#include "ui/AppMessages.h"
#include "ui/PrivateMessages.h"
#include "ui/QtNotificationSink.h"
#include "app_test_support.h"
#include "model/core/Report.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using apptest::DrainEvents;

// Counts how many payloads were destroyed (moved-from shells not counted).
struct CountedPayload {
    static std::atomic<int> destroyed;
    int thread = 0;
    int sequence = 0;
    // Marks the one object that still stands for the payload; a move hands the mark on, so a
    // payload moved several times on its way into the queue counts once.
    bool live = true;
    CountedPayload(int t, int s) : thread(t), sequence(s) {}
    CountedPayload(CountedPayload&& other) noexcept : thread(other.thread), sequence(other.sequence), live(other.live)
    {
        other.live = false;
    }
    CountedPayload(const CountedPayload&) = delete;
    ~CountedPayload()
    {
        // May run on a posting thread, when a refused post drops its payload, as well as on the
        // test's thread; hence the atomic counter.
        if (live)
            destroyed.fetch_add(1);
    }
};
std::atomic<int> CountedPayload::destroyed{0};

class Recorder : public QObject {
public:
    struct Seen {
        uint32_t message;
        WParam wParam;
        LParam lParam;
        int thread;
        int sequence;
    };
    // Needs no lock: only customEvent writes it, and Qt delivers posted events in the receiver's
    // own thread, here while DrainEvents runs.
    std::vector<Seen> seen;
    // Declared last, so destroyed first, before seen and the QObject base.
    OwnedMessageTarget target{this};

protected:
    void customEvent(QEvent* event) override
    {
        PrivateMessageEvent* message = AsPrivateMessage(event);
        ASSERT_NE(message, nullptr);
        const CountedPayload* payload = message->PayloadAs<CountedPayload>();
        // A message without a CountedPayload is recorded with -1 for both thread and sequence,
        // which no counted payload in these tests uses.
        seen.push_back({message->Message(), message->GetWParam(), message->GetLParam(), payload ? payload->thread : -1,
                        payload ? payload->sequence : -1});
    }
};

TEST(PrivateMessages, PostsFromEightThreadsArriveInEachThreadsOrder)
{
    constexpr int kThreads = 8;
    constexpr int kPerThread = 2000;
    Recorder receiver;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // wParam and lParam repeat the payload's thread and sequence, so the receiver can tell
            // whether a payload arrived with its own message.
            for (int i = 0; i < kPerThread; ++i)
                ASSERT_TRUE(receiver.target->Post(UWM_DATA_CHANGED, static_cast<WParam>(t), i,
                                                  MessagePayload::Of(CountedPayload(t, i))));
        });
    for (std::thread& thread : threads)
        thread.join();
    // Reset only after the joins: from here on, only payloads released by the drain count.
    CountedPayload::destroyed = 0;
    DrainEvents();

    ASSERT_EQ(receiver.seen.size(), static_cast<size_t>(kThreads * kPerThread));
    // The next sequence expected from each thread. Threads may interleave freely: after (3,0),
    // (5,0), (3,1), next[3] is 2 and next[5] is 1, and a following (3,3) would fail.
    std::vector<int> next(kThreads, 0);
    for (const Recorder::Seen& s : receiver.seen) {
        ASSERT_EQ(s.message, UWM_DATA_CHANGED);
        ASSERT_EQ(s.thread, static_cast<int>(s.wParam));
        ASSERT_EQ(s.sequence, static_cast<int>(s.lParam));
        ASSERT_EQ(s.sequence, next[static_cast<size_t>(s.thread)]) << "thread " << s.thread << " out of order";
        ++next[static_cast<size_t>(s.thread)];
    }
    // Handled payloads go with their events.
    EXPECT_EQ(CountedPayload::destroyed.load(), kThreads * kPerThread);
}

TEST(PrivateMessages, PayloadsOfAReceiverDestroyedMeanwhileAreDroppedExactlyOnce)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 3000;
    CountedPayload::destroyed = 0;
    auto receiver = std::make_unique<Recorder>();
    // Taken before the threads start and kept apart from the receiver, because posts and the
    // IsOpen check go on after the receiver is destroyed.
    MessageTargetPtr target = receiver->target.Get();
    std::atomic<int> accepted{0}, refused{0};
    // Holds all threads back until every one is created, so that their posts overlap.
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go.load())
                std::this_thread::yield();
            // Both branches are lvalues, so the conditional picks the counter itself and fetch_add
            // changes that one.
            for (int i = 0; i < kPerThread; ++i)
                (target->Post(UWM_DATA_CHANGED, 0, 0, MessagePayload::Of(CountedPayload(t, i))) ? accepted : refused)
                    .fetch_add(1);
        });
    go = true;
    // Destroyed while the posts stream in: what is queued goes with it.
    while (accepted.load() < 100)
        std::this_thread::yield();
    // No events were drained before this, so none of the accepted payloads was handled. They must
    // be dropped unhandled, while the threads may still be posting.
    receiver.reset();
    for (std::thread& thread : threads)
        thread.join();
    DrainEvents();

    EXPECT_EQ(accepted.load() + refused.load(), kThreads * kPerThread);
    EXPECT_GT(accepted.load(), 0);
    // Accepted and refused payloads together: 4 x 3000 = 12000. A leak would give less, a double
    // drop more.
    EXPECT_EQ(CountedPayload::destroyed.load(), kThreads * kPerThread);
    EXPECT_FALSE(target->IsOpen());
    EXPECT_FALSE(target->Post(UWM_DATA_CHANGED));
}

TEST(PrivateMessages, QueuedPayloadsGoWithTheirReceiverUnhandled)
{
    CountedPayload::destroyed = 0;
    auto receiver = std::make_unique<Recorder>();
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(receiver->target->Post(UWM_SET_FRAME_TITLE, 0, 0, MessagePayload::Of(CountedPayload(0, i))));
    receiver.reset();
    // Checked before draining, which shows that destroying the receiver released the payloads; the
    // same count after the drain shows that none is dropped again.
    EXPECT_EQ(CountedPayload::destroyed.load(), 10);
    DrainEvents();
    EXPECT_EQ(CountedPayload::destroyed.load(), 10);
}

TEST(PrivateMessages, TwoDataChangedMessagesArriveTwiceInPostingOrder)
{
    Recorder receiver;
    // The differing lParam values, 1 then 0, make the order visible; merging equal messages would
    // leave one entry instead of two.
    receiver.target->Post(UWM_DATA_CHANGED, 0, 1);
    receiver.target->Post(UWM_DATA_CHANGED, 0, 0);
    DrainEvents();
    ASSERT_EQ(receiver.seen.size(), 2u);
    EXPECT_EQ(receiver.seen[0].lParam, 1);
    EXPECT_EQ(receiver.seen[1].lParam, 0);
}

TEST(PrivateMessages, PayloadHoldsOneTypeOnly)
{
    MessagePayload payload = MessagePayload::Of(std::string("text"));
    ASSERT_NE(payload.Get<std::string>(), nullptr);
    EXPECT_EQ(*payload.Get<std::string>(), "text");
    // Asking for another type than the stored one yields null, not a reinterpreted value.
    EXPECT_EQ(payload.Get<int>(), nullptr);
    EXPECT_TRUE(MessagePayload().IsEmpty());
}

TEST(PrivateMessages, EngineNotificationsReachTheFrameWithTheirTexts)
{
    apptest::TestFrame frame;
    int gpData = 0;
    // The callback captures gpData by reference, so the sink has to be detached before this test
    // returns.
    AttachNotificationSink(std::make_shared<QtNotificationSink>(frame.Target(), [&] { ++gpData; }));
    ReportWarning("careful");
    ReportSpaceWeather("storm");
    SetStatusText("");
    PostObjectUsageChanged(0x400063C8u, 3);
    PostGPDataChanged();
    // Detached before the drain: the four posts already queued must still reach the frame.
    AttachNotificationSink(nullptr);
    ReportError("dropped without a sink");
    DrainEvents();

    // Six calls come before the detach and one after it... the GP data notification runs the
    // callback instead of reaching the frame, and the late error goes nowhere, which leaves four
    // events.
    ASSERT_EQ(frame.events.size(), 4u);
    EXPECT_EQ(frame.events[0].kind, apptest::FrameEvent::Log);
    EXPECT_EQ(frame.events[0].text, "careful");
    EXPECT_EQ(frame.events[0].value, static_cast<int64_t>(MessageSeverity::Warning));
    EXPECT_EQ(frame.events[1].value, static_cast<int64_t>(MessageSeverity::SpaceWeather));
    EXPECT_EQ(frame.events[2].kind, apptest::FrameEvent::StatusText);
    EXPECT_EQ(frame.events[2].text, "");
    EXPECT_EQ(frame.events[3].message, UWM_OBJECT_USAGE_CHANGED);
    EXPECT_EQ(gpData, 1);
}

TEST(PrivateMessages, ReportsAfterTheFrameIsGoneAreDropped)
{
    auto frame = std::make_unique<apptest::TestFrame>();
    // The sink stays attached after the frame is destroyed, so the report below goes through a
    // target whose receiver is gone. No GP data notification is posted here, so the callback can
    // be null.
    AttachNotificationSink(std::make_shared<QtNotificationSink>(frame->Target(), nullptr));
    frame.reset();
    ReportError("nobody listens"); // must neither crash nor leak
    // Detached so that later tests don't report into this sink.
    AttachNotificationSink(nullptr);
    DrainEvents();
}

} // namespace
