/*
 * Binds the sinusoidal projection to its element name, title, help topic, command and menu text as
 * compile-time constants. WorldMap reads them from the struct given as its template argument, and
 * the alias names the view type made this way.
 */
#pragma once
// The sinusoidal world map as File > New and documents make it.

#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/sinusoidal/SinusoidalProjection.h"

struct SinusoidalMap {
    static constexpr map_projection::Kind kKind = map_projection::kSinusoidal;
    static constexpr const char* kElement = "ViewSinusoidal";
    static constexpr int kTitle = IDS_VIEW_SINUSOIDAL_TITLE;
    static constexpr const char* kHelpTopic = "ViewsSinusoidal.htm";
    static constexpr int kCommand = command_id::kNewSinusoidal;
    static constexpr int kMenuText = IDS_MENU_NEW_SINUSOIDAL;
};

using ViewSinusoidal = WorldMap<SinusoidalMap>;

ViewRegistration SinusoidalMapRegistration();
