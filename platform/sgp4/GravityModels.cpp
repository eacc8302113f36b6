// Gravity-constant sets named in the revised Spacetrack Report #3.

#include <cmath>

#include "platform/sgp4/Sgp4Record.h"

namespace skyvane::sgp4::detail {

// An unrecognised `which` still returns the WGS72 numbers, with `*known` false so that the caller
// can refuse them. `known` must not be null.
GravityModel GetGravityModel(int which, bool* known)
{
    GravityModel g{};
    *known = true;
    switch (which) {
    case SKYVANE_SGP4_WGS72_OLD:
        g.radiusEarthKm = 6378.135;
        g.xke = 0.0743669161;
        g.j2 = 0.001082616;
        g.j3 = -0.00000253881;
        g.j4 = -0.00000165597;
        break;
    case SKYVANE_SGP4_WGS84: {
        const double muKm3PerSec2 = 398600.5;
        g.radiusEarthKm = 6378.137;
        // Turns mu in km and seconds into Earth radii and minutes: the cube of the radius over mu
        // is about 650944, its root about 806.8 seconds, and 60 over that about 0.07437.
        g.xke = 60.0 / std::sqrt(g.radiusEarthKm * g.radiusEarthKm * g.radiusEarthKm / muKm3PerSec2);
        g.j2 = 0.00108262998905;
        g.j3 = -0.00000253215306;
        g.j4 = -0.00000161098761;
        break;
    }
    case SKYVANE_SGP4_WGS72:
    default: {
        *known = which == SKYVANE_SGP4_WGS72;
        const double muKm3PerSec2 = 398600.8;
        g.radiusEarthKm = 6378.135;
        g.xke = 60.0 / std::sqrt(g.radiusEarthKm * g.radiusEarthKm * g.radiusEarthKm / muKm3PerSec2);
        g.j2 = 0.001082616;
        g.j3 = -0.00000253881;
        g.j4 = -0.00000165597;
        break;
    }
    }
    // Derived after the switch, so it follows whichever set was chosen.
    g.j3oj2 = g.j3 / g.j2;
    return g;
}

}  // namespace skyvane::sgp4::detail
