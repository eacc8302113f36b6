/*
 * Hands on the record that the sinusoidal view type makes of itself.
 */
#include "views/graphics/maps/sinusoidal/SinusoidalMap.h"

ViewRegistration SinusoidalMapRegistration()
{
    return ViewSinusoidal::Registration();
}
