// The shared view menu as actions with their command ids and states from
// the active view; F1 opens the view's help page; a change of the system
// clock rebuilds the title.

#include "view_base_support.h"

#include "ui/AppMessages.h"
#include "views/framework/time/ViewMenu.h"

#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>

namespace viewtest {
namespace {

// Checks how the one shared set of view actions, their menus and their keys work with live views
// sitting in frames. UpdateViewMenu copies a view's command states into the shared actions, and
// opening a frame's Time menu does the same for that frame's view. A chosen action goes the other
// way, through the frame and back to the view, which changes its speed or pause or closes. Much of
// this work is posted, so the tests pump messages before they look at the result. Placement covers
// how a view gets its frame, or is dropped when there is none.
class ViewMenu : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        LoadViewMenu();
    }
    // Undoes SetUp in reverse order: the shared menu is freed while the base fixture is still up.
    void TearDown() override
    {
        FreeViewMenu();
        ViewFixture::TearDown();
    }
};

TEST_F(ViewMenu, ActionsFollowTheView)
{
    LoadViewMenu(); // twice is once
    ASSERT_NE(GetViewMenu(), nullptr);
    using namespace command_id;
    const int commands[] = {kTimePause, kTimeZero, kTimeAddSecond, kTimeAddMinute, kTimeAddHour,
                            kTimeAddDay, kTimeSubtractSecond, kTimeSubtractMinute, kTimeSubtractHour,
                            kTimeSubtractDay, kTimeNormalSpeed, kTimeAccelerate, kTimeDecelerate, kTopLevel,
                            kCloseView};
    // The list holds 15 commands, so a second load that added its actions again would show here as
    // 30.
    EXPECT_EQ(GetViewActions().size(), std::size(commands));
    for (int command : commands) {
        QAction* action = GetViewAction(command);
        ASSERT_NE(action, nullptr) << command;
        EXPECT_TRUE(action->shortcut().isEmpty()) << "the view handles its keys itself";
    }
    // Qt shows the text after the tab in the menu's shortcut column without binding a key, which
    // is how the action can name P and still have no shortcut of its own.
    EXPECT_EQ(GetViewAction(command_id::kTimePause)->text(), QStringLiteral("&Pause\t(P)"));

    // With no view to ask, the actions are disabled rather than left in the state of the last
    // view.
    UpdateViewMenu(nullptr);
    EXPECT_FALSE(GetViewAction(command_id::kTimePause)->isEnabled());

    CountingView* view = MakeView();
    // Index -1 is the first reverse speed. One step up from it leads to 0, so the accelerate
    // command is worded as slowing the reverse run, and normal speed is offered because the speed
    // is not 0.
    view->Time().SetSpeedIndex(-1);
    view->Time().SetPaused(true, 2451545.0);
    UpdateViewMenu(view);
    EXPECT_TRUE(GetViewAction(command_id::kTimePause)->isChecked());
    EXPECT_TRUE(GetViewAction(command_id::kTimeNormalSpeed)->isEnabled());
    EXPECT_EQ(GetViewAction(command_id::kTimeAccelerate)->text(), QStringLiteral("Decelerate reverse\t(SHIFT+A)"));
    EXPECT_FALSE(GetViewAction(command_id::kTopLevel)->isChecked()) << "an MDI child";
    EXPECT_TRUE(GetViewAction(command_id::kCloseView)->isEnabled());

    // 14 is the top speed: there is no step up left, so accelerate is disabled, while a step down
    // still runs forward and is worded that way.
    view->Time().SetSpeedIndex(14);
    view->Time().SetPaused(false);
    UpdateViewMenu(view);
    EXPECT_FALSE(GetViewAction(command_id::kTimeAccelerate)->isEnabled());
    EXPECT_FALSE(GetViewAction(command_id::kTimePause)->isChecked());
    EXPECT_EQ(GetViewAction(command_id::kTimeDecelerate)->text(), QStringLiteral("Decelerate forward\t(CTRL+SHIFT+A)"));
}

TEST_F(ViewMenu, HelpPageAndTimeChange)
{
    CountingView* view = MakeView();
    // The first calculation has to finish before the key is sent.
    ASSERT_TRUE(PumpUntil([&] { return view->results == 1; }));
    view->SetHelpTopic(QStringLiteral("ViewsPasses.htm"));
    QTest::keyClick(view, Qt::Key_F1);
    ASSERT_EQ(services_.helpPages.size(), 1u);
    EXPECT_EQ(services_.helpPages[0], QStringLiteral("ViewsPasses.htm"));

    // The title follows the view's date; a clock change rebuilds it.
    QWidget* frame = FrameOf(view)->FrameWidget();
    EXPECT_TRUE(PumpUntil([&] { return frame->windowTitle().startsWith(QStringLiteral("View: [")); }))
        << frame->windowTitle().toStdString();
    // The marker makes a rebuild visible even if the new title has the same text as the old one.
    frame->setWindowTitle(QStringLiteral("stale"));
    view->HandOver().Target()->Post(UWM_TIME_CHANGED);
    EXPECT_TRUE(PumpUntil([&] { return frame->windowTitle() != QStringLiteral("stale"); }));
    // Nothing follows the bracket because this view is neither paused nor running at a changed
    // speed.
    EXPECT_TRUE(frame->windowTitle().endsWith(QStringLiteral(" UTC]"))) << frame->windowTitle().toStdString();
}

TEST_F(ViewMenu, TopLevelKeyMovesTheViewToAFloatingFrame)
{
    CountingView* view = MakeView();
    ASSERT_FALSE(FrameOf(view)->IsFloating());
    QTest::keyClick(view, Qt::Key_T);
    // The second press must be ignored, since a second toggle would put the view back into an MDI
    // frame.
    QTest::keyClick(view, Qt::Key_T);
    Drain();
    EXPECT_EQ(services_.toggles, 1);
    // The frame is looked up again after the move instead of being kept from before it.
    ASSERT_NE(FrameOf(view), nullptr);
    EXPECT_TRUE(FrameOf(view)->IsFloating());
    bool enabled = false;
    bool checked = false;
    ASSERT_TRUE(view->UpdateCommand(command_id::kTopLevel, enabled, checked));
    EXPECT_TRUE(checked);
}

// The commands of a frame's Time menu, in menu order.
std::vector<int> Commands(const QMenu* menu)
{
    std::vector<int> commands;
    // The command id is read from the action's data. Separators are skipped because without data
    // they would come out as command 0.
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            commands.push_back(action->data().toInt());
    return commands;
}

TEST_F(ViewMenu, EachFrameShowsTheSharedMenuAndRoutesItToItsView)
{
    struct Case {
        const char* name;
        bool topLevel;
    } cases[] = {{"MDI frame, in its system menu", false}, {"floating frame, in its menu bar", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingView* view = MakeView(c.topLevel);
        ASSERT_TRUE(PumpUntil([&] { return view->results >= 1; }));
        ViewFrame* frame = FrameOf(view);
        ASSERT_NE(frame, nullptr);
        QMenu* time = frame->TimeMenu();
        ASSERT_NE(time, nullptr);
        // The menu that opens the Time popup: the system menu, or the menu bar's entry.
        if (auto* mdi = qobject_cast<QMdiSubWindow*>(frame->FrameWidget())) {
            ASSERT_NE(mdi->systemMenu(), nullptr);
            // Emitting the signal stands for opening the menu, so the frame updates it without a
            // popup on screen. The system menu comes before the Time menu, as when a user opens
            // them.
            emit mdi->systemMenu()->aboutToShow();
            EXPECT_TRUE(mdi->systemMenu()->actions().contains(GetViewAction(command_id::kTopLevel)));
        }
        emit time->aboutToShow();
        std::vector<int> expected;
        for (const QAction* action : GetViewTimeMenu()->actions())
            if (!action->isSeparator())
                expected.push_back(action->data().toInt());
        // The lists are compared after the menu was announced, so its entries may be filled in as
        // late as that.
        EXPECT_EQ(Commands(time), expected);
        EXPECT_TRUE(GetViewAction(command_id::kTimePause)->isEnabled());
        EXPECT_FALSE(GetViewAction(command_id::kTimeNormalSpeed)->isEnabled()) << "speed 0 already";

        // A chosen action reaches the view; other actions are not the view's.
        QMenu* chooser = time;
        if (auto* mdi = qobject_cast<QMdiSubWindow*>(frame->FrameWidget()))
            chooser = mdi->systemMenu(); // the popup's choices reach it
        emit chooser->triggered(GetViewAction(command_id::kTimeAccelerate));
        EXPECT_EQ(view->Time().SpeedIndex(), 1);
        emit chooser->triggered(GetViewAction(command_id::kTimePause));
        EXPECT_TRUE(view->Time().IsPaused());
        QAction other(QStringLiteral("other"));
        // This action carries Pause's command id but is not one of the shared actions. Were it
        // matched by id, Pause would run a second time and the view would no longer be paused.
        other.setData(command_id::kTimePause);
        EXPECT_FALSE(frame->RunViewAction(&other));
        EXPECT_TRUE(view->Time().IsPaused());

        // The states are read again on the next opening: Pause is now checked, and normal speed is
        // available because the speed is 1.
        emit time->aboutToShow();
        EXPECT_TRUE(GetViewAction(command_id::kTimePause)->isChecked());
        EXPECT_TRUE(GetViewAction(command_id::kTimeNormalSpeed)->isEnabled());

        // The window may be destroyed only after messages have run, so a guarded pointer is
        // watched until it turns null.
        QPointer<QWidget> window = frame->FrameWidget();
        emit chooser->triggered(GetViewAction(command_id::kCloseView));
        EXPECT_TRUE(PumpUntil([&] { return window.isNull(); }));
    }
}

TEST_F(ViewMenu, F1ReachesTheViewPastTheMainWindowsHelpShortcut)
{
    // The main window's Help Topics on F1, as the program has it.
    QAction helpTopics(QStringLiteral("Help Topics"));
    helpTopics.setShortcut(QKeySequence::HelpContents);
    int topics = 0;
    QObject::connect(&helpTopics, &QAction::triggered, [&topics] { ++topics; });
    window_->addAction(&helpTopics);
    // Qt runs a window's shortcuts only while that window is active, so without this wait the Help
    // Topics count could stay 0 for the wrong reason.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));

    CountingView* view = MakeView();
    view->setFocus();
    Drain();
    struct Case {
        // The counts add up over the cases: a topic opens a page and leaves the shortcut silent,
        // the middle case leaves the pages at 1 and lets Help Topics run once, and the last topic
        // takes F1 back.
        const char* topic;
        size_t pages; // help pages the view opened so far
        int topics;   // Help Topics so far
    } cases[] = {{"ViewsPasses.htm", 1, 0}, {"", 1, 1}, {"ViewsListing.htm", 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic);
        view->SetHelpTopic(QString::fromUtf8(c.topic));
        QTest::keyClick(view, Qt::Key_F1);
        EXPECT_EQ(services_.helpPages.size(), c.pages);
        EXPECT_EQ(topics, c.topics);
    }
    EXPECT_EQ(services_.helpPages.back(), QStringLiteral("ViewsListing.htm"));
    window_->removeAction(&helpTopics);
}

TEST_F(ViewMenu, TheFrameTellsTheViewWhileItIsMovedOrSized)
{
    CountingView* view = MakeView();
    auto* frame = qobject_cast<QMdiSubWindow*>(FrameOf(view)->FrameWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(view->IsInSizeMove());
    // A press on the caption starts the move loop, the release ends it.
    const QPoint caption(frame->width() / 2, 5);
    QTest::mousePress(frame, Qt::LeftButton, Qt::NoModifier, caption);
    EXPECT_TRUE(view->IsInSizeMove());
    QTest::mouseRelease(frame, Qt::LeftButton, Qt::NoModifier, caption);
    EXPECT_FALSE(view->IsInSizeMove());
}

} // namespace
} // namespace viewtest

namespace viewtest {
namespace {

class Placement : public ViewFixture {};

TEST_F(Placement, PlaceViewInFrameUsesTheShellOrDropsTheView)
{
    EXPECT_FALSE(ViewBase::PlaceViewInFrame(nullptr));
    auto* view = new CountingView();
    view->SetTopLevel(true);
    ASSERT_TRUE(ViewBase::PlaceViewInFrame(view));
    Drain();
    ASSERT_NE(FrameOf(view), nullptr);
    EXPECT_TRUE(FrameOf(view)->IsFloating());
    EXPECT_TRUE(view->HandOver().Worker().IsStarted());

    services_.workspace = nullptr; // no frame can be made
    // A failed placement destroys the view, so the caller must not touch or delete it afterwards.
    // The guarded pointer lets the test see that.
    QPointer<CountingView> orphan = new CountingView();
    EXPECT_FALSE(ViewBase::PlaceViewInFrame(orphan));
    EXPECT_TRUE(orphan.isNull());
    // The fixture's workspace goes back in before tear-down runs.
    services_.workspace = workspace_.get();
}

} // namespace
} // namespace viewtest
