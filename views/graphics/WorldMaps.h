#pragma once
// The world maps, which differ only in their projection: the view of one
// projection, and the map File > New and documents make from a folder's
// traits record (maps/<name>/<Name>Map.h).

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
        HandOver().Worker().Stop();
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
