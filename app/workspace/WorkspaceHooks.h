#pragma once
// What the workspace (document, view frames, MDI client) needs of the main
// frame. The main frame implements it and owns the Workspace.
// User-interface thread.

#include "ui/CommandIds.h"

#include <QString>

#include <string>
#include <vector>

class QWidget;
class ViewBase;

class WorkspaceHooks {
public:
    virtual ~WorkspaceHooks() = default;

    // The main window: parent of the floating frames, where the focus goes
    // after an MDI frame was made.
    virtual QWidget* MainWindow() = 0;
    // Hides the property sheets of the other views and shows this one's when
    // view-properties mode is on.
    virtual void SwitchViewProperties(ViewBase* view, bool restore) = 0;
    // The status bar's idle text (empty clears it).
    virtual void SetIdleText(const QString& text) = 0;
    // Runs a Window-menu command (command_id::kWindowTitle, the arrangements,
    // kBorders).
    virtual void RunWindowCommand(int commandId) = 0;
    virtual bool IsWindowCommandChecked(int commandId) const { return false; }
    // Imports dropped element-set files as one list; false when refused
    // (an update runs).
    virtual bool ImportElementSetFiles(const std::vector<std::string>& paths) = 0;
    // An opening of a document is over (done, refused, cancelled or stopped
    // by an end, its views then closed); what waited for it may run.
    virtual void DocumentOpeningEnded() {}
};
