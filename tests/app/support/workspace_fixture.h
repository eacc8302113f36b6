#pragma once
// What the view tests need of the shell: a workspace whose child frames are
// the shell's own, as the centre of a shown main window, behind main-frame
// hooks that do nothing and a document that is never modified.
// User-interface thread.

#include "tests/app/event_pump.h"
#include "app/workspace/Workspace.h"
#include "app/workspace/WorkspaceDocument.h"
#include "app/workspace/WorkspaceHooks.h"

#include <QMainWindow>
#include <QSize>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ObserverRegistry;

namespace apptest {

// No property sheets to switch, no status bar, no Window-menu commands;
// dropped element-set files are accepted. A test that looks at one of them
// overrides it.
class InertWorkspaceHooks : public WorkspaceHooks {
public:
    QWidget* MainWindow() override { return window; }
    void SwitchViewProperties(ViewBase*, bool) override {}
    void SetIdleText(const QString&) override {}
    void RunWindowCommand(int) override {}
    bool ImportElementSetFiles(const std::vector<std::string>&) override { return true; }

    QWidget* window = nullptr;
};

// A document over the observers that is never modified, keeps no recent
// files and lets its warnings go.
DocumentServices InertDocumentServices(ObserverRegistry& observers);

// A new main window (made known to the hooks) whose centre is a new
// workspace over the observers, shown at the size, with what that posted
// delivered.
void OpenWorkspace(InertWorkspaceHooks& hooks, ObserverRegistry& observers, QSize size,
                   std::unique_ptr<QMainWindow>& window, std::unique_ptr<Workspace>& workspace);

// As the shell places a view: in a new frame of the workspace, floating when
// the view is top level. False without a workspace.
bool PlaceViewInFrame(Workspace* workspace, ViewBase& view);
// The workspace goes first (its frames and their views, deferred deletions
// delivered), then the window. Either may be empty.
void CloseWorkspace(std::unique_ptr<Workspace>& workspace, std::unique_ptr<QMainWindow>& window);

// A test fixture with the workspace in its main window. SetUp installs the
// view services first and then calls OpenWorkspace; TearDown calls
// CloseWorkspace before it removes the services the views still use.
template <class Hooks = InertWorkspaceHooks>
class WorkspaceWindowFixture : public ::testing::Test {
protected:
    void OpenWorkspace(ObserverRegistry& observers, QSize size)
    {
        apptest::OpenWorkspace(hooks_, observers, size, window_, workspace_);
    }
    void CloseWorkspace() { apptest::CloseWorkspace(workspace_, window_); }

    Hooks hooks_;
    std::unique_ptr<QMainWindow> window_;
    std::unique_ptr<Workspace> workspace_;
};

} // namespace apptest
