// The boundary file on arbitrary text: abbreviations of 1 to 9 characters,
// no entry without a vertex, finite coordinates.
#include "views/graphics/reference/ConstellationData.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ConstellationBoundaries boundaries;
    boundaries.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const ConstellationEntry& entry : boundaries.Entries()) {
        if (entry.abbreviation.empty() || entry.abbreviation.size() > 9 || entry.vertices.empty())
            std::abort();
        for (const ConstellationPosition& v : entry.vertices)
            if (!std::isfinite(v.rightAscension) || !std::isfinite(v.declination))
                std::abort();
    }
    return 0;
}
