#include "views/graphics/MapTrackRuns.h"

namespace map_layers {

namespace {

bool SameMap(const MapGeometry& a, const MapGeometry& b)
{
    return a.kind == b.kind && a.rect.left == b.rect.left && a.rect.top == b.rect.top && a.rect.width == b.rect.width &&
           a.rect.height == b.rect.height && a.centerLonDeg == b.centerLonDeg;
}

} // namespace

const WrappedRun& TrackRuns::Get(const void* owner, bool forward, const PositionsInfoList& track,
                                 const MapGeometry& map)
{
    Entry& entry = entries_[Key{owner, forward}];
    entry.used = true;
    if (entry.revision == track.Revision() && entry.count == track.GetCount() && SameMap(entry.map, map))
        return entry.run;
    WrappedPolyline line = WrappedPolyline::ForRun(map);
    GeodeticPosition position;
    for (std::size_t i = 0; i < track.GetCount(); ++i)
        if (track.GetPosition(int(i), position))
            line.Add(position.GetLongitudeDeg(), position.GetLatitudeDeg());
    entry.run = line.TakeRun();
    entry.revision = track.Revision();
    entry.count = track.GetCount();
    entry.map = map;
    ++made_;
    return entry.run;
}

void TrackRuns::Sweep()
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->second.used) {
            it = entries_.erase(it);
        } else {
            it->second.used = false;
            ++it;
        }
    }
}

} // namespace map_layers
