// First placement, full screen, and the close: the save question, what is
// written, and a close during an element-set update against a slow server.

#include "ui/QtProfileStore.h"
#include "ui/CommandIds.h"
#include "app/frame/StatusBar.h"
#include "fake_server.h"
#include "frame_test_support.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

namespace {

using apptest::DrainEvents;
using frametest::FrameFixture;
using frametest::TestView;

// Adds nothing to the fixture. The tests on this suite set no prompts, so a test that closes the
// frame has to arrange that no save question comes up.
class FramePlacementTest : public FrameFixture {};

TEST_F(FramePlacementTest, AFirstStartLeavesAnEighthOfTheScreenAndShowsEveryBar)
{
    frame_->show();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int w = screen.width(), h = screen.height();
    // The two-point QRect constructor takes the bottom right corner as inclusive, hence the -1. On
    // an 800 x 600 screen the margins are 100 and 75, so the corners are (100, 75) and (699, 524)
    // and the window is 600 x 450. The divisions are integer ones, so the margins round down.
    EXPECT_EQ(frame_->geometry(), QRect(QPoint(w / 8, h / 8), QPoint(w - w / 8 - 1, h - h / 8 - 1)));
    EXPECT_TRUE(frame_->ToolBar()->isVisible());
    EXPECT_TRUE(frame_->GetStatusBar()->isVisible());
    EXPECT_TRUE(frame_->SatelliteListBar()->isVisible());
    EXPECT_TRUE(frame_->ObserverListBar()->isVisible());
    EXPECT_TRUE(frame_->Borders());
}

TEST_F(FramePlacementTest, TheStoredPlacementAndBarsComeBack)
{
    // A showCommand of 3 is expected to give a maximised window, 1 a normal one at the stored
    // rectangle. The bar columns are 1 for shown and 0 for hidden, and the rows mix them so that
    // one bar's setting cannot pass for another's.
    struct Case {
        int showCommand;
        int barStatus, barTool, barSatellites, barObservers;
    } cases[] = {{3, 1, 1, 1, 1}, {1, 0, 1, 0, 1}, {1, 1, 0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showCommand);
        ProfileStore& profile = app_->Profile();
        // The profile is filled before the frame is made, because the new frame takes its
        // placement and bars from these values.
        profile.WriteInt("FRAME", "SHOWCMD", c.showCommand);
        profile.WriteInt("FRAME", "NORMAL_LEFT", 40);
        profile.WriteInt("FRAME", "NORMAL_TOP", 30);
        profile.WriteInt("FRAME", "NORMAL_RIGHT", 640);
        profile.WriteInt("FRAME", "NORMAL_BOTTOM", 430);
        profile.WriteInt("FRAME", "BAR_STATUS", c.barStatus);
        profile.WriteInt("FRAME", "BAR_TOOL", c.barTool);
        profile.WriteInt("FRAME", "BAR_SATELLITES", c.barSatellites);
        profile.WriteInt("FRAME", "BAR_OBSERVERS", c.barObservers);
        // The new frame is constructed before the assignment deletes the old one, so for a moment
        // two frames exist on the same application object.
        frame_ = std::make_unique<CMainFrame>(*app_);
        ASSERT_TRUE(frame_->LoadFrame());
        frame_->show();
        DrainEvents();
        EXPECT_EQ(frame_->isMaximized(), c.showCommand == 3);
        if (c.showCommand == 1) {
            // The stored right and bottom lie one past the window's last pixel: 640 - 40 gives the
            // width 600 and 430 - 30 the height 400.
            EXPECT_EQ(frame_->geometry(), QRect(40, 30, 600, 400));
        }
        EXPECT_EQ(frame_->GetStatusBar()->isVisible(), c.barStatus == 1);
        EXPECT_EQ(frame_->ToolBar()->isVisible(), c.barTool == 1);
        EXPECT_EQ(frame_->SatelliteListBar()->isVisible(), c.barSatellites == 1);
        EXPECT_EQ(frame_->ObserverListBar()->isVisible(), c.barObservers == 1);
    }
}

TEST_F(FramePlacementTest, FullScreenAndBackRestoresTheExactGeometryListBarsStayHidden)
{
    frame_->show();
    frame_->setGeometry(QRect(57, 43, 611, 389));
    DrainEvents();
    // Read back after the events have run, so the later comparison is with the geometry the window
    // really had and not with the one asked for.
    const QRect before = frame_->geometry();
    ASSERT_TRUE(frame_->ExecuteCommand(command_id::kFullScreen));
    DrainEvents();
    EXPECT_TRUE(frame_->IsFullScreenMode());
    EXPECT_TRUE(frame_->isFullScreen());
    EXPECT_FALSE(frame_->ToolBar()->isVisible());
    EXPECT_FALSE(frame_->GetStatusBar()->isVisible());
    EXPECT_FALSE(frame_->menuBar()->isVisible());
    EXPECT_FALSE(frame_->SatelliteListBar()->isVisible());
    // Brings the actions' enabled and checked states up to date before they are read.
    frame_->UpdateCommands();
    EXPECT_FALSE(frame_->Action(command_id::kToolBar)->isEnabled()) << "bar toggles are off in full screen";
    EXPECT_TRUE(frame_->Action(command_id::kFullScreen)->isChecked());

    frame_->SetFullScreenMode(false);
    DrainEvents();
    EXPECT_FALSE(frame_->isFullScreen());
    EXPECT_EQ(frame_->geometry(), before);
    EXPECT_TRUE(frame_->ToolBar()->isVisible());
    EXPECT_TRUE(frame_->GetStatusBar()->isVisible());
    EXPECT_TRUE(frame_->menuBar()->isVisible());
    // The way back is not symmetrical: tool bar, status bar and menu bar return, but both list
    // bars stay hidden, and the frame's own record of the satellite bar says hidden too.
    EXPECT_FALSE(frame_->SatelliteListBar()->isVisible());
    EXPECT_FALSE(frame_->ObserverListBar()->isVisible());
    EXPECT_FALSE(frame_->IsSatelliteBarShown());
}

TEST_F(FramePlacementTest, EscapeLeavesFullScreen)
{
    frame_->show();
    frame_->activateWindow();
    frame_->SetFullScreenMode(true);
    DrainEvents();
    ASSERT_TRUE(frame_->IsFullScreenMode());
    QTest::keyClick(frame_.get(), Qt::Key_Escape);
    DrainEvents();
    EXPECT_FALSE(frame_->IsFullScreenMode());
    EXPECT_FALSE(frame_->isFullScreen());
}

// Full screen hides the menu bar; the keys of its commands still work.
TEST_F(FramePlacementTest, InFullScreenTheCommandsKeysStillWork)
{
    frame_->show();
    frame_->activateWindow();
    // Qt matches window shortcuts against the active window, so the frame has to be the active one
    // before keys are sent to it.
    QApplication::setActiveWindow(frame_.get());
    // Every command with a key is carried by the window itself, not only by
    // the hidden menu bar.
    for (const int id : {command_id::kFullScreen, command_id::kExit, command_id::kOpen, command_id::kViewProperties,
                         command_id::kClose, command_id::kCascade}) {
        QAction* command = frame_->Action(id);
        ASSERT_NE(command, nullptr) << id;
        ASSERT_FALSE(command->shortcut().isEmpty()) << id;
        // Qt finds a shortcut through the widgets that carry its action. With the action added to
        // the window as well, the key does not depend on the menu bar being visible.
        EXPECT_TRUE(frame_->actions().contains(command)) << id;
    }
    // Checks the items directly in each top-level menu. An entry that opens a submenu is passed
    // over, and the walk does not go down into it.
    for (QAction* action : frame_->menuBar()->actions())
        if (QMenu* menu = action->menu())
            for (QAction* item : menu->actions())
                if (!item->menu() && !item->shortcut().isEmpty()) {
                    EXPECT_TRUE(frame_->actions().contains(item)) << item->text().toStdString();
                }

    struct Case {
        const char* what;
        QKeySequence key;
        std::function<bool()> done;
    };
    AddMdi(QStringLiteral("a"));
    DrainEvents();
    // The full screen key is taken from the action, so it follows a changed shortcut; Alt+Return
    // is written out, so changing that shortcut means changing this row.
    const Case cases[] = {
        {"view properties", QKeySequence(QStringLiteral("Alt+Return")),
         [this] { return frame_->IsViewPropertiesVisible(); }},
        {"leave full screen", frame_->Action(command_id::kFullScreen)->shortcut(),
         [this] { return !frame_->IsFullScreenMode(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Entered anew for each case, so a case does not depend on the mode the one before it left
        // behind.
        frame_->SetFullScreenMode(true);
        DrainEvents();
        ASSERT_TRUE(frame_->IsFullScreenMode());
        // Without this check a key could work through a visible menu bar and the case would prove
        // nothing.
        ASSERT_FALSE(frame_->menuBar()->isVisible());
        // A disabled action ignores its shortcut, so the states are refreshed for full screen
        // before the key is sent.
        frame_->UpdateCommands();
        QTest::keySequence(frame_.get(), c.key);
        DrainEvents();
        EXPECT_TRUE(c.done());
    }
    // Quit, last: the frame closes from full screen.
    frame_->SetFullScreenMode(true);
    DrainEvents();
    // With its views gone the frame closes without the save question, even if adding the view
    // marked the document as modified. The list is returned by value, so closing windows does not
    // disturb the loop.
    for (QMdiSubWindow* window : frame_->MdiArea()->subWindowList())
        window->close();
    DrainEvents();
    QTest::keySequence(frame_.get(), frame_->Action(command_id::kExit)->shortcut());
    DrainEvents();
    EXPECT_FALSE(frame_->isVisible());
}

// A window's native window made again, as Qt does when the first view drawn
// through the GPU (a web map, a globe) opens in it. The new native window
// comes without the maximised state: the window manager reports it normal.
struct NativeWindowRenewal : QWidget {
    static void Renew(QWidget& window)
    {
        // QWidget's destroy and create are protected. A derived class may name them through
        // itself, and the resulting pointers are of type member of QWidget, so they can be called
        // on a window that is not a NativeWindowRenewal. The explicit pointer types must match the
        // full parameter lists, as default arguments do not count here.
        void (QWidget::*destroyNative)(bool, bool) = &NativeWindowRenewal::destroy;
        void (QWidget::*createNative)(WId, bool, bool) = &NativeWindowRenewal::create;
        // Hidden first, then destroyed and created, then shown, so that the window comes back on
        // screen with the new native window.
        window.setVisible(false);
        (window.*destroyNative)(true, true);
        (window.*createNative)(0, true, true);
        window.setVisible(true);
        // Clears the maximised bit alone and keeps the other state bits, standing in for the
        // window manager's report.
        window.setWindowState(window.windowState() & ~Qt::WindowMaximized);
    }
};

TEST_F(FramePlacementTest, AMaximisedWindowStaysMaximisedAcrossANewNativeWindowAndIsSavedSo)
{
    CMainFrame* frame = frame_.get();
    frame->show();
    // Set while the window is normal, so this is the rectangle a later restore must return to, and
    // the one the profile must hold after the close.
    frame->setGeometry(QRect(57, 43, 611, 389));
    DrainEvents();
    frame->showMaximized();
    DrainEvents();
    ASSERT_TRUE(frame->isMaximized());

    NativeWindowRenewal::Renew(*frame);
    DrainEvents();
    EXPECT_TRUE(frame->isMaximized());
    // A restore by the user afterwards goes back to the size before.
    frame->showNormal();
    DrainEvents();
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(frame->geometry(), QRect(57, 43, 611, 389));

    // Maximised again, renewed, and closed before anything else: the next
    // start comes back maximised over the same normal size.
    frame->showMaximized();
    DrainEvents();
    NativeWindowRenewal::Renew(*frame);
    // No events are drained between the renewal and this close. The window state has just lost its
    // maximised bit, yet the close must still save the window as maximised.
    ASSERT_TRUE(frame->close());
    ProfileStore& profile = app_->Profile();
    // 3 is the value that brings a maximised window back at the next start. The default of -1
    // makes a key that was never written fail the check.
    EXPECT_EQ(profile.GetInt("FRAME", "SHOWCMD", -1), 3);
    EXPECT_EQ(profile.GetInt("FRAME", "NORMAL_LEFT", -1), 57);
    EXPECT_EQ(profile.GetInt("FRAME", "NORMAL_TOP", -1), 43);
}

TEST_F(FramePlacementTest, ArrangementWithBordersOffLeavesThemOff)
{
    frame_->show();
    AddMdi(QStringLiteral("a"));
    AddMdi(QStringLiteral("b"));
    frame_->SetBorders(false);
    // Each arrangement has to leave both the frame's setting and the subwindows' own flags without
    // borders; checking the setting alone would miss a window that got its frame back.
    for (int id : {command_id::kCascade, command_id::kTileHorizontally, command_id::kTileVertically,
                   command_id::kArrangeIcons}) {
        EXPECT_TRUE(frame_->ExecuteCommand(id)) << id;
        EXPECT_FALSE(frame_->Borders());
        for (QMdiSubWindow* window : frame_->MdiArea()->subWindowList())
            EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint) << id;
    }
    // The loop ended with another arrangement, so the windows are tiled once more before their
    // positions are compared.
    frame_->ExecuteCommand(command_id::kTileVertically);
    const QList<QMdiSubWindow*> windows = frame_->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    EXPECT_EQ(windows[0]->height(), windows[1]->height());
    EXPECT_NE(windows[0]->x(), windows[1]->x()) << "side by side";
}

// Fixture for closes that may ask. The prompts belong to one frame, so a test that replaces frame_
// must call Prepare again after LoadFrame, or its answers and the count in asked_ do not apply to
// the new frame.
class FrameCloseTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        Prepare();
    }
    // Prompts the test answers, and the window shown.
    void Prepare()
    {
        FramePrompts prompts;
        // The answer is read when the question comes, so a test may set answer_ after Prepare. The
        // count tells a close that asked from one that did not, even where both end alike.
        prompts.askSaveChanges = [this](QWidget*) {
            ++asked_;
            return answer_;
        };
        prompts.chooseDocumentPath = [this](QWidget*, bool) { return chosenPath_; };
        frame_->SetPrompts(prompts);
        frame_->show();
    }
    // -7 serves as both the default and the marker: a missing key and one a test has reset to -7
    // both read as not written.
    bool FrameWritten() const { return app_->Profile().GetInt("FRAME", "SHOWCMD", -7) != -7; }

    // Cancel as the default makes an unexpected question stop the close, so a test that expects
    // the frame to go fails.
    QMessageBox::StandardButton answer_ = QMessageBox::Cancel;
    QString chosenPath_;
    int asked_ = 0;
};

TEST_F(FrameCloseTest, AModifiedDocumentWithoutViewsClosesWithoutAsking)
{
    // The modified flag alone does not lead to a question; there must be a view as well. Tests
    // that want the question therefore add one first.
    app_->SetModified();
    EXPECT_TRUE(frame_->close());
    EXPECT_EQ(asked_, 0);
    EXPECT_TRUE(FrameWritten());
}

TEST_F(FrameCloseTest, TheAnswersDecideWhetherTheProgramEnds)
{
    namespace fs = std::filesystem;
    // None: never saved, so a save must ask for a path. Existing: the path is known and its folder
    // is there. Vanished: the path is known but its folder is gone, so the save fails.
    enum class Path { None, Existing, Vanished };
    struct Case {
        const char* name;
        QMessageBox::StandardButton answer;
        Path path;
        bool closes;
        bool written; // the document file exists afterwards
    } cases[] = {
        {"No closes without saving", QMessageBox::No, Path::Existing, true, false},
        {"Cancel keeps it running", QMessageBox::Cancel, Path::Existing, false, false},
        {"Yes with a failing save keeps it running", QMessageBox::Yes, Path::Vanished, false, false},
        {"Yes saves to the document path", QMessageBox::Yes, Path::Existing, true, true},
        {"Yes without a path asks for one", QMessageBox::Yes, Path::None, true, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = folders_.Root() / ("docs" + std::to_string(++round));
        fs::create_directories(folder);
        const QString document = QString::fromStdString((folder / "workspace.skv").string());
        // The rounds share one profile, and a close that went through in an earlier round has left
        // a real value here.
        app_->QtProfile().WriteInt("FRAME", "SHOWCMD", -7); // "not written"
        frame_ = std::make_unique<CMainFrame>(*app_);
        ASSERT_TRUE(frame_->LoadFrame());
        Prepare();
        TestView* view = AddMdi(QStringLiteral("view"));
        view->RunWorker();
        chosenPath_ = document;
        if (c.path != Path::None) {
            // The document gets its path from a first save, whose file then goes.
            ASSERT_TRUE(frame_->SaveDocument(true));
            ASSERT_EQ(frame_->DocumentPath(), document);
            // Removing the whole folder makes the later save fail, while removing just the file
            // leaves a place to write it again. Either way the file is absent before the close, so
            // finding it afterwards proves that the close wrote it.
            if (c.path == Path::Vanished)
                fs::remove_all(folder);
            else
                fs::remove(folder / "workspace.skv");
        }
        // Set after the first save, since a successful save clears the flag.
        app_->SetModified();
        answer_ = c.answer;
        asked_ = 0;

        EXPECT_EQ(frame_->close(), c.closes);
        // One question in each case, also where the save fails: the frame stays open and does not
        // ask again.
        EXPECT_EQ(asked_, 1);
        EXPECT_EQ(fs::exists(folder / "workspace.skv"), c.written);
        EXPECT_EQ(FrameWritten(), c.closes) << "nothing is written when the close stops";
        EXPECT_EQ(frame_->isVisible(), !c.closes);
        EXPECT_EQ(frame_->MdiViews().size(), c.closes ? 0u : 1u) << "views go only with the frame";
        // The flag is cleared only by a Yes whose save worked. After No the frame closes with the
        // flag still set; after Cancel, or Yes with the folder gone, closes is false and it stays
        // set as well.
        EXPECT_EQ(app_->IsModified(), !(c.closes && c.answer == QMessageBox::Yes));
    }
}

TEST_F(FrameCloseTest, TheCloseWritesPlacementBarsAndClockAndTheNextFrameRestoresThem)
{
    frame_->setGeometry(QRect(70, 60, 500, 350));
    frame_->SetClockInterval(250);
    frame_->ExecuteCommand(command_id::kStatusBar); // hidden
    // The command toggles the observer bar, which is shown at this point, so it is hidden and must
    // be saved as 0.
    frame_->ExecuteCommand(command_id::kObserverGroups);
    TestView* floating = AddFloating(QStringLiteral("floating"));
    floating->RunWorker();
    answer_ = QMessageBox::No; // the new view changed the document
    ASSERT_TRUE(frame_->close());
    EXPECT_TRUE(frame_->FloatingViews().empty()) << "floating views are destroyed by the close";

    const ProfileStore& profile = app_->Profile();
    EXPECT_EQ(profile.GetInt("FRAME", "SHOWCMD", -1), 1);
    EXPECT_EQ(profile.GetInt("FRAME", "NORMAL_LEFT", -1), 70);
    EXPECT_EQ(profile.GetInt("FRAME", "NORMAL_TOP", -1), 60);
    // Left plus width, 70 + 500, and below it top plus height, 60 + 350 = 410. QRect's own right()
    // and bottom() would give 569 and 409.
    EXPECT_EQ(profile.GetInt("FRAME", "NORMAL_RIGHT", -1), 570);
    EXPECT_EQ(profile.GetInt("FRAME", "NORMAL_BOTTOM", -1), 410);
    EXPECT_EQ(profile.GetInt("FRAME", "BAR_STATUS", -1), 0);
    EXPECT_EQ(profile.GetInt("FRAME", "BAR_TOOL", -1), 1);
    EXPECT_EQ(profile.GetInt("FRAME", "BAR_OBSERVERS", -1), 0);
    EXPECT_EQ(profile.GetInt("FRAME", "BAR_SATELLITES", -1), 1);
    EXPECT_EQ(profile.GetInt("FRAME", "BORDERS", -1), 1);
    EXPECT_EQ(profile.GetInt("FRAME", "BARS_SAVED", -1), 1);
    EXPECT_EQ(profile.GetInt("SETTINGS", "UPDATE_RATE_MS", -1), 250);
    EXPECT_TRUE(profile.GetBinary("BARS", "STATE").has_value());

    // This frame shares nothing with the closed one but the application and its profile, so what
    // comes back here was really stored.
    frame_ = std::make_unique<CMainFrame>(*app_);
    ASSERT_TRUE(frame_->LoadFrame());
    frame_->show();
    DrainEvents();
    EXPECT_EQ(frame_->geometry(), QRect(70, 60, 500, 350));
    EXPECT_FALSE(frame_->GetStatusBar()->isVisible());
    EXPECT_FALSE(frame_->ObserverListBar()->isVisible());
    EXPECT_TRUE(frame_->SatelliteListBar()->isVisible());
}

// A list bar floats in a window of its own that refuses to close: the close
// of the main window hides it and ends the program all the same.
TEST_F(FrameCloseTest, TheCloseWithAFloatingBarHidesItAndEndsTheProgram)
{
    int ended = 0;
    frame_->SetEndHandler([&ended] { ++ended; });
    QDockWidget* bar = frame_->SatelliteListBar();
    bar->setFloating(true);
    bar->show();
    DrainEvents();
    // Makes sure the bar is a top-level window of its own; docked, it would vanish with the frame
    // and the test would show nothing.
    ASSERT_TRUE(bar->isWindow() && bar->isVisible());
    ASSERT_TRUE(frame_->close());
    EXPECT_EQ(ended, 1) << "the end handler runs once the close went through";
    EXPECT_FALSE(bar->isVisible()) << "no bar stays on screen";
    EXPECT_TRUE(frame_->HasClosed());
    // A second close of a frame that has already closed must not run the end handler again.
    frame_->close();
    EXPECT_EQ(ended, 1) << "once";

    // A close that the user stops ends nothing.
    int stoppedEnds = 0;
    frame_ = std::make_unique<CMainFrame>(*app_);
    ASSERT_TRUE(frame_->LoadFrame());
    Prepare();
    frame_->SetEndHandler([&stoppedEnds] { ++stoppedEnds; });
    // Without a view the modified document would close unasked, and the Cancel below would never
    // be used.
    AddMdi(QStringLiteral("view"));
    app_->SetModified();
    answer_ = QMessageBox::Cancel;
    EXPECT_FALSE(frame_->close());
    EXPECT_EQ(stoppedEnds, 0);
    EXPECT_FALSE(frame_->HasClosed());
}

// Records the order in which windows are shown.
class ShowOrder : public QObject {
public:
    // Installed on the application, so it sees the events of its widgets. Only top-level widgets
    // are recorded, and returning false lets each event go on to its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow())
                shown.push_back(widget);
        return false;
    }
    // The position of the widget's last showing, -1 if it was not shown. For the sequence frame,
    // bar, frame, the frame's index is 2 and the bar's 1, so a bar that was shown too early is not
    // hidden by the frame's first showing.
    int IndexOf(const QWidget* widget) const
    {
        int last = -1;
        for (int i = 0; i < static_cast<int>(shown.size()); ++i)
            if (shown[static_cast<size_t>(i)] == widget)
                last = i;
        return last;
    }
    // The pointers are compared and not followed, so an entry may outlive its widget.
    std::vector<QWidget*> shown;
};

// A bar saved floating comes back visible, where it was, as the main
// window's own tool window shown after the main window (so in front of it).
TEST_F(FrameCloseTest, ABarSavedFloatingComesBackVisibleWhereItWasInFrontOfTheMainWindow)
{
    const QRect where(400, 260, 240, 330);
    QDockWidget* bar = frame_->ObserverListBar();
    bar->setFloating(true);
    bar->show();
    bar->setGeometry(where);
    DrainEvents();
    ASSERT_EQ(bar->geometry(), where);
    ASSERT_TRUE(frame_->close());

    frame_ = std::make_unique<CMainFrame>(*app_);
    ASSERT_TRUE(frame_->LoadFrame());
    ShowOrder order;
    // Installed after LoadFrame, so the record begins with the showing of the frame itself.
    QCoreApplication::instance()->installEventFilter(&order);
    frame_->show();
    DrainEvents();
    QCoreApplication::instance()->removeEventFilter(&order);
    QDockWidget* restored = frame_->ObserverListBar();
    EXPECT_TRUE(restored->isFloating());
    EXPECT_TRUE(restored->isVisible());
    EXPECT_EQ(restored->geometry(), where);
    ASSERT_NE(restored->windowHandle(), nullptr);
    EXPECT_EQ(restored->windowHandle()->transientParent(), frame_->windowHandle());
    const int frameShown = order.IndexOf(frame_.get());
    const int barShown = order.IndexOf(restored);
    // With the frame's index at least 0, the greater-than check below also proves that the bar was
    // shown, as a missing bar would give -1.
    ASSERT_GE(frameShown, 0);
    EXPECT_GT(barShown, frameShown) << "the bar shows after the main window";
    EXPECT_TRUE(frame_->SatelliteListBar()->isVisible() && !frame_->SatelliteListBar()->isFloating())
        << "the docked bar stays docked";
}

TEST(FrameCloseDuringUpdate, AnUpdateAgainstASlowServerIsCancelledAndTheCloseEnds)
{
    apptest::TestFolders folders("frame-update");
    // The server takes the request and leaves it hanging, so the transfer cannot finish by itself
    // while the test runs.
    gptest::FakeHttpServer server([](const gptest::FakeRequest&) {
        gptest::FakeResponse response;
        response.mode = gptest::FakeResponse::Mode::Hang;
        return response;
    });
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    ::unsetenv("http_proxy");
    ::unsetenv("HTTP_PROXY");
    {
        // Written before the application object is made, so that the update it starts finds the
        // local server's address and the long time limit.
        QtProfileStore profile;
        profile.WriteInt("TLE_UPDATE", "TLE_SOURCE", 2);
        profile.WriteString("TLE_UPDATE", "HTTP_FILE", "http://127.0.0.1:" + std::to_string(server.Port()) + "/slow.txt");
        profile.WriteInt("HTTP", "LOW_SPEED_TIME_S", 600); // only the cancel ends it
    }
    // The factory must be in place before InitInstance, which makes the main frame through it; the
    // cast below checks that a CMainFrame came out.
    SetMainFrameFactory(CMainFrame::Factory());
    {
        CSkyvaneApp app;
        ASSERT_EQ(app.InitInstance(apptest::Args({"-nosplash"})), std::nullopt);
        auto* frame = dynamic_cast<CMainFrame*>(app.Frame());
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->isVisible());
        ASSERT_TRUE(app.UpdateWorker().StartUpdate());
        // Waits until the request has reached the server, so the close meets a transfer that is
        // under way and not one still about to start.
        while (server.Requests().empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(app.UpdateWorker().IsIdle());
        EXPECT_TRUE(frame->close()); // returns once the transfer was cancelled and joined
        // Idle as soon as close returns, with no events drained in between: the close itself waits
        // for the worker.
        EXPECT_TRUE(app.UpdateWorker().IsIdle());
        EXPECT_FALSE(app.UpdateWorker().StartUpdate()) << "no new work after the close";
        EXPECT_EQ(app.ExitInstance(), 0);
    }
    // Reset after the inner block has destroyed the application, so that the factory does not
    // carry over into other tests of the same process.
    SetMainFrameFactory(nullptr);
}

} // namespace
