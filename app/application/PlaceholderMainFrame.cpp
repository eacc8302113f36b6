/*
 * Builds a plain window with menus, an empty workspace and a status bar, and feeds it from private
 * messages posted to the frame object. The frame exists before its window: reports that arrive
 * before LoadFrame go into the log alone, and later ones are also shown in the status bar. Closing
 * the window starts the application's shutdown. With no views to serve, opening a document and
 * running a view command are both refused.
 */
#include "app/application/PlaceholderMainFrame.h"

#include "app/application/ApplicationCommands.h"
#include "app/application/ProductInfo.h"
#include "app/application/SkyvaneApp.h"
#include "ui/AppMessages.h"
#include "ui/AppText.h"
#include "model/core/StringTable.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

namespace {

constexpr int kMaxLogLines = 1000;

} // namespace

class PlaceholderMainFrame::FrameWindow final : public QMainWindow {
public:
    explicit FrameWindow(CSkyvaneApp& app) : app_(app)
    {
        setWindowTitle(QString::fromStdString(product::Name()));
        auto* workspace = new QMdiArea(this);
        workspace->setBackground(palette().brush(QPalette::Dark));
        setCentralWidget(workspace);

        ApplicationCommands& commands = app_.Commands();
        QMenu* file = menuBar()->addMenu(Text(IDS_MENU_FILE));
        QMenu* views = file->addMenu(Text(IDS_MENU_NEW));
        for (QAction* action : commands.NewViewActions())
            views->addAction(action);
        file->addSeparator();
        for (QAction* action : commands.RecentFileActions())
            file->addAction(action);
        file->addSeparator();
        QAction* exit = file->addAction(Text(IDS_MENU_EXIT));
        exit->setShortcut(QKeySequence::Quit);
        connect(exit, &QAction::triggered, this, &QWidget::close);
        // The actions are brought up to date each time the menu opens, so their state is right
        // when the user sees them, whatever changed since the last time.
        connect(file, &QMenu::aboutToShow, this, [this] { app_.Commands().UpdateActions(); });

        QMenu* help = menuBar()->addMenu(Text(IDS_MENU_HELP));
        help->addAction(commands.Action(command_id::kHelp));
        help->addSeparator();
        help->addAction(commands.Action(command_id::kAbout));

        // The label holds the idle text. A message from showMessage covers it, and it appears
        // again once a message with a timeout has run out.
        message_ = new QLabel(this);
        statusBar()->addWidget(message_, 1);
        statusBar()->showMessage(Text(IDS_STATUS_READY));

        // First placement: an eighth of the screen from each edge.
        if (const QScreen* screen = QApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            // The right and bottom offsets are negative because adjusted adds to each edge. An
            // available area of 1920 x 1080 at the origin gives 240 and 135, so a window of 1440 x
            // 810 at (240, 135).
            setGeometry(area.adjusted(area.width() / 8, area.height() / 8, -area.width() / 8, -area.height() / 8));
        }
    }

    void ShowReport(const QString& text) { statusBar()->showMessage(text, IDT_STATUS_MESSAGE_MS); }
    void SetIdleText(const QString& text) { message_->setText(text); }

protected:
    // Reached from the window's own close button and from the Exit action alike, since that action
    // is connected to close().
    void closeEvent(QCloseEvent* event) override
    {
        // No new background work; a running update is cancelled and joined.
        app_.BeginShutdown();
        event->accept();
    }

private:
    CSkyvaneApp& app_;
    QLabel* message_ = nullptr;
};

PlaceholderMainFrame::PlaceholderMainFrame(CSkyvaneApp& app) : app_(app) {}

PlaceholderMainFrame::~PlaceholderMainFrame() = default;

bool PlaceholderMainFrame::LoadFrame()
{
    window_ = std::make_unique<FrameWindow>(app_);
    return true;
}

QMainWindow* PlaceholderMainFrame::Window() const { return window_.get(); }

// There is no list bar to refill and no timer here: the update rate is only stored as the clock
// interval.
void PlaceholderMainFrame::RefreshBarsAndStartClock() { SetClockInterval(app_.GetUpdateRateMs()); }

bool PlaceholderMainFrame::OpenDocument(const QString& /*path*/) { return false; }

// Qt delivers posted events on the thread this object lives in, so the log and the window are used
// without a lock even when another thread posted the message.
void PlaceholderMainFrame::customEvent(QEvent* event)
{
    PrivateMessageEvent* message = AsPrivateMessage(event);
    if (!message) {
        QObject::customEvent(event);
        return;
    }
    switch (message->Message()) {
    case UWM_LOG_MESSAGE:
        if (const std::string* text = message->PayloadAs<std::string>()) {
            const QString line = QString::fromStdString(*text);
            logLines_.append(line);
            // Drops the oldest lines first, keeping the order of arrival.
            while (logLines_.size() > kMaxLogLines)
                logLines_.removeFirst();
            if (window_)
                window_->ShowReport(line);
        }
        break;
    case UWM_SET_STATUS_TEXT: {
        const std::string* text = message->PayloadAs<std::string>();
        // A message without a text payload clears the idle text, whereas a log message without one
        // is ignored.
        idleText_ = text ? QString::fromStdString(*text) : QString();
        if (window_)
            window_->SetIdleText(idleText_);
        break;
    }
    case UWM_REPAINT_FRAME:
        if (window_)
            window_->update();
        break;
    default:
        break;
    }
}

bool PlaceholderMainFrame::ExecuteViewCommand(const QString& /*topic*/, const QString& /*arguments*/, QString& reply)
{
    reply = QString::fromStdString(LoadStringText(IDS_NO_COMMAND_TARGET));
    return false;
}
