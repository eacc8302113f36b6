#pragma once
// The four world maps, which differ only in their projection, and the
// factories that make them by document element name.

#include "model/core/StringIds.h"
#include "ui/AppText.h"
#include "views/graphics/ViewGdiplusMapProjection.h"

#include <pugixml.hpp>

#include <functional>
#include <string>

// A world map of the given projection, without its names (tests and
// benchmarks make their own).
template <map_projection::Kind K>
class WorldMapView : public ViewGdiplusMapProjection {
public:
    // The worker and the output threads project through this class: they
    // end before this part goes.
    ~WorldMapView() override
    {
        StopWorkerThread();
        StopOutputJobs();
    }
    map_projection::Kind ProjectionKind() const override { return K; }
};

// A world map as File > New and documents make it; Traits gives its
// projection, element and class name, title and help topic.
template <class Traits>
class WorldMap final : public WorldMapView<Traits::kKind> {
public:
    explicit WorldMap(const pugi::xml_node* element = nullptr)
    {
        this->SetHelpTopic(QString::fromLatin1(Traits::kHelpTopic));
        if (element)
            this->LoadFromXml(*element);
    }
    QString GetViewClassName() const override { return QString::fromLatin1(Traits::kElement); }
    QString GetTitlePrefix() const override { return Text(Traits::kTitle); }
    // Makes the view from its element (or new) and places it in a frame.
    static bool CreateView(const pugi::xml_node* element) { return ViewBase::PlaceViewInFrame(new WorldMap(element)); }
};

struct CylindricalMap {
    static constexpr map_projection::Kind kKind = map_projection::Kind::Cylindrical;
    static constexpr const char* kElement = "ViewCylindrical";
    static constexpr int kTitle = IDS_VIEW_CYLINDRICAL_TITLE;
    static constexpr const char* kHelpTopic = "ViewsCylindrical.htm";
};
struct EllipticalMap {
    static constexpr map_projection::Kind kKind = map_projection::Kind::Elliptical;
    static constexpr const char* kElement = "ViewElliptical";
    static constexpr int kTitle = IDS_VIEW_ELLIPTICAL_TITLE;
    static constexpr const char* kHelpTopic = "ViewsElliptical.htm";
};
struct RobinsonMap {
    static constexpr map_projection::Kind kKind = map_projection::Kind::Robinson;
    static constexpr const char* kElement = "ViewRobinson";
    static constexpr int kTitle = IDS_VIEW_ROBINSON_TITLE;
    static constexpr const char* kHelpTopic = "ViewsRobinson.htm";
};
struct SinusoidalMap {
    static constexpr map_projection::Kind kKind = map_projection::Kind::Sinusoidal;
    static constexpr const char* kElement = "ViewSinusoidal";
    static constexpr int kTitle = IDS_VIEW_SINUSOIDAL_TITLE;
    static constexpr const char* kHelpTopic = "ViewsSinusoidal.htm";
};

using ViewCylindrical = WorldMap<CylindricalMap>;
using ViewElliptical = WorldMap<EllipticalMap>;
using ViewRobinson = WorldMap<RobinsonMap>;
using ViewSinusoidal = WorldMap<SinusoidalMap>;

using GraphicViewMaker = std::function<bool(const pugi::xml_node* element)>;
// Calls add once per graphic view.
void RegisterGraphicViews(const std::function<void(const std::string& elementName, GraphicViewMaker maker)>& add);
