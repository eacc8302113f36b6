// The main window's tool dialogs: made hidden with the window, or the first
// time anything asks for one that is made when first opened; shown and
// toggled by their commands.

#include "app/frame/MainFrameWindow.h"

#include "ui/ToolDialogs.h"

bool CMainFrame::CreateToolDialog(int commandId)
{
    toolDialogsLater_.erase(commandId);
    if (ExistingToolDialog(commandId))
        return true;
    const ToolDialogFactory factory = ToolDialogFactoryOf(commandId);
    if (!factory)
        return false;
    QWidget* dialog = factory(*this, this);
    if (!dialog)
        return false;
    dialog->hide();
    toolDialogs_[commandId] = dialog;
    // Its command's check mark follows whether it is shown.
    dialog->installEventFilter(this);
    connect(dialog, &QObject::destroyed, this, [this] { RequestCommandUpdate(); });
    RequestCommandUpdate();
    return true;
}

QWidget* CMainFrame::ToolDialog(int commandId)
{
    if (toolDialogsLater_.count(commandId) > 0 && loaded_ && !closed_)
        CreateToolDialog(commandId);
    return ExistingToolDialog(commandId);
}

QWidget* CMainFrame::ExistingToolDialog(int commandId) const
{
    const auto it = toolDialogs_.find(commandId);
    return it == toolDialogs_.end() ? nullptr : it->second.data();
}

bool CMainFrame::HasToolDialog(int commandId) const
{
    return ExistingToolDialog(commandId) != nullptr || toolDialogsLater_.count(commandId) > 0;
}

void CMainFrame::ShowToolDialog(int commandId)
{
    QWidget* dialog = ToolDialog(commandId);
    if (!dialog)
        return;
    dialog->showNormal();
    dialog->raise();
    dialog->activateWindow();
}

void CMainFrame::ToggleToolDialog(int commandId)
{
    QWidget* dialog = ToolDialog(commandId);
    if (!dialog)
        return;
    if (dialog->isVisible())
        dialog->hide();
    else
        ShowToolDialog(commandId);
}
