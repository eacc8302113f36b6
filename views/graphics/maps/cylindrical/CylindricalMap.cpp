/*
 * Hands on the record that the cylindrical view type makes of itself.
 */
#include "views/graphics/maps/cylindrical/CylindricalMap.h"

ViewRegistration CylindricalMapRegistration()
{
    return ViewCylindrical::Registration();
}
