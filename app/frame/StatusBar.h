#pragma once
// The main window's status bar: the message pane shows the last report (with
// the icon of its severity) or the idle text; the 16-pixel severity pane shows
// the icon of the most severe report that arrived while the message log was
// hidden. A double click on the severity pane, or on the message pane while
// it shows a report, asks for the message log.
//
// There are no caps, num and scroll lock panes: Qt has no portable way to
// read the lock keys' state. User-interface thread.

#include <QStatusBar>

class QLabel;

class StatusBar final : public QStatusBar {
    Q_OBJECT
public:
    // Pane indexes as the frame and the report handler name them.
    static constexpr int kMessagePane = 0;
    static constexpr int kSeverityPane = 1;
    static constexpr int kIconSize = 16;

    explicit StatusBar(QWidget* parent = nullptr);

    // 0 removes the pane's icon; 1-4 that severity's icon; other values the
    // icon of an unknown severity.
    void SetPaneIcon(int pane, int severity);
    // The message pane's icon; then, when the log exists and is hidden,
    // raises the unseen severity.
    void ShowMessageIcon(int severity, bool logExistsAndHidden);
    // Keeps the greater severity and shows its icon; lower or equal: nothing.
    void RaiseUnseenSeverity(int severity);
    void ClearUnseenSeverity();
    // The message pane's text; its icon is removed (the idle text and menu
    // prompts).
    void SetMessageText(const QString& text);
    // Text and icon of a report.
    void SetReport(const QString& text, int severity);

    QString MessageText() const;
    // The severity whose icon the pane shows (0: none).
    int PaneIconSeverity(int pane) const;
    int UnseenSeverity() const { return unseenSeverity_; }
    QLabel* MessageIconLabel() const { return messageIcon_; }
    QLabel* MessageTextLabel() const { return messageText_; }
    QLabel* SeverityLabel() const { return severityIcon_; }

signals:
    // A double click asked for the message log.
    void messagesRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* messageIcon_ = nullptr;
    QLabel* messageText_ = nullptr;
    QLabel* severityIcon_ = nullptr;
    int paneSeverity_[2] = {0, 0};
    int unseenSeverity_ = 0;
};
