/*
 * Hands on the record that the elliptical view type makes of itself.
 */
#include "views/graphics/maps/elliptical/EllipticalMap.h"

ViewRegistration EllipticalMapRegistration()
{
    return ViewElliptical::Registration();
}
