/*
 * Enters the space-weather view and dialog in process-wide registries and hands the downloads
 * their settings; the dialog itself is built later, when its registered maker is called.
 * Uninstalling takes the three away in reverse order, the environment with its profile pointer
 * last, so the profile has to live until then.
 */
#include "app/frame/SpaceWeatherTool.h"

#include "app/application/SkyvaneApp.h"
#include "app/application/ViewFactoryRegistry.h"
#include "app/dialogs/DialogHelpers.h"
#include "app/dialogs/Help.h"
#include "ui/CommandIds.h"
#include "ui/ToolDialogs.h"
#include "views/spaceweather/SpaceWeatherDlg.h"
#include "views/spaceweather/SpaceWeatherDownload.h"
#include "views/spaceweather/ViewSpaceWeather.h"

#include <QPainter>

namespace {

QWidget* MakeSpaceWeather(CMainFrame&, QWidget* parent)
{
    // The dialog works on the application's own profile, so without an application object the
    // maker returns null.
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (!app)
        return nullptr;
    SpaceWeatherDlg::Services services;
    services.paintHeader = [](const QWidget* window, QPainter& painter) { PaintDialogHeader(window, painter); };
    auto* dialog = new SpaceWeatherDlg(app->Profile(), std::move(services), parent);
    InstallHelpKey(dialog, QStringLiteral("ToolsSpaceWeather.htm"));
    return dialog;
}

} // namespace

void InstallSpaceWeather(ProfileStore* profile, std::function<HttpOptions()> httpOptions)
{
    spaceweather::SetSpaceWeatherEnvironment({profile, std::move(httpOptions)});
    ViewFactoryRegistry::Instance().Register(SpaceWeatherViewRegistrations());
    RegisterToolDialog(command_id::kSpaceWeather, MakeSpaceWeather);
}

void UninstallSpaceWeather()
{
    RegisterToolDialog(command_id::kSpaceWeather, {});
    ViewFactoryRegistry::Instance().Unregister("ViewSpaceWeather");
    spaceweather::SetSpaceWeatherEnvironment({});
}
