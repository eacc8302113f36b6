#pragma once
// Every kind of view File > New offers, registered in the view factory as
// the program registers it (the space-weather view without its downloads'
// settings: no request leaves the machine). User-interface thread.

#include "app/application/ViewFactoryRegistry.h"
#include "tracking/view/TrackingViews.h"
#include "views/graphics/clocks/ViewClocks.h"
#include "views/graphics/globe/GlobeViews.h"
#include "views/graphics/maps/WorldMapRegistrations.h"
#include "views/graphics/plots/PlotViews.h"
#include "views/graphics/radar/RadarViews.h"
#include "views/spaceweather/ViewSpaceWeather.h"
#include "views/tables/TableViews.h"

namespace apptest {

// Registers every kind with a File > New command; returns those registered,
// for UnregisterViewKinds.
inline ViewRegistrations RegisterEveryViewKind()
{
    const ViewRegistrations families[] = {
        WorldMapRegistrations(),  PlotViewRegistrations(),  RadarViewRegistrations(nullptr),
        GlobeViewRegistrations(), ClockViewRegistrations(), TableViewRegistrations(),
        TrackingViewRegistrations(), SpaceWeatherViewRegistrations(),
    };
    ViewRegistrations registered;
    for (const ViewRegistrations& family : families)
        for (const ViewRegistration& view : family)
            if (view.commandId != 0) {
                ViewFactoryRegistry::Instance().Register(view);
                registered.push_back(view);
            }
    return registered;
}

inline void UnregisterViewKinds(const ViewRegistrations& registered)
{
    for (const ViewRegistration& view : registered)
        ViewFactoryRegistry::Instance().Unregister(view.elementName);
}

} // namespace apptest
