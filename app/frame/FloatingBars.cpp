/*
 * Keeps floating dock bars in front of the main window and maps them only once that window is on
 * screen. Bars pass from Hold through FrameShowing, which lets docked ones go, to Release, which
 * runs at the first expose, seen either by FrameShown or by the event filter. From then on the
 * filter watches for a new native window and ties the floating bars to it. The free functions at
 * the end speak to the X11 server directly, where Qt's own record may be out of date.
 */
#include "app/frame/FloatingBars.h"

#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMargins>
#include <QWindow>

#if QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <utility>

FloatingBarKeeper::FloatingBarKeeper(QMainWindow& frame) : QObject(&frame), frame_(frame)
{
    // The widget itself is watched for WinIdChange; its QWindow, which carries the expose events,
    // is watched separately by WatchFrameWindow.
    frame_.installEventFilter(this);
}

void FloatingBarKeeper::Hold(QDockWidget* bar)
{
    if (!bar || onScreen_)
        return;
    // A bar held twice is listed once, so Release shows it once.
    if (std::find(held_.begin(), held_.end(), bar) == held_.end())
        held_.emplace_back(bar);
    // Shown while this is set, a window is made but not mapped.
    bar->setAttribute(Qt::WA_DontShowOnScreen, true);
}

void FloatingBarKeeper::FrameShowing()
{
    // Bars deleted meanwhile read as null and are dropped along with the docked ones; only
    // floating bars stay held.
    for (auto it = held_.begin(); it != held_.end();) {
        QDockWidget* bar = *it;
        if (bar && bar->isFloating()) {
            ++it;
            continue;
        }
        if (bar)
            bar->setAttribute(Qt::WA_DontShowOnScreen, false);
        it = held_.erase(it);
    }
}

void FloatingBarKeeper::FrameShown()
{
    WatchFrameWindow();
    // If the window is exposed already, its first expose event may have passed, and waiting for
    // another could leave the bars hidden.
    if (!onScreen_ && watchedWindow_ && watchedWindow_->isExposed()) {
        onScreen_ = true;
        Release();
    }
}

void FloatingBarKeeper::WatchFrameWindow()
{
    QWindow* window = frame_.windowHandle();
    if (window == watchedWindow_)
        return;
    // The QPointer turns null when the old window is destroyed, so the filter is removed only from
    // a living one.
    if (watchedWindow_)
        watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window;
    if (window)
        window->installEventFilter(this);
}

bool FloatingBarKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &frame_ && event->type() == QEvent::WinIdChange) {
        WatchFrameWindow();
        // A native window made anew (not the one going away).
        if (onScreen_ && frame_.internalWinId() != 0) {
            // Ties the bars to the new window at once. They are raised again at its first expose,
            // because a raise before the window is mapped can be undone when it appears.
            KeepAllInFront();
            raiseOnExpose_ = true;
        }
    } else if (watched == watchedWindow_ && event->type() == QEvent::Expose && watchedWindow_->isExposed()) {
        if (!onScreen_) {
            onScreen_ = true;
            Release();
        } else if (raiseOnExpose_) {
            raiseOnExpose_ = false;
            KeepAllInFront();
        }
    }
    return QObject::eventFilter(watched, event);
}

void FloatingBarKeeper::Release()
{
    // The list is emptied before the loop, so events sent by hide and show cannot change what is
    // being walked.
    const std::vector<QPointer<QDockWidget>> held = std::exchange(held_, {});
    for (const QPointer<QDockWidget>& bar : held) {
        if (!bar)
            continue;
        // isHidden tells whether the bar was meant to be shown; a bar that was hidden stays hidden
        // and only loses the attribute.
        const bool shown = !bar->isHidden();
        // Nothing of it reached the screen: hiding sends nothing either, and
        // the show below maps it once.
        if (shown)
            bar->hide();
        bar->setAttribute(Qt::WA_DontShowOnScreen, false);
        if (!shown)
            continue;
        if (bar->isFloating()) {
            // Calling winId creates the native window, so that the transient parent is set before
            // show maps it. The window manager then sees the relation from the start.
            bar->winId();
            if (QWindow* handle = bar->windowHandle())
                handle->setTransientParent(frame_.windowHandle());
        }
        bar->show();
        if (bar->isFloating())
            bar->raise();
    }
}

void FloatingBarKeeper::KeepAllInFront() const
{
    // Docks are direct children of the main window; docks nested deeper are left alone.
    for (QDockWidget* bar : frame_.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly))
        if (bar->isFloating())
            KeepInFront(bar);
}

void FloatingBarKeeper::KeepInFront(QDockWidget* bar) const
{
    QWindow* handle = bar ? bar->windowHandle() : nullptr;
    QWindow* parent = frame_.windowHandle();
    if (!handle || !parent || !bar->isFloating())
        return;
    // Also for a hidden bar: its next show tells the window system.
    handle->setTransientParent(parent);
    if (!bar->isVisible())
        return;
    // Qt passes the transient parent on when a window is shown, so for one already mapped the
    // property is written here.
    SetNativeTransientFor(handle, parent);
    bar->raise();
}

void FloatingBarKeeper::TakeScreenPositions() const
{
    for (QDockWidget* bar : frame_.findChildren<QDockWidget*>(Qt::FindDirectChildrenOnly)) {
        // Docked and hidden bars are skipped: they have no place of their own on the screen to
        // record.
        if (!bar->isFloating() || !bar->isVisible())
            continue;
        // The window is there already: this only corrects the record.
        if (const QPoint where = FramePositionOnScreen(*bar); where != bar->pos())
            bar->move(where);
    }
}

#if QT_CONFIG(xcb)
namespace {

xcb_connection_t* FloatingBarsX11Connection()
{
    // Null when Qt does not run on X11, for example on Wayland; callers then skip the X11 part.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace
#endif

QPoint FramePositionOnScreen(const QWidget& window)
{
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = FloatingBarsX11Connection();
    QWindow* handle = window.windowHandle();
    // Without a platform window, winId would create one, which a mere query must not do.
    if (connection && handle && handle->handle()) {
        const auto id = static_cast<xcb_window_t>(handle->winId());
        // Asked only for the root window, which the translation below needs. Replies are allocated
        // by xcb and freed by the caller.
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
        if (geometry) {
            const xcb_window_t root = geometry->root;
            std::free(geometry);
            xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
                connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr);
            if (origin) {
                const QMargins frame = handle->frameMargins();
                // The translated origin is that of the client area, so the frame's margins come
                // off: a client area at (105, 130) with margins of 5 left and 30 top gives (100,
                // 100).
                const QPoint where(origin->dst_x - frame.left(), origin->dst_y - frame.top());
                std::free(origin);
                return where;
            }
        }
    }
#endif
    return window.frameGeometry().topLeft();
}

void SetNativeTransientFor(QWindow* window, QWindow* parent)
{
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = FloatingBarsX11Connection();
    if (!connection || !window || !parent || !window->handle() || !parent->handle())
        return;
    const auto owner = static_cast<xcb_window_t>(parent->winId());
    // One 32-bit item, the parent's window id, replaces any earlier value.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
    // xcb buffers its requests; without the flush the change could wait until something else is
    // sent.
    xcb_flush(connection);
#else
    (void)window;
    (void)parent;
#endif
}
