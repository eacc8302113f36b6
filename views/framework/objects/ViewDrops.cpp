#include "views/framework/objects/ViewDrops.h"

#include "ui/ClipboardMime.h"
#include "ui/AppText.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/core/Report.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/observers/ObserverDatabase.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/ViewBase.h"
#include "views/framework/objects/ViewObjectMessages.h"
#include "views/framework/properties/ViewObserversPP.h"
#include "views/framework/properties/ViewSatellitesPP.h"
#include "views/framework/ViewServices.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTabBar>

#include <cmath>
#include <numbers>

namespace {

constexpr ClipboardFormat kAllFormats[] = {
    ClipboardFormat::Satellite,         ClipboardFormat::Observer,         ClipboardFormat::SpiceBody,
    ClipboardFormat::SatelliteInstance, ClipboardFormat::TrackableInstance, ClipboardFormat::ObserverInstance,
    ClipboardFormat::SpiceBodyInstance, ClipboardFormat::ObserverDatabase, ClipboardFormat::HorizonMask,
};

// Which formats the MIME data offers, without copying the payloads (a drag
// asks at every move).
ClipboardData OfferedFormats(const QMimeData* mime)
{
    ClipboardData data;
    if (!mime)
        return data;
    for (const ClipboardFormat format : kAllFormats)
        if (mime->hasFormat(MimeTypeOf(format)))
            data.Put(format, {});
    return data;
}

void Warn(int stringId)
{
    ReportWarning(LoadStringText(stringId));
}

bool InIdRange(uint32_t id)
{
    return id >= 1 && id <= kMaxClipboardId;
}

} // namespace

bool HoldsSatelliteData(const ClipboardData& data)
{
    return data.Has(ClipboardFormat::Satellite) || data.Has(ClipboardFormat::SatelliteInstance);
}

bool HoldsSPICEBodyData(const ClipboardData& data)
{
    return data.Has(ClipboardFormat::SpiceBody) || data.Has(ClipboardFormat::SpiceBodyInstance);
}

bool HoldsObserverData(const ClipboardData& data)
{
    return data.Has(ClipboardFormat::Observer) || data.Has(ClipboardFormat::ObserverInstance) ||
           data.Has(ClipboardFormat::ObserverDatabase);
}

// ---- ViewDropTarget ---------------------------------------------------------------

ViewDropTarget::ViewDropTarget(QObject* parent) : QObject(parent) {}

bool ViewDropTarget::Register(QWidget* widget)
{
    if (!widget)
        return false;
    Revoke();
    widget_ = widget;
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
    return true;
}

void ViewDropTarget::Revoke()
{
    if (widget_) {
        widget_->removeEventFilter(this);
        widget_->setAcceptDrops(false);
    }
    widget_ = nullptr;
}

void ViewDropTarget::RefreshFromOwner()
{
    if (!followsOwner_ || !owner_)
        return;
    const ViewCapabilities& capabilities = owner_->Capabilities();
    acceptSatellites_ = capabilities.acceptsSatellites;
    acceptObservers_ = capabilities.observersPage;
    acceptBodies_ = capabilities.spiceBodies;
}

Qt::DropAction ViewDropTarget::DragAnswer(const ClipboardData& data) const
{
    if ((acceptSatellites_ && HoldsSatelliteData(data)) || (acceptObservers_ && HoldsObserverData(data)) ||
        (acceptBodies_ && HoldsSPICEBodyData(data)))
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

bool ViewDropTarget::OnDrop(const ClipboardData& data, const QPoint& point)
{
    RefreshFromOwner();
    ViewBase* owner = owner_;
    if (!owner)
        return false;
    bool handled = false;
    if (acceptSatellites_ && HoldsSatelliteData(data)) {
        owner->Objects().OnDropSatellites(data, point);
        handled = true;
    }
    // A slot may have closed the view's window meanwhile; the pointer says.
    if (owner_ && acceptBodies_ && HoldsSPICEBodyData(data)) {
        owner->Objects().OnDropSPICEBodies(data, point);
        handled = true;
    }
    if (owner_ && acceptObservers_ && HoldsObserverData(data)) {
        owner->Objects().OnDropObservers(data, point);
        handled = true;
    }
    return handled;
}

bool ViewDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != widget_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        RefreshFromOwner();
        const ClipboardData offered = OfferedFormats(drag->mimeData());
        if (DragAnswer(offered) == Qt::CopyAction) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
            if (owner_ && event->type() == QEvent::DragMove)
                owner_->OnDragOverView(offered, drag->position().toPoint());
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::DragLeave:
        if (owner_)
            owner_->OnDragLeaveView();
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        QPoint point = drop->position().toPoint();
        if (owner_ && widget_ != owner_.data())
            point = owner_->mapFromGlobal(widget_->mapToGlobal(point));
        if (owner_)
            owner_->OnDragLeaveView();
        if (OnDrop(FromMimeData(drop->mimeData()), point)) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
        } else {
            drop->ignore();
        }
        return true;
    }
    default: return QObject::eventFilter(watched, event);
    }
}

// ---- SheetDropTarget ------------------------------------------------------------------

SheetDropTarget::SheetDropTarget(QObject* parent) : QObject(parent) {}

bool SheetDropTarget::Register(QTabBar* tabBar, int satellitesTab, int observersTab)
{
    if (!tabBar)
        return false;
    if (tabBar_)
        tabBar_->removeEventFilter(this);
    tabBar_ = tabBar;
    satellitesTab_ = satellitesTab;
    observersTab_ = observersTab;
    tabBar->setAcceptDrops(true);
    tabBar->installEventFilter(this);
    return true;
}

void SheetDropTarget::AttachView(ViewBase* view)
{
    view_ = view;
    acceptSatellites_ = view && view->Capabilities().acceptsSatellites;
    acceptObservers_ = view && view->Capabilities().observersPage;
}

int SheetDropTarget::TargetTab(const ClipboardData& data, const QPoint& point) const
{
    if (!tabBar_)
        return -1;
    const auto over = [&](int tab) { return tab >= 0 && tab < tabBar_->count() && tabBar_->tabRect(tab).contains(point); };
    // Satellite data counts only over the satellites tab, whatever else it holds.
    if (HoldsSatelliteData(data))
        return acceptSatellites_ && over(satellitesTab_) ? satellitesTab_ : -1;
    if (HoldsObserverData(data))
        return acceptObservers_ && over(observersTab_) ? observersTab_ : -1;
    return -1;
}

bool SheetDropTarget::OnDrop(const ClipboardData& data, const QPoint& point)
{
    const int tab = TargetTab(data, point);
    if (tab < 0 || !view_)
        return false;
    if (tab == satellitesTab_)
        view_->Objects().OnDropSatellites(data, point);
    else
        view_->Objects().OnDropObservers(data, point);
    if (activate_)
        activate_(tab);
    return true;
}

bool SheetDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != tabBar_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (TargetTab(OfferedFormats(drag->mimeData()), drag->position().toPoint()) >= 0) {
            drag->setDropAction(Qt::CopyAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        return true;
    }
    case QEvent::DragLeave: return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        if (OnDrop(FromMimeData(drop->mimeData()), drop->position().toPoint())) {
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
        } else {
            drop->ignore();
        }
        return true;
    }
    default: return QObject::eventFilter(watched, event);
    }
}

// ---- The view's drop slots ----------------------------------------------------------------

ViewDropTarget& ViewObjectHandler::DropTarget()
{
    if (!dropTarget_) {
        dropTarget_ = new ViewDropTarget(&view_);
        dropTarget_->SetOwner(&view_);
        dropTarget_->SetFollowsOwner(true);
        dropTarget_->Register(&view_);
    }
    return *dropTarget_;
}

bool ViewBase::DropData(const ClipboardData& data, const QPoint& point)
{
    return objects_.DropTarget().OnDrop(data, point);
}

namespace {

// After a drop under the group lock: the list page, the document's mark.
template <class Page>
void AfterAdding(Page* page)
{
    if (page)
        page->RefreshList();
    CurrentViewServices().SetModified();
}

// Satellites and bodies drop alike: ids as text before instance records,
// the view's limit, a single object already shown moving its tab. Group:
// the view's group of the kind; objectOf: the catalogue's live object for an
// id in range, or null; accepts: whether one more fits; add: adds with the
// default or the record's style (null). Caller holds the group lock.
template <class Group, class ObjectOf, class Accepts, class Add>
bool DropTrackables(ViewBase& view, Group& group, const ClipboardData& data, const QPoint& point,
                    ClipboardFormat textFormat, ClipboardFormat recordFormat, uint32_t addedMessage,
                    ObjectId (*makeId)(uint32_t), ObjectOf objectOf, Accepts accepts, Add add)
{
    bool added = false;
    if (const auto text = data.Get(textFormat)) {
        const std::vector<uint32_t> ids = ParseIdentifierText(*text, 1);
        for (const uint32_t id : ids) {
            auto* object = objectOf(id);
            if (!object)
                continue;
            if (accepts() && add(id, object, nullptr)) {
                view.HandOver().Target()->Post(addedMessage, id, 1);
                added = true;
                continue;
            }
            if (view.Objects().MovesDroppedSatelliteTab() && ids.size() == 1 && group.Lookup(makeId(id))) {
                view.HandOver().Target()->Post(UWM_MOVE_OBJECT_TAB, makeId(id), PackDropPoint(point.x(), point.y()));
                continue;
            }
            if (!accepts()) {
                Warn(IDS_VIEW_SATELLITE_LIMIT);
                break;
            }
        }
    } else if (const auto records = data.Get(recordFormat)) {
        // The engine's reader stops at the first record that does not read
        // whole; nothing beyond the payload is trusted.
        for (const auto& [id, style] : Group::ParseDragData(*records)) {
            if (!accepts()) {
                // Once per drop: the rest would only repeat it.
                Warn(IDS_VIEW_SATELLITE_LIMIT);
                break;
            }
            auto* object = objectOf(id);
            if (object && add(id, object, style.Get())) {
                view.HandOver().Target()->Post(addedMessage, id, 1);
                added = true;
            }
        }
    }
    return added;
}

} // namespace

bool ViewObjectHandler::AcceptsSatellites() const
{
    return view_.Capabilities().acceptsSatellites && BelowObjectLimit();
}

bool ViewObjectHandler::AcceptsBodies() const
{
    return view_.Capabilities().acceptsBodies && BelowObjectLimit();
}

bool ViewObjectHandler::BelowObjectLimit() const
{
    const std::size_t limit = view_.Capabilities().objectLimit;
    if (limit == 0)
        return true;
    std::lock_guard lock(view_.HandOver().Worker().GroupLock());
    ViewObjectGroups& groups = view_.Groups();
    return groups.Satellites().GetCount() + groups.Bodies().GetCount() < limit;
}

bool ViewObjectHandler::MovesDroppedSatelliteTab() const
{
    const ViewCapabilities& capabilities = view_.Capabilities();
    if (!capabilities.movesSatelliteTabs)
        return false;
    // Bodies have tabs of their own only in views that show bodies.
    std::lock_guard lock(view_.HandOver().Worker().GroupLock());
    ViewObjectGroups& groups = view_.Groups();
    const std::size_t bodies = capabilities.spiceBodies ? groups.Bodies().GetCount() : 0;
    return groups.Satellites().GetCount() + bodies > 1;
}

bool ViewObjectHandler::MovesDroppedObserverTab() const
{
    if (!view_.Capabilities().movesObserverTabs)
        return false;
    std::lock_guard lock(view_.HandOver().Worker().GroupLock());
    return view_.Groups().Observers().GetCount() > 1;
}

bool ViewObjectHandler::OnDropSatellites(const ClipboardData& data, const QPoint& point)
{
    SatelliteCatalog* catalog = CurrentViewServices().Satellites();
    bool added = false;
    {
        std::lock_guard lock(view_.HandOver().Worker().GroupLock());
        SatelliteInstanceGroup& group = view_.GetSatelliteGroup();
        added = DropTrackables(
            view_, group, data, point, ClipboardFormat::Satellite, ClipboardFormat::SatelliteInstance,
            UWM_SATELLITES_ADDED, &MakeSatelliteId,
            [catalog](uint32_t number) -> Satellite* {
                Satellite* satellite = nullptr;
                if (!catalog || !InIdRange(number) || !catalog->Lookup(number, satellite) || !satellite ||
                    satellite->IsDeleted())
                    return nullptr;
                return satellite;
            },
            [this] { return AcceptsSatellites(); },
            [&group](uint32_t number, Satellite* satellite, SatelliteInstance* style) {
                return style ? group.AddSatelliteWithStyle(number, satellite, style)
                             : group.AddSatellite(number, satellite);
            });
        if (added)
            AfterAdding(SatellitesPage());
    }
    if (added)
        view_.HandOver().Worker().RequestRecalc();
    return added;
}

bool ViewObjectHandler::OnDropSPICEBodies(const ClipboardData& data, const QPoint& point)
{
    SPICEBodyCatalog* catalog = CurrentViewServices().Bodies();
    bool added = false;
    {
        std::lock_guard lock(view_.HandOver().Worker().GroupLock());
        SPICEBodyInstanceGroup& group = view_.GetSPICEBodyGroup();
        added = DropTrackables(
            view_, group, data, point, ClipboardFormat::SpiceBody, ClipboardFormat::SpiceBodyInstance,
            UWM_SPICE_BODIES_ADDED, &MakeSPICEBodyId,
            [catalog](uint32_t key) -> SPICEBody* {
                if (!catalog || !InIdRange(key))
                    return nullptr;
                SPICEBody* body = catalog->Lookup(key);
                return body && !body->IsDeleted() ? body : nullptr;
            },
            [this] { return AcceptsBodies(); },
            [&group](uint32_t key, SPICEBody* body, SPICEBodyInstance* style) {
                return style ? group.AddBodyWithStyle(key, body, style) : group.AddBody(key, body);
            });
        if (added)
            AfterAdding(SatellitesPage());
    }
    if (added)
        view_.HandOver().Worker().RequestRecalc();
    return added;
}

bool ViewObjectHandler::OnDropObservers(const ClipboardData& data, const QPoint& point)
{
    ObserverRegistry& registry = CurrentViewServices().Observers();
    ObserverDatabase& database = registry.Database();
    bool added = false;
    {
        std::lock_guard lock(view_.HandOver().Worker().GroupLock());
        ObserverInstanceGroup& group = view_.GetObserverGroup();
        if (const auto text = data.Get(ClipboardFormat::Observer)) {
            const std::vector<uint32_t> ids = ParseIdentifierText(*text, 0);
            for (const uint32_t id : ids) {
                if (view_.Capabilities().acceptsObservers && InIdRange(id)) {
                    CSharedPtr<Observer> observer = database.LookupRef(id);
                    if (observer && !observer->IsDeleted() && group.AddObserver(id, observer.Get())) {
                        view_.HandOver().Target()->Post(UWM_OBSERVERS_ADDED, id, 1);
                        added = true;
                        continue;
                    }
                }
                if (added)
                    continue;
                CSharedPtr<ObserverInstance> shown;
                if (MovesDroppedObserverTab() && ids.size() == 1 && group.Lookup(shown, MakeObserverId(id))) {
                    view_.HandOver().Target()->Post(UWM_MOVE_OBSERVER_TAB, MakeObserverId(id),
                                                    PackDropPoint(point.x(), point.y()));
                    continue;
                }
                if (!view_.Capabilities().acceptsObservers) {
                    Warn(IDS_VIEW_OBSERVER_LIMIT);
                    break;
                }
            }
        } else if (const auto records = data.Get(ClipboardFormat::ObserverInstance)) {
            for (const auto& [id, style] : ObserverInstanceGroup::ParseDragData(*records)) {
                if (!view_.Capabilities().acceptsObservers) {
                    Warn(IDS_VIEW_OBSERVER_LIMIT);
                    break;
                }
                CSharedPtr<Observer> observer = database.LookupRef(id);
                if (!observer || observer->IsDeleted())
                    continue;
                CSharedPtr<ObserverInstance> templateInstance(new ObserverInstance());
                templateInstance->SetStyle(style);
                if (group.AddObserver(id, observer.Get(), templateInstance.Get())) {
                    view_.HandOver().Target()->Post(UWM_OBSERVERS_ADDED, id, 1);
                    added = true;
                }
            }
        } else if (data.Has(ClipboardFormat::ObserverDatabase)) {
            // Cities only take identifiers, so the search goes on from the
            // last one given instead of from 1 for every city.
            uint32_t firstFree = 1;
            for (const ObserverDatabaseEntry& city : GetObserverDatabaseEntriesFromData(data)) {
                if (!view_.Capabilities().acceptsObservers)
                    continue;
                const uint32_t id = database.FindFreeId(firstFree);
                firstFree = id;
                if (id == 0 || id > Observer::kMaxCreatedId)
                    break;
                constexpr double kRadians = std::numbers::pi / 180.0;
                const GeodeticPosition position(city.longitudeDeg * kRadians, city.latitudeDeg * kRadians,
                                                static_cast<double>(city.elevationM));
                CSharedPtr<Observer> observer = Observer::CreateShared(registry, id, city.name, position);
                if (observer && group.AddObserver(id, observer.Get())) {
                    view_.HandOver().Target()->Post(UWM_OBSERVERS_ADDED, id, 1);
                    added = true;
                }
            }
        }
        if (added)
            AfterAdding(ObserversPage());
    }
    if (added)
        view_.HandOver().Worker().RequestRecalc();
    return added;
}

// ---- The view's pages --------------------------------------------------------------------

namespace {

// Deletes the view's pages with the view: they are parentless while no
// sheet holds them, and a sheet gives them back when it goes.
class PageOwner final : public QObject {
public:
    static constexpr const char* kName = "skyvaneViewPages";
    explicit PageOwner(QObject* view) : QObject(view) { setObjectName(QLatin1String(kName)); }
    ~PageOwner() override
    {
        delete satellites.data();
        delete observers.data();
    }
    QPointer<ViewSatellitesPP> satellites;
    QPointer<ViewObserversPP> observers;
};

PageOwner& PagesOf(ViewBase& view)
{
    if (QObject* owner = view.findChild<QObject*>(QLatin1String(PageOwner::kName), Qt::FindDirectChildrenOnly))
        return *static_cast<PageOwner*>(owner);
    return *new PageOwner(&view);
}

} // namespace

ViewPropertyPage* ViewBase::GetSatellitesPage()
{
    PageOwner& owner = PagesOf(*this);
    if (!owner.satellites) {
        owner.satellites = new ViewSatellitesPP(this);
        owner.satellites->SetCaption(Text(IDS_PAGE_SATELLITES));
    }
    return owner.satellites;
}

ViewPropertyPage* ViewBase::GetObserversPage()
{
    PageOwner& owner = PagesOf(*this);
    if (!owner.observers) {
        owner.observers = new ViewObserversPP(this);
        owner.observers->SetCaption(Text(IDS_PAGE_OBSERVERS));
    }
    return owner.observers;
}

ViewSatellitesPP* ViewObjectHandler::SatellitesPage()
{
    return qobject_cast<ViewSatellitesPP*>(view_.GetSatellitesPage());
}

ViewObserversPP* ViewObjectHandler::ObserversPage()
{
    return qobject_cast<ViewObserversPP*>(view_.GetObserversPage());
}

void ViewObjectHandler::RemovePageRow(ObjectId id)
{
    if (IsTrackableId(id)) {
        if (ViewSatellitesPP* page = SatellitesPage())
            page->RemoveObjectRow(id);
    } else if (IsObserverId(id)) {
        if (ViewObserversPP* page = ObserversPage())
            page->RemoveObjectRow(id);
    }
}
