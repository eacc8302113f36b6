/*
 * Binds the Robinson projection to its element name, title, help topic, command and menu text as
 * compile-time constants. WorldMap takes them through its template argument, and the alias is the
 * view that results.
 */
#pragma once
// The robinson world map as File > New and documents make it.

#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/robinson/RobinsonProjection.h"

struct RobinsonMap {
    static constexpr map_projection::Kind kKind = map_projection::kRobinson;
    static constexpr const char* kElement = "ViewRobinson";
    static constexpr int kTitle = IDS_VIEW_ROBINSON_TITLE;
    static constexpr const char* kHelpTopic = "ViewsRobinson.htm";
    static constexpr int kCommand = command_id::kNewRobinson;
    static constexpr int kMenuText = IDS_MENU_NEW_ROBINSON;
};

using ViewRobinson = WorldMap<RobinsonMap>;

ViewRegistration RobinsonMapRegistration();
