#pragma once
// Every kind of view File > New offers, registered in the view factory as
// the program registers it (the space-weather view without its downloads'
// settings: no request leaves the machine), the program started with them,
// and a view opened by its File > New command. User-interface thread.

#include "app/application/ApplicationCommands.h"
#include "app/application/SkyvaneApp.h"
#include "app/application/ViewFactoryRegistry.h"
#include "app/frame/MainFrameWindow.h"
#include "app/workspace/Workspace.h"
#include "app_test_support.h"
#include "started_program.h"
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
#include <QMessageBox>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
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

// The program started quietly with every kind registered (into registered)
// and no web links; the question before closing with views open is answered
// No. Null, and a failure, when the start failed.
inline CMainFrame* StartWithEveryViewKind(std::unique_ptr<CSkyvaneApp>& app, const TestFolders& folders,
                                          ViewRegistrations& registered)
{
    WriteQuietStartSettings();
    std::ofstream(folders.User() / "Websites.xml") << "<Websites/>";
    registered = RegisterEveryViewKind();
    CMainFrame* frame = StartProgram(app);
    EXPECT_NE(frame, nullptr);
    if (!frame)
        return nullptr;
    FramePrompts prompts;
    prompts.askSaveChanges = [](QWidget*) { return QMessageBox::No; };
    frame->SetPrompts(std::move(prompts));
    return frame;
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
