#pragma once
// The program started as main() does, for the tests that need the whole of
// it: the shell's tools installed, the real main window, the start-up with
// -nosplash; and its orderly end. User-interface thread.

#include "app/frame/InstalledTools.h"
#include "app/frame/MainFrameWindow.h"
#include "app_test_support.h"
#include "ui/QtProfileStore.h"

#include <memory>

namespace apptest {

// Settings for a start that reaches nothing outside: the command server on
// an ephemeral port, no element-set or time request at launch.
inline void WriteQuietStartSettings()
{
    QtProfileStore profile;
    profile.WriteInt("CONNECTIONS", "CONNECTIONS_PORT_NUMBER", 0);
    profile.WriteInt("TLE_UPDATE", "AT_LAUNCH", 0);
    profile.WriteInt("TIME_UPDATE", "AT_LAUNCH", 0);
}

// The main window of the started application, or null when the start failed.
inline CMainFrame* StartProgram(std::unique_ptr<CSkyvaneApp>& app)
{
    InstallShellTools();
    SetMainFrameFactory(CMainFrame::Factory());
    app = std::make_unique<CSkyvaneApp>();
    if (app->InitInstance(Args({"-nosplash"})) != std::nullopt)
        return nullptr;
    return dynamic_cast<CMainFrame*>(app->Frame());
}

// Closes the main window when it shows, ends and destroys the application,
// and removes what StartProgram installed.
inline void StopProgram(std::unique_ptr<CSkyvaneApp>& app)
{
    if (app) {
        if (auto* frame = dynamic_cast<CMainFrame*>(app->Frame()); frame && frame->isVisible())
            frame->close();
        app->ExitInstance();
        app.reset();
    }
    UninstallShellTools();
    SetMainFrameFactory(nullptr);
}

} // namespace apptest
