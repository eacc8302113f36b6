/*
 * Holds the installed makers of the two display defaults pages, which the setters replace and the
 * getters return by reference.
 */
#include "app/settings/DisplayDefaultsPages.h"

namespace {

// The static is built on first use, so installing a maker does not depend on initialisation order
// between source files.
ObserverDefaultsPageMaker& ObserverMaker()
{
    static ObserverDefaultsPageMaker maker;
    return maker;
}

SatelliteDefaultsPageMaker& SatelliteMaker()
{
    static SatelliteDefaultsPageMaker maker;
    return maker;
}

} // namespace

void SetObserverDefaultsPageMaker(ObserverDefaultsPageMaker maker) { ObserverMaker() = std::move(maker); }
void SetSatelliteDefaultsPageMaker(SatelliteDefaultsPageMaker maker) { SatelliteMaker() = std::move(maker); }
const ObserverDefaultsPageMaker& GetObserverDefaultsPageMaker() { return ObserverMaker(); }
const SatelliteDefaultsPageMaker& GetSatelliteDefaultsPageMaker() { return SatelliteMaker(); }
