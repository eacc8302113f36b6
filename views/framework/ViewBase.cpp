#include "views/framework/ViewBase.h"

#include "ui/AppMessages.h"
#include "ui/AppText.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Xml.h"
#include "views/framework/ViewObjectMessages.h"
#include "model/core/StringIds.h"
#include "model/observers/HorizonMaskCollection.h"
#include "model/observers/ObserverDatabase.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/ViewElement.h"
#include "views/framework/ViewServices.h"
#include "views/framework/ViewTextCommands.h"

#include <QKeyCombination>
#include <QDateTime>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

constexpr auto kTopLevelKeyInterval = std::chrono::milliseconds(500);

bool EqualsNoCase(const std::string& a, const QString& b)
{
    return QString::fromStdString(a).compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

ViewBase::ViewBase(QWidget* parent)
    : QWidget(parent), groups_(CurrentViewServices().Observers(), CurrentViewServices().Bodies())
{
    setFocusPolicy(Qt::StrongFocus);
    DropTarget();
}

ViewBase::~ViewBase()
{
    target_->Close();
    StopWorkerThread();
    DestroyPropertySheet();
    CurrentViewServices().SetModified();
}

QString ViewBase::GetTitlePrefix() const
{
    return Text(IDS_VIEW_TITLE_PREFIX);
}

bool ViewBase::PlaceViewInFrame(ViewBase* view)
{
    if (!view)
        return false;
    if (CurrentViewServices().PlaceViewInFrame(*view))
        return true;
    // Never shown and its worker never started.
    delete view;
    return false;
}

// ---- Objects ------------------------------------------------------------------

bool ViewBase::RemoveObject(ObjectId objectId, bool send)
{
    const ObjectId id = ClearIdSubIndex(objectId);
    uint32_t message = 0;
    bool* pending = nullptr;
    if (IsSatelliteId(id)) {
        message = UWM_SATELLITES_CHANGED;
        pending = &satellitesChangePending_;
    } else if (IsSPICEBodyId(id)) {
        message = UWM_SPICE_BODIES_CHANGED;
        pending = &bodiesChangePending_;
    } else if (IsObserverId(id)) {
        message = UWM_OBSERVERS_CHANGED;
        pending = &observersChangePending_;
    } else {
        return false;
    }
    PostToFrame(UWM_DELETE_TOOLTIP, id);
    if (currentObjectId_ == id)
        currentObjectId_ = kNoObjectId;
    {
        // Short: the worker holds the lock only for its commit and snapshot.
        std::lock_guard lock(InstanceGroupLock());
        groups_.Remove(id);
    }
    if (send) {
        *pending = false;
        HandleRemoval(message);
    } else if (!*pending) {
        // One message for a burst of removals: one recalculation.
        *pending = Target()->Post(message, id, 0);
    }
    RemovePageRow(id);
    OnObjectRemoved(id);
    return true;
}

void ViewBase::HandleRemoval(uint32_t message)
{
    switch (message) {
    case UWM_SATELLITES_CHANGED: satellitesChangePending_ = false; OnSatellitesChanged(); break;
    case UWM_OBSERVERS_CHANGED: observersChangePending_ = false; OnObserversChanged(); break;
    case UWM_SPICE_BODIES_CHANGED: bodiesChangePending_ = false; OnSPICEBodiesChanged(); break;
    default: break;
    }
}

CSharedPtr<TrackableObjectInstance> ViewBase::FindInstanceByName(const QString& text)
{
    if (!HasSatellitesPage())
        return {};
    std::lock_guard lock(InstanceGroupLock());
    CSharedPtr<TrackableObjectInstance> found;
    groups_.Satellites().ForEach([&](uint32_t, SatelliteInstance& instance) {
        if (found)
            return;
        Satellite* satellite = instance.GetSatellite(&groups_.Satellites());
        if (satellite && (EqualsNoCase(satellite->GetName(), text) || EqualsNoCase(satellite->GetIdString(), text) ||
                          EqualsNoCase(satellite->GetInternationalDesignator(), text)))
            found = &instance;
    });
    if (found || !HasSPICEBodies())
        return found;
    groups_.Bodies().ForEach([&](uint32_t, SPICEBodyInstance& instance) {
        if (found)
            return;
        if (SPICEBody* body = instance.GetBody(&groups_.Bodies()); body && EqualsNoCase(body->GetName(), text))
            found = &instance;
    });
    return found;
}

ObjectId ViewBase::FindObjectIdByName(const QString& text)
{
    if (!HasSatellitesPage())
        return kNoObjectId;
    std::lock_guard lock(InstanceGroupLock());
    ObjectId found = kNoObjectId;
    groups_.Satellites().ForEach([&](uint32_t key, SatelliteInstance& instance) {
        if (found != kNoObjectId)
            return;
        Satellite* satellite = instance.GetSatellite(&groups_.Satellites());
        if (satellite && (EqualsNoCase(satellite->GetName(), text) || EqualsNoCase(satellite->GetIdString(), text) ||
                          EqualsNoCase(satellite->GetInternationalDesignator(), text)))
            found = MakeSatelliteId(key);
    });
    if (found != kNoObjectId)
        return found;
    // Bodies are searched here even in views that do not list them.
    groups_.Bodies().ForEach([&](uint32_t key, SPICEBodyInstance& instance) {
        if (found != kNoObjectId)
            return;
        if (SPICEBody* body = instance.GetBody(&groups_.Bodies()); body && EqualsNoCase(body->GetName(), text))
            found = MakeSPICEBodyId(key);
    });
    return found;
}

bool ViewBase::GetCenterObserverHorizonMask(CSharedPtr<HorizonMask>& mask) const
{
    ObjectId observerId = kNoObjectId;
    {
        // The worker commits the centre under this lock.
        std::lock_guard lock(settingsLock_);
        if (committedCenter_.GetType() != ViewCenter::kDatabaseObserver)
            return false;
        observerId = committedCenter_.GetObserverId();
    }
    ObserverRegistry& registry = CurrentViewServices().Observers();
    // An observer deleted since the centre was committed counts as none.
    CSharedPtr<Observer> observer = registry.Database().LookupRef(GetIdIndex(observerId));
    if (!observer || observer->IsDeleted())
        return false;
    const std::string maskName = observer->GetHorizonMaskName();
    CSharedPtr<HorizonMask> found;
    if (maskName.empty() || !registry.Masks().Lookup(maskName, found) || !found)
        return false;
    mask = found;
    return true;
}

bool ViewBase::GetCenterHorizonMaskEntries(HorizonMaskEntryList& entries) const
{
    CSharedPtr<HorizonMask> mask;
    if (!GetCenterObserverHorizonMask(mask) || !mask)
        return false;
    mask->GetEntries(entries);
    return true;
}

void ViewBase::MarkInstancesDeleted()
{
    std::lock_guard lock(InstanceGroupLock());
    groups_.MarkAllDeleted();
}

// ---- Worker --------------------------------------------------------------------

void ViewBase::StartWorker(std::function<void()> body)
{
    worker_.StartBody(std::move(body));
}

void ViewBase::StartRecalculationWorker()
{
    worker_.Start([this] {
        worker_.Recalculate([this] { CommitEditedSettings(); }, [this] { return groups_.TakeSnapshot(); },
                            [this](const ViewObjectSnapshot& snapshot) { return Compute(snapshot); },
                            [this](std::shared_ptr<const ViewResult> result) { Publish(std::move(result)); });
    });
}

void ViewBase::CommitEditedSettings()
{
    std::lock_guard lock(settingsLock_);
    committedOffsetDays_ = OffsetDays(timeOffset_, timeOffsetUnit_);
    committedGlobalOffsetDays_ = CurrentViewServices().GlobalOffsetDays();
    if (!std::isfinite(committedGlobalOffsetDays_))
        committedGlobalOffsetDays_ = 0.0;
    viewJulianDate_ = GetViewJulianDate();
    // Every view draws with its font and answers for its centre.
    CommitFont();
    CommitCenter();
    UpdateCenterPosition();
}

std::shared_ptr<const ViewResult> ViewBase::Compute(const ViewObjectSnapshot&)
{
    return nullptr;
}

void ViewBase::Publish(std::shared_ptr<const ViewResult> result)
{
    // Worker thread: the result travels in the refresh event; nothing here
    // waits for the window.
    Target()->Post(UWM_RESULTS_READY, 0, 0, MessagePayload::Of(FilterRemoved(std::move(result))));
}

void ViewBase::PublishProgress(std::shared_ptr<const ViewResult> partial)
{
    {
        std::lock_guard lock(settingsLock_);
        viewJulianDate_ = GetViewJulianDate();
    }
    Publish(std::move(partial));
}

// ---- Time ------------------------------------------------------------------------

void ViewBase::SetPaused(bool paused, double frozenJulianDate)
{
    std::lock_guard lock(settingsLock_);
    if (paused && !paused_)
        pausedJulianDate_ = std::isfinite(frozenJulianDate) ? frozenJulianDate : CurrentJulianDate();
    paused_ = paused;
}

void ViewBase::SetSpeedIndex(int32_t index)
{
    speedIndex_ = std::clamp(index, -kMaxSpeedIndex, kMaxSpeedIndex);
}

void ViewBase::Accelerate()
{
    if (speedIndex_ + 1 < kMaxSpeedIndex + 1)
        ++speedIndex_;
}

void ViewBase::Decelerate()
{
    if (speedIndex_ - 1 > -(kMaxSpeedIndex + 1))
        --speedIndex_;
}

bool ViewBase::SetTimeOffset(double value, ViewOffsetUnit unit)
{
    if (!std::isfinite(value))
        return false;
    std::lock_guard lock(settingsLock_);
    timeOffset_ = value;
    timeOffsetUnit_ = unit;
    return true;
}

double ViewBase::OffsetDays(double value, ViewOffsetUnit unit)
{
    if (!std::isfinite(value))
        return 0.0;
    switch (unit) {
    case ViewOffsetUnit::Seconds: return value / 86400.0;
    case ViewOffsetUnit::Minutes: return value / 1440.0;
    case ViewOffsetUnit::Hours: return value / 24.0;
    case ViewOffsetUnit::Days: return value;
    case ViewOffsetUnit::Other: break;
    }
    return 0.0;
}

void ViewBase::AddTimeOffset(double seconds, bool signal)
{
    double add = 0.0;
    switch (timeOffsetUnit_) {
    case ViewOffsetUnit::Seconds: add = seconds; break;
    case ViewOffsetUnit::Minutes: add = seconds / 60.0; break;
    case ViewOffsetUnit::Hours: add = seconds / 3600.0; break;
    case ViewOffsetUnit::Days: add = seconds / 86400.0; break;
    case ViewOffsetUnit::Other: break;
    }
    if (std::isfinite(add) && std::isfinite(timeOffset_ + add)) {
        std::lock_guard lock(settingsLock_);
        timeOffset_ += add;
    }
    RefreshTimeControls();
    if (signal)
        RequestRecalc();
}

double ViewBase::GetViewJulianDate() const
{
    std::lock_guard lock(settingsLock_);
    double offset = 0.0;
    if (UsesTimeOffset()) {
        offset = committedOffsetDays_ + committedGlobalOffsetDays_;
        offset = std::isfinite(offset) ? std::clamp(offset, -kMaxOffsetDays, kMaxOffsetDays) : 0.0;
    }
    const double base = paused_ ? pausedJulianDate_ : CurrentJulianDate();
    return base + offset;
}

double ViewBase::ViewJulianDate() const
{
    std::lock_guard lock(settingsLock_);
    return viewJulianDate_;
}

QString ViewBase::BuildTitleText() const
{
    const QString lead = name_.isEmpty() ? GetTitlePrefix() : name_;
    QString title = lead;
    std::string date;
    const bool local = CurrentViewServices().DisplaysLocalTime();
    if (FormatJulianDate(ViewJulianDate(), date, false, local)) {
        QString zone = Text(IDS_TIME_ZONE_UTC);
        if (local) {
            const QTimeZone system = QTimeZone::systemTimeZone();
            const QDateTime now = QDateTime::currentDateTimeUtc();
            zone = system.displayName(system.isDaylightTime(now) ? QTimeZone::DaylightTime : QTimeZone::StandardTime,
                                      QTimeZone::LongName);
        }
        title = QStringLiteral("%1 [%2 %3]").arg(lead, QString::fromStdString(date), zone);
    }
    if (const QString subtitle = GetSubtitle(); !subtitle.isEmpty())
        title += QStringLiteral(" - ") + subtitle;
    if (speedIndex_ < 0)
        title += QStringLiteral(" (\u2190 \u00D7%1)").arg(kSpeedTable[-speedIndex_]);
    else if (speedIndex_ > 0)
        title += QStringLiteral(" (\u2192 \u00D7%1)").arg(kSpeedTable[speedIndex_]);
    return title;
}

void ViewBase::BuildTitle()
{
    // A closing view no longer changes its frame's title.
    if (StopEvent().IsSet())
        return;
    PostToFrame(UWM_SET_FRAME_TITLE, 0, MessagePayload::Of(BuildTitleText()));
}

bool ViewBase::TogglePause()
{
    if (!SupportsTimeControl())
        return false;
    // The base date freezes; the offsets stay on top of it, so the shown date
    // does not move.
    SetPaused(!paused_, CurrentJulianDate());
    RequestRecalc();
    return true;
}

namespace {

// The time steps by the keys the Time menu names ("Plus", "SHIFT+Plus", ...).
struct TimeStepKey {
    QKeyCombination keys;
    int command;
};
constexpr TimeStepKey kTimeStepKeys[] = {
    {QKeyCombination(Qt::Key_Plus), command_id::kTimeAddMinute},
    {QKeyCombination(Qt::ShiftModifier, Qt::Key_Plus), command_id::kTimeAddHour},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Plus), command_id::kTimeAddDay},
    {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Plus), command_id::kTimeAddSecond},
    {QKeyCombination(Qt::Key_Minus), command_id::kTimeSubtractMinute},
    {QKeyCombination(Qt::ShiftModifier, Qt::Key_Minus), command_id::kTimeSubtractHour},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Minus), command_id::kTimeSubtractDay},
    {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Minus), command_id::kTimeSubtractSecond},
};

// The key as typed: the key with Shift and Ctrl, less a Shift that the
// layout needed to type a plus or a minus on the main keys, so that "Plus" is
// the '+' character on every layout.
QKeyCombination TypedKeyCombination(const QKeyEvent& event)
{
    Qt::KeyboardModifiers modifiers = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    const int key = event.key();
    // On the main keys Shift with a plus or a minus was needed to type it:
    // '+' is Shift+= on a US keyboard, and a shifted '+' or '-' key types
    // another character ('*', '_', '?') on the common layouts. Only the
    // keypad's plus and minus take Shift as a modifier of their own.
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    if ((key == Qt::Key_Plus || key == Qt::Key_Minus) && !keypad)
        modifiers &= ~Qt::ShiftModifier;
    return QKeyCombination(modifiers, static_cast<Qt::Key>(key));
}

// The time-step command the Time menu names for the key; 0 for none.
int TimeStepCommandForKey(const QKeyEvent& event)
{
    const QKeyCombination typed = TypedKeyCombination(event);
    for (const TimeStepKey& step : kTimeStepKeys)
        if (step.keys == typed)
            return step.command;
    return 0;
}

} // namespace

bool ViewBase::HandleTimeKey(QKeyEvent* event)
{
    // Paste: the view frame binds it in a floating frame's menu only; a view
    // in the main window's workspace answers it here.
    if (event->matches(QKeySequence::Paste) ||
        (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier)) {
        bool enabled = false;
        bool checked = false;
        if (UpdateCommand(command_id::kPaste, enabled, checked) && enabled)
            PasteFromClipboard();
        return true;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    if (const int command = TimeStepCommandForKey(*event)) {
        OnCommand(command);
        return true;
    }
    switch (event->key()) {
    case Qt::Key_A:
        if (shift)
            OnCommand(ctrl ? command_id::kTimeDecelerate : command_id::kTimeAccelerate);
        return false;
    case Qt::Key_E: ShowProperties(true, 0, false); return false;
    case Qt::Key_N:
        if (!SupportsTimeControl())
            return false;
        OnCommand(command_id::kTimeNormalSpeed);
        return true;
    case Qt::Key_P: return TogglePause();
    case Qt::Key_T: {
        const auto now = std::chrono::steady_clock::now();
        if (topLevelKeySeen_ && now - lastTopLevelKey_ < kTopLevelKeyInterval)
            return false;
        topLevelKeySeen_ = true;
        lastTopLevelKey_ = now;
        OnCommand(command_id::kTopLevel);
        return true;
    }
    case Qt::Key_Z: OnCommand(command_id::kTimeZero); return true;
    default: return false;
    }
}

// ---- Commands --------------------------------------------------------------------

bool ViewBase::OnCommand(int commandId)
{
    auto step = [this](double seconds) {
        if (SupportsTimeControl())
            AddTimeOffset(seconds, true);
        return true;
    };
    switch (commandId) {
    case command_id::kCloseView:
        if (QWidget* frame = FrameWindow())
            QMetaObject::invokeMethod(frame, "close", Qt::QueuedConnection);
        return true;
    case command_id::kTopLevel:
        CurrentViewServices().ToggleTopLevel(*this);
        // A new floating frame opens in front of the main window, not
        // behind it where the key's user cannot see it.
        if (QWidget* frame = FrameWindow(); frame && frame->isWindow()) {
            frame->raise();
            frame->activateWindow();
        }
        return true;
    case command_id::kTimePause: TogglePause(); return true;
    case command_id::kTimeZero:
        // Zero with a value already 0 changes and marks nothing.
        if (SupportsTimeControl() && timeOffset_ != 0.0) {
            SetTimeOffset(0.0, timeOffsetUnit_);
            RefreshTimeControls();
            CurrentViewServices().SetModified();
            RequestRecalc();
        }
        return true;
    case command_id::kTimeAddSecond: return step(1);
    case command_id::kTimeAddMinute: return step(60);
    case command_id::kTimeAddHour: return step(3600);
    case command_id::kTimeAddDay: return step(86400);
    case command_id::kTimeSubtractSecond: return step(-1);
    case command_id::kTimeSubtractMinute: return step(-60);
    case command_id::kTimeSubtractHour: return step(-3600);
    case command_id::kTimeSubtractDay: return step(-86400);
    case command_id::kTimeNormalSpeed:
        if (SupportsTimeControl())
            NormalSpeed();
        return true;
    case command_id::kTimeAccelerate:
        if (SupportsTimeControl())
            Accelerate();
        return true;
    case command_id::kTimeDecelerate:
        if (SupportsTimeControl())
            Decelerate();
        return true;
    default: return OnOutputCommand(commandId) || OnObjectCommand(commandId);
    }
}

bool ViewBase::UpdateCommand(int commandId, bool& enabled, bool& checked) const
{
    const bool time = SupportsTimeControl();
    checked = false;
    switch (commandId) {
    case command_id::kTimePause:
        enabled = time;
        checked = paused_;
        return true;
    case command_id::kTimeZero:
    case command_id::kTimeAddSecond:
    case command_id::kTimeAddMinute:
    case command_id::kTimeAddHour:
    case command_id::kTimeAddDay:
    case command_id::kTimeSubtractSecond:
    case command_id::kTimeSubtractMinute:
    case command_id::kTimeSubtractHour:
    case command_id::kTimeSubtractDay: enabled = time; return true;
    case command_id::kTimeNormalSpeed: enabled = time && speedIndex_ != 0; return true;
    case command_id::kTimeAccelerate: enabled = time && speedIndex_ + 1 < kMaxSpeedIndex + 1; return true;
    case command_id::kTimeDecelerate: enabled = time && speedIndex_ - 1 > -(kMaxSpeedIndex + 1); return true;
    case command_id::kTopLevel:
        enabled = true;
        checked = qobject_cast<QMdiSubWindow*>(FrameWindow()) == nullptr;
        return true;
    default: return UpdateOutputCommand(commandId, enabled, checked) || UpdateObjectCommand(commandId, enabled, checked);
    }
}

QString ViewBase::CommandText(int commandId) const
{
    if (commandId == command_id::kTimeAccelerate)
        return Text(speedIndex_ < 0 ? IDS_VIEW_DECELERATE_REVERSE : IDS_VIEW_ACCELERATE_FORWARD);
    if (commandId == command_id::kTimeDecelerate)
        return Text(speedIndex_ < 1 ? IDS_VIEW_ACCELERATE_REVERSE : IDS_VIEW_DECELERATE_FORWARD);
    return {};
}

// ---- Other ---------------------------------------------------------------------------

bool ViewBase::ExecuteCommand(const QString& arguments, QString& reply)
{
    return ViewTextCommands::Execute(*this, arguments, reply);
}

void ViewBase::ExecuteCommandLater(const QString& arguments, std::function<void(bool ok, const QString& reply)> done)
{
    if (ViewTextCommands::SearchesForAPass(arguments)) {
        ViewTextCommands::ExecuteLater(*this, arguments, std::move(done));
        return;
    }
    QString reply;
    const bool ok = ExecuteCommand(arguments, reply);
    done(ok, reply);
}

bool ViewBase::CanSave(bool* savesAsText) const
{
    if (savesAsText)
        *savesAsText = false;
    return false;
}

QWidget* ViewBase::FrameWindow() const
{
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
        if (qobject_cast<QMdiSubWindow*>(widget) || widget->isWindow())
            return widget;
    return nullptr;
}

void ViewBase::PostToFrame(uint32_t message, WParam wParam, MessagePayload payload)
{
    if (QWidget* frame = FrameWindow())
        PostPrivateMessage(frame, message, wParam, 0, std::move(payload));
}

bool ViewBase::OnPrivateMessage(PrivateMessageEvent& message)
{
    switch (message.Message()) {
    case UWM_GP_DATA_CHANGED: OnGPDataChanged(); return true;
    case UWM_GLOBAL_OFFSET_CHANGED: OnGlobalOffsetChanged(); return true;
    case UWM_TIME_CHANGED: OnTimeChange(); return true;
    case UWM_SATELLITES_CHANGED:
    case UWM_OBSERVERS_CHANGED:
    case UWM_SPICE_BODIES_CHANGED: HandleRemoval(message.Message()); return true;
    case UWM_RESULTS_READY:
        if (auto* result = message.PayloadAs<std::shared_ptr<const ViewResult>>()) {
            // A computation without a result keeps the one shown; the title
            // still follows the view's time.
            if (*result) {
                // Removed since it was published: filtered again on swapping in.
                result_ = FilterRemoved(std::move(*result));
                OnResult();
            }
            BuildTitle();
        }
        return true;
    default: return OnObjectMessage(message);
    }
}

void ViewBase::customEvent(QEvent* event)
{
    if (PrivateMessageEvent* message = AsPrivateMessage(event)) {
        OnPrivateMessage(*message);
        return;
    }
    QWidget::customEvent(event);
}

void ViewBase::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1 && !helpTopic_.isEmpty()) {
        CurrentViewServices().ShowHelpPage(helpTopic_);
        return;
    }
    if (HandleViewKey(event))
        return;
    QWidget::keyPressEvent(event);
}

// ---- Persistence -------------------------------------------------------------------

void ViewBase::SaveBaseElements(pugi::xml_node& viewElement)
{
    pugi::xml_node base = viewElement.append_child("ViewBase");
    SetAttributeText(base, "NAME", name_.toStdString());
    SetAttributeInt(base, "SHOWCMD", placement_.showCommand == -1 ? 1 : placement_.showCommand);
    // Windows rectangles: right and bottom lie outside.
    const QRect& normal = placement_.normal;
    const bool rect = normal.isValid();
    SetAttributeInt(base, "LEFT", rect ? normal.left() : 0);
    SetAttributeInt(base, "RIGHT", rect ? normal.left() + normal.width() : 0);
    SetAttributeInt(base, "TOP", rect ? normal.top() : 0);
    SetAttributeInt(base, "BOTTOM", rect ? normal.top() + normal.height() : 0);
    SetAttributeInt(base, "MIN_X", placement_.minPosition.x());
    SetAttributeInt(base, "MIN_Y", placement_.minPosition.y());
    SetAttributeInt(base, "MAX_X", placement_.maxPosition.x());
    SetAttributeInt(base, "MAX_Y", placement_.maxPosition.y());
    SetAttributeInt(base, "TOPLEVEL", topLevel_ ? 1 : 0);
    {
        std::lock_guard lock(InstanceGroupLock());
        groups_.Satellites().WriteXml(base);
        groups_.Observers().WriteXml(base);
        groups_.Bodies().WriteXml(base);
    }
    pugi::xml_node properties = viewElement.append_child("Properties");
    SaveProperties(properties);
}

void ViewBase::LoadFromXml(const pugi::xml_node& viewElement)
{
    for (pugi::xml_node child = viewElement.first_child(); child; child = child.next_sibling()) {
        if (ViewElementNameIs(child, "ViewBase"))
            ReadViewBaseElement(child);
        else if (ViewElementNameIs(child, "Properties"))
            LoadProperties(child);
    }
}

void ViewBase::ReadViewBaseElement(const pugi::xml_node& element)
{
    ViewElementPlacement placement;
    placement.showCommand = placement_.showCommand;
    if (placement_.normal.isValid()) {
        placement.hasRect = true;
        placement.left = placement_.normal.left();
        placement.top = placement_.normal.top();
        placement.right = placement_.normal.left() + placement_.normal.width();
        placement.bottom = placement_.normal.top() + placement_.normal.height();
    }
    placement.minX = placement_.minPosition.x();
    placement.minY = placement_.minPosition.y();
    placement.maxX = placement_.maxPosition.x();
    placement.maxY = placement_.maxPosition.y();
    placement.topLevel = topLevel_;
    std::string name = name_.toStdString();
    ReadViewBaseAttributes(element, placement, name);
    name_ = QString::fromStdString(name);
    placement_.showCommand = placement.showCommand;
    if (placement.hasRect)
        placement_.normal = QRect(placement.left, placement.top, placement.right - placement.left,
                                  placement.bottom - placement.top);
    placement_.minPosition = QPoint(placement.minX, placement.minY);
    placement_.maxPosition = QPoint(placement.maxX, placement.maxY);
    topLevel_ = placement.topLevel;

    std::lock_guard lock(InstanceGroupLock());
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (ViewElementNameIs(child, "SatelliteGroup")) {
            if (SatelliteCatalog* catalog = CurrentViewServices().Satellites())
                groups_.Satellites().ReadXml(child, *catalog);
        } else if (ViewElementNameIs(child, "ObserverGroup")) {
            groups_.Observers().ReadXml(child);
        } else if (ViewElementNameIs(child, "SPICEBodyGroup")) {
            groups_.Bodies().ReadXml(child);
        }
    }
}

void ViewBase::SaveTimeOffset(pugi::xml_node& properties) const
{
    const int unit = timeOffsetUnit_ == ViewOffsetUnit::Other ? 0 : static_cast<int>(timeOffsetUnit_);
    SetAttributeInt(properties, "TIMEOFFSET_UNITS", unit);
    SetAttributeDoubleExact(properties, "TIMEOFFSET_VALUE", std::isfinite(timeOffset_) ? timeOffset_ : 0.0);
}

void ViewBase::LoadTimeOffset(const pugi::xml_node& properties)
{
    double value = timeOffset_;
    int unit = timeOffsetUnit_ == ViewOffsetUnit::Other ? 0 : static_cast<int>(timeOffsetUnit_);
    ReadViewTimeOffset(properties, value, unit);
    SetTimeOffset(value, static_cast<ViewOffsetUnit>(unit));
}
