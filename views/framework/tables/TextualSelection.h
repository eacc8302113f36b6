#pragma once
// The table list's selection while its rows move (a new result, a sort, a
// reset). Through a layout change Qt's selection model keeps a persistent
// index per selected row and moves them one by one: seconds of window work
// for a million selected rows at every result. The list instead reads the
// selection as runs of rows, takes it out of the selection model, and puts
// it back once the rows have moved, as runs of the rows that show the same
// ids (or, after a sort, the same result rows). The selection model stays
// the one place that holds the selection; this only carries it across.
// User-interface thread only.

#include "model/core/ObjectId.h"
#include "views/framework/worker/ViewResult.h"

#include <QItemSelectionModel>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class ViewBaseTextual;
class ViewResult;

// Neighbouring rows, first to last.
struct RowRun {
    int first = 0;
    int last = 0;
    bool operator==(const RowRun&) const = default;
};
// Runs in row order that neither overlap nor touch.
using RowRuns = std::vector<RowRun>;

// The rows any range of the selection covers (the list selects whole rows).
RowRuns RunsOf(const QItemSelection& selection);
RowRuns UniteRuns(const RowRuns& a, const RowRuns& b);
RowRuns SubtractRuns(const RowRuns& a, const RowRuns& b);
// The rows in exactly one of the two.
RowRuns ExclusiveRuns(const RowRuns& a, const RowRuns& b);
size_t RowsIn(const RowRuns& runs);
// The runs as whole rows of the model, one range a run.
QItemSelection WholeRowsOf(const QAbstractItemModel& model, const RowRuns& runs);

// Rows by id: the table list's one index of ids, each id's rows in row
// order. The worker makes one for a result of many rows in the order it is
// shown: the window finds the rows of the ids it carries (selection,
// current row) and tells whether two results hold the same ids without
// reading every row of either. The window makes one of the rows it showed
// to place a new result's rows (TextualTableModel::SetResult), and one of
// a few ids to find their first rows in a pass over the rows
// (TextualFirstRows). Each id's entries share a bucket of about four: a
// look-up reads one or two cache lines, and the whole index is two arrays
// (14 MB at 1.5 million rows), a fraction of what a node-based map or
// Qt's hash of the same rows costs to build.
class TextualRowIndex final : public ViewResultIndex {
public:
    // Fewer rows are read through on the window in less time than a
    // cache-missing look-up per selected row costs.
    static constexpr size_t kLeastRows = size_t{1} << 15;
    // Whether the digests are made (two mixes a row): an index used once
    // on the window and dropped is asked for rows only.
    enum class Digests { Made, Left };

    // ids: the ids in row order; the index holds their address only to
    // tell them (Of). Without digests, Digest and OrderDigest are 0.
    explicit TextualRowIndex(std::span<const ObjectId> ids, Digests digests = Digests::Made);

    bool Of(std::span<const ObjectId> ids) const { return ids.data() == of_ && ids.size() == rows_; }
    size_t Rows() const { return rows_; }
    // The same for the same ids in any order (TextualRowIds::Digest).
    uint64_t Digest() const { return digest_; }
    // The same for the same ids in the same rows only.
    uint64_t OrderDigest() const { return orderDigest_; }
    // The rows showing each of ids, appended to rows (no order).
    void AppendRowsOf(std::span<const ObjectId> ids, std::vector<int>& rows) const;
    // The first row showing id, or -1.
    int FirstRowOf(ObjectId id) const
    {
        const size_t bucket = Bucket(id);
        for (uint32_t e = starts_[bucket]; e < starts_[bucket + 1]; ++e)
            if (entries_[e].id == id)
                return static_cast<int>(entries_[e].row);
        return -1;
    }
    size_t Footprint() const { return starts_.capacity() * sizeof(uint32_t) + entries_.capacity() * sizeof(Entry); }

private:
    struct Entry {
        ObjectId id;
        uint32_t row;
    };
    size_t Bucket(ObjectId id) const { return static_cast<size_t>((id * 0x9E3779B97F4A7C15ull) >> shift_); }

    // The entries of bucket b, each id's rows in row order: from starts_[b]
    // to starts_[b + 1].
    std::vector<uint32_t> starts_;
    std::vector<Entry> entries_;
    int shift_ = 63;
    const ObjectId* of_ = nullptr;
    size_t rows_ = 0;
    uint64_t digest_ = 0;
    uint64_t orderDigest_ = 0;
};

// The ids of the rows a table model shows, or showed before its rows moved:
// read from the ids the worker laid out side by side when it did, else
// asked of the view row by row.
class TextualRowIds {
public:
    TextualRowIds() = default;
    // order: the result row shown at each row (empty: the result's order);
    // it must outlive the reader.
    TextualRowIds(const ViewBaseTextual& view, std::shared_ptr<const ViewResult> result,
                  std::span<const size_t> order, size_t rows);

    size_t Rows() const { return rows_; }
    ObjectId operator[](size_t row) const { return ids_.empty() ? Read(row) : ids_[row]; }
    // The ids of rows (ascending), appended to ids.
    void AppendIdsOf(std::span<const int> rows, std::vector<ObjectId>& ids) const;
    // The first row showing each of ids (-1 for an id no row shows): looked
    // up in the worker's index when there is one, else read row by row
    // until every id was seen.
    std::vector<int> FirstRowsOf(std::span<const ObjectId> ids) const;
    const std::shared_ptr<const ViewResult>& Result() const { return result_; }
    // The worker's index of these rows, or null (none made, or the rows
    // shown in another order than the result's).
    const TextualRowIndex* Index() const { return index_; }
    // The same for the same ids in any order, and for nothing else but by
    // a chance of one in 2^64.
    uint64_t Digest() const;

private:
    ObjectId Read(size_t row) const;

    const ViewBaseTextual* view_ = nullptr;
    std::shared_ptr<const ViewResult> result_;
    std::span<const size_t> order_;
    std::span<const ObjectId> ids_;
    const TextualRowIndex* index_ = nullptr;
    size_t rows_ = 0;
};

// The first row of each of some ids among rows offered one after the
// other, first to last: the ids are indexed (TextualRowIndex) and each row
// offered is looked up among them, until every id was seen. A pass over
// the rows that does more (TextualSelectionKeeper::Map) offers them as it
// goes.
class TextualFirstRows {
public:
    // ids must outlive this; an id may come more than once.
    explicit TextualFirstRows(std::span<const ObjectId> ids);

    // Every id was seen: the rows still to come change nothing.
    bool Done() const { return missing_ == 0; }
    void Offer(int row, ObjectId id)
    {
        const int slot = index_.FirstRowOf(id);
        if (slot >= 0 && rows_[static_cast<size_t>(slot)] < 0) {
            rows_[static_cast<size_t>(slot)] = row;
            --missing_;
        }
    }
    // The first row offered for each id, in the order of the ids (-1 for
    // one never offered).
    std::vector<int> Rows() const;

private:
    std::span<const ObjectId> ids_;
    TextualRowIndex index_;
    // By the place of each id's first mention among ids_.
    std::vector<int> rows_;
    size_t missing_ = 0;
};

// A set of ids as bits, one page of 65,536 ids for each upper half-word in
// use: an insertion or a look-up costs a few loads whatever the count.
class IdBits {
public:
    void Insert(ObjectId id);
    bool Contains(ObjectId id) const
    {
        if (pages_.empty())
            return false;
        const uint32_t page = pages_[id >> 16];
        return page != 0 && ((words_[((page - 1) << 10) | ((id & 0xFFFFu) >> 6)] >> (id & 63u)) & 1u) != 0;
    }
    bool Empty() const { return words_.empty(); }

private:
    // 1 + the page of each upper half-word, 0 for none.
    std::vector<uint32_t> pages_;
    std::vector<uint64_t> words_;
};

// The list's selection model. It follows, as rows, the part of the
// selection that the next Shift+click, Shift+arrow or drag replaces (the
// selection model's current selection) and how that part applies to the
// rest, so that a selection put back after its rows moved still extends
// and shrinks from where it was. Its generation changes with every change
// of the selection and of the model's rows or columns.
class TextualSelectionModel final : public QItemSelectionModel {
    Q_OBJECT
public:
    explicit TextualSelectionModel(QAbstractItemModel* model, QObject* parent = nullptr);

    using QItemSelectionModel::select;
    void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;
    // select of whole rows known as runs (not read back from the ranges).
    void SelectRows(const RowRuns& rows, QItemSelectionModel::SelectionFlags command);

    const RowRuns& CurrentPart() const { return current_; }
    QItemSelectionModel::SelectionFlags CurrentCommand() const { return command_; }
    uint64_t Generation() const { return generation_; }
    // The rows any range of the selection covers, and whether every range
    // spans every column: read from the selection once a change of it (the
    // selection model merges its current part into the rest, range by
    // range, on every look at the whole).
    const RowRuns& Rows() const;
    bool WholeRows() const;
    // The selection was just made of these whole rows: known without a look.
    void KnowRows(RowRuns rows);

private:
    void ReadRows() const;

    RowRuns current_;
    QItemSelectionModel::SelectionFlags command_ = QItemSelectionModel::NoUpdate;
    uint64_t generation_ = 0;
    const RowRuns* selecting_ = nullptr;
    mutable RowRuns rows_;
    mutable bool wholeRows_ = true;
    mutable uint64_t rowsGeneration_ = ~uint64_t{0};
};

// A selection carried across one move of the rows: taken as rows before
// they move, mapped onto the rows shown after, and put back.
class TextualSelectionKeeper {
public:
    // Before the rows move: the selection's parts as rows, and the
    // selection model emptied without a signal (the same objects stay
    // selected).
    void Take(TextualSelectionModel& selection);
    // After the rows moved: the rows of the selection taken, now. movedRow,
    // for a sort of the same rows, gives the row each row shown before went
    // to; otherwise the rows whose ids were selected are selected (before:
    // the rows as shown before, now: as shown now). Answers the first row
    // now showing each id of find (-1 for none), read in the same pass over
    // the rows.
    std::vector<int> Map(const TextualRowIds& before, const TextualRowIds& now,
                         const std::function<int(int)>& movedRow, const std::vector<ObjectId>& find);
    // The selection mapped, put back without a signal.
    void Apply(TextualSelectionModel& selection, const QAbstractItemModel& model);

private:
    // Map by the ids of the rows in each part, or of those not in it,
    // looked up in the worker's index of the rows now: false, nothing
    // changed, when that would cost more than reading every row now.
    bool MapByIndex(const TextualRowIds& before, const TextualRowIds& now, const std::vector<ObjectId>& find,
                    std::vector<int>& found);

    // The selection model's rest and current part, as rows shown before,
    // then as rows shown after Map.
    RowRuns rest_;
    RowRuns current_;
    QItemSelectionModel::SelectionFlags command_ = QItemSelectionModel::NoUpdate;
    // The digest of the last rows read, kept for the next move (their
    // result, not held).
    std::weak_ptr<const ViewResult> digestOf_;
    size_t digestRows_ = 0;
    uint64_t digest_ = 0;
    uint64_t DigestOf(const TextualRowIds& rows);
};
