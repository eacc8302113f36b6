/*
 * Keeps a table's row selection across new results and reorderings, holding rows as ascending,
 * disjoint runs with inclusive ends. A selection model counts its changes and rereads its runs
 * only when that count has moved on. Around a change of rows, a keeper is called in the order
 * Take, Map, Apply: it lifts the selection out of the model, finds the same objects' rows in the
 * new result, then puts them back with signals blocked. Map finds them through an index of rows by
 * id when few ids are involved, and otherwise reads the new rows once. Sums of mixed ids tell
 * whether two results show the same ids.
 */
#include "views/framework/tables/TextualSelection.h"

#include "views/framework/tables/ViewBaseTextual.h"

#include <QSignalBlocker>

#include <algorithm>

namespace {

// Sorted runs, joined where they overlap or touch.
RowRuns Joined(std::vector<RowRun> runs)
{
    std::sort(runs.begin(), runs.end(), [](const RowRun& a, const RowRun& b) { return a.first < b.first; });
    RowRuns joined;
    for (const RowRun& run : runs) {
        // The + 1 joins runs that merely touch: {0,3} and {4,6} become {0,6}. The larger end is
        // kept because a run can lie inside the one before it, as {2,3} does in {0,9}.
        if (!joined.empty() && run.first <= joined.back().last + 1)
            joined.back().last = std::max(joined.back().last, run.last);
        else
            joined.push_back(run);
    }
    return joined;
}

// Walks both lists once, so each must be ascending and disjoint.
RowRuns IntersectRuns(const RowRuns& a, const RowRuns& b)
{
    RowRuns both;
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const int first = std::max(a[i].first, b[j].first);
        const int last = std::min(a[i].last, b[j].last);
        if (first <= last)
            both.push_back({first, last});
        // The run that ends first can meet nothing further in the other list, so only that side
        // moves on. The longer run stays, as it may overlap several.
        if (a[i].last < b[j].last)
            ++i;
        else
            ++j;
    }
    return both;
}

// How the selection model applies its current part to the rest.
RowRuns Applied(const RowRuns& rest, const RowRuns& current, QItemSelectionModel::SelectionFlags command)
{
    // The order of these tests decides when several flags are set: Deselect wins over Toggle, and
    // anything else unites. With an empty current part all three give the rest unchanged.
    if (command & QItemSelectionModel::Deselect)
        return SubtractRuns(rest, current);
    if (command & QItemSelectionModel::Toggle)
        return ExclusiveRuns(rest, current);
    return UniteRuns(rest, current);
}

// The runs of the rows whose bits are set.
RowRuns RunsOfBits(const std::vector<uint64_t>& bits, int rows)
{
    RowRuns runs;
    int start = -1;
    for (int row = 0; row < rows; ++row) {
        // Row 130 is bit 2 of word 2: 130 >> 6 is 2 and 130 & 63 is 2.
        const uint64_t word = bits[static_cast<size_t>(row) >> 6];
        // Whole words alike skip 64 rows at once.
        if ((row & 63) == 0 && row + 64 <= rows && (word == 0 || word == ~uint64_t{0})) {
            // A run changes state only at a word's first row here: an empty word closes an open
            // run just before it, a full word opens one or lets the open one go on.
            if (word == 0 && start >= 0) {
                runs.push_back({start, row - 1});
                start = -1;
            } else if (word != 0 && start < 0) {
                start = row;
            }
            // With the loop's own increment this lands on the first row of the next word. A last
            // word of fewer than 64 rows never comes here and is read bit by bit.
            row += 63;
            continue;
        }
        const bool in = ((word >> (row & 63)) & 1u) != 0;
        if (in && start < 0) {
            start = row;
        } else if (!in && start >= 0) {
            runs.push_back({start, row - 1});
            start = -1;
        }
    }
    // A run that reaches the last row meets no unset bit to close it.
    if (start >= 0)
        runs.push_back({start, rows - 1});
    return runs;
}

// The current part and the rest make one selection model's ranges merged
// pair by pair on every look at the whole selection: beyond this many
// pairs the list keeps one part, as after a plain click.
constexpr size_t kMostRangePairs = size_t{1} << 16;

// Rows ascending, each once: a radix sort, as many passes as the largest
// row has digits of 11 bits.
void SortUniqueRows(std::vector<int>& rows)
{
    if (rows.size() < 64) {
        std::sort(rows.begin(), rows.end());
    } else {
        const int largest = *std::max_element(rows.begin(), rows.end());
        std::vector<int> other(rows.size());
        // A largest row of 5000 takes two passes: 5000 >> 11 is 2, and 5000 >> 22 is 0, which ends
        // the loop. The bound of 31 keeps the shift below the width of an int. Rows must not be
        // negative.
        for (int shift = 0; shift < 31 && (largest >> shift) != 0; shift += 11) {
            // Each digit is counted one slot up, so after the running sum counts[d] is where the
            // rows with digit d begin. The table has 2049 slots for 2048 digits for that reason.
            size_t counts[2049] = {};
            for (const int row : rows)
                ++counts[((row >> shift) & 2047) + 1];
            for (size_t digit = 1; digit < 2049; ++digit)
                counts[digit] += counts[digit - 1];
            // Rows are placed in their present order, so rows with equal digits keep the order of
            // the earlier passes. Without that the later passes would undo the sorting by lower
            // digits.
            for (const int row : rows)
                other[counts[(row >> shift) & 2047]++] = row;
            rows.swap(other);
        }
    }
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
}

// Looked up this many entries ahead: the loads of a look-up overlap those
// of the next ones instead of waiting a cache miss each.
constexpr size_t kAhead = 8;

// The digests add these values up. Plain ids would not do: 1 and 4 have the same sum as 2 and 3.
// Unsigned arithmetic wraps, so overflow is well defined.
uint64_t Mix(uint64_t x)
{
    // The finalizer of splitmix64: every bit of the key moves every bit.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

uint64_t MixId(ObjectId id)
{
    return Mix(id);
}

} // namespace

// Columns are ignored: a range over some columns only still counts its rows. Invalid ranges are
// skipped, and ranges side by side on the same rows become one run.
RowRuns RunsOf(const QItemSelection& selection)
{
    std::vector<RowRun> runs;
    runs.reserve(static_cast<size_t>(selection.size()));
    for (const QItemSelectionRange& range : selection)
        if (range.isValid())
            runs.push_back({range.top(), range.bottom()});
    return Joined(std::move(runs));
}

RowRuns UniteRuns(const RowRuns& a, const RowRuns& b)
{
    if (a.empty() || b.empty())
        return a.empty() ? b : a;
    std::vector<RowRun> all;
    all.reserve(a.size() + b.size());
    std::merge(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(all),
               [](const RowRun& x, const RowRun& y) { return x.first < y.first; });
    return Joined(std::move(all));
}

// Both lists must be ascending and disjoint. {0,9} less {2,3} and {7,12}: {0,1} is put out and the
// run goes on from 4, then {4,6} is put out and it would go on from 13, past its end, so nothing
// is left.
RowRuns SubtractRuns(const RowRuns& a, const RowRuns& b)
{
    RowRuns rest;
    size_t j = 0;
    for (RowRun run : a) {
        while (j < b.size() && b[j].last < run.first)
            ++j;
        // A second counter looks ahead while j stays, because a run of b may reach past this run
        // into the next one of a.
        for (size_t k = j; k < b.size() && b[k].first <= run.last; ++k) {
            if (b[k].first > run.first)
                rest.push_back({run.first, b[k].first - 1});
            run.first = b[k].last + 1;
            if (run.first > run.last)
                break;
        }
        if (run.first <= run.last)
            rest.push_back(run);
    }
    return rest;
}

// The rows in exactly one of the two. Applying the same b twice gives a back, which the keeper
// relies on to undo a toggle.
RowRuns ExclusiveRuns(const RowRuns& a, const RowRuns& b)
{
    return SubtractRuns(UniteRuns(a, b), IntersectRuns(a, b));
}

size_t RowsIn(const RowRuns& runs)
{
    size_t rows = 0;
    for (const RowRun& run : runs)
        rows += static_cast<size_t>(run.last - run.first + 1);
    return rows;
}

// One range per run, from the first to the last column. A model without columns has no index to
// build a range from, so the selection is empty. The runs must lie within the model's rows.
QItemSelection WholeRowsOf(const QAbstractItemModel& model, const RowRuns& runs)
{
    QItemSelection selection;
    const int lastColumn = model.columnCount() - 1;
    if (lastColumn < 0)
        return selection;
    selection.reserve(static_cast<qsizetype>(runs.size()));
    for (const RowRun& run : runs)
        selection.append(QItemSelectionRange(model.index(run.first, 0), model.index(run.last, lastColumn)));
    return selection;
}

// ---- Rows by id ------------------------------------------------------------------------

TextualRowIndex::TextualRowIndex(std::span<const ObjectId> ids, Digests digests)
    : of_(ids.data()), rows_(ids.size())
{
    // About four rows a bucket: a look-up reads one or two cache lines.
    int bits = 1;
    // 1000 rows give 8 bits, as 256 is the first power of two not below 250, and a shift of 56.
    // Starting from one bit keeps the shift at 63 or less; shifting a 64-bit value by 64 is
    // undefined.
    while ((size_t{1} << bits) < rows_ / 4)
        ++bits;
    shift_ = 64 - bits;
    const size_t buckets = size_t{1} << bits;
    starts_.assign(buckets + 1, 0);
    if (digests == Digests::Made) {
        // Both sums begin with the row count. The first adds the ids alone, so it is the same in
        // whatever order the rows stand; the second mixes each id with its row, so it changes when
        // rows trade places.
        uint64_t digest = rows_;
        uint64_t orderDigest = rows_;
        for (size_t row = 0; row < rows_; ++row) {
            const ObjectId id = ids[row];
            ++starts_[Bucket(id) + 1];
            digest += MixId(id);
            orderDigest += Mix((static_cast<uint64_t>(row) << 32) | id);
        }
        digest_ = digest;
        orderDigest_ = orderDigest;
    } else {
        for (size_t row = 0; row < rows_; ++row)
            ++starts_[Bucket(ids[row]) + 1];
    }
    // The counts were made one slot up, so after this running sum the entries of bucket b lie from
    // starts_[b] up to, but not including, starts_[b + 1]. The extra last slot ends the last
    // bucket.
    for (size_t b = 0; b < buckets; ++b)
        starts_[b + 1] += starts_[b];
    // Rows in order: each bucket's rows in row order.
    std::vector<uint32_t> next(starts_.begin(), starts_.end() - 1);
    entries_.resize(rows_);
    for (size_t row = 0; row < rows_; ++row) {
        const ObjectId id = ids[row];
        entries_[next[Bucket(id)]++] = {id, static_cast<uint32_t>(row)};
    }
}

// Rows come out in the order of the ids, not ascending. An id on several rows brings them all, an
// id not in the index brings none, and a repeated id brings its rows again.
void TextualRowIndex::AppendRowsOf(std::span<const ObjectId> ids, std::vector<int>& rows) const
{
    for (size_t i = 0; i < ids.size(); ++i) {
        // Two stages: the bucket's start is fetched 16 ids ahead, so that it is likely at hand
        // when the next prefetch reads it, 8 ids ahead, to work out the address of the entries.
        if (i + 2 * kAhead < ids.size())
            __builtin_prefetch(&starts_[Bucket(ids[i + 2 * kAhead])]);
        if (i + kAhead < ids.size())
            __builtin_prefetch(&entries_[starts_[Bucket(ids[i + kAhead])]]);
        const ObjectId id = ids[i];
        const size_t bucket = Bucket(id);
        for (uint32_t e = starts_[bucket]; e < starts_[bucket + 1]; ++e)
            if (entries_[e].id == id)
                rows.push_back(static_cast<int>(entries_[e].row));
    }
}

// ---- Ids of the rows -----------------------------------------------------------------

TextualRowIds::TextualRowIds(const ViewBaseTextual& view, std::shared_ptr<const ViewResult> result,
                             std::span<const size_t> order, size_t rows)
    : view_(&view), result_(std::move(result)), order_(order), rows_(result_ ? rows : 0)
{
    // The ids can be read straight from the result only when the rows stand in its own order. With
    // an order, row n is not element n, and ids go through Read.
    if (result_ && order_.empty()) {
        const std::span<const ObjectId> ids = view.ResultRowIds(*result_);
        if (ids.size() >= rows_)
            ids_ = ids;
        // The index is used only when it belongs to this very span and the table shows all of it;
        // otherwise it would name rows not shown and its digest would cover other ids. The pointer
        // is not owned: result_ keeps the result that holds it.
        const auto* index = dynamic_cast<const TextualRowIndex*>(result_->windowIndex.get());
        if (index && index->Of(ids) && ids.size() == rows_)
            index_ = index;
    }
}

void TextualRowIds::AppendIdsOf(std::span<const int> rows, std::vector<ObjectId>& ids) const
{
    if (ids_.empty()) {
        for (const int row : rows)
            ids.push_back(Read(static_cast<size_t>(row)));
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i + 2 * kAhead < rows.size())
            __builtin_prefetch(&ids_[static_cast<size_t>(rows[i + 2 * kAhead])]);
        ids.push_back(ids_[static_cast<size_t>(rows[i])]);
    }
}

// Gives one row for each id, in the order of the ids. Without an index the rows are read from the
// top, and reading stops as soon as all ids are found.
std::vector<int> TextualRowIds::FirstRowsOf(std::span<const ObjectId> ids) const
{
    if (ids.empty())
        return {};
    if (index_) {
        std::vector<int> rows(ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            rows[i] = index_->FirstRowOf(ids[i]);
        return rows;
    }
    TextualFirstRows first(ids);
    if (ids_.empty()) {
        for (size_t row = 0; row < rows_ && !first.Done(); ++row)
            first.Offer(static_cast<int>(row), Read(row));
    } else {
        for (size_t row = 0; row < rows_ && !first.Done(); ++row)
            first.Offer(static_cast<int>(row), ids_[row]);
    }
    return first.Rows();
}

ObjectId TextualRowIds::Read(size_t row) const
{
    return view_->GetRowId(*result_, order_.empty() ? row : order_[row]);
}

// Must stay the same sum as the one the index makes, row count included, since digests from an
// index, from here and from the scan in Map are compared with each other.
uint64_t TextualRowIds::Digest() const
{
    if (index_)
        return index_->Digest();
    uint64_t sum = rows_;
    for (size_t row = 0; row < rows_; ++row)
        sum += MixId((*this)[row]);
    return sum;
}

TextualFirstRows::TextualFirstRows(std::span<const ObjectId> ids)
    : ids_(ids), index_(ids, TextualRowIndex::Digests::Left), rows_(ids.size(), -1)
{
    // Only the first mention of an id counts as missing. For the ids 7, 9, 7 that makes two;
    // counting the repeat would leave the search unfinished and read every row.
    for (size_t i = 0; i < ids.size(); ++i)
        if (index_.FirstRowOf(ids[i]) == static_cast<int>(i))
            ++missing_;
}

std::vector<int> TextualFirstRows::Rows() const
{
    // A repeated id has the row found for its first mention.
    std::vector<int> rows(ids_.size());
    for (size_t i = 0; i < ids_.size(); ++i)
        rows[i] = rows_[static_cast<size_t>(index_.FirstRowOf(ids_[i]))];
    return rows;
}

// A table of 65536 pages is indexed by the id's upper 16 bits, and a page of 1024 words holds a
// bit for each lower half. Id 131141 is 2 * 65536 + 69: page 2, word 1, bit 5. Memory follows the
// pages touched, not the largest id.
void IdBits::Insert(ObjectId id)
{
    if (pages_.empty())
        pages_.assign(size_t{1} << 16, 0);
    uint32_t& page = pages_[id >> 16];
    if (page == 0) {
        words_.resize(words_.size() + 1024, 0);
        // Pages are numbered from 1 so that 0 can mean no page yet. The number is taken after the
        // words have grown, and the index below takes the 1 off again.
        page = static_cast<uint32_t>(words_.size() >> 10);
    }
    words_[((page - 1) << 10) | ((id & 0xFFFFu) >> 6)] |= uint64_t{1} << (id & 63u);
}

// ---- Selection model --------------------------------------------------------------------

TextualSelectionModel::TextualSelectionModel(QAbstractItemModel* model, QObject* parent)
    : QItemSelectionModel(model, parent)
{
    // There the selection model folds its current part into the rest.
    const auto fold = [this] {
        current_.clear();
        ++generation_;
    };
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, fold);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, fold);
    connect(model, &QAbstractItemModel::columnsAboutToBeInserted, this, fold);
    connect(model, &QAbstractItemModel::columnsAboutToBeRemoved, this, fold);
    // Counted again after the change: runs read between the two signals would be those of the old
    // rows, and the ranges have moved since.
    const auto moved = [this] { ++generation_; };
    connect(model, &QAbstractItemModel::rowsInserted, this, moved);
    connect(model, &QAbstractItemModel::rowsRemoved, this, moved);
    connect(model, &QAbstractItemModel::columnsInserted, this, moved);
    connect(model, &QAbstractItemModel::columnsRemoved, this, moved);
    connect(model, &QAbstractItemModel::layoutChanged, this, moved);
    connect(model, &QAbstractItemModel::modelReset, this, moved);
}

void TextualSelectionModel::SelectRows(const RowRuns& rows, QItemSelectionModel::SelectionFlags command)
{
    // Lets select() take these runs as they are instead of working them out from the ranges again.
    // They must therefore be ascending and joined. The pointer is good only during the call, as
    // the runs belong to the caller.
    selecting_ = &rows;
    select(WholeRowsOf(*model(), rows), command);
    selecting_ = nullptr;
}

void TextualSelectionModel::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command)
{
    QItemSelectionModel::select(selection, command);
    if (command == NoUpdate)
        return;
    ++generation_;
    // Follows the base class: a command that selects, deselects or toggles starts a new current
    // part, replacing the one before. The given runs are used only when the command does not ask
    // the base class to widen the ranges to rows or columns.
    if (command & (Select | Deselect | Toggle)) {
        const bool known = selecting_ && !(command & (QItemSelectionModel::Rows | QItemSelectionModel::Columns));
        current_ = known ? *selecting_ : RunsOf(selection);
        // Without one of those three flags, Clear drops the current part, and a missing Current
        // folds it into the rest; either way none is left. Current alone keeps it.
        command_ = command;
    } else if ((command & Clear) || !(command & Current)) {
        current_.clear();
        command_ = NoUpdate;
    }
}

const RowRuns& TextualSelectionModel::Rows() const
{
    ReadRows();
    return rows_;
}

bool TextualSelectionModel::WholeRows() const
{
    ReadRows();
    return wholeRows_;
}

// Asking the base class for the whole selection merges its parts, so it is done once per
// generation. Each change to the selection or to the model's rows and columns must raise
// generation_, or old runs would be returned.
void TextualSelectionModel::ReadRows() const
{
    if (rowsGeneration_ == generation_)
        return;
    rowsGeneration_ = generation_;
    const QItemSelection selection = this->selection();
    const int lastColumn = model() ? model()->columnCount() - 1 : -1;
    // True for an empty selection as well, since no range breaks the rule.
    wholeRows_ = std::all_of(selection.begin(), selection.end(), [lastColumn](const QItemSelectionRange& range) {
        return range.left() == 0 && range.right() == lastColumn;
    });
    rows_ = RunsOf(selection);
}

// Spares the next reading by storing the answer for the present generation. Call it after the last
// select(), which raises the generation and would discard it, and only when whole rows are
// selected.
void TextualSelectionModel::KnowRows(RowRuns rows)
{
    rows_ = std::move(rows);
    wholeRows_ = true;
    rowsGeneration_ = generation_;
}

// ---- Keeping the selection ------------------------------------------------------------------

void TextualSelectionKeeper::Take(TextualSelectionModel& selection)
{
    // A copy, like the current part below: clearing the selection at the end would change what a
    // reference shows.
    const RowRuns all = selection.Rows();
    RowRuns current = selection.CurrentPart();
    const QItemSelectionModel::SelectionFlags command = selection.CurrentCommand();
    // The rest as the selection model holds it, when the current part is
    // one it can hold (else the whole selection stands as the rest).
    RowRuns rest;
    // Each branch looks for a rest that gives the whole selection again when the current part is
    // applied. With rows 0 to 4 selected after 5 and 6 were deselected, the rest is 0 to 6. A
    // deselected row that is still selected fits no such rest, so the current part is dropped.
    if (command & QItemSelectionModel::Deselect) {
        if (!IntersectRuns(all, current).empty())
            current.clear();
        rest = UniteRuns(all, current);
    } else if (command & QItemSelectionModel::Toggle) {
        rest = ExclusiveRuns(all, current);
    } else {
        // A current part that selected rows must lie within the whole selection; if not, it no
        // longer describes it and is dropped.
        if (!SubtractRuns(current, all).empty())
            current.clear();
        rest = SubtractRuns(all, current);
    }
    if (current.empty())
        rest = all;
    rest_ = std::move(rest);
    current_ = std::move(current);
    command_ = command;
    // A deselecting current part can remain although nothing is selected, so it is tested too.
    // Listeners are not told of the clearing, as the rows are to be put back by Apply.
    if (!all.empty() || !selection.CurrentPart().empty()) {
        const QSignalBlocker quiet(&selection);
        selection.clearSelection();
    }
}

uint64_t TextualSelectionKeeper::DigestOf(const TextualRowIds& rows)
{
    if (rows.Index())
        return rows.Index()->Digest();
    // The result is tested for null first: a result that is gone also locks to null and would
    // otherwise match. Row order needs no test, as the digest does not depend on it.
    if (rows.Result() && digestOf_.lock() == rows.Result() && digestRows_ == rows.Rows())
        return digest_;
    digest_ = rows.Digest();
    digestOf_ = rows.Result();
    digestRows_ = rows.Rows();
    return digest_;
}

// Returns false with both parts untouched when reading all rows is cheaper or the index cannot
// answer; Map then goes on with its scan.
bool TextualSelectionKeeper::MapByIndex(const TextualRowIds& before, const TextualRowIds& now,
                                        const std::vector<ObjectId>& find, std::vector<int>& found)
{
    const TextualRowIndex& index = *now.Index();
    const int rows = static_cast<int>(now.Rows());
    const size_t beforeRows = before.Rows();
    // A look-up costs about as much as reading a few dozen rows.
    const size_t mostIds = std::max<size_t>(now.Rows() / 32, 64);
    RowRuns* const parts[2] = {&rest_, &current_};
    bool complement[2] = {};
    size_t ids = 0;
    for (int p = 0; p < 2; ++p) {
        const size_t in = RowsIn(*parts[p]);
        // A part holding more than half the rows is followed by the rows it leaves out. Of 320000
        // rows the limit is 10000 ids, so a selection of 315000 still qualifies with its 5000
        // others.
        complement[p] = !parts[p]->empty() && 2 * in > beforeRows;
        ids += complement[p] ? beforeRows - in : in;
    }
    if (ids > mostIds)
        return false;
    // The rows not in a part are those of the ids not in it only when the
    // rows now show the same ids as before.
    if ((complement[0] || complement[1]) && DigestOf(before) != index.Digest())
        return false;
    // The results are gathered here first, because parts still points at the old runs, which the
    // loop reads.
    RowRuns mapped[2];
    std::vector<int> rowsBefore;
    std::vector<ObjectId> partIds;
    std::vector<int> shown;
    for (int p = 0; p < 2; ++p) {
        const RowRuns& was = *parts[p];
        if (was.empty())
            continue;
        // The rows in the part, or those not in it.
        rowsBefore.clear();
        if (complement[p]) {
            // Collects the gaps before, between and after the runs: with 10 rows and the run {2,7}
            // these are 0, 1, 8 and 9.
            int row = 0;
            for (const RowRun& run : was) {
                for (; row < run.first; ++row)
                    rowsBefore.push_back(row);
                row = run.last + 1;
            }
            for (; static_cast<size_t>(row) < beforeRows; ++row)
                rowsBefore.push_back(row);
        } else {
            for (const RowRun& run : was)
                for (int row = run.first; row <= run.last; ++row)
                    rowsBefore.push_back(row);
        }
        partIds.clear();
        before.AppendIdsOf(rowsBefore, partIds);
        shown.clear();
        index.AppendRowsOf(partIds, shown);
        // An id twice brings its rows twice.
        SortUniqueRows(shown);
        RowRuns runs;
        for (const int row : shown) {
            if (!runs.empty() && runs.back().last + 1 == row)
                runs.back().last = row;
            else
                runs.push_back({row, row});
        }
        // The rows found are those left out, so the part is all other rows. An empty table has no
        // run {0, rows - 1} to start from.
        if (complement[p])
            mapped[p] = rows > 0 ? SubtractRuns({{0, rows - 1}}, runs) : RowRuns{};
        else
            mapped[p] = std::move(runs);
    }
    rest_ = std::move(mapped[0]);
    current_ = std::move(mapped[1]);
    found = now.FirstRowsOf(find);
    return true;
}

// Replaces both parts by their rows in the new result and returns the present rows of the ids in
// find. With movedRow the ids of the parts are not needed at all; else the index is tried before
// the scan.
std::vector<int> TextualSelectionKeeper::Map(const TextualRowIds& before, const TextualRowIds& now,
                                             const std::function<int(int)>& movedRow,
                                             const std::vector<ObjectId>& find)
{
    const int rows = static_cast<int>(now.Rows());
    if (movedRow) {
        // The same rows in another order: each row where it went.
        for (RowRuns* part : {&rest_, &current_}) {
            if (part->empty())
                continue;
            // The rows arrive in no order, so each sets a bit and the runs are read off ascending,
            // without a sort. A row whose new place is negative or past the end is dropped.
            std::vector<uint64_t> bits((static_cast<size_t>(rows) + 63) / 64, 0);
            for (const RowRun& run : *part)
                for (int row = run.first; row <= run.last; ++row)
                    if (const int to = movedRow(row); to >= 0 && to < rows)
                        bits[static_cast<size_t>(to) >> 6] |= uint64_t{1} << (to & 63);
            *part = RunsOfBits(bits, rows);
        }
        return now.FirstRowsOf(find);
    }
    if (now.Index()) {
        std::vector<int> found;
        if (MapByIndex(before, now, find, found))
            return found;
    }
    struct Part {
        const RowRuns* was;
        RowRuns now;
        IdBits ids;
        // The ids are those of the rows not in the part: fewer when it holds
        // most rows, and right when the rows now are those shown before.
        bool complement = false;
    };
    Part parts[2] = {{&rest_, {}, {}}, {&current_, {}, {}}};
    const auto insertRows = [&](Part& part, bool complement) {
        part.complement = complement;
        // Emptied first, because a part can be filled a second time with its own ids after it was
        // read by the others.
        part.ids = IdBits();
        if (!complement) {
            for (const RowRun& run : *part.was)
                for (int row = run.first; row <= run.last; ++row)
                    part.ids.Insert(before[static_cast<size_t>(row)]);
            return;
        }
        int row = 0;
        for (const RowRun& run : *part.was) {
            for (; row < run.first; ++row)
                part.ids.Insert(before[static_cast<size_t>(row)]);
            row = run.last + 1;
        }
        for (; row < static_cast<int>(before.Rows()); ++row)
            part.ids.Insert(before[static_cast<size_t>(row)]);
    };
    bool complemented = false;
    for (Part& part : parts) {
        if (part.was->empty())
            continue;
        insertRows(part, 2 * RowsIn(*part.was) > before.Rows());
        complemented = complemented || part.complement;
    }
    // One pass over the rows now: the parts' runs, the first rows of the
    // ids to find, and the digest of the ids when a part is read by the
    // ids it does not hold.
    TextualFirstRows first(find);
    // Needed only to check a complement, so it is not made otherwise.
    const uint64_t beforeDigest = complemented ? DigestOf(before) : 0;
    const auto scan = [&](bool mapped[2], bool findRows, bool digest) {
        int start[2] = {-1, -1};
        // Starts with the row count, as TextualRowIds::Digest() does; the two sums could not be
        // compared otherwise.
        uint64_t sum = static_cast<uint64_t>(rows);
        for (int row = 0; row < rows; ++row) {
            const ObjectId id = now[static_cast<size_t>(row)];
            if (digest)
                sum += MixId(id);
            if (findRows && !first.Done())
                first.Offer(row, id);
            for (int p = 0; p < 2; ++p) {
                if (!mapped[p])
                    continue;
                // An ordinary part holds the row when its id is in the set, a complemented one
                // when it is not; comparing the two flags for inequality covers both.
                const bool in = parts[p].complement != parts[p].ids.Contains(id);
                if (in && start[p] < 0) {
                    start[p] = row;
                } else if (!in && start[p] >= 0) {
                    parts[p].now.push_back({start[p], row - 1});
                    start[p] = -1;
                }
            }
        }
        for (int p = 0; p < 2; ++p)
            if (mapped[p] && start[p] >= 0)
                parts[p].now.push_back({start[p], rows - 1});
        return sum;
    };
    // A part that holds every row needs no look at the rows' ids.
    bool mapped[2] = {};
    for (int p = 0; p < 2; ++p) {
        // An empty complement means that the part held every row before, so it is given every row
        // now. That stands only if the ids are the same, which is why a complemented part still
        // forces the scan below.
        mapped[p] = !parts[p].was->empty() && !(parts[p].complement && parts[p].ids.Empty());
        if (!parts[p].was->empty() && !mapped[p] && rows > 0)
            parts[p].now = {{0, rows - 1}};
    }
    if (mapped[0] || mapped[1] || !first.Done() || complemented) {
        const uint64_t nowDigest = scan(mapped, true, complemented);
        if (complemented) {
            // The result shown now is the one to start from at the next change, so its digest is
            // kept and DigestOf need not read the rows again.
            digest_ = nowDigest;
            digestOf_ = now.Result();
            digestRows_ = now.Rows();
        }
        if (complemented && nowDigest != beforeDigest) {
            // Other ids than before: the parts read by their own ids.
            bool again[2] = {};
            for (int p = 0; p < 2; ++p) {
                if (!parts[p].complement)
                    continue;
                // Reads the part's old runs through was, so rest_ and current_ must not be
                // replaced before this point. The rows to find and the digest are already settled,
                // and the second scan leaves them out.
                insertRows(parts[p], false);
                parts[p].now.clear();
                again[p] = true;
            }
            scan(again, false, false);
        }
    }
    rest_ = std::move(parts[0].now);
    current_ = std::move(parts[1].now);
    return first.Rows();
}

void TextualSelectionKeeper::Apply(TextualSelectionModel& selection, const QAbstractItemModel& model)
{
    // Taken out and cleared, so the keeper holds nothing afterwards and a second Apply without a
    // Take changes nothing.
    RowRuns rest = std::move(rest_);
    RowRuns current = std::move(current_);
    rest_.clear();
    current_.clear();
    // 300 runs in each part make 90000 pairs, over the limit of 65536, so they become one part
    // with the same rows selected. What is lost is that a later command can no longer replace the
    // current part alone.
    if (rest.size() * current.size() > kMostRangePairs) {
        rest = Applied(rest, current, command_);
        current.clear();
    }
    if (rest.empty() && current.empty())
        return;
    const QSignalBlocker quiet(&selection);
    if (!rest.empty()) {
        selection.SelectRows(rest, QItemSelectionModel::Select);
        // Folded into the rest: the current part comes next.
        selection.select(QItemSelection(), QItemSelectionModel::Select);
    }
    // Only the three flags that say how the part applies are passed on; a Clear kept from the
    // original command would wipe the rest selected just above. Current keeps the rest and this
    // part separate.
    if (!current.empty())
        selection.SelectRows(current, (command_ & (QItemSelectionModel::Select | QItemSelectionModel::Deselect |
                                                   QItemSelectionModel::Toggle)) |
                                          QItemSelectionModel::Current);
    // Done last, since each select() above raised the generation. Without columns WholeRowsOf
    // gives no ranges, so nothing was selected and no rows may be stored as known.
    if (model.columnCount() > 0)
        selection.KnowRows(current.empty() ? std::move(rest) : Applied(rest, current, command_));
}
