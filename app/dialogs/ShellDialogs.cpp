/*
 * Plugs the About box and the help commands into ApplicationCommands as callbacks that run when a
 * command is given.
 */
#include "app/dialogs/ShellDialogs.h"

#include "app/application/ApplicationCommands.h"
#include "app/application/MainFrame.h"
#include "app/application/SkyvaneApp.h"
#include "app/dialogs/AboutBox.h"
#include "app/dialogs/Help.h"

#include <QMainWindow>

void InstallShellDialogs()
{
    // The main window is looked up on each call, as it does not exist at installation.
    ApplicationCommands::SetAboutBoxHandler([] {
        CSkyvaneApp* app = CSkyvaneApp::Instance();
        MainFrame* frame = app ? app->Frame() : nullptr;
        ShowAboutBox(frame ? frame->Window() : nullptr);
    });
    ApplicationCommands::SetHelpHandler(RunHelpCommand);
}
