/*
 * Shows the idle text or a report in a stretching message pane, and beside it the highest severity
 * that arrived while the message log was hidden. Icon changes go through SetPaneIcon, which also
 * records the severity; the double-click filter reads that record to tell a report from idle text.
 * The severity beside the pane only rises until ClearUnseenSeverity resets it.
 */
#include "app/frame/StatusBar.h"

#include "app/frame/FrameIcons.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    auto* pane = new QWidget(this);
    pane->setObjectName(QStringLiteral("MessagePane"));
    auto* layout = new QHBoxLayout(pane);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(4);
    messageIcon_ = new QLabel(pane);
    messageIcon_->setFixedSize(kIconSize, kIconSize);
    messageText_ = new QLabel(pane);
    messageText_->setTextFormat(Qt::PlainText);
    // A label would otherwise demand the width of its whole text, so a long report could widen the
    // main window. With a minimum of 1 and the size hint ignored, the text is cut off instead.
    messageText_->setMinimumWidth(1);
    messageText_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(messageIcon_);
    layout->addWidget(messageText_, 1);
    addWidget(pane, 1);

    severityIcon_ = new QLabel(this);
    severityIcon_->setObjectName(QStringLiteral("SeverityPane"));
    severityIcon_->setFixedSize(kIconSize + 6, kIconSize + 2);
    severityIcon_->setAlignment(Qt::AlignCenter);
    severityIcon_->setFrameShape(QFrame::StyledPanel);
    severityIcon_->setFrameShadow(QFrame::Sunken);
    severityIcon_->setToolTip(QString::fromUtf8(LoadStringText(IDS_SEVERITY_PANE_TIP)));
    addPermanentWidget(severityIcon_);

    for (QWidget* watched : {static_cast<QWidget*>(pane), static_cast<QWidget*>(messageIcon_),
                             static_cast<QWidget*>(messageText_), static_cast<QWidget*>(severityIcon_)})
        watched->installEventFilter(this);
}

// Severity 0 means no icon. Unknown pane numbers are turned away first because the number indexes
// paneSeverity_.
void StatusBar::SetPaneIcon(int pane, int severity)
{
    if (pane != kMessagePane && pane != kSeverityPane)
        return;
    QLabel* label = pane == kMessagePane ? messageIcon_ : severityIcon_;
    paneSeverity_[pane] = severity;
    if (severity == 0) {
        label->clear();
        if (pane == kMessagePane)
            label->setToolTip({});
        return;
    }
    label->setPixmap(frame_icons::SeverityIcon(severity).pixmap(kIconSize, kIconSize));
    if (pane == kMessagePane)
        label->setToolTip(QString::fromUtf8(LoadStringText(IDS_MESSAGE_PANE_TIP)));
}

void StatusBar::ShowMessageIcon(int severity, bool logExistsAndHidden)
{
    SetPaneIcon(kMessagePane, severity);
    if (logExistsAndHidden)
        RaiseUnseenSeverity(severity);
}

// Keeps the maximum: after a clear, severities 1, 3 and 2 arriving in turn leave 3 on display, and
// an equal one changes nothing.
void StatusBar::RaiseUnseenSeverity(int severity)
{
    if (severity <= unseenSeverity_)
        return;
    unseenSeverity_ = severity;
    SetPaneIcon(kSeverityPane, severity);
}

void StatusBar::ClearUnseenSeverity()
{
    unseenSeverity_ = 0;
    SetPaneIcon(kSeverityPane, 0);
}

// Severity 0 marks the text as idle, which also turns off the message pane's double-click.
void StatusBar::SetMessageText(const QString& text)
{
    SetPaneIcon(kMessagePane, 0);
    messageText_->setText(text);
}

void StatusBar::SetReport(const QString& text, int severity)
{
    messageText_->setText(text);
    messageText_->setToolTip(text);
    SetPaneIcon(kMessagePane, severity);
}

QString StatusBar::MessageText() const { return messageText_->text(); }

int StatusBar::PaneIconSeverity(int pane) const
{
    return pane == kMessagePane || pane == kSeverityPane ? paneSeverity_[pane] : 0;
}

// Returning true ends the event here. Passed on, a double-click on the message icon or text could
// reach the pane around them, which is watched too, and ask for the messages twice.
bool StatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == severityIcon_) {
            emit messagesRequested();
            return true;
        }
        // The message pane asks only while it shows a report.
        if (paneSeverity_[kMessagePane] != 0) {
            emit messagesRequested();
            return true;
        }
    }
    return QStatusBar::eventFilter(watched, event);
}
