#include "editors/observers/ObserverDatabaseListCtrl.h"

#include "model/core/Formatting.h"
#include "ui/AppText.h"

#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>
#include <unordered_set>

namespace {

enum Column { kName, kCountry, kState, kCounty, kLongitude, kLatitude, kAltitude, kColumnCount };

// A row that owns its city.
class CityRow final : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 63;
    explicit CityRow(ObserverDatabaseEntry entry)
        : QTreeWidgetItem(ObserverDatabaseListCtrl::RowTexts(entry), kType), entry_(std::move(entry))
    {
    }
    const ObserverDatabaseEntry& Entry() const { return entry_; }

private:
    ObserverDatabaseEntry entry_;
};

// What the order of a row depends on, taken once per row and sort.
struct SortKey {
    QString text; // case-folded: the sort column's text, for the text columns
    QString name; // case-folded name
    double value = 0.0;
};

SortKey MakeSortKey(const ObserverDatabaseEntry& entry, int column)
{
    SortKey key;
    key.name = QString::fromStdString(entry.name).toCaseFolded();
    switch (column) {
    case kCountry: key.text = QString::fromStdString(entry.country).toCaseFolded(); break;
    case kState: key.text = QString::fromStdString(entry.region).toCaseFolded(); break;
    case kCounty: key.text = QString::fromStdString(entry.subdivision).toCaseFolded(); break;
    case kLongitude: key.value = entry.longitudeDeg; break;
    case kLatitude: key.value = entry.latitudeDeg; break;
    case kAltitude: key.value = entry.elevationM; break;
    default: break;
    }
    return key;
}

int Sign(int order) { return order < 0 ? -1 : (order > 0 ? 1 : 0); }

int CompareSortKeys(const SortKey& a, const SortKey& b, int column, bool descending)
{
    int order = 0;
    switch (column) {
    case kName: order = Sign(a.name.compare(b.name)); break;
    case kCountry:
    case kState:
    case kCounty:
        order = Sign(a.text.compare(b.text));
        if (order == 0)
            order = Sign(a.name.compare(b.name));
        break;
    case kLongitude:
    case kLatitude:
    case kAltitude:
        if (a.value == b.value)
            order = Sign(a.name.compare(b.name));
        else
            order = a.value < b.value ? -1 : 1;
        break;
    default: break;
    }
    return descending ? -order : order;
}

} // namespace

ObserverDatabaseListCtrl::ObserverDatabaseListCtrl(QWidget* parent) : ObjectListCtrl(parent)
{
    setObjectName(QStringLiteral("1053"));
}

void ObserverDatabaseListCtrl::SetupColumns()
{
    InitColumnTitles({Text(IDS_LIST_COLUMN_NAME), Text(IDS_CITY_COLUMN_COUNTRY), Text(IDS_CITY_COLUMN_STATE),
                      Text(IDS_CITY_COLUMN_COUNTY), Text(IDS_TEXTUAL_LONGITUDE), Text(IDS_TEXTUAL_LATITUDE),
                      Text(IDS_TEXTUAL_ALTITUDE)});
}

QStringList ObserverDatabaseListCtrl::RowTexts(const ObserverDatabaseEntry& entry)
{
    std::string longitude;
    std::string latitude;
    FormatLongitude(entry.longitudeDeg, longitude, 2, true);
    FormatLatitude(entry.latitudeDeg, latitude, 2, true);
    return {QString::fromStdString(entry.name),
            QString::fromStdString(entry.country),
            QString::fromStdString(entry.region),
            QString::fromStdString(entry.subdivision),
            QString::fromStdString(longitude),
            QString::fromStdString(latitude),
            // QString::asprintf formats in the C locale.
            QString::asprintf("%3.2f", entry.elevationM / 1000.0)};
}

void ObserverDatabaseListCtrl::AddEntries(std::vector<ObserverDatabaseEntry>&& entries)
{
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(entries.size()));
    for (ObserverDatabaseEntry& entry : entries)
        rows.append(new CityRow(std::move(entry)));
    addTopLevelItems(rows);
}

void ObserverDatabaseListCtrl::DeleteAllRows() { clear(); }

const ObserverDatabaseEntry* ObserverDatabaseListCtrl::EntryOf(const QTreeWidgetItem* item)
{
    if (!item || item->type() != CityRow::kType)
        return nullptr;
    return &static_cast<const CityRow*>(item)->Entry();
}

const ObserverDatabaseEntry* ObserverDatabaseListCtrl::EntryOfRow(int row) const { return EntryOf(topLevelItem(row)); }

int ObserverDatabaseListCtrl::CompareEntries(const ObserverDatabaseEntry& a, const ObserverDatabaseEntry& b,
                                             const ObserverDatabaseListCtrl& list)
{
    const int column = list.SortColumn();
    return CompareSortKeys(MakeSortKey(a, column), MakeSortKey(b, column), column, list.IsDescending());
}

void ObserverDatabaseListCtrl::Sort()
{
    header()->setSortIndicator(SortColumn(), IsDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
    const int column = SortColumn();
    if (column < 0 || column >= kColumnCount || topLevelItemCount() < 2)
        return;
    const QTreeWidgetItem* current = currentItem();
    std::unordered_set<const QTreeWidgetItem*> selected;
    for (const QTreeWidgetItem* item : selectedItems())
        selected.insert(item);
    // Taken all at once: one at a time from the top moves every other row.
    const QList<QTreeWidgetItem*> taken = invisibleRootItem()->takeChildren();
    struct Keyed {
        QTreeWidgetItem* item;
        SortKey key;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(taken.size()));
    for (QTreeWidgetItem* item : taken) {
        const ObserverDatabaseEntry* entry = EntryOf(item);
        keyed.push_back({item, entry ? MakeSortKey(*entry, column) : SortKey{}});
    }
    const bool descending = IsDescending();
    std::stable_sort(keyed.begin(), keyed.end(), [column, descending](const Keyed& a, const Keyed& b) {
        return CompareSortKeys(a.key, b.key, column, descending) < 0;
    });
    QList<QTreeWidgetItem*> items;
    items.reserve(taken.size());
    for (const Keyed& row : keyed)
        items.append(row.item);
    addTopLevelItems(items);
    for (QTreeWidgetItem* item : items) {
        if (selected.count(item))
            item->setSelected(true);
        if (item == current)
            setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
    }
}

std::vector<ObserverDatabaseEntry> ObserverDatabaseListCtrl::SelectedEntries() const
{
    std::vector<ObserverDatabaseEntry> entries;
    if (!selectionModel() || !selectionModel()->hasSelection())
        return entries;
    for (int row = 0; row < topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = topLevelItem(row);
        if (const ObserverDatabaseEntry* entry = EntryOf(item); entry && item->isSelected())
            entries.push_back(*entry);
    }
    return entries;
}

bool ObserverDatabaseListCtrl::PutSelectionOnDataSource(ClipboardData& data) const
{
    const std::vector<ObserverDatabaseEntry> entries = SelectedEntries();
    return PutObserverDatabaseEntriesOnDataSource(data, entries);
}

void ObserverDatabaseListCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        event->ignore();
        return;
    }
    ObjectListCtrl::keyPressEvent(event);
}
