/*
 * Ties a computed result to the objects it came from by storing instances and names rather than
 * object pointers. A result takes both from a snapshot; later it can be resolved into a fresh
 * snapshot of what still exists, or drop what was deleted. Ids are stored without their sub-index,
 * so one id leads to both the instance and its name. The name table must be filled, then finished,
 * then searched.
 */
#include "views/tables/HeaderIntervalsResult.h"

namespace {

// An empty instance pointer does not count as removed here, though Drop takes such entries out
// too.
template <class List>
bool AnyRemoved(const List& list)
{
    return std::any_of(list.begin(), list.end(), [](const auto& e) { return e.second && e.second->IsDeleted(); });
}

// Takes out entries with no instance or a deleted one and adds their ids to removed; the rest keep
// their order.
template <class List>
void Drop(List& list, std::set<ObjectId>& removed)
{
    std::erase_if(list, [&](const auto& e) {
        if (e.second && !e.second->IsDeleted())
            return false;
        removed.insert(e.first);
        return true;
    });
}

template <class Entries, class List>
void Take(const Entries& entries, List& list)
{
    list.reserve(entries.size());
    for (const auto& entry : entries)
        list.emplace_back(ClearIdSubIndex(entry.id), entry.instance);
}

// An entry without an object adds no name, so it contributes nothing for Find.
template <class Entries>
void AddNames(const Entries& entries, ObjectNameTable& names)
{
    for (const auto& entry : entries)
        if (entry.object)
            names.Add(ClearIdSubIndex(entry.id), entry.object->GetName());
}

} // namespace

void ObjectNameTable::Reserve(size_t objects)
{
    ids_.reserve(objects);
    ends_.reserve(objects);
    // Most catalogue names fit in this; a longer list grows the text a few times.
    text_.reserve(objects * 16);
}

// Must follow the last Add. An empty order_ means ids_ is sorted as it stands; otherwise order_
// lists the positions by rising id: ids 5, 2, 9 give 1, 0, 2. The stable sort keeps equal ids in
// the order they were added, so Find picks the first of them.
void ObjectNameTable::Finish()
{
    order_.clear();
    if (std::is_sorted(ids_.begin(), ids_.end()))
        return;
    order_.resize(ids_.size());
    for (uint32_t i = 0; i < order_.size(); ++i)
        order_[i] = i;
    std::stable_sort(order_.begin(), order_.end(), [this](uint32_t a, uint32_t b) { return ids_[a] < ids_[b]; });
}

std::string_view ObjectNameTable::Find(ObjectId id, bool* found) const
{
    // The size stands for not found, as no valid index reaches it.
    size_t index = ids_.size();
    if (order_.empty()) {
        const auto at = std::lower_bound(ids_.begin(), ids_.end(), id);
        if (at != ids_.end() && *at == id)
            index = static_cast<size_t>(at - ids_.begin());
    } else {
        const auto at = std::lower_bound(order_.begin(), order_.end(), id,
                                         [this](uint32_t i, ObjectId wanted) { return ids_[i] < wanted; });
        if (at != order_.end() && ids_[*at] == id)
            index = *at;
    }
    // found tells an unknown id from an object whose name is empty, since the returned text is
    // empty for both.
    if (found)
        *found = index < ids_.size();
    return index < ids_.size() ? At(index) : std::string_view();
}

std::shared_ptr<const ObjectNameTable> ObjectNamesOf(const ViewObjectSnapshot& snapshot)
{
    auto table = std::make_shared<ObjectNameTable>();
    table->Reserve(snapshot.satellites.size() + snapshot.bodies.size() + snapshot.observers.size());
    AddNames(snapshot.satellites, *table);
    AddNames(snapshot.bodies, *table);
    AddNames(snapshot.observers, *table);
    table->Finish();
    return table;
}

// Names handed in spare building a table and must belong to the same snapshot. Entries are
// appended, so the lists should be empty beforehand.
void HeaderIntervalsResultBase::TakeInstances(const ViewObjectSnapshot& snapshot,
                                              std::shared_ptr<const ObjectNameTable> snapshotNames)
{
    Take(snapshot.satellites, satellites);
    Take(snapshot.bodies, bodies);
    Take(snapshot.observers, observers);
    names = snapshotNames ? std::move(snapshotNames) : ObjectNamesOf(snapshot);
}

// Asks each instance anew for its object, since it may have gone after the computation. Entries
// without a live instance or an object are left out, so the snapshot can be shorter than the
// lists.
ViewObjectSnapshot HeaderIntervalsResultBase::Resolve() const
{
    ViewObjectSnapshot snapshot;
    for (const auto& [id, instance] : satellites)
        if (instance && !instance->IsDeleted())
            if (Satellite* satellite = instance->GetSatellite())
                snapshot.satellites.push_back({id, instance, satellite});
    for (const auto& [id, instance] : bodies)
        if (instance && !instance->IsDeleted())
            if (SPICEBody* body = instance->PeekBody())
                snapshot.bodies.push_back({id, instance, body});
    for (const auto& [id, instance] : observers)
        if (instance && !instance->IsDeleted())
            if (Observer* observer = instance->PeekObserver())
                snapshot.observers.push_back({id, instance, observer});
    return snapshot;
}

bool HeaderIntervalsResultBase::HasRemoved() const
{
    return AnyRemoved(satellites) || AnyRemoved(bodies) || AnyRemoved(observers);
}

// An id dropped more than once is reported once, as the result is a set. The name table is left as
// it is.
std::set<ObjectId> HeaderIntervalsResultBase::DropRemoved()
{
    std::set<ObjectId> removed;
    Drop(satellites, removed);
    Drop(bodies, removed);
    Drop(observers, removed);
    return removed;
}
