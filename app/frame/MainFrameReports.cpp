// Private messages posted to the main window: reports to the status bar and
// the message log (kept until a log exists), the idle text, and the notices
// handed on to the views or to a registered handler.

#include "app/frame/MainFrameWindow.h"

#include "app/application/MessageLogWindow.h"
#include "app/frame/StatusBar.h"
#include "model/core/Notifications.h"
#include "ui/AppMessages.h"

#include <utility>

namespace {

// Reports kept for a message log that does not exist yet.
constexpr size_t kMaxPendingLogLines = 1000;

} // namespace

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

void CMainFrame::SetMessageHandler(uint32_t message, std::function<void(PrivateMessageEvent&)> handler)
{
    if (handler)
        messageHandlers_[message] = std::move(handler);
    else
        messageHandlers_.erase(message);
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
