#pragma once
// The main window: the workspace of MDI views, the floating views, the menus
// and toolbar, the status bar with its report handler, the view clock, the
// list bars, the tool dialogs, full screen, and the orderly part of shutdown.
// Exactly one exists; start-up creates it (CMainFrame::Factory) before its
// window, so reports posted to Target() are handled from then on.
//
// User-interface thread, except Target(), whose posts may come from any
// thread.

#include "app/application/MainFrame.h"
#include "app/frame/FramePlacementRecord.h"
#include "app/workspace/WorkspaceHooks.h"
#include "model/core/SmartPtr.h"
#include "model/observers/HorizonMask.h"

#include <QByteArray>
#include <QDateTime>
#include <QIcon>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

class FloatingBarKeeper;
class MessageLogWindow;
class QAction;
class QDockWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QShortcut;
class QToolBar;
class StatusBar;
class SystemClockWatcher;
class ViewBase;
class Workspace;

// The questions the frame asks; tests answer them.
struct FramePrompts {
    // Yes, No or Cancel to "save your changes before closing?".
    std::function<QMessageBox::StandardButton(QWidget* parent)> askSaveChanges;
    // A document path to open (save false) or to save as (save true); empty
    // when the user cancelled.
    std::function<QString(QWidget* parent, bool save)> chooseDocumentPath;
};

class CMainFrame final : public QMainWindow, public MainFrame, public WorkspaceHooks {
    Q_OBJECT
public:
    explicit CMainFrame(CSkyvaneApp& app);
    ~CMainFrame() override;

    // The frame that exists, or null.
    static CMainFrame* Instance();
    // What start-up installs with SetMainFrameFactory.
    static MainFrameFactory Factory();

    // --- MainFrame ---------------------------------------------------------------
    MessageTargetPtr Target() const override { return target_.Get(); }
    bool LoadFrame() override;
    QMainWindow* Window() const override;
    void SetEndHandler(std::function<void()> ended) override { endHandler_ = std::move(ended); }
    void SetCloseWatcher(std::function<void(CloseStage)> watcher) override { closeWatcher_ = std::move(watcher); }
    bool HasUnsavedChanges(QString& path) const override;
    // True once the close went through.
    bool HasClosed() const { return closed_; }
    void PostToAllViews(uint32_t message, WParam wParam, LParam lParam) override;
    bool IsViewIdInUse(int viewId) const override;
    void RefreshBarsAndStartClock() override;
    void SetClockInterval(int ms) override;
    bool OpenDocument(const QString& path) override;
    bool OpeningDocument() const override;
    // Once the close's question is answered, a command that may change the
    // document is refused ("Skyvane is ending..."): the save is made or its
    // changes given up, and the change would be lost. Reading ones answer.
    bool ExecuteViewCommand(const QString& topic, const QString& arguments, QString& reply) override;
    void ExecuteViewCommandLater(const QString& topic, const QString& arguments,
                                 std::function<void(bool ok, const QString& reply)> done) override;

    // --- Views -------------------------------------------------------------------
    // The MDI client, the view frames, the floating views and the document.
    Workspace& GetWorkspace() const { return *workspace_; }
    QMdiArea* MdiArea() const { return mdiArea_; }
    // Puts the view into a new MDI child frame (shown, its worker started)
    // and returns the frame.
    QMdiSubWindow* AddMdiView(ViewBase* view);
    // The same in a floating frame.
    QWidget* AddFloatingViewFrame(ViewBase* view);
    // The views of the MDI children, topmost first (the MDI order).
    std::vector<ViewBase*> MdiViews() const;
    // The view a remote command names (case-insensitive; MDI views first).
    ViewBase* FindViewByName(const QString& name) const;
    // Floating views in the order they became floating (not owned).
    const std::vector<ViewBase*>& FloatingViews() const;
    void AddFloatingView(ViewBase* view);
    // Removes the first occurrence.
    void RemoveFloatingView(ViewBase* view);
    // The view of the active MDI child, or null.
    ViewBase* GetActiveChildView() const;
    // The view an MDI child window holds, or null.
    static ViewBase* ViewOfSubWindow(QMdiSubWindow* window);
    // Adds the horizon mask of every view centred on an observer with a mask.
    void GetHorizonMasksInUse(std::map<std::string, CSharedPtr<HorizonMask>>& masks) const;
    bool IsViewPropertiesVisible() const { return viewProperties_; }
    void SetViewPropertiesVisible(bool visible)
    {
        viewProperties_ = visible;
        RequestCommandUpdate();
    }
    void SwitchViewProperties(ViewBase* view, bool restore) override;

    // --- View clock -------------------------------------------------------------
    int ClockInterval() const { return clockInterval_; }
    const QTimer& ClockTimer() const { return clockTimer_; }
    // The tick (also posted once by the settings dialog after applying).
    void OnClockTick();
    // What a timer of the frame does when it fires: IDT_STATUS_MESSAGE puts
    // the idle text back, IDT_VIEW_CLOCK ticks.
    void OnTimer(int timerId);

    // --- Status bar, reports and private messages ------------------------------
    StatusBar* GetStatusBar() const { return statusBar_; }
    const QString& IdleStatusText() const { return idleText_; }
    // Stores the idle text; shown at once unless a report is on display.
    void SetIdleStatusText(const QString& text);
    // A report in the message pane for 7.5 seconds.
    void ShowStatusMessage(const QString& text, int severity);
    void SetMessagePaneText(const QString& text, int severity);
    void StartStatusTimer();
    void StopStatusTimer();
    bool IsStatusTimerActive() const { return statusTimer_.isActive(); }
    // The message log (null: none). Reports received before it existed are
    // handed to it.
    void SetMessageLogWindow(MessageLogWindow* log);
    MessageLogWindow* GetMessageLogWindow() const { return messageLog_; }
    void ShowMessages();
    void HideMessages();
    // Handles a private message that the frame itself does not (the usage
    // counts and mask notices for the editors, for example); null removes it.
    void SetMessageHandler(uint32_t message, std::function<void(PrivateMessageEvent& message)> handler);

    // --- Commands ---------------------------------------------------------------
    // The action of a menu or toolbar command, or null.
    QAction* Action(int commandId) const;
    // Runs a command: the active view first, then the dialog that owns it,
    // then the frame, then the application. False when nobody ran it.
    bool ExecuteCommand(int commandId);
    // Enabled and checked states of every action, now.
    void UpdateCommands();
    // Any thread: the commands are brought up to date once the events
    // queued now are handled; requests until then give that one update.
    // Whatever changes a state a command reads asks for it (directly or
    // through NotifyCommandStateChanged); nothing polls.
    void RequestCommandUpdate();

    // --- Tool dialogs -----------------------------------------------------------
    // The tool dialog of its show command, or null. A dialog that is made
    // when first opened is made now (hidden) when it does not exist yet.
    QWidget* ToolDialog(int commandId);
    // The tool dialog when it exists, never making one.
    QWidget* ExistingToolDialog(int commandId) const;
    // Creates the registered tool dialog of the command now (tests and late
    // registrations); true when it exists afterwards.
    bool CreateToolDialog(int commandId);

    // --- Bars ---------------------------------------------------------------------
    enum class ListBar { Satellites, Observers };
    // Puts the group-list bar in place of the frame's stand-in (the frame
    // takes it over); refill runs at the end of start-up while the bar's
    // painting is held.
    void SetListBar(ListBar which, QDockWidget* bar, std::function<void()> refill = {});
    QToolBar* ToolBar() const { return toolBar_; }
    QDockWidget* SatelliteListBar() const { return satelliteBar_; }
    QDockWidget* ObserverListBar() const { return observerBar_; }
    bool IsSatelliteBarShown() const { return satelliteBarShown_; }
    bool IsObserverBarShown() const { return observerBarShown_; }
    void ShowSatelliteBar(bool show);
    void ShowObserverBar(bool show);

    // --- Placement and full screen ---------------------------------------------
    bool IsFullScreenMode() const { return fullScreen_; }
    void SetFullScreenMode(bool on);

    // --- Arrangement and borders -----------------------------------------------
    bool Borders() const { return borders_; }
    void SetBorders(bool on);
    void Arrange(int commandId);

    // --- What the workspace asks of the frame --------------------------------
    QWidget* MainWindow() override { return this; }
    void SetIdleText(const QString& text) override { SetIdleStatusText(text); }
    void RunWindowCommand(int commandId) override { ExecuteCommand(commandId); }
    bool IsWindowCommandChecked(int commandId) const override;
    bool ImportElementSetFiles(const std::vector<std::string>& paths) override;
    // Runs the view commands held while the document's views were made.
    void DocumentOpeningEnded() override;

    // --- Document and shutdown ---------------------------------------------------
    QString DocumentPath() const;
    // Saves to the document path, or asks for one when there is none or
    // saveAs is set; true when written.
    bool SaveDocument(bool saveAs);
    void SetPrompts(FramePrompts prompts);
    // A blocking wait the close runs off the user-interface thread (after
    // the element-set update's), while the event loop keeps running.
    void AddShutdownWait(std::function<void()> wait);

protected:
    void customEvent(QEvent* event) override;
    // Show and hide of the bars, tool dialogs and message log, a list bar's
    // close, sub-windows coming and going: their commands' states.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

public:
    void setVisible(bool visible) override;

private:
    struct CommandState;
    // The table of the frame's menu and toolbar commands (MainFrameCommands.cpp).
    struct FrameCommand;
    static std::span<const FrameCommand> FrameCommands();
    static const FrameCommand* FindFrameCommand(int commandId);
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateListBars();
    QAction* AddAction(int commandId, int textId);
    void ApplyFirstPlacement();
    FramePlacementRecord CurrentPlacement() const;
    // The orderly close; false when the window stays open (saveFailed set
    // when a Yes could not save).
    bool RunShutdown(bool& saveFailed);
    void RunShutdownWaits();
    // A remote view command that the end refuses (ExecuteViewCommand).
    bool RefusedAsEnding(const QString& arguments) const;
    void DestroyFloatingViews();
    void DestroyMdiViews();
    void WatchListBar(QDockWidget* bar);
    void ShowToolDialog(int commandId);
    void ToggleToolDialog(int commandId);
    // The dialog exists or is made when first opened.
    bool HasToolDialog(int commandId) const;
    void OnLogMessage(const std::string* text, int severity);
    void OpenDocumentCommand();
    void TileSubWindows(bool horizontally);
    void ArrangeIcons();
    // The maximised state the user chose, kept across a new native window
    // (which comes without it).
    void KeepMaximizedState();
    void OnNativeWindowRenewed();
    void RestoreKeptMaximized();
    static constexpr int kNativeWindowSettleMs = 1000;

    CSkyvaneApp& app_;
    QMdiArea* mdiArea_ = nullptr;
    StatusBar* statusBar_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QDockWidget* satelliteBar_ = nullptr;
    QDockWidget* observerBar_ = nullptr;
    SystemClockWatcher* clockWatcher_ = nullptr;
    FloatingBarKeeper* floatingBars_ = nullptr;
    QShortcut* escape_ = nullptr;
    std::map<int, QAction*> actions_;
    std::map<int, QIcon> timeIcons_; // the time commands' icons without the shield
    std::map<int, QPointer<QWidget>> toolDialogs_;
    // Registered dialogs made when first opened, not made yet.
    std::set<int> toolDialogsLater_;
    std::vector<QMenu*> menus_;
    std::unique_ptr<Workspace> workspace_;
    std::unique_ptr<MessageLogWindow> ownLog_;
    MessageLogWindow* messageLog_ = nullptr;
    std::vector<std::tuple<int, QDateTime, QString>> pendingLog_;
    FramePrompts prompts_;
    std::vector<std::function<void()>> shutdownWaits_;
    std::map<uint32_t, std::function<void(PrivateMessageEvent&)>> messageHandlers_;
    std::function<void()> satelliteBarRefill_;
    std::function<void()> observerBarRefill_;
    QString idleText_;
    QTimer statusTimer_;
    QTimer clockTimer_;
    std::atomic<bool> commandUpdatePosted_{false};
    // A list bar whose close event is under way (its close button).
    QPointer<QDockWidget> closingBar_;
    int clockInterval_ = -1;
    bool loaded_ = false;
    bool firstShowPending_ = true;
    bool fullScreen_ = false;
    bool borders_ = true;
    bool satelliteBarShown_ = true;
    bool observerBarShown_ = true;
    bool viewProperties_ = false;
    bool statusWasVisible_ = true;
    bool toolBarWasVisible_ = true;
    bool closing_ = false;
    bool closed_ = false;
    // The close's question was answered (or had nothing to ask): what is
    // left unsaved now is the user's choice.
    bool changesAnswered_ = false;
    bool maximizedKept_ = false;
    bool nativeWindowSeen_ = false;
    bool nativeWindowGone_ = false;
    bool renewingNativeWindow_ = false;
    QRect normalKept_;
    std::function<void()> endHandler_;
    std::function<void(CloseStage)> closeWatcher_;
    // Remote view commands that came while a document's views were made.
    struct HeldViewCommand {
        QString topic;
        QString arguments;
        std::function<void(bool ok, const QString& reply)> done;
    };
    std::deque<HeldViewCommand> heldViewCommands_;
    QByteArray savedGeometry_;
    // Closed first in the destructor: posts after that are refused.
    OwnedMessageTarget target_{this};
};
