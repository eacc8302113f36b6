#pragma once
// The walks over a snapshot's observers and solar-system bodies that every
// drawing view makes, with one rule each for what is shown and what is
// reported (the satellites' walk is the framework's DrawableSatellites.h).

#include "model/astro/GeodeticPosition.h"
#include "model/bodies/SPICEBody.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/instances/PositionsInfoList.h"
#include "model/instances/SPICEBodyInstance.h"
#include "model/objects/TrackableObject.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverInstance.h"
#include "views/framework/picture/PictureFrame.h"
#include "views/framework/worker/ViewObjects.h"

#include <cmath>
#include <string>

// Calls draw(entry, instance, observer, style) for each shown observer. An
// instance that lost its observer goes to the frame as invalid: one still
// holding its observer's id lost it to a deletion, which is reported where
// it happened; one without an id is reported here.
template <class Draw>
void ForEachShownObserver(const ViewObjectSnapshot& snapshot, PictureFrame& frame, Draw&& draw)
{
    for (const auto& entry : snapshot.observers) {
        ObserverInstance* instance = entry.instance.Get();
        if (!instance)
            continue;
        const ObserverInstance::Style style = instance->GetStyle();
        if (!style.display)
            continue;
        Observer* observer = entry.object.Get();
        if (!observer) {
            const uint32_t id = instance->GetObserverId();
            frame.AddInvalid(entry.id, id != 0 ? std::string() : FormatStringId(IDS_REMOVED_INVALID_OBSERVER, int(id)));
            continue;
        }
        draw(entry, *instance, *observer, style);
    }
}

// Calls draw(entry, instance, body, attributes, position) for each shown
// solar-system body with a finite position at the date, and unplaced(entry)
// for a shown body without one (no kernel for the date: not drawn).
template <class Draw, class Unplaced>
void ForEachShownBody(const ViewObjectSnapshot& snapshot, double julianDate, Draw&& draw, Unplaced&& unplaced)
{
    for (const auto& entry : snapshot.bodies) {
        SPICEBodyInstance* instance = entry.instance.Get();
        SPICEBody* body = entry.object.Get();
        if (!instance || !body)
            continue;
        const TrackableObjectInstance::Attributes attributes = instance->GetAttributes();
        if (!attributes.display)
            continue;
        GeodeticPosition position;
        if (!body->GetGeodeticPosition(julianDate, position) || !std::isfinite(position.GetLongitude()) ||
            !std::isfinite(position.GetLatitude()) || !std::isfinite(position.GetAltitude())) {
            unplaced(entry);
            continue;
        }
        draw(entry, *instance, *body, attributes, position);
    }
}

// Calls visit(position) for the points of one track window in order: the
// object's position at from, the samples, its position at to; a position
// that cannot be computed is left out.
template <class Visit>
void ForEachTrackPoint(TrackableObject& object, const PositionsInfoList& samples, double from, double to, Visit&& visit)
{
    GeodeticPosition position;
    if (object.GetGeodeticPosition(from, position))
        visit(position);
    for (size_t i = 0; i < samples.GetCount(); ++i)
        if (samples.GetPosition(int(i), position))
            visit(position);
    if (object.GetGeodeticPosition(to, position))
        visit(position);
}
