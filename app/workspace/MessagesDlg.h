#pragma once
// The "Messages" window: every report of the program with its severity icon,
// UTC time stamp and text, at most 1000 lines (the oldest goes first). It can
// be saved as UTF-8 text, printed and cleared; Done and Escape hide it, and
// activating it tells the main frame that the reports were seen. Placement,
// show state and column widths live in the profile section MESSAGES.
// User-interface thread.

#include "app/application/MessageLogWindow.h"
#include "ui/PrintedRows.h"
#include "ui/PrivateMessages.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QIcon>

#include <array>
#include <deque>
#include <functional>
#include <vector>

class ProfileStore;
class QPushButton;
class QTreeView;

// The rows of the log, oldest first.
class MessageLogModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kMaxRows = 1000;
    struct Row {
        int severity = 0;
        QString time;
        QString text;
    };

    explicit MessageLogModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Drops the oldest rows down to kMaxRows - 1, then appends.
    void Append(int severity, const QString& time, const QString& text);
    void Clear();
    const std::deque<Row>& Rows() const { return rows_; }

private:
    std::deque<Row> rows_;
    std::array<QIcon, 5> icons_;
};

// The label of a severity when saving or printing: "Info   ", "Warning",
// "Error  ", "Weather", or empty.
QString SeverityLabel(int severity);
// "%s %s": the user's short date and the 24-hour time of the instant, taken
// as it is (UTC, no conversion).
QString FormatLogTimeStamp(const QDateTime& utc);

// The pages of the printed log (ui/PrintedRows.h): columns from the widest
// texts plus the width of "MM", the message wrapped at blanks over the
// following lines and pages.
using PrintedText = PrintedCell;
using PrintedPage = PrintedCells;
std::vector<PrintedPage> LayoutPrintedLog(const std::vector<std::array<QString, 3>>& rows, int pageWidth,
                                          int pageHeight, int lineHeight,
                                          const std::function<int(const QString&)>& textWidth);

class MessagesDlg final : public QDialog, public MessageLogWindow {
    Q_OBJECT
public:
    static constexpr const char* kSection = "MESSAGES";

    // frame receives UWM_MESSAGES_SEEN when the window is activated.
    MessagesDlg(ProfileStore& profile, MessageTargetPtr frame, QWidget* parent = nullptr);
    ~MessagesDlg() override;

    // MessageLogWindow.
    void AddLine(MessageSeverity severity, const QDateTime& utc, const QString& text) override;
    bool IsShown() const override { return isVisible(); }
    QWidget* Widget() override { return this; }

    // A line with its formatted time stamp.
    void AddLine(const QString& text, const QString& timeStamp, int severity);

    MessageLogModel& Model() { return model_; }
    QTreeView* List() const { return list_; }
    // The show command read from the profile (default 5).
    int SavedShowCommand() const { return savedShow_; }

    // Writes the rows as UTF-8 lines; false with the system's reason.
    bool SaveToFile(const QString& path, QString& reason) const;
    // The rows as the printout and the saved file give them.
    std::vector<std::array<QString, 3>> RowTexts() const;
    // Writes MESSAGES (placement, show state, column widths).
    void SaveSettings();

    void OnSave();
    void OnPrint();
    void OnClear();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void reject() override;
    bool event(QEvent* event) override;

private:
    void ReadSettings();

    ProfileStore& profile_;
    MessageTargetPtr frame_;
    MessageLogModel model_;
    QTreeView* list_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* done_ = nullptr;
    int savedShow_ = 5;
    bool initialised_ = false;
    bool settingsSaved_ = false;
    bool scrollPending_ = false;
};
