// The main window's orderly close: the save question, the placement, bars and
// clock interval written, the waits run off the window's thread while events
// are handled, and the views destroyed once their workers ended.

#include "app/frame/MainFrameWindow.h"

#include "app/application/ProductInfo.h"
#include "app/application/SkyvaneApp.h"
#include "app/frame/FloatingBars.h"
#include "app/workspace/Workspace.h"
#include "model/core/StringIds.h"
#include "ui/AppText.h"
#include "ui/QtProfileStore.h"
#include "views/framework/ViewBase.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include <atomic>
#include <thread>
#include <utility>
#include <vector>

void CMainFrame::AddShutdownWait(std::function<void()> wait)
{
    if (wait)
        shutdownWaits_.push_back(std::move(wait));
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A second close while the first waits, or after it, changes nothing.
    if (closing_ || closed_) {
        event->setAccepted(closed_);
        return;
    }
    if (closeWatcher_)
        closeWatcher_(CloseStage::Asked);
    // An end asked for while a document's views are made stops the opening;
    // the close comes again once the workspace is as it was before it.
    if (workspace_->Document().CloseAfterOpening([this] { close(); })) {
        event->ignore();
        return;
    }
    bool saveFailed = false;
    if (!RunShutdown(saveFailed)) {
        event->ignore();
        if (closeWatcher_)
            closeWatcher_(saveFailed ? CloseStage::SaveFailed : CloseStage::Kept);
        return;
    }
    closed_ = true;
    event->accept();
    // The program ends here: a floating bar still on screen (it cannot be
    // closed) must not keep it running.
    if (const std::function<void()> ended = std::exchange(endHandler_, {}))
        ended();
}

bool CMainFrame::RunShutdown(bool& saveFailed)
{
    // The save question, only when a view could have changed something.
    QMessageBox::StandardButton answer = QMessageBox::NoButton;
    const auto ask = [this, &answer] {
        // Runs once the question's own event loop turns: it is on screen.
        QTimer::singleShot(0, this, [this] {
            if (closeWatcher_)
                closeWatcher_(CloseStage::QuestionShown);
        });
        answer = prompts_.askSaveChanges
                     ? prompts_.askSaveChanges(this)
                     : QMessageBox::question(this, QString::fromStdString(product::Name()),
                                             Text(IDS_SAVE_CHANGES_PROMPT),
                                             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                             QMessageBox::Yes);
        return answer;
    };
    if (!workspace_->Document().SaveModified(ask, this)) {
        saveFailed = answer == QMessageBox::Yes;
        return false;
    }
    changesAnswered_ = true;
    // The exit writes the settings file once, at its end.
    app_.HoldSettingsUntilExit();

    // Placement, bars and the clock interval.
    {
        QtProfileStore::Batch batch(app_.QtProfile());
        ProfileStore& profile = app_.Profile();
        WriteFrameProfile(profile, CurrentPlacement());
        if (clockInterval_ > 0)
            profile.WriteInt("SETTINGS", "UPDATE_RATE_MS", clockInterval_);
        floatingBars_->TakeScreenPositions();
        const QByteArray state = saveState();
        profile.WriteBinary(kBarsSection, "STATE", std::vector<uint8_t>(state.begin(), state.end()));
        profile.WriteInt(kFrameSection, "BARS_SAVED", 1);
    }

    // Out of sight at once: the waits below may take a while. The floating
    // bars too, whose own close is refused (their state is saved above).
    hide();
    for (ViewBase* view : FloatingViews())
        if (QWidget* window = view->window(); window && window != this)
            window->hide();
    for (QDockWidget* bar : findChildren<QDockWidget*>())
        if (bar->isFloating())
            bar->hide();

    // No new background work; the running update is cancelled and awaited.
    closing_ = true;
    RunShutdownWaits();
    closing_ = false;

    // Floating views, then the MDI children, each after its worker ended.
    DestroyFloatingViews();
    DestroyMdiViews();
    clockTimer_.stop();
    statusTimer_.stop();
    return true;
}

void CMainFrame::RunShutdownWaits()
{
    // The waits block; they run on a thread of their own while this thread
    // keeps handling events (reports, repaints) until they are done.
    std::vector<std::function<void()>> waits;
    waits.push_back([&app = app_] { app.BeginShutdown(); });
    waits.insert(waits.end(), shutdownWaits_.begin(), shutdownWaits_.end());
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        for (const auto& wait : waits)
            wait();
        done.store(true);
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    if (!done.load())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    waiter.join();
}

void CMainFrame::DestroyFloatingViews()
{
    if (!workspace_)
        return;
    // Each frame stops and awaits its view's worker as it goes.
    for (ViewBase* view : std::vector<ViewBase*>(FloatingViews()))
        view->HandOver().Worker().Stop();
    workspace_->DestroyAllFrames();
}

void CMainFrame::DestroyMdiViews()
{
    if (!workspace_ || !mdiArea_)
        return;
    for (QMdiSubWindow* window : mdiArea_->subWindowList()) {
        if (ViewBase* view = ViewOfSubWindow(window))
            view->HandOver().Worker().Stop();
        delete window;
    }
}
