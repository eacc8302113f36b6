#pragma once
// Ground tracks' samples projected on a map, kept from frame to frame: a
// track's samples change only when its window passes a grid step (tens of
// seconds for a low orbit), while the map is drawn several times a second.
// An entry is the run of one track's samples (WrappedRun) on one map; it is
// used only for the track revision and the map geometry (projection,
// rectangle, centre) it was made for, so a changed track, projection, centre
// or size is never drawn from it.
//
// Threads: none of its own; one drawing thread owns a cache (the screen
// worker its view's; an output draws without one).

#include "model/instances/PositionsInfoList.h"
#include "views/graphics/MapLayerGeometry.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace map_layers {

class TrackRuns {
public:
    // The run of track's samples on map, as WrappedPolyline takes their
    // longitudes and latitudes in degrees; owner and forward name the
    // track (an instance's forward or backward one).
    const WrappedRun& Get(const void* owner, bool forward, const PositionsInfoList& track, const MapGeometry& map);
    // Drops the entries not asked for since the last call (tracks no longer
    // drawn).
    void Sweep();

    std::size_t Size() const { return entries_.size(); }
    // How many runs were made (tests).
    uint64_t Made() const { return made_; }

private:
    struct Key {
        const void* owner;
        bool forward;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const
        {
            return std::hash<const void*>()(k.owner) * 2 + (k.forward ? 1 : 0);
        }
    };
    struct Entry {
        uint64_t revision = 0;
        std::size_t count = 0;
        MapGeometry map;
        WrappedRun run;
        bool used = false;
    };
    std::unordered_map<Key, Entry, KeyHash> entries_;
    uint64_t made_ = 0;
};

} // namespace map_layers
