/*
 * Binds the cylindrical projection to its element name, title, help topic, command and menu text
 * as compile-time constants. WorldMap takes the struct as its template argument, so the view type
 * is made without any object of it.
 */
#pragma once
// The cylindrical world map as File > New and documents make it.

#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"

struct CylindricalMap {
    static constexpr map_projection::Kind kKind = map_projection::kCylindrical;
    static constexpr const char* kElement = "ViewCylindrical";
    static constexpr int kTitle = IDS_VIEW_CYLINDRICAL_TITLE;
    static constexpr const char* kHelpTopic = "ViewsCylindrical.htm";
    static constexpr int kCommand = command_id::kNewCylindrical;
    static constexpr int kMenuText = IDS_MENU_NEW_CYLINDRICAL;
};

using ViewCylindrical = WorldMap<CylindricalMap>;

ViewRegistration CylindricalMapRegistration();
