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
#include <optional>
#include <vector>

namespace map_layers {

class TrackRuns {
public:
    // The run of track's samples on map, as WrappedPolyline takes their
    // longitudes and latitudes in degrees; owner and forward name the
    // track (an instance's forward or backward one). The run stays valid
    // until the next Get or Sweep.
    const WrappedRun& Get(const void* owner, bool forward, const PositionsInfoList& track, const MapGeometry& map);
    // Drops the entries not asked for since the last call (tracks no longer
    // drawn).
    void Sweep();

    std::size_t Size() const { return entries_.size(); }
    // How many runs were made (tests).
    uint64_t Made() const { return made_; }

private:
    struct Key {
        const void* owner = nullptr;
        bool forward = false;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        uint64_t revision = 0;
        std::size_t count = 0;
        MapGeometry map;
        WrappedRun run;
        bool used = false;
    };
    // The entry of key, made when there is none.
    Entry& Find(const Key& key);
    void Index(std::size_t entry);
    void Reindex();

    // The entries in the order they were first asked for, which is the
    // order the tracks are drawn in frame after frame: the next one asked
    // for is nearly always the one after the last (next_), found without a
    // hash and next to it in memory.
    std::vector<Entry> entries_;
    std::size_t next_ = 0;
    // Open addressing by key: entry index + 1, 0 for a free slot; at most
    // half full.
    std::vector<uint32_t> slots_;
    uint64_t made_ = 0;
    std::optional<WrappedPolyline> line_;
    MapGeometry lineMap_;
};

} // namespace map_layers
