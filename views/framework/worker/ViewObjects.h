#pragma once
// The three object groups of a view and the snapshot a worker computes from:
// counted references to each instance and holds on its object, in group order
// (satellites, then SPICE bodies, then observers, each by key). A hold keeps
// the object alive without counting as one of its users, so the list bars'
// usage and their notifications do not move with every recalculation. Taken
// under the view's group lock; used outside it. Qt-free.

#include "model/bodies/SPICEBody.h"
#include "model/core/ObjectId.h"
#include "model/core/SmartPtr.h"
#include "model/instances/SPICEBodyInstance.h"
#include "model/instances/SatelliteInstanceGroup.h"
#include "model/objects/Satellite.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverInstance.h"

#include <memory>
#include <vector>

class ObserverRegistry;

struct ViewObjectSnapshot {
    template <class Instance, class Object>
    struct Entry {
        ObjectId id = kNoObjectId;
        CSharedPtr<Instance> instance;
        CHeldPtr<Object> object;
    };
    std::vector<Entry<SatelliteInstance, Satellite>> satellites;
    std::vector<Entry<SPICEBodyInstance, SPICEBody>> bodies;
    std::vector<Entry<ObserverInstance, Observer>> observers;

    size_t Size() const { return satellites.size() + bodies.size() + observers.size(); }
};

// The entry of the id in one group of a snapshot, or null.
template <class Entries>
const typename Entries::value_type* FindSnapshotEntry(const Entries& entries, ObjectId id)
{
    for (const auto& entry : entries)
        if (entry.id == id)
            return &entry;
    return nullptr;
}

class ViewObjectGroups {
public:
    ViewObjectGroups(ObserverRegistry& observers, SPICEBodyCatalog* bodies);
    // Marks every instance deleted; the satellites of a large view are freed
    // on the reclaimer's thread (Reclaimer.h), the rest here.
    ~ViewObjectGroups();

    SatelliteInstanceGroup& Satellites() { return *satellites_; }
    SPICEBodyInstanceGroup& Bodies() { return *bodies_; }
    ObserverInstanceGroup& Observers() { return *observers_; }
    const SatelliteInstanceGroup& Satellites() const { return *satellites_; }
    const SPICEBodyInstanceGroup& Bodies() const { return *bodies_; }
    const ObserverInstanceGroup& Observers() const { return *observers_; }

    // The caller holds the view's group lock. Instances whose object was
    // deleted from its catalogue leave their group here, as at any look-up.
    ViewObjectSnapshot TakeSnapshot();
    // Every instance marked deleted, so that other holders drop them.
    void MarkAllDeleted();
    // Removes the object of the id from its group; false for an id of no
    // known kind or one not in the group.
    bool Remove(ObjectId id);

private:
    CSharedPtr<SatelliteInstanceGroup> satellites_;
    CSharedPtr<SPICEBodyInstanceGroup> bodies_;
    CSharedPtr<ObserverInstanceGroup> observers_;
};
