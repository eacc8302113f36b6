// OBSERVER_DATABASE: whatever the count says, the reader returns only the
// cities the bytes hold, and what it returns writes back to a payload that
// reads to as many cities again.
#include "model/instances/ClipboardFormats.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ClipboardData offered;
    offered.Put(ClipboardFormat::ObserverDatabase, std::vector<uint8_t>(data, data + size));
    const std::vector<ObserverDatabaseEntry> cities = GetObserverDatabaseEntriesFromData(offered);
    // Length, longitude, latitude and elevation: 24 bytes at least per city.
    if (cities.size() > size / 24 || cities.capacity() > size / 24 + 1)
        std::abort();
    if (cities.empty())
        return 0;
    const std::vector<uint8_t> again = BuildObserverDatabasePayload(cities);
    const std::vector<ObserverDatabaseEntry> reread = ParseObserverDatabasePayload(again);
    if (reread.size() != cities.size())
        std::abort();
    for (size_t i = 0; i < cities.size(); ++i) {
        // Names are valid UTF-8 once read, so they survive the round trip.
        if (reread[i].name != cities[i].name || reread[i].elevationM != cities[i].elevationM)
            std::abort();
    }
    return 0;
}
