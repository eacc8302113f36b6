// What the altitude plot reads of its "Properties": the plot settings, then
// the projection's symbol sizes, time offset, font and centre; the altitude
// range read gives a usable range, a grid of a few lines and finite rows.

#include "property_fuzz.h"

#include "views/graphics/plots/AltitudeGeometry.h"
#include "views/graphics/plots/AltitudeSettings.h"

using namespace property_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ForEachProperties(data, size, [](const pugi::xml_node& properties) {
        AltitudeSettings settings;
        settings.Load(properties);
        const double low = settings.minimumAltitudeKm, high = settings.maximumAltitudeKm;
        Check(altitude_plot::IsUsableRange(low, high));
        CheckWritesBack(settings, [](const AltitudeSettings& s, pugi::xml_node& e) { s.Save(e); },
                        [](AltitudeSettings& s, const pugi::xml_node& e) { s.Load(e); });
        ReadProjectionProperties(properties);

        const std::vector<double> grid = altitude_plot::GridAltitudes(low, high);
        Check(grid.size() <= 64);
        for (const double altitude : grid) {
            Check(std::isfinite(altitude));
            Check(std::isfinite(altitude_plot::AltitudeToY(altitude, low, high, 480)));
        }
        for (const double y : {0.0, 240.0, 480.0})
            Check(std::isfinite(altitude_plot::AltitudeAtY(y, low, high, 480)));
    });
    return 0;
}
