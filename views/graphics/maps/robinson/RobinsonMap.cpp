/*
 * Hands on the record that the Robinson view type makes of itself.
 */
#include "views/graphics/maps/robinson/RobinsonMap.h"

ViewRegistration RobinsonMapRegistration()
{
    return ViewRobinson::Registration();
}
