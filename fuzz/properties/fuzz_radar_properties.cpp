// What the sky plot reads of its "Properties": the radar settings, then the
// projection's symbol sizes, time offset, font and centre; the star colours
// the drawing derives from the colours and the limiting magnitude stay
// channels of 0..255 for every magnitude a catalogue star can have.

#include "property_fuzz.h"

#include "views/graphics/radar/RadarGeometry.h"
#include "views/graphics/radar/RadarSettings.h"

#include <limits>

using namespace property_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ForEachProperties(data, size, [](const pugi::xml_node& properties) {
        RadarSettings settings;
        settings.Load(properties);
        Check(settings.limitingMagnitude >= 0);
        CheckWritesBack(settings, [](const RadarSettings& s, pugi::xml_node& e) { s.Save(e); },
                        [](RadarSettings& s, const pugi::xml_node& e) { s.Load(e); });
        ReadProjectionProperties(properties);

        for (const double magnitude : {-1.46, 0.0, 3.5, 6.0, 7.96, 99.0, std::numeric_limits<double>::quiet_NaN()}) {
            const radar_plot::Rgb rgb = radar_plot::StarColor(settings.colors.stars, settings.colors.background,
                                                              magnitude, settings.limitingMagnitude);
            for (const int channel : {rgb.red, rgb.green, rgb.blue})
                Check(channel >= 0 && channel <= 255);
        }
    });
    return 0;
}
