#pragma once
// The one walk of a drawing over the satellites of its snapshot: each
// displayed satellite with where it stands at the frame's date, in the
// snapshot's order; a satellite that cannot be drawn there is listed in the
// frame as invalid (the window removes it from the view) with the warning
// the view's rules choose, or skipped. Worker and output threads.

#include "model/astro/GeodeticPosition.h"
#include "model/instances/SatelliteInstance.h"
#include "model/objects/Satellite.h"
#include "views/framework/picture/PictureFrame.h"
#include "views/framework/worker/ViewObjects.h"

#include <string>

// Where an object stands at a date for drawing: false when its position
// cannot be had, is not finite, or (aboveSurface) lies below the surface.
bool DrawablePosition(TrackableObject& object, double julianDate, bool aboveSurface, GeodeticPosition& position);

// The warnings of a satellite listed as invalid: its satellite is gone
// ("Removed invalid satellite: %d."), or its position cannot be drawn (the
// same, or with its name when named).
std::string MissingSatelliteWarning(const SatelliteInstance& instance);
std::string UnusableSatelliteWarning(const Satellite& satellite, bool named);

// What a view does with a displayed satellite it cannot draw.
struct SatelliteWalkRules {
    // An instance whose satellite is gone: listed with "Removed invalid
    // satellite: %d." (else skipped).
    bool reportMissing = true;
    // A position that cannot be drawn: the warning names the satellite.
    bool namedWarning = true;
    // A position below the surface cannot be drawn.
    bool aboveSurface = true;
};

struct DrawableSatellite {
    const ViewObjectSnapshot::Entry<SatelliteInstance, Satellite>& entry;
    SatelliteInstance& instance;
    Satellite& satellite;
    TrackableObjectInstance::Attributes attributes;
    GeodeticPosition position;
};

// Calls visit(const DrawableSatellite&) for each drawable satellite. frame
// null (an output's picture): nothing is listed. Asks stop() before each
// satellite; false when it ended the walk.
template <class Stop, class Visit>
bool ForEachDrawableSatellite(const ViewObjectSnapshot& snapshot, double julianDate, const SatelliteWalkRules& rules,
                              PictureFrame* frame, Stop&& stop, Visit&& visit)
{
    for (const auto& entry : snapshot.satellites) {
        if (stop())
            return false;
        SatelliteInstance* instance = entry.instance.Get();
        if (!instance)
            continue;
        const TrackableObjectInstance::Attributes attributes = instance->GetAttributes();
        if (!attributes.display)
            continue;
        Satellite* satellite = entry.object.Get();
        if (!satellite) {
            if (frame && rules.reportMissing)
                frame->AddInvalid(entry.id, MissingSatelliteWarning(*instance));
            continue;
        }
        GeodeticPosition position;
        if (!DrawablePosition(*satellite, julianDate, rules.aboveSurface, position)) {
            if (frame)
                frame->AddInvalid(entry.id, UnusableSatelliteWarning(*satellite, rules.namedWarning));
            continue;
        }
        visit(DrawableSatellite{entry, *instance, *satellite, attributes, position});
    }
    return true;
}
