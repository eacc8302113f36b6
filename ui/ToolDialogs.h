#pragma once
// Where the tool dialogs plug into the main window. Each tool dialog
// registers a creation function under the command that shows it; the frame
// creates every registered dialog when its window is made, or some when
// first opened (hidden, the frame as parent), and enables that command. Commands of dialogs not registered
// stay disabled. Commands that act on a dialog (the editors' own menu
// commands, the element-set updates) are forwarded to the dialog that owns
// them (ToolCommandTarget).
// User-interface thread.

#include <QString>

#include <functional>
#include <span>
#include <vector>

class CMainFrame;
class QMenu;
class QWidget;

// A tool dialog's command.
struct ToolDialogEntry {
    int commandId;         // the command that shows it
    const char* className; // its class
    int dialogId;          // its dialog resource number
};

// Every tool dialog of the frame, in creation order.
std::span<const ToolDialogEntry> ToolDialogTable();

// A command the frame forwards to the dialog that owns it.
struct ForwardedCommand {
    int commandId;
    int ownerCommandId; // the command that shows the owning dialog
    const char* operation;
};
std::span<const ForwardedCommand> ForwardedCommandTable();
// The owner's show command for a forwarded command, or 0.
int OwnerOfCommand(int commandId);

// Implemented by dialogs that take forwarded commands.
class ToolCommandTarget {
public:
    virtual ~ToolCommandTarget() = default;
    // True when the dialog ran the command.
    virtual bool OnToolCommand(int commandId) = 0;
    virtual bool IsToolCommandEnabled(int /*commandId*/) const { return true; }
};

using ToolDialogFactory = std::function<QWidget*(CMainFrame& frame, QWidget* parent)>;

// Registers (or with null removes) the creation function of a dialog.
void RegisterToolDialog(int commandId, ToolDialogFactory factory);
ToolDialogFactory ToolDialogFactoryOf(int commandId);

// The time-synchronisation client as the frame's two time commands need it;
// with no hooks both commands are disabled and carry no shield mark.
struct TimeSyncHooks {
    std::function<bool()> isConnected;
    std::function<bool()> isElevated;
    std::function<void()> synchronizeNow;      // "Synchronize time"
    std::function<bool()> connect;             // false: nothing is shown
    std::function<void()> showAutomatedDialog; // after a connection
    bool IsSet() const { return isConnected && synchronizeNow && connect && showAutomatedDialog; }
};
void SetTimeSyncHooks(TimeSyncHooks hooks);
const TimeSyncHooks& GetTimeSyncHooks();

// Fills the web-links menu each time it opens, after its "Configure..." item
// (null: that item alone).
void SetWebLinksMenuBuilder(std::function<void(QMenu* menu)> builder);
const std::function<void(QMenu* menu)>& GetWebLinksMenuBuilder();
