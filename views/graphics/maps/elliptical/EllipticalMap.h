/*
 * Binds the elliptical projection to its element name, title, help topic, command and menu text as
 * compile-time constants. The struct is only a template argument: WorldMap reads its static
 * members, and the alias names the resulting view.
 */
#pragma once
// The elliptical world map as File > New and documents make it.

#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/elliptical/EllipticalProjection.h"

struct EllipticalMap {
    static constexpr map_projection::Kind kKind = map_projection::kElliptical;
    static constexpr const char* kElement = "ViewElliptical";
    static constexpr int kTitle = IDS_VIEW_ELLIPTICAL_TITLE;
    static constexpr const char* kHelpTopic = "ViewsElliptical.htm";
    static constexpr int kCommand = command_id::kNewElliptical;
    static constexpr int kMenuText = IDS_MENU_NEW_ELLIPTICAL;
};

using ViewElliptical = WorldMap<EllipticalMap>;

ViewRegistration EllipticalMapRegistration();
