// The main window's bars: the menus, the tool bar and the two group-list bars
// (stand-ins until the editors' bars take their place), their refill at the
// end of start-up, and the list bars shown and hidden.

#include "app/frame/MainFrameWindow.h"

#include "app/application/ApplicationCommands.h"
#include "app/application/SkyvaneApp.h"
#include "app/frame/FloatingBars.h"
#include "app/frame/FrameIcons.h"
#include "app/frame/WindowList.h"
#include "model/core/StringIds.h"
#include "ui/AppText.h"
#include "ui/CommandIds.h"
#include "ui/ToolDialogs.h"

#include <QAction>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QTreeWidget>

#include <utility>
#include <vector>

namespace {

using namespace command_id;

} // namespace

void CMainFrame::CreateMenus()
{
    auto add = [this](QMenu* menu, int id) {
        // A command without an action is left out of the menu, without an empty entry.
        if (QAction* action = Action(id))
            menu->addAction(action);
    };
    QMenuBar* bar = menuBar();

    QMenu* file = bar->addMenu(Text(IDS_MENU_FILE));
    // The submenu of new views and the recent files further down take their actions from the
    // application's command set, so both are left out when there is none.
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
        // Clearing drops the links and separator added at the last opening, which would otherwise
        // pile up. It also takes out the configure entry, so that is put back first.
        websites->clear();
        if (QAction* configure = Action(kConfigureWebsites))
            websites->addAction(configure);
        // The builder is empty until the web links are installed and again after they are removed;
        // the menu then holds just the configure entry.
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
    // Qt calls slots in the order of connection, so for the websites menu the rebuild above runs
    // before this update of the command states.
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
    // The list starts with the top menus and takes in submenus as they are met, so the new-view
    // actions are reached too. Shortcuts must be set before this runs: one given to an action
    // later, or a web link added when its menu opens, is not picked up.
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
    // QMainWindow tells bars apart by object name when it saves and restores its state, so the
    // name must stay unique and stable.
    toolBar_->setObjectName(QStringLiteral("ToolBar"));
    toolBar_->setIconSize(QSize(22, 22));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // A row is one group between separators. The zeros pad shorter rows to four entries and are
    // skipped below, so a longer group needs a wider array.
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
        // The closable feature is left out, so the dock has no close button and is shown or hidden
        // through the frame's commands.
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
    // SetListBar gives these same object names to a replacement that arrives without one.
    satelliteBar_ = makeBar(IDS_SATELLITE_GROUPS_TITLE, "SatelliteListBar", app_.SatelliteRootName());
    observerBar_ = makeBar(IDS_OBSERVER_GROUPS_TITLE, "ObserverListBar", app_.ObserverRootName());
    // Both docks share the right-hand area, so setting the width of one sets the column.
    resizeDocks({satelliteBar_}, {220}, Qt::Horizontal);
    for (QDockWidget* bar : {satelliteBar_, observerBar_})
        WatchListBar(bar);
}

void CMainFrame::RefreshBarsAndStartClock()
{
    // The table points at the refill members, so it copies no function and calls the ones stored
    // at this moment.
    const std::pair<QDockWidget*, std::function<void()>*> bars[] = {{satelliteBar_, &satelliteBarRefill_},
                                                                    {observerBar_, &observerBarRefill_}};
    for (const auto& [bar, refill] : bars) {
        if (!bar || !*refill)
            continue;
        // Painting is held back while the tree fills, so the bar is redrawn once at the end and
        // not while items are being added.
        bar->setUpdatesEnabled(false);
        (*refill)();
        bar->setUpdatesEnabled(true);
    }
    // The clock starts after the refills, so no tick set off here meets a half-filled bar.
    SetClockInterval(app_.GetUpdateRateMs());
}

// Puts a bar in one of the two slots and takes over its refill. The old occupant is deleted, so
// pointers to it must not be kept. A null bar changes nothing, not even the refill.
void CMainFrame::SetListBar(ListBar which, QDockWidget* bar, std::function<void()> refill)
{
    if (!bar)
        return;
    QDockWidget*& slot = which == ListBar::Satellites ? satelliteBar_ : observerBar_;
    const bool shown = which == ListBar::Satellites ? satelliteBarShown_ : observerBarShown_;
    (which == ListBar::Satellites ? satelliteBarRefill_ : observerBarRefill_) = std::move(refill);
    // Handing in the current bar again replaces its refill and must stop here, since the code
    // below would delete that very bar.
    if (slot == bar)
        return;
    if (slot) {
        // Disconnected first, so that the old dock's visibility signals no longer reach the frame
        // while it is removed and deleted.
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
    // A bar that arrives during full screen stays hidden, while its shown flag keeps the user's
    // choice.
    bar->setVisible(shown && !fullScreen_);
    // The connection and event filter of the old dock went with it, so the new one needs its own.
    WatchListBar(bar);
    RequestCommandUpdate();
}

void CMainFrame::WatchListBar(QDockWidget* bar)
{
    // A dock's visibility can change without the two methods below, for example when it is tabbed
    // behind another, and the check marks in the menu have to follow.
    connect(bar, &QDockWidget::visibilityChanged, this, [this](bool) { RequestCommandUpdate(); });
    bar->installEventFilter(this);
}

void CMainFrame::ShowSatelliteBar(bool show)
{
    // The choice is stored even when there is no bar yet; SetListBar reads it when one arrives.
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
