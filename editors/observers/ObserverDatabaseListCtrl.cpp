/*
 * Shows found cities as rows, sorts the rows by a column and gives out the selected cities. The
 * cities stay in a vector in the order they came, and each row carries its city's index as its id,
 * so sorting moves rows only and the way from row to city still holds. Sort takes one case-folded
 * key per row and compares those; CompareEntries uses the same comparison. Rows and cities are
 * added together and cleared together, because an index without its city would lead nowhere.
 */
#include "editors/observers/ObserverDatabaseListCtrl.h"

#include "model/core/Formatting.h"
#include "ui/AppText.h"

#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>

namespace {

// The values are the list's column numbers, so their order has to match the titles in SetupColumns
// and the texts in RowTexts.
enum Column { kName, kCountry, kState, kCounty, kLongitude, kLatitude, kAltitude, kColumnCount };

// What the order of a row depends on, taken once per row and sort.
struct SortKey {
    QString text; // case-folded: the sort column's text, for the text columns
    QString name; // case-folded name
    double value = 0.0;
};

SortKey MakeSortKey(const ObserverDatabaseEntry& entry, int column)
{
    SortKey key;
    // Filled whatever the column, because the name also breaks ties in the other columns.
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
        // Equal values fall back on the names: "Bonn" and "aachen" at the same elevation come as
        // aachen, Bonn, since the names are case-folded.
        if (a.value == b.value)
            order = Sign(a.name.compare(b.name));
        else
            order = a.value < b.value ? -1 : 1;
        break;
    default: break;
    }
    // The negation takes in the tie-break, so descending order reverses the names among equal
    // values too.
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
    std::vector<ObjectListRow> rows;
    rows.reserve(entries.size());
    entries_.reserve(entries_.size() + entries.size());
    for (ObserverDatabaseEntry& entry : entries) {
        // The texts and the id are taken before the city is moved away. The id is the vector's
        // size before the push: with three cities stored, the next one gets index 3.
        rows.push_back(ObjectListRow{RowTexts(entry), static_cast<ObjectId>(entries_.size())});
        entries_.push_back(std::move(entry));
    }
    AppendRows(std::move(rows));
}

void ObserverDatabaseListCtrl::DeleteAllRows()
{
    ClearRows();
    entries_.clear();
}

// The pointer leads into entries_, so it holds only until the next AddEntries or DeleteAllRows.
const ObserverDatabaseEntry* ObserverDatabaseListCtrl::EntryOfRow(int row) const
{
    if (row < 0 || row >= RowCount())
        return nullptr;
    const ObjectId index = IdOfRow(row);
    return index < entries_.size() ? &entries_[index] : nullptr;
}

// Builds both keys on each call, which Sort avoids by making them once per row.
int ObserverDatabaseListCtrl::CompareEntries(const ObserverDatabaseEntry& a, const ObserverDatabaseEntry& b,
                                             const ObserverDatabaseListCtrl& list)
{
    const int column = list.SortColumn();
    return CompareSortKeys(MakeSortKey(a, column), MakeSortKey(b, column), column, list.IsDescending());
}

void ObserverDatabaseListCtrl::Sort()
{
    // Set before the early return, so the header shows the sort state for an empty list or a
    // single row as well.
    header()->setSortIndicator(SortColumn(), IsDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
    const int column = SortColumn();
    const int count = RowCount();
    if (column < 0 || column >= kColumnCount || count < 2)
        return;
    struct Keyed {
        int row;
        SortKey key;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        const ObserverDatabaseEntry* entry = EntryOfRow(row);
        // A row without a city gets an empty key and sorts like an empty name or the value 0.
        keyed.push_back({row, entry ? MakeSortKey(*entry, column) : SortKey{}});
    }
    const bool descending = IsDescending();
    // Rows that compare equal keep their present order, whichever the direction.
    std::stable_sort(keyed.begin(), keyed.end(), [column, descending](const Keyed& a, const Keyed& b) {
        return CompareSortKeys(a.key, b.key, column, descending) < 0;
    });
    // The selection and the current row move with their rows.
    std::vector<int> order;
    // Lists the present row numbers in their new sequence: rows C, A, B sorted by name give 1, 2,
    // 0.
    order.reserve(keyed.size());
    for (const Keyed& row : keyed)
        order.push_back(row.row);
    ReorderRows(order);
}

std::vector<ObserverDatabaseEntry> ObserverDatabaseListCtrl::SelectedEntries() const
{
    std::vector<ObserverDatabaseEntry> entries;
    // The ids come from the base in its order; the bound test keeps an id without a city from
    // reading past the vector.
    for (const ObjectId index : SelectedIds())
        if (index < entries_.size())
            entries.push_back(entries_[index]);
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
