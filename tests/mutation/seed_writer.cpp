// Writes the seed documents of the document mutation campaign with the
// program's own writers: the program is started as main() starts it (without
// its splash), one view of every registered kind is made as File > New makes
// it, and the workspace is saved once per kind (<folder>/<ElementName>.skv)
// and once with every kind together (<folder>/AllViews.skv).
//
//   document_seed_writer <folder>

#include "app/application/CommandLineInfo.h"
#include "app/application/MainFrame.h"
#include "app/application/SkyvaneApp.h"
#include "app/application/ViewFactoryRegistry.h"
#include "app/frame/AppGraphicServices.h"
#include "app/frame/InstalledTools.h"
#include "app/frame/MainFrameWindow.h"
#include "app/frame/SpaceWeatherTool.h"
#include "app/workspace/Workspace.h"
#include "tracking/view/TrackingViews.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/clocks/ViewClocks.h"
#include "views/graphics/globe/GlobeViews.h"
#include "views/graphics/plots/PlotViews.h"
#include "views/graphics/radar/RadarViews.h"
#include "views/graphics/webmap/ViewGoogleMapsEmbedded.h"
#include "views/tables/DecayDownload.h"
#include "views/tables/TableViews.h"
#include "views/graphics/maps/WorldMapRegistrations.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Builds one list of view kinds and walks it twice, first to save each kind alone and then to save
// them together. Register fills the list while it fills the factory, main adds the kind that
// registers itself, and both loops follow that order. The names serve as factory keys and as file
// names, so three kinds whose views and saves succeed give four documents.
std::vector<std::string> g_kinds;

void Register(const ViewRegistrations& views)
{
    for (const ViewRegistration& view : views) {
        g_kinds.push_back(view.elementName);
        ViewFactoryRegistry::Instance().Register(view);
    }
}

// Runs a fixed number of rounds because handling one event can post another, which a later round
// then picks up. It does not wait for timers or background work that has yet to post anything.
void Pump()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    SetMainFrameFactory(CMainFrame::Factory());
    InstallShellTools();
    for (const ViewRegistrations& family :
         {TableViewRegistrations(), WorldMapRegistrations(), PlotViewRegistrations(), RadarViewRegistrations(nullptr),
          GlobeViewRegistrations(), WebMapViewRegistrations(), ClockViewRegistrations(), TrackingViewRegistrations()})
        Register(family);
    int failures = 0;
    {
        CSkyvaneApp app;
        // The environment keeps the address of the profile inside app, so it has to be cleared
        // before app goes out of scope.
        SetDecayDownloadEnvironment({&app.Profile(), {}});
        InstallSpaceWeather(&app.Profile());
        // The space-weather view registered itself just now.
        if (ViewFactoryRegistry::Instance().IsRegistered("ViewSpaceWeather"))
            g_kinds.push_back("ViewSpaceWeather");
        // A true result means the start did not go through, and the run ends with 1.
        if (app.InitInstance(CommandLineInfo::Parse({"-nosplash"})))
            return 1;
        Workspace* workspace = Workspace::Current();
        if (!workspace)
            return 1;
        // Pending events are handled first, so the document is written after the new view has
        // dealt with them. A failed save is counted and the run goes on, leaving the other seeds
        // to be written.
        const auto save = [&](const std::string& name) {
            Pump();
            const QString path = folder + "/" + QString::fromStdString(name) + ".skv";
            if (workspace->Document().SaveDocument(path)) {
                std::printf("%s\n", path.toLocal8Bit().constData());
            } else {
                std::fprintf(stderr, "not saved: %s\n", path.toLocal8Bit().constData());
                ++failures;
            }
        };
        for (const std::string& kind : g_kinds) {
            if (!ViewFactoryRegistry::Instance().Create(kind, nullptr)) {
                std::fprintf(stderr, "no view made: %s\n", kind.c_str());
                continue;
            }
            save(kind);
            // Without this the next document would also hold this kind's view. The Pump after it
            // lets events posted by the closing frames run before another view is made.
            workspace->DestroyAllFrames();
            Pump();
        }
        // The workspace is empty again here, so the views pile up in it until the one save below.
        for (const std::string& kind : g_kinds)
            ViewFactoryRegistry::Instance().Create(kind, nullptr);
        save("AllViews");
        workspace->DestroyAllFrames();
        Pump();
        app.ExitInstance();
        UninstallSpaceWeather();
        // Replaces the environment that points into app's profile while app still exists.
        SetDecayDownloadEnvironment({});
    }
    // The count is reduced to 0 or 1, since an exit status keeps only its low eight bits on Linux
    // and 256 failures would read as success.
    return failures == 0 ? 0 : 1;
}
