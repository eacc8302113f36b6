/*
 * Gathers the registrations of the four world map views into one list.
 */
#include "views/graphics/WorldMaps.h"

ViewRegistrations WorldMapRegistrations()
{
    return {
        ViewCylindrical::Registration(),
        ViewElliptical::Registration(),
        ViewRobinson::Registration(),
        ViewSinusoidal::Registration(),
    };
}
