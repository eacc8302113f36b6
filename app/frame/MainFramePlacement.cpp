// Where the main window stands: its first placement from the profile, the
// placement the close saves, full screen, the maximised state kept across a
// new native window, and the size shown while the user drags the border.

#include "app/frame/MainFrameWindow.h"

#include "app/application/SkyvaneApp.h"
#include "app/frame/FloatingBars.h"
#include "app/frame/StatusBar.h"
#include "app/workspace/Workspace.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"

#include <QApplication>
#include <QDockWidget>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QToolBar>

#include <utility>

void CMainFrame::setVisible(bool visible)
{
    const bool first = visible && firstShowPending_ && loaded_;
    if (!first) {
        QMainWindow::setVisible(visible);
        return;
    }
    firstShowPending_ = false;
    ApplyFirstPlacement();
    // A list bar restored floating is mapped once this window is on screen,
    // as its tool window in front of it (FloatingBars.h).
    floatingBars_->FrameShowing();
    QMainWindow::setVisible(true);
    floatingBars_->FrameShown();
}

void CMainFrame::ApplyFirstPlacement()
{
    const QScreen* screen = QApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const FramePlacementRecord r = ReadFrameProfile(app_.Profile(), screenRect);
    setGeometry(r.normal);
    if (r.showCommand == 3)
        setWindowState(windowState() | Qt::WindowMaximized);
    else if (r.showCommand == 2)
        setWindowState(windowState() | Qt::WindowMinimized);
    borders_ = r.borders;
    workspace_->SetBorders(borders_);
    satelliteBarShown_ = r.satelliteBar;
    observerBarShown_ = r.observerBar;
    statusBar_->setVisible(r.statusBar);
    toolBar_->setVisible(r.toolBar);
    satelliteBar_->setVisible(satelliteBarShown_);
    observerBar_->setVisible(observerBarShown_);
    // Until start-up sets the real interval the clock does not tick.
    if (clockInterval_ > 0)
        clockTimer_.start(clockInterval_);
    UpdateCommands();
}

FramePlacementRecord CMainFrame::CurrentPlacement() const
{
    FramePlacementRecord r;
    const Qt::WindowStates state = windowState();
    // A maximised window whose new native window has not been maximised
    // again yet is still maximised for the next start.
    const bool maximized = (state & Qt::WindowMaximized) || (renewingNativeWindow_ && maximizedKept_);
    r.showCommand = state & Qt::WindowMinimized ? 2 : maximized ? 3 : 1;
    r.normal = (maximized || (state & (Qt::WindowMinimized | Qt::WindowFullScreen))) ? normalGeometry() : geometry();
    if (maximized && !(state & Qt::WindowMaximized) && normalKept_.isValid())
        r.normal = normalKept_;
    if (!r.normal.isValid())
        r.normal = geometry();
    r.observerBar = observerBarShown_;
    r.satelliteBar = satelliteBarShown_;
    // Full screen hides the bars for a while only.
    r.statusBar = fullScreen_ ? statusWasVisible_ : statusBar_->isVisibleTo(this);
    r.toolBar = fullScreen_ ? toolBarWasVisible_ : toolBar_->isVisibleTo(this);
    r.borders = borders_;
    return r;
}

void CMainFrame::SetFullScreenMode(bool on)
{
    if (on == fullScreen_ || !loaded_)
        return;
    if (on) {
        savedGeometry_ = saveGeometry();
        statusWasVisible_ = statusBar_->isVisibleTo(this);
        toolBarWasVisible_ = toolBar_->isVisibleTo(this);
        statusBar_->hide();
        toolBar_->hide();
        ShowSatelliteBar(false);
        ShowObserverBar(false);
        menuBar()->hide();
        fullScreen_ = true;
        showFullScreen();
    } else {
        fullScreen_ = false;
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        menuBar()->show();
        statusBar_->setVisible(statusWasVisible_);
        toolBar_->setVisible(toolBarWasVisible_);
        restoreGeometry(savedGeometry_);
        if (!isVisible())
            show();
    }
    escape_->setEnabled(fullScreen_);
    UpdateCommands();
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Another program's window (not one of ours) taking the focus hides the
    // other views' property sheets.
    if (event->type() == QEvent::ActivationChange && loaded_ && viewProperties_) {
        const QWidget* active = QApplication::activeWindow();
        const bool ours = active && (active == this || isAncestorOf(active));
        if (!ours)
            SwitchViewProperties(GetActiveChildView(), false);
    }
    // A restore from outside (the window manager) leaves full screen too.
    if (event->type() == QEvent::WindowStateChange && fullScreen_ && !(windowState() & Qt::WindowFullScreen))
        SetFullScreenMode(false);
    if (event->type() == QEvent::WindowStateChange)
        KeepMaximizedState();
}

bool CMainFrame::event(QEvent* event)
{
    // The first view drawn through the GPU (a web map, a globe) makes Qt
    // replace the window's native window; the new one is mapped without the
    // maximised state.
    if (event->type() == QEvent::WinIdChange) {
        if (internalWinId() == 0)
            nativeWindowGone_ = nativeWindowSeen_;
        else if (std::exchange(nativeWindowGone_, false))
            OnNativeWindowRenewed();
        else
            nativeWindowSeen_ = true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::KeepMaximizedState()
{
    const Qt::WindowStates state = windowState();
    if (fullScreen_ || (state & (Qt::WindowMinimized | Qt::WindowFullScreen)))
        return;
    const bool maximized = (state & Qt::WindowMaximized) != 0;
    if (!maximized && renewingNativeWindow_ && maximizedKept_) {
        // Lost with the old native window, not restored by the user.
        QTimer::singleShot(0, this, [this] { RestoreKeptMaximized(); });
        return;
    }
    maximizedKept_ = maximized;
    if (maximized) {
        renewingNativeWindow_ = false;
        normalKept_ = normalGeometry();
    }
}

void CMainFrame::OnNativeWindowRenewed()
{
    if (!maximizedKept_ || fullScreen_)
        return;
    renewingNativeWindow_ = true;
    QTimer::singleShot(0, this, [this] { RestoreKeptMaximized(); });
    // The window manager reports the new window's state within moments; a
    // restore after that is the user's.
    QTimer::singleShot(kNativeWindowSettleMs, this, [this] { renewingNativeWindow_ = false; });
}

void CMainFrame::RestoreKeptMaximized()
{
    if (!maximizedKept_ || fullScreen_ || !isVisible() || (windowState() & Qt::WindowMaximized))
        return;
    // The size before maximising is what a later restore comes back to.
    if (normalKept_.isValid())
        setGeometry(normalKept_);
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The user dragging the border sees the size as the idle text.
    if (event->spontaneous() && !firstShowPending_ && !fullScreen_ &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        SetIdleStatusText(QString::fromStdString(
            FormatStringId(IDS_FRAME_SIZE, frameGeometry().width(), frameGeometry().height())));
}
