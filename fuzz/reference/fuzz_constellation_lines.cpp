// The stick-figure file on arbitrary text: abbreviations are at most three
// characters, and a figure's numbers are at most one per two characters.
#include "views/graphics/reference/ConstellationData.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ConstellationLines lines;
    lines.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
    size_t numbers = 0;
    for (const ConstellationLineEntry& entry : lines.Entries()) {
        if (entry.abbreviation.size() > 3 || entry.name.size() > size)
            std::abort();
        for (const auto& polyline : entry.polylines)
            numbers += polyline.size();
    }
    if (numbers > size / 2 + 1)
        std::abort();
    return 0;
}
