#pragma once
// The four world maps, which differ only in their projection, and their
// records for File > New and the documents.

#include "model/core/StringIds.h"
#include "ui/AppText.h"
#include "ui/CommandIds.h"
#include "views/framework/ViewRegistration.h"
#include "views/graphics/ViewGdiplusMapProjection.h"

#include <pugixml.hpp>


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
// projection, element and class name, title, help topic, and File > New
// command with its menu text.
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
    static ViewRegistration Registration() { return {Traits::kElement, Traits::kCommand, Traits::kMenuText, &CreateView}; }
};

struct CylindricalMap {
    static constexpr map_projection::Kind kKind = map_projection::Kind::Cylindrical;
    static constexpr const char* kElement = "ViewCylindrical";
    static constexpr int kTitle = IDS_VIEW_CYLINDRICAL_TITLE;
    static constexpr const char* kHelpTopic = "ViewsCylindrical.htm";
    static constexpr int kCommand = command_id::kNewCylindrical;
    static constexpr int kMenuText = IDS_MENU_NEW_CYLINDRICAL;
};
struct EllipticalMap {
    static constexpr map_projection::Kind kKind = map_projection::Kind::Elliptical;
    static constexpr const char* kElement = "ViewElliptical";
    static constexpr int kTitle = IDS_VIEW_ELLIPTICAL_TITLE;
    static constexpr const char* kHelpTopic = "ViewsElliptical.htm";
    static constexpr int kCommand = command_id::kNewElliptical;
    static constexpr int kMenuText = IDS_MENU_NEW_ELLIPTICAL;
};
struct RobinsonMap {
    static constexpr map_projection::Kind kKind = map_projection::Kind::Robinson;
    static constexpr const char* kElement = "ViewRobinson";
    static constexpr int kTitle = IDS_VIEW_ROBINSON_TITLE;
    static constexpr const char* kHelpTopic = "ViewsRobinson.htm";
    static constexpr int kCommand = command_id::kNewRobinson;
    static constexpr int kMenuText = IDS_MENU_NEW_ROBINSON;
};
struct SinusoidalMap {
    static constexpr map_projection::Kind kKind = map_projection::Kind::Sinusoidal;
    static constexpr const char* kElement = "ViewSinusoidal";
    static constexpr int kTitle = IDS_VIEW_SINUSOIDAL_TITLE;
    static constexpr const char* kHelpTopic = "ViewsSinusoidal.htm";
    static constexpr int kCommand = command_id::kNewSinusoidal;
    static constexpr int kMenuText = IDS_MENU_NEW_SINUSOIDAL;
};

using ViewCylindrical = WorldMap<CylindricalMap>;
using ViewElliptical = WorldMap<EllipticalMap>;
using ViewRobinson = WorldMap<RobinsonMap>;
using ViewSinusoidal = WorldMap<SinusoidalMap>;

ViewRegistrations WorldMapRegistrations();
