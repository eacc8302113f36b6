/*
 * Holds what the views share: their object groups, commands, property pages, messages and saved
 * form. Edits are made on the view's side and reach the worker through the hand-over object:
 * settings are committed under SettingsLock, object groups are touched under the worker's
 * GroupLock, and RequestRecalc asks for a new computation. Results and change notices come back as
 * private messages, which customEvent passes to OnPrivateMessage. Commands, messages and keys not
 * handled here go on to the helper members or to QWidget.
 */
#include "views/framework/ViewBase.h"

#include "ui/AppMessages.h"
#include "ui/CommandState.h"
#include "ui/AppText.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Xml.h"
#include "views/framework/objects/ViewObjectMessages.h"
#include "model/core/StringIds.h"
#include "model/observers/HorizonMaskCollection.h"
#include "model/observers/ObserverDatabase.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/ViewElement.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/framework/ViewServices.h"
#include "views/framework/ViewTextCommands.h"

#include <QKeyCombination>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

bool EqualsNoCase(const std::string& a, const QString& b)
{
    // Compared as QString so that letters outside ASCII are folded too, which a byte comparison of
    // UTF-8 would miss.
    return QString::fromStdString(a).compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// The groups are built from the current view services, so those must be in place before a view is
// constructed.
ViewBase::ViewBase(QWidget* parent)
    : QWidget(parent), groups_(CurrentViewServices().Observers(), CurrentViewServices().Bodies())
{
    // Accepts focus by click and by Tab; without focus keyPressEvent would get no keys.
    setFocusPolicy(Qt::StrongFocus);
    objects_.DropTarget();
    ResolveDefaultCenter();
}

ViewBase::~ViewBase()
{
    // The target is closed before the worker is stopped, so a computation finishing meanwhile
    // finds it closed. Both steps come before the members are destroyed. The derived part is
    // already gone here, so a virtual call would reach only the base version.
    HandOver().Target()->Close();
    HandOver().Worker().Stop();
    sheet_.DestroyPropertySheet();
    // Runs for each destroyed view, including one that PlaceViewInFrame deletes because it could
    // not be placed.
    CurrentViewServices().SetModified();
}

QString ViewBase::GetTitlePrefix() const
{
    return Text(IDS_VIEW_TITLE_PREFIX);
}

// Takes the view over from the caller: after false the pointer must not be used again, because the
// view has been deleted. Null is accepted and gives false.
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
    // The sub-index is cleared first, so the kind tests, the comparison with the current object
    // and the group removal all work on the same id.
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
        // An id of another kind leaves before anything has been changed or posted.
        return false;
    }
    PostToFrame(UWM_DELETE_TOOLTIP, id);
    // The selection is dropped before the object leaves its group, so the current id does not
    // outlive the object it names.
    if (objects_.CurrentObjectId() == id)
        objects_.SetCurrentObjectId(kNoObjectId);
    bool removed = false;
    {
        // Short: the worker holds the lock only for its commit and snapshot.
        std::lock_guard lock(HandOver().Worker().GroupLock());
        removed = groups_.Remove(id);
    }
    // With `send` the change handler runs before this function returns. Otherwise it runs when the
    // posted message arrives, after the page row is gone and OnObjectRemoved has been called.
    if (send) {
        *pending = false;
        HandleRemoval(message);
    } else if (!*pending) {
        // One message for a burst of removals: one recalculation.
        *pending = HandOver().Target()->Post(message, id, 0);
    }
    // Done even when the group held no such object; only the return value tells the difference.
    objects_.RemovePageRow(id);
    OnObjectRemoved(id);
    return removed;
}

void ViewBase::HandleRemoval(uint32_t message)
{
    // Reached directly from RemoveObject or through a posted message. The flag is cleared before
    // the handler runs, so a removal made inside the handler posts a message of its own instead of
    // being swallowed.
    switch (message) {
    case UWM_SATELLITES_CHANGED: satellitesChangePending_ = false; OnSatellitesChanged(); break;
    case UWM_OBSERVERS_CHANGED: observersChangePending_ = false; OnObserversChanged(); break;
    case UWM_SPICE_BODIES_CHANGED: bodiesChangePending_ = false; OnSPICEBodiesChanged(); break;
    default: return;
    }
    // A view left without objects may have nothing to print or save.
    NotifyCommandStateChanged();
}

// Finds the first satellite whose name, id string or international designator equals the text,
// ignoring case, then tries the bodies by name. The result is a shared pointer, so the caller can
// hold the instance after the lock is released. No match gives an empty pointer.
CSharedPtr<TrackableObjectInstance> ViewBase::FindInstanceByName(const QString& text)
{
    // This test also rules out the bodies: a view without a satellites page finds nothing here,
    // whatever its spiceBodies capability says.
    if (!Capabilities().satellitesPage)
        return {};
    std::lock_guard lock(HandOver().Worker().GroupLock());
    CSharedPtr<TrackableObjectInstance> found;
    groups_.Satellites().ForEach([&](uint32_t, SatelliteInstance& instance) {
        // The remaining instances are still visited after a match, so this test is what makes the
        // first one win.
        if (found)
            return;
        Satellite* satellite = instance.GetSatellite(&groups_.Satellites());
        // An instance whose satellite cannot be resolved is passed over.
        if (satellite && (EqualsNoCase(satellite->GetName(), text) || EqualsNoCase(satellite->GetIdString(), text) ||
                          EqualsNoCase(satellite->GetInternationalDesignator(), text)))
            found = &instance;
    });
    if (found || !Capabilities().spiceBodies)
        return found;
    groups_.Bodies().ForEach([&](uint32_t, SPICEBodyInstance& instance) {
        if (found)
            return;
        if (SPICEBody* body = instance.GetBody(&groups_.Bodies()); body && EqualsNoCase(body->GetName(), text))
            found = &instance;
    });
    return found;
}

// Matches like FindInstanceByName but returns an id made from the group's key. Satellites go
// first, so a satellite and a body of the same name give the satellite's id.
ObjectId ViewBase::FindObjectIdByName(const QString& text)
{
    if (!Capabilities().satellitesPage)
        return kNoObjectId;
    std::lock_guard lock(HandOver().Worker().GroupLock());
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

// Goes from the committed centre to its observer, and from the observer's mask name to the mask.
// `mask` is assigned only on success, so after false it still holds what the caller put in.
bool ViewBase::GetCenterObserverHorizonMask(CSharedPtr<HorizonMask>& mask) const
{
    ObjectId observerId = kNoObjectId;
    {
        // The worker commits the centre under this lock.
        std::lock_guard lock(HandOver().SettingsLock());
        // A centre of another type has no observer and therefore no mask. Only the id is copied
        // out, so the settings lock is free again before the registry is asked.
        if (committedCenter_.GetType() != ViewCenter::kDatabaseObserver)
            return false;
        observerId = committedCenter_.GetObserverId();
    }
    ObserverRegistry& registry = CurrentViewServices().Observers();
    // An observer deleted since the centre was committed counts as none. A
    // hold: workers ask this every frame, and they are no users.
    CHeldPtr<Observer> observer = registry.Database().LookupHeld(GetIdIndex(observerId));
    if (!observer || observer->IsDeleted())
        return false;
    const std::string maskName = observer->GetHorizonMaskName();
    CSharedPtr<HorizonMask> found;
    if (maskName.empty() || !registry.Masks().Lookup(maskName, found) || !found)
        return false;
    mask = found;
    return true;
}

// `entries` is left as it was when there is no mask. The local shared pointer holds the mask while
// its entries are read.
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
    std::lock_guard lock(HandOver().Worker().GroupLock());
    groups_.MarkAllDeleted();
}

// ---- Worker --------------------------------------------------------------------

void ViewBase::CommitEditedSettings()
{
    // One lock spans all the commits, so a reader that takes it, such as
    // GetCenterObserverHorizonMask, sees the settings from before or after an edit and no mixture.
    std::lock_guard lock(HandOver().SettingsLock());
    time_.Commit();
    // Every view draws with its font and answers for its centre.
    CommitFont();
    CommitCenter();
    // Must follow CommitCenter, so that the position is worked out for the centre just committed.
    UpdateCenterPosition();
}

// The base has nothing to compute: it ignores the snapshot and returns a null result.
std::shared_ptr<const ViewResult> ViewBase::Compute(const ViewObjectSnapshot&)
{
    return nullptr;
}

// ---- Commands --------------------------------------------------------------------

bool ViewBase::OnCommand(int commandId)
{
    switch (commandId) {
    case command_id::kCloseView:
        // The close is queued, since closing the frame at once could destroy this view while its
        // own command handler is still running. Without a frame the command still counts as
        // handled.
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
    default:
        // The helpers are asked in this order and the first to return true ends the search. A
        // command id that two of them accept goes to the earlier one.
        return time_.OnCommand(commandId) || output_.OnCommand(commandId) || sheet_.OnCommand(commandId) ||
               objects_.OnObjectCommand(commandId);
    }
}

bool ViewBase::UpdateCommand(int commandId, bool& enabled, bool& checked) const
{
    // Gives `checked` a defined value before a helper is asked. `enabled` is not preset, so
    // callers should read it only after true.
    checked = false;
    switch (commandId) {
    case command_id::kTopLevel:
        enabled = true;
        // Checked means the view is not inside an MDI sub-window.
        checked = qobject_cast<QMdiSubWindow*>(FrameWindow()) == nullptr;
        return true;
    default:
        return time_.UpdateCommand(commandId, enabled, checked) || output_.UpdateCommand(commandId, enabled, checked) ||
               sheet_.UpdateCommand(commandId, enabled, checked) || objects_.UpdateObjectCommand(commandId, enabled, checked);
    }
}

QString ViewBase::CommandText(int commandId) const
{
    return time_.CommandText(commandId);
}

// ---- Property sheet ----------------------------------------------------------------

void ViewBase::InitPropertyPage(ViewPropertyPage& page)
{
    // Only the view's own page gets the centre drop targets and the name, but a recalculation is
    // requested for whichever page is passed.
    if (&page == GetOwnPage())
        objects_.AttachCenterDropTargets(page);
    // The text is set only when it differs, because setText moves the cursor to the end and clears
    // the selection and the undo history.
    if (&page == GetOwnPage() && page.IsInitialized()) {
        if (auto* edit = page.Control<QLineEdit>(ViewPropertyPage::kNameEditId); edit && edit->text() != name_)
            edit->setText(name_);
    }
    HandOver().Worker().RequestRecalc();
}

bool ViewBase::ApplyPropertyPage(ViewPropertyPage& page)
{
    // The name is taken over before the sheet title is updated, so the title can show the new one.
    // A page whose controls are not set up yet leaves the name alone.
    if (&page == GetOwnPage() && page.IsInitialized()) {
        if (auto* edit = page.Control<QLineEdit>(ViewPropertyPage::kNameEditId)) {
            name_ = edit->text();
            sheet_.UpdateSheetTitle();
        }
    }
    HandOver().Worker().RequestRecalc();
    return true;
}

// ---- Other ---------------------------------------------------------------------------

bool ViewBase::ExecuteCommand(const QString& arguments, QString& reply)
{
    return ViewTextCommands::Execute(*this, arguments, reply);
}

void ViewBase::ExecuteCommandLater(const QString& arguments, std::function<void(bool ok, const QString& reply)> done)
{
    // Pass searches get `done` handed on for later. For other commands `done` is called before
    // this function returns, so a caller must be ready for the answer during the call.
    if (ViewTextCommands::SearchesForAPass(arguments)) {
        ViewTextCommands::ExecuteLater(*this, arguments, std::move(done));
        return;
    }
    QString reply;
    const bool ok = ExecuteCommand(arguments, reply);
    done(ok, reply);
}

QWidget* ViewBase::FrameWindow() const
{
    // The search starts at the parent, so a view without one gives null and never itself. An MDI
    // sub-window is a child widget for which isWindow() is false, hence the separate test; the
    // nearest match wins.
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget())
        if (qobject_cast<QMdiSubWindow*>(widget) || widget->isWindow())
            return widget;
    return nullptr;
}

void ViewBase::PostToFrame(uint32_t message, WParam wParam, MessagePayload payload)
{
    // Without a frame the message is dropped, and its payload ends with the parameter that owns
    // it.
    if (QWidget* frame = FrameWindow())
        PostPrivateMessage(frame, message, wParam, 0, std::move(payload));
}

bool ViewBase::OnPrivateMessage(PrivateMessageEvent& message)
{
    // Returns true for the messages handled here and otherwise whatever objects_ answers.
    switch (message.Message()) {
    case UWM_GP_DATA_CHANGED: OnGPDataChanged(); return true;
    case UWM_GLOBAL_OFFSET_CHANGED: OnGlobalOffsetChanged(); return true;
    case UWM_TIME_CHANGED: OnTimeChange(); return true;
    case UWM_REFRESH_SATELLITES_PAGE: OnRefreshSatellitesPage(); return true;
    case UWM_REFRESH_OBSERVERS_PAGE: OnRefreshOtherPage(); return true;
    // These arrive when RemoveObject posted a notice instead of handling the change at once.
    case UWM_SATELLITES_CHANGED:
    case UWM_OBSERVERS_CHANGED:
    case UWM_SPICE_BODIES_CHANGED: HandleRemoval(message.Message()); return true;
    case UWM_RESULTS_READY:
        // The title follows the view's time even without a new result.
        if (handOver_.TakeResult(message))
            time_.BuildTitle();
        return true;
    default: return objects_.OnObjectMessage(message);
    }
}

void ViewBase::OnRefreshSatellitesPage()
{
    // A view without this page skips the list but still asks for a recalculation; the same holds
    // for the observers page below.
    if (ViewPropertyPage* page = GetSatellitesPage())
        page->RefreshList();
    HandOver().Worker().RequestRecalc();
}

void ViewBase::OnRefreshOtherPage()
{
    if (ViewPropertyPage* page = GetObserversPage())
        page->RefreshList();
    HandOver().Worker().RequestRecalc();
}

void ViewBase::customEvent(QEvent* event)
{
    // A private message ends here even if OnPrivateMessage returned false; only other events go on
    // to QWidget.
    if (PrivateMessageEvent* message = AsPrivateMessage(event)) {
        OnPrivateMessage(*message);
        return;
    }
    QWidget::customEvent(event);
}

void ViewBase::keyPressEvent(QKeyEvent* event)
{
    // With an empty help topic F1 is treated like any other key. Keys go to HandleViewKey first
    // and then to QWidget, which ignores those it does not use, so that the parent can receive
    // them.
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
    // Writes two children of the view's element, ViewBase and then Properties, the two that
    // LoadFromXml looks for.
    pugi::xml_node base = viewElement.append_child("ViewBase");
    SetAttributeText(base, "NAME", name_.toStdString());
    // A show command of -1 is not written as such; the document gets 1 instead.
    SetAttributeInt(base, "SHOWCMD", placement_.showCommand == -1 ? 1 : placement_.showCommand);
    // The document's rectangles are exclusive: right and bottom lie one past
    // the last pixel (Qt's QRect::right() is the last pixel itself).
    const QRect& normal = placement_.normal;
    // A rectangle that was never set is invalid and is stored as four zeros.
    const bool rect = normal.isValid();
    SetAttributeInt(base, "LEFT", rect ? normal.left() : 0);
    // Left 100 and width 800 give RIGHT 900, where QRect::right() would be 899. Loading computes
    // 900 - 100 and gets the width of 800 back.
    SetAttributeInt(base, "RIGHT", rect ? normal.left() + normal.width() : 0);
    SetAttributeInt(base, "TOP", rect ? normal.top() : 0);
    SetAttributeInt(base, "BOTTOM", rect ? normal.top() + normal.height() : 0);
    SetAttributeInt(base, "MIN_X", placement_.minPosition.x());
    SetAttributeInt(base, "MIN_Y", placement_.minPosition.y());
    SetAttributeInt(base, "MAX_X", placement_.maxPosition.x());
    SetAttributeInt(base, "MAX_Y", placement_.maxPosition.y());
    SetAttributeInt(base, "TOPLEVEL", topLevel_ ? 1 : 0);
    {
        // Keeps the groups from changing while they are written. The lock ends with this block, so
        // SaveProperties runs without it.
        std::lock_guard lock(HandOver().Worker().GroupLock());
        groups_.Satellites().WriteXml(base);
        groups_.Observers().WriteXml(base);
        groups_.Bodies().WriteXml(base);
    }
    pugi::xml_node properties = viewElement.append_child("Properties");
    SaveProperties(properties);
}

void ViewBase::LoadFromXml(const pugi::xml_node& viewElement)
{
    // Children are read in document order, and elements with other names are skipped. If an
    // element occurs twice, both are read, the second on top of the first.
    for (pugi::xml_node child = viewElement.first_child(); child; child = child.next_sibling()) {
        if (ViewElementNameIs(child, "ViewBase"))
            ReadViewBaseElement(child);
        else if (ViewElementNameIs(child, "Properties"))
            LoadProperties(child);
    }
}

void ViewBase::ReadViewBaseElement(const pugi::xml_node& element)
{
    // The current placement and name go in as starting values, so whatever ReadViewBaseAttributes
    // leaves alone comes back unchanged.
    ViewElementPlacement placement;
    placement.showCommand = placement_.showCommand;
    if (placement_.normal.isValid()) {
        placement.hasRect = true;
        placement.left = placement_.normal.left();
        placement.top = placement_.normal.top();
        // Converted to exclusive edges, as in the document, so that the subtraction after reading
        // restores the same width and height.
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
    // Without a rectangle the existing one stays. No 1 is added to the differences because right
    // and bottom are exclusive.
    if (placement.hasRect)
        placement_.normal = QRect(placement.left, placement.top, placement.right - placement.left,
                                  placement.bottom - placement.top);
    placement_.minPosition = QPoint(placement.minX, placement.minY);
    placement_.maxPosition = QPoint(placement.maxX, placement.maxY);
    topLevel_ = placement.topLevel;

    // Taken only now that the attributes are done, and held to the end of the function, so the
    // worker cannot see a half-read group.
    std::lock_guard lock(HandOver().Worker().GroupLock());
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (ViewElementNameIs(child, "SatelliteGroup")) {
            // Satellites are read against the catalogue; when the services have none, the
            // satellite group is skipped while the observers and bodies are still read.
            if (SatelliteCatalog* catalog = CurrentViewServices().Satellites())
                groups_.Satellites().ReadXml(child, *catalog);
        } else if (ViewElementNameIs(child, "ObserverGroup")) {
            groups_.Observers().ReadXml(child);
        } else if (ViewElementNameIs(child, "SPICEBodyGroup")) {
            groups_.Bodies().ReadXml(child);
        }
    }
}
