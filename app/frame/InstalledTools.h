#pragma once
// The tool dialogs and services the program plugs into its main window:
// Connections, Global Settings, GP Data Updates, the web links with their
// editor and browsers, time synchronisation, and the services views use.
// InstallShellTools registers them before start-up (the web links load with
// the observers, on the loader thread); the frame then
// creates each dialog hidden with its window (or, for the editors that have
// nothing to do until they are seen, when first opened) and destroys it
// with itself, before the catalogues and the application object go.
// User-interface thread.

#include "ui/ToolDialogs.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class CMainFrame;

// Registers every tool dialog, the web-links menu, the browsers and the web
// links' loader. Call once before CSkyvaneApp::InitInstance.
void InstallShellTools();
// Removes what InstallShellTools registered (tests).
void UninstallShellTools();

// Puts the satellite and observer list bars in place of the frame's
// stand-ins, with their usage messages, the "GP data changed" receiver and
// the launchers of the object information; their reload runs at the end of
// start-up. The frame calls it once its bars exist, when InstallShellTools
// asked for it; tests call it themselves.
void InstallListBars(CMainFrame& frame);
bool ListBarsInstalledWithFrame();
// The installed dialogs that the frame makes when first opened rather than
// with its window: the satellite editor, which fills and sorts lists of the
// whole catalogue, work a start need not wait for.
bool MadeWhenFirstOpened(int commandId);

// The frame's entry for a tool dialog that cannot take the forwarded
// commands itself: it stands for the dialog (showing or hiding it shows or
// hides the dialog), passes the commands on, and deletes the dialog with
// itself. It never shows a window of its own.
class ToolDialogAdapter final : public QWidget, public ToolCommandTarget {
    Q_OBJECT
public:
    ToolDialogAdapter(QWidget* dialog, std::function<bool(int commandId)> run,
                      std::function<bool(int commandId)> enabled, QWidget* frame);
    ~ToolDialogAdapter() override;

    QWidget* Dialog() const { return dialog_; }

    bool OnToolCommand(int commandId) override;
    bool IsToolCommandEnabled(int commandId) const override;
    void setVisible(bool visible) override;

private:
    QPointer<QWidget> dialog_;
    std::function<bool(int)> run_;
    std::function<bool(int)> enabled_;
};

// The window a person sees for a tool command (the dialog behind an
// adapter), or null when the frame has none; made now when it is made when
// first opened.
QWidget* ToolWindow(CMainFrame& frame, int commandId);

// Element-set files dropped on the workspace: through the GP Data Updates
// tool when it exists (unreadable files are reported, progress shows in the
// status bar), else straight to the worker. True when something was started
// or handed over.
bool ImportDroppedElementSetFiles(CMainFrame& frame, const std::vector<std::string>& paths);
