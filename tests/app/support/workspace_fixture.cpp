/*
 * Builds and takes down a shown main window with a workspace at its centre. OpenWorkspace gives
 * the hooks their window before it constructs the workspace on them, then shows the result and
 * drains events. PlaceViewInFrame adds views in between, and CloseWorkspace ends the workspace
 * while its window still exists.
 */
#include "workspace_fixture.h"

#include "app/workspace/MainClient.h"
#include "views/framework/ViewBase.h"

namespace apptest {

DocumentServices InertDocumentServices(ObserverRegistry& observers)
{
    DocumentServices services;
    // Only the address is kept, so the registry must outlive these services.
    services.observers = &observers;
    services.isModified = [] { return false; };
    services.setModified = [] {};
    services.clearModified = [] {};
    services.addToRecentFiles = [](const std::string&) {};
    services.warning = [](const std::string&) {};
    return services;
}

void OpenWorkspace(InertWorkspaceHooks& hooks, ObserverRegistry& observers, QSize size,
                   std::unique_ptr<QMainWindow>& window, std::unique_ptr<Workspace>& workspace)
{
    window = std::make_unique<QMainWindow>();
    hooks.window = window.get();
    workspace = std::make_unique<Workspace>(hooks, InertDocumentServices(observers));
    window->setCentralWidget(workspace->Client());
    window->resize(size);
    window->show();
    Drain();
}

bool PlaceViewInFrame(Workspace* workspace, ViewBase& view)
{
    if (!workspace)
        return false;
    workspace->CreateViewFrame(&view, view.IsTopLevel());
    return true;
}

void CloseWorkspace(std::unique_ptr<Workspace>& workspace, std::unique_ptr<QMainWindow>& window)
{
    workspace.reset();
    Drain();
    window.reset();
}

} // namespace apptest
