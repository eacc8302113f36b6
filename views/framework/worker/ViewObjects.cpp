#include "views/framework/worker/ViewObjects.h"

#include "model/bodies/SPICEBody.h"
#include "model/objects/Satellite.h"
#include "model/observers/Observer.h"
#include "views/framework/worker/Reclaimer.h"

namespace {

// From this many satellites a view's group goes to the reclaimer: its
// instances hold the view's caches (pass lists, tracks) of each satellite.
constexpr size_t kReclaimedSatellites = 1000;

} // namespace

ViewObjectGroups::ViewObjectGroups(ObserverRegistry& observers, SPICEBodyCatalog* bodies)
    : satellites_(new SatelliteInstanceGroup()),
      bodies_(new SPICEBodyInstanceGroup(bodies)),
      observers_(new ObserverInstanceGroup(observers))
{
}

ViewObjectGroups::~ViewObjectGroups()
{
    MarkAllDeleted();
    // Satellites keep their catalogue's lock alive, so their instances may go
    // later and elsewhere; bodies and observers (a few) go here. A large view
    // going is reason enough to give its memory back.
    if (satellites_->GetCount() >= kReclaimedSatellites)
        Reclaimer::Free(std::move(satellites_), Reclaimer::kTrimBytes);
}

ViewObjectSnapshot ViewObjectGroups::TakeSnapshot()
{
    ViewObjectSnapshot snapshot;
    satellites_->ForEach([&](uint32_t key, SatelliteInstance& instance) {
        if (Satellite* satellite = instance.GetSatellite(satellites_.Get()))
            snapshot.satellites.push_back({MakeSatelliteId(key), &instance, satellite});
    });
    bodies_->ForEach([&](uint32_t key, SPICEBodyInstance& instance) {
        if (SPICEBody* body = instance.GetBody(bodies_.Get()))
            snapshot.bodies.push_back({MakeSPICEBodyId(key), &instance, body});
    });
    observers_->ForEach([&](uint32_t key, ObserverInstance& instance) {
        if (Observer* observer = instance.GetObserver(observers_.Get()))
            snapshot.observers.push_back({MakeObserverId(key), &instance, observer});
    });
    return snapshot;
}

void ViewObjectGroups::MarkAllDeleted()
{
    satellites_->MarkAllDeleted();
    bodies_->MarkAllDeleted();
    observers_->MarkAllDeleted();
}

bool ViewObjectGroups::Remove(ObjectId id)
{
    id = ClearIdSubIndex(id);
    const uint32_t index = GetIdIndex(id);
    if (IsSatelliteId(id)) {
        if (!satellites_->Contains(index))
            return false;
        satellites_->RemoveSatellite(index);
        return true;
    }
    if (IsSPICEBodyId(id))
        return bodies_->RemoveBody(index);
    if (IsObserverId(id))
        return observers_->RemoveObserver(index);
    return false;
}
