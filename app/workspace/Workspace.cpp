/*
 * Makes the frames that hold views, moves views between them, computes where frames open and takes
 * closed views apart. MDI views are not listed here: they are read from the client's subwindows on
 * each call, while floating views are kept in floating_ through AddTopLevelView and
 * RemoveTopLevelView. A closed view that is still computing passes through RetireView into
 * retired_, which a timer empties. The client is held by a QPointer because the main window may
 * delete it first, so most paths test it. Shutdown goes through DestroyAllFrames, which must run
 * while the client and retired_ still exist.
 */
#include "app/workspace/Workspace.h"

#include "ui/AppMessages.h"
#include "ui/CommandState.h"
#include "app/workspace/ChildFrame.h"
#include "app/workspace/DefaultFrameRect.h"
#include "app/workspace/MainClient.h"
#include "model/core/Xml.h"
#include "views/framework/ViewBase.h"
#include "views/framework/ShownText.h"

#include <QCoreApplication>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace {

// Set by the constructor and not owned; Current() hands it out, null when there is no workspace.
Workspace* g_current = nullptr;

} // namespace

FramePlacement ReadFramePlacement(const pugi::xml_node& element)
{
    FramePlacement placement;
    bool topLevel = false;
    if (GetAttributeBool(element, "TOPLEVEL", topLevel))
        placement.topLevel = topLevel;
    GetAttributeInt(element, "SHOW", placement.showCommand);
    int left = 0, top = 0, right = 0, bottom = 0;
    GetAttributeInt(element, "LEFT", left);
    GetAttributeInt(element, "TOP", top);
    GetAttributeInt(element, "RIGHT", right);
    GetAttributeInt(element, "BOTTOM", bottom);
    // Edges that enclose nothing, such as LEFT 200 with RIGHT 100 or all four at 0, leave normal a
    // null rectangle.
    if (right > left && bottom > top)
        placement.normal = FrameRect{left, top, right, bottom}.ToQRect();
    int x = 0, y = 0;
    GetAttributeInt(element, "MIN_X", x);
    GetAttributeInt(element, "MIN_Y", y);
    placement.minPosition = QPoint(x, y);
    // Cleared so that a MIN_ value cannot carry over into maxPosition when a MAX_ attribute is
    // absent.
    x = y = 0;
    GetAttributeInt(element, "MAX_X", x);
    GetAttributeInt(element, "MAX_Y", y);
    placement.maxPosition = QPoint(x, y);
    return placement;
}

void WriteFramePlacement(const FramePlacement& placement, pugi::xml_node& element)
{
    // The edges go through the same FrameRect as in ReadFramePlacement, so both sides must keep to
    // its convention for right and bottom.
    const FrameRect rect = FrameRect::From(placement.normal);
    SetAttributeInt(element, "TOPLEVEL", placement.topLevel ? 1 : 0);
    SetAttributeInt(element, "SHOW", placement.showCommand);
    SetAttributeInt(element, "LEFT", rect.left);
    SetAttributeInt(element, "TOP", rect.top);
    SetAttributeInt(element, "RIGHT", rect.right);
    SetAttributeInt(element, "BOTTOM", rect.bottom);
    SetAttributeInt(element, "MIN_X", placement.minPosition.x());
    SetAttributeInt(element, "MIN_Y", placement.minPosition.y());
    SetAttributeInt(element, "MAX_X", placement.maxPosition.x());
    SetAttributeInt(element, "MAX_Y", placement.maxPosition.y());
}

// The client and the document receive *this while it is still being built; hooks_ and services_
// are declared before them and are ready by then.
Workspace::Workspace(WorkspaceHooks& hooks, DocumentServices services)
    : hooks_(hooks), services_(std::move(services)), client_(new CMainClient(*this)),
      document_(std::make_unique<WorkspaceDocument>(*this))
{
    g_current = this;
}

Workspace::~Workspace()
{
    // Frames go first, while the client and retired_ can still serve them. The timer follows, and
    // then the client, whose pointer is already null if the main window has deleted it.
    DestroyAllFrames();
    retireTimer_.reset();
    delete client_.data();
    // A workspace made later has taken over g_current and must stay current when this one goes.
    if (g_current == this)
        g_current = nullptr;
}

CMainClient* Workspace::Client() const
{
    return client_.data();
}

Workspace* Workspace::Current()
{
    return g_current;
}

QMdiArea* Workspace::MdiArea() const
{
    return client_.data();
}

void Workspace::SetModified()
{
    if (services_.setModified)
        services_.setModified();
}

CChildFrame* Workspace::CreateChildFrame(const QString& title, bool visible)
{
    auto* frame = new CChildFrame(*this);
    frame->setWindowTitle(title);
    // The client becomes the frame's parent here and deletes it along with itself.
    client_->addSubWindow(frame);
    if (visible)
        frame->show();
    return frame;
}

CChildFrameTopLevel* Workspace::CreateTopLevelFrame(const QString& title)
{
    auto* frame = new CChildFrameTopLevel(*this);
    frame->setWindowTitle(title);
    return frame;
}

ViewFrame* Workspace::CreateViewFrame(ViewBase* view, bool topLevel, const QString& title)
{
    // A new view has no name yet: its kind names the frame until the view's
    // first picture brings the full title.
    QString name = title.isEmpty() ? view->Name() : title;
    // The title is tried first, then the view's name, then its prefix.
    if (name.isEmpty())
        name = view->GetTitlePrefix();
    const QString caption = ShownName(name);
    if (topLevel) {
        CChildFrameTopLevel* frame = CreateTopLevelFrame(caption);
        frame->CreateViewWindow(view);
        frame->show();
        return frame;
    }
    CChildFrame* frame = CreateChildFrame(caption, false);
    frame->CreateViewWindow(view);
    // CreateViewWindow may leave the frame minimised or maximised; such a frame keeps its state
    // and is not shown again here.
    if (!frame->isMinimized() && !frame->isMaximized())
        frame->show();
    client_->setActiveSubWindow(frame);
    return frame;
}

void Workspace::ToggleTopLevel(ViewBase* view)
{
    ViewFrame* old = FrameOf(view);
    if (!old)
        return;
    // Geometry, title and kind are read from the old frame before the view leaves it.
    const QRect geometry = old->FrameWidget()->geometry();
    const QString title = old->FrameWidget()->windowTitle();
    const bool toTopLevel = !old->IsFloating();
    // A floating frame may be larger than the workspace it joins.
    const auto fitted = [this, &geometry](const ViewFrame* frame) {
        // Both rectangles are moved to (0, 0), so only sizes count: a 1600 x 1000 frame is fitted
        // to the size of its new area, wherever either lies.
        return FitFrameRect(QRect(QPoint(0, 0), geometry.size()), QRect(QPoint(0, 0), FrameArea(frame).size())).size();
    };
    // The view must leave the old frame before the new one takes it, and before the old one is
    // closed below.
    old->DetachView();
    if (toTopLevel) {
        CChildFrameTopLevel* frame = CreateTopLevelFrame(title);
        frame->AttachView(view);
        frame->resize(fitted(frame));
        frame->show();
    } else {
        CChildFrame* frame = CreateChildFrame(title, false);
        frame->AttachView(view);
        frame->resize(fitted(frame));
        frame->show();
        client_->setActiveSubWindow(frame);
    }
    // The old frame has no view now and closes at once.
    old->FrameWidget()->close();
}

std::vector<ViewBase*> Workspace::MdiViewsInStackingOrder() const
{
    std::vector<ViewBase*> views;
    if (!client_)
        return views;
    // Subwindows of another type, frames without a view and frames being stopped are passed over.
    // WorkspaceContext::WriteViews saves in this order, so the topmost MDI view comes last among
    // the MDI views.
    for (QMdiSubWindow* window : client_->subWindowList(QMdiArea::StackingOrder))
        if (auto* frame = dynamic_cast<CChildFrame*>(window); frame && frame->View() && !frame->IsStopping())
            views.push_back(frame->View());
    return views;
}

std::vector<ViewBase*> Workspace::MdiViews() const
{
    std::vector<ViewBase*> views;
    if (!client_)
        return views;
    // Same filter as MdiViewsInStackingOrder, but this order does not change when another window
    // is activated.
    for (QMdiSubWindow* window : client_->subWindowList(QMdiArea::CreationOrder))
        if (auto* frame = dynamic_cast<CChildFrame*>(window); frame && frame->View() && !frame->IsStopping())
            views.push_back(frame->View());
    return views;
}

void Workspace::AddTopLevelView(ViewBase* view)
{
    // Appending keeps the views in the order they were added; DefaultFrameRect searches from the
    // back for the latest one.
    floating_.push_back(view);
    NotifyCommandStateChanged();
}

void Workspace::RemoveTopLevelView(ViewBase* view)
{
    const auto it = std::find(floating_.begin(), floating_.end(), view);
    // A view that is not listed is ignored, without a notification.
    if (it != floating_.end()) {
        floating_.erase(it);
        NotifyCommandStateChanged();
    }
}

ViewBase* Workspace::ActiveChildView() const
{
    if (!client_)
        return nullptr;
    // With no active subwindow the cast gives null, and so does this method. A floating view is
    // never the answer.
    auto* frame = dynamic_cast<CChildFrame*>(client_->activeSubWindow());
    return frame && !frame->IsStopping() ? frame->View() : nullptr;
}

bool Workspace::HasViews() const
{
    // WorkspaceDocument::SaveModified asks no question when this is false.
    return !MdiViews().empty() || !floating_.empty();
}

FramePlacement Workspace::PlacementOf(const ViewBase* view) const
{
    FramePlacement placement;
    ViewFrame* frame = FrameOf(view);
    if (!frame)
        return placement;
    QWidget* widget = frame->FrameWidget();
    placement.topLevel = frame->IsFloating();
    // Minimised is tested before maximised, so a widget reporting both is saved as 2.
    placement.showCommand = widget->isMinimized() ? 2 : widget->isMaximized() ? 3 : 1;
    placement.normal = frame->NormalRect();
    // Only the size is replaced; the saved position stays.
    if (IsCollapsedFrameSize(placement.normal.size()))
        placement.normal.setSize(DefaultFrameRect(frame).size());
    return placement;
}

QRect Workspace::DefaultFrameRect(const ViewFrame* frame) const
{
    const QWidget* widget = frame->FrameWidget();
    // The larger value counts in each direction: a hint of 200 x 150 and a minimum of 250 x 100
    // give 250 x 150.
    const QSize minimum = widget->minimumSizeHint().expandedTo(widget->minimumSize());
    const int step = widget->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, widget);
    const QRect area = FrameArea(frame);
    std::optional<QRect> last;
    // The cascade is computed relative to the area's corner. With a screen area starting at (1920,
    // 0), a floating frame at (2020, 50) counts as (100, 50), and the return line adds the corner
    // again. For MDI frames the corner is (0, 0) and nothing shifts.
    if (frame->IsFloating()) {
        for (auto it = floating_.rbegin(); it != floating_.rend() && !last; ++it)
            if (const ViewFrame* other = FrameOf(*it); other && other != frame)
                last = other->FrameWidget()->geometry().translated(-area.topLeft());
    } else if (client_) {
        const QList<QMdiSubWindow*> windows = client_->subWindowList(QMdiArea::CreationOrder);
        // Hidden, minimised and maximised windows are skipped, as their geometry is no start for a
        // cascade. If none is left, last stays empty.
        for (auto it = windows.rbegin(); it != windows.rend() && !last; ++it)
            if (*it != widget && (*it)->isVisible() && !(*it)->isMinimized() && !(*it)->isMaximized())
                last = (*it)->geometry();
    }
    return ::DefaultFrameRect(area.size(), last, step, minimum).translated(area.topLeft());
}

QRect Workspace::FrameArea(const ViewFrame* frame) const
{
    // Used when the anchor widget reports no screen.
    QRect screen(0, 0, 1024, 768);
    const QWidget* anchor = hooks_.MainWindow() ? hooks_.MainWindow() : frame->FrameWidget();
    if (const QScreen* shown = anchor->screen())
        screen = shown->availableGeometry();
    if (frame->IsFloating())
        return screen;
    // A collapsed size only grows in the step below: 100 x 30 becomes 640 x 480, then 1920 x 1040
    // on a screen with that much room.
    QSize area = client_ ? client_->viewport()->size() : QSize();
    // Before the main window is laid out its client may still be collapsed.
    if (IsCollapsedFrameSize(area))
        area = area.expandedTo(QSize(640, 480)).expandedTo(screen.size());
    return QRect(QPoint(0, 0), area);
}

void Workspace::SetBorders(bool on)
{
    // Stored before the client is tested, so BordersOn() is right even without one. The loop also
    // reaches frames that have no view yet.
    borders_ = on;
    if (!client_)
        return;
    for (QMdiSubWindow* window : client_->subWindowList())
        if (auto* frame = dynamic_cast<CChildFrame*>(window))
            frame->SetBorders(on);
}

void Workspace::GetHorizonMasksInUse(HorizonMasks::MaskMap& masks) const
{
    std::vector<ViewBase*> views = MdiViews();
    views.insert(views.end(), floating_.begin(), floating_.end());
    for (ViewBase* view : views) {
        CSharedPtr<HorizonMask> mask;
        // A view may answer true and still leave the pointer empty; GetName() must not be called
        // then.
        if (view->GetCenterObserverHorizonMask(mask) && mask)
            masks.emplace(mask->GetName(), mask);
    }
}

void Workspace::RetireView(ViewBase* view)
{
    if (!view)
        return;
    view->hide();
    // Without a parent the view survives the deletion of its frame; from here on retired_ decides
    // when it is deleted.
    view->setParent(nullptr);
    // Whatever the worker posts now, and what it posted before, never
    // reaches the closed view.
    view->HandOver().Target()->Close();
    // Removal comes after the target is closed. The other way round, an event posted between the
    // two calls would still arrive.
    QCoreApplication::removePostedEvents(view);
    QPointer<ViewBase> guard(view);
    retired_.Retire(
        [guard] {
            // A view already deleted elsewhere counts as done. A worker that never started sets no
            // ended event, so IsStarted() stands in for it, but the job must be idle in either
            // case.
            return !guard ||
                   ((guard->HandOver().Worker().EndedEvent().IsSet() || !guard->HandOver().Worker().IsStarted()) &&
                    guard->HandOver().Worker().JobIdleEvent().IsSet());
        },
        [guard] { delete guard.data(); });
    // One timer serves all retired views: it is made at the first one, stops itself when Collect()
    // returns 0, and is started again by the next call.
    if (!retireTimer_) {
        retireTimer_ = std::make_unique<QTimer>();
        retireTimer_->setInterval(IDT_CLOSE_RETRY_MS);
        QObject::connect(retireTimer_.get(), &QTimer::timeout, [this] {
            if (retired_.Collect() == 0)
                retireTimer_->stop();
        });
    }
    retireTimer_->start();
}

std::vector<ViewBase*> Workspace::AllViews() const
{
    std::vector<ViewBase*> views = MdiViews();
    views.insert(views.end(), floating_.begin(), floating_.end());
    return views;
}

void Workspace::DestroyViewsExcept(const std::vector<ViewBase*>& kept)
{
    // AllViews() returns a copy, so deleting frames does not disturb the loop. The pointers in
    // kept are compared but not followed, so they may belong to views already gone.
    for (ViewBase* view : AllViews())
        if (std::find(kept.begin(), kept.end(), view) == kept.end())
            if (ViewFrame* frame = FrameOf(view))
                delete frame->FrameWidget();
}

void Workspace::DestroyAllFrames()
{
    // ViewTaken in WorkspaceContext sees this and ends an opening still under way.
    stopOpening_ = true;
    // Copied because RemoveTopLevelView erases from floating_, which would break a loop over it if
    // called while a frame is deleted.
    const std::vector<ViewBase*> floating = floating_;
    for (ViewBase* view : floating)
        if (ViewFrame* frame = FrameOf(view))
            delete frame->FrameWidget();
    floating_.clear();
    if (!client_) {
        // The MDI frames went with the client, but retired views have no parent and still need
        // releasing.
        retired_.ReleaseAll();
        return;
    }
    for (QMdiSubWindow* window : client_->subWindowList())
        delete window;
    // Shutdown awaits what is still computing, so no view outlives it.
    if (retireTimer_)
        retireTimer_->stop();
    // Must come after the frames are deleted, since deleting a frame can retire its view and add
    // to this list.
    retired_.ReleaseAll();
}
