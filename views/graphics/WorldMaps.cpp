#include "views/graphics/WorldMaps.h"

#include "views/graphics/clocks/ViewClocks.h"
#include "views/graphics/globe/ViewSphericalOpenGL.h"
#include "views/graphics/webmap/ViewGoogleMapsEmbedded.h"
#include "views/graphics/plots/ViewAltitude.h"
#include "views/graphics/radar/ViewRadar.h"

namespace {

template <class Map>
void Add(const std::function<void(const std::string& elementName, GraphicViewMaker maker)>& add)
{
    add(Map::kElement, &WorldMap<Map>::CreateView);
}

} // namespace

void RegisterGraphicViews(const std::function<void(const std::string& elementName, GraphicViewMaker maker)>& add)
{
    Add<CylindricalMap>(add);
    Add<EllipticalMap>(add);
    Add<RobinsonMap>(add);
    Add<SinusoidalMap>(add);
    RegisterClockViews(add);
    add("ViewSpherical", &ViewSphericalOpenGL::CreateView);
    RegisterWebMapViews(add);
    add(ViewAltitude::kElement, &ViewAltitude::CreateView);
    add(ViewRadar::kElement, &ViewRadar::CreateView);
}
