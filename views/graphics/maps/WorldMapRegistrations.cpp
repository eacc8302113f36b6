/*
 * Expands one list of map names twice, first to declare each map's record maker, then to call the
 * makers in list order.
 */
#include "views/graphics/maps/WorldMapRegistrations.h"

// Each map's folder defines its record's maker.
#define SKYVANE_WORLD_MAP(Name) ViewRegistration Name##MapRegistration();
#include "views/graphics/maps/WorldMapRegistrations.def"
#undef SKYVANE_WORLD_MAP

ViewRegistrations WorldMapRegistrations()
{
    return {
#define SKYVANE_WORLD_MAP(Name) Name##MapRegistration(),
#include "views/graphics/maps/WorldMapRegistrations.def"
#undef SKYVANE_WORLD_MAP
    };
}
