#pragma once
// The four world maps, which differ only in their projection, and the
// factories that make them by document element name.

#include "views/graphics/ViewGdiplusMapProjection.h"

#include <pugixml.hpp>

#include <functional>
#include <string>

// One world map of the given projection.
template <map_projection::Kind K>
class WorldMapView : public ViewGdiplusMapProjection {
public:
    // The worker projects through this class: it ends before this part goes.
    ~WorldMapView() override { StopWorkerThread(); }
    map_projection::Kind ProjectionKind() const override { return K; }
};

class ViewCylindrical final : public WorldMapView<map_projection::Kind::Cylindrical> {
    Q_OBJECT
public:
    explicit ViewCylindrical(const pugi::xml_node* element = nullptr);
    QString GetViewClassName() const override { return QStringLiteral("ViewCylindrical"); }
    QString GetTitlePrefix() const override;
    static bool CreateView(const pugi::xml_node* element);
};

class ViewElliptical final : public WorldMapView<map_projection::Kind::Elliptical> {
    Q_OBJECT
public:
    explicit ViewElliptical(const pugi::xml_node* element = nullptr);
    QString GetViewClassName() const override { return QStringLiteral("ViewElliptical"); }
    QString GetTitlePrefix() const override;
    static bool CreateView(const pugi::xml_node* element);
};

class ViewRobinson final : public WorldMapView<map_projection::Kind::Robinson> {
    Q_OBJECT
public:
    explicit ViewRobinson(const pugi::xml_node* element = nullptr);
    QString GetViewClassName() const override { return QStringLiteral("ViewRobinson"); }
    QString GetTitlePrefix() const override;
    static bool CreateView(const pugi::xml_node* element);
};

class ViewSinusoidal final : public WorldMapView<map_projection::Kind::Sinusoidal> {
    Q_OBJECT
public:
    explicit ViewSinusoidal(const pugi::xml_node* element = nullptr);
    QString GetViewClassName() const override { return QStringLiteral("ViewSinusoidal"); }
    QString GetTitlePrefix() const override;
    static bool CreateView(const pugi::xml_node* element);
};

using GraphicViewMaker = std::function<bool(const pugi::xml_node* element)>;
// Calls add once per graphic view.
void RegisterGraphicViews(const std::function<void(const std::string& elementName, GraphicViewMaker maker)>& add);
