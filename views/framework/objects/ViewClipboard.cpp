// The clipboard side of a view's object handling: one object, all satellites
// and bodies, all observers, a satellite's number as text, and Paste.

#include "ui/ClipboardMime.h"
#include "model/core/ClipboardBytes.h"
#include "model/objects/SatelliteCatalog.h"
#include "views/framework/ViewBase.h"
#include "views/framework/ViewServices.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <string>

namespace {

// The index and the instance's record, under the format.
template <class Instance>
bool PutRecord(ClipboardData& data, ClipboardFormat format, uint32_t index, const Instance& instance)
{
    // An unregistered format is refused before any bytes are built, so data stays as it was.
    if (!data.IsRegistered(format))
        return false;
    std::vector<uint8_t> bytes;
    ByteWriter(bytes).PutUInt32(index);
    // The instance writes into a local buffer behind the index, so a write that fails halfway
    // leaves nothing in data.
    if (!instance.WriteToStream(bytes))
        return false;
    return data.Put(format, std::move(bytes));
}

bool SetClipboard(const ClipboardData& data)
{
    // Nothing to copy means the clipboard is left alone, and what the user had there survives.
    if (data.IsEmpty())
        return false;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // The clipboard takes ownership of the QMimeData, hence release(); a unique_ptr still holding
    // it would delete it a second time.
    clipboard->setMimeData(ToMimeData(data).release());
    return true;
}

} // namespace

// Offers the object's number as text, without needing a view or its lock. Null for the two "no
// object" ids and for an id that is no satellite, body or observer.
std::unique_ptr<QMimeData> ObjectPayload(ObjectId id)
{
    if (id == 0 || id == kNoObjectId)
        return nullptr;
    ClipboardData data;
    if (!PutObjectTextsOnDataSource(data, {id}))
        return nullptr;
    return ToMimeData(data);
}

bool PutObjectTextsOnDataSource(ClipboardData& data, const std::set<ObjectId>& ids)
{
    std::string satellites;
    std::string bodies;
    std::string observers;
    // The comma goes in front of each number but the first: indexes 5 and 12 give "5" and then
    // "5,12".
    auto append = [](std::string& text, ObjectId id) {
        if (!text.empty())
            text += ',';
        text += std::to_string(GetIdIndex(id));
    };
    for (ObjectId id : ids) {
        if (IsSatelliteId(id))
            append(satellites, id);
        else if (IsSPICEBodyId(id))
            append(bodies, id);
        else if (IsObserverId(id))
            append(observers, id);
    }
    bool put = false;
    if (!satellites.empty())
        put = PutSatelliteTextOnDataSource(data, satellites) || put;
    // The call stands left of || so that it is made even when satellites were already put; the
    // other way round, the bodies would be skipped.
    if (!bodies.empty())
        put = PutSpiceBodyTextOnDataSource(data, bodies) || put;
    if (!observers.empty())
        put = PutObserverTextOnDataSource(data, observers) || put;
    return put;
}

bool ViewObjectHandler::PutObjectOnDataSource(ClipboardData& data, ObjectId objectId)
{
    // Without its sub-index the id names the object itself, which the group lookups and the index
    // below work with.
    const ObjectId id = ClearIdSubIndex(objectId);
    const uint32_t index = GetIdIndex(id);
    std::lock_guard lock(view_.HandOver().Worker().GroupLock());
    if (IsSatelliteId(id)) {
        if (CSharedPtr<SatelliteInstance> instance = view_.GetSatelliteGroup().Lookup(id))
            return PutRecord(data, ClipboardFormat::SatelliteInstance, index, *instance);
        // A satellite the view does not show can still be copied, as its bare number, if the
        // catalogue has it undeleted. Bodies and observers have no such fallback.
        Satellite* satellite = nullptr;
        if (SatelliteCatalog* catalog = CurrentViewServices().Satellites();
            catalog && catalog->Lookup(index, satellite) && satellite && !satellite->IsDeleted())
            return PutSatelliteTextOnDataSource(data, std::to_string(index));
        return false;
    }
    if (IsSPICEBodyId(id)) {
        if (CSharedPtr<SPICEBodyInstance> instance = view_.GetSPICEBodyGroup().Lookup(id))
            return PutRecord(data, ClipboardFormat::SpiceBodyInstance, index,
                             static_cast<const TrackableObjectInstance&>(*instance));
        return false;
    }
    if (IsObserverId(id)) {
        CSharedPtr<ObserverInstance> instance;
        if (view_.GetObserverGroup().Lookup(instance, id) && instance)
            return PutRecord(data, ClipboardFormat::ObserverInstance, index, *instance);
        return false;
    }
    return false;
}

bool ViewObjectHandler::CopyObjectToClipboard(ObjectId id)
{
    ClipboardData data;
    // The clipboard is replaced when the object could be put, and not otherwise.
    return PutObjectOnDataSource(data, id) && SetClipboard(data);
}

bool ViewObjectHandler::CopySatellitesToClipboard()
{
    ClipboardData data;
    {
        // The inner block ends the lock before SetClipboard runs, so the clipboard call does not
        // hold up the group's other users.
        std::lock_guard lock(view_.HandOver().Worker().GroupLock());
        // Both groups are asked before the test; joining the calls with || would leave out the
        // bodies whenever there are satellites.
        const bool satellites = view_.GetSatelliteGroup().PutOnDataSource(data);
        const bool bodies = view_.GetSPICEBodyGroup().PutOnDataSource(data);
        if (!satellites && !bodies)
            return false;
    }
    return SetClipboard(data);
}

bool ViewObjectHandler::CopyObserversToClipboard()
{
    ClipboardData data;
    {
        std::lock_guard lock(view_.HandOver().Worker().GroupLock());
        if (!PutObserverInstancesOnDataSource(data, view_.GetObserverGroup()))
            return false;
    }
    return SetClipboard(data);
}

bool ViewObjectHandler::PasteFromClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    // A paste takes the same path as a drop, at point (0, 0), so the same limits and warnings
    // apply.
    return view_.DropData(FromMimeData(clipboard->mimeData()), QPoint(0, 0));
}
