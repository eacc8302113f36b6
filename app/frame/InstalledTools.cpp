/*
 * Connects the main window to its tool dialogs through factories and callbacks. InstallShellTools
 * registers one factory per command; a factory builds its dialog under the given parent and
 * attaches whatever hooks, receivers or message handlers feed it, and most factories give null
 * when there is no application object. Such callbacks are stored outside the dialog and can
 * outlast it, so they hold it by QPointer, and those stored in the application or in global hooks
 * are also cleared when the dialog is destroyed. InstallListBars does the same for the two list
 * bars, and ToolDialogAdapter stands in for dialogs that cannot take commands themselves.
 */
#include "app/frame/InstalledTools.h"

#include "app/application/ApplicationCommands.h"
#include "app/application/SkyvaneApp.h"
#include "ui/CommandIds.h"
#include "app/dialogs/Browser.h"
#include "app/dialogs/DialogHelpers.h"
#include "app/dialogs/ShellExportDialogs.h"
#include "app/frame/AppGraphicServices.h"
#include "app/frame/AppTextualServices.h"
#include "app/frame/AppViewServices.h"
#include "app/frame/MainFrameWindow.h"
#include "app/dialogs/Help.h"
#include "app/remote/Connections.h"
#include "app/settings/GlobalSettingsDlg.h"
#include "app/timesync/Chronolink.h"
#include "app/timesync/TimeSynchronization.h"
#include "app/tools/GPFileImport.h"
#include "app/tools/TLEUpdate.h"
#include "app/tools/WebBrowser.h"
#include "app/tools/WebsiteEdit.h"
#include "app/tools/Websites.h"
#include "app/workspace/Workspace.h"
#include "app/workspace/WorkspaceDocument.h"
#include "app/settings/SettingsPagesInstall.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/StringTable.h"
#include "editors/ObserverListBar.h"
#include "editors/SatelliteListBar.h"
#include "editors/satellites/SatelliteCreation.h"
#include "editors/masks/HorizonMaskEdit.h"
#include "editors/observers/ObserverEdit.h"
#include "editors/satellites/SatelliteEdit.h"
#include "editors/satellites/SatelliteInfoDlg.h"
#include "ui/AppMessages.h"
#include "ui/PrivateMessages.h"

#include <QMenu>
#include <QPainter>

namespace {

using namespace command_id;

// Set at the end of InstallShellTools and cleared by UninstallShellTools. While it is false,
// ListBarsInstalledWithFrame and MadeWhenFirstOpened both answer false.
bool g_listBarsWithFrame = false;

// The dialogs InstallShellTools registers, by the command that shows them.
constexpr int kInstalledDialogs[] = {kConnections, kGlobalSettings, kAutomatedGPUpdate, kConfigureWebsites,
                                     kAutomatedTimeSync, kSatelliteInformation, kSatellites,
                                     kSatelliteCreation, kObservers, kHorizonMasks};

// Brings a window to the user whatever its state: showNormal restores a minimised one, and raise
// with activateWindow brings forward one that is already visible behind others. Null is accepted,
// so callbacks can pass a QPointer whose window may have gone.
void ShowWindow(QWidget* window)
{
    if (!window)
        return;
    window->showNormal();
    window->raise();
    window->activateWindow();
}

QWidget* MakeConnections(CMainFrame&, QWidget* parent)
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    // Listens from now on (127.0.0.1 unless configured otherwise).
    if (!app)
        return nullptr;
    auto* dialog = new Connections(parent, *app);
    InstallHelpKey(dialog, QStringLiteral("ToolsConnections.htm"));
    return dialog;
}

QWidget* MakeGlobalSettings(CMainFrame& frame, QWidget* parent)
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (!app)
        return nullptr;
    auto* dialog = new GlobalSettingsDlg(*app, parent);
    // The frame is held weakly, so a tick that comes after it has gone does nothing.
    dialog->SetClockTickHandler([owner = QPointer<CMainFrame>(&frame)] {
        if (owner)
            owner->OnClockTick();
    });
    // A document's "Defaults" replace the default instances the Observers
    // and Satellites pages show.
    DocumentServices& services = frame.GetWorkspace().Services();
    // The new handler wraps the one already set and calls it first, so the pages refill after the
    // earlier handler has dealt with the node. Replacing it without the call would cut that
    // handler off. Should the factory run again on the same workspace, another layer is added, and
    // a layer whose dialog has gone just passes the call on.
    services.loadDefaults = [previous = services.loadDefaults,
                             target = QPointer<GlobalSettingsDlg>(dialog)](const pugi::xml_node& defaults) {
        if (previous)
            previous(defaults);
        if (target)
            target->RefillDisplayDefaults();
    };
    return dialog;
}

QWidget* MakeGPUpdate(CMainFrame&, QWidget* parent)
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (!app)
        return nullptr;
    // Reads its settings, posts the update at launch when set, starts the schedule.
    auto* tool = new CTLEUpdate(*app, parent);
    // True means that the command was taken. Other commands, and a tool already destroyed, give
    // false, which ToolDialogAdapter::OnToolCommand returns to its caller.
    auto run = [tool = QPointer<CTLEUpdate>(tool)](int commandId) {
        if (!tool)
            return false;
        if (commandId == kUpdateGPData) {
            tool->PostUpdateRequest();
            return true;
        }
        if (commandId == kUpdateGPDataFromFile) {
            tool->UpdateFromFile();
            return true;
        }
        return false;
    };
    // With no enabled function, the adapter reports its commands as enabled for as long as the
    // tool exists.
    return new ToolDialogAdapter(tool, run, {}, parent);
}

QWidget* MakeWebsiteEdit(CMainFrame&, QWidget* parent)
{
    auto* editor = new WebsiteEdit(parent);
    auto run = [editor = QPointer<WebsiteEdit>(editor)](int commandId) {
        // ExecuteCommand decides which commands belong to the editor; a destroyed editor takes
        // none.
        return editor && editor->ExecuteCommand(commandId);
    };
    return new ToolDialogAdapter(editor, run, {}, parent);
}

QWidget* MakeTimeSynchronization(CMainFrame& frame, QWidget* parent)
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (!app)
        return nullptr;
    // Owned by the frame window: deleted with it, after the tool.
    auto* sync = new TimeSynchronization(app->Profile(), parent);
    CChronolink* tool = sync->Tool();
    // Without a tool there is nothing to return, and no hook has been set yet, so the object can
    // be deleted here instead of staying with the frame.
    if (!tool) {
        delete sync;
        return nullptr;
    }
    TimeSyncHooks hooks;
    // The hooks hold sync as a plain pointer, so they may be called only while it exists; clearing
    // them when the tool is destroyed keeps to that. The tool is held weakly, because showing it
    // can be asked for later, from a connection that completes.
    hooks.isConnected = [sync] { return sync->IsConnected(); };
    hooks.isElevated = [sync] { return sync->Client().StartsWithoutAuthentication(); };
    hooks.synchronizeNow = [sync] { sync->SynchronizeNow(); };
    // A helper that still has to start shows the tool once it is connected.
    hooks.connect = [sync, tool = QPointer<CChronolink>(tool)] {
        return sync->ConnectForTool([tool] { ShowWindow(tool); });
    };
    hooks.showAutomatedDialog = [tool = QPointer<CChronolink>(tool)] { ShowWindow(tool); };
    SetTimeSyncHooks(std::move(hooks));
    // The hooks point into the object: they go with the tool, which the
    // frame deletes first.
    QObject::connect(tool, &QObject::destroyed, [] { SetTimeSyncHooks({}); });
    // The close runs its waits while the frame and this object still exist.
    frame.AddShutdownWait([sync] { sync->WaitForSyncEnd(); });
    return tool;
}

QWidget* MakeSatelliteInformation(CMainFrame&, QWidget* parent)
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (!app)
        return nullptr;
    SatelliteInfoDlg::Services services;
    services.paintHeader = [](const QWidget* window, QPainter& painter) { PaintDialogHeader(window, painter); };
    auto* dialog = new SatelliteInfoDlg(app->Satellites(), app->Profile(), std::move(services), parent);
    InstallHelpKey(dialog, QStringLiteral("SatelliteInformation.htm"));
    // The hooks and the receiver below each take a copy of this weak pointer, and each copy turns
    // null when the dialog is destroyed.
    const QPointer<SatelliteInfoDlg> target(dialog);
    SatelliteInformationHooks hooks;
    // False covers both a dialog that has gone and a satellite that ShowSatellite does not show.
    hooks.showSatellite = [target](uint32_t number) { return target && target->ShowSatellite(number); };
    hooks.showDialog = [target] { ShowWindow(target); };
    SetSatelliteInformationHooks(std::move(hooks));
    // New element sets reach the dialog before the views.
    app->SetGPDataReceiver(CSkyvaneApp::kSatelliteInformation, [target](WParam, LParam) {
        if (target)
            target->OnGPDataChanged();
    });
    // The hooks and the receiver go with the dialog; the application may outlive the frame.
    QObject::connect(dialog, &QObject::destroyed, [] {
        // The destroyed signal comes from the QObject destructor, when the dialog's own part is
        // already gone, so this captures nothing of the dialog. The application is looked up again
        // because it may have gone first.
        SetSatelliteInformationHooks({});
        if (CSkyvaneApp* application = CSkyvaneApp::Instance())
            application->SetGPDataReceiver(CSkyvaneApp::kSatelliteInformation, {});
    });
    return dialog;
}

// The catalogues the editors change, the frame's list bars and views, and
// the launchers of an object's pages.
EditorHooks MakeEditorHooks(CMainFrame& frame, CSkyvaneApp& app)
{
    EditorHooks hooks;
    // The hooks borrow these addresses from the application and own none of them, so an editor
    // must not use them once the application object is gone.
    hooks.satellites = &app.Satellites();
    hooks.satelliteGroups = &app.SatelliteGroups();
    hooks.bodies = &app.Bodies();
    hooks.observers = &app.Observers();
    hooks.profile = &app.Profile();
    const QPointer<CMainFrame> owner(&frame);
    hooks.refreshSatelliteBar = [owner](int kind) {
        if (auto* bar = owner ? qobject_cast<SatelliteListDialogBar*>(owner->SatelliteListBar()) : nullptr)
            bar->Refresh(kind);
    };
    hooks.refreshObserverBar = [owner](int kind) {
        if (auto* bar = owner ? qobject_cast<ObserverListDialogBar*>(owner->ObserverListBar()) : nullptr)
            bar->Refresh(kind);
    };
    hooks.postToAllViews = [owner](uint32_t message, WParam wParam, LParam lParam) {
        if (owner)
            owner->PostToAllViews(message, wParam, lParam);
    };
    // The application is looked up at call time, so a late call finds null and is dropped.
    hooks.gpDataChanged = [] {
        if (CSkyvaneApp* application = CSkyvaneApp::Instance())
            application->PostGPDataChanged();
    };
    // This one and scriptSearchInputs keep a reference to the application instead, and must not be
    // called after it has been destroyed.
    hooks.waitForSatelliteFiles = [&app] { app.WaitForSatelliteFilesSaved(); };
    hooks.postToFrame = [owner](uint32_t message, WParam wParam, LParam lParam, MessagePayload payload) {
        // The payload is moved along with the message, so the lambda has nothing left of it after
        // the call.
        if (owner)
            owner->Target()->Post(message, wParam, lParam, std::move(payload));
    };
    hooks.paintHeader = [](const QWidget* window, QPainter& painter) { PaintDialogHeader(window, painter); };
    hooks.launchers.showInformation = [](ObjectId id) { ShowObjectInformation(id); };
    hooks.launchers.showNssdcPage = [](ObjectId id) { ShowObjectNssdcPage(id); };
    hooks.scriptSearchInputs = [&app](double& julianDate, GeodeticPosition& observer, bool& refraction) {
        // The instant is fixed first and then used for the observer's position, so the date and
        // the place handed to the script search belong together even if the default centre moves.
        julianDate = CurrentJulianDate();
        app.DefaultCenter().GetPosition(julianDate, observer, app.CenterSources());
        refraction = app.GetRefractionCorrection();
    };
    return hooks;
}

QWidget* MakeSatelliteEditor(CMainFrame& frame, QWidget* parent)
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (!app)
        return nullptr;
    auto* editor = new SatelliteEdit(MakeEditorHooks(frame, *app), parent);
    const QPointer<SatelliteEdit> target(editor);
    // The editor has a receiver slot of its own, apart from those of the information dialog and
    // the satellite list bar, so setting or clearing one leaves the other two in place.
    app->SetGPDataReceiver(CSkyvaneApp::kSatelliteEditor, [target](WParam, LParam) {
        if (target)
            target->OnGPDataChanged();
    });
    // The receiver goes with the editor; the application may outlive the frame.
    QObject::connect(editor, &QObject::destroyed, [] {
        if (CSkyvaneApp* application = CSkyvaneApp::Instance())
            application->SetGPDataReceiver(CSkyvaneApp::kSatelliteEditor, {});
    });
    return editor;
}

QWidget* MakeSatelliteCreation(CMainFrame& frame, QWidget* parent)
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (!app)
        return nullptr;
    return new SatelliteCreation(MakeEditorHooks(frame, *app), parent);
}

QWidget* MakeObserverEditor(CMainFrame& frame, QWidget* parent)
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (!app)
        return nullptr;
    auto* editor = new ObserverEdit(MakeEditorHooks(frame, *app), parent);
    const QPointer<ObserverEdit> target(editor);
    // The horizon-mask editor's changes reach the mask choice. A renamed
    // mask's payload is the pair (old name, new name).
    frame.SetMessageHandler(UWM_HORIZON_MASK_ADDED, [target](PrivateMessageEvent&) {
        if (target)
            target->OnHorizonMaskAdded();
    });
    frame.SetMessageHandler(UWM_HORIZON_MASK_DELETED, [target](PrivateMessageEvent&) {
        if (target)
            target->OnHorizonMaskDeleted();
    });
    frame.SetMessageHandler(UWM_HORIZON_MASK_RENAMED, [target](PrivateMessageEvent& message) {
        using Names = std::pair<std::string, std::string>;
        // Both the payload and the editor are tested, so a message without a pair of names is
        // ignored and no null pointer is followed.
        if (const Names* names = message.PayloadAs<Names>(); target && names)
            target->OnHorizonMaskRenamed(names->first, names->second);
    });
    return editor;
}

QWidget* MakeHorizonMaskEditor(CMainFrame& frame, QWidget* parent)
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (!app)
        return nullptr;
    // The mask collection is the one inside the application's observer catalogue, passed beside
    // the general hooks because EditorHooks, as filled above, has no separate entry for it.
    auto* editor = new HorizonMaskEdit(app->Observers().Masks(), MakeEditorHooks(frame, *app), parent);
    const QPointer<HorizonMaskEdit> target(editor);
    frame.SetMessageHandler(UWM_SELECT_HORIZON_MASK, [target](PrivateMessageEvent& message) {
        // The payload is the name of the mask to select; without one the current selection stays.
        if (const std::string* name = message.PayloadAs<std::string>(); target && name)
            target->SelectMask(*name);
    });
    frame.SetMessageHandler(UWM_HORIZON_MASKS_LOADED, [target](PrivateMessageEvent&) {
        if (target)
            target->AddNewMasksToList();
    });
    return editor;
}

void BuildWebLinksMenu(QMenu* popup)
{
    Websites& links = WebLinks();
    // With no links the menu ends at the configure entry, without a separator below it.
    if (!popup || links.Count() == 0)
        return;
    // The frame rebuilt the menu up to "Configure...": the links follow a separator.
    popup->addSeparator();
    // The frame has just cleared this menu, so links built for an earlier opening are no longer in
    // it. Marking the menu outdated makes the build start afresh.
    links.SetMenuOutdated();
    links.BuildMenu(popup, [](int commandId) {
        // The application is looked up when a link is chosen, not when the menu is built, and a
        // choice made while there is no command set does nothing.
        CSkyvaneApp* app = CSkyvaneApp::Instance();
        if (app && app->HasCommands())
            app->Commands().Execute(commandId);
    });
}

void InstallBrowsers()
{
    WebBrowserAccess access;
    // The list keeps the order of BrowserTable. The display names are resolved here, once, so they
    // stay as the string table gave them at installation.
    for (const BrowserTableRow& row : BrowserTable)
        access.browsers.push_back({row.browserId, QString::fromUtf8(LoadStringText(row.displayNameId))});
    access.open = [](const QString& url, int kind) { return OpenUrlInBrowser(url, kind); };
    SetWebBrowsers(std::move(access));
}

} // namespace

// No dialog is created here: a registration stores a factory for the frame to call later. The
// commands registered must match kInstalledDialogs, because UninstallShellTools walks that array;
// a dialog added in one place but not the other would stay registered after removal.
void InstallShellTools()
{
    RegisterToolDialog(kConnections, MakeConnections);
    RegisterToolDialog(kGlobalSettings, MakeGlobalSettings);
    RegisterToolDialog(kAutomatedGPUpdate, MakeGPUpdate);
    RegisterToolDialog(kConfigureWebsites, MakeWebsiteEdit);
    RegisterToolDialog(kAutomatedTimeSync, MakeTimeSynchronization);
    RegisterToolDialog(kSatelliteInformation, MakeSatelliteInformation);
    RegisterToolDialog(kSatellites, MakeSatelliteEditor);
    RegisterToolDialog(kSatelliteCreation, MakeSatelliteCreation);
    RegisterToolDialog(kObservers, MakeObserverEditor);
    RegisterToolDialog(kHorizonMasks, MakeHorizonMaskEditor);
    InstallBrowsers();
    // Their loading at start-up (with the observers) and the handler of the
    // link commands.
    InstallWebLinks();
    SetWebLinksMenuBuilder(BuildWebLinksMenu);
    // Views reach the catalogues, the document and the frames through it.
    SetViewServices(&AppViewServices::Instance());
    SetTextualServices(&AppTextualServices::Instance());
    SetGraphicServices(&AppGraphicServices::Instance());
    SetViewExportDialogs(&ShellExportDialogs::Instance());
    // The settings dialog's Satellites and Observers tabs, the views' launchers.
    InstallObjectEditors();
    g_listBarsWithFrame = true;
}

bool ListBarsInstalledWithFrame() { return g_listBarsWithFrame; }

bool MadeWhenFirstOpened(int commandId)
{
    // Without the installed flag there is no satellite factory of ours to delay, so the answer is
    // false for that command as well.
    return g_listBarsWithFrame && commandId == kSatellites;
}

void InstallListBars(CMainFrame& frame)
{
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    if (!app)
        return;
    const int sides = bar_style::kAlignLeft | bar_style::kAlignRight;

    ObjectListLaunchers launchers;
    launchers.showInformation = [](ObjectId id) { ShowObjectInformation(id); };
    launchers.showNssdcPage = [](ObjectId id) { ShowObjectNssdcPage(id); };
    // The bar takes the frame as its parent and is owned by it from here on; the raw pointer is
    // used just for the set-up below.
    auto* satellites = new SatelliteListDialogBar({&app->Satellites(), &app->SatelliteGroups(), &app->Bodies()},
                                                  app->Profile(), launchers, &frame);
    frame.SetListBar(CMainFrame::ListBar::Satellites, satellites,
                     [bar = QPointer<SatelliteListDialogBar>(satellites)] {
                         if (bar)
                             bar->Reload();
                     });
    satellites->CreateDocked(&frame, SatelliteListDialogBar::kBarId, sides);

    auto* observers = new ObserverListDialogBar(&app->Observers(), app->Profile(), &frame);
    frame.SetListBar(CMainFrame::ListBar::Observers, observers, [bar = QPointer<ObserverListDialogBar>(observers)] {
        if (bar)
            bar->Reload();
    });
    observers->CreateDocked(&frame, ObserverListDialogBar::kBarId, sides);

    // The handlers below stay in the frame and the application after this function returns, so
    // they take weak pointers to the bars.
    const QPointer<SatelliteListDialogBar> satelliteBar(satellites);
    const QPointer<ObserverListDialogBar> observerBar(observers);
    // The first message parameter carries the object's id and the second the value handed on to
    // the bar; both are narrowed from the wider message types.
    frame.SetMessageHandler(UWM_OBJECT_USAGE_CHANGED, [satelliteBar](PrivateMessageEvent& message) {
        if (satelliteBar)
            satelliteBar->OnUsageChanged(static_cast<ObjectId>(message.GetWParam()),
                                         static_cast<int>(message.GetLParam()));
    });
    // Same layout as above, with the observer's number as a plain 32-bit value.
    frame.SetMessageHandler(UWM_OBSERVER_USAGE_CHANGED, [observerBar](PrivateMessageEvent& message) {
        if (observerBar)
            observerBar->OnUsageChanged(static_cast<uint32_t>(message.GetWParam()),
                                        static_cast<int>(message.GetLParam()));
    });
    app->SetGPDataReceiver(CSkyvaneApp::kSatelliteListBar, [satelliteBar](WParam, LParam) {
        if (satelliteBar)
            satelliteBar->OnGPDataChanged();
    });
    // The receiver goes with the bar; the application may outlive the frame.
    QObject::connect(satellites, &QObject::destroyed, [] {
        if (CSkyvaneApp* owner = CSkyvaneApp::Instance())
            owner->SetGPDataReceiver(CSkyvaneApp::kSatelliteListBar, {});
    });
}

// Registers empty functions and null services in place of what was installed. Dialogs that a frame
// has already made are not touched; they go with their frame.
void UninstallShellTools()
{
    g_listBarsWithFrame = false;
    for (int commandId : kInstalledDialogs)
        RegisterToolDialog(commandId, {});
    SetWebLinksMenuBuilder({});
    SetTimeSyncHooks({});
    // These two calls take back what InstallWebLinks set up, the loader and the handler of the
    // link commands.
    CSkyvaneApp::Services().loadWebLinks = {};
    ApplicationCommands::SetWebLinkHandler({});
    SetViewServices(nullptr);
    SetTextualServices(nullptr);
    SetGraphicServices(nullptr);
    SetViewExportDialogs(nullptr);
}

// --- ToolDialogAdapter -------------------------------------------------------------

ToolDialogAdapter::ToolDialogAdapter(QWidget* dialog, std::function<bool(int)> run, std::function<bool(int)> enabled,
                                     QWidget* frame)
    : QWidget(frame, Qt::Window), dialog_(dialog), run_(std::move(run)), enabled_(std::move(enabled))
{
    setObjectName(QStringLiteral("ToolDialogAdapter"));
    // Never made into a window of its own; its dialog is.
    setAttribute(Qt::WA_DontShowOnScreen);
}

// The dialog and the adapter can be children of the same frame, which may delete either one first.
// If the dialog went first, the QPointer is null and the delete does nothing; otherwise the dialog
// goes here and leaves its parent's list of children.
ToolDialogAdapter::~ToolDialogAdapter() { delete dialog_.data(); }

// The dialog is not tested here, so a run function must itself cope with a dialog that has gone,
// as those of the two factories above do.
bool ToolDialogAdapter::OnToolCommand(int commandId) { return run_ && run_(commandId); }

bool ToolDialogAdapter::IsToolCommandEnabled(int commandId) const
{
    // A destroyed dialog disables its commands; after that, a missing enabled function counts as
    // yes.
    if (!dialog_)
        return false;
    return !enabled_ || enabled_(commandId);
}

// Qt's show() and hide() end up in this virtual, so the frame can treat the adapter like the
// dialog itself. The base version is not called, so isVisible() on the adapter stays false; ask
// Dialog() for the real state.
void ToolDialogAdapter::setVisible(bool visible)
{
    // The adapter itself stays hidden: it shows and hides its dialog.
    if (!dialog_)
        return;
    if (visible)
        ShowWindow(dialog_);
    else
        dialog_->hide();
}

// --- Helpers ---------------------------------------------------------------------------

QWidget* ToolWindow(CMainFrame& frame, int commandId)
{
    QWidget* dialog = frame.ToolDialog(commandId);
    // The cast of a null dialog is null too, so a tool the frame does not have falls through and
    // returns null. An adapter whose dialog has been destroyed also gives null.
    if (auto* adapter = qobject_cast<ToolDialogAdapter*>(dialog))
        return adapter->Dialog();
    return dialog;
}

bool ImportDroppedElementSetFiles(CMainFrame& frame, const std::vector<std::string>& paths)
{
    if (paths.empty())
        return false;
    // The tool is registered behind an adapter, so the cast works on the window that ToolWindow
    // unwraps; cast directly, the frame's entry would give null.
    if (auto* tool = qobject_cast<CTLEUpdate*>(ToolWindow(frame, kAutomatedGPUpdate))) {
        tool->UpdateFromFile(paths);
        return true;
    }
    CSkyvaneApp* app = CSkyvaneApp::Instance();
    // The worker path reports whether the import was started, while the path through the tool
    // above reports true as soon as the files are handed over.
    return app && StartGPFileImport(app->UpdateWorker(), paths);
}
