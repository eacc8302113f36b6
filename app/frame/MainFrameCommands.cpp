// The main window's command table and what runs on it: the actions made from
// it, a command run (the active view, the tool dialog owning it, the frame, the
// application), and every action's state, brought up to date on request.

#include "app/frame/MainFrameWindow.h"

#include "app/application/ApplicationCommands.h"
#include "app/application/MessageLogWindow.h"
#include "app/application/ProductInfo.h"
#include "app/application/SkyvaneApp.h"
#include "app/frame/FrameIcons.h"
#include "app/frame/StatusBar.h"
#include "model/core/StringIds.h"
#include "ui/AppText.h"
#include "ui/CommandIds.h"
#include "ui/ToolDialogs.h"
#include "views/framework/ViewBase.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

namespace {

using namespace command_id;

// Builds the frame's actions from one static table, routes each command through a chain of
// possible handlers and writes the resulting states back to the actions. CreateActions fills
// actions_ by id, and an action made by AddAction triggers ExecuteCommand, which stops at the
// first handler that takes the command and then calls UpdateCommands. eventFilter watches bars,
// dialogs and subwindows and asks for the same update through RequestCommandUpdate, which merges
// bursts of requests. State updates and the filter's own work wait until loaded_ is set.
QString WithoutMnemonic(QString text)
{
    text.remove(QLatin1Char('&'));
    return text;
}

// Marks a row without a platform key, for which CreateActions reads the row's shortcut text
// instead. A row with a standard key never has its shortcut text read, even where the platform
// binds nothing to that key.
constexpr QKeySequence::StandardKey kNoKey = QKeySequence::UnknownKey;

// What an entry of the command table is besides its text, key and icon.
enum FrameCommandFlag : unsigned {
    // The flags are single bits tested with &, so a further one takes the next free bit, 16.
    kCheckable = 1,
    // The application's own action (help pages, web site) when it has one;
    // the active view is not asked about it.
    kApplicationAction = 2,
    // The platform's quit entry, without a status tip.
    kQuits = 4,
    // Carries the shield while the time helper would need elevation.
    kShield = 8,
};

} // namespace

// Both start false, so a command that the active view claims without setting anything ends up
// disabled and unchecked.
struct CMainFrame::CommandState {
    bool enabled = false;
    bool checked = false;
};

// One menu or toolbar command of the frame. run does what the frame does
// for it and returns false when it did nothing (null: the application runs
// it); state gives its enabled and checked states (null: the application's
// action keeps its own).
struct CMainFrame::FrameCommand {
    // Key of actions_ and argument of run and state, which lets one function serve several rows.
    // It must be unique in the table, as FindFrameCommand returns the first match.
    int id;
    // Used only when the frame makes the action itself; an action taken from the application keeps
    // its own text.
    int textId;
    QKeySequence::StandardKey standardKey;
    // Key text such as "Ctrl+F4", read only where standardKey is kNoKey. Null there leaves the
    // action's shortcut as it is.
    const char* shortcut;
    unsigned flags;
    const char* iconNames; // theme names separated by '|', or null
    // CreateActions passes it on together with the icon names, so it has no effect in a row whose
    // iconNames is null.
    QStyle::StandardPixmap fallback;
    // A plain function pointer, so a lambda used here cannot capture. Returning false does not end
    // the command but hands it on to the application.
    bool (*run)(CMainFrame& frame, int commandId);
    CommandState (*state)(const CMainFrame& frame, int commandId);
};

// The action is a child of the frame, so Qt deletes it with the window. Its trigger carries the id
// into ExecuteCommand, the same way in as a direct call.
QAction* CMainFrame::AddAction(int commandId, int textId)
{
    auto* action = new QAction(Text(textId), this);
    action->setData(commandId);
    connect(action, &QAction::triggered, this, [this, commandId] { ExecuteCommand(commandId); });
    actions_[commandId] = action;
    return action;
}

// Where an action comes from is settled once, here: the application's commands must exist by now
// for the help rows to use its actions. Otherwise the frame makes its own, which still reach the
// application through ExecuteCommand because their run is null.
void CMainFrame::CreateActions()
{
    for (const FrameCommand& command : FrameCommands()) {
        QAction* action = nullptr;
        if ((command.flags & kApplicationAction) && app_.HasCommands())
            action = app_.Commands().Action(command.id);
        // An action taken from the application is only entered in the map. It is not connected to
        // ExecuteCommand here, nor does it become a child of the frame.
        if (action)
            actions_[command.id] = action;
        else
            action = AddAction(command.id, command.textId);
        // Qt flips a checkable action's mark on each trigger, before the command has run. The
        // update at the end of ExecuteCommand then puts the real state back.
        action->setCheckable((command.flags & kCheckable) != 0);
        if (command.standardKey != kNoKey)
            action->setShortcut(QKeySequence(command.standardKey));
        else if (command.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(command.shortcut)));
        // The names are split in table order: "image-x-generic|camera-photo" gives a list of two
        // names, image-x-generic first.
        if (command.iconNames)
            action->setIcon(frame_icons::ThemeIcon(QString::fromLatin1(command.iconNames).split(QLatin1Char('|')),
                                                   command.fallback));
        // Must follow setIcon, as it keeps the plain icon that UpdateCommands puts back when the
        // shield goes. kAutomatedTimeSync names no icon, so an empty one is kept and the shield
        // then simply disappears.
        if (command.flags & kShield)
            timeIcons_[command.id] = action->icon();
        // The tip is made from the action's own text and not from textId, so it also matches the
        // menu for an action taken from the application.
        if (command.flags & kQuits)
            action->setMenuRole(QAction::QuitRole);
        else
            action->setStatusTip(WithoutMnemonic(action->text()));
    }
    // "Full screen" is also left with Escape; F11 is the desktop's usual key.
    if (QAction* fullScreen = actions_[kFullScreen]; fullScreen->shortcut().isEmpty())
        fullScreen->setShortcut(QKeySequence(Qt::Key_F11));
    // Likewise Ctrl+Q, where the platform names no key for quitting.
    if (QAction* exit = actions_[kExit]; exit->shortcut().isEmpty())
        exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

    // These two ids have no row in the table, so UpdateCommands never touches their states. The
    // application may give null for them, which Action then returns just as it does for an unknown
    // id.
    if (app_.HasCommands()) {
        actions_[command_id::kAbout] = app_.Commands().Action(command_id::kAbout);
        actions_[command_id::kHelp] = app_.Commands().Action(command_id::kHelp);
        if (QAction* about = actions_[command_id::kAbout]; about && !QApplication::windowIcon().isNull())
            about->setIcon(QApplication::windowIcon());
        if (QAction* help = actions_[command_id::kHelp])
            help->setIcon(frame_icons::ThemeIcon({QStringLiteral("help-browser"), QStringLiteral("help-contents")},
                                                 QStyle::SP_DialogHelpButton));
    }
}

// Looks up with find, which adds no empty entry for an unknown id. Callers must expect null.
QAction* CMainFrame::Action(int commandId) const
{
    const auto it = actions_.find(commandId);
    return it == actions_.end() ? nullptr : it->second;
}

// The first handler to return true ends the search. The result tells whether anything took the
// command, not whether the user carried it through: a cancelled open still counts as handled.
bool CMainFrame::ExecuteCommand(int commandId)
{
    bool handled = false;
    if (ViewBase* view = GetActiveChildView(); view && view->OnCommand(commandId)) {
        handled = true;
    } else if (const int owner = OwnerOfCommand(commandId)) {
        // The cast gives null both for a missing dialog and for one that takes no commands. Once a
        // command has an owner, neither the frame's run nor the application is asked, even when
        // the dialog refuses it.
        auto* target = dynamic_cast<ToolCommandTarget*>(ToolDialog(owner));
        handled = target && target->OnToolCommand(commandId);
    } else if (const FrameCommand* command = FindFrameCommand(commandId);
               command && command->run && command->run(*this, commandId)) {
        handled = true;
    } else if (app_.HasCommands()) {
        // Reached when a row has no run, when run returned false, as kClose does without a
        // subwindow, or when the id has no row at all.
        handled = app_.Commands().Execute(commandId);
    }
    // Needed even when nothing handled the command, because a checkable action has already flipped
    // its mark.
    UpdateCommands();
    return handled;
}

// The table is a local static, so the span and pointers into it stay valid for the rest of the
// run. The shared rules are static too, which lets the captureless lambdas call one another and
// still convert to function pointers.
std::span<const CMainFrame::FrameCommand> CMainFrame::FrameCommands()
{
    using Frame = CMainFrame;
    using State = CommandState;
    // Rules and actions several commands share.
    static constexpr auto always = [](const Frame&, int) { return State{true, false}; };
    static constexpr auto anySubWindow = [](const Frame& f, int) {
        return State{!f.mdiArea_->subWindowList().isEmpty(), false};
    };
    // currentSubWindow still answers while the application is not the active one, when
    // activeSubWindow would give null.
    static constexpr auto activeSubWindow = [](const Frame& f, int) {
        return State{f.mdiArea_->currentSubWindow() != nullptr, false};
    };
    static constexpr auto hasTool = [](const Frame& f, int id) { return State{f.HasToolDialog(id), false}; };
    // The command id doubles as the id of the tool dialog. Without such a dialog it returns false
    // and the application is asked.
    static constexpr auto showTool = [](Frame& f, int id) {
        if (!f.ToolDialog(id))
            return false;
        f.ShowToolDialog(id);
        return true;
    };
    static constexpr auto output = [](Frame& f, int id) {
        ViewBase* view = f.GetActiveChildView();
        if (!view)
            return false;
        // The ability is tested again here because ExecuteCommand can be called without regard to
        // the action's enabled state. kPrintView with CanPrint false matches no other branch and
        // ends in false.
        if (id == kPrintView && view->Output().CanPrint())
            view->Output().PrintView();
        else if (id == kSaveView && view->Output().CanSave())
            view->Output().SaveViewToFile();
        else if (id == kRecordView && view->Output().CanRecord())
            view->Output().RecordViewToAvi();
        else
            return false;
        return true;
    };
    static constexpr auto timeSync = [](const Frame&, int) { return State{GetTimeSyncHooks().IsSet(), false}; };
    // Asks the kAutomatedGPUpdate dialog, but only if it already exists; until then both update
    // commands are disabled unless the active view claims them.
    static constexpr auto gpUpdate = [](const Frame& f, int id) {
        auto* target = dynamic_cast<ToolCommandTarget*>(f.ExistingToolDialog(kAutomatedGPUpdate));
        return State{target && target->IsToolCommandEnabled(id), false};
    };
    static constexpr auto arrange = [](Frame& f, int id) {
        f.Arrange(id);
        return true;
    };
    // The tool bar and the status bar; full screen has hidden both for a while.
    static constexpr auto barOf = [](const Frame& f, int id) -> QWidget* {
        // The cast gives both branches a common type, as the two bar classes do not convert to
        // each other. Any id but kToolBar means the status bar.
        return id == kToolBar ? static_cast<QWidget*>(f.toolBar_) : f.statusBar_;
    };
    static constexpr auto toggleBar = [](Frame& f, int id) {
        QWidget* bar = barOf(f, id);
        // Leaving full screen restores both bars from the visibility saved on entry, so a toggle
        // made in between would be lost.
        if (f.fullScreen_ || !bar)
            return false;
        // isVisibleTo ignores whether the frame itself is on screen, so a bar in a hidden window
        // still counts as shown.
        bar->setVisible(!bar->isVisibleTo(&f));
        return true;
    };
    static constexpr auto barShown = [](const Frame& f, int id) {
        const QWidget* bar = barOf(f, id);
        return State{!f.fullScreen_, bar && bar->isVisibleTo(&f)};
    };
    using S = QStyle;
    // Rows are filled by position, in the order of FrameCommand's fields.
    static const FrameCommand table[] = {
        {kOpen, IDS_MENU_OPEN, QKeySequence::Open, nullptr, 0, "document-open", S::SP_DialogOpenButton,
         [](Frame& f, int) {
             // OpenDocumentCommand reports nothing back. Returning true keeps a cancelled dialog
             // from passing the command on to the application.
             f.OpenDocumentCommand();
             return true;
         },
         always},
        {kSave, IDS_MENU_SAVE, QKeySequence::Save, nullptr, 0, "document-save", S::SP_DialogSaveButton,
         [](Frame& f, int) { return f.SaveDocument(false); },
         [](const Frame& f, int) { return State{f.app_.IsModified(), false}; }},
        {kSaveAs, IDS_MENU_SAVE_AS, QKeySequence::SaveAs, nullptr, 0, "document-save-as", S::SP_DialogSaveButton,
         [](Frame& f, int) { return f.SaveDocument(true); },
         [](const Frame& f, int) {
             // Unlike Save, this needs no changes, only some view, whether in the workspace area
             // or floating.
             return State{!f.mdiArea_->subWindowList().isEmpty() || !f.FloatingViews().empty(), false};
         }},
        {kPrintView, IDS_MENU_PRINT_VIEW, QKeySequence::Print, nullptr, 0, "document-print",
         S::SP_FileDialogDetailedView, output,
         [](const Frame& f, int) {
             const ViewBase* view = f.GetActiveChildView();
             return State{view && view->Output().CanPrint(), false};
         }},
        {kSaveView, IDS_MENU_SAVE_VIEW, kNoKey, nullptr, 0, "image-x-generic|camera-photo",
         S::SP_FileDialogContentsView, output,
         [](const Frame& f, int) {
             const ViewBase* view = f.GetActiveChildView();
             return State{view && view->Output().CanSave(), false};
         }},
        {kRecordView, IDS_MENU_RECORD_VIEW, kNoKey, nullptr, 0, "media-record", S::SP_MediaPlay, output,
         [](const Frame& f, int) {
             const ViewBase* view = f.GetActiveChildView();
             return State{view && view->Output().CanRecord(), false};
         }},
        {kClose, IDS_MENU_CLOSE, kNoKey, "Ctrl+F4", 0, nullptr, S::SP_TitleBarCloseButton,
         [](Frame& f, int) {
             QMdiSubWindow* window = f.mdiArea_->currentSubWindow();
             if (!window)
                 return false;
             // The subwindow may refuse to close; the command counts as handled all the same.
             window->close();
             return true;
         },
         activeSubWindow},
        {kExit, IDS_MENU_EXIT, QKeySequence::Quit, nullptr, kQuits, nullptr, S::SP_TitleBarCloseButton,
         [](Frame& f, int) {
             f.close();
             return true;
         },
         always},
        {kToolBar, IDS_MENU_TOOLBAR, kNoKey, nullptr, kCheckable, nullptr, S::SP_TitleBarMenuButton, toggleBar,
         barShown},
        {kStatusBar, IDS_MENU_STATUS_BAR, kNoKey, nullptr, kCheckable, nullptr, S::SP_TitleBarMenuButton, toggleBar,
         barShown},
        {kSatelliteGroups, IDS_MENU_SATELLITE_GROUPS, kNoKey, nullptr, kCheckable, nullptr, S::SP_DirIcon,
         [](Frame& f, int) {
             // The flag, not the widget's visibility, is what both the toggle and the check mark
             // go by. eventFilter clears it when the user closes the bar with its own button.
             f.ShowSatelliteBar(!f.satelliteBarShown_);
             return true;
         },
         [](const Frame& f, int) { return State{true, f.satelliteBarShown_}; }},
        {kObserverGroups, IDS_MENU_OBSERVER_GROUPS, kNoKey, nullptr, kCheckable, nullptr, S::SP_DirIcon,
         [](Frame& f, int) {
             f.ShowObserverBar(!f.observerBarShown_);
             return true;
         },
         [](const Frame& f, int) { return State{true, f.observerBarShown_}; }},
        {kViewProperties, IDS_MENU_VIEW_PROPERTIES, kNoKey, "Alt+Return", kCheckable, "document-properties",
         S::SP_FileDialogInfoView,
         [](Frame& f, int) {
             if (f.viewProperties_) {
                 f.SetViewPropertiesVisible(false);
                 f.SwitchViewProperties(nullptr, false);
             } else {
                 // Without an active view the mode still goes on, but there is no view to switch
                 // the sheet to.
                 f.SetViewPropertiesVisible(true);
                 if (ViewBase* view = f.GetActiveChildView())
                     f.SwitchViewProperties(view, true);
             }
             return true;
         },
         [](const Frame& f, int) { return State{f.mdiArea_->currentSubWindow() != nullptr, f.viewProperties_}; }},
        {kSatelliteInformation, IDS_MENU_SATELLITE_INFORMATION, kNoKey, nullptr, kCheckable, "dialog-information",
         S::SP_MessageBoxInformation,
         [](Frame& f, int id) {
             f.ToggleToolDialog(id);
             return f.ToolDialog(id) != nullptr;
         },
         [](const Frame& f, int id) {
             // A tool whose dialog does not exist yet is enabled but unchecked.
             const QWidget* dialog = f.ExistingToolDialog(id);
             return State{f.HasToolDialog(id), dialog && dialog->isVisible()};
         }},
        {kMessages, IDS_MENU_MESSAGES, kNoKey, nullptr, kCheckable, "dialog-messages|mail-message|text-x-generic",
         S::SP_FileDialogListView,
         [](Frame& f, int) {
             if (!f.messageLog_)
                 return false;
             if (f.messageLog_->IsShown())
                 f.HideMessages();
             else
                 f.ShowMessages();
             return true;
         },
         [](const Frame& f, int) { return State{f.messageLog_ != nullptr, f.messageLog_ && f.messageLog_->IsShown()}; }},
        {kFullScreen, IDS_MENU_FULL_SCREEN, QKeySequence::FullScreen, nullptr, kCheckable, "view-fullscreen",
         S::SP_TitleBarMaxButton,
         [](Frame& f, int) {
             f.SetFullScreenMode(!f.fullScreen_);
             return true;
         },
         [](const Frame& f, int) { return State{true, f.fullScreen_}; }},
        {kObservers, IDS_MENU_OBSERVERS, kNoKey, nullptr, 0, "find-location|user-home", S::SP_DirHomeIcon, showTool,
         hasTool},
        {kSatellites, IDS_MENU_SATELLITES, kNoKey, nullptr, 0, "network-wireless|applications-science",
         S::SP_DriveNetIcon, showTool, hasTool},
        {kHorizonMasks, IDS_MENU_HORIZON_MASKS, kNoKey, nullptr, 0, nullptr, S::SP_ArrowUp, showTool, hasTool},
        {kGlobalSettings, IDS_MENU_GLOBAL_SETTINGS, QKeySequence::Preferences, nullptr, 0,
         "preferences-system|preferences-other", S::SP_ComputerIcon, showTool, hasTool},
        {kSynchronizeTime, IDS_MENU_SYNCHRONIZE_TIME, kNoKey, nullptr, kShield,
         "appointment-soon|preferences-system-time", S::SP_BrowserReload,
         [](Frame&, int) {
             const TimeSyncHooks& hooks = GetTimeSyncHooks();
             if (!hooks.IsSet())
                 return false;
             hooks.synchronizeNow();
             return true;
         },
         timeSync},
        {kUpdateGPData, IDS_MENU_UPDATE_GP, kNoKey, nullptr, 0, "view-refresh|software-update-available",
         S::SP_BrowserReload, nullptr, gpUpdate},
        {kUpdateGPDataFromFile, IDS_MENU_UPDATE_GP_FROM_FILE, kNoKey, nullptr, 0, nullptr, S::SP_FileIcon, nullptr,
         gpUpdate},
        {kAutomatedTimeSync, IDS_MENU_AUTOMATED_TIME_SYNC, kNoKey, nullptr, kShield, nullptr, S::SP_BrowserReload,
         [](Frame&, int) {
             const TimeSyncHooks& hooks = GetTimeSyncHooks();
             if (!hooks.IsSet())
                 return false;
             // connect is tried only when there is no connection, and the dialog opens only once
             // there is one. A failed connect still returns true, so the application is not asked
             // as well.
             if (hooks.isConnected() || hooks.connect())
                 hooks.showAutomatedDialog();
             return true;
         },
         timeSync},
        {kAutomatedGPUpdate, IDS_MENU_AUTOMATED_GP_UPDATE, kNoKey, nullptr, 0, nullptr, S::SP_BrowserReload, showTool,
         hasTool},
        {kConnections, IDS_MENU_CONNECTIONS, kNoKey, nullptr, 0, "network-workgroup|network-wired", S::SP_DriveNetIcon,
         showTool, hasTool},
        {kSatelliteCreation, IDS_MENU_SATELLITE_CREATION, kNoKey, nullptr, 0, nullptr, S::SP_FileIcon, showTool,
         hasTool},
        {kSpaceWeather, IDS_MENU_SPACE_WEATHER, kNoKey, nullptr, 0, "weather-clear", S::SP_MessageBoxWarning, showTool,
         hasTool},
        {kConfigureWebsites, IDS_MENU_CONFIGURE, kNoKey, nullptr, 0, nullptr, S::SP_FileDialogDetailedView, showTool,
         hasTool},
        {kCascade, IDS_MENU_CASCADE, kNoKey, "Shift+F5", 0, "window-cascade", S::SP_TitleBarNormalButton, arrange,
         anySubWindow},
        {kTileHorizontally, IDS_MENU_TILE_HORIZONTALLY, kNoKey, "Shift+F4", 0, nullptr,
         S::SP_ToolBarVerticalExtensionButton, arrange, anySubWindow},
        {kTileVertically, IDS_MENU_TILE_VERTICALLY, kNoKey, nullptr, 0, nullptr, S::SP_ToolBarHorizontalExtensionButton,
         arrange, anySubWindow},
        {kArrangeIcons, IDS_MENU_ARRANGE_ICONS, kNoKey, nullptr, 0, nullptr, S::SP_TitleBarMinButton, arrange,
         anySubWindow},
        {kBorders, IDS_MENU_BORDERS, kNoKey, nullptr, kCheckable, nullptr, S::SP_TitleBarNormalButton,
         [](Frame& f, int) {
             f.SetBorders(!f.borders_);
             return true;
         },
         [](const Frame& f, int) { return State{true, f.borders_}; }},
        {kHelpContents, IDS_MENU_CONTENTS, kNoKey, nullptr, kApplicationAction, "help-contents",
         S::SP_DialogHelpButton, nullptr, nullptr},
        {kHelpIndex, IDS_MENU_INDEX, kNoKey, nullptr, kApplicationAction, nullptr, S::SP_DialogHelpButton, nullptr,
         nullptr},
        {kHelpSearch, IDS_MENU_SEARCH, kNoKey, nullptr, kApplicationAction, "system-search|edit-find",
         S::SP_FileDialogContentsView, nullptr, nullptr},
        {kHelpCredits, IDS_MENU_CREDITS, kNoKey, nullptr, kApplicationAction, nullptr, S::SP_DialogHelpButton, nullptr,
         nullptr},
        // Help > Website needs a configured address.
        {kWebsite, IDS_MENU_WEBSITE, kNoKey, nullptr, kApplicationAction, "web-browser|applications-internet",
         S::SP_DriveNetIcon, nullptr, [](const Frame&, int) { return State{!product::WebAddress().empty(), false}; }},
    };
    return table;
}

// A linear search of the table. Null is an ordinary result, for instance for kAbout, and
// ExecuteCommand then turns to the application.
const CMainFrame::FrameCommand* CMainFrame::FindFrameCommand(int commandId)
{
    for (const FrameCommand& command : FrameCommands())
        if (command.id == commandId)
            return &command;
    return nullptr;
}

void CMainFrame::UpdateCommands()
{
    // Rules such as anySubWindow use mdiArea_ without a null test, so none may run before the
    // window is loaded.
    if (!loaded_)
        return;
    ViewBase* active = GetActiveChildView();
    const TimeSyncHooks& hooks = GetTimeSyncHooks();
    // With the hooks set, no connection and isElevated null, the shield shows. A connection, an
    // elevated process or unset hooks each remove it.
    const bool shield = hooks.IsSet() && !hooks.isConnected() && !(hooks.isElevated && hooks.isElevated());
    for (const FrameCommand& command : FrameCommands()) {
        QAction* action = Action(command.id);
        if (!action)
            continue;
        if (command.state) {
            // The active view first, then the frame's own rule.
            CommandState state;
            // When the view returns false the whole state is replaced, so nothing it may have
            // written survives.
            if ((command.flags & kApplicationAction) ||
                !(active && active->UpdateCommand(command.id, state.enabled, state.checked)))
                state = command.state(*this, command.id);
            action->setEnabled(state.enabled);
            // setChecked does not emit triggered, so writing the mark cannot start the command
            // again.
            if (action->isCheckable())
                action->setChecked(state.checked);
        }
        if (command.flags & kShield)
            action->setIcon(shield ? frame_icons::ShieldIcon() : timeIcons_[command.id]);
    }
}

void CMainFrame::RequestCommandUpdate()
{
    // Many notices in one event-loop turn give one update. Queued to the
    // window's thread; Qt drops it when the window goes first.
    if (commandUpdatePosted_.exchange(true))
        return;
    // Running in a later turn lets the rules see widgets and child lists after the current event
    // has been dealt with.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the update, so a request made while it runs posts another one.
            // Cleared afterwards, that request would be lost.
            commandUpdatePosted_.store(false);
            UpdateCommands();
        },
        Qt::QueuedConnection);
}

// Only looks on: every path passes the event to the base class, and none swallows it.
bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (!loaded_)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
        // The bars, the tool dialogs and the message log: their commands'
        // check marks.
        if (watched == closingBar_.data()) {
            // Closed by its own close button: its View menu entry goes off
            // and it stays closed.
            if (event->type() == QEvent::Hide && closingBar_->isHidden())
                (watched == satelliteBar_ ? satelliteBarShown_ : observerBarShown_) = false;
            // Forgotten at the bar's first Show or Hide after the close, so a later hide is not
            // taken for the user's. The isHidden test leaves out a bar that merely vanished along
            // with its parent.
            closingBar_ = nullptr;
        }
        RequestCommandUpdate();
        break;
    case QEvent::Close:
        // Close reaches the filter before the Hide it leads to. Remembering the bar here is how
        // that Hide is told from one made by the program.
        if (watched == satelliteBar_ || watched == observerBar_)
            closingBar_ = static_cast<QDockWidget*>(watched);
        break;
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
        // QMdiArea keeps its subwindows as children of its viewport, so a child coming or going
        // there can change which window commands apply.
        if (watched == mdiArea_->viewport())
            RequestCommandUpdate();
        break;
    default: break;
    }
    return QMainWindow::eventFilter(watched, event);
}
