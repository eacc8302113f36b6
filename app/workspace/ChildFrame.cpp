/*
 * Hosts a view in a frame window, either a child of the MDI area or a floating main window, and
 * carries it through creation, moves between frames, snapping and closing. ViewFrame holds the
 * shared logic, ViewFrameWindow feeds it Qt's events, and the two concrete frames supply what
 * differs: how a view is placed and taken out, and what to snap to. Closing takes several rounds:
 * the view's worker is told to stop, and a timer repeats the close until worker and job have
 * ended. A frame destroyed before that hands its view to the workspace.
 */
#include "app/workspace/ChildFrame.h"

#include "ui/AppMessages.h"
#include "ui/ClipboardMime.h"
#include "app/workspace/DefaultFrameRect.h"
#include "app/workspace/Workspace.h"
#include "model/core/StringTable.h"
#include "views/framework/ViewBase.h"
#include "views/framework/time/ViewMenu.h"
#include "views/framework/objects/ViewTooltips.h"
#include "views/framework/ShownText.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QToolTip>

namespace {

// The dynamic property by which a view knows its frame: set when a view is created in or attached
// to a frame, cleared when it is detached.
constexpr const char* kFrameProperty = "skyvaneViewFrame";
// The word an activation posted before the view came carries; only the
// message itself matters to its handler.
constexpr WParam kActivateBeforeViewTag = 546;

// Asks the window system for the keys held now. The modifiers of the last event received could be
// stale while the window manager runs a move loop.
bool ShiftHeld()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

} // namespace

// The property holds a void pointer made from a ViewFrame pointer, so it must be cast back to
// exactly that type; a pointer to a derived frame or its widget could have another address. A view
// without a frame has no property value, which reads as null.
ViewFrame* FrameOf(const ViewBase* view)
{
    if (!view)
        return nullptr;
    return static_cast<ViewFrame*>(view->property(kFrameProperty).value<void*>());
}

// One accepted format is enough. A clipboard with only an ObserverDatabase gives true for a view
// that accepts observers, and false for one that accepts only satellites and bodies.
bool CanPasteInto(const QMimeData* mime, bool acceptsSatellites, bool acceptsObservers, bool acceptsBodies)
{
    if (!mime)
        return false;
    const ClipboardData data = FromMimeData(mime);
    const auto has = [&data](ClipboardFormat format) { return data.Has(format); };
    if (acceptsObservers && (has(ClipboardFormat::Observer) || has(ClipboardFormat::ObserverInstance) ||
                             has(ClipboardFormat::ObserverDatabase)))
        return true;
    if (acceptsSatellites && (has(ClipboardFormat::Satellite) || has(ClipboardFormat::SatelliteInstance)))
        return true;
    if (acceptsBodies && (has(ClipboardFormat::SpiceBody) || has(ClipboardFormat::SpiceBodyInstance)))
        return true;
    return false;
}

// ---- ViewFrame ------------------------------------------------------------------

ViewFrame::ViewFrame(Workspace& workspace, QWidget* frame, bool floating)
    : workspace_(workspace), frame_(frame), floating_(floating), target_(frame)
{
}

ViewFrame::~ViewFrame() = default;

// First showing of a new view: it gets its frame, its place and its worker. A view that moves from
// another frame goes through AttachView instead.
void ViewFrame::CreateViewWindow(ViewBase* view)
{
    view_ = view;
    view->setProperty(kFrameProperty, QVariant::fromValue(static_cast<void*>(this)));
    if (floating_)
        workspace_.AddTopLevelView(view);
    const ViewPlacement& placement = view->SavedPlacement();
    // A showCommand of -1 or an invalid rectangle counts as nothing saved, and the default
    // rectangle stays in force.
    const bool placed = placement.showCommand != -1 && placement.normal.isValid();
    PlaceView(view);
    // A frame without a usable saved rectangle opens at the default one; a
    // collapsed saved size keeps its position but gets the default size. A
    // saved one goes inside the workspace (or the screen), whatever size the
    // document names: the view draws into pictures of its window's size.
    QRect normal = workspace_.DefaultFrameRect(this);
    if (placed) {
        if (IsCollapsedFrameSize(placement.normal.size()))
            normal.moveTopLeft(placement.normal.topLeft());
        else
            normal = placement.normal;
        normal = FitFrameRect(normal, workspace_.FrameArea(this));
    }
    frame_->setGeometry(normal);
    // Kept before the frame may be minimized or maximized below, so NormalRect can still give the
    // restored rectangle.
    normalRect_ = normal;
    // From here the frame sees the view's events before the view does; eventFilter picks out help
    // keys and tooltips.
    view->installEventFilter(frame_);
    view->show();
    view->setFocus();
    // 2 opens the frame minimized and 3 maximized; any other value leaves it at the rectangle just
    // set.
    if (placement.showCommand == 2)
        frame_->showMinimized();
    else if (placement.showCommand == 3)
        frame_->showMaximized();
    lastPlaced_ = lastProposed_ = FrameRect::From(frame_->geometry());
    // Started last, when the view already has its frame, size and window.
    view->StartWorkerThread();
}

// Takes over a view that already exists, as after DetachView on another frame. It neither starts
// the worker nor sets a geometry; both are left as they are.
void ViewFrame::AttachView(ViewBase* view)
{
    view_ = view;
    view->setProperty(kFrameProperty, QVariant::fromValue(static_cast<void*>(this)));
    if (floating_)
        workspace_.AddTopLevelView(view);
    PlaceView(view);
    view->installEventFilter(frame_);
    view->show();
    view->setFocus();
}

// Undoes AttachView without stopping the worker or deleting the view: the caller receives the view
// and must give it a new home. Null when the frame has none. The tooltip areas describe the
// departing view, so they are dropped with it.
ViewBase* ViewFrame::DetachView()
{
    ViewBase* view = view_;
    if (!view)
        return nullptr;
    if (floating_)
        workspace_.RemoveTopLevelView(view);
    view->removeEventFilter(frame_);
    view->setProperty(kFrameProperty, QVariant());
    TakeView();
    view_ = nullptr;
    tools_.clear();
    pointTools_.reset();
    return view;
}

// True once the stop event is set, thus also while a close waits for the worker. The menus and the
// top-level move then treat the view as gone.
bool ViewFrame::IsStopping() const
{
    return view_ && view_->HandOver().Worker().StopEvent().IsSet();
}

// The rectangle the frame has or would return to. While it is minimized or maximized its geometry
// is not that one, so the last one recorded in the normal state is used, if there is any.
QRect ViewFrame::NormalRect() const
{
    if (!frame_->isMinimized() && !frame_->isMaximized())
        return frame_->geometry();
    return normalRect_.isValid() ? normalRect_ : frame_->geometry();
}

bool ViewFrame::CanPaste() const
{
    if (!view_)
        return false;
    return CanPasteInto(QGuiApplication::clipboard()->mimeData(), view_->Objects().AcceptsSatellites(),
                        view_->Capabilities().acceptsObservers, view_->Objects().AcceptsBodies());
}

// Covers the frame's own commands only. Close stays enabled without a view; an id not listed is
// disabled.
bool ViewFrame::IsCommandEnabled(int commandId) const
{
    switch (commandId) {
    case command_id::kClose: return true;
    case command_id::kCopy: return view_ != nullptr;
    case command_id::kPaste: return CanPaste();
    default: return false;
    }
}

// Handles a command in a fixed order: the move between frame kinds, then the view, then the
// frame's own commands. True means the command was recognized, even if nothing could be done, such
// as Copy without a view.
bool ViewFrame::ExecuteCommand(int commandId)
{
    // The frame's own move between frame kinds; the view's T key reaches the
    // same place through its services.
    if (commandId == command_id::kTopLevel) {
        if (view_ && !IsStopping()) {
            workspace_.ToggleTopLevel(view_);
            workspace_.SetModified();
        }
        return true;
    }
    // The view comes first, so it can take over even Close, Copy or Paste; the cases below run
    // only when it declines.
    if (view_ && view_->OnCommand(commandId))
        return true;
    switch (commandId) {
    case command_id::kClose: frame_->close(); return true;
    case command_id::kCopy:
        if (view_)
            view_->CopyCurrentItem();
        return true;
    case command_id::kPaste:
        // Checked again here because the clipboard may have changed since the menu was shown.
        // CanPaste is also what guarantees a view for the call below.
        if (CanPaste())
            view_->DropData(FromMimeData(QGuiApplication::clipboard()->mimeData()), QPoint(0, 0));
        return true;
    default: return false;
    }
}

// Runs shared view actions only. The floating frame's own actions have their own connection to
// ExecuteCommand, so accepting them here too would run their command twice.
bool ViewFrame::RunViewAction(QAction* action)
{
    if (!IsViewAction(action))
        return false;
    ExecuteCommand(action->data().toInt());
    return true;
}

void ViewFrame::RefreshTimeMenu()
{
    if (!timeMenu_)
        return;
    // The shared actions belong to the shared menu: clearing only takes
    // them out of this one.
    timeMenu_->clear();
    if (QMenu* shared = GetViewTimeMenu())
        timeMenu_->addActions(shared->actions());
    UpdateViewMenu(view_ && !IsStopping() ? view_ : nullptr);
}

bool ViewFrame::HasBorders() const
{
    return !frame_->windowFlags().testFlag(Qt::FramelessWindowHint);
}

// Changing window flags makes Qt hide the window, so the geometry and visibility are saved first
// and restored afterwards. The attribute keeps the renewed show from activating the frame, and is
// taken back at the end.
void ViewFrame::SetBorders(bool on)
{
    if (!view_ || on == HasBorders())
        return;
    const QRect geometry = frame_->geometry();
    const bool visible = frame_->isVisible();
    frame_->setAttribute(Qt::WA_ShowWithoutActivating, true);
    ApplyBorders(on);
    frame_->setGeometry(geometry);
    if (visible)
        frame_->show();
    frame_->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void ViewFrame::ToggleBorders()
{
    SetBorders(!HasBorders());
}

// One round of closing; true lets the frame go. The first call with a view hides the frame and
// sets the stop event; while worker or job is busy the call returns false and starts the timer,
// whose tick closes the frame again and so leads back here.
bool ViewFrame::OnCloseRequest()
{
    ++closeAttempts_;
    if (!view_)
        return true;
    // Done once: later rounds find the stop event set and only look at the worker and the job.
    if (!view_->HandOver().Worker().StopEvent().IsSet()) {
        frame_->hide();
        view_->MarkInstancesDeleted();
        view_->HandOver().Worker().StopEvent().Set();
        workspace_.Hooks().SetIdleText(QString());
    }
    // A worker that was never started would never signal its end, so only a started one is waited
    // for.
    if (!view_->HandOver().Worker().EndedEvent().IsSet() && view_->HandOver().Worker().IsStarted()) {
        closeRetry_.start(IDT_CLOSE_RETRY_MS, frame_);
        return false;
    }
    // The job is waited for separately: the worker's loop may have ended while a job is still
    // under way.
    if (!view_->HandOver().Worker().JobIdleEvent().IsSet()) {
        closeRetry_.start(IDT_CLOSE_RETRY_MS, frame_);
        return false;
    }
    if (floating_)
        workspace_.RemoveTopLevelView(view_);
    return true;
}

void ViewFrame::OnCloseRetry()
{
    closeRetry_.stop();
    frame_->close();
}

// Called from the concrete destructors. A frame can be destroyed without a completed close, so the
// stop steps are repeated here; after a normal close they have already been done, and
// RemoveTopLevelView then runs again for the same view.
void ViewFrame::OnDestroy()
{
    closeRetry_.stop();
    target_->Close();
    if (!view_)
        return;
    if (floating_)
        workspace_.RemoveTopLevelView(view_);
    view_->MarkInstancesDeleted();
    view_->HandOver().Worker().StopEvent().Set();
    const bool workerRunning =
        view_->HandOver().Worker().IsStarted() && !view_->HandOver().Worker().EndedEvent().IsSet();
    if (workerRunning || !view_->HandOver().Worker().JobIdleEvent().IsSet()) {
        // The frame goes now; the view outlives it until its worker and job
        // end, and its result is dropped.
        workspace_.RetireView(DetachView());
        return;
    }
    // The worker has left its loop: joining returns at once.
    view_->HandOver().Worker().Stop();
}

// True means the message was recognized, also when its payload is missing or there is no view.
// False lets customEvent pass it on to Qt's class.
bool ViewFrame::OnPrivateMessage(PrivateMessageEvent& message)
{
    switch (message.Message()) {
    case UWM_REQUEST_HOVER_UPDATE:
        if (view_)
            view_->HandOver().Target()->Post(UWM_HOVER_UPDATE);
        return true;
    // The word of the message is the tool's id, and a later area with the same id replaces the
    // earlier one. A point becomes a 10 by 10 area around it: (100, 50) gives left 95, top 45.
    case UWM_SET_TOOLTIP_POINT:
        if (const QPoint* point = message.PayloadAs<QPoint>())
            tools_[static_cast<uint32_t>(message.GetWParam())] = QRect(point->x() - 5, point->y() - 5, 10, 10);
        return true;
    case UWM_SET_TOOLTIP_RECT:
        if (const QRect* rect = message.PayloadAs<QRect>())
            tools_[static_cast<uint32_t>(message.GetWParam())] = *rect;
        return true;
    case UWM_SET_TOOLTIP_POINTS:
        // Both the payload and the shared pointer in it can be null. The previous set is passed
        // along with the new one, so it may be replaced only after the call.
        if (const SharedToolPointSet* set = message.PayloadAs<SharedToolPointSet>(); set && *set) {
            ApplyToolPointSet(tools_, pointTools_.get(), **set);
            pointTools_ = *set;
        }
        return true;
    case UWM_DELETE_TOOLTIP: tools_.erase(static_cast<uint32_t>(message.GetWParam())); return true;
    // Titles are compared in their shown form, so a long text that is cut to the current title
    // causes no update.
    case UWM_SET_FRAME_TITLE:
        // A view's own title is short already; any other text is cut too.
        if (const QString* title = message.PayloadAs<QString>(); title && ShownTitle(*title) != frame_->windowTitle())
            frame_->setWindowTitle(ShownTitle(*title));
        else if (const std::string* text = message.PayloadAs<std::string>())
            if (const QString t = ShownTitle(QString::fromStdString(*text)); t != frame_->windowTitle())
                frame_->setWindowTitle(t);
        return true;
    case UWM_ACTIVATE_VIEW_PROPERTIES:
        if (!view_)
            return true;
        if (floating_)
            view_->Sheet().ShowProperties(true, -1, true);
        else
            workspace_.Hooks().SwitchViewProperties(view_, true);
        return true;
    default: return false;
    }
}

// Sees events meant for the view before the view does. True swallows the event, false lets it go
// on.
bool ViewFrame::OnViewEvent(QEvent* event)
{
    if (!view_)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // F1 is the main window's Help Topics shortcut; in a view with a help
        // page the key goes to the view, which opens that page.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier && !view_->HelpTopic().isEmpty()) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press
            // instead of triggering the shortcut.
            event->accept();
            return true;
        }
        return false;
    }
    return OnViewToolTip(event);
}

// The event was sent to the view, so its position is in the view's coordinates, and the areas in
// tools_ must be too. Where areas overlap, the first one met wins. Outside all of them a pending
// request is cancelled, and the event is still consumed.
bool ViewFrame::OnViewToolTip(QEvent* event)
{
    if (event->type() != QEvent::ToolTip || !view_)
        return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    ViewToolTipControl& control = ViewToolTipControl::Of(*view_);
    for (const auto& [id, rect] : tools_)
        if (rect.contains(help->pos())) {
            // The view shows the text after its wait (nothing when the
            // object is gone).
            control.Request(id, rect, help->globalPos());
            return true;
        }
    control.Cancel();
    event->ignore();
    return true;
}

// Takes the current rectangle as the starting point for both the proposed and the placed one, so
// the first step is measured from here and no remainder of an earlier drag counts.
void ViewFrame::BeginSizeMove()
{
    inSizeMove_ = true;
    remainder_.Reset();
    lastPlaced_ = lastProposed_ = FrameRect::From(frame_->geometry());
    if (view_)
        view_->SetSizeMove(true);
}

// The early return allows calls without a running size move; the floating frame makes one at each
// move or resize event while the button is up.
void ViewFrame::EndSizeMove()
{
    if (!inSizeMove_)
        return;
    inSizeMove_ = false;
    remainder_.Reset();
    if (view_)
        view_->SetSizeMove(false);
}

// Runs after each move or resize. Outside a drag it only records the new rectangle. During a drag
// it may snap the frame to its neighbours while Shift is held, and then shows the resulting size.
void ViewFrame::OnGeometryChanged()
{
    // Placing the snapped frame below causes move and resize events that lead back here; they must
    // not count as new steps.
    if (adjusting_)
        return;
    if (!frame_->isMinimized() && !frame_->isMaximized())
        normalRect_ = frame_->geometry();
    // While a document's views are made, frames are placed by the opening
    // and the window system, never by the user (no input reaches them).
    if (!workspace_.OpeningViews())
        workspace_.SetModified();
    const FrameRect proposed = FrameRect::From(frame_->geometry());
    // A change outside a drag only moves the baseline, so the next drag does not see it as a
    // pointer step.
    if (!inSizeMove_) {
        remainder_.Reset();
        lastPlaced_ = lastProposed_ = proposed;
        return;
    }
    FrameRect placed = proposed;
    if (!ShiftHeld()) {
        remainder_.Reset();
    } else if (proposed.Width() == lastProposed_.Width() && proposed.Height() == lastProposed_.Height()) {
        // Qt proposes each step from where the drag began; the window
        // system's form is the last placed rectangle plus the pointer step.
        const int dx = proposed.left - lastProposed_.left;
        // Example: the last proposal had left 100 and was placed at 96. A new proposal of 110
        // gives dx = 10 and a stepped left of 106, so the earlier snap is kept and only the
        // pointer's step is added.
        const int dy = proposed.top - lastProposed_.top;
        const FrameRect stepped{lastPlaced_.left + dx, lastPlaced_.top + dy, lastPlaced_.right + dx,
                                lastPlaced_.bottom + dy};
        placed = SnapMove(stepped, remainder_, SnapCandidates());
    } else {
        // The size changed, so this is a resize. Only the edges that differ from the last proposal
        // may snap: if just the right edge moved, edges is kEdgeRight.
        int edges = 0;
        if (proposed.left != lastProposed_.left)
            edges |= kEdgeLeft;
        if (proposed.right != lastProposed_.right)
            edges |= kEdgeRight;
        if (proposed.top != lastProposed_.top)
            edges |= kEdgeTop;
        if (proposed.bottom != lastProposed_.bottom)
            edges |= kEdgeBottom;
        placed = SnapSize(proposed, edges, SnapCandidates());
    }
    // Both are kept: the next step is the difference between two proposals, added to the rectangle
    // really placed.
    lastProposed_ = proposed;
    lastPlaced_ = placed;
    if (!(placed == proposed)) {
        adjusting_ = true;
        frame_->setGeometry(placed.ToQRect());
        adjusting_ = false;
    }
    workspace_.Hooks().SetIdleText(SizeCaptionText(placed, NonClientSize()));
}

// ---- ViewFrameWindow ------------------------------------------------------------

template <class Window>
ViewFrameWindow<Window>::ViewFrameWindow(Workspace& workspace, bool floating) : ViewFrame(workspace, this, floating)
{
    // An accepted close deletes the frame, so closeEvent must ignore the event for as long as the
    // view's worker or job needs the frame.
    this->setAttribute(Qt::WA_DeleteOnClose);
    this->setWindowIcon(QApplication::windowIcon());
    if (!workspace.BordersOn())
        this->setWindowFlags(this->windowFlags() | Qt::FramelessWindowHint);
}

template <class Window>
void ViewFrameWindow<Window>::closeEvent(QCloseEvent* event)
{
    if (!OnCloseRequest()) {
        event->ignore();
        return;
    }
    Window::closeEvent(event);
}

template <class Window>
void ViewFrameWindow<Window>::timerEvent(QTimerEvent* event)
{
    // Only the close timer is handled here; the base class may run timers of its own.
    if (event->timerId() == closeRetry_.timerId()) {
        OnCloseRetry();
        return;
    }
    Window::timerEvent(event);
}

template <class Window>
void ViewFrameWindow<Window>::customEvent(QEvent* event)
{
    if (PrivateMessageEvent* message = AsPrivateMessage(event); message && OnPrivateMessage(*message))
        return;
    Window::customEvent(event);
}

// Events not taken for the view must still reach the base class, since QMdiSubWindow also filters
// events of the widget it holds.
template <class Window>
bool ViewFrameWindow<Window>::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view_ && OnViewEvent(event))
        return true;
    return Window::eventFilter(watched, event);
}

// The frame itself has no use for the keyboard, so focus given to it goes on to the view.
template <class Window>
void ViewFrameWindow<Window>::focusInEvent(QFocusEvent* event)
{
    Window::focusInEvent(event);
    if (view_)
        view_->setFocus();
}

template <class Window>
void ViewFrameWindow<Window>::ApplyBorders(bool on)
{
    this->setWindowFlags(on ? (this->windowFlags() & ~Qt::FramelessWindowHint)
                            : (this->windowFlags() | Qt::FramelessWindowHint));
}

// The template's members are defined in this source file, so each base class in use must be
// instantiated here; a further frame kind needs its own line.
template class ViewFrameWindow<QMdiSubWindow>;
template class ViewFrameWindow<QMainWindow>;

// ---- CChildFrame ------------------------------------------------------------------

CChildFrame::CChildFrame(Workspace& workspace) : ViewFrameWindow(workspace, false)
{
    connect(this, &QMdiSubWindow::aboutToActivate, this, &CChildFrame::OnActivated);
    AddViewMenuToSystemMenu();
}

// Adds the Time popup to the menu Qt builds for the caption. Without a system menu timeMenu_ is
// not created here, which RefreshTimeMenu allows for.
void CChildFrame::AddViewMenuToSystemMenu()
{
    QMenu* system = systemMenu();
    if (!system)
        return;
    timeMenu_ = new QMenu(QString::fromUtf8(LoadStringText(IDS_FRAME_MENU_TIME)), this);
    timeMenu_->setObjectName(QStringLiteral("TimeMenu"));
    system->addSeparator();
    system->addMenu(timeMenu_);
    connect(timeMenu_, &QMenu::aboutToShow, this, [this] { RefreshTimeMenu(); });
    // Runs at each opening, before the menu is shown, because the shared menu and actions may have
    // come or changed since. Adding an action the menu already holds moves it to the end instead
    // of duplicating it.
    connect(system, &QMenu::aboutToShow, this, [this, system] {
        RefreshTimeMenu();
        timeMenu_->menuAction()->setVisible(GetViewTimeMenu() != nullptr);
        // The shared Top-level command follows the Time popup.
        if (QAction* topLevel = GetViewAction(command_id::kTopLevel))
            system->addAction(topLevel);
    });
    // Chosen in the popup or in the system menu itself; the popup's choices
    // reach the system menu too, so only this one routes them.
    connect(system, &QMenu::triggered, this, [this](QAction* action) { RunViewAction(action); });
}

CChildFrame::~CChildFrame()
{
    // Called here and not in the base destructor: OnDestroy may detach the view through the
    // virtual TakeView, which needs this class still intact.
    OnDestroy();
}

void CChildFrame::OnActivated()
{
    // The active view has the keyboard (Ctrl+V, the time keys), also right
    // after File > New or when another frame closed. A click into an
    // inactive view has given the keyboard to what it hit (a table's list or
    // tabs) before the frame becomes active: it stays there.
    if (view_) {
        // No focus widget at all also counts as focus outside the view, so the view then takes the
        // keyboard.
        if (QWidget* focus = QApplication::focusWidget(); focus != view_ && !view_->isAncestorOf(focus))
            view_->setFocus(Qt::OtherFocusReason);
        workspace_.Hooks().SwitchViewProperties(view_, false);
    } else {
        // The frame can be activated before it has a view. The posted message is handled later and
        // switches the properties if a view has arrived by then.
        target_->Post(UWM_ACTIVATE_VIEW_PROPERTIES, kActivateBeforeViewTag);
    }
}

void CChildFrame::moveEvent(QMoveEvent* event)
{
    QMdiSubWindow::moveEvent(event);
    OnGeometryChanged();
}

QSize CChildFrame::sizeHint() const
{
    return workspace_.DefaultFrameRect(this).size();
}

void CChildFrame::resizeEvent(QResizeEvent* event)
{
    QMdiSubWindow::resizeEvent(event);
    OnGeometryChanged();
}

void CChildFrame::mousePressEvent(QMouseEvent* event)
{
    // Presses on the caption and borders start Qt's move or size loop.
    if (event->button() == Qt::LeftButton)
        BeginSizeMove();
    QMdiSubWindow::mousePressEvent(event);
}

// Qt handles the release first, so a last change of geometry it causes still belongs to the size
// move.
void CChildFrame::mouseReleaseEvent(QMouseEvent* event)
{
    QMdiSubWindow::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        EndSizeMove();
}

// The visible sibling frames and the area's viewport, all in the viewport's coordinates like this
// frame's own geometry. Empty when the frame is in no area.
std::vector<FrameRect> CChildFrame::SnapCandidates() const
{
    std::vector<FrameRect> candidates;
    if (QMdiArea* area = mdiArea()) {
        for (QMdiSubWindow* other : area->subWindowList())
            if (other != this && other->isVisible())
                candidates.push_back(FrameRect::From(other->geometry()));
        candidates.push_back(FrameRect::From(area->viewport()->rect()));
    }
    return candidates;
}

void CChildFrame::PlaceView(ViewBase* view)
{
    setWidget(view);
}

// The widget is read first, because setWidget(nullptr) makes the frame forget it. Qt removes it
// without deleting it.
ViewBase* CChildFrame::TakeView()
{
    QWidget* view = widget();
    setWidget(nullptr);
    return qobject_cast<ViewBase*>(view);
}

// What caption and borders add to the view: a 410 by 330 frame around a 400 by 300 view gives 10
// by 30. Used for the size caption.
QSize CChildFrame::NonClientSize() const
{
    if (!widget())
        return {};
    return size() - widget()->size();
}

// ---- CChildFrameTopLevel ------------------------------------------------------------

CChildFrameTopLevel::CChildFrameTopLevel(Workspace& workspace) : ViewFrameWindow(workspace, true)
{
    BuildMenu();
}

CChildFrameTopLevel::~CChildFrameTopLevel()
{
    OnDestroy();
}

void CChildFrameTopLevel::BuildMenu()
{
    // The view context menu's two popups as the menu bar.
    QMenu* viewMenu = menuBar()->addMenu(QString::fromUtf8(LoadStringText(IDS_FRAME_MENU_VIEW)));
    viewMenu->setObjectName(QStringLiteral("ViewMenu"));
    timeMenu_ = menuBar()->addMenu(QString::fromUtf8(LoadStringText(IDS_FRAME_MENU_TIME)));
    timeMenu_->setObjectName(QStringLiteral("TimeMenu"));
    connect(timeMenu_, &QMenu::aboutToShow, this, [this] { RefreshTimeMenu(); });
    connect(timeMenu_, &QMenu::triggered, this, [this](QAction* action) { RunViewAction(action); });
    // The frame's own actions belong to the frame: the menu is rebuilt.
    const auto add = [this, viewMenu](int textId, int command, const QList<QKeySequence>& keys) {
        auto* action = new QAction(QString::fromUtf8(LoadStringText(textId)), this);
        viewMenu->addAction(action);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setData(command);
        // The action belongs to the frame as well as the menu, so its shortcuts work in the whole
        // window without the menu being opened.
        addAction(action);
        QObject::connect(action, &QAction::triggered, this, [this, command] { ExecuteCommand(command); });
    };
    add(IDS_FRAME_MENU_COPY, command_id::kCopy,
        {QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    add(IDS_FRAME_MENU_PASTE, command_id::kPaste,
        {QKeySequence(Qt::CTRL | Qt::Key_V), QKeySequence(Qt::SHIFT | Qt::Key_Insert)});
    viewMenu->addSeparator();
    add(IDS_FRAME_MENU_CLOSE, command_id::kClose, {});
    connect(viewMenu, &QMenu::aboutToShow, this, [this, viewMenu] {
        // The shared Top-level command goes before Close.
        QAction* topLevel = GetViewAction(command_id::kTopLevel);
        const QList<QAction*> actions = viewMenu->actions();
        // Close is the last item, so the shared action is inserted before it, and only once: later
        // openings find it in the list.
        if (topLevel && !actions.contains(topLevel) && !actions.isEmpty())
            viewMenu->insertAction(actions.last(), topLevel);
        UpdateViewMenu(view_ && !IsStopping() ? view_ : nullptr);
        // The shared actions got their state from UpdateViewMenu just above; only the frame's own
        // items are enabled or disabled here.
        for (QAction* action : viewMenu->actions())
            if (!action->isSeparator() && !IsViewAction(action))
                action->setEnabled(IsCommandEnabled(action->data().toInt()));
    });
    connect(viewMenu, &QMenu::triggered, this, [this](QAction* action) { RunViewAction(action); });
}

void CChildFrameTopLevel::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // The window manager runs the move loop; the program sees each step only
    // after it happened, so a Shift move is corrected step by step.
    const bool dragging = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
    // The first step seen with the button down starts the size move. Its baseline is the geometry
    // after that step, so the first step counts as no movement and later ones are measured from
    // it.
    if (dragging && !inSizeMove_)
        BeginSizeMove();
    else if (!dragging)
        EndSizeMove();
    OnGeometryChanged();
}

void CChildFrameTopLevel::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // A size loop of the window manager, seen as for a move.
    const bool dragging = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
    if (dragging && !inSizeMove_)
        BeginSizeMove();
    else if (!dragging)
        EndSizeMove();
    OnGeometryChanged();
    // Clears the size text that OnGeometryChanged may just have set, so after a resize none stays.
    workspace_.Hooks().SetIdleText(QString());
}

void CChildFrameTopLevel::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && view_)
        workspace_.Hooks().SwitchViewProperties(view_, false);
}

// Only the other floating frames count, with their window-manager borders; unlike in the MDI area,
// no surrounding rectangle is added.
std::vector<FrameRect> CChildFrameTopLevel::SnapCandidates() const
{
    std::vector<FrameRect> candidates;
    for (ViewBase* view : workspace_.FloatingViews())
        if (ViewFrame* frame = FrameOf(view); frame && frame != this)
            candidates.push_back(FrameRect::From(frame->FrameWidget()->frameGeometry()));
    return candidates;
}

void CChildFrameTopLevel::PlaceView(ViewBase* view)
{
    setCentralWidget(view);
}

ViewBase* CChildFrameTopLevel::TakeView()
{
    QWidget* view = takeCentralWidget();
    // Without a parent the view is not deleted along with this window's children.
    if (view)
        view->setParent(nullptr);
    return qobject_cast<ViewBase*>(view);
}

QSize CChildFrameTopLevel::NonClientSize() const
{
    if (!centralWidget())
        return {};
    // frameGeometry includes the window manager's caption and borders, which size() leaves out;
    // the menu bar is part of the difference too.
    return frameGeometry().size() - centralWidget()->size();
}
