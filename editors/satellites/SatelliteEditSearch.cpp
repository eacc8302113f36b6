/*
 * Fills a result list and a map keyed by catalogue number from the satellite catalogue, and keeps
 * the two in step. A search stores an outcome per row in the map and selects the matching rows;
 * sorting then reads those outcomes to put matches in front. Sorting and refreshing both work by
 * taking ids and texts out of the list, refilling it between BeginFill and EndFill, and selecting
 * the remembered ids again, because row indices do not survive a refill. The sort column,
 * direction and matches-first flag live in the list, so they have to be set before a sort.
 */
#include "editors/satellites/SatelliteEditSearch.h"

#include "model/core/ObjectId.h"
#include "model/objects/SatelliteCatalog.h"
#include "ui/AppText.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelection>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

// The page's margin and the button's size, in pixels.
constexpr int kMargin = 6;

// Selects exactly the rows whose ids the predicate takes, in as few ranges as
// the rows allow (one selection change for the whole list).
template <class Predicate>
void SelectRowsWhere(ObjectListCtrl& list, Predicate chosen)
{
    // The predicate is called exactly once per row, in ascending order, so a caller may also
    // record something in it, as Search does. When it takes no row, the final ClearAndSelect with
    // an empty selection just clears the old one.
    QItemSelection selection;
    const int count = list.RowCount();
    int first = -1;
    // Ends the open run of chosen rows at the given row; does nothing when no run is open. With
    // rows 1, 2 and 4 chosen out of 0 to 5, row 3 closes the range 1-2, row 5 closes 4-4, and the
    // call after the loop finds nothing open.
    const auto close = [&](int end) {
        if (first < 0)
            return;
        selection.select(list.model()->index(first, 0), list.model()->index(end, list.ColumnCount() - 1));
        first = -1;
    };
    for (int row = 0; row < count; ++row) {
        if (chosen(row, list.IdOfRow(row))) {
            if (first < 0)
                first = row;
        } else {
            close(row - 1);
        }
    }
    // A run that reaches the last row meets no unchosen row to close it. For an empty list this
    // passes -1, which is harmless because no run is open.
    close(count - 1);
    list.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// What the order of a row depends on, taken once per row and sort.
struct RowKey {
    uint32_t number = 0;
    bool listed = false; // the row map holds the row
    bool matched = false;
    QString text; // the case-folded name (column 0) or designator (column 2)
};

// Builds the key once so that comparisons need no map look-up or string conversion. A row missing
// from the map still gets its number, so it can be ordered by column 1. The text stays empty for
// column 1, where it is not used.
RowKey MakeRowKey(const std::unordered_map<uint32_t, SatelliteSearchRow>& rows, ObjectId id, int column)
{
    RowKey key;
    key.number = GetIdIndex(id);
    const auto found = rows.find(key.number);
    if (found == rows.end())
        return key;
    key.listed = true;
    key.matched = found->second.matched;
    if (column == 0 || column == 2)
        key.text = QString::fromStdString(column == 0 ? found->second.name : found->second.designator).toCaseFolded();
    return key;
}

// Matches first (whatever the direction) when asked, then the sort column:
// numbers for column 1, texts ignoring case for columns 0 and 2 (equal when
// either row is not in the map), any other column equal.
int CompareRowKeys(const RowKey& a, const RowKey& b, bool matchesFirst, int column, bool descending)
{
    // Returns before the direction is applied, so a descending sort still has its matches on top.
    if (matchesFirst && a.listed && b.listed && a.matched != b.matched)
        return a.matched ? -1 : 1;
    int order = 0;
    // Compared rather than subtracted: the numbers are unsigned, and 5 - 7 would wrap round to a
    // huge positive value.
    if (column == 1)
        order = a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    else if ((column == 0 || column == 2) && a.listed && b.listed)
        order = a.text.compare(b.text);
    return descending ? -order : order;
}

} // namespace

// ---- SatelliteSearchList ---------------------------------------------------------------

SatelliteSearchList::SatelliteSearchList(SatelliteListSources sources, ObjectListLaunchers launchers,
                                         QWidget* parent)
    : SatelliteListCtrl(sources, launchers, parent), launchers_(std::move(launchers))
{
}

// The column order set here, name 0, number 1, designator 2, is the one the sort keys and the
// three texts of each filled row rely on.
void SatelliteSearchList::InitSearchColumns()
{
    InitColumnTitles(
        {Text(IDS_LIST_COLUMN_NAME), Text(IDS_LIST_COLUMN_CATALOG_NUMBER), Text(IDS_LIST_COLUMN_NSSDC_ID)});
}

void SatelliteSearchList::SetLaunchers(ObjectListLaunchers launchers) { launchers_ = std::move(launchers); }

// True means a row was hit, even when no page launcher is set and nothing opens.
bool SatelliteSearchList::OpenPageAt(const QPoint& viewportPoint)
{
    const int row = RowAt(viewportPoint);
    if (row < 0)
        return false;
    if (launchers_.showNssdcPage)
        launchers_.showNssdcPage(IdOfRow(row));
    return true;
}

// Accepting without calling the base class keeps the list's own double-click handling from running
// and stops the event from going on to the parent widget.
void SatelliteSearchList::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

// ---- SatelliteEditSearch ---------------------------------------------------------------

SatelliteEditSearch::SatelliteEditSearch(SatelliteListSources sources, ObjectListLaunchers launchers,
                                         QWidget* parent)
    : QWidget(parent), sources_(sources)
{
    setObjectName(QString::number(kDialogId));
    search_ = new QPushButton(Text(IDS_SATEDIT_SEARCH_BUTTON), this);
    search_->setObjectName(QStringLiteral("1068"));
    // A push button inside a QDialog is auto-default otherwise, and Enter pressed in another field
    // could then click it.
    search_->setAutoDefault(false);
    pattern_ = new QLineEdit(this);
    pattern_->setObjectName(QStringLiteral("1067"));
    // The pattern is what the button beside it searches for.
    pattern_->setAccessibleName(AccessibleText(IDS_SATEDIT_SEARCH_BUTTON));
    list_ = new SatelliteSearchList(sources, std::move(launchers), this);
    list_->setAccessibleName(AccessibleText(IDS_SATEDIT_SEARCH_RESULTS));
    list_->InitSearchColumns();
    list_->header()->setSortIndicatorShown(false);
    setTabOrder(pattern_, search_);
    setTabOrder(search_, list_);
    // The lambda calls the virtual Search, so a click reaches a derived page's override.
    connect(search_, &QPushButton::clicked, this, [this] { Search(); });
    connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int column) { OnColumnClick(column); });
    FillList();
    // Set only once the controls exist, since LayOut uses all three. The call below runs this
    // class's LayOut even for a derived page, because virtual calls in a constructor do not reach
    // overrides.
    initialised_ = true;
    LayOut();
}

// Call between BeginFill and EndFill. A satellite is either put in both the list and the map or in
// neither.
void SatelliteEditSearch::AddRow(uint32_t number, Satellite& satellite)
{
    std::string name = satellite.GetName();
    std::string designator = satellite.GetInternationalDesignator();
    if (name.empty() || designator.empty())
        return;
    // Has to come before the map entry, which moves both strings away.
    list_->FillRow(MakeSatelliteId(number), {QString::fromStdString(name), QString::number(number),
                                             QString::fromStdString(designator)});
    rows_[number] = SatelliteSearchRow{std::move(name), std::move(designator), false};
}

void SatelliteEditSearch::FillList()
{
    list_->BeginFill();
    rows_.clear();
    if (sources_.catalog) {
        rows_.reserve(sources_.catalog->GetCount());
        sources_.catalog->ForEach([this](uint32_t number, Satellite* satellite) {
            if (satellite)
                AddRow(number, *satellite);
        });
    }
    list_->EndFill();
    SortRows();
}

void SatelliteEditSearch::RefreshList()
{
    // Ids are remembered instead of rows, because dropping and adding rows shifts the indices.
    const std::vector<ObjectId> selected = list_->SelectedIds();
    const std::unordered_set<ObjectId> chosen(selected.begin(), selected.end());
    std::vector<std::pair<ObjectId, QStringList>> kept;
    kept.reserve(static_cast<size_t>(list_->RowCount()));
    for (int row = 0; row < list_->RowCount(); ++row) {
        const ObjectId id = list_->IdOfRow(row);
        const uint32_t number = GetIdIndex(id);
        Satellite* satellite = nullptr;
        const bool stays = sources_.catalog && sources_.catalog->Lookup(number, satellite) && satellite &&
                           !satellite->IsDeleted();
        // Without a catalogue no row stays, so each one that has a map entry is dropped along with
        // it.
        if (!stays && rows_.count(number)) {
            rows_.erase(number);
            continue;
        }
        // Kept rows are refilled with the texts they already show, and their map entries, matched
        // flags included, are left alone.
        kept.emplace_back(id, QStringList{list_->RowText(row, 0), list_->RowText(row, 1), list_->RowText(row, 2)});
    }
    list_->BeginFill();
    for (const auto& [id, texts] : kept)
        list_->FillRow(id, texts);
    // Counted after the erasures so that a drop and an addition cannot cancel out: of 100 rows one
    // leaves, giving 99 here, and one new satellite makes it 100, which counts as added.
    // Satellites that AddRow passes over do not change the size.
    const size_t before = rows_.size();
    if (sources_.catalog)
        sources_.catalog->ForEach([this](uint32_t number, Satellite* satellite) {
            if (satellite && !satellite->IsDeleted() && !rows_.count(number))
                AddRow(number, *satellite);
        });
    const bool added = rows_.size() != before;
    list_->EndFill();
    if (!chosen.empty())
        SelectRowsWhere(*list_, [&chosen](int, ObjectId id) { return chosen.count(id) > 0; });
    // Dropping rows leaves the order of the rest intact, so only appended rows call for a sort.
    // The selection is already restored, and SortRows carries it along.
    if (added)
        SortRows();
    refreshPending_ = false;
}

// However many changes arrive while the page is hidden, they cost a single refresh when it is
// shown.
void SatelliteEditSearch::OnGPDataChanged()
{
    if (isVisible()) {
        RefreshList();
        refreshPending_ = false;
    } else {
        refreshPending_ = true;
    }
}

void SatelliteEditSearch::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (refreshPending_)
        RefreshList();
}

// Builds both keys on every call; SortRows prepares them once per row but uses the same
// CompareRowKeys, so the two agree.
int SatelliteEditSearch::CompareRows(ObjectId a, ObjectId b) const
{
    const int column = list_->SortColumn();
    return CompareRowKeys(MakeRowKey(rows_, a, column), MakeRowKey(rows_, b, column), list_->MatchesFirst(), column,
                          list_->IsDescending());
}

// Copies everything out of the list before refilling it in the new order.
void SatelliteEditSearch::SortRows()
{
    const int count = list_->RowCount();
    if (count < 2)
        return;
    struct Keyed {
        RowKey key;
        ObjectId id;
        QStringList texts;
    };
    const int column = list_->SortColumn();
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(count));
    for (int row = 0; row < count; ++row) {
        const ObjectId id = list_->IdOfRow(row);
        keyed.push_back({MakeRowKey(rows_, id, column), id,
                         {list_->RowText(row, 0), list_->RowText(row, 1), list_->RowText(row, 2)}});
    }
    const bool matchesFirst = list_->MatchesFirst();
    const bool descending = list_->IsDescending();
    // Stability makes the previous order the tie-breaker: after a sort by number, a sort by name
    // leaves two equally named satellites 10 and 20 in that order. Descending does not swap them
    // either, as a negated 0 is still 0.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        return CompareRowKeys(a.key, b.key, matchesFirst, column, descending) < 0;
    });
    const std::vector<ObjectId> selected = list_->SelectedIds();
    const std::unordered_set<ObjectId> chosen(selected.begin(), selected.end());
    list_->BeginFill();
    for (const Keyed& entry : keyed)
        list_->FillRow(entry.id, entry.texts);
    list_->EndFill();
    if (!chosen.empty())
        SelectRowsWhere(*list_, [&chosen](int, ObjectId id) { return chosen.count(id) > 0; });
}

void SatelliteEditSearch::Search()
{
    // Override cursors stack, so each one set needs one restore; an early return added in between
    // would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString pattern = pattern_->text();
    if (!pattern.isEmpty()) {
        // Compiled as typed: upper-casing it first would turn \d, \w, \s and
        // \b into their opposites.
        QRegularExpression expression(pattern, QRegularExpression::CaseInsensitiveOption);
        if (expression.isValid()) {
            // Compiles the pattern up front, as it is matched up to three times per row.
            expression.optimize();
            SelectRowsWhere(*list_, [&](int row, ObjectId id) {
                bool matched = false;
                // The match is unanchored and the first matching column settles it: 25 finds
                // number 25544 as well as 12500, while ^25$ finds only a column that reads exactly
                // 25.
                for (int column = 0; column < 3 && !matched; ++column)
                    matched = expression.match(list_->RowText(row, column)).hasMatch();
                // Written for misses too, which clears the outcome of the previous search.
                if (const auto found = rows_.find(GetIdIndex(id)); found != rows_.end())
                    found->second.matched = matched;
                return matched;
            });
        }
    }
    ShowMatchesFirst();
    QApplication::restoreOverrideCursor();
}

void SatelliteEditSearch::ShowMatchesFirst()
{
    // Has to precede SortRows, which reads the flag.
    list_->SetMatchesFirst(true);
    SortRows();
    if (list_->RowCount() > 0)
        list_->ScrollToRow(0);
}

void SatelliteEditSearch::SelectRows(const std::function<bool(int row, ObjectId id)>& chosen)
{
    SelectRowsWhere(*list_, chosen);
}

// The matched flags stay in the map, so a later search with an empty pattern brings the same rows
// to the front again.
void SatelliteEditSearch::OnColumnClick(int column)
{
    list_->SetMatchesFirst(false);
    list_->SetSortColumn(column);
    SortRows();
}

bool SatelliteEditSearch::PreTranslateMessage(QObject* watched, QEvent* event)
{
    if (watched != pattern_ || event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    Search();
    return true;
}

void SatelliteEditSearch::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayOut();
}

// For a page 400 by 300 with a button hint of 80 by 25 and a lower field hint, the field starts at
// 6 + 80 + 6 = 92 and is 400 - 6 - 92 = 302 wide; the list starts at 37 and is 388 by 257. The
// minimum of 20 keeps sizes positive on a very small page, where controls then run past its edge.
void SatelliteEditSearch::LayOut()
{
    if (!initialised_)
        return;
    const int m = kMargin;
    const QSize button = search_->sizeHint();
    const int fieldHeight = std::max(pattern_->sizeHint().height(), button.height());
    search_->setGeometry(m, m, button.width(), fieldHeight);
    const int fieldLeft = m + button.width() + m;
    pattern_->setGeometry(fieldLeft, m, std::max(20, width() - m - fieldLeft), fieldHeight);
    const int listTop = m + fieldHeight + m;
    list_->setGeometry(m, listTop, std::max(20, width() - 2 * m), std::max(20, height() - m - listTop));
}
