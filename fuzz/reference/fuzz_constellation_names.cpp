// The label file on arbitrary text: abbreviations of three characters, names
// of at most 30.
#include "views/graphics/reference/ConstellationData.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ConstellationNames names;
    names.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const ConstellationNameEntry& entry : names.Entries())
        if (entry.abbreviation.size() != 3 || entry.name.size() > 30)
            std::abort();
    return 0;
}
