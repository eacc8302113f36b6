// What the four world maps read of their "Properties": the map settings (the
// cylindrical map without COLOR_BACKGROUND, the three others with it), then
// the projection's symbol sizes, time offset, font and centre. What a map
// reads it writes back, and that reads again to the same settings.

#include "property_fuzz.h"

#include "views/graphics/MapSettings.h"

using namespace property_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ForEachProperties(data, size, [](const pugi::xml_node& properties) {
        for (const bool withBackground : {false, true}) {
            MapSettings settings;
            settings.Load(properties, withBackground);
            CheckWritesBack(
                settings, [withBackground](const MapSettings& s, pugi::xml_node& e) { s.Save(e, withBackground); },
                [withBackground](MapSettings& s, const pugi::xml_node& e) { s.Load(e, withBackground); });
        }
        ReadProjectionProperties(properties);
    });
    return 0;
}
