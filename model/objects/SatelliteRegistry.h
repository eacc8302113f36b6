#pragma once
// The state a satellite shares with the catalogue that registers it: the map
// from catalogue number to satellite, the lock over it, and the reference
// catalogues that name owners and launch sites and keep the local box score.
//
// Satellites hold the registry by shared_ptr, so a satellite that outlives its
// catalogue (a view still holds it at shutdown) still finds a valid lock.
// Every change of a registered satellite's reference or lock count that can
// destroy it is made under this mutex, and the destructor removes the entry
// under it too; so a lookup under the mutex never sees a satellite that is
// being destroyed on another thread.
//
// A satellite is entered only under a catalogue number it has or had (the
// one it was made with, or one that two lines gave it since): its destructor
// looks at those entries alone, so destroying a satellite costs the same
// whatever the size of the map.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

class ReferenceCatalogs;
class Satellite;

struct SatelliteRegistryEntry {
    Satellite* satellite = nullptr;
    // The catalogue still holds its reference (cleared when it deleted the
    // satellite while others kept it alive).
    bool referenced = false;
};

struct SatelliteRegistry {
    std::recursive_mutex mutex;
    std::map<uint32_t, SatelliteRegistryEntry> satellites;
    // Read without the mutex (name look-ups from any thread); may be null
    // (tests, tools) and is cleared when the catalogue goes.
    std::atomic<ReferenceCatalogs*> references{nullptr};
};
