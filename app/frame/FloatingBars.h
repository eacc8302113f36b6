#pragma once
// The list bars that float in windows of their own, and the main window:
//
// - A bar that floats is mapped once, after the main window is on screen (its
//   first expose), as the main window's tool window in front of it. Shown
//   before, the window manager would take it for a window of its own; shown
//   and hidden again before the window manager has answered, it may stay
//   unmapped while it reads as shown.
// - Whenever the main window's native window is made anew (a web map or a
//   globe turns it into an OpenGL window), the floating bars are made
//   transient for the new one and raised: the window system keeps what it was
//   told when the bar was mapped, a window that no longer exists.
// - What is saved of a floating bar is where it really is: Qt's record of a
//   bar floated with its float button and never moved can stay at (0, 0)
//   while the window stands where it was docked.
//
// User-interface thread.

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <vector>

class QDockWidget;
class QMainWindow;
class QWidget;
class QWindow;

class FloatingBarKeeper final : public QObject {
public:
    explicit FloatingBarKeeper(QMainWindow& frame);

    // Until the main window is on screen the bar may be shown (its state
    // restored) but is not mapped; nothing once it has been on screen. A bar
    // held while docked is let go before the main window shows.
    void Hold(QDockWidget* bar);
    // Called right before the main window shows for the first time: docked
    // bars are shown with it as usual.
    void FrameShowing();
    // Called right after: the held bars show at the main window's first
    // expose (at once when it is exposed already).
    void FrameShown();
    // Before the bars' state is saved: each floating bar's record of where it
    // stands becomes where its frame is on the screen.
    void TakeScreenPositions() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchFrameWindow();
    void Release();
    void KeepAllInFront() const;
    // Makes a floating bar the main window's transient; a shown one also for
    // the window system, and raised.
    void KeepInFront(QDockWidget* bar) const;

    QMainWindow& frame_;
    QPointer<QWindow> watchedWindow_;
    std::vector<QPointer<QDockWidget>> held_;
    bool onScreen_ = false;
    // The native window was made anew: raise the bars again once it shows.
    bool raiseOnExpose_ = false;
};

// Where the window's frame stands on the screen as the window system has it,
// or Qt's record where the window system does not say.
QPoint FramePositionOnScreen(const QWidget& window);

// The window system's record of `window` as transient for `parent` (X11's
// WM_TRANSIENT_FOR), written at once, also for a mapped window. Nothing on
// other platforms.
void SetNativeTransientFor(QWindow* window, QWindow* parent);
