#pragma once
// Installs the About box and the help commands ("Website..." included) in
// the application's commands. Start-up calls it before the main window
// exists. User-interface thread.

void InstallShellDialogs();
