/*
 * Feeds rows chosen by a test through the table view's recalculation in two steps. SetRows only
 * stores them, CommitEditedSettings copies them to committed_, and Compute builds its result from
 * that copy, so new rows need a commit and then a recalculation to appear. mutex_ guards both
 * lists across the three methods.
 */
#include "fake_table_view.h"

namespace tabletest {

FakeTableView::FakeTableView(int columns, const pugi::xml_node* element) : columns_(columns)
{
    if (element)
        LoadFromXml(*element);
}

FakeTableView::~FakeTableView()
{
    // Called in this destructor because committed_ and mutex_, which Compute uses, are destroyed
    // right after it.
    ShutDownTable();
}

QString FakeTableView::GetColumnHeading(int column) const
{
    if (column < headings_.size())
        return headings_[column];
    return QStringLiteral("Column %1").arg(column);
}

QString FakeTableView::GetCellText(const ViewResult& result, size_t row, int column) const
{
    const FakeRow& fake = EntryOf(result, row).row;
    return column < fake.cells.size() ? fake.cells[column] : QString();
}

TextualRowKind FakeTableView::GetRowKind(const ViewResult& result, size_t row) const
{
    return EntryOf(result, row).row.highlighted ? TextualRowKind::Highlighted : TextualRowKind::Normal;
}

void FakeTableView::SetRows(std::vector<FakeRow> rows)
{
    std::lock_guard lock(mutex_);
    rows_ = std::move(rows);
}

void FakeTableView::CommitEditedSettings()
{
    TextualRowsView<FakeRow>::CommitEditedSettings();
    std::lock_guard lock(mutex_);
    committed_ = rows_;
    ++commits_;
}

std::shared_ptr<const ViewResult> FakeTableView::Compute(const ViewObjectSnapshot&)
{
    auto rows = std::make_shared<Rows>();
    rows->julianDate = Time().ViewJulianDate();
    std::lock_guard lock(mutex_);
    for (const FakeRow& row : committed_)
        rows->entries.push_back({row.id, {}, row});
    return rows;
}

} // namespace tabletest
