// The frame's commands follow the states they read: each change is seen
// right after the posted events are delivered, with no timer of the frame
// running (sendPostedEvents never fires a timer).

#include "app/application/MessageLogWindow.h"
#include "app/application/SkyvaneApp.h"
#include "app/frame/StatusBar.h"
#include "frame_test_support.h"
#include "ui/CommandIds.h"
#include "ui/ToolDialogs.h"
#include "views/framework/output/PictureOutput.h"
#include "views/framework/output/ViewOutputCommands.h"
#include "views/framework/worker/ViewResult.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using frametest::FrameFixture;
using frametest::TestView;

// A view whose output follows its own state: it prints once it has a
// result, and records one movie at a time on a job the test ends.
class CommandStateView final : public ViewBase {
public:
    // These capabilities are set once and do not change; whether there is anything to print at a
    // given moment is answered by ReadyToOutput.
    CommandStateView() { SetCapabilities({.prints = true, .records = true}); }
    ~CommandStateView() override
    {
        // Releases a job still blocked in StartRecord's wait before JoinAll waits for that job; in
        // the other order the join would not return. A promise takes one value and throws on a
        // second, so a test that ends the recording itself has to leave a fresh promise here.
        endRecording.set_value();
        jobs_.JoinAll();
    }
    QString GetViewClassName() const override { return QStringLiteral("CommandStateView"); }
    void SaveToXml(pugi::xml_node& parent) override { parent.append_child("CommandStateView"); }
    void StartWorkerThread() override {}
    // Prints once it has a result.
    bool ReadyToOutput(ViewOutputKind) const override { return HandOver().CurrentResult() != nullptr; }
    void StartRecord() override
    {
        ViewEvent& idle = Output().RecordIdleEvent();
        // Reset on the calling thread, before the job exists, so that the recording already counts
        // as running when StartRecord returns. Resetting inside the job would leave a gap in which
        // a second recording looks possible.
        idle.ResetEvent();
        // The future can be taken once per promise, so each recording needs its own promise. The
        // job holds a reference to the idle event, which is why the destructor joins it while the
        // base part of the view still exists.
        jobs_.Start([&idle, ended = endRecording.get_future().share()] {
            ended.wait();
            idle.Set();
        });
    }
    // Public so that the test decides when the recording ends.
    std::promise<void> endRecording;

private:
    // Built on the worker's job idle event, the same one the recording test waits for after it has
    // ended the job.
    OutputJobs jobs_{HandOver().Worker().JobIdleEvent()};
};

// An empty result is enough here, since ReadyToOutput asks merely whether the current result is
// null.
struct CommandStateResult final : ViewResult {
    std::shared_ptr<const ViewResult> WithoutRemoved() const override
    {
        return std::make_shared<CommandStateResult>();
    }
};

// The movie dialog answered with a path at once.
class CommandStateExportDialogs final : public ViewExportDialogs {
public:
    bool ChooseMovie(ViewBase&, const QRect&, QString& path, SaveMovieOptions&) override
    {
        // The path is a mere answer: CommandStateView's StartRecord opens no file.
        path = QStringLiteral("/nonexistent/movie.avi");
        return true;
    }
};

// A tool dialog the frame shows and the user closes; it takes the
// commands it owns.
class CommandStateTool final : public QDialog, public ToolCommandTarget {
public:
    using QDialog::QDialog;
    bool OnToolCommand(int) override { return true; }
};

// Tests change one state, call DeliverPosted and then read the frame's actions. The export
// dialogs, tool dialog factories and time hooks are set through free functions and outlive a
// frame, so TearDown takes them back.
class FrameCommandStateTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        // The start-up's own requests are done with.
        apptest::DrainEvents();
    }
    void TearDown() override
    {
        // The dialogs object and the variables captured by the factories are locals of a test
        // body, which has ended by now. The references to them are dropped before the base class
        // takes the frame down.
        SetViewExportDialogs(nullptr);
        RegisterToolDialog(command_id::kSatelliteInformation, nullptr);
        RegisterToolDialog(command_id::kAutomatedGPUpdate, nullptr);
        SetTimeSyncHooks({});
        FrameFixture::TearDown();
    }

    // Delivers what was posted so far and what that posts in turn (a view's
    // message, then the frame's update); runs no timer.
    static void DeliverPosted()
    {
        // One change can need several steps: a view's message is delivered, the frame answers it
        // by posting its update, and that is delivered in turn. Three passes leave room for such a
        // chain while keeping the loop bounded.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents();
    }

    // The action is used without a null check, so the id must be a command the frame has an action
    // for.
    bool Enabled(int id) const { return frame_->Action(id)->isEnabled(); }
    bool Checked(int id) const { return frame_->Action(id)->isChecked(); }

    void ExpectNoFrameTimerRunning() const
    {
        // If either timer were active, a later tick could refresh the commands too, and a passing
        // check would no longer show that the posted update did it.
        EXPECT_FALSE(frame_->ClockTimer().isActive());
        EXPECT_FALSE(frame_->IsStatusTimerActive());
    }
};

TEST_F(FrameCommandStateTest, EachStateChangeIsSeenOnceThePostedEventsAreDelivered)
{
    using namespace command_id;
    // In Qt a child widget is visible only while its window is shown, and the tool bar and status
    // bar cases below depend on visibility.
    frame_->show();
    // Both pointers are filled by one case and used by a later one, so the lambdas capture them by
    // reference.
    TestView* floating = nullptr;
    QDialog* information = nullptr;
    RegisterToolDialog(kSatelliteInformation, [&information](CMainFrame&, QWidget* parent) {
        information = new CommandStateTool(parent);
        return information;
    });
    RegisterToolDialog(kAutomatedGPUpdate, [](CMainFrame&, QWidget* parent) { return new CommandStateTool(parent); });
    struct Expected {
        int command;
        bool enabled;
        bool checked;
    };
    // The cases are one running sequence, each starting from the state the one before left, so
    // they cannot be reordered or run alone. For example, the floating view opens after the last
    // MDI view has closed, which is why kSaveAs becomes enabled while kClose stays disabled.
    struct Case {
        const char* change;
        std::function<void()> make;
        std::vector<Expected> expected;
    } cases[] = {
        {"a first MDI view opens",
         [&] { AddMdi(QStringLiteral("first")); },
         {{kClose, true, false}, {kCascade, true, false}, {kSaveAs, true, false}, {kViewProperties, true, false}}},
        {"the last MDI view closes by its own frame",
         [&] {
             frame_->MdiArea()->subWindowList().at(0)->close();
             // A plain sendPostedEvents outside an event loop leaves deferred deletes pending.
             // They are asked for by type here, so that the closed view is really gone before the
             // commands are compared.
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         },
         {{kClose, false, false}, {kCascade, false, false}, {kSaveAs, false, false}, {kTileVertically, false, false}}},
        {"a floating view opens", [&] { floating = AddFloating(QStringLiteral("floating")); },
         {{kSaveAs, true, false}, {kClose, false, false}}},
        {"the floating view closes",
         [&] {
             floating->window()->close();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         },
         {{kSaveAs, false, false}}},
        {"the element-set update tool is made", [&] { frame_->CreateToolDialog(kAutomatedGPUpdate); },
         {{kAutomatedGPUpdate, true, false}, {kUpdateGPData, true, false}, {kUpdateGPDataFromFile, true, false}}},
        // A closed view has modified the document already.
        {"the document is saved", [&] { app_->ClearModified(); }, {{kSave, false, false}}},
        {"the document is modified", [&] { app_->SetModified(); }, {{kSave, true, false}}},
        {"the tool bar is hidden from the bars' context menu", [&] { frame_->ToolBar()->toggleViewAction()->trigger(); },
         {{kToolBar, true, false}}},
        {"the tool bar is shown again", [&] { frame_->ToolBar()->toggleViewAction()->trigger(); },
         {{kToolBar, true, true}}},
        {"the status bar is hidden", [&] { frame_->GetStatusBar()->hide(); }, {{kStatusBar, true, false}}},
        {"the status bar is shown", [&] { frame_->GetStatusBar()->show(); }, {{kStatusBar, true, true}}},
        {"the satellite information dialog is made", [&] { frame_->CreateToolDialog(kSatelliteInformation); },
         {{kSatelliteInformation, true, false}}},
        {"the satellite information dialog shows", [&] { information->show(); },
         {{kSatelliteInformation, true, true}}},
        {"the user closes the satellite information dialog", [&] { information->close(); },
         {{kSatelliteInformation, true, false}}},
        {"the message log shows", [&] { frame_->GetMessageLogWindow()->Widget()->show(); }, {{kMessages, true, true}}},
        {"the user closes the message log", [&] { frame_->GetMessageLogWindow()->Widget()->close(); },
         {{kMessages, true, false}}},
        {"the time helper's hooks are installed",
         [&] {
             // Having hooks at all is what enables the two time commands: isConnected answers
             // false here and both are still expected to be enabled.
             TimeSyncHooks hooks;
             hooks.isConnected = [] { return false; };
             hooks.isElevated = [] { return true; };
             hooks.synchronizeNow = [] {};
             hooks.connect = [] { return true; };
             hooks.showAutomatedDialog = [] {};
             SetTimeSyncHooks(hooks);
         },
         {{kSynchronizeTime, true, false}, {kAutomatedTimeSync, true, false}}},
        {"full screen", [&] { frame_->ExecuteCommand(kFullScreen); },
         {{kToolBar, false, false}, {kStatusBar, false, false}, {kFullScreen, true, true}}},
        {"full screen left", [&] { frame_->SetFullScreenMode(false); },
         {{kToolBar, true, true}, {kFullScreen, true, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        c.make();
        DeliverPosted();
        ExpectNoFrameTimerRunning();
        for (const Expected& e : c.expected) {
            // EXPECT rather than ASSERT lets the sequence go on after a mismatch; the trace and
            // the command number tell which step failed.
            EXPECT_EQ(Enabled(e.command), e.enabled) << "command " << e.command;
            EXPECT_EQ(Checked(e.command), e.checked) << "command " << e.command;
        }
    }
}

TEST_F(FrameCommandStateTest, AViewsFirstResultEnablesPrintView)
{
    auto* view = new CommandStateView;
    frame_->AddMdiView(view);
    DeliverPosted();
    EXPECT_FALSE(Enabled(command_id::kPrintView)) << "nothing computed yet";
    // The worker's hand-over, as a recalculation publishes its result.
    view->HandOver().Publish(std::make_shared<CommandStateResult>());
    // Publishing makes CurrentResult non-null, which turns ReadyToOutput true, but the action
    // changes only after the resulting messages are delivered.
    DeliverPosted();
    ExpectNoFrameTimerRunning();
    EXPECT_TRUE(Enabled(command_id::kPrintView));
}

TEST_F(FrameCommandStateTest, ARecordingTurnsRecordViewOffUntilItsJobEnds)
{
    CommandStateExportDialogs dialogs;
    SetViewExportDialogs(&dialogs);
    auto* view = new CommandStateView;
    frame_->AddMdiView(view);
    DeliverPosted();
    ASSERT_TRUE(Enabled(command_id::kRecordView));

    // Triggering the action gets its path from the dialog stub and reaches the view's StartRecord,
    // whose job then blocks until the test sets the promise.
    frame_->Action(command_id::kRecordView)->trigger();
    DeliverPosted();
    EXPECT_FALSE(Enabled(command_id::kRecordView)) << "one recording at a time";

    // The job ends on its own thread; the wait runs no event.
    view->endRecording.set_value();
    // Waits for the job itself instead of sleeping; the limit keeps a job that hangs from hanging
    // the test run.
    ASSERT_TRUE(view->HandOver().Worker().JobIdleEvent().Wait(20s));
    DeliverPosted();
    ExpectNoFrameTimerRunning();
    EXPECT_TRUE(Enabled(command_id::kRecordView)) << "the recording ended";
    // The destructor sets the promise again, and the used one would throw, so it is replaced.
    view->endRecording = std::promise<void>();
}

TEST_F(FrameCommandStateTest, AListBarClosedByItsCloseButtonUnchecksItsEntryAndStaysClosed)
{
    frame_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame_.get()));
    auto* bar = new QDockWidget(QStringLiteral("Groups"));
    // The closable feature is what gives the dock widget the close button clicked below.
    bar->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
    frame_->SetListBar(CMainFrame::ListBar::Observers, bar);
    DeliverPosted();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(Checked(command_id::kObserverGroups));

    // This is the object name Qt itself gives the button in a dock widget's title bar.
    auto* close = bar->findChild<QAbstractButton*>(QStringLiteral("qt_dockwidget_closebutton"));
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    DeliverPosted();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(Checked(command_id::kObserverGroups));
    EXPECT_FALSE(frame_->IsObserverBarShown()) << "saved as closed";

    // The menu entry brings it back.
    frame_->ExecuteCommand(command_id::kObserverGroups);
    // No DeliverPosted comes before these checks: the command shows the bar and updates its entry
    // within the call.
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(Checked(command_id::kObserverGroups));
}

} // namespace
