/*
 * Keeps the program's reports in a bounded table and shows them in a window that can save, print
 * and clear them. A report enters through AddLine, which stamps it, appends it to the model and
 * schedules a scroll to the end. Saving and printing both start from RowTexts, so they give the
 * same columns. Closing the window only hides it, and its log stays. The constructor reads the
 * placement last, and the destructor writes it back once.
 */
#include "app/workspace/MessagesDlg.h"

#include "ui/AppText.h"
#include "app/dialogs/DialogHelpers.h"
#include "app/dialogs/Help.h"

#include "ui/AppMessages.h"
#include "ui/QtDateTimeFormatter.h"
#include "model/core/AtomicFile.h"
#include "model/core/ProfileStore.h"
#include "model/core/Report.h"
#include "model/core/StringTable.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QFile>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include <QTimer>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// The space-weather alert: a small sun.
QIcon WeatherIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(230, 120, 0), 1.5));
    for (int i = 0; i < 8; ++i) {
        // Without save and restore the translations and rotations would add up from ray to ray.
        // Each ray runs from radius 5 to 7.5 and so stays clear of the disc of radius 4.
        painter.save();
        painter.translate(8, 8);
        painter.rotate(45.0 * i);
        painter.drawLine(QPointF(0, 5), QPointF(0, 7.5));
        painter.restore();
    }
    painter.setBrush(QColor(255, 190, 0));
    painter.drawEllipse(QPointF(8, 8), 4, 4);
    return QIcon(pixmap);
}

int ImageIndex(int severity)
{
    // Severities 1 to 4 map to icons 0 to 3; any other value, such as 0 or 7, takes icon 4, so the
    // index always fits the five icons.
    return severity >= 1 && severity <= 4 ? severity - 1 : 4;
}

} // namespace

// ---- MessageLogModel ----------------------------------------------------------------

MessageLogModel::MessageLogModel(QObject* parent) : QAbstractTableModel(parent)
{
    QStyle* style = QApplication::style();
    // The order is tied to ImageIndex: information, warning, error, weather, then the question
    // mark for unknown severities. Moving one entry means changing that function too.
    icons_ = {style->standardIcon(QStyle::SP_MessageBoxInformation), style->standardIcon(QStyle::SP_MessageBoxWarning),
              style->standardIcon(QStyle::SP_MessageBoxCritical), WeatherIcon(),
              style->standardIcon(QStyle::SP_MessageBoxQuestion)};
}

int MessageLogModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent must give 0, or a tree view would take rows for
    // expandable.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int MessageLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant MessageLogModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(icons_[static_cast<size_t>(ImageIndex(row.severity))]) : QVariant();
    case Qt::DisplayRole:
        // Column 0 gives no text, only its icon; the severity itself can be read from any column
        // through Qt::UserRole.
        return index.column() == 1 ? row.time : index.column() == 2 ? row.text : QVariant();
    case Qt::ToolTipRole: return index.column() == 2 ? row.text : QVariant();
    case Qt::UserRole: return row.severity;
    default: return {};
    }
}

QVariant MessageLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 1: return Text(IDS_MESSAGES_COLUMN_TIME);
    case 2: return Text(IDS_MESSAGES_COLUMN_MESSAGE);
    default: return QString();
    }
}

void MessageLogModel::Append(int severity, const QString& time, const QString& text)
{
    if (rows_.size() >= kMaxRows) {
        // Makes room for exactly one row: at 1000 rows drop is 1 and row 0 goes, leaving 999
        // before the append.
        const int drop = static_cast<int>(rows_.size()) - kMaxRows + 1;
        // The range given to the view is inclusive, hence drop - 1. The deque may change only
        // between the begin and end calls, since attached views and the selection follow those
        // signals.
        beginRemoveRows({}, 0, drop - 1);
        rows_.erase(rows_.begin(), rows_.begin() + drop);
        endRemoveRows();
    }
    const int row = static_cast<int>(rows_.size());
    beginInsertRows({}, row, row);
    rows_.push_back({severity, time, text});
    endInsertRows();
}

void MessageLogModel::Clear()
{
    // A reset also drops the view's selection, so AddLine scrolls to new lines again after
    // clearing.
    beginResetModel();
    rows_.clear();
    endResetModel();
}

// ---- Free functions ------------------------------------------------------------------

QString SeverityLabel(int severity)
{
    switch (severity) {
    case 1: return Text(IDS_MESSAGES_LABEL_INFO);
    case 2: return Text(IDS_MESSAGES_LABEL_WARNING);
    case 3: return Text(IDS_MESSAGES_LABEL_ERROR);
    case 4: return Text(IDS_MESSAGES_LABEL_WEATHER);
    default: return QString();
    }
}

QString FormatLogTimeStamp(const QDateTime& utc)
{
    // Reports come in bursts within one second: format each second once.
    static qint64 lastSecond = std::numeric_limits<qint64>::min();
    static QString lastText;
    const qint64 second = utc.toSecsSinceEpoch();
    // The cache is plain static state without a lock, which fits the single thread this window
    // runs on. The text test makes an empty result be formatted again.
    if (second == lastSecond && !lastText.isEmpty())
        return lastText;
    static const QtDateTimeFormatter formatter;
    const QDate date = utc.date();
    const QTime time = utc.time();
    SystemTime st;
    st.year = static_cast<uint16_t>(date.year());
    st.month = static_cast<uint16_t>(date.month());
    st.day = static_cast<uint16_t>(date.day());
    // Qt counts Monday as 1 to Sunday as 7; the remainder turns Sunday into 0 and leaves the other
    // days as they are.
    st.dayOfWeek = static_cast<uint16_t>(date.dayOfWeek() % 7);
    st.hour = static_cast<uint16_t>(time.hour());
    st.minute = static_cast<uint16_t>(time.minute());
    st.second = static_cast<uint16_t>(time.second());
    std::string dateText, timeText;
    formatter.FormatShortDate(st, dateText);
    formatter.FormatTime24(st, timeText);
    lastText = QString::fromStdString(dateText) + QLatin1Char(' ') + QString::fromStdString(timeText);
    lastSecond = second;
    return lastText;
}

std::vector<PrintedPage> LayoutPrintedLog(const std::vector<std::array<QString, 3>>& rows, int pageWidth,
                                          int pageHeight, int lineHeight,
                                          const std::function<int(const QString&)>& textWidth)
{
    std::vector<std::vector<QString>> cells;
    cells.reserve(rows.size());
    // Only repacks the fixed arrays into the vectors that the general row layout takes; the layout
    // itself happens there.
    for (const auto& row : rows)
        cells.push_back({row[0], row[1], row[2]});
    return LayoutPrintedRows(cells, pageWidth, pageHeight, lineHeight, textWidth);
}

// ---- MessagesDlg -------------------------------------------------------------------

MessagesDlg::MessagesDlg(ProfileStore& profile, MessageTargetPtr frame, QWidget* parent)
    : QDialog(parent), profile_(profile), frame_(std::move(frame))
{
    // Builds the window in a fixed order: the list gets its model before its column widths are
    // set, the buttons exist before the tab order and minimum size use them, and the saved
    // placement is read after the default size so that it wins.
    setWindowTitle(Text(IDS_MESSAGES_TITLE));
    InstallHelpKey(this, QStringLiteral("Messages.htm"));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);

    list_ = new QTreeView(this);
    list_->setObjectName(QStringLiteral("MessagesList"));
    list_->setAccessibleName(AccessibleText(IDS_MESSAGES_TITLE));
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setModel(&model_);
    list_->header()->setStretchLastSection(true);
    list_->setColumnWidth(0, 18 + 8);
    // Measured with wide letters in place of digits, so that a stamp of that length fits in the
    // list's font.
    list_->setColumnWidth(1, list_->fontMetrics().horizontalAdvance(QStringLiteral("MMMM-MM-MM MM:MM:MM")));

    save_ = new QPushButton(Text(IDS_MESSAGES_SAVE), this);
    print_ = new QPushButton(Text(IDS_MESSAGES_PRINT), this);
    clear_ = new QPushButton(Text(IDS_MESSAGES_CLEAR), this);
    done_ = new QPushButton(Text(IDS_MESSAGES_DONE), this);
    done_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, &MessagesDlg::OnSave);
    connect(print_, &QPushButton::clicked, this, &MessagesDlg::OnPrint);
    connect(clear_, &QPushButton::clicked, this, &MessagesDlg::OnClear);
    // Hides rather than closes, so the log goes on collecting reports while the window is out of
    // sight.
    connect(done_, &QPushButton::clicked, this, &MessagesDlg::hide);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {clear_, save_, print_, done_})
        buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    setTabOrder(list_, clear_);
    setTabOrder(clear_, save_);
    setTabOrder(save_, print_);
    setTabOrder(print_, done_);

    const QSize button = done_->sizeHint();
    setMinimumSize(button.width() * 5, button.height() * 8);
    resize(640, 320);
    ReadSettings();
    // From here on SaveSettings may write; before this it returns without touching the profile.
    initialised_ = true;
}

MessagesDlg::~MessagesDlg()
{
    // Runs while the list still exists, as child widgets are deleted only later by the base class.
    // If the settings were saved before, this call does nothing.
    SaveSettings();
}

void MessagesDlg::ReadSettings()
{
    const int x1 = profile_.GetInt(kSection, "X1", 0);
    const int x2 = profile_.GetInt(kSection, "X2", 0);
    const int y1 = profile_.GetInt(kSection, "Y1", 0);
    const int y2 = profile_.GetInt(kSection, "Y2", 0);
    // Only kept for SavedShowCommand(); the window does not show itself.
    savedShow_ = profile_.GetInt(kSection, "SHOW", 5);
    std::vector<int> widths;
    for (int column = 0;; ++column) {
        // -1 marks a missing key and ends the search, so widths are read from column 0 up to the
        // first gap.
        const int width = profile_.GetInt(kSection, "COL_WIDTH_" + std::to_string(column), -1);
        if (width == -1)
            break;
        widths.push_back(width);
    }
    // A missing key reads as 0, so a profile without a full placement keeps the default size. Each
    // pair must also ascend, which rules out empty or inverted rectangles. The column widths hang
    // on the same test and are not applied without a placement.
    if (x1 != 0 && x2 != 0 && y1 != 0 && y2 != 0 && x1 < x2 && y1 < y2) {
        setGeometry(QRect(x1, y1, x2 - x1, y2 - y1));
        // Stored widths beyond the three columns of the model are ignored.
        for (size_t column = 0; column < widths.size() && column < 3; ++column)
            list_->setColumnWidth(static_cast<int>(column), widths[column]);
    }
}

void MessagesDlg::SaveSettings()
{
    if (!initialised_ || settingsSaved_)
        return;
    // Set before writing, so one object saves at most once: after an early call, later moves or
    // column changes are not written.
    settingsSaved_ = true;
    const QRect rect = geometry();
    profile_.WriteInt(kSection, "X1", rect.left());
    // left + width is used since QRect::right() is one less. With left 100 and width 640 this
    // stores 740, and ReadSettings gets 640 back from 740 - 100.
    profile_.WriteInt(kSection, "X2", rect.left() + rect.width());
    profile_.WriteInt(kSection, "Y1", rect.top());
    profile_.WriteInt(kSection, "Y2", rect.top() + rect.height());
    // Codes: 0 hidden, 1 normal, 2 minimized, 3 maximized. Visibility is asked first, so a hidden
    // window gives 0 whatever its other state.
    profile_.WriteInt(kSection, "SHOW", isVisible() ? (isMinimized() ? 2 : isMaximized() ? 3 : 1) : 0);
    for (int column = 0; column < 3; ++column)
        profile_.WriteInt(kSection, "COL_WIDTH_" + std::to_string(column), list_->columnWidth(column));
}

void MessagesDlg::AddLine(MessageSeverity severity, const QDateTime& utc, const QString& text)
{
    AddLine(text, FormatLogTimeStamp(utc), static_cast<int>(severity));
}

void MessagesDlg::AddLine(const QString& text, const QString& timeStamp, int severity)
{
    model_.Append(severity, timeStamp, text);
    // While the user has a row selected the list stays where it is. A burst
    // of reports scrolls once, when the burst has been added.
    if (!list_->selectionModel()->hasSelection() && !scrollPending_) {
        // One flag covers a whole burst: 50 lines added before the event loop runs again start one
        // timer and cause one scroll.
        scrollPending_ = true;
        // With this as context object the timer call is dropped if the window is destroyed first.
        QTimer::singleShot(0, this, [this] {
            scrollPending_ = false;
            // Asked again because the user may have selected a row between the report and this
            // call.
            if (!list_->selectionModel()->hasSelection())
                list_->scrollToBottom();
        });
    }
}

std::vector<std::array<QString, 3>> MessagesDlg::RowTexts() const
{
    std::vector<std::array<QString, 3>> rows;
    rows.reserve(model_.Rows().size());
    // The icon column has no text, so the severity label takes its place in the saved and printed
    // rows.
    for (const MessageLogModel::Row& row : model_.Rows())
        rows.push_back({SeverityLabel(row.severity), row.time, row.text});
    return rows;
}

bool MessagesDlg::SaveToFile(const QString& path, QString& reason) const
{
    // The whole text is built first and written in one step, so the file is never written line by
    // line. Each column is followed by a blank, the last one too, which leaves a blank before the
    // line break.
    std::string text;
    for (const auto& row : RowTexts()) {
        QString line;
        for (const QString& column : row)
            line += column + QLatin1Char(' ');
        line += QLatin1Char('\n');
        text += line.toUtf8().toStdString();
    }
    // The result is an error number, 0 for success. It is turned into text for the caller, and
    // reason stays untouched when the write succeeds.
    if (const int error = WriteFileAtomically(QFile::encodeName(path).toStdString(), text); error != 0) {
        reason = QString::fromLocal8Bit(std::strerror(error));
        return false;
    }
    return true;
}

void MessagesDlg::OnSave()
{
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(Text(IDS_MESSAGES_FILTER));
    // Added to a name typed without an extension.
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    // Cancelling leaves quietly; only a failed write leads to a warning, which names the path and
    // the reason.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    QString reason;
    if (!SaveToFile(path, reason))
        ReportWarning(FormatStringId(IDS_MESSAGES_SAVE_FAILED, path.toStdString().c_str(), reason.toStdString().c_str()));
}

void MessagesDlg::OnPrint()
{
    QPrinter printer;
    printer.setDocName(Text(IDS_MESSAGES_TITLE));
    QPrintDialog dialog(&printer, this);
    // The log always prints as a whole, so the dialog does not offer printing a selection.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter;
    // begin can fail, for instance when the printer cannot be opened; nothing is laid out then.
    if (!painter.begin(&printer))
        return;
    // Measured for the printer, not the screen: its resolution differs, and screen widths would
    // wrap the text at the wrong places. The page size below comes from the same painter, so all
    // lengths share one unit.
    const QFontMetrics metrics(painter.font(), &printer);
    const QRect page = painter.viewport();
    const std::vector<PrintedPage> pages =
        LayoutPrintedLog(RowTexts(), page.width(), page.height(), metrics.height(),
                         [&metrics](const QString& text) { return metrics.horizontalAdvance(text); });
    for (size_t i = 0; i < pages.size(); ++i) {
        // The painter starts on a fresh page, so a new one is asked for only between pages: three
        // pages need two calls.
        if (i > 0)
            printer.newPage();
        for (const PrintedText& text : pages[i])
            painter.drawText(text.x, text.y, text.text);
    }
    painter.end();
}

void MessagesDlg::OnClear()
{
    model_.Clear();
}

// QDialog sends the Escape key here.
void MessagesDlg::reject()
{
    // Escape hides, like Done.
    hide();
}

bool MessagesDlg::event(QEvent* event)
{
    // Posted at each activation, not just the first, and only if a frame was given. The event
    // still goes on to QDialog, which needs it for its own handling.
    if (event->type() == QEvent::WindowActivate && frame_)
        frame_->Post(UWM_MESSAGES_SEEN);
    return QDialog::event(event);
}

void MessagesDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}

void MessagesDlg::paintEvent(QPaintEvent* event)
{
    // The base class paints first, so that the header lies on top of its background.
    QDialog::paintEvent(event);
    QPainter painter(this);
    PaintDialogHeader(this, painter);
}
