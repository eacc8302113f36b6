#include "app/frame/MainFrameWindow.h"

#include "app/application/ApplicationCommands.h"
#include "app/application/MessageLogWindow.h"
#include "app/application/ProductInfo.h"
#include "app/application/SkyvaneApp.h"
#include "ui/AppMessages.h"
#include "ui/CommandState.h"
#include "ui/QtProfileStore.h"
#include "ui/CommandIds.h"
#include "ui/AppText.h"
#include "app/frame/FloatingBars.h"
#include "app/frame/FrameIcons.h"
#include "app/frame/StatusBar.h"
#include "app/frame/SystemClockWatcher.h"
#include "app/frame/InstalledTools.h"
#include "ui/ToolDialogs.h"
#include "app/frame/ViewClock.h"
#include "app/frame/WindowList.h"
#include "app/workspace/ChildFrame.h"
#include "app/workspace/MainClient.h"
#include "app/workspace/MessagesDlg.h"
#include "app/workspace/Workspace.h"
#include "model/core/Report.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "views/framework/ViewBase.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QEventLoop>
#include <QFileDialog>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace command_id;

// Reports kept for a message log that does not exist yet.
constexpr size_t kMaxPendingLogLines = 1000;

CMainFrame* g_frame = nullptr;

QString WithoutMnemonic(QString text)
{
    text.remove(QLatin1Char('&'));
    return text;
}

constexpr QKeySequence::StandardKey kNoKey = QKeySequence::UnknownKey;

// What an entry of the command table is besides its text, key and icon.
enum FrameCommandFlag : unsigned {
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

struct CMainFrame::CommandState {
    bool enabled = false;
    bool checked = false;
};

// One menu or toolbar command of the frame. run does what the frame does
// for it and returns false when it did nothing (null: the application runs
// it); state gives its enabled and checked states (null: the application's
// action keeps its own).
struct CMainFrame::FrameCommand {
    int id;
    int textId;
    QKeySequence::StandardKey standardKey;
    const char* shortcut;
    unsigned flags;
    const char* iconNames; // theme names separated by '|', or null
    QStyle::StandardPixmap fallback;
    bool (*run)(CMainFrame& frame, int commandId);
    CommandState (*state)(const CMainFrame& frame, int commandId);
};


CMainFrame::CMainFrame(CSkyvaneApp& app) : app_(app)
{
    g_frame = this;
    setObjectName(QStringLiteral("MainFrame"));
    setWindowTitle(QString::fromStdString(product::Name()));
    idleText_ = Text(IDS_STATUS_READY);

    workspace_ = std::make_unique<Workspace>(*this, ApplicationDocumentServices(app));
    mdiArea_ = workspace_->MdiArea();
    mdiArea_->setObjectName(QStringLiteral("Workspace"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(workspace_->Client());

    statusTimer_.setSingleShot(true);
    connect(&statusTimer_, &QTimer::timeout, this, [this] { OnTimer(IDT_STATUS_MESSAGE); });
    connect(&clockTimer_, &QTimer::timeout, this, [this] { OnTimer(IDT_VIEW_CLOCK); });
    floatingBars_ = new FloatingBarKeeper(*this);
    // Sub-windows come and go as children of the client's viewport.
    mdiArea_->viewport()->installEventFilter(this);
}

CMainFrame::~CMainFrame()
{
    SetCommandStateListener({});
    target_->Close();
    // The base class still hides the children: nothing may call back in here.
    loaded_ = false;
    removeEventFilter(floatingBars_);
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
    statusTimer_.stop();
    clockTimer_.stop();
    // Every worker ends while the frame and the application still exist.
    DestroyFloatingViews();
    DestroyMdiViews();
    workspace_.reset();
    messageLog_ = nullptr;
    ownLog_.reset();
    toolDialogsLater_.clear();
    for (auto& [id, dialog] : toolDialogs_)
        delete dialog.data();
    toolDialogs_.clear();
    if (g_frame == this)
        g_frame = nullptr;
}

CMainFrame* CMainFrame::Instance() { return g_frame; }

MainFrameFactory CMainFrame::Factory()
{
    return [](CSkyvaneApp& app) -> std::unique_ptr<MainFrame> { return std::make_unique<CMainFrame>(app); };
}

QMainWindow* CMainFrame::Window() const { return loaded_ ? const_cast<CMainFrame*>(this) : nullptr; }

// --- Creation -------------------------------------------------------------------

bool CMainFrame::LoadFrame()
{
    if (loaded_)
        return true;
    if (!QApplication::windowIcon().isNull())
        setWindowIcon(QApplication::windowIcon());

    CreateActions();
    // The message log exists for the frame's whole life, hidden until shown.
    auto log = std::make_unique<MessagesDlg>(app_.Profile(), Target(), this);
    log->hide();
    ownLog_ = std::move(log);
    SetMessageLogWindow(ownLog_.get());
    // Tool dialogs whose code exists, hidden until their command shows them;
    // those with nothing to do until then are made when first opened.
    for (const ToolDialogEntry& entry : ToolDialogTable()) {
        if (MadeWhenFirstOpened(entry.commandId) && ToolDialogFactoryOf(entry.commandId))
            toolDialogsLater_.insert(entry.commandId);
        else
            CreateToolDialog(entry.commandId);
    }

    CreateToolBar();
    statusBar_ = new StatusBar(this);
    setStatusBar(statusBar_);
    statusBar_->installEventFilter(this);
    statusBar_->SetMessageText(idleText_);
    connect(statusBar_, &StatusBar::messagesRequested, this,
            [this] { QTimer::singleShot(0, this, [this] { ExecuteCommand(kMessages); }); });
    if (!toolBar_ || !statusBar_)
        return false;

    setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowTabbedDocks);
    CreateListBars();
    if (ListBarsInstalledWithFrame())
        InstallListBars(*this);
    CreateMenus();
    // Restored floating, a bar waits for this window to be on screen.
    floatingBars_->Hold(satelliteBar_);
    floatingBars_->Hold(observerBar_);

    const FramePlacementRecord placement = ReadFrameProfile(app_.Profile(), QRect());
    if (placement.barsSaved)
        if (const auto state = app_.Profile().GetBinary(kBarsSection, "STATE"))
            restoreState(QByteArray(reinterpret_cast<const char*>(state->data()), static_cast<qsizetype>(state->size())));

    clockWatcher_ = new SystemClockWatcher(this);
    connect(clockWatcher_, &SystemClockWatcher::timeChanged, this, [this] { PostToAllViews(UWM_TIME_CHANGED, 0, 0); });

    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape_->setContext(Qt::WindowShortcut);
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, [this] { SetFullScreenMode(false); });

    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this] { RequestCommandUpdate(); });
    loaded_ = true;
    // The commands follow the states they read from now on.
    SetCommandStateListener([this] { RequestCommandUpdate(); });
    UpdateCommands();
    return true;
}

QAction* CMainFrame::AddAction(int commandId, int textId)
{
    auto* action = new QAction(Text(textId), this);
    action->setData(commandId);
    connect(action, &QAction::triggered, this, [this, commandId] { ExecuteCommand(commandId); });
    actions_[commandId] = action;
    return action;
}

void CMainFrame::CreateActions()
{
    for (const FrameCommand& command : FrameCommands()) {
        QAction* action = nullptr;
        if ((command.flags & kApplicationAction) && app_.HasCommands())
            action = app_.Commands().Action(command.id);
        if (action)
            actions_[command.id] = action;
        else
            action = AddAction(command.id, command.textId);
        action->setCheckable((command.flags & kCheckable) != 0);
        if (command.standardKey != kNoKey)
            action->setShortcut(QKeySequence(command.standardKey));
        else if (command.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(command.shortcut)));
        if (command.iconNames)
            action->setIcon(frame_icons::ThemeIcon(QString::fromLatin1(command.iconNames).split(QLatin1Char('|')),
                                                   command.fallback));
        if (command.flags & kShield)
            timeIcons_[command.id] = action->icon();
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

void CMainFrame::CreateMenus()
{
    auto add = [this](QMenu* menu, int id) {
        if (QAction* action = Action(id))
            menu->addAction(action);
    };
    QMenuBar* bar = menuBar();

    QMenu* file = bar->addMenu(Text(IDS_MENU_FILE));
    if (app_.HasCommands()) {
        QMenu* views = file->addMenu(Text(IDS_MENU_NEW));
        views->setIcon(frame_icons::ThemeIcon({QStringLiteral("document-new"), QStringLiteral("window-new")},
                                              QStyle::SP_FileIcon));
        for (QAction* action : app_.Commands().NewViewActions())
            views->addAction(action);
    }
    for (int id : {kOpen, kSave, kSaveAs})
        add(file, id);
    add(file, kClose);
    file->addSeparator();
    for (int id : {kPrintView, kSaveView, kRecordView})
        add(file, id);
    if (app_.HasCommands()) {
        file->addSeparator();
        for (QAction* action : app_.Commands().RecentFileActions())
            file->addAction(action);
    }
    file->addSeparator();
    add(file, kExit);

    QMenu* view = bar->addMenu(Text(IDS_MENU_VIEW));
    for (int id : {kToolBar, kStatusBar, kSatelliteGroups, kObserverGroups})
        add(view, id);
    view->addSeparator();
    for (int id : {kViewProperties, kSatelliteInformation, kMessages})
        add(view, id);
    view->addSeparator();
    add(view, kFullScreen);

    QMenu* tools = bar->addMenu(Text(IDS_MENU_TOOLS));
    for (int id : {kObservers, kSatellites, kHorizonMasks})
        add(tools, id);
    tools->addSeparator();
    add(tools, kGlobalSettings);
    tools->addSeparator();
    for (int id : {kSynchronizeTime, kAutomatedTimeSync})
        add(tools, id);
    tools->addSeparator();
    for (int id : {kUpdateGPData, kUpdateGPDataFromFile, kAutomatedGPUpdate})
        add(tools, id);
    tools->addSeparator();
    for (int id : {kConnections, kSatelliteCreation, kSpaceWeather})
        add(tools, id);

    QMenu* websites = bar->addMenu(Text(IDS_MENU_WEBSITES));
    add(websites, kConfigureWebsites);
    // The web links follow "Configure...", rebuilt each time the menu opens.
    connect(websites, &QMenu::aboutToShow, this, [this, websites] {
        websites->clear();
        if (QAction* configure = Action(kConfigureWebsites))
            websites->addAction(configure);
        if (const auto& builder = GetWebLinksMenuBuilder())
            builder(websites);
    });

    QMenu* window = bar->addMenu(Text(IDS_MENU_WINDOW));
    for (int id : {kCascade, kTileHorizontally, kTileVertically, kArrangeIcons})
        add(window, id);
    window->addSeparator();
    add(window, kBorders);
    new MdiWindowList(mdiArea_, window, this);

    QMenu* help = bar->addMenu(Text(IDS_MENU_HELP));
    add(help, command_id::kHelp);
    for (int id : {kHelpContents, kHelpIndex, kHelpSearch, kHelpCredits})
        add(help, id);
    help->addSeparator();
    add(help, kWebsite);
    help->addSeparator();
    add(help, command_id::kAbout);

    menus_ = {file, view, tools, websites, window, help};
    for (QMenu* menu : menus_)
        connect(menu, &QMenu::aboutToShow, this, [this] {
            if (app_.HasCommands())
                app_.Commands().UpdateActions();
            UpdateCommands();
        });
    // A key of a hidden menu bar's action is dead, and full screen hides
    // the bar: the window itself carries every command with a key, so each
    // key works in full screen too (one action, one shortcut: no clash).
    std::vector<QMenu*> pending(menus_.begin(), menus_.end());
    while (!pending.empty()) {
        QMenu* menu = pending.back();
        pending.pop_back();
        for (QAction* action : menu->actions()) {
            if (QMenu* sub = action->menu())
                pending.push_back(sub);
            else if (!action->shortcut().isEmpty())
                addAction(action);
        }
    }
}

void CMainFrame::CreateToolBar()
{
    toolBar_ = new QToolBar(Text(IDS_TOOLBAR_TITLE), this);
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setIconSize(QSize(22, 22));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const int groups[][4] = {{kOpen, kSave, 0, 0},
                             {kPrintView, kSaveView, kRecordView, 0},
                             {kFullScreen, kMessages, 0, 0},
                             {kUpdateGPData, kSynchronizeTime, 0, 0},
                             {command_id::kHelp, command_id::kAbout, 0, 0}};
    bool first = true;
    for (const auto& group : groups) {
        if (!first)
            toolBar_->addSeparator();
        first = false;
        for (int id : group)
            if (QAction* action = id ? Action(id) : nullptr)
                toolBar_->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, toolBar_);
    toolBar_->installEventFilter(this);
}

void CMainFrame::CreateListBars()
{
    auto makeBar = [this](int titleId, const char* name, const QString& root) {
        auto* bar = new QDockWidget(Text(titleId), this);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        bar->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        // The group lists fill in their trees; until then the root group shows.
        auto* tree = new QTreeWidget(bar);
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(true);
        if (!root.isEmpty()) {
            auto* item = new QTreeWidgetItem(tree, {root});
            item->setIcon(0, frame_icons::ThemeIcon({QStringLiteral("folder")}, QStyle::SP_DirIcon));
        }
        bar->setWidget(tree);
        addDockWidget(Qt::RightDockWidgetArea, bar);
        return bar;
    };
    satelliteBar_ = makeBar(IDS_SATELLITE_GROUPS_TITLE, "SatelliteListBar", app_.SatelliteRootName());
    observerBar_ = makeBar(IDS_OBSERVER_GROUPS_TITLE, "ObserverListBar", app_.ObserverRootName());
    resizeDocks({satelliteBar_}, {220}, Qt::Horizontal);
    for (QDockWidget* bar : {satelliteBar_, observerBar_})
        WatchListBar(bar);
}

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

// --- Placement --------------------------------------------------------------------

void CMainFrame::setVisible(bool visible)
{
    const bool first = visible && firstShowPending_ && loaded_;
    if (!first) {
        QMainWindow::setVisible(visible);
        return;
    }
    firstShowPending_ = false;
    ApplyFirstPlacement();
    // A list bar restored floating is mapped once this window is on screen,
    // as its tool window in front of it (FloatingBars.h).
    floatingBars_->FrameShowing();
    QMainWindow::setVisible(true);
    floatingBars_->FrameShown();
}

void CMainFrame::ApplyFirstPlacement()
{
    const QScreen* screen = QApplication::primaryScreen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const FramePlacementRecord r = ReadFrameProfile(app_.Profile(), screenRect);
    setGeometry(r.normal);
    if (r.showCommand == 3)
        setWindowState(windowState() | Qt::WindowMaximized);
    else if (r.showCommand == 2)
        setWindowState(windowState() | Qt::WindowMinimized);
    borders_ = r.borders;
    workspace_->SetBorders(borders_);
    satelliteBarShown_ = r.satelliteBar;
    observerBarShown_ = r.observerBar;
    statusBar_->setVisible(r.statusBar);
    toolBar_->setVisible(r.toolBar);
    satelliteBar_->setVisible(satelliteBarShown_);
    observerBar_->setVisible(observerBarShown_);
    // Until start-up sets the real interval the clock does not tick.
    if (clockInterval_ > 0)
        clockTimer_.start(clockInterval_);
    UpdateCommands();
}

FramePlacementRecord CMainFrame::CurrentPlacement() const
{
    FramePlacementRecord r;
    const Qt::WindowStates state = windowState();
    // A maximised window whose new native window has not been maximised
    // again yet is still maximised for the next start.
    const bool maximized = (state & Qt::WindowMaximized) || (renewingNativeWindow_ && maximizedKept_);
    r.showCommand = state & Qt::WindowMinimized ? 2 : maximized ? 3 : 1;
    r.normal = (maximized || (state & (Qt::WindowMinimized | Qt::WindowFullScreen))) ? normalGeometry() : geometry();
    if (maximized && !(state & Qt::WindowMaximized) && normalKept_.isValid())
        r.normal = normalKept_;
    if (!r.normal.isValid())
        r.normal = geometry();
    r.observerBar = observerBarShown_;
    r.satelliteBar = satelliteBarShown_;
    // Full screen hides the bars for a while only.
    r.statusBar = fullScreen_ ? statusWasVisible_ : statusBar_->isVisibleTo(this);
    r.toolBar = fullScreen_ ? toolBarWasVisible_ : toolBar_->isVisibleTo(this);
    r.borders = borders_;
    return r;
}

// --- Views ----------------------------------------------------------------------

QMdiSubWindow* CMainFrame::AddMdiView(ViewBase* view)
{
    ViewFrame* frame = workspace_->CreateViewFrame(view, false);
    return frame ? qobject_cast<QMdiSubWindow*>(frame->FrameWidget()) : nullptr;
}

QWidget* CMainFrame::AddFloatingViewFrame(ViewBase* view)
{
    ViewFrame* frame = workspace_->CreateViewFrame(view, true);
    return frame ? frame->FrameWidget() : nullptr;
}

ViewBase* CMainFrame::ViewOfSubWindow(QMdiSubWindow* window)
{
    if (!window)
        return nullptr;
    if (const auto* frame = dynamic_cast<const ViewFrame*>(window))
        return frame->View();
    QWidget* content = window->widget();
    if (auto* view = qobject_cast<ViewBase*>(content))
        return view;
    return content ? content->findChild<ViewBase*>() : nullptr;
}

std::vector<ViewBase*> CMainFrame::MdiViews() const
{
    std::vector<ViewBase*> views;
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList(QMdiArea::StackingOrder);
    views.reserve(static_cast<size_t>(windows.size()));
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (ViewBase* view = ViewOfSubWindow(*it))
            views.push_back(view);
    return views;
}

const std::vector<ViewBase*>& CMainFrame::FloatingViews() const { return workspace_->FloatingViews(); }

void CMainFrame::AddFloatingView(ViewBase* view)
{
    if (view)
        workspace_->AddTopLevelView(view);
}

void CMainFrame::RemoveFloatingView(ViewBase* view) { workspace_->RemoveTopLevelView(view); }

ViewBase* CMainFrame::GetActiveChildView() const { return ViewOfSubWindow(mdiArea_->currentSubWindow()); }

void CMainFrame::PostToAllViews(uint32_t message, WParam wParam, LParam lParam)
{
    for (ViewBase* view : MdiViews())
        view->HandOver().Target()->Post(message, wParam, lParam);
    for (ViewBase* view : FloatingViews())
        view->HandOver().Target()->Post(message, wParam, lParam);
}

bool CMainFrame::IsViewIdInUse(int viewId) const
{
    for (ViewBase* view : MdiViews())
        if (view->ViewId() == viewId)
            return true;
    return std::any_of(FloatingViews().begin(), FloatingViews().end(),
                       [viewId](const ViewBase* view) { return view->ViewId() == viewId; });
}

void CMainFrame::GetHorizonMasksInUse(std::map<std::string, CSharedPtr<HorizonMask>>& masks) const
{
    auto add = [&masks](const ViewBase* view) {
        CSharedPtr<HorizonMask> mask;
        if (view->GetCenterObserverHorizonMask(mask) && mask)
            masks[mask->GetName()] = mask;
    };
    for (ViewBase* view : MdiViews())
        add(view);
    for (ViewBase* view : FloatingViews())
        add(view);
    // Views that offer their centre through the workspace's interface.
    workspace_->GetHorizonMasksInUse(masks);
}

ViewBase* CMainFrame::FindViewByName(const QString& name) const
{
    auto matches = [&name](const ViewBase* view) {
        return QString::compare(view->Name(), name, Qt::CaseInsensitive) == 0;
    };
    for (ViewBase* view : MdiViews())
        if (matches(view))
            return view;
    for (ViewBase* view : FloatingViews())
        if (matches(view))
            return view;
    return nullptr;
}

bool CMainFrame::ExecuteViewCommand(const QString& topic, const QString& arguments, QString& reply)
{
    if (ViewBase* view = FindViewByName(topic))
        return view->ExecuteCommand(arguments, reply);
    reply = Text(IDS_NO_COMMAND_TARGET);
    return false;
}

void CMainFrame::ExecuteViewCommandLater(const QString& topic, const QString& arguments,
                                         std::function<void(bool ok, const QString& reply)> done)
{
    if (ViewBase* view = FindViewByName(topic)) {
        view->ExecuteCommandLater(arguments, std::move(done));
        return;
    }
    done(false, Text(IDS_NO_COMMAND_TARGET));
}

// --- View clock -----------------------------------------------------------------

void CMainFrame::RefreshBarsAndStartClock()
{
    const std::pair<QDockWidget*, std::function<void()>*> bars[] = {{satelliteBar_, &satelliteBarRefill_},
                                                                    {observerBar_, &observerBarRefill_}};
    for (const auto& [bar, refill] : bars) {
        if (!bar || !*refill)
            continue;
        bar->setUpdatesEnabled(false);
        (*refill)();
        bar->setUpdatesEnabled(true);
    }
    SetClockInterval(app_.GetUpdateRateMs());
}

void CMainFrame::SetListBar(ListBar which, QDockWidget* bar, std::function<void()> refill)
{
    if (!bar)
        return;
    QDockWidget*& slot = which == ListBar::Satellites ? satelliteBar_ : observerBar_;
    const bool shown = which == ListBar::Satellites ? satelliteBarShown_ : observerBarShown_;
    (which == ListBar::Satellites ? satelliteBarRefill_ : observerBarRefill_) = std::move(refill);
    if (slot == bar)
        return;
    if (slot) {
        disconnect(slot, nullptr, this, nullptr);
        removeDockWidget(slot);
        delete slot;
    }
    slot = bar;
    if (bar->objectName().isEmpty())
        bar->setObjectName(QString::fromLatin1(which == ListBar::Satellites ? "SatelliteListBar" : "ObserverListBar"));
    bar->setParent(this);
    addDockWidget(Qt::RightDockWidgetArea, bar);
    floatingBars_->Hold(bar);
    bar->setVisible(shown && !fullScreen_);
    WatchListBar(bar);
    RequestCommandUpdate();
}

void CMainFrame::SetMessageHandler(uint32_t message, std::function<void(PrivateMessageEvent&)> handler)
{
    if (handler)
        messageHandlers_[message] = std::move(handler);
    else
        messageHandlers_.erase(message);
}

void CMainFrame::SetClockInterval(int ms)
{
    const int interval = view_clock::ClampInterval(ms);
    if (interval == clockInterval_)
        return;
    clockInterval_ = interval;
    clockTimer_.setTimerType(interval < 100 ? Qt::PreciseTimer : Qt::CoarseTimer);
    clockTimer_.start(interval);
}

void CMainFrame::OnClockTick()
{
    view_clock::Tick(MdiViews(), FloatingViews(), static_cast<uint32_t>(app_.GetUpdateRateMs()));
}

void CMainFrame::OnTimer(int timerId)
{
    if (timerId == IDT_VIEW_CLOCK) {
        OnClockTick();
    } else if (timerId == IDT_STATUS_MESSAGE) {
        StopStatusTimer();
        if (statusBar_)
            statusBar_->SetMessageText(idleText_);
    }
}

// --- Reports and status -----------------------------------------------------------

void CMainFrame::customEvent(QEvent* event)
{
    PrivateMessageEvent* message = AsPrivateMessage(event);
    if (!message) {
        QMainWindow::customEvent(event);
        return;
    }
    switch (message->Message()) {
    case UWM_LOG_MESSAGE:
        OnLogMessage(message->PayloadAs<std::string>(), static_cast<int>(message->GetLParam()));
        break;
    case UWM_SET_STATUS_TEXT: {
        const std::string* text = message->PayloadAs<std::string>();
        SetIdleStatusText(text ? QString::fromStdString(*text) : QString());
        break;
    }
    case UWM_MESSAGES_SEEN:
        if (statusBar_)
            statusBar_->ClearUnseenSeverity();
        break;
    case UWM_REPAINT_FRAME:
        update();
        break;
    case UWM_DATA_CHANGED:
        PostToAllViews(UWM_DATA_CHANGED, message->GetWParam(), message->GetLParam());
        break;
    case UWM_HORIZON_MASK_DELETED:
    case UWM_HORIZON_MASK_RENAMED:
        // The views' tables show mask names: they refresh too, and the
        // observer editor's mask choice follows.
        target_->Post(UWM_DATA_CHANGED, 0, 1);
        if (const auto it = messageHandlers_.find(message->Message()); it != messageHandlers_.end())
            it->second(*message);
        break;
    case UWM_HORIZON_MASKS_LOADED:
        // A document's masks may give observers the masks they name: the
        // views that compute passes search again. A mask editor still lists them.
        PostToAllViews(UWM_HORIZON_MASK_CHANGED, 0, 0);
        [[fallthrough]];
    default:
        if (const auto it = messageHandlers_.find(message->Message()); it != messageHandlers_.end())
            it->second(*message);
        break;
    }
}

void CMainFrame::OnLogMessage(const std::string* text, int severity)
{
    if (!text)
        return;
    const QString line = QString::fromStdString(*text);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (messageLog_) {
        messageLog_->AddLine(static_cast<MessageSeverity>(severity), now, line);
    } else {
        pendingLog_.emplace_back(severity, now, line);
        if (pendingLog_.size() > kMaxPendingLogLines)
            pendingLog_.erase(pendingLog_.begin());
    }
    ShowStatusMessage(line, severity);
}

void CMainFrame::ShowStatusMessage(const QString& text, int severity)
{
    if (!statusBar_)
        return;
    StopStatusTimer();
    SetMessagePaneText(text, severity);
    StartStatusTimer();
}

void CMainFrame::SetMessagePaneText(const QString& text, int severity)
{
    if (!statusBar_)
        return;
    statusBar_->SetReport(text, 0);
    statusBar_->ShowMessageIcon(severity, messageLog_ && !messageLog_->IsShown());
}

void CMainFrame::StartStatusTimer() { statusTimer_.start(IDT_STATUS_MESSAGE_MS); }

void CMainFrame::StopStatusTimer() { statusTimer_.stop(); }

void CMainFrame::SetIdleStatusText(const QString& text)
{
    idleText_ = text;
    if (statusBar_ && !statusTimer_.isActive())
        statusBar_->SetMessageText(idleText_);
}

void CMainFrame::SetMessageLogWindow(MessageLogWindow* log)
{
    messageLog_ = log;
    RequestCommandUpdate();
    if (!messageLog_)
        return;
    if (QWidget* window = messageLog_->Widget())
        window->installEventFilter(this);
    for (const auto& [severity, utc, text] : pendingLog_)
        messageLog_->AddLine(static_cast<MessageSeverity>(severity), utc, text);
    pendingLog_.clear();
}

void CMainFrame::ShowMessages()
{
    if (!messageLog_ || !messageLog_->Widget())
        return;
    QWidget* window = messageLog_->Widget();
    window->showNormal();
    window->raise();
    window->activateWindow();
    if (statusBar_)
        statusBar_->ClearUnseenSeverity();
}

void CMainFrame::HideMessages()
{
    if (messageLog_ && messageLog_->Widget())
        messageLog_->Widget()->hide();
}

// --- Commands -----------------------------------------------------------------------

QAction* CMainFrame::Action(int commandId) const
{
    const auto it = actions_.find(commandId);
    return it == actions_.end() ? nullptr : it->second;
}

bool CMainFrame::ExecuteCommand(int commandId)
{
    bool handled = false;
    if (ViewBase* view = GetActiveChildView(); view && view->OnCommand(commandId)) {
        handled = true;
    } else if (const int owner = OwnerOfCommand(commandId)) {
        auto* target = dynamic_cast<ToolCommandTarget*>(ToolDialog(owner));
        handled = target && target->OnToolCommand(commandId);
    } else if (const FrameCommand* command = FindFrameCommand(commandId);
               command && command->run && command->run(*this, commandId)) {
        handled = true;
    } else if (app_.HasCommands()) {
        handled = app_.Commands().Execute(commandId);
    }
    UpdateCommands();
    return handled;
}

std::span<const CMainFrame::FrameCommand> CMainFrame::FrameCommands()
{
    using Frame = CMainFrame;
    using State = CommandState;
    // Rules and actions several commands share.
    static constexpr auto always = [](const Frame&, int) { return State{true, false}; };
    static constexpr auto anySubWindow = [](const Frame& f, int) {
        return State{!f.mdiArea_->subWindowList().isEmpty(), false};
    };
    static constexpr auto activeSubWindow = [](const Frame& f, int) {
        return State{f.mdiArea_->currentSubWindow() != nullptr, false};
    };
    static constexpr auto hasTool = [](const Frame& f, int id) { return State{f.HasToolDialog(id), false}; };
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
        return id == kToolBar ? static_cast<QWidget*>(f.toolBar_) : f.statusBar_;
    };
    static constexpr auto toggleBar = [](Frame& f, int id) {
        QWidget* bar = barOf(f, id);
        if (f.fullScreen_ || !bar)
            return false;
        bar->setVisible(!bar->isVisibleTo(&f));
        return true;
    };
    static constexpr auto barShown = [](const Frame& f, int id) {
        const QWidget* bar = barOf(f, id);
        return State{!f.fullScreen_, bar && bar->isVisibleTo(&f)};
    };
    using S = QStyle;
    static const FrameCommand table[] = {
        {kOpen, IDS_MENU_OPEN, QKeySequence::Open, nullptr, 0, "document-open", S::SP_DialogOpenButton,
         [](Frame& f, int) {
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

const CMainFrame::FrameCommand* CMainFrame::FindFrameCommand(int commandId)
{
    for (const FrameCommand& command : FrameCommands())
        if (command.id == commandId)
            return &command;
    return nullptr;
}

void CMainFrame::UpdateCommands()
{
    if (!loaded_)
        return;
    ViewBase* active = GetActiveChildView();
    const TimeSyncHooks& hooks = GetTimeSyncHooks();
    const bool shield = hooks.IsSet() && !hooks.isConnected() && !(hooks.isElevated && hooks.isElevated());
    for (const FrameCommand& command : FrameCommands()) {
        QAction* action = Action(command.id);
        if (!action)
            continue;
        if (command.state) {
            // The active view first, then the frame's own rule.
            CommandState state;
            if ((command.flags & kApplicationAction) ||
                !(active && active->UpdateCommand(command.id, state.enabled, state.checked)))
                state = command.state(*this, command.id);
            action->setEnabled(state.enabled);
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
    QMetaObject::invokeMethod(
        this,
        [this] {
            commandUpdatePosted_.store(false);
            UpdateCommands();
        },
        Qt::QueuedConnection);
}

void CMainFrame::WatchListBar(QDockWidget* bar)
{
    connect(bar, &QDockWidget::visibilityChanged, this, [this](bool) { RequestCommandUpdate(); });
    bar->installEventFilter(this);
}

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
            closingBar_ = nullptr;
        }
        RequestCommandUpdate();
        break;
    case QEvent::Close:
        if (watched == satelliteBar_ || watched == observerBar_)
            closingBar_ = static_cast<QDockWidget*>(watched);
        break;
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
        if (watched == mdiArea_->viewport())
            RequestCommandUpdate();
        break;
    default: break;
    }
    return QMainWindow::eventFilter(watched, event);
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

// --- Bars, full screen, borders, arrangement ------------------------------------------

void CMainFrame::ShowSatelliteBar(bool show)
{
    satelliteBarShown_ = show;
    RequestCommandUpdate();
    if (satelliteBar_)
        satelliteBar_->setVisible(show);
}

void CMainFrame::ShowObserverBar(bool show)
{
    observerBarShown_ = show;
    RequestCommandUpdate();
    if (observerBar_)
        observerBar_->setVisible(show);
}

void CMainFrame::SetFullScreenMode(bool on)
{
    if (on == fullScreen_ || !loaded_)
        return;
    if (on) {
        savedGeometry_ = saveGeometry();
        statusWasVisible_ = statusBar_->isVisibleTo(this);
        toolBarWasVisible_ = toolBar_->isVisibleTo(this);
        statusBar_->hide();
        toolBar_->hide();
        ShowSatelliteBar(false);
        ShowObserverBar(false);
        menuBar()->hide();
        fullScreen_ = true;
        showFullScreen();
    } else {
        fullScreen_ = false;
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        menuBar()->show();
        statusBar_->setVisible(statusWasVisible_);
        toolBar_->setVisible(toolBarWasVisible_);
        restoreGeometry(savedGeometry_);
        if (!isVisible())
            show();
    }
    escape_->setEnabled(fullScreen_);
    UpdateCommands();
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Another program's window (not one of ours) taking the focus hides the
    // other views' property sheets.
    if (event->type() == QEvent::ActivationChange && loaded_ && viewProperties_) {
        const QWidget* active = QApplication::activeWindow();
        const bool ours = active && (active == this || isAncestorOf(active));
        if (!ours)
            SwitchViewProperties(GetActiveChildView(), false);
    }
    // A restore from outside (the window manager) leaves full screen too.
    if (event->type() == QEvent::WindowStateChange && fullScreen_ && !(windowState() & Qt::WindowFullScreen))
        SetFullScreenMode(false);
    if (event->type() == QEvent::WindowStateChange)
        KeepMaximizedState();
}

bool CMainFrame::event(QEvent* event)
{
    // The first view drawn through the GPU (a web map, a globe) makes Qt
    // replace the window's native window; the new one is mapped without the
    // maximised state.
    if (event->type() == QEvent::WinIdChange) {
        if (internalWinId() == 0)
            nativeWindowGone_ = nativeWindowSeen_;
        else if (std::exchange(nativeWindowGone_, false))
            OnNativeWindowRenewed();
        else
            nativeWindowSeen_ = true;
    }
    return QMainWindow::event(event);
}

void CMainFrame::KeepMaximizedState()
{
    const Qt::WindowStates state = windowState();
    if (fullScreen_ || (state & (Qt::WindowMinimized | Qt::WindowFullScreen)))
        return;
    const bool maximized = (state & Qt::WindowMaximized) != 0;
    if (!maximized && renewingNativeWindow_ && maximizedKept_) {
        // Lost with the old native window, not restored by the user.
        QTimer::singleShot(0, this, [this] { RestoreKeptMaximized(); });
        return;
    }
    maximizedKept_ = maximized;
    if (maximized) {
        renewingNativeWindow_ = false;
        normalKept_ = normalGeometry();
    }
}

void CMainFrame::OnNativeWindowRenewed()
{
    if (!maximizedKept_ || fullScreen_)
        return;
    renewingNativeWindow_ = true;
    QTimer::singleShot(0, this, [this] { RestoreKeptMaximized(); });
    // The window manager reports the new window's state within moments; a
    // restore after that is the user's.
    QTimer::singleShot(kNativeWindowSettleMs, this, [this] { renewingNativeWindow_ = false; });
}

void CMainFrame::RestoreKeptMaximized()
{
    if (!maximizedKept_ || fullScreen_ || !isVisible() || (windowState() & Qt::WindowMaximized))
        return;
    // The size before maximising is what a later restore comes back to.
    if (normalKept_.isValid())
        setGeometry(normalKept_);
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The user dragging the border sees the size as the idle text.
    if (event->spontaneous() && !firstShowPending_ && !fullScreen_ &&
        !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized)))
        SetIdleStatusText(QString::fromStdString(
            FormatStringId(IDS_FRAME_SIZE, frameGeometry().width(), frameGeometry().height())));
}

void CMainFrame::SetBorders(bool on)
{
    borders_ = on;
    workspace_->SetBorders(on);
    UpdateCommands();
}

bool CMainFrame::IsWindowCommandChecked(int commandId) const
{
    return commandId == kBorders && borders_;
}

bool CMainFrame::ImportElementSetFiles(const std::vector<std::string>& paths)
{
    return ImportDroppedElementSetFiles(*this, paths);
}

void CMainFrame::Arrange(int commandId)
{
    // The arrangement works on framed children; borders off stay off.
    const bool bordersWereOff = !borders_;
    if (bordersWereOff)
        workspace_->SetBorders(true);
    switch (commandId) {
    case kCascade: mdiArea_->cascadeSubWindows(); break;
    case kTileHorizontally: TileSubWindows(true); break;
    case kTileVertically: TileSubWindows(false); break;
    case kArrangeIcons: ArrangeIcons(); break;
    default: break;
    }
    if (bordersWereOff)
        workspace_->SetBorders(false);
}

void CMainFrame::TileSubWindows(bool horizontally)
{
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::StackingOrder))
        if (window->isVisible() && !window->isMinimized())
            windows.push_back(window);
    if (windows.empty())
        return;
    std::reverse(windows.begin(), windows.end());
    const QRect area = mdiArea_->viewport()->rect();
    const int n = static_cast<int>(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* window = windows[static_cast<size_t>(i)];
        if (window->isMaximized())
            window->showNormal();
        // Horizontal tiling stacks wide windows from top to bottom.
        const QRect cell = horizontally
                               ? QRect(area.left(), area.top() + area.height() * i / n, area.width(),
                                       area.height() * (i + 1) / n - area.height() * i / n)
                               : QRect(area.left() + area.width() * i / n, area.top(),
                                       area.width() * (i + 1) / n - area.width() * i / n, area.height());
        window->setGeometry(cell);
    }
}

void CMainFrame::ArrangeIcons()
{
    const QRect area = mdiArea_->viewport()->rect();
    int x = area.left();
    int y = area.bottom();
    for (QMdiSubWindow* window : mdiArea_->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isMinimized())
            continue;
        const QSize size = window->size();
        if (x > area.left() && x + size.width() > area.right()) {
            x = area.left();
            y -= size.height();
        }
        window->move(x, y - size.height() + 1);
        x += size.width();
    }
}

void CMainFrame::SwitchViewProperties(ViewBase* view, bool restore)
{
    for (ViewBase* other : MdiViews())
        if (other != view)
            other->Sheet().HidePropertySheet();
    if (view)
        for (ViewBase* other : FloatingViews())
            if (other != view)
                other->Sheet().HidePropertySheet();
    if (viewProperties_ && view)
        view->Sheet().ShowPropertySheet(restore);
}

// --- Document -------------------------------------------------------------------------

void CMainFrame::SetPrompts(FramePrompts prompts)
{
    prompts_ = std::move(prompts);
    if (prompts_.chooseDocumentPath)
        workspace_->Document().SetSaveChooser(
            [choose = prompts_.chooseDocumentPath](QWidget* parent) { return choose(parent, true); });
    else
        workspace_->Document().SetSaveChooser({});
}

void CMainFrame::AddShutdownWait(std::function<void()> wait)
{
    if (wait)
        shutdownWaits_.push_back(std::move(wait));
}

namespace {

QString ChooseDocumentPath(QWidget* parent, bool save)
{
    QFileDialog dialog(parent);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(Text(IDS_SKYVANE_FILES_FILTER));
    dialog.setDefaultSuffix(QStringLiteral("skv"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

void CMainFrame::OpenDocumentCommand()
{
    const QString path = prompts_.chooseDocumentPath ? prompts_.chooseDocumentPath(this, false)
                                                     : ChooseDocumentPath(this, false);
    if (path.isEmpty())
        return;
    if (OpenDocument(path))
        app_.AddToRecentFileList(path.toStdString());
}

bool CMainFrame::OpenDocument(const QString& path) { return workspace_->Document().OpenDocument(path); }

QString CMainFrame::DocumentPath() const { return workspace_->Document().Path(); }

bool CMainFrame::SaveDocument(bool saveAs)
{
    WorkspaceDocument& document = workspace_->Document();
    return saveAs ? document.SaveAs(this) : document.Save(this);
}

// --- Shutdown -------------------------------------------------------------------------

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A second close while the first waits, or after it, changes nothing.
    if (closing_ || closed_) {
        event->setAccepted(closed_);
        return;
    }
    if (closeWatcher_)
        closeWatcher_(CloseStage::Asked);
    // An end asked for while a document's views are made stops the opening;
    // the close comes again once the workspace is as it was before it.
    if (workspace_->Document().CloseAfterOpening([this] { close(); })) {
        event->ignore();
        return;
    }
    if (!RunShutdown()) {
        event->ignore();
        if (closeWatcher_)
            closeWatcher_(CloseStage::Kept);
        return;
    }
    closed_ = true;
    event->accept();
    // The program ends here: a floating bar still on screen (it cannot be
    // closed) must not keep it running.
    if (const std::function<void()> ended = std::exchange(endHandler_, {}))
        ended();
}

bool CMainFrame::RunShutdown()
{
    // The save question, only when a view could have changed something.
    const auto ask = [this] {
        return prompts_.askSaveChanges
                   ? prompts_.askSaveChanges(this)
                   : QMessageBox::question(this, QString::fromStdString(product::Name()), Text(IDS_SAVE_CHANGES_PROMPT),
                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    };
    if (!workspace_->Document().SaveModified(ask, this))
        return false;
    // The exit writes the settings file once, at its end.
    app_.HoldSettingsUntilExit();

    // Placement, bars and the clock interval.
    {
        QtProfileStore::Batch batch(app_.QtProfile());
        ProfileStore& profile = app_.Profile();
        WriteFrameProfile(profile, CurrentPlacement());
        if (clockInterval_ > 0)
            profile.WriteInt("SETTINGS", "UPDATE_RATE_MS", clockInterval_);
        floatingBars_->TakeScreenPositions();
        const QByteArray state = saveState();
        profile.WriteBinary(kBarsSection, "STATE", std::vector<uint8_t>(state.begin(), state.end()));
        profile.WriteInt(kFrameSection, "BARS_SAVED", 1);
    }

    // Out of sight at once: the waits below may take a while. The floating
    // bars too, whose own close is refused (their state is saved above).
    hide();
    for (ViewBase* view : FloatingViews())
        if (QWidget* window = view->window(); window && window != this)
            window->hide();
    for (QDockWidget* bar : findChildren<QDockWidget*>())
        if (bar->isFloating())
            bar->hide();

    // No new background work; the running update is cancelled and awaited.
    closing_ = true;
    RunShutdownWaits();
    closing_ = false;

    // Floating views, then the MDI children, each after its worker ended.
    DestroyFloatingViews();
    DestroyMdiViews();
    clockTimer_.stop();
    statusTimer_.stop();
    return true;
}

void CMainFrame::RunShutdownWaits()
{
    // The waits block; they run on a thread of their own while this thread
    // keeps handling events (reports, repaints) until they are done.
    std::vector<std::function<void()>> waits;
    waits.push_back([&app = app_] { app.BeginShutdown(); });
    waits.insert(waits.end(), shutdownWaits_.begin(), shutdownWaits_.end());
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        for (const auto& wait : waits)
            wait();
        done.store(true);
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    if (!done.load())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    waiter.join();
}

void CMainFrame::DestroyFloatingViews()
{
    if (!workspace_)
        return;
    // Each frame stops and awaits its view's worker as it goes.
    for (ViewBase* view : std::vector<ViewBase*>(FloatingViews()))
        view->HandOver().Worker().Stop();
    workspace_->DestroyAllFrames();
}

void CMainFrame::DestroyMdiViews()
{
    if (!workspace_ || !mdiArea_)
        return;
    for (QMdiSubWindow* window : mdiArea_->subWindowList()) {
        if (ViewBase* view = ViewOfSubWindow(window))
            view->HandOver().Worker().Stop();
        delete window;
    }
}
