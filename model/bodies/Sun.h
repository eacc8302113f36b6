#pragma once
// The Sun (NAIF id 10) of the body catalogue, with its apparent size and its
// daily rise, culmination (transit) and set for an observer.
//
// Times: Julian dates in UTC at the interface, ephemeris times (TDB seconds
// past J2000) where a name says "Et". Angles: radians for the angular radius,
// degrees for elevations.
//
// Threads: any thread; every computation holds SpiceLock throughout.

#include "model/astro/GeodeticPosition.h"
#include "model/bodies/SPICEBody.h"

// The Sun's radius (km) used for its apparent size.
inline constexpr double kSunRadiusKm = 695500.0;

// Outputs of one rise/transit/set computation.
struct SunRiseTransitSet {
    double riseJulianDate = 0.0;
    double setJulianDate = 0.0;
    double transitJulianDate = 0.0;
    double transitElevationDeg = 0.0;
    bool neverRises = false; // polar night: the upper limb stays below the horizon at noon
    bool neverSets = false;  // polar day: the upper limb stays above it at midnight
};

class SPICEBodySun : public SPICEBody {
public:
    // An empty row.
    SPICEBodySun();
    // A body made from a table row (the catalogue passes the row of NAIF id 10).
    explicit SPICEBodySun(const SPICEBodyRow& row);
    // A new Sun from the table row of NAIF id 10 ("Sun", period 1 day), with
    // no reference taken yet.
    static SPICEBodySun* Create();

    // asin(695500 km / |v|), v the site-to-Sun vector (GetSunVectorFromSite):
    // the Sun's apparent angular radius in radians. False when the vector
    // could not be computed.
    bool GetAngularRadius(double et, const GeodeticPosition& site, double& angleRad);

    // Rise, transit and set of the local solar day that holds the Julian date
    // (UTC), at the site's longitude and latitude. The Sun counts as up while
    // the elevation (with refraction when asked) is at or above minus its
    // angular radius: the upper limb on the horizon.
    //  - transit: local solar noon (the site's local solar time 12:00:00,
    //    to a fraction of a millisecond: the meridian crossing) and the
    //    elevation there;
    //  - noon elevation at or below the threshold: neverRises, result false;
    //  - elevation at solar midnight (noon + 12 h) not below it: neverSets,
    //    result false;
    //  - rise: a search from 6 h before noon whose step (1 h first) halves at
    //    each change of direction, to 0.1 s; set: 0.1 s steps from the rise's
    //    mirror image about noon to the crossing.
    // True when rise, transit and set were all found. Outputs are cleared
    // first; the transit is filled before the rise and set are searched.
    // SPICE failures here are cleared without a log line.
    bool ComputeRiseTransitSet(double julianDate, const GeodeticPosition& site, bool refraction, double& riseJulianDate,
                               double& setJulianDate, double& transitJulianDate, double& transitElevationDeg,
                               bool& neverRises, bool& neverSets);
    bool ComputeRiseTransitSet(double julianDate, const GeodeticPosition& site, bool refraction,
                               SunRiseTransitSet& result);
    // The same for the series' site and refraction; the series' nodes serve
    // the caller's other look angles too (a day's samples). The elevations
    // of the search come from the series, as the forms above take them.
    bool ComputeRiseTransitSet(double julianDate, SunLookAngleSeries& series, SunRiseTransitSet& result);

    // The site's local solar time at an ephemeris time, seconds after local
    // midnight in [0, 86400) with the fraction: 12 h plus the site's
    // longitude less the Sun's apparent Earth-fixed longitude. Under
    // SpiceLock; false leaves the SPICE failure pending.
    bool GetLocalSolarTime(double et, double longitude, double& seconds);

protected:
    ~SPICEBodySun() override = default;
};
