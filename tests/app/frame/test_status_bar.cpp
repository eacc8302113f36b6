// The status bar and the report handler: severity icons, the unseen severity,
// the idle text and timer 102, double clicks, and reports that arrive while
// the frame goes away.

#include "app/application/MessageLogWindow.h"
#include "ui/AppMessages.h"
#include "ui/CommandIds.h"
#include "app/frame/StatusBar.h"
#include "frame_test_support.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using apptest::DrainEvents;
using frametest::FrameFixture;

// Drives the real frame's status bar with posted messages and direct timer calls, while an
// in-memory double stands in for the log window. A test posts a report to the frame's target,
// drains the events so that the handler runs, then reads the bar's text, icons and unseen
// severity. The double takes its visibility from a plain widget, and that visibility decides
// whether a report counts as unseen. The frame is given the address of a log on the test's stack,
// so the pointer has to be taken back before the log goes out of scope.
class FakeLog final : public MessageLogWindow {
public:
    void AddLine(MessageSeverity severity, const QDateTime& utc, const QString& text) override
    {
        lines.push_back({static_cast<int>(severity), utc, text});
    }
    bool IsShown() const override { return widget.isVisible(); }
    QWidget* Widget() override { return &widget; }

    struct Line {
        int severity;
        QDateTime utc;
        QString text;
    };
    std::vector<Line> lines;
    QWidget widget;
};

class StatusTest : public FrameFixture {
protected:
    // Posting only queues the report; draining the events delivers it before this returns, so
    // callers can check the bar straight away.
    void Report(const std::string& text, int severity)
    {
        frame_->Target()->Post(UWM_LOG_MESSAGE, 0, severity, MessagePayload::Of(text));
        DrainEvents();
    }
    StatusBar& Bar() { return *frame_->GetStatusBar(); }
};

TEST_F(StatusTest, UnseenSeverityKeepsTheHighestWhileTheLogIsHidden)
{
    struct Case {
        const char* name;
        bool logExists;
        bool logShown;
        std::vector<int> severities;
        int unseen;
        // The message pane shows the latest report, not the highest: after 2, 3, 1 its icon is 1
        // while the unseen severity stays at 3.
        int messageIcon;
    } cases[] = {
        {"warning, error, information while hidden", true, false, {2, 3, 1}, 3, 1},
        {"space weather is the highest", true, false, {3, 4, 2}, 4, 2},
        {"information alone", true, false, {1}, 1, 1},
        {"log shown: nothing unseen", true, true, {2, 3}, 0, 3},
        {"unknown severity gets its own icon", true, false, {9}, 9, 9},
        {"no log window: nothing unseen", false, false, {3}, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeLog log;
        frame_->SetMessageLogWindow(c.logExists ? &log : nullptr);
        log.widget.setVisible(c.logShown);
        // All rows share one bar, so each must start from zero. Otherwise the 4 of the second row
        // could hide the lone 1 of the third.
        Bar().ClearUnseenSeverity();
        for (int severity : c.severities)
            Report("report", severity);
        EXPECT_EQ(Bar().UnseenSeverity(), c.unseen);
        EXPECT_EQ(Bar().PaneIconSeverity(StatusBar::kSeverityPane), c.unseen);
        EXPECT_EQ(Bar().PaneIconSeverity(StatusBar::kMessagePane), c.messageIcon);
        // The label has no pixmap exactly when nothing is unseen, so a severity of 0 must remove
        // the icon and not just the number.
        EXPECT_EQ(Bar().SeverityLabel()->pixmap().isNull(), c.unseen == 0);
        if (c.logExists) {
            EXPECT_EQ(log.lines.size(), c.severities.size());
        }
        // The log is destroyed at the end of this pass, so the frame has to let go of its address
        // first.
        frame_->SetMessageLogWindow(nullptr);
    }
}

TEST_F(StatusTest, EveryReportBecomesALogLineWithItsUtcTime)
{
    FakeLog log;
    const QDateTime before = QDateTime::currentDateTimeUtc();
    frame_->SetMessageLogWindow(nullptr);
    Report("early", 2); // while no log exists: kept for the next one
    frame_->SetMessageLogWindow(&log);
    Report("later", 3);
    // The kept report reaches the log when the log is attached, hence two lines, with the older
    // one first.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].text, QStringLiteral("early"));
    EXPECT_EQ(log.lines[0].severity, 2);
    EXPECT_EQ(log.lines[1].text, QStringLiteral("later"));
    // Comparing two QDateTime values takes their time zones into account, so the check against the
    // earlier time would also accept a local time. The time specification needs its own check.
    EXPECT_EQ(log.lines[1].utc.timeSpec(), Qt::UTC);
    EXPECT_GE(log.lines[1].utc, before);
    frame_->SetMessageLogWindow(nullptr);
}

TEST_F(StatusTest, ShowingTheLogClearsTheUnseenSeverity)
{
    FakeLog log;
    frame_->SetMessageLogWindow(&log);
    Report("bad", 3);
    ASSERT_EQ(Bar().UnseenSeverity(), 3);
    frame_->ShowMessages();
    EXPECT_TRUE(log.IsShown());
    EXPECT_EQ(Bar().UnseenSeverity(), 0);
    Report("while shown", 2);
    EXPECT_EQ(Bar().UnseenSeverity(), 0);
    frame_->HideMessages();
    Report("hidden again", 1);
    // Gives 1 and not 3: showing the log reset the maximum, so the earlier error does not come
    // back once the log is hidden.
    EXPECT_EQ(Bar().UnseenSeverity(), 1);
    // The log is still hidden here, so this message clears the severity without any change in
    // visibility.
    frame_->Target()->Post(UWM_MESSAGES_SEEN);
    DrainEvents();
    EXPECT_EQ(Bar().UnseenSeverity(), 0);
    frame_->SetMessageLogWindow(nullptr);
}

TEST_F(StatusTest, TheIdleTextReturnsWhenTimer102Fires)
{
    frame_->SetIdleStatusText(QStringLiteral("idle"));
    EXPECT_EQ(Bar().MessageText(), QStringLiteral("idle"));
    Report("a report", 2);
    EXPECT_EQ(Bar().MessageText(), QStringLiteral("a report"));
    EXPECT_TRUE(frame_->IsStatusTimerActive());
    EXPECT_EQ(Bar().PaneIconSeverity(StatusBar::kMessagePane), 2);
    // Calls the handler directly instead of waiting for the period to run out. The timer was
    // active until now, so the handler itself has to stop it, as the last check demands.
    frame_->OnTimer(IDT_STATUS_MESSAGE);
    EXPECT_EQ(Bar().MessageText(), QStringLiteral("idle"));
    EXPECT_EQ(Bar().PaneIconSeverity(StatusBar::kMessagePane), 0);
    EXPECT_FALSE(frame_->IsStatusTimerActive());
}

TEST_F(StatusTest, AnEmptyStatusTextClearsTheIdleTextAfterTheReport)
{
    frame_->Target()->Post(UWM_SET_STATUS_TEXT, 0, 0, MessagePayload::Of(std::string("tracking")));
    DrainEvents();
    EXPECT_EQ(Bar().MessageText(), QStringLiteral("tracking"));
    Report("a report", 1);
    frame_->Target()->Post(UWM_SET_STATUS_TEXT); // no text: empty
    DrainEvents();
    EXPECT_EQ(Bar().MessageText(), QStringLiteral("a report")) << "the report stays until timer 102";
    // The idle text is stored apart from the text on show: it is already empty while the report
    // still fills the pane, and only the timer brings it into view.
    EXPECT_TRUE(frame_->IdleStatusText().isEmpty());
    frame_->OnTimer(IDT_STATUS_MESSAGE);
    EXPECT_TRUE(Bar().MessageText().isEmpty());
}

TEST_F(StatusTest, TwoReportsRestartThePeriod)
{
    Report("first", 1);
    ASSERT_TRUE(frame_->IsStatusTimerActive());
    // Stopped by hand, because a timer still running from the first report would satisfy the check
    // after the second one without proving anything.
    frame_->StopStatusTimer();
    EXPECT_FALSE(frame_->IsStatusTimerActive());
    Report("second", 2);
    EXPECT_TRUE(frame_->IsStatusTimerActive()) << "the second report starts the period again";
    EXPECT_EQ(Bar().MessageText(), QStringLiteral("second"));
}

TEST_F(StatusTest, AReportWithoutTextIsIgnored)
{
    frame_->SetIdleStatusText(QStringLiteral("idle"));
    // Without a payload, even severity 3 must leave the pane and the timer untouched.
    frame_->Target()->Post(UWM_LOG_MESSAGE, 0, 3);
    DrainEvents();
    EXPECT_EQ(Bar().MessageText(), QStringLiteral("idle"));
    EXPECT_FALSE(frame_->IsStatusTimerActive());
}

TEST_F(StatusTest, DoubleClicksAskForTheLogOnlyFromAnIconPane)
{
    FakeLog log;
    frame_->SetMessageLogWindow(&log);
    frame_->show();
    struct Case {
        const char* name;
        bool report;
        bool onSeverityPane;
        bool shown;
    } cases[] = {
        {"message pane with the idle text", false, false, false},
        {"message pane with a report", true, false, true},
        {"severity pane", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.widget.hide();
        // Ends a report left by the row before, since the message pane reacts to a double click
        // only while it shows a report.
        frame_->OnTimer(IDT_STATUS_MESSAGE);
        if (c.report)
            Report("something", 2);
        QWidget* target = c.onSeverityPane ? static_cast<QWidget*>(Bar().SeverityLabel()) : Bar().MessageTextLabel();
        QTest::mouseDClick(target, Qt::LeftButton);
        DrainEvents();
        EXPECT_EQ(log.IsShown(), c.shown);
    }
    frame_->SetMessageLogWindow(nullptr);
}

// A payload that counts its living copies.
struct Counted {
    // Atomic because the worker creates payloads while the test's thread reads the count and
    // drains the queue.
    static std::atomic<int> alive;
    Counted() { ++alive; }
    Counted(const Counted&) { ++alive; }
    // A moved-from object still runs its destructor, so a move must count as one more; otherwise
    // the total would fall below zero.
    Counted(Counted&&) noexcept { ++alive; }
    ~Counted() { --alive; }
};
std::atomic<int> Counted::alive{0};

TEST_F(StatusTest, ReportsPostedByAWorkerWhileTheFrameGoesNeitherCrashNorLeak)
{
    // Keeps the target usable after the frame is gone: the worker goes on posting to it, and its
    // state is read at the end.
    const MessageTargetPtr target = frame_->Target();
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    std::thread worker([&] {
        while (!stop.load()) {
            if (!target->Post(UWM_LOG_MESSAGE, 0, 2, MessagePayload::Of(std::string("from the worker"))))
                ++refused;
            // Sends a counted object in place of a string, so payloads left in the queue or
            // refused by a closed target show up in the count if they are not destroyed.
            target->Post(UWM_LOG_MESSAGE, 0, 2, MessagePayload::Of(Counted{}));
            // Paced: an unpaced flood grows the queue faster than one drain
            // delivers it, and on a loaded machine never lets the test end.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    });
    // Nothing is drained during this wait, so payloads pile up and the drain and teardown below
    // start with a filled queue.
    while (Counted::alive.load() < 50)
        std::this_thread::yield();
    DrainEvents();
    frame_.reset(); // while the worker keeps posting
    // Ten refused posts show that the worker really met a closed target before it is told to stop.
    while (refused.load() < 10)
        std::this_thread::yield();
    stop.store(true);
    // After the join no new payload can appear, so the count read after the last drain is final.
    // The worker also uses locals of this test by reference and must end before them.
    worker.join();
    DrainEvents();
    EXPECT_EQ(Counted::alive.load(), 0);
    EXPECT_FALSE(target->IsOpen());
}

} // namespace
