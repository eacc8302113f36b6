#pragma once
// Every kind of view File > New offers, registered in the view factory as
// the program registers it (the space-weather view without its downloads'
// settings: no request leaves the machine), and a view opened by its File >
// New command. User-interface thread.

#include "app/application/ApplicationCommands.h"
#include "app/application/SkyvaneApp.h"
#include "app/application/ViewFactoryRegistry.h"
#include "app/frame/MainFrameWindow.h"
#include "app/workspace/Workspace.h"
#include "tests/app/event_pump.h"
#include "tracking/view/TrackingViews.h"
#include "views/graphics/clocks/ViewClocks.h"
#include "views/graphics/globe/GlobeViews.h"
#include "views/graphics/maps/WorldMapRegistrations.h"
#include "views/graphics/plots/PlotViews.h"
#include "views/graphics/radar/RadarViews.h"
#include "views/spaceweather/ViewSpaceWeather.h"
#include "views/tables/TableViews.h"

#include <QAction>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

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

// The view the workspace gained while make ran; null when none.
template <class Make>
ViewBase* AddedView(CMainFrame& frame, Make make)
{
    const std::vector<ViewBase*> before = frame.GetWorkspace().MdiViews();
    make();
    DrainEvents();
    for (ViewBase* view : frame.GetWorkspace().MdiViews())
        if (std::find(before.begin(), before.end(), view) == before.end())
            return view;
    return nullptr;
}

// The view the kind's File > New command opened; null (and a failure) when
// the command is off.
inline ViewBase* NewView(CSkyvaneApp& app, CMainFrame& frame, const ViewRegistration& registration)
{
    app.Commands().UpdateActions();
    QAction* action = app.Commands().Action(registration.commandId);
    EXPECT_TRUE(action && action->isEnabled());
    if (!action)
        return nullptr;
    return AddedView(frame, [action] { action->trigger(); });
}

} // namespace apptest
