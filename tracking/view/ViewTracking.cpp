/*
 * Shows satellites and bodies as the columns of a table and steers an antenna through the tracking
 * controller from the same updates. The interface thread changes edited_ and columns_; the worker
 * takes the edits over in CommitEditedSettings, and Compute works from that committed copy,
 * formats one set of cells per object and passes the tracked object to the controller. OnResult
 * keeps the new cells, and ShowColumns joins them with the present column order, so columns can
 * come and go between updates. The group lock guards the object groups and the edited values, the
 * settings lock the committed ones; where both are held, the group lock is taken first.
 */
#include "tracking/view/ViewTracking.h"

#include "tracking/TrackingClock.h"
#include "tracking/view/RotorPage.h"
#include "tracking/view/TrackingListCtrl.h"
#include "tracking/view/TrackingSettingsPage.h"
#include "ui/AppMessages.h"
#include "ui/AppText.h"
#include "model/astro/TimeHelpers.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/core/StringTable.h"
#include "model/instances/CachedRange.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/ViewServices.h"
#include "views/framework/objects/ViewObjectMessages.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <set>

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// A centre of a kind outside kCenterKinds, as a document may hold, becomes a fixed position, so
// the view is not left with a kind its settings page does not offer.
ViewCenter AllowedCenter(const ViewCenter& center)
{
    ViewCenter allowed = center;
    if (!(center.GetType() & ViewTracking::kCenterKinds))
        allowed.SetType(ViewCenter::kFixedPosition);
    return allowed;
}

// The date is fixed so that the default column widths depend on the font alone and not on the
// moment they are measured.
std::string SampleDate()
{
    std::string sample;
    FormatJulianDate(2450000.0, sample, false, false);
    return sample;
}

int ScreenWidthOf(const QWidget* widget)
{
    // A widget without a screen falls back to the primary one, and 4096 stands in when there is
    // none, so the caller has an upper limit for column widths in either case.
    const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 4096;
}

} // namespace

// ---- The published result ------------------------------------------------------------

const TrackingColumnCells* TrackingResult::Find(ObjectId id) const
{
    // Needs cells to be set, if only to an empty vector. Null is an ordinary answer: a column
    // inserted since the last update has no cells yet, and its callers draw it blank.
    for (const TrackingColumnCells& column : *cells)
        if (column.id == id)
            return &column;
    return nullptr;
}

// ---- What the controller reaches of the view ----------------------------------------

class ViewTracking::ControllerOwner final : public TrackingControllerOwner {
public:
    explicit ControllerOwner(ViewTracking& view) : view_(view)
    {
        // Named, so that the view's tests can see whether TRACK|OFF waits.
        trackingOff_->setObjectName(QStringLiteral("trackingOffTimer"));
        rotorApplyRetry_->setObjectName(QStringLiteral("rotorApplyRetryTimer"));
        for (auto [timer, which] : {std::pair{trackingOff_.get(), TrackingTimer::TrackingOff},
                                    std::pair{rotorApplyRetry_.get(), TrackingTimer::RotorApplyRetry}}) {
            // One StartTimer gives one OnTimer; a repeat needs a new start.
            timer->setSingleShot(true);
            // The timer is also the context of the connection, so the lambda goes with it.
            // controller_ is looked up when the timer fires, because the controller is made after
            // this object.
            QObject::connect(timer, &QTimer::timeout, timer, [this, which] { view_.controller_->OnTimer(which); });
        }
    }

    std::recursive_mutex& SettingsLock() const override { return view_.HandOver().SettingsLock(); }
    const TrackingClock& Clock() const override { return SystemTrackingClock::Instance(); }
    double TimeOffsetSeconds() const override
    {
        // Both offsets are added in days and then turned into seconds: a view offset of 0.5 and a
        // global one of 0.25 give 0.75 * 86400 = 64800.
        const double viewDays = ViewTime::OffsetDays(view_.Time().TimeOffset(), view_.Time().TimeOffsetUnits());
        return (viewDays + CurrentViewServices().GlobalOffsetDays()) * 86400.0;
    }
    // Starts the timer directly, so the caller must be on the timer's own thread; StopTimer has no
    // such limit.
    void StartTimer(TrackingTimer timer, std::chrono::milliseconds delay) override { TimerOf(timer).start(delay); }
    void StopTimer(TrackingTimer timer) override
    {
        QTimer& stopped = TimerOf(timer);
        // Qt lets a timer be stopped only from its own thread. From another one the stop is
        // queued, so a timeout may still arrive after this call has returned.
        if (QThread::currentThread() == stopped.thread())
            stopped.stop();
        else
            QMetaObject::invokeMethod(&stopped, "stop", Qt::QueuedConnection);
    }

    bool HoldsObject(ObjectId id) const override { return view_.HoldsObject(id); }
    CSharedPtr<SatelliteInstance> HeldSatellite(ObjectId id) const override
    {
        // The shared pointer is made while the lock is held, so the instance cannot leave the
        // group between the lookup and the taking of the reference.
        std::lock_guard lock(view_.HandOver().Worker().GroupLock());
        return view_.GetSatelliteGroup().Lookup(id);
    }
    std::string ObjectName(ObjectId id) const override { return view_.ObjectName(id); }

    std::string ViewName() const override { return view_.Name().toStdString(); }
    bool EditedCenterPosition(GeodeticPosition& position) const override
    {
        ViewCenter center;
        {
            // The lock covers just the copy; the position is worked out from it afterwards,
            // without holding up the worker.
            std::lock_guard lock(view_.HandOver().Worker().GroupLock());
            center = view_.EditedCenter();
        }
        return center.GetPosition(view_.Time().GetViewJulianDate(), position, view_.CenterSources());
    }
    TrackingSettings EditedSettings() const override { return view_.EditedSettings(); }

    const MessageTargetPtr& Target() const override { return view_.HandOver().Target(); }
    void RequestRecalc() override { view_.HandOver().Worker().RequestRecalc(); }

private:
    QTimer& TimerOf(TrackingTimer timer)
    {
        return timer == TrackingTimer::TrackingOff ? *trackingOff_ : *rotorApplyRetry_;
    }

    // Declared before the timers, whose initialisers take the view's address from it.
    ViewTracking& view_;
    // Children of the view while they live; they go with this object.
    std::unique_ptr<QTimer> trackingOff_ = std::make_unique<QTimer>(&view_);
    std::unique_ptr<QTimer> rotorApplyRetry_ = std::make_unique<QTimer>(&view_);
};

// ---- Construction and end ------------------------------------------------------------

ViewTracking::ViewTracking(const pugi::xml_node* element, RotorPluginFactory* factory)
{
    SetCapabilities({.observersPage = false, .acceptsSatellites = true, .acceptsBodies = true,
                     .objectLimit = kMaxObjects, .movesSatelliteTabs = true, .prints = true, .saves = true,
                     .savesAsText = true});
    // The order of these three counts: the controller is given the owner by reference, and the
    // rotor page asks the controller for its factory.
    controllerOwner_ = std::make_unique<ControllerOwner>(*this);
    controller_ = std::make_unique<TrackingController>(*controllerOwner_, factory);
    rotorPage_ = std::make_unique<ViewRotorPP>(this, controller_->Factory());

    SetHelpTopic(QStringLiteral("ViewsTracking.htm"));
    ownPage_ = std::make_unique<ViewTrackingPP>(this);
    SetCenterKinds(kCenterKinds);
    ResolveDefaultCenter();

    // The object tips keep the framework's control (ViewToolTipControl): 1 s
    // to appear, 10 s shown, 500 pixels wide, as this view wants them.
    CreateStatusLines();
    // The rows and column 0 are there before any update: the default
    // drawing shows until the first one.
    TrackingList()->viewport()->installEventFilter(this);
    ShowColumns();

    if (element) {
        LoadFromXml(*element);
        // Runs after the load, which fills the groups and the saved order it chooses from, and
        // before CreateView posts a message for each object held.
        KeepObjectLimit();
        // Column 0 is there already: its saved width now, the objects' with
        // the last load message.
        ApplyLoadedColumnWidths();
        controller_->LoadRotorSettings(*element, rotorPage_.get());
    }
    // Without a plug-in the antenna line says so from the start.
    controller_->Host().ShowRotorState();
}

ViewTracking::~ViewTracking()
{
    // An apply still waiting attaches nothing to a view that is closing.
    controller_->BeginClose();
    // The list's viewport reports its own destruction to the filter, which
    // would then reach into a list half torn down.
    if (TextualListCtrl* list = List())
        list->viewport()->removeEventFilter(this);
    // The worker commands the plug-in: it ends first, so the exit PARK is
    // the last command sent.
    ShutDownTable();
    HandOver().Worker().Stop();
    // Comes after the worker has stopped, so no Compute can call the controller while it finishes.
    controller_->FinishClose();
    Sheet().DestroyPropertySheet();
}

// ---- The rotor page -------------------------------------------------------------------

ViewPropertyPage* ViewTracking::GetExtraPage()
{
    return rotorPage_.get();
}

// Returns false only when the frame could not take the view, which is then gone and must not be
// touched. Columns are not made here but by the posted messages, one for each loaded object.
bool ViewTracking::CreateView(const pugi::xml_node* element, RotorPluginFactory* factory)
{
    auto* view = new ViewTracking(element, factory);
    if (!PlaceViewInFrame(view))
        return false; // deleted by the frame's failure
    if (!element)
        return true;
    std::vector<ObjectId> ids;
    {
        // The ids are collected under the lock and posted after it is released. Satellites come
        // before bodies, the same group order OnObjectLoaded uses for leftovers.
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        for (uint32_t number : view->GetSatelliteGroup().GetKeys())
            ids.push_back(MakeSatelliteId(number));
        for (uint32_t key : view->GetSPICEBodyGroup().GetKeys())
            ids.push_back(MakeSPICEBodyId(key));
    }
    // The last message carries 1, which makes OnObjectLoaded finish the load: two satellites and a
    // body send 0, 0, 1. A document without objects sends nothing, and column 0 already has its
    // width from the constructor.
    for (size_t i = 0; i < ids.size(); ++i)
        view->HandOver().Target()->Post(UWM_TRACKING_OBJECT_LOADED, ids[i], i + 1 == ids.size() ? 1 : 0);
    return true;
}

QString ViewTracking::GetViewClassName() const
{
    return QStringLiteral("ViewTracking");
}

QString ViewTracking::GetTitlePrefix() const
{
    return Text(IDS_TRACKING_VIEW_TITLE);
}

QString ViewTracking::GetSubtitle() const
{
    // The worker writes the subtitle in CommitEditedSettings under this same lock, so the string
    // is copied out whole.
    std::lock_guard lock(HandOver().SettingsLock());
    return committedSubtitle_;
}

// ---- Window ----------------------------------------------------------------------------

void ViewTracking::CreateStatusLines()
{
    const auto make = [this](int id, int nameId) {
        auto* line = new QLineEdit(this);
        line->setReadOnly(true);
        line->setObjectName(QString::number(id));
        line->setAccessibleName(AccessibleText(nameId));
        line->show();
        return line;
    };
    // Made in this order; shown from the top as elevation, azimuth, antenna.
    azimuthLine_ = make(kAzimuthLineId, IDS_TRACKING_LINE_AZIMUTH);
    elevationLine_ = make(kElevationLineId, IDS_TRACKING_LINE_ELEVATION);
    antennaLine_ = make(kAntennaLineId, IDS_TRACKING_LINE_ANTENNA);
}

// Stacks the three lines above the list, which gets the rest. With a font height of 14, t is 20,
// the list starts at 60, and a view 300 high leaves it 240. In a view lower than 3 * t the list's
// height is 0 rather than negative.
void ViewTracking::LayOut()
{
    const int w = width();
    const int h = height();
    // One text line of the list's font each.
    for (QLineEdit* line : {elevationLine_, azimuthLine_, antennaLine_})
        line->setFont(List()->font());
    int t = QFontMetrics(List()->font()).height() + 6;
    // True when the font reports no height; without the fallback the lines would be 6 pixels high
    // or less.
    if (t <= 6)
        t = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    elevationLine_->setGeometry(0, 0, w, t);
    azimuthLine_->setGeometry(0, t, w, t);
    antennaLine_->setGeometry(0, 2 * t, w, t);
    List()->setGeometry(0, 3 * t, w, std::max(0, h - 3 * t));
}

void ViewTracking::resizeEvent(QResizeEvent* event)
{
    ViewBaseTextual::resizeEvent(event);
    // After the base class, so that this placement of the list is the one that stays.
    LayOut();
}

QString ViewTracking::StatusLineText(int id) const
{
    switch (id) {
    case kElevationLineId: return elevationLine_->text();
    case kAzimuthLineId: return azimuthLine_->text();
    case kAntennaLineId: return antennaLine_->text();
    default: return {};
    }
}

TextualListCtrl* ViewTracking::CreateList()
{
    auto* list = new TrackingListCtrl(*this);
    list->setObjectName(QString::number(kListId));
    return list;
}

TrackingListCtrl* ViewTracking::TrackingList()
{
    // The cast relies on CreateList, which makes a TrackingListCtrl; a change of the type there
    // has to be made here too.
    return static_cast<TrackingListCtrl*>(List());
}

// ---- Messages and commands -------------------------------------------------------------

bool ViewTracking::OnPrivateMessage(PrivateMessageEvent& message)
{
    switch (message.Message()) {
    case UWM_TRACKING_STATUS_TEXT:
        // A message whose payload is of another type leaves the line as it is, but still counts as
        // handled.
        if (const auto* text = message.PayloadAs<std::string>())
            antennaLine_->setText(Q(*text));
        return true;
    case UWM_TRACKING_POSITION_TEXT:
        if (const auto* texts = message.PayloadAs<std::pair<std::string, std::string>>()) {
            // The pair holds azimuth first and elevation second, the reverse of the lines' order
            // on screen.
            azimuthLine_->setText(Q(texts->first));
            elevationLine_->setText(Q(texts->second));
        }
        return true;
    case UWM_TRACKING_OBJECT_LOADED:
        OnObjectLoaded(static_cast<ObjectId>(message.GetWParam()), message.GetLParam() != 0);
        return true;
    case UWM_SATELLITES_ADDED:
    case UWM_SPICE_BODIES_ADDED: {
        // A batch of a drop: each object in turn, as one drop of each would.
        const bool satellites = message.Message() == UWM_SATELLITES_ADDED;
        // Inserting at column 1 puts the last object of the batch leftmost: A, B, C come out as C,
        // B, A. Objects that have a column already are passed over, and one recalculation serves
        // the whole batch.
        for (const uint32_t number : NumbersAdded(message))
            InsertObjectColumn(satellites ? MakeSatelliteId(number) : MakeSPICEBodyId(number), 1);
        HandOver().Worker().RequestRecalc();
        return true;
    }
    case UWM_MOVE_OBJECT_TAB:
        // The target column is the upper half of the parameter, read as a signed 16-bit number:
        // 0x00030000 gives 3, 0xFFFF0000 gives -1.
        OnMoveColumn(static_cast<ObjectId>(message.GetWParam()),
                     static_cast<int16_t>((static_cast<uint32_t>(message.GetLParam()) >> 16) & 0xFFFF));
        return true;
    case UWM_HORIZON_MASK_DELETED:
    case UWM_HORIZON_MASK_CHANGED:
    case UWM_OBSERVER_SETTINGS_CHANGED: HandOver().Worker().RequestRecalc(); return true;
    default: return ViewBaseTextual::OnPrivateMessage(message);
    }
}

bool ViewTracking::OnCommand(int commandId)
{
    if (commandId == command_id::kTrack) {
        // Read before the toggle, so that MarkTrackedObjectChange has the old object to compare
        // with.
        const ObjectId saved = controller_->DocumentTrackedObject();
        controller_->ToggleTrack(Objects().CurrentObjectId());
        MarkTrackedObjectChange(saved);
        return true;
    }
    return ViewBaseTextual::OnCommand(commandId);
}

bool ViewTracking::UpdateCommand(int commandId, bool& enabled, bool& checked) const
{
    if (commandId == command_id::kTrack) {
        const ObjectId current = Objects().CurrentObjectId();
        enabled = current != kNoObjectId;
        // The test of enabled keeps the command unchecked when there is no current object; two
        // empty ids would otherwise compare equal.
        checked = enabled && current == controller_->Host().TrackedObject();
        return true;
    }
    return ViewBaseTextual::UpdateCommand(commandId, enabled, checked);
}

void ViewTracking::OnTimeChange()
{
    controller_->SendControllerTime();
    ViewBaseTextual::OnTimeChange();
}

void ViewTracking::OnGlobalOffsetChanged()
{
    // TimeOffsetSeconds adds the global offset to the view's own, so a change of either must reach
    // the controller; RefreshTimeControls covers the view's.
    controller_->SendTimeOffset();
    ViewBaseTextual::OnGlobalOffsetChanged();
}

void ViewTracking::RefreshTimeControls()
{
    ViewBaseTextual::RefreshTimeControls();
    controller_->SendTimeOffset();
}

void ViewTracking::OnGPDataChanged()
{
    controller_->OnGPDataChanged();
    ViewBaseTextual::OnGPDataChanged();
}

// ---- Settings and document -------------------------------------------------------------

ViewPropertyPage* ViewTracking::GetOwnPage()
{
    return ownPage_.get();
}

void ViewTracking::InitPropertyPage(ViewPropertyPage& page)
{
    // While an apply waits, the page keeps the choice it is about to apply.
    if (&page == rotorPage_.get())
        controller_->FillRotorPage(*rotorPage_);
    // Until its controls exist the page has nothing to fill. The settings are copied first, so the
    // group lock is not held while the controls are set.
    if (&page == ownPage_.get() && page.IsInitialized()) {
        const TrackingSettings settings = EditedSettings();
        page.WhileUpdating([&] {
            ownPage_->FillSettings(settings);
            RefreshCenterControls();
            RefreshFontControls();
            Time().RefreshTimeOffsetControls();
        });
    }
    ViewBaseTextual::InitPropertyPage(page);
}

bool ViewTracking::ApplyPropertyPage(ViewPropertyPage& page)
{
    // The rotor exchange happens under the tracking lock, so the worker never
    // commands a plug-in half taken over.
    if (&page == rotorPage_.get())
        controller_->ApplyRotorPage(*rotorPage_);
    bool taken = true;
    if (&page == ownPage_.get() && page.IsInitialized()) {
        // Values that fail the check leave the edited settings, font, centre and time offset
        // untouched.
        taken = ownPage_->CheckEnteredValues();
        if (taken) {
            SetEditedSettings(ownPage_->ReadSettings(EditedSettings()));
            // Stops at the first part that is refused: a bad font leaves the centre and the time
            // offset unread, though the settings above are stored by then.
            taken = ReadFontControls() && ReadCenterControls() && Time().ReadTimeOffsetControls();
        }
    }
    // Called on its own line and not within the &&, so the base class gets its turn even when this
    // page was refused.
    const bool base = ViewBaseTextual::ApplyPropertyPage(page);
    return taken && base;
}

TrackingSettings ViewTracking::EditedSettings() const
{
    std::lock_guard lock(HandOver().Worker().GroupLock());
    // Returns a copy made under the lock; callers change the copy and hand it back through
    // SetEditedSettings.
    return edited_;
}

void ViewTracking::SetEditedSettings(const TrackingSettings& settings)
{
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        edited_ = settings;
    }
    // Requested after the inner block has released the lock, so a worker that wakes at once does
    // not have to wait for it.
    HandOver().Worker().RequestRecalc();
}

void ViewTracking::SaveProperties(pugi::xml_node& properties)
{
    TrackingDocumentValues values;
    values.trackedObject = controller_->DocumentTrackedObject();
    // Left to right as shown. OnObjectLoaded takes the list from its end and inserts at column 1,
    // which brings back the same order.
    values.columnOrder = columns_;
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        SaveTrackingProperties(properties, edited_, values);
    }
    Time().SaveTimeOffset(properties);
    SaveFont(properties);
    std::lock_guard lock(HandOver().Worker().GroupLock());
    EditedCenter().WriteXml(properties);
}

void ViewTracking::LoadProperties(const pugi::xml_node& properties)
{
    TrackingDocumentValues values;
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        LoadTrackingProperties(properties, edited_, values, Name().toStdString(), controller_->Sink());
    }
    // The columns cannot be made yet; the order waits here for the messages CreateView posts.
    // Clearing pendingFiltered_ has the first of them filter this new order.
    pendingOrder_ = std::move(values.columnOrder);
    pendingFiltered_ = false;
    Time().LoadTimeOffset(properties);
    LoadFont(properties);
    std::lock_guard lock(HandOver().Worker().GroupLock());
    // Read into a copy and put through AllowedCenter, so a kind this view does not take is not
    // stored as the edited centre.
    ViewCenter center = EditedCenter();
    center.ReadXml(properties);
    EditedCenter() = AllowedCenter(center);
    controller_->RestoreTrackedObject(values.trackedObject);
}

void ViewTracking::SaveToXml(pugi::xml_node& parent)
{
    ViewBaseTextual::SaveToXml(parent);
    // The base class appends the view's element to the parent, so it is the last child. The name
    // check keeps the rotor settings out of an element of another kind, and out of a null one.
    pugi::xml_node element = parent.last_child();
    if (element && GetViewClassName() == element.name())
        controller_->Host().SaveRotorSettings(element);
}

// ---- Columns ---------------------------------------------------------------------------

std::string ViewTracking::ObjectName(ObjectId id) const
{
    // Empty when the catalogue is absent or does not know the object. InsertObjectColumn depends
    // on this and makes no column for an object without a name.
    ViewServices& services = CurrentViewServices();
    if (IsSatelliteId(id)) {
        Satellite* satellite = nullptr;
        if (services.Satellites() && services.Satellites()->Lookup(GetIdIndex(id), satellite) && satellite)
            return satellite->GetName();
    } else if (IsSPICEBodyId(id)) {
        if (SPICEBody* body = services.Bodies() ? services.Bodies()->Lookup(GetIdIndex(id)) : nullptr)
            return body->GetName();
    }
    return {};
}

bool ViewTracking::HoldsObject(ObjectId id) const
{
    std::lock_guard lock(HandOver().Worker().GroupLock());
    // The group getters are not const; the cast serves a lookup that changes nothing.
    auto& self = const_cast<ViewTracking&>(*this);
    if (IsSatelliteId(id))
        return self.GetSatelliteGroup().Contains(GetIdIndex(id));
    if (IsSPICEBodyId(id))
        return self.GetSPICEBodyGroup().Contains(GetIdIndex(id));
    return false;
}

// Column 0 holds the row titles, so object columns count from 1: with three objects, column 3 is
// columns_[2], and 0 or 4 gives kNoObjectId.
ObjectId ViewTracking::ColumnObject(int column) const
{
    if (column < 1 || column > static_cast<int>(columns_.size()))
        return kNoObjectId;
    return columns_[static_cast<size_t>(column - 1)];
}

// The inverse of ColumnObject: the first entry is column 1, and -1 means the object has no column.
int ViewTracking::ColumnOf(ObjectId id) const
{
    const auto it = std::find(columns_.begin(), columns_.end(), id);
    return it == columns_.end() ? -1 : static_cast<int>(it - columns_.begin()) + 1;
}

// Returns false and changes nothing for an object that has a column, is not held or has no name,
// so callers may offer the same object twice. The new column stays blank until an update brings
// its cells; asking for that update is left to the caller.
bool ViewTracking::InsertObjectColumn(ObjectId id, int column)
{
    if (ColumnOf(id) >= 0 || !HoldsObject(id) || ObjectName(id).empty())
        return false;
    // The count includes column 0, so the largest value allowed appends: with two objects it is 3,
    // and a new column may go to 1, 2 or 3.
    column = std::clamp(column, 1, GetColumnCount());
    TrackingListCtrl* list = TrackingList();
    // Painting is off while columns_, the model and the shown result disagree; ShowColumns brings
    // them together before it is turned on again.
    list->setUpdatesEnabled(false);
    columns_.insert(columns_.begin() + (column - 1), id);
    list->Model().InsertColumnAt(column);
    list->SetColumnWidthQuietly(column, GetDefaultColumnWidth(column));
    ShowColumns();
    list->setUpdatesEnabled(true);
    return true;
}

void ViewTracking::RemoveObjectColumn(ObjectId id)
{
    const int column = ColumnOf(id);
    // An object may leave before its column was made, for instance while the load messages are
    // still waiting.
    if (column < 0)
        return;
    TrackingListCtrl* list = TrackingList();
    list->setUpdatesEnabled(false);
    columns_.erase(columns_.begin() + (column - 1));
    list->Model().RemoveColumnAt(column);
    ShowColumns();
    list->setUpdatesEnabled(true);
}

void ViewTracking::OnObjectRemoved(ObjectId id)
{
    // The controller is told to track nothing before the column goes, so the antenna does not go
    // on following an object the view has dropped.
    if (id == controller_->Host().TrackedObject())
        controller_->SendTrackedObjectTLE(kNoObjectId);
    RemoveObjectColumn(id);
}

// Brings a loaded document down to kMaxObjects. The tracked object has first claim, then the saved
// column order, then group order. If the limit were 2, with A, B, C held, C tracked and B, A
// saved, then C and B would stay and A would go.
void ViewTracking::KeepObjectLimit()
{
    std::unique_lock lock(HandOver().Worker().GroupLock());
    std::vector<ObjectId> held;
    for (uint32_t number : GetSatelliteGroup().GetKeys())
        held.push_back(MakeSatelliteId(number));
    for (uint32_t key : GetSPICEBodyGroup().GetKeys())
        held.push_back(MakeSPICEBodyId(key));
    if (held.size() <= static_cast<std::size_t>(kMaxObjects))
        return;
    std::vector<ObjectId> preferred{controller_->Host().TrackedObject()};
    preferred.insert(preferred.end(), pendingOrder_.begin(), pendingOrder_.end());
    preferred.insert(preferred.end(), held.begin(), held.end());
    const std::set<ObjectId> holds(held.begin(), held.end());
    std::set<ObjectId> kept;
    // The preferred list may name an object twice, or name one that is not held; the set and the
    // test against holds take care of both. As it ends with everything held, kept fills up to the
    // limit.
    for (ObjectId id : preferred)
        if (kept.size() < static_cast<std::size_t>(kMaxObjects) && holds.count(id))
            kept.insert(id);
    // Nothing shows the objects yet: they leave their groups without a message.
    for (ObjectId id : held)
        if (!kept.count(id))
            Groups().Remove(id);
    // Released before the report, so the message sink is not called with the group lock held.
    lock.unlock();
    controller_->Sink().Report(MessageSeverity::Warning,
                               FormatStringId(IDS_TRACKING_OBJECTS_LEFT_OUT, Name().toStdString().c_str(),
                                              static_cast<int>(held.size() - kept.size()), kMaxObjects));
}

// Makes one column per message. While a saved order remains, the message only sets the pace and
// its own id is ignored: with A, B, C saved, three messages insert C, then B, then A at column 1,
// which gives A, B, C.
void ViewTracking::OnObjectLoaded(ObjectId id, bool last)
{
    // The saved order keeps only objects the view holds, each once: an
    // entry for an object gone would use up the message of one still held.
    if (!pendingFiltered_) {
        // Done once, at the first message, when the groups are already loaded.
        std::vector<ObjectId> kept;
        std::set<ObjectId> seen;
        for (ObjectId saved : pendingOrder_)
            if (HoldsObject(saved) && seen.insert(saved).second)
                kept.push_back(saved);
        pendingOrder_ = std::move(kept);
        pendingFiltered_ = true;
    }
    // Once the saved order is used up, the message's own object is inserted, or refused if it has
    // its column by then.
    if (!pendingOrder_.empty()) {
        id = pendingOrder_.back();
        pendingOrder_.pop_back();
    }
    InsertObjectColumn(id, 1);
    if (!last)
        return;
    // Every object still without a column gets one, in group order.
    std::vector<ObjectId> held;
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        for (uint32_t number : GetSatelliteGroup().GetKeys())
            held.push_back(MakeSatelliteId(number));
        for (uint32_t key : GetSPICEBodyGroup().GetKeys())
            held.push_back(MakeSPICEBodyId(key));
    }
    // Catches objects whose message was spent on another. With A, B saved and messages for C, A,
    // B, the first two insert B and A, the third offers B again, and C is added here at the right
    // end.
    for (ObjectId object : held)
        InsertObjectColumn(object, GetColumnCount());
    pendingOrder_.clear();
    // Saved widths go by column position, so they can be given out only when the columns are
    // complete.
    ApplyLoadedColumnWidths();
    HandOver().Worker().RequestRecalc();
}

void ViewTracking::ApplyLoadedColumnWidths()
{
    TrackingListCtrl* list = TrackingList();
    const std::vector<int>& saved = SavedColumnWidths();
    const int screen = ScreenWidthOf(this);
    for (int column = 0; column < GetColumnCount(); ++column) {
        int width = column == 0 ? GetDefaultColumnWidth(0) : kDefaultLoadedColumnWidth;
        // A saved width of 0 or less, or none for this column, leaves the default in place.
        if (column < static_cast<int>(saved.size()) && saved[static_cast<size_t>(column)] > 0)
            width = saved[static_cast<size_t>(column)];
        // A width saved on a larger screen is cut to this one: 3000 becomes 1920 on a screen 1920
        // wide.
        width = std::clamp(width, TextualListCtrl::kMinimumColumnWidth, std::max(screen, 1));
        list->SetColumnWidthQuietly(column, width);
    }
}

// Builds a fresh result from the last computed cells and the present column order, so an inserted
// or removed column shows without waiting for the worker. The cells are shared with the worker's
// result, not copied, and must not be changed here.
void ViewTracking::ShowColumns()
{
    auto shown = std::make_shared<TrackingResult>();
    shown->cells = shownCells_;
    shown->columns = columns_;
    shown->updated = shownUpdated_;
    if (const auto& current = HandOver().CurrentResult())
        shown->julianDate = current->julianDate;
    TrackingList()->Model().SetResult(std::move(shown));
    // The rows in table order, and the print order with them.
    RefreshTable();
}

void ViewTracking::OnResult()
{
    ViewBaseTextual::OnResult();
    // Without a tracking result the cast gives null and the earlier cells stay on show. The
    // worker's result carries no column order; ShowColumns adds it.
    if (const auto* result = dynamic_cast<const TrackingResult*>(HandOver().CurrentResult().get())) {
        shownCells_ = result->cells;
        shownUpdated_ = result->updated;
    }
    ShowColumns();
}

// ---- The table -------------------------------------------------------------------------

QString ViewTracking::GetColumnHeading(int column) const
{
    if (column == 0)
        return {};
    return Q(ObjectName(ColumnObject(column)));
}

// Object columns take the sample date plus the indents: a date 120 wide and an ascent of 12 give
// 120 + 9 + 2 = 131. Column 0 takes the wider of the date and the longest row title plus a
// quarter, so 160 becomes 200. The titles are measured from entry 1, as entry 0 is the header.
int ViewTracking::GetDefaultColumnWidth(int column) const
{
    const QFontMetrics metrics(GetTableFont());
    int widest = metrics.horizontalAdvance(Q(SampleDate()));
    if (column != 0) {
        // The date fits beside the cell's indents (LayoutTextualCell).
        return widest + metrics.ascent() * 3 / 4 + 2;
    }
    const auto& titles = TrackingRowTitleIds();
    for (size_t row = 1; row < titles.size(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(Text(titles[row])));
    return widest * 5 / 4;
}

size_t ViewTracking::GetRowCount(const ViewResult&) const
{
    return kTrackingRowCount;
}

ObjectId ViewTracking::GetRowId(const ViewResult&, size_t row) const
{
    // The id is the title's string id carried in an ObjectId; it names a row and not an object.
    // Row 0 is entry 1 of the table.
    return static_cast<ObjectId>(TrackingRowTitleIds()[row + 1]);
}

QString ViewTracking::GetCellText(const ViewResult& result, size_t row, int column) const
{
    if (row >= kTrackingRowCount)
        return {};
    if (column == 0)
        return Text(TrackingRowTitleIds()[row + 1]);
    const auto* tracking = dynamic_cast<const TrackingResult*>(&result);
    // The bound comes from the result being drawn and not from columns_, which may have changed
    // since that result was built.
    if (!tracking || column > static_cast<int>(tracking->columns.size()))
        return {};
    const TrackingColumnCells* cells = tracking->Find(tracking->columns[static_cast<size_t>(column - 1)]);
    return cells ? Q(cells->texts[row + 1]) : QString();
}

int ViewTracking::CompareRows(const ViewResult&, size_t a, size_t b) const
{
    // Compares the row indexes themselves, so the rows keep their table order whatever their cells
    // contain.
    return a < b ? -1 : a > b ? 1 : 0;
}

TextualCellColors ViewTracking::GetCellColors(const ViewResult& result, size_t row, int column, bool) const
{
    TextualCellColors colors;
    colors.background = GetCellBackgroundColor(false, false);
    const auto* tracking = dynamic_cast<const TrackingResult*>(&result);
    if (column >= 1 && tracking && column <= static_cast<int>(tracking->columns.size())) {
        if (const TrackingColumnCells* cells = tracking->Find(tracking->columns[static_cast<size_t>(column - 1)])) {
            // The selection is read from the instance at the time of drawing, so it can change
            // between updates; tracked and inPass are as the last update left them.
            const bool selected = cells->instance && cells->instance->IsSelected();
            colors.background = TrackingCellBackground(selected, cells->tracked, cells->inPass,
                                                       PaintColors().selected, colors.background);
        }
    }
    (void)row;
    // Chosen last, when the background is final, so that the text contrasts with the colour really
    // painted.
    colors.text = ContrastTextColor(colors.background);
    return colors;
}

bool ViewTracking::BuildPrintableTable(const TextualPrintSnapshot& snapshot, TextualTable& table) const
{
    const auto* tracking = dynamic_cast<const TrackingResult*>(snapshot.result.get());
    if (!tracking)
        return false;
    // Objects without computed cells are left out, so the printed columns follow one another
    // without gaps.
    std::vector<const TrackingColumnCells*> shown;
    for (ObjectId id : tracking->columns)
        if (const TrackingColumnCells* cells = tracking->Find(id))
            shown.push_back(cells);
    TextualTableSection section;
    section.SetSize(kTrackingRowCount, static_cast<uint32_t>(shown.size() + 1));
    const auto& titles = TrackingRowTitleIds();
    for (uint32_t row = 0; row < kTrackingRowCount; ++row)
        section.SetCell(row, 0, LoadStringText(titles[row + 1]));
    for (uint32_t c = 0; c < shown.size(); ++c) {
        const TrackingColumnCells& cells = *shown[c];
        section.SetHeading(c + 1, cells.texts[0]);
        for (uint32_t row = 0; row < kTrackingRowCount; ++row)
            section.SetCell(row, c + 1, cells.texts[row + 1]);
        // Replaces the first two rows written by the loop, so it has to follow it. For a body the
        // screen inputs are "---", while the printed table gets the object's own id and revolution
        // texts.
        section.SetCell(0, c + 1, cells.printCatalogue);
        section.SetCell(1, c + 1, cells.printOrbit);
    }
    table.AppendSection(section);
    return true;
}

QString ViewTracking::GetPrintDocumentName() const
{
    return Text(IDS_TRACKING_VIEW_TITLE);
}

// ---- Worker ----------------------------------------------------------------------------

void ViewTracking::CommitEditedSettings()
{
    // Group lock held by the worker.
    ViewBaseTextual::CommitEditedSettings();
    {
        // Taken while the group lock is held. Code that needs both locks must keep this order, or
        // the two threads could wait for each other.
        std::lock_guard lock(HandOver().SettingsLock());
        CommitFont();
    }
    CommitCenter();
    UpdateCenterPosition();
    TrackingCommit state;
    CommitTrackingSettings(edited_, state.settings, HandOver().SettingsLock());
    ViewCenter resolved;
    const ViewCenterSources sources = CenterSources();
    {
        // The centre is resolved into a local copy, so its position can be computed below without
        // holding the settings lock. The subtitle is stored under the lock because GetSubtitle
        // reads it on the interface thread.
        std::lock_guard lock(HandOver().SettingsLock());
        CommittedCenter().Resolve(resolved, false, sources);
        std::string description;
        CommittedCenter().GetDescription(description, true, sources);
        committedSubtitle_ = Q(description);
    }
    state.refraction = CurrentViewServices().RefractionCorrection();
    state.local = CurrentViewServices().DisplaysLocalTime();
    // The time is read once and kept in the commit, so the centre's position and the cells of one
    // update belong to the same moment.
    state.julianDate = Time().ViewJulianDate();
    // If this fails, ComputeColumn leaves position, pass and range out for the objects, and their
    // cells show them as missing.
    state.centerValid = resolved.GetPosition(state.julianDate, state.center, sources);
    if (GetCenterObserverHorizonMask(state.mask) && state.mask) {
        // The entries are copied into the commit next to the mask itself; hasMask stays false
        // without a mask, and the pass search then gets a null entry list.
        state.mask->GetEntries(state.maskEntries);
        state.hasMask = true;
    }
    state.viewName = Name().toStdString();
    controller_->Commit(std::move(state));
}

// Gathers one object's inputs, each part with its own flag, then formats the texts from them, so a
// failed step leaves just its own rows without data. Pass and range are tried only when the look
// angles were found.
TrackingColumnCells ViewTracking::ComputeColumn(ObjectId id, TrackableObjectInstance& instance,
                                                TrackableObject& object, bool isBody,
                                                const TrackingCommit& state) const
{
    TrackingColumnCells column;
    column.id = id;
    column.isBody = isBody;
    // Kept with the cells so that GetCellColors can ask for the selection when it draws, after
    // this update has ended.
    column.instance = CSharedPtr<TrackableObjectInstance>(&instance);
    TrackingCellInputs in;
    in.name = object.GetName();
    if (isBody) {
        in.catalogueText = in.orbitText = "---";
    } else {
        object.FormatId(in.catalogueText);
        object.FormatRevolutionNumber(in.orbitText, state.julianDate);
    }
    object.FormatId(column.printCatalogue);
    object.FormatRevolutionNumber(column.printOrbit, state.julianDate);
    const double t = state.julianDate;
    if (state.centerValid &&
        object.GetLookAnglesAndPosition(t, state.center, in.elevationDeg, in.azimuthDeg, in.position,
                                        state.refraction)) {
        in.hasPosition = true;
        instance.SetSelectionRange(true, in.position.GetLongitudeDeg(), in.position.GetLatitudeDeg(),
                                   in.position.GetAltitude(), in.elevationDeg, in.azimuthDeg);
        // The next pass: searched only when the cached one no longer holds.
        CachedPassInformation cached;
        const HorizonMaskEntryList* entries = state.hasMask ? &state.maskEntries : nullptr;
        // A pass known by one end shows as none, as the antenna takes it.
        if (instance.GetOrFindPass(object, state.center, t, state.refraction, state.mask, entries, cached)) {
            in.pass = PassSummaryFrom(cached.pass);
            // Taken from the summary and not from the search's success, so a pass that was found
            // but is not valid counts as none.
            in.hasPass = in.pass.valid;
        }
        // Range and range rate, cached for this centre, time and epoch.
        RangeInformation range;
        if (GetOrComputeRange(instance, object, state.center, t, range)) {
            in.hasRange = true;
            in.rangeKm = range.rangeKm;
            in.rangeRateKmPerSec = range.rangeRateKmPerSec;
        }
    } else {
        // Clears what an earlier update stored, so the instance does not keep a position that no
        // longer holds.
        instance.SetSelectionRange(false, 0, 0, 0, 0, 0);
    }
    const auto& titles = TrackingRowTitleIds();
    // Index 0 receives the header text and 1 to 16 the rows, which is why readers of texts add 1
    // to a row.
    for (size_t row = 0; row < titles.size(); ++row)
        column.texts[row] = FormatStatusCell(titles[row], in, t, state.local);
    column.inPass = TrackingInPass(in, isBody, t);
    return column;
}

// Works from one copy of the committed state, so settings changed meanwhile wait for the next
// update. The result leaves its column order empty, since that belongs to the interface thread.
std::shared_ptr<const ViewResult> ViewTracking::Compute(const ViewObjectSnapshot& snapshot)
{
    const TrackingCommit state = controller_->Committed();
    auto cells = std::make_shared<std::vector<TrackingColumnCells>>();
    cells->reserve(snapshot.satellites.size() + snapshot.bodies.size());
    for (const auto& entry : snapshot.satellites) {
        // Checked before each object, because a pass search can take time and the destructor waits
        // for the worker. A null return also skips the controller's decision.
        if (HandOver().Worker().StopRequested())
            return nullptr;
        // An object deleted since the snapshot gets no cells; its column, if still there, is drawn
        // blank.
        if (entry.instance && entry.object && !entry.instance->IsDeleted() && !entry.object->IsDeleted())
            cells->push_back(ComputeColumn(entry.id, *entry.instance, *entry.object, false, state));
    }
    for (const auto& entry : snapshot.bodies) {
        if (HandOver().Worker().StopRequested())
            return nullptr;
        if (entry.instance && entry.object && !entry.instance->IsDeleted() && !entry.object->IsDeleted())
            cells->push_back(ComputeColumn(entry.id, *entry.instance, *entry.object, true, state));
    }
    // The tracked object only while the view still holds it.
    ObjectId resolved = kNoObjectId;
    for (TrackingColumnCells& column : *cells)
        if (column.id == state.tracked) {
            column.tracked = true;
            resolved = column.id;
        }
    // Called even when the tracked object is gone; resolved is then kNoObjectId, which tells the
    // controller there is nothing to follow.
    controller_->Decide(state, resolved, snapshot);

    auto result = std::make_shared<TrackingResult>();
    result->julianDate = state.julianDate;
    result->cells = std::move(cells);
    result->updated = true;
    return result;
}
