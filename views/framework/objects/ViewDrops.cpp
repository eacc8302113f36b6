/*
 * Turns drags and drops on a view or on a sheet's tab bar into new instances in the view's groups.
 * Event filters answer a drag from the offered formats alone; a drop decodes the payload and ends
 * in one of the view's OnDrop slots, which DropData reaches as well. Satellites and bodies share
 * one template that adds in batches, the first at once if no earlier drop is waiting and the rest
 * from a timer queue, while observers are added in one pass. The groups are changed under the
 * worker's group lock, notices are posted to the hand-over target, and the recalculation is
 * requested after the lock is released. The list pages that a drop refreshes are created on first
 * request and belong to a child object of the view.
 */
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
#include <QTimer>

#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <numbers>

namespace {

// A drag is judged by these formats alone, so a new droppable format has to be listed here too, or
// data offering nothing else is refused before it can be dropped.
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
    // The payloads stay empty: the result answers Has, which is what the drag tests use, but must
    // not be parsed.
    for (const ClipboardFormat format : kAllFormats)
        if (mime->hasFormat(MimeTypeOf(format)))
            data.Put(format, {});
    return data;
}

void Warn(int stringId)
{
    ReportWarning(LoadStringText(stringId));
}

// Both ends count: 0 is refused, 1 and kMaxClipboardId pass, kMaxClipboardId + 1 is refused.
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

// These are the three formats OnDropObservers reads; a format added there belongs here too, or its
// drops never reach the slot.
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
    // The filter leaves the earlier widget first, so one target serves one widget at a time. A
    // null widget returned above and left the earlier registration in place.
    Revoke();
    widget_ = widget;
    widget->setAcceptDrops(true);
    widget->installEventFilter(this);
    return true;
}

void ViewDropTarget::Revoke()
{
    // The pointer clears itself when the widget is destroyed, so a late Revoke touches nothing.
    if (widget_) {
        widget_->removeEventFilter(this);
        widget_->setAcceptDrops(false);
    }
    widget_ = nullptr;
}

void ViewDropTarget::RefreshFromOwner()
{
    // A target that does not follow its owner keeps the flags given through its setters.
    if (!followsOwner_ || !owner_)
        return;
    const ViewCapabilities& capabilities = owner_->Capabilities();
    acceptSatellites_ = capabilities.acceptsSatellites;
    // The observers page decides here, not acceptsObservers: a view that takes no further
    // observers still gets the drop, and OnDropObservers then moves a tab or warns.
    acceptObservers_ = capabilities.observersPage;
    acceptBodies_ = capabilities.spiceBodies;
}

// One accepted kind is enough, even if the data also holds kinds this target does not take.
Qt::DropAction ViewDropTarget::DragAnswer(const ClipboardData& data) const
{
    if ((acceptSatellites_ && HoldsSatelliteData(data)) || (acceptObservers_ && HoldsObserverData(data)) ||
        (acceptBodies_ && HoldsSPICEBodyData(data)))
        return Qt::CopyAction;
    return Qt::IgnoreAction;
}

bool ViewDropTarget::OnDrop(const ClipboardData& data, const QPoint& point)
{
    // The flags are read again because a drop may come without a drag before it, as DropData does.
    RefreshFromOwner();
    ViewBase* owner = owner_;
    if (!owner)
        return false;
    bool handled = false;
    // Handled means handed over: the slot's own result is not used, so a drop that added nothing
    // still counts as taken.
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

// Returning true ends the event here, so the widget's own drag handlers do not see the drags and
// drops of the registered widget.
bool ViewDropTarget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != widget_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    // The answer is worked out anew at each move, since a following target's owner may have
    // changed its capabilities during the drag.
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
        // The slots expect the view's coordinates, while the event gives the widget's. With a list
        // at global (300, 200) and the view at (100, 50), point (10, 20) becomes global (310, 220)
        // and then (210, 170) in the view.
        if (owner_ && widget_ != owner_.data())
            point = owner_->mapFromGlobal(widget_->mapToGlobal(point));
        // Qt sends no DragLeave after a drop, so the view is told here that the drag is over,
        // before the slots change its objects.
        if (owner_)
            owner_->OnDragLeaveView();
        // The payloads are decoded here for the first time; the moves before looked at the formats
        // alone.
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
    // The earlier tab bar loses the filter, so its events no longer meet tab indexes that belong
    // to the new one.
    if (tabBar_)
        tabBar_->removeEventFilter(this);
    tabBar_ = tabBar;
    satellitesTab_ = satellitesTab;
    observersTab_ = observersTab;
    tabBar->setAcceptDrops(true);
    tabBar->installEventFilter(this);
    return true;
}

// The flags are read once, here; unlike a following ViewDropTarget, a later change of the view's
// capabilities shows after another AttachView or a setter call. A null view turns both off.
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
    // The range check makes an index of -1, or one past the bar's present tabs, simply miss.
    const auto over = [&](int tab) { return tab >= 0 && tab < tabBar_->count() && tabBar_->tabRect(tab).contains(point); };
    // Satellite data counts only over the satellites tab, whatever else it holds.
    if (HoldsSatelliteData(data))
        return acceptSatellites_ && over(satellitesTab_) ? satellitesTab_ : -1;
    // Reached when there is no satellite data, so a mix of both kinds over the observers tab is
    // refused.
    if (HoldsObserverData(data))
        return acceptObservers_ && over(observersTab_) ? observersTab_ : -1;
    // Data that holds bodies alone ends here: the tab bar has no place for them.
    return -1;
}

bool SheetDropTarget::OnDrop(const ClipboardData& data, const QPoint& point)
{
    // The tab is worked out again from the drop's own point, so the drop does not depend on what
    // the last move answered.
    const int tab = TargetTab(data, point);
    if (tab < 0 || !view_)
        return false;
    if (tab == satellitesTab_)
        view_->Objects().OnDropSatellites(data, point);
    else
        view_->Objects().OnDropObservers(data, point);
    // The tab comes to the front even if the slot added nothing, and after the slot has run, so
    // the page shows the new state.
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
        // The answer depends on the point as well as the data, so it can change from one tab to
        // the next within a drag.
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
    // Made on the first request as a child of the view. Until then the view itself has no filter
    // for drags, and a DropData call is enough to create it.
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
    // The list is rebuilt once for the whole drop rather than for each object added.
    if (page)
        page->RefreshList();
    CurrentViewServices().SetModified();
}

// A drop adds at most this many objects per event-loop turn, and fewer when
// a batch takes longer than kDropBatchTime: 30,000 new instances in one go
// would hold the window for seconds.
constexpr size_t kDropBatch = 500;
// The clock is read at multiples of 32 added objects, so a batch of slow objects can run past this
// time.
constexpr auto kDropBatchTime = std::chrono::milliseconds(20);

// The drops of one view still adding, in the order dropped, a batch per
// event-loop turn. A child of the view, so it goes with the view; a view
// that is closing (its worker told to stop) takes nothing more.
class DropQueue final : public QObject {
public:
    // Adds the next batch; false once its drop is done.
    using Step = std::function<bool()>;

    // The class has no Q_OBJECT, so the search by type matches any QObject and the name is what
    // picks out the queue. It creates nothing, which lets RunDrop ask without leaving a queue
    // behind.
    static DropQueue* Find(ViewBase& view)
    {
        return view.findChild<DropQueue*>(QLatin1String(kName), Qt::FindDirectChildrenOnly);
    }
    static DropQueue& Of(ViewBase& view)
    {
        if (DropQueue* queue = Find(view))
            return *queue;
        // The view is the parent and deletes the queue, so the bare new has an owner.
        return *new DropQueue(view);
    }

    bool IsIdle() const { return steps_.empty(); }
    void Append(Step step)
    {
        steps_.push_back(std::move(step));
        // A running timer is left alone; it will reach the new step after those in front of it.
        if (!timer_.isActive())
            timer_.start();
    }

private:
    static constexpr const char* kName = "skyvaneDropQueue";

    explicit DropQueue(ViewBase& view) : QObject(&view), view_(view)
    {
        setObjectName(QLatin1String(kName));
        // A timer rather than a posted call: input, sockets and other
        // timers get their turn between two batches.
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, &DropQueue::RunOne);
    }

    void RunOne()
    {
        // Waiting steps are dropped with what they hold, and the timer is not started again.
        if (view_.HandOver().Worker().StopRequested()) {
            steps_.clear();
            return;
        }
        if (steps_.empty())
            return;
        // The step may drop more (a slot it calls): it is moved out first.
        Step step = std::move(steps_.front());
        steps_.pop_front();
        // An unfinished step returns to the front, ahead of what was appended while it ran, so
        // each drop is completed before the next one begins.
        if (step())
            steps_.push_front(std::move(step));
        // The timer is single-shot, so it has to be started again for each further batch.
        if (!steps_.empty())
            timer_.start();
    }

    ViewBase& view_;
    std::deque<Step> steps_;
    QTimer timer_;
};

// One drop of satellites or bodies: ids as text before instance records,
// the view's limit, a single object already shown moving its tab. The
// objects are looked up in the catalogue when their batch comes, so one
// deleted meanwhile is left out. Each batch that adds something posts one
// added notice (ViewObjectMessages.h), marks the document modified and wakes
// the worker; the list page is refreshed when the drop is done.
template <class Group, class Style>
class TrackableDrop {
public:
    // What differs between satellites and bodies. The constants below fill the members by
    // position, so the order here and there must match.
    struct Kind {
        Group& (ViewBase::*group)();
        ClipboardFormat textFormat;
        ClipboardFormat recordFormat;
        uint32_t addedMessage;
        ObjectId (*makeId)(uint32_t);
        // The catalogue's live object of an id in range, or null.
        TrackableObject* (*objectOf)(uint32_t id);
        // Whether one more fits.
        bool (ViewObjectHandler::*accepts)() const;
        // Adds with the default or the record's style (null).
        bool (*add)(Group& group, uint32_t id, TrackableObject* object, Style* style);
    };

    TrackableDrop(ViewBase& view, const Kind& kind, const ClipboardData& data, const QPoint& point)
        : view_(view), kind_(kind), point_(point)
    {
        // Text wins: if the data holds both formats, the records are not read and the objects get
        // their default style.
        if (const auto text = data.Get(kind.textFormat)) {
            fromText_ = true;
            ids_ = ParseIdentifierText(*text, 1);
        } else if (const auto bytes = data.Get(kind.recordFormat)) {
            // The engine's reader stops at the first record that does not
            // read whole; nothing beyond the payload is trusted.
            records_ = Group::ParseDragData(*bytes);
        }
    }

    // Measures against the list the constructor filled. Empty or unreadable data leaves both lists
    // empty, so the drop is done before it starts.
    bool Done() const { return next_ >= (fromText_ ? ids_.size() : records_.size()); }
    bool AddedAny() const { return addedAny_; }

    // Adds the next batch; true while more remains.
    bool Batch()
    {
        AddedNumbers added;
        bool addedNow = false;
        {
            // One hold of the lock covers the whole batch, its notice included; between batches
            // others can get at the groups.
            std::lock_guard lock(view_.HandOver().Worker().GroupLock());
            Group& group = (view_.*kind_.group)();
            const auto start = std::chrono::steady_clock::now();
            // Stops at 500 added, or at 32, 64, 96 and so on once 20 ms have passed. Without the
            // test for empty, a batch that had added nothing could stop on time, since 0 is a
            // multiple of 32 too. 30,000 new objects need at least 60 batches.
            const auto full = [&] {
                return added.size() >= kDropBatch ||
                       (!added.empty() && added.size() % 32 == 0 &&
                        std::chrono::steady_clock::now() - start >= kDropBatchTime);
            };
            while (!Done() && !full()) {
                if (fromText_)
                    NextFromText(group, added);
                else
                    NextRecord(group, added);
            }
            if (!added.empty()) {
                addedNow = addedAny_ = true;
                // The first number and the count are taken before the list is moved into the
                // payload, which leaves it unspecified. Numbers 7, 9 and 12 go out as 7, 3 and the
                // list.
                const uint32_t first = added.front();
                const auto count = static_cast<LParam>(added.size());
                view_.HandOver().Target()->Post(kind_.addedMessage, first, count,
                                                MessagePayload::Of(std::move(added)));
                CurrentViewServices().SetModified();
            }
            // Looks at the whole drop, not this batch: the last batch may add nothing after
            // earlier ones did, and the list still has to be refreshed.
            if (Done() && addedAny_)
                AfterAdding(view_.Objects().SatellitesPage());
        }
        // Outside the lock's block, so the worker is not woken just to wait for this thread to let
        // go of the groups.
        if (addedNow || (Done() && addedAny_))
            view_.HandOver().Worker().RequestRecalc();
        return !Done();
    }

private:
    bool Accepts() const { return (view_.Objects().*kind_.accepts)(); }

    void NextFromText(Group& group, AddedNumbers& added)
    {
        // The position moves on before any of the returns below, so an id that is skipped cannot
        // hold up the loop.
        const uint32_t id = ids_[next_++];
        TrackableObject* object = kind_.objectOf(id);
        if (!object)
            return;
        if (Accepts() && kind_.add(group, id, object, nullptr)) {
            added.push_back(id);
            return;
        }
        // Tested before the limit, so dropping an object already shown onto a full view moves its
        // tab instead of warning. The size is that of the whole drop: the last id of a longer list
        // moves nothing.
        if (ids_.size() == 1 && view_.Objects().MovesDroppedSatelliteTab() && group.Lookup(kind_.makeId(id))) {
            view_.HandOver().Target()->Post(UWM_MOVE_OBJECT_TAB, kind_.makeId(id), PackDropPoint(point_.x(), point_.y()));
            return;
        }
        // Asked again to tell why the add did not happen. With room left, the id was probably
        // shown already and is passed over; a full view warns once and skips the rest.
        if (!Accepts()) {
            Warn(IDS_VIEW_SATELLITE_LIMIT);
            next_ = ids_.size();
        }
    }

    void NextRecord(Group& group, AddedNumbers& added)
    {
        auto& [id, style] = records_[next_++];
        // Records have no tab to move, so the limit comes first here, ahead of the catalogue
        // lookup.
        if (!Accepts()) {
            // Once per drop: the rest would only repeat it.
            Warn(IDS_VIEW_SATELLITE_LIMIT);
            next_ = records_.size();
            return;
        }
        TrackableObject* object = kind_.objectOf(id);
        if (object && kind_.add(group, id, object, style.Get()))
            added.push_back(id);
    }

    ViewBase& view_;
    // A reference, so the Kind has to outlive a drop that may run over many turns; the two in use
    // are constants of this file.
    const Kind& kind_;
    QPoint point_;
    bool fromText_ = false;
    std::vector<uint32_t> ids_;
    std::vector<std::pair<uint32_t, CSharedPtr<Style>>> records_;
    size_t next_ = 0;
    bool addedAny_ = false;
};

// Runs a drop: its first batch at once when no earlier drop of the view is
// still adding, the rest on later turns behind those. True when something
// was added now or is to come.
template <class Drop>
bool RunDrop(ViewBase& view, std::shared_ptr<Drop> drop)
{
    // False when there is nothing to add. A drop that has to wait answers true before it is known
    // whether its objects can be added.
    if (drop->Done())
        return false;
    DropQueue* queue = DropQueue::Find(view);
    // An earlier drop still waiting keeps this one from starting, so objects arrive in the order
    // they were dropped.
    if (!queue || queue->IsIdle()) {
        if (!drop->Batch())
            return drop->AddedAny();
    }
    // The step shares ownership of the drop, which keeps its lists and position alive between
    // turns after the caller has returned.
    DropQueue::Of(view).Append([drop] { return drop->Batch(); });
    return true;
}

using SatelliteDrop = TrackableDrop<SatelliteInstanceGroup, SatelliteInstance>;
using BodyDrop = TrackableDrop<SPICEBodyInstanceGroup, SPICEBodyInstance>;

const SatelliteDrop::Kind kSatelliteDrop{
    &ViewBase::GetSatelliteGroup,
    ClipboardFormat::Satellite,
    ClipboardFormat::SatelliteInstance,
    UWM_SATELLITES_ADDED,
    &MakeSatelliteId,
    [](uint32_t number) -> TrackableObject* {
        SatelliteCatalog* catalog = CurrentViewServices().Satellites();
        Satellite* satellite = nullptr;
        // The range is checked before the catalogue is asked, so a number from foreign text, such
        // as 0, never gets that far.
        if (!catalog || !InIdRange(number) || !catalog->Lookup(number, satellite) || !satellite ||
            satellite->IsDeleted())
            return nullptr;
        return satellite;
    },
    &ViewObjectHandler::AcceptsSatellites,
    [](SatelliteInstanceGroup& group, uint32_t number, TrackableObject* object, SatelliteInstance* style) {
        // The cast holds because the object comes from the lookup just above, which returns a
        // Satellite or null.
        auto* satellite = static_cast<Satellite*>(object);
        return style ? group.AddSatelliteWithStyle(number, satellite, style) : group.AddSatellite(number, satellite);
    },
};

const BodyDrop::Kind kBodyDrop{
    &ViewBase::GetSPICEBodyGroup,
    ClipboardFormat::SpiceBody,
    ClipboardFormat::SpiceBodyInstance,
    UWM_SPICE_BODIES_ADDED,
    &MakeSPICEBodyId,
    [](uint32_t key) -> TrackableObject* {
        SPICEBodyCatalog* catalog = CurrentViewServices().Bodies();
        if (!catalog || !InIdRange(key))
            return nullptr;
        SPICEBody* body = catalog->Lookup(key);
        // A deleted body counts as missing, as a deleted satellite does, and its id is passed over
        // without a warning.
        return body && !body->IsDeleted() ? body : nullptr;
    },
    &ViewObjectHandler::AcceptsBodies,
    [](SPICEBodyInstanceGroup& group, uint32_t key, TrackableObject* object, SPICEBodyInstance* style) {
        auto* body = static_cast<SPICEBody*>(object);
        // A null style comes from the text path and means the default look; a record passes its
        // own.
        return style ? group.AddBodyWithStyle(key, body, style) : group.AddBody(key, body);
    },
};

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
    // A limit of 0 means no limit. Satellites and bodies share the count: with a limit of 10, 6
    // satellites and 3 bodies leave room for one more, and at 10 in total both kinds are refused.
    const std::size_t limit = view_.Capabilities().objectLimit;
    if (limit == 0)
        return true;
    // A running batch already holds this lock when it asks for room, so the mutex has to allow the
    // same thread to lock it again.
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
    // A lone tab has nowhere to move. One satellite and one body make 2 in a view that shows
    // bodies, so the tab moves; elsewhere they count as 1 and it stays.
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
    // The constructor parses the data into lists of its own, so the caller's payload may go before
    // the later batches run.
    return RunDrop(view_, std::make_shared<SatelliteDrop>(view_, kSatelliteDrop, data, point));
}

bool ViewObjectHandler::OnDropSPICEBodies(const ClipboardData& data, const QPoint& point)
{
    return RunDrop(view_, std::make_shared<BodyDrop>(view_, kBodyDrop, data, point));
}

// Adds everything within one hold of the lock. Identifier text goes before instance records and
// those before database entries; the first format present is the one used.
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
                // The capability is read again for each id, so a view that becomes full midway
                // stops taking more.
                if (view_.Capabilities().acceptsObservers && InIdRange(id)) {
                    CSharedPtr<Observer> observer = database.LookupRef(id);
                    if (observer && !observer->IsDeleted() && group.AddObserver(id, observer.Get())) {
                        view_.HandOver().Target()->Post(UWM_OBSERVERS_ADDED, id, 1);
                        added = true;
                        continue;
                    }
                }
                // Once something was added, an id that fails is passed over silently. With room
                // for one observer and the ids 3 and 8, 3 is added and 8 brings no warning.
                if (added)
                    continue;
                CSharedPtr<ObserverInstance> shown;
                // As with satellites, a single observer already shown moves its tab, and this
                // comes before the limit's warning.
                if (MovesDroppedObserverTab() && ids.size() == 1 && group.Lookup(shown, MakeObserverId(id))) {
                    view_.HandOver().Target()->Post(UWM_MOVE_OBSERVER_TAB, MakeObserverId(id),
                                                    PackDropPoint(point.x(), point.y()));
                    continue;
                }
                // Reached with nothing added so far. A view that could take more goes on to the
                // next id, so one unknown number does not spoil the list.
                if (!view_.Capabilities().acceptsObservers) {
                    Warn(IDS_VIEW_OBSERVER_LIMIT);
                    break;
                }
            }
        } else if (const auto records = data.Get(ClipboardFormat::ObserverInstance)) {
            for (const auto& [id, style] : ObserverInstanceGroup::ParseDragData(*records)) {
                // Unlike the text above, a view that fills up midway warns here even though
                // earlier records were added.
                if (!view_.Capabilities().acceptsObservers) {
                    Warn(IDS_VIEW_OBSERVER_LIMIT);
                    break;
                }
                CSharedPtr<Observer> observer = database.LookupRef(id);
                if (!observer || observer->IsDeleted())
                    continue;
                // A temporary instance carries the record's style to the group; it lasts until the
                // end of this turn of the loop.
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
                // The next search starts at the id just given: with 1 to 3 taken, the first city
                // gets 4 and the second search begins at 4. If creating the observer failed, that
                // id can still be used.
                firstFree = id;
                // With no usable id left, the remaining cities are skipped, while those already
                // added stay.
                if (id == 0 || id > Observer::kMaxCreatedId)
                    break;
                constexpr double kRadians = std::numbers::pi / 180.0;
                // The position takes radians, longitude first: 180 degrees become about 3.1416 and
                // 45 degrees about 0.7854. The elevation is passed on in metres.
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
    // Requested once for the whole drop and after the lock has been released.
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
        // The pointers clear themselves when a page is deleted elsewhere, and deleting null does
        // nothing, so no page is deleted twice.
        delete satellites.data();
        delete observers.data();
    }
    QPointer<ViewSatellitesPP> satellites;
    QPointer<ViewObserversPP> observers;
};

PageOwner& PagesOf(ViewBase& view)
{
    // The name alone identifies the owner before the static_cast, so no other direct child of the
    // view may carry it.
    if (QObject* owner = view.findChild<QObject*>(QLatin1String(PageOwner::kName), Qt::FindDirectChildrenOnly))
        return *static_cast<PageOwner*>(owner);
    return *new PageOwner(&view);
}

} // namespace

ViewPropertyPage* ViewBase::GetSatellitesPage()
{
    PageOwner& owner = PagesOf(*this);
    // Also true when the earlier page has been deleted, in which case a fresh one is made.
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
    // Asking creates the page if there is none. The cast gives null for a page of another class,
    // which is why callers test the pointer.
    return qobject_cast<ViewSatellitesPP*>(view_.GetSatellitesPage());
}

ViewObserversPP* ViewObjectHandler::ObserversPage()
{
    return qobject_cast<ViewObserversPP*>(view_.GetObserversPage());
}

void ViewObjectHandler::RemovePageRow(ObjectId id)
{
    // Trackable ids belong to the satellites page, which drops of bodies refresh too. Ids that are
    // neither trackable nor observers are ignored.
    if (IsTrackableId(id)) {
        if (ViewSatellitesPP* page = SatellitesPage())
            page->RemoveObjectRow(id);
    } else if (IsObserverId(id)) {
        if (ViewObserversPP* page = ObserversPage())
            page->RemoveObjectRow(id);
    }
}
