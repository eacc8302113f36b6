#include "ui/ObjectListCtrl.h"

#include "ui/ClipboardMime.h"
#include "model/instances/ClipboardFormats.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace {

constexpr int kIdRole = Qt::UserRole;
constexpr int kSampleRows = 200;

} // namespace

ObjectListCtrl::ObjectListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    setDragEnabled(false);
    QAbstractItemModel* rows = model();
    connect(rows, &QAbstractItemModel::rowsInserted, this, &ObjectListCtrl::ScheduleFit);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &ObjectListCtrl::ScheduleFit);
    connect(rows, &QAbstractItemModel::modelReset, this, &ObjectListCtrl::ScheduleFit);
    connect(rows, &QAbstractItemModel::dataChanged, this, &ObjectListCtrl::ScheduleFit);
    // Ctrl+C is ours before the list's own copy and before any shortcut.
    installEventFilter(this);
}

bool ObjectListCtrl::IsCopyKey(const QEvent& event)
{
    const auto& key = static_cast<const QKeyEvent&>(event);
    return key.key() == Qt::Key_C && key.modifiers().testFlag(Qt::ControlModifier);
}

bool ObjectListCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this) {
        if (event->type() == QEvent::ShortcutOverride && IsCopyKey(*event) && GetSelectedCount() > 0) {
            // The key press comes to the list instead of a window shortcut.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && IsCopyKey(*event) && CopySelectedToClipboard()) {
            event->accept();
            return true;
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}

void ObjectListCtrl::InitColumnTitles(const QStringList& titles)
{
    equalColumns_ = true;
    neededWidths_.clear();
    setColumnCount(static_cast<int>(titles.size()));
    setHeaderLabels(titles);
    for (int i = 0; i < titles.size(); ++i)
        headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
    FitColumns();
}

void ObjectListCtrl::InitColumnSamples(const QStringList& titles, const QStringList& samples)
{
    equalColumns_ = false;
    setColumnCount(static_cast<int>(titles.size()));
    setHeaderLabels(titles);
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
                       2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    const QFontMetrics rows(font());
    const QFontMetrics titlesFont(header()->font());
    for (int i = 0; i < titles.size(); ++i) {
        headerItem()->setTextAlignment(i, Qt::AlignLeft | Qt::AlignVCenter);
        const int sample = i < samples.size() ? rows.horizontalAdvance(samples[i]) : 0;
        setColumnWidth(i, std::max(sample, titlesFont.horizontalAdvance(titles[i])) + margin);
    }
}

int ObjectListCtrl::PreferredColumnsWidth() const
{
    int width = 0;
    for (int i = 0; i < columnCount(); ++i)
        width += equalColumns_ ? header()->sectionSizeHint(i) : columnWidth(i);
    return width;
}

void ObjectListCtrl::ScheduleFit()
{
    neededWidths_.clear();
    if (fitPending_ || !equalColumns_)
        return;
    fitPending_ = true;
    QTimer::singleShot(0, this, [this] {
        fitPending_ = false;
        FitColumns();
    });
}

int ObjectListCtrl::NeededColumnWidth(int column) const
{
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) +
                       2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    int widest = header()->sectionSizeHint(column);
    const QFontMetrics metrics(font());
    const int rows = topLevelItemCount();
    const int step = std::max(1, rows / kSampleRows);
    for (int row = 0; row < rows; row += step)
        if (const QTreeWidgetItem* item = topLevelItem(row))
            widest = std::max(widest, metrics.horizontalAdvance(item->text(column)) + margin);
    return widest;
}

void ObjectListCtrl::FitColumns()
{
    const int count = columnCount();
    if (!equalColumns_ || count <= 0)
        return;
    if (static_cast<int>(neededWidths_.size()) != count) {
        neededWidths_.clear();
        for (int i = 0; i < count; ++i)
            neededWidths_.push_back(NeededColumnWidth(i));
    }
    const int scroll = verticalScrollBar() ? verticalScrollBar()->sizeHint().width() : 0;
    const int available = width() - scroll - 3;
    const int each = std::max(20, available / count);
    const int needed = *std::max_element(neededWidths_.begin(), neededWidths_.end());
    if (needed <= each) {
        for (int i = 0; i < count; ++i)
            setColumnWidth(i, each);
        return;
    }
    int total = 0;
    for (int width : neededWidths_)
        total += width;
    const int spare = std::max(0, available - total) / count;
    for (int i = 0; i < count; ++i)
        setColumnWidth(i, neededWidths_[static_cast<size_t>(i)] + spare);
}

void ObjectListCtrl::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    FitColumns();
}

QTreeWidgetItem* ObjectListCtrl::MakeRow(const QStringList& texts, ObjectId id)
{
    auto* item = new QTreeWidgetItem(texts);
    item->setData(0, kIdRole, QVariant::fromValue(static_cast<quint32>(id)));
    return item;
}

void ObjectListCtrl::AddRow(const QStringList& texts, ObjectId id) { insertTopLevelItem(0, MakeRow(texts, id)); }

ObjectId ObjectListCtrl::IdOf(const QTreeWidgetItem& item)
{
    return static_cast<ObjectId>(item.data(0, kIdRole).toUInt());
}

ObjectId ObjectListCtrl::IdOfRow(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? IdOf(*item) : kNoObjectId;
}

int ObjectListCtrl::RowOf(ObjectId id) const
{
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (IdOfRow(row) == id)
            return row;
    return -1;
}

bool ObjectListCtrl::SetSortColumn(int column)
{
    if (column == sortColumn_) {
        descending_ = !descending_;
    } else {
        sortColumn_ = column;
        descending_ = false;
    }
    return descending_;
}

bool ObjectListCtrl::NumericSortKey(const QTreeWidgetItem&, int, double&) const { return false; }

int ObjectListCtrl::CompareNumbers(double a, double b)
{
    if (a == b)
        return 0;
    return a < b ? -1 : 1;
}

void ObjectListCtrl::Sort()
{
    if (header()->isSortIndicatorShown())
        header()->setSortIndicator(sortColumn_, descending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
    if (sortColumn_ < 0 || sortColumn_ >= columnCount() || topLevelItemCount() < 2)
        return;
    const std::vector<ObjectId> selected = SelectedIds();
    const std::unordered_set<ObjectId> chosen(selected.begin(), selected.end());
    const ObjectId current = currentItem() ? IdOf(*currentItem()) : kNoObjectId;
    // Taken all at once: one at a time from the top moves every other row.
    reordering_ = true;
    const QList<QTreeWidgetItem*> taken = invisibleRootItem()->takeChildren();
    struct Keyed {
        QTreeWidgetItem* item;
        bool numeric;
        double number;
        QString text; // case-folded: an ordinal comparison then ignores case
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(taken.size()));
    const int column = sortColumn_;
    for (QTreeWidgetItem* item : taken) {
        Keyed row{item, false, 0.0, {}};
        row.numeric = NumericSortKey(*item, column, row.number);
        if (!row.numeric)
            row.text = item->text(column).toCaseFolded();
        keyed.push_back(std::move(row));
    }
    const bool descending = descending_;
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const Keyed& a, const Keyed& b) {
        int order = 0;
        if (a.numeric && b.numeric)
            order = CompareNumbers(a.number, b.number);
        else if (a.numeric != b.numeric)
            order = a.numeric ? -1 : 1;
        else
            order = a.text.compare(b.text);
        return descending ? order > 0 : order < 0;
    });
    QList<QTreeWidgetItem*> items;
    items.reserve(taken.size());
    for (const Keyed& row : keyed)
        items.append(row.item);
    addTopLevelItems(items);
    reordering_ = false;
    if (chosen.empty() && current == kNoObjectId)
        return;
    for (QTreeWidgetItem* item : items) {
        const ObjectId id = IdOf(*item);
        if (chosen.count(id))
            item->setSelected(true);
        if (id == current)
            setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
}

int ObjectListCtrl::GetSelectedCount() const
{
    if (!selectionModel() || !selectionModel()->hasSelection())
        return 0;
    int count = 0;
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (topLevelItem(row)->isSelected())
            ++count;
    return count;
}

std::vector<ObjectId> ObjectListCtrl::SelectedIds() const
{
    std::vector<ObjectId> ids;
    if (!selectionModel() || !selectionModel()->hasSelection())
        return ids;
    for (int row = 0; row < topLevelItemCount(); ++row)
        if (topLevelItem(row)->isSelected())
            ids.push_back(IdOfRow(row));
    return ids;
}

bool ObjectListCtrl::CopySelectedToClipboard()
{
    ClipboardData data;
    return PutSelectionOnDataSource(data) && CopyDataToClipboard(data);
}

bool ObjectListCtrl::CopyDataToClipboard(const ClipboardData& data)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setMimeData(ToMimeData(data).release());
    return true;
}

void ObjectListCtrl::mousePressEvent(QMouseEvent* event)
{
    pressed_ = false;
    dragged_ = false;
    if (event->button() == Qt::LeftButton) {
        pressPoint_ = event->position().toPoint();
        // Only a press on a row can start a drag; on empty space the list
        // selects by sweeping as usual.
        pressed_ = itemAt(pressPoint_) != nullptr;
    }
    QTreeWidget::mousePressEvent(event);
}

void ObjectListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (!pressed_ || !event->buttons().testFlag(Qt::LeftButton)) {
        pressed_ = false;
        QTreeWidget::mouseMoveEvent(event);
        return;
    }
    // The press selected its row (or kept a selection it lies in); the list
    // would now select the rows swept by the pointer, so that a drag carried
    // them instead of the selection the user made.
    if ((event->position().toPoint() - pressPoint_).manhattanLength() < QApplication::startDragDistance())
        return;
    pressed_ = false;
    ClipboardData data;
    if (!PutSelectionOnDataSource(data))
        return;
    dragged_ = true;
    DragClipboardData(this, data);
}

void ObjectListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    pressed_ = false;
    // The release that ends a drag is no click: a click on a selected row
    // would leave that row alone selected, one beside the rows would clear it.
    if (std::exchange(dragged_, false)) {
        event->accept();
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}
