#include "views/tables/HeaderIntervalsResult.h"

namespace {

template <class List>
bool AnyRemoved(const List& list)
{
    return std::any_of(list.begin(), list.end(), [](const auto& e) { return e.second && e.second->IsDeleted(); });
}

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

} // namespace

void HeaderIntervalsResultBase::TakeInstances(const ViewObjectSnapshot& snapshot)
{
    for (const auto& entry : snapshot.satellites) {
        satellites.emplace_back(ClearIdSubIndex(entry.id), entry.instance);
        if (entry.object)
            names[ClearIdSubIndex(entry.id)] = entry.object->GetName();
    }
    for (const auto& entry : snapshot.bodies) {
        bodies.emplace_back(ClearIdSubIndex(entry.id), entry.instance);
        if (entry.object)
            names[ClearIdSubIndex(entry.id)] = entry.object->GetName();
    }
    for (const auto& entry : snapshot.observers) {
        observers.emplace_back(ClearIdSubIndex(entry.id), entry.instance);
        if (entry.object)
            names[ClearIdSubIndex(entry.id)] = entry.object->GetName();
    }
}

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

std::set<ObjectId> HeaderIntervalsResultBase::DropRemoved()
{
    std::set<ObjectId> removed;
    Drop(satellites, removed);
    Drop(bodies, removed);
    Drop(observers, removed);
    return removed;
}
