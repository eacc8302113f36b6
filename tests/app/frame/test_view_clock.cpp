// The view clock: what one tick adds to each view's offset, the timer period,
// and that every view, floating ones included, is woken on each tick.

#include "ui/AppMessages.h"
#include "app/frame/ViewClock.h"
#include "frame_test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using frametest::FrameFixture;
using frametest::TestView;

// Checks how far one clock tick moves a view's time and how often the timer fires. The table tests
// call the calculations directly; the fixture tests set an update rate, tick the real frame and
// read the offsets of its views. The rate fixes the size of the step, while the timer's period is
// the same rate raised to at least 10 ms, so the two differ for small rates. The rate has to be
// set before the tick or the start-up call that uses it.
TEST(ViewClockTable, AdvancePerTickFollowsTheSpeedTable)
{
    struct Case {
        int32_t speedIndex;
        // The rate as requested: at index 14 a rate of 5 gives 5 x 86399 / 1000 = 431.995, whereas
        // the raised period of 10 would give 863.99.
        uint32_t rateMs;
        // Real time already supplies a factor of one, so only the rest is added. Index -1 has
        // factor -2, which gives 1000 x (-2 - 1) / 1000 = -3 seconds per tick.
        double seconds; // R x (s - 1) / 1000
    } cases[] = {
        {0, 1000, 0.0},          // real time: never changed
        {1, 1000, 1.0},          // factor 2: one interval more per tick
        {-1, 1000, -3.0},        // backward at twice real time
        {2, 1000, 4.0},          // factor 5
        {14, 1000, 86399.0},     // one day per second of real time
        {-14, 1000, -86401.0},   // backward at the same rate
        {14, 5, 431.995},        // the rate, not the clamped period
        {1, 5, 0.005},
        {15, 1000, 0.0},         // beyond the table: nothing
        {-15, 1000, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(view_clock::AdvanceSeconds(c.speedIndex, c.rateMs), c.seconds, 1e-9)
            << "index " << c.speedIndex << " rate " << c.rateMs << " ms";
}

TEST(ViewClockTable, IntervalIsAtLeastTenMilliseconds)
{
    const std::pair<int, int> cases[] = {{-1, 10}, {0, 10}, {5, 10}, {10, 10}, {11, 11}, {1000, 1000}};
    for (const auto& [requested, period] : cases)
        EXPECT_EQ(view_clock::ClampInterval(requested), period) << requested;
}

class ViewClockTest : public FrameFixture {};

TEST_F(ViewClockTest, OneTickAdvancesUnpausedViewsByTheirSpeedMdiAndFloatingAlike)
{
    // With 1000 ms per tick the step in seconds is simply the speed factor minus one.
    app_->SetUpdateRate(1000);
    struct Case {
        int32_t speedIndex;
        bool paused;
        bool floating;
        double offsetAfterOneTickS;
    } cases[] = {
        {0, false, false, 0.0},     {1, false, false, 1.0},      {-1, false, false, -3.0},
        {14, false, false, 86399.0}, {-14, false, false, -86401.0}, {14, true, false, 0.0},
        {-1, true, false, 0.0},      {1, false, true, 1.0},       {-14, false, true, -86401.0},
        {14, true, true, 0.0},
    };
    std::vector<TestView*> views;
    for (const Case& c : cases) {
        TestView* view = c.floating ? AddFloating(QStringLiteral("view")) : AddMdi(QStringLiteral("view"));
        view->Time().SetSpeedIndex(c.speedIndex);
        view->Time().SetPaused(c.paused, 2451545.0);
        // Kept in row order, so that views[i] belongs to cases[i] in both loops below.
        views.push_back(view);
    }
    frame_->OnClockTick();
    for (size_t i = 0; i < views.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_NEAR(views[i]->Time().TimeOffset(), c.offsetAfterOneTickS, 1e-9)
            << "index " << c.speedIndex << (c.paused ? " paused" : "") << (c.floating ? " floating" : " MDI");
        EXPECT_TRUE(views[i]->HandOver().Worker().RecalcEvent().IsSet()) << "every view is woken, paused ones too";
    }
    // A second tick tells adding from setting: index 14 must go from 86399 to 172798 seconds,
    // while paused views stay at 0.
    frame_->OnClockTick();
    for (size_t i = 0; i < views.size(); ++i)
        EXPECT_NEAR(views[i]->Time().TimeOffset(), 2 * cases[i].offsetAfterOneTickS, 1e-9) << "the offset grows per tick";
}

TEST_F(ViewClockTest, TheOffsetIsAddedInItsUnit)
{
    app_->SetUpdateRate(1000);
    TestView* view = AddMdi(QStringLiteral("minutes"));
    // The step is worked out in seconds and must be converted before it is added: 86399 / 60 is
    // about 1439.983 minutes.
    view->Time().SetTimeOffset(0.0, ViewOffsetUnit::Minutes);
    view->Time().SetSpeedIndex(14);
    frame_->OnClockTick();
    EXPECT_NEAR(view->Time().TimeOffset(), 86399.0 / 60.0, 1e-9);
}

TEST_F(ViewClockTest, RateFiveGivesATenMillisecondTimerAndFiveMillisecondSteps)
{
    app_->SetUpdateRate(5);
    frame_->RefreshBarsAndStartClock();
    EXPECT_EQ(frame_->ClockInterval(), 10);
    EXPECT_TRUE(frame_->ClockTimer().isActive());
    EXPECT_EQ(frame_->ClockTimer().interval(), 10);
    TestView* view = AddMdi(QStringLiteral("fast"));
    view->Time().SetSpeedIndex(3); // factor 15
    // Goes through the timer's id, so the dispatch in OnTimer is covered too. The step is 5 x 14 /
    // 1000 = 0.07 seconds; using the 10 ms period would double it.
    frame_->OnTimer(IDT_VIEW_CLOCK);
    EXPECT_NEAR(view->Time().TimeOffset(), 5.0 * (15 - 1) / 1000.0, 1e-12);
}

TEST_F(ViewClockTest, TheSameIntervalTwiceDoesNotRestartTheTimer)
{
    EXPECT_EQ(frame_->ClockInterval(), -1) << "unset until start-up sets it";
    EXPECT_FALSE(frame_->ClockTimer().isActive());
    frame_->SetClockInterval(250);
    // The id identifies the running timer, so the same id afterwards is taken as the sign that it
    // was left alone.
    const int timerId = frame_->ClockTimer().timerId();
    ASSERT_GT(timerId, 0);
    frame_->SetClockInterval(250);
    EXPECT_EQ(frame_->ClockTimer().timerId(), timerId);
    frame_->SetClockInterval(5);
    frame_->SetClockInterval(10); // both give 10 ms
    const int fastId = frame_->ClockTimer().timerId();
    // The request differs from the one before but also becomes 10 ms, so the comparison has to use
    // the raised value, not the requested one.
    frame_->SetClockInterval(3);
    EXPECT_EQ(frame_->ClockTimer().timerId(), fastId);
    EXPECT_EQ(frame_->ClockTimer().interval(), 10);
}

TEST_F(ViewClockTest, EveryWorkerWakesOnEachTickFloatingViewsIncluded)
{
    std::vector<TestView*> views = {AddMdi(QStringLiteral("a")), AddMdi(QStringLiteral("b")),
                                    AddFloating(QStringLiteral("c"))};
    views[1]->Time().SetPaused(true, 2451545.0);
    for (TestView* view : views)
        view->RunWorker();
    for (int tick = 1; tick <= 3; ++tick) {
        frame_->OnClockTick();
        // Waits for all workers before the next tick, because two ticks in quick succession could
        // set the same event once and leave the count short.
        for (TestView* view : views)
            ASSERT_TRUE(view->WaitForRecalcs(tick)) << view->Name().toStdString() << " tick " << tick;
    }
}

TEST_F(ViewClockTest, StartUpSetsTheUpdateRateAsTheInterval)
{
    app_->SetUpdateRate(750);
    // 750 lies above the minimum of 10, so the rate must arrive unchanged.
    frame_->RefreshBarsAndStartClock();
    EXPECT_EQ(frame_->ClockInterval(), 750);
}

} // namespace
