// SATELLITE, OBSERVER and SPICE_BODY texts: whatever the bytes, every
// identifier kept lies in its range, and no more come back than the text has
// pieces.
#include "model/instances/ClipboardFormats.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> payload(data, data + size);
    const size_t units = size / 2;
    for (const uint32_t minimum : {0u, 1u}) {
        const std::vector<uint32_t> ids = ParseIdentifierText(payload, minimum);
        if (ids.size() > units / 2 + 1)
            std::abort();
        for (const uint32_t id : ids) {
            if (id < minimum || id > kMaxClipboardId)
                std::abort();
        }
    }
    // Through the data object: each text wins over the records of its kind.
    ClipboardData offered;
    for (const ClipboardFormat format :
         {ClipboardFormat::Satellite, ClipboardFormat::Observer, ClipboardFormat::SpiceBody,
          ClipboardFormat::SatelliteInstance, ClipboardFormat::ObserverInstance, ClipboardFormat::SpiceBodyInstance})
        offered.Put(format, payload);
    const std::vector<uint32_t> positive = ParseIdentifierText(payload, 1);
    if (GetObserversFromData(offered) != ParseIdentifierText(payload, 0) ||
        GetSatellitesFromData(offered) != positive || GetSPICEBodiesFromData(offered) != positive)
        std::abort();
    return 0;
}
