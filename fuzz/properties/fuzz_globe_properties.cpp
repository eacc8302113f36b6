// What the globe reads of its "Properties": the globe settings, then the
// projection's symbol sizes, time offset, font and centre; the frame the
// globe builds from the view angle (held to its range as the drawing holds
// it) and a centre at any usable altitude is a valid one of finite numbers.

#include "property_fuzz.h"

#include "views/graphics/globe/GlobeMath.h"
#include "views/graphics/globe/GlobeSettings.h"

using namespace property_fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ForEachProperties(data, size, [](const pugi::xml_node& properties) {
        GlobeSettings settings;
        settings.Load(properties);
        CheckWritesBack(settings, [](const GlobeSettings& s, pugi::xml_node& e) { s.Save(e); },
                        [](GlobeSettings& s, const pugi::xml_node& e) { s.Load(e); });
        ReadProjectionProperties(properties);

        ViewCenter center;
        center.ReadXml(properties);
        const GeodeticPosition position = center.GetFixedPosition();
        const int angle = globe::ClampViewAngle(settings.viewAngle);
        Check(angle >= 1 && angle <= 100);
        for (const auto& [width, height] : {std::pair{1, 1}, std::pair{640, 480}, std::pair{7680, 4320}}) {
            const globe::FrameMatrices m = globe::MakeFrameMatrices(
                width, height, angle, position.GetLongitudeDeg(), position.GetLatitudeDeg(), position.GetAltitude() / 1000.0);
            if (m.valid)
                Check(AllFinite(m.projection) && AllFinite(m.modelView) && AllFinite(m.cameraModelView));
        }
    });
    return 0;
}
