#include "app/frame/ProgramServices.h"

#include "app/application/ApplicationCommands.h"
#include "app/application/MainFrame.h"
#include "app/application/ProductInfo.h"
#include "app/application/SkyvaneApp.h"
#include "app/dialogs/DialogHelpers.h"
#include "app/frame/AppGraphicServices.h"
#include "app/frame/InstalledTools.h"
#include "app/frame/MainFrameWindow.h"
#include "app/frame/SpaceWeatherTool.h"
#include "app/remote/DdeServer.h"
#include "app/settings/DisplayDefaultsPages.h"
#include "app/tools/WebBrowser.h"
#include "model/astro/DateTimeFormat.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"
#include "model/search/Eclipse.h"
#include "ui/CommandIds.h"
#include "ui/CommandState.h"
#include "ui/ToolDialogs.h"
#include "ui/WebPage.h"
#include "ui/video/AviCompressionOptions.h"
#include "views/framework/ViewServices.h"
#include "views/framework/objects/ViewObjectMenus.h"
#include "views/framework/output/ViewOutputCommands.h"
#include "views/framework/tables/TextualServices.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/reference/ReferenceData.h"
#include "views/spaceweather/SpaceWeatherDownload.h"
#include "views/tables/DecayDownload.h"

namespace {

using namespace command_id;

ProgramService ToolDialog(const char* name, int commandId, const char* installer = "InstallShellTools")
{
    return {name, installer, [commandId] { return static_cast<bool>(ToolDialogFactoryOf(commandId)); }};
}

ProgramService StartupHook(const char* name, const char* installer, std::function<void()> StartupServices::* hook)
{
    return {name, installer, [hook] { return static_cast<bool>(CSkyvaneApp::Services().*hook); }};
}

} // namespace

void InstallProgramServices(ProfileStore& profile, ReferenceData& referenceData)
{
    // The main window start-up makes once the catalogues are loaded.
    SetMainFrameFactory(CMainFrame::Factory());
    // The tool dialogs (made hidden with the main window, or when first
    // opened), the browsers, the web links with their loader and menu, the
    // services the views reach the application through (catalogues,
    // document, frames; tables; graphics; export dialogs), the settings
    // dialog's display-default pages and the views' object launchers, and
    // the list bars made with the main window.
    InstallShellTools();
    // Web links and help pages go to xdg-open, whose failures are reported.
    SetDesktopOpenerWatched(true);
    // The decay view's downloads read the update tool's login and the HTTP
    // settings from the program's profile.
    SetDecayDownloadEnvironment({&profile, {}});
    // The space-weather view and tool dialog; their downloads read the
    // products' hosts and the HTTP settings from the same profile.
    InstallSpaceWeather(&profile);
    // Only the program serves local conversations; tests make their own.
    InstallDdeServer(CSkyvaneApp::Services());
    // Coastlines, borders, stars and constellations, loaded by start-up;
    // the maps draw the boundary sets through their graphic services.
    InstallReferenceDataLoaders(referenceData, CSkyvaneApp::Services());
    CSkyvaneApp::Services().loadBoundaries = [&referenceData] {
        referenceData.LoadBoundaries();
        AppGraphicServices::Instance().TakeBoundaries(referenceData);
    };
}

void UninstallProgramServices()
{
    StartupServices& hooks = CSkyvaneApp::Services();
    for (std::function<void()> StartupServices::* loader :
         {&StartupServices::loadBoundaries, &StartupServices::loadBrightStars,
          &StartupServices::loadConstellationBoundaries, &StartupServices::loadConstellationLines,
          &StartupServices::loadConstellationNames, &StartupServices::stopDdeServer})
        hooks.*loader = {};
    hooks.startDdeServer = {};
    UninstallSpaceWeather();
    SetDecayDownloadEnvironment({});
    SetDesktopOpenerWatched(false);
    UninstallShellTools();
    SetMainFrameFactory(nullptr);
}

const std::vector<ProgramService>& ProgramServiceList()
{
    static const std::vector<ProgramService> list = {
        // Without its maker start-up makes a stand-in without a window.
        {"the main window", "InstallProgramServices",
         [] {
             const CSkyvaneApp* app = CSkyvaneApp::Instance();
             return app && dynamic_cast<const CMainFrame*>(app->Frame()) != nullptr;
         }},
        ToolDialog("the Connections dialog", kConnections),
        ToolDialog("the Global Settings dialog", kGlobalSettings),
        ToolDialog("the GP Data Updates dialog", kAutomatedGPUpdate),
        ToolDialog("the Websites dialog", kConfigureWebsites),
        ToolDialog("the Time Synchronization dialog", kAutomatedTimeSync),
        ToolDialog("the Satellite Information dialog", kSatelliteInformation),
        ToolDialog("the Satellites editor", kSatellites),
        ToolDialog("the Satellite Creation dialog", kSatelliteCreation),
        ToolDialog("the Observers editor", kObservers),
        ToolDialog("the Horizon Masks editor", kHorizonMasks),
        ToolDialog("the Space Weather dialog", kSpaceWeather, "InstallSpaceWeather"),
        {"the web browsers", "InstallShellTools", [] { return WebBrowsersInstalled(); }},
        StartupHook("the web links' loader", "InstallShellTools", &StartupServices::loadWebLinks),
        {"the web links' menu", "InstallShellTools", [] { return static_cast<bool>(GetWebLinksMenuBuilder()); }},
        {"the views' services", "InstallShellTools", [] { return ViewServicesInstalled(); }},
        {"the tables' services", "InstallShellTools", [] { return TextualServicesInstalled(); }},
        {"the graphic views' services", "InstallShellTools", [] { return GraphicServicesInstalled(); }},
        {"the views' export dialogs", "InstallShellTools", [] { return ViewExportDialogsInstalled(); }},
        {"the observers' default display page", "InstallShellTools",
         [] { return static_cast<bool>(GetObserverDefaultsPageMaker()); }},
        {"the satellites' default display page", "InstallShellTools",
         [] { return static_cast<bool>(GetSatelliteDefaultsPageMaker()); }},
        {"the views' object launchers", "InstallShellTools",
         [] {
             const ViewObjectLaunchers& launchers = GetViewObjectLaunchers();
             return launchers.showInformation && launchers.showNssdcPage;
         }},
        {"the decay downloads' settings", "InstallProgramServices",
         [] { return CurrentDecayDownloadEnvironment().profile != nullptr; }},
        {"the space-weather downloads' settings", "InstallSpaceWeather",
         [] { return spaceweather::CurrentSpaceWeatherEnvironment().profile != nullptr; }},
        {"the local conversation server", "InstallDdeServer",
         [] { return CSkyvaneApp::Services().startDdeServer && CSkyvaneApp::Services().stopDdeServer; }},
        StartupHook("the boundaries' loader", "InstallProgramServices", &StartupServices::loadBoundaries),
        StartupHook("the bright stars' loader", "InstallReferenceDataLoaders", &StartupServices::loadBrightStars),
        StartupHook("the constellation boundaries' loader", "InstallReferenceDataLoaders",
                    &StartupServices::loadConstellationBoundaries),
        StartupHook("the constellation lines' loader", "InstallReferenceDataLoaders",
                    &StartupServices::loadConstellationLines),
        StartupHook("the constellation names' loader", "InstallReferenceDataLoaders",
                    &StartupServices::loadConstellationNames),
        {"the desktop's page opener", "InstallProgramServices", [] { return DesktopOpenerWatched(); }},
        // Installed by the time-synchronisation tool, made with the main window.
        {"the time commands' client", "the Time Synchronization dialog", [] { return GetTimeSyncHooks().IsSet(); }},
        // Set where their state lives: by the application object as it
        // reads the profile, and by the main window.
        {"the date formatter", "CSkyvaneApp", [] { return DateTimeFormatterInstalled(); }},
        {"the display time zone", "CSkyvaneApp",
         [] {
             const CSkyvaneApp* app = CSkyvaneApp::Instance();
             return app && GetDisplayTimeZone() == app->GetTimeZone();
         }},
        {"the web address", "CSkyvaneApp",
         [] {
             CSkyvaneApp* app = CSkyvaneApp::Instance();
             return app && product::WebAddress() == app->Profile().GetString(product::kWebAddressSection,
                                                                             product::kWebAddressKey, "");
         }},
        {"the About box and the help", "InstallShellDialogs",
         [] { return ApplicationCommands::AboutBoxAndHelpInstalled(); }},
        {"the movie compression options", "CSkyvaneApp", [] { return ApplicationCompressionOptionsInstalled(); }},
        // Set once the kernels are loaded, after start-up's check: until
        // then not due (an eclipse asked for meanwhile is the engine's to report).
        {"the Sun's ephemeris", "CSkyvaneApp once the SPICE kernels are loaded",
         [] {
             const CSkyvaneApp* app = CSkyvaneApp::Instance();
             return DefaultSunEphemerisInstalled() || (app && !app->KernelsLoaded());
         }},
        {"the command-state listener", "the main window", [] { return CommandStateListenerInstalled(); }},
    };
    return list;
}

std::vector<std::string> MissingProgramServices()
{
    std::vector<std::string> missing;
    for (const ProgramService& service : ProgramServiceList())
        if (!service.installed())
            missing.emplace_back(service.name);
    return missing;
}

bool ReportMissingProgramServices()
{
    const std::vector<std::string> missing = MissingProgramServices();
    for (const std::string& name : missing)
        ReportError(FormatStringId(IDS_SERVICE_NOT_INSTALLED, name.c_str()));
    return missing.empty();
}
