// The shared view menu as actions with their command ids and states from
// the active view; F1 opens the view's help page; a change of the system
// clock rebuilds the title.

#include "view_base_support.h"

#include "app/core/AppMessages.h"
#include "views/framework/ViewMenu.h"

#include <QKeyEvent>
#include <QPointer>
#include <QTest>

namespace viewtest {
namespace {

// Each test runs with the menu loaded on top of a ready ViewFixture. TearDown undoes this in
// reverse, so the menu is freed while what the base fixture set up is still there.
class ViewMenu : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        LoadViewMenu();
    }
    void TearDown() override
    {
        FreeViewMenu();
        ViewFixture::TearDown();
    }
};

TEST_F(ViewMenu, ActionsFollowTheView)
{
    // SetUp has already loaded the menu, so this is the second call; had it added the actions
    // again, the size check below would find more than the 15 listed commands.
    LoadViewMenu(); // twice is once
    ASSERT_NE(GetViewMenu(), nullptr);
    const int commands[] = {kViewCommandPause,          kViewCommandZero,           kViewCommandAddSecond,
                            kViewCommandAddMinute,      kViewCommandAddHour,        kViewCommandAddDay,
                            kViewCommandSubtractSecond, kViewCommandSubtractMinute, kViewCommandSubtractHour,
                            kViewCommandSubtractDay,    kViewCommandNormalSpeed,    kViewCommandAccelerate,
                            kViewCommandDecelerate,     kViewCommandTopLevel,       kViewCommandClose};
    // The equal count rules out extra actions, and the lookups in the loop rule out missing ones.
    EXPECT_EQ(GetViewActions().size(), std::size(commands));
    for (int command : commands) {
        QAction* action = GetViewAction(command);
        ASSERT_NE(action, nullptr) << command;
        EXPECT_TRUE(action->shortcut().isEmpty()) << "the view handles its keys itself";
    }
    EXPECT_EQ(GetViewAction(kViewCommandPause)->text(), QStringLiteral("&Pause\t(P)"));

    // With no active view the actions stay in place, but Pause is disabled.
    UpdateViewMenu(nullptr);
    EXPECT_FALSE(GetViewAction(kViewCommandPause)->isEnabled());

    CountingView* view = MakeView();
    // A negative index means time runs backwards, so at -1 a step up slows the reverse run and the
    // Accelerate action is relabelled to say so.
    view->SetSpeedIndex(-1);
    view->SetPaused(true, 2451545.0);
    UpdateViewMenu(view);
    EXPECT_TRUE(GetViewAction(kViewCommandPause)->isChecked());
    EXPECT_TRUE(GetViewAction(kViewCommandNormalSpeed)->isEnabled());
    EXPECT_EQ(GetViewAction(kViewCommandAccelerate)->text(), QStringLiteral("Decelerate reverse\t(SHIFT+A)"));
    EXPECT_FALSE(GetViewAction(kViewCommandTopLevel)->isChecked()) << "an MDI child";
    EXPECT_TRUE(GetViewAction(kViewCommandClose)->isEnabled());

    // At 14 there is no faster step, so Accelerate is disabled, while Decelerate now names the
    // forward direction.
    view->SetSpeedIndex(14);
    view->SetPaused(false);
    UpdateViewMenu(view);
    EXPECT_FALSE(GetViewAction(kViewCommandAccelerate)->isEnabled());
    EXPECT_FALSE(GetViewAction(kViewCommandPause)->isChecked());
    EXPECT_EQ(GetViewAction(kViewCommandDecelerate)->text(), QStringLiteral("Decelerate forward\t(CTRL+SHIFT+A)"));
}

TEST_F(ViewMenu, HelpPageAndTimeChange)
{
    CountingView* view = MakeView();
    ASSERT_TRUE(PumpUntil([&] { return view->results == 1; }));
    view->SetHelpTopic(QStringLiteral("ViewsPasses.htm"));
    QTest::keyClick(view, Qt::Key_F1);
    ASSERT_EQ(services_.helpPages.size(), 1u);
    EXPECT_EQ(services_.helpPages[0], QStringLiteral("ViewsPasses.htm"));

    // The title follows the view's date; a clock change rebuilds it.
    QWidget* frame = FrameOf(view)->FrameWidget();
    EXPECT_TRUE(PumpUntil([&] { return frame->windowTitle().startsWith(QStringLiteral("View: [")); }))
        << frame->windowTitle().toStdString();
    // The marker makes the rebuild visible: a rebuilt title could read the same as the one before
    // it, and the wait could not tell them apart.
    frame->setWindowTitle(QStringLiteral("stale"));
    view->Target()->Post(UWM_TIME_CHANGED);
    EXPECT_TRUE(PumpUntil([&] { return frame->windowTitle() != QStringLiteral("stale"); }));
    EXPECT_TRUE(frame->windowTitle().endsWith(QStringLiteral(" UTC]"))) << frame->windowTitle().toStdString();
}

TEST_F(ViewMenu, TopLevelKeyMovesTheViewToAFloatingFrame)
{
    CountingView* view = MakeView();
    ASSERT_FALSE(FrameOf(view)->IsFloating());
    // Both presses go in before the queue is drained, and one toggle is expected: the second press
    // must not send the view back to its child frame.
    QTest::keyClick(view, Qt::Key_T);
    QTest::keyClick(view, Qt::Key_T);
    Drain();
    EXPECT_EQ(services_.toggles, 1);
    // The frame is looked up afresh because the move gives the view a different one.
    ASSERT_NE(FrameOf(view), nullptr);
    EXPECT_TRUE(FrameOf(view)->IsFloating());
    bool enabled = false;
    bool checked = false;
    ASSERT_TRUE(view->UpdateCommand(kViewCommandTopLevel, enabled, checked));
    EXPECT_TRUE(checked);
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
    // The flag has to be set before placing, as it decides that the new frame floats.
    view->SetTopLevel(true);
    ASSERT_TRUE(ViewBase::PlaceViewInFrame(view));
    Drain();
    ASSERT_NE(FrameOf(view), nullptr);
    EXPECT_TRUE(FrameOf(view)->IsFloating());
    EXPECT_TRUE(view->HasWorkerThread());

    services_.workspace = nullptr; // no frame can be made
    // A failed placement destroys the view, so a caller must not touch it after false. QPointer
    // turns null when its object is deleted, which lets the test see this without reading freed
    // memory.
    QPointer<CountingView> orphan = new CountingView();
    EXPECT_FALSE(ViewBase::PlaceViewInFrame(orphan));
    EXPECT_TRUE(orphan.isNull());
    // Only the service's pointer was cleared; the fixture still holds the workspace.
    services_.workspace = workspace_.get();
}

} // namespace
} // namespace viewtest
