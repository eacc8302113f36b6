// The bright-star catalogue on arbitrary text: the catalogue has its fixed
// size, and every valid star sits at its own HR number with finite values.
#include "views/graphics/reference/BrightStarCatalog.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BrightStarCatalog catalog;
    catalog.LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (catalog.Size() != BrightStarCatalog::kSize)
        std::abort();
    for (size_t hr = 0; hr < catalog.Size(); ++hr) {
        const BrightStarInfo& star = catalog[hr];
        if (!star.isValid)
            continue;
        if (hr == 0 || hr >= 10000 || star.hrNumber != hr || !std::isfinite(star.rightAscension) ||
            !std::isfinite(star.declination) || !std::isfinite(star.visualMagnitude) || star.name.size() > 10 ||
            star.spectralType.size() > 20)
            std::abort();
    }
    return 0;
}
