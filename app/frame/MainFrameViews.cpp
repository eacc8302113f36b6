// The views the main window holds (MDI children and floating views): made in
// their frames, found by name for remote commands, posted to, ticked by the
// view clock, and which of them shows its property sheet.

#include "app/frame/MainFrameWindow.h"

#include "app/application/SkyvaneApp.h"
#include "app/frame/StatusBar.h"
#include "app/frame/ViewClock.h"
#include "app/workspace/ChildFrame.h"
#include "app/workspace/Workspace.h"
#include "model/core/StringIds.h"
#include "ui/AppMessages.h"
#include "ui/AppText.h"
#include "views/framework/ViewBase.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <utility>

namespace {

// The view commands that only read, answered also while the program ends:
// the base views' and the tracking view's. Every other one may change the
// document.
bool OnlyReads(const QString& arguments)
{
    static const char* const kReading[] = {
        "GET_CENTER", "AOSLOS",          "AOSLOS_ORBITNUMBER", "POSITION",        "RANGE",
        "LON_LAT_ALT", "ORBITNUMBER",    "JD_UPDATED",         "GET_TIME_OFFSET_SECONDS",
        "TRACKING",   "TRACKING_STATUS", "TRACKING_STATUS_EXT0",
    };
    const QString keyword = arguments.section(QLatin1Char('|'), 0, 0).trimmed();
    return std::any_of(std::begin(kReading), std::end(kReading), [&keyword](const char* reading) {
        return keyword.compare(QLatin1String(reading), Qt::CaseInsensitive) == 0;
    });
}

} // namespace

bool CMainFrame::RefusedAsEnding(const QString& arguments) const
{
    // Once the end's question is answered (the document saved, or its
    // changes given up), a change would be answered OK and then lost.
    return changesAnswered_ && !OnlyReads(arguments);
}

QMdiSubWindow* CMainFrame::AddMdiView(ViewBase* view)
{
    ViewFrame* frame = workspace_->CreateViewFrame(view, false);
    return frame ? qobject_cast<QMdiSubWindow*>(frame->FrameWidget()) : nullptr;
}

QWidget* CMainFrame::AddFloatingViewFrame(ViewBase* view)
{
    ViewFrame* frame = workspace_->CreateViewFrame(view, true);
    return frame ? frame->FrameWidget() : nullptr;
}

ViewBase* CMainFrame::ViewOfSubWindow(QMdiSubWindow* window)
{
    if (!window)
        return nullptr;
    if (const auto* frame = dynamic_cast<const ViewFrame*>(window))
        return frame->View();
    QWidget* content = window->widget();
    if (auto* view = qobject_cast<ViewBase*>(content))
        return view;
    return content ? content->findChild<ViewBase*>() : nullptr;
}

std::vector<ViewBase*> CMainFrame::MdiViews() const
{
    std::vector<ViewBase*> views;
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList(QMdiArea::StackingOrder);
    views.reserve(static_cast<size_t>(windows.size()));
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (ViewBase* view = ViewOfSubWindow(*it))
            views.push_back(view);
    return views;
}

const std::vector<ViewBase*>& CMainFrame::FloatingViews() const { return workspace_->FloatingViews(); }

void CMainFrame::AddFloatingView(ViewBase* view)
{
    if (view)
        workspace_->AddTopLevelView(view);
}

void CMainFrame::RemoveFloatingView(ViewBase* view) { workspace_->RemoveTopLevelView(view); }

ViewBase* CMainFrame::GetActiveChildView() const { return ViewOfSubWindow(mdiArea_->currentSubWindow()); }

void CMainFrame::PostToAllViews(uint32_t message, WParam wParam, LParam lParam)
{
    for (ViewBase* view : MdiViews())
        view->HandOver().Target()->Post(message, wParam, lParam);
    for (ViewBase* view : FloatingViews())
        view->HandOver().Target()->Post(message, wParam, lParam);
}

bool CMainFrame::IsViewIdInUse(int viewId) const
{
    for (ViewBase* view : MdiViews())
        if (view->ViewId() == viewId)
            return true;
    return std::any_of(FloatingViews().begin(), FloatingViews().end(),
                       [viewId](const ViewBase* view) { return view->ViewId() == viewId; });
}

void CMainFrame::GetHorizonMasksInUse(std::map<std::string, CSharedPtr<HorizonMask>>& masks) const
{
    auto add = [&masks](const ViewBase* view) {
        CSharedPtr<HorizonMask> mask;
        if (view->GetCenterObserverHorizonMask(mask) && mask)
            masks[mask->GetName()] = mask;
    };
    for (ViewBase* view : MdiViews())
        add(view);
    for (ViewBase* view : FloatingViews())
        add(view);
    // Views that offer their centre through the workspace's interface.
    workspace_->GetHorizonMasksInUse(masks);
}

ViewBase* CMainFrame::FindViewByName(const QString& name) const
{
    auto matches = [&name](const ViewBase* view) {
        return QString::compare(view->Name(), name, Qt::CaseInsensitive) == 0;
    };
    for (ViewBase* view : MdiViews())
        if (matches(view))
            return view;
    for (ViewBase* view : FloatingViews())
        if (matches(view))
            return view;
    return nullptr;
}

bool CMainFrame::ExecuteViewCommand(const QString& topic, const QString& arguments, QString& reply)
{
    if (RefusedAsEnding(arguments)) {
        reply = Text(IDS_PROGRAM_ENDING_NO_CHANGES);
        return false;
    }
    if (ViewBase* view = FindViewByName(topic))
        return view->ExecuteCommand(arguments, reply);
    reply = Text(IDS_NO_COMMAND_TARGET);
    return false;
}

void CMainFrame::ExecuteViewCommandLater(const QString& topic, const QString& arguments,
                                         std::function<void(bool ok, const QString& reply)> done)
{
    // While a document's views are made, a command waits for the opening's
    // end: an end signal then stops the opening and closes the views it
    // made, and a change accepted for one of them (or, for the first
    // document, for any view) would be lost without a question. Run
    // afterwards, it reaches the views that stayed, or is refused.
    if (workspace_ && workspace_->OpeningViews()) {
        heldViewCommands_.push_back({topic, arguments, std::move(done)});
        return;
    }
    if (RefusedAsEnding(arguments)) {
        done(false, Text(IDS_PROGRAM_ENDING_NO_CHANGES));
        return;
    }
    if (ViewBase* view = FindViewByName(topic)) {
        view->ExecuteCommandLater(arguments, std::move(done));
        return;
    }
    done(false, Text(IDS_NO_COMMAND_TARGET));
}

void CMainFrame::DocumentOpeningEnded()
{
    // In the order they came; one may find another opening begun.
    while (!heldViewCommands_.empty() && !(workspace_ && workspace_->OpeningViews())) {
        HeldViewCommand command = std::move(heldViewCommands_.front());
        heldViewCommands_.pop_front();
        ExecuteViewCommandLater(command.topic, command.arguments, std::move(command.done));
    }
}

void CMainFrame::SetClockInterval(int ms)
{
    const int interval = view_clock::ClampInterval(ms);
    if (interval == clockInterval_)
        return;
    clockInterval_ = interval;
    clockTimer_.setTimerType(interval < 100 ? Qt::PreciseTimer : Qt::CoarseTimer);
    clockTimer_.start(interval);
}

void CMainFrame::OnClockTick()
{
    view_clock::Tick(MdiViews(), FloatingViews(), static_cast<uint32_t>(app_.GetUpdateRateMs()));
}

void CMainFrame::OnTimer(int timerId)
{
    if (timerId == IDT_VIEW_CLOCK) {
        OnClockTick();
    } else if (timerId == IDT_STATUS_MESSAGE) {
        StopStatusTimer();
        if (statusBar_)
            statusBar_->SetMessageText(idleText_);
    }
}

void CMainFrame::SwitchViewProperties(ViewBase* view, bool restore)
{
    for (ViewBase* other : MdiViews())
        if (other != view)
            other->Sheet().HidePropertySheet();
    if (view)
        for (ViewBase* other : FloatingViews())
            if (other != view)
                other->Sheet().HidePropertySheet();
    if (viewProperties_ && view)
        view->Sheet().ShowPropertySheet(restore);
}
