#pragma once
// The frames a view lives in: CChildFrame, an MDI child of the workspace, and
// CChildFrameTopLevel, a floating top-level window with the view menu bar.
// Both own their view, route frame commands to it first, host its drop
// handling (Paste) and tool tips, show the shared view menu (the MDI frame in
// its system menu, the floating frame in its menu bar) with the states the
// view gives, let F1 reach the view for its help page, tell the view while
// it is moved or sized, show the size caption while moved or sized,
// snap to their neighbours' edges while Shift is held, and close only once
// the view's worker and any print, save or record job have finished: a close
// hides the frame, stops the worker and retries every IDT_CLOSE_RETRY_MS.
// A frame destroyed before that (the document closing) never waits: it
// hands its view to Workspace::RetireView.
// User-interface thread.

#include "ui/PrivateMessages.h"
#include "app/workspace/FrameSnapping.h"

#include <QBasicTimer>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPointer>

#include <map>
#include <memory>

struct ToolPointSet;
class QAction;
class QMenu;
class QMimeData;
class ViewBase;
class Workspace;

// True when the clipboard data holds a kind of object the view accepts:
// OBSERVER, OBSERVER_INSTANCE or OBSERVER_DATABASE for observers, SATELLITE or
// SATELLITE_INSTANCE for satellites, SPICE_BODY or SPICE_BODY_INSTANCE for
// solar-system bodies.
bool CanPasteInto(const QMimeData* mime, bool acceptsSatellites, bool acceptsObservers, bool acceptsBodies);

// What both frame kinds share; the frame classes forward their events here.
class ViewFrame {
public:
    ViewFrame(Workspace& workspace, QWidget* frame, bool floating);
    virtual ~ViewFrame();
    ViewFrame(const ViewFrame&) = delete;
    ViewFrame& operator=(const ViewFrame&) = delete;

    ViewBase* View() const { return view_; }
    bool IsFloating() const { return floating_; }
    QWidget* FrameWidget() const { return frame_; }

    // Once for a new or loaded view: placement, the view as the frame's
    // content with the focus, drop handling, then the view's worker starts.
    void CreateViewWindow(ViewBase* view);
    // Moving a view between frames; its worker keeps running.
    void AttachView(ViewBase* view);
    ViewBase* DetachView();

    // Frame commands (close, copy, paste, top-level) and the view menu's commands; the view
    // sees each first.
    bool ExecuteCommand(int commandId);
    // An action of the shared view menu chosen in this frame's menus; false
    // for other actions.
    bool RunViewAction(QAction* action);
    // The frame's menu with the shared view menu's Time commands.
    QMenu* TimeMenu() const { return timeMenu_; }
    bool IsCommandEnabled(int commandId) const;
    bool CanPaste() const;

    void SetBorders(bool on);
    void ToggleBorders();
    bool HasBorders() const;

    // Close attempts so far (each WM_CLOSE the frame saw), for tests.
    int CloseAttempts() const { return closeAttempts_; }
    bool IsStopping() const;
    // The rectangle of the frame when neither minimised nor maximised.
    QRect NormalRect() const;
    // The tools of the view's tool tips, by object id.
    const std::map<uint32_t, QRect>& ToolTipTools() const { return tools_; }
    const MessageTargetPtr& Target() const { return target_.Get(); }

protected:
    // The close protocol; true when the frame may close now.
    bool OnCloseRequest();
    void OnCloseRetry();
    void OnDestroy();
    bool OnPrivateMessage(PrivateMessageEvent& message);
    bool OnViewToolTip(QEvent* event);
    // The tool tips, and F1 kept from the main window's help shortcut while
    // the view has a help page.
    bool OnViewEvent(QEvent* event);
    // Fills the Time menu with the shared commands and their states.
    void RefreshTimeMenu();
    // Geometry changes: the document is modified, snapping and caption apply
    // while the frame is being dragged.
    void OnGeometryChanged();
    void BeginSizeMove();
    void EndSizeMove();
    virtual std::vector<FrameRect> SnapCandidates() const = 0;
    virtual void PlaceView(ViewBase* view) = 0;
    virtual ViewBase* TakeView() = 0;
    virtual void ApplyBorders(bool on) = 0;
    virtual QSize NonClientSize() const = 0;

    Workspace& workspace_;
    QWidget* frame_;
    const bool floating_;
    ViewBase* view_ = nullptr;
    QBasicTimer closeRetry_;
    int closeAttempts_ = 0;
    SnapRemainder remainder_;
    bool inSizeMove_ = false;
    bool adjusting_ = false;
    FrameRect lastProposed_;
    FrameRect lastPlaced_;
    std::map<uint32_t, QRect> tools_;
    // The view's last set of point tools, whose ids the next set replaces.
    std::shared_ptr<const ToolPointSet> pointTools_;
    QRect normalRect_;
    QMenu* timeMenu_ = nullptr;
    OwnedMessageTarget target_;
};

// The window of a frame, an MDI child or a top-level window, with what both
// kinds do alike: a new frame closes by deleting itself, shows the program's
// icon and has borders as the workspace says; its close, timer, private
// message, view event and focus events go to ViewFrame.
template <class Window>
class ViewFrameWindow : public Window, public ViewFrame {
public:
    ViewFrameWindow(Workspace& workspace, bool floating);

protected:
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void customEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void ApplyBorders(bool on) override;
};

extern template class ViewFrameWindow<QMdiSubWindow>;
extern template class ViewFrameWindow<QMainWindow>;

class CChildFrame final : public ViewFrameWindow<QMdiSubWindow> {
    Q_OBJECT
public:
    explicit CChildFrame(Workspace& workspace);
    ~CChildFrame() override;

    // Cascade sizes frames by their hint: the default frame size, since a
    // view without a layout has no hint of its own.
    QSize sizeHint() const override;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    std::vector<FrameRect> SnapCandidates() const override;
    void PlaceView(ViewBase* view) override;
    ViewBase* TakeView() override;
    QSize NonClientSize() const override;

private:
    void OnActivated();
    void AddViewMenuToSystemMenu();
};

class CChildFrameTopLevel final : public ViewFrameWindow<QMainWindow> {
    Q_OBJECT
public:
    explicit CChildFrameTopLevel(Workspace& workspace);
    ~CChildFrameTopLevel() override;

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    std::vector<FrameRect> SnapCandidates() const override;
    void PlaceView(ViewBase* view) override;
    ViewBase* TakeView() override;
    QSize NonClientSize() const override;

private:
    void BuildMenu();
};

// The frame of a view, or null.
ViewFrame* FrameOf(const ViewBase* view);
