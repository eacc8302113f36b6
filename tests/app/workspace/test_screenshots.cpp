// Pictures of the Messages window and of the workspace with view frames, for
// a person to look at: written only when SKYVANE_SCREENSHOT_DIR names a
// folder (run under xvfb-run with QT_QPA_PLATFORM=xcb).

#include "workspace_test_support.h"

#include "app/workspace/MessagesDlg.h"
#include "model/core/ProfileStore.h"
#include "views/framework/time/ViewMenu.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabBar>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

// Adds nothing to the workspace fixture; it gives the picture tests a suite name of their own, by
// which they can be selected.
class ScreenshotTest : public wstest::WorkspaceFixture {};

TEST_F(ScreenshotTest, MessagesWindowAndViewFrames)
{
    const char* folder = std::getenv("SKYVANE_SCREENSHOT_DIR");
    if (!folder)
        GTEST_SKIP() << "SKYVANE_SCREENSHOT_DIR not set";
    // Declared before the dialog, which is given a reference to it, so it is destroyed after the
    // dialog.
    MemoryProfileStore profile;
    MessagesDlg log(profile, nullptr);
    // A fixed UTC time keeps the lines the same from run to run: they span 14:03:07 to 14:04:07.
    const QDateTime now(QDate(2024, 5, 17), QTime(14, 3, 7), Qt::UTC);
    log.AddLine(MessageSeverity::Information, now, "Skyvane started.");
    log.AddLine(MessageSeverity::Information, now.addSecs(2), "Updating GP data for 'Space Stations'...");
    log.AddLine(MessageSeverity::Warning, now.addSecs(5), "The GP data are already being updated.");
    log.AddLine(MessageSeverity::Error, now.addSecs(9), "The Skyvane file '/home/user/orbits.skv' could not be saved: Permission denied.");
    log.AddLine(MessageSeverity::SpaceWeather, now.addSecs(60), "Geomagnetic storm watch: Kp 7 expected.");
    log.resize(680, 300);
    log.show();
    wstest::Drain();
    // save() returns false when the file cannot be written, so a folder that does not exist fails
    // the test here.
    EXPECT_TRUE(log.grab().save(QString(folder) + "/messages.png"));

    window_->resize(900, 600);
    // This frame covers x 20 to 440 and y 20 to 320, and the second starts at 300, 200, so the
    // picture shows two overlapping frames.
    wstest::TestView* passes = MakeView("Passes", false, QRect(20, 20, 420, 300));
    auto* tabs = new QTabBar(passes);
    tabs->addTab("ISS (ZARYA)");
    tabs->addTab("Home");
    auto* layout = new QVBoxLayout(passes);
    layout->addWidget(tabs);
    // The stretch of 1 gives the label the height that the tab bar leaves over.
    layout->addWidget(new QLabel("Passes of ISS (ZARYA) over Home", passes), 1);
    MakeView("Listing", false, QRect(300, 200, 420, 300));
    wstest::Drain();
    EXPECT_TRUE(window_->grab().save(QString(folder) + "/workspace.png"));
}

TEST_F(ScreenshotTest, TheSharedViewMenuInBothFrameKinds)
{
    const char* folder = std::getenv("SKYVANE_SCREENSHOT_DIR");
    if (!folder)
        GTEST_SKIP() << "SKYVANE_SCREENSHOT_DIR not set";
    // Loaded before the views and their frames are made, and freed at the end once both menus are
    // hidden.
    LoadViewMenu();
    window_->resize(900, 600);
    wstest::TestView* mdi = MakeView("Passes", false, QRect(20, 20, 420, 300));
    wstest::TestView* floating = MakeView("Tracking", true, QRect(200, 150, 420, 300));
    ASSERT_TRUE(mdi && floating);
    wstest::Drain();

    // Only an MDI view has a QMdiSubWindow as its frame, so a null cast means that the view got
    // the wrong kind of frame.
    auto* child = qobject_cast<QMdiSubWindow*>(FrameOf(mdi)->FrameWidget());
    ASSERT_NE(child, nullptr);
    QMenu* system = child->systemMenu();
    // popup() returns at once, where exec() would block until the menu closed. The events are then
    // delivered so that the menu is on screen when it is grabbed.
    system->popup(child->mapToGlobal(QPoint(4, 24)));
    wstest::Drain();
    EXPECT_TRUE(system->grab().save(QString(folder) + "/view_system_menu.png"));
    system->hide();

    QWidget* frame = FrameOf(floating)->FrameWidget();
    frame->raise();
    EXPECT_TRUE(frame->grab().save(QString(folder) + "/view_floating_frame.png"));
    // The floating frame offers its time menu directly, so no system menu is opened for it.
    QMenu* time = FrameOf(floating)->TimeMenu();
    time->popup(frame->mapToGlobal(QPoint(40, 24)));
    wstest::Drain();
    EXPECT_TRUE(time->grab().save(QString(folder) + "/view_time_menu.png"));
    time->hide();
    FreeViewMenu();
}

} // namespace
