// The main window's life: the frame object, its window made (actions, bars,
// message log, tool dialogs, the clock watcher), and its destruction. Each
// other job of the frame has a MainFrame*.cpp file of its own beside this one.

#include "app/frame/MainFrameWindow.h"

#include "app/application/ProductInfo.h"
#include "app/application/SkyvaneApp.h"
#include "app/frame/FloatingBars.h"
#include "app/frame/InstalledTools.h"
#include "app/frame/StatusBar.h"
#include "app/frame/SystemClockWatcher.h"
#include "app/workspace/MainClient.h"
#include "app/workspace/MessagesDlg.h"
#include "app/workspace/Workspace.h"
#include "model/core/StringIds.h"
#include "ui/AppMessages.h"
#include "ui/AppText.h"
#include "ui/CommandIds.h"
#include "ui/CommandState.h"
#include "ui/ToolDialogs.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QShortcut>

#include <memory>
#include <utility>

namespace {

using namespace command_id;

CMainFrame* g_frame = nullptr;

} // namespace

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
    // Never held past an opening; a client still waiting is told no.
    for (HeldViewCommand& command : std::exchange(heldViewCommands_, {}))
        command.done(false, Text(IDS_NO_COMMAND_TARGET));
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
