#pragma once
// The base of every table view: one TextualListCtrl filling the view, the
// column layout kept in the document ("Columns": sort column and direction,
// widths, order), the three list colours and the row colour rule, the print
// order, and printing and CSV export through TextualTable.
//
// How a concrete table view plugs in:
// - Its worker publishes the rows as one immutable ViewResult, usually
//   ViewRows<Row> (one entry per list row: its ObjectId, with an interval
//   in the sub-index where an object has several rows, the instance and the
//   row's values, all computed and formatted on the worker). Deriving from
//   TextualRowsView<Row> (below) answers the row look-ups for ViewRows<Row>;
//   a view with its own ViewResult answers GetRowCount and GetRowId itself.
// - It answers GetColumnCount, GetColumnHeading, GetCellText and, where its
//   rows differ from the plain text order, CompareRows (which reads
//   SortColumn() and SortReverse(); the list sorts stably with it on the
//   user-interface thread after every new result and every sort change).
// - A view with more rows than the user-interface thread can sort at once
//   answers SortsOnWorker: its worker sorts the rows for CommittedRowOrder()
//   and says so in ResultRowOrder; the list then shows them as they come,
//   and a sort change is a recalculation.
// - Optional: IsColumnSortable, GetDefaultColumnWidth, GetRowKind (a row
//   highlighted, e.g. an object in a pass, or shown as a plain background),
//   GetCellColors (a cell colour of its own), GetRowInfoTip, and
//   BuildPrintableTable (sections of its own; the default prints one
//   section of the visible columns in the user's order) or PrintSnapshot
//   (a printed page layout of its own, e.g. the timeline summaries').
// - Its CommitEditedSettings calls this base's (which reads the list
//   colours); its constructor reads its element last with LoadFromXml (this
//   class's, which also reads "Columns"); SaveToXml is done here.
// - Its destructor calls ShutDownTable() first: the job thread, the worker
//   and the list call its virtuals, so all three end while it still exists.
//
// Threads: the list, the model, the print order and the colours used for
// painting belong to the user-interface thread. The worker reads the
// application colours in its commit (ReadListColors). Print and save jobs
// run on a thread of their own from a copy (TextualPrintSnapshot) taken on
// the user-interface thread, so they take no lock and race with nothing.

#include "views/framework/output/PictureOutput.h"
#include "views/framework/tables/TextualServices.h"
#include "views/framework/tables/TextualTable.h"
#include "views/framework/ViewBase.h"

#include <QFont>

#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

class QPainter;
class QPrinter;
class TextualListCtrl;

// How a row is painted.
enum class TextualRowKind {
    Normal,      // the normal colour (selected colour when selected)
    Highlighted, // the active colour (mixed with the selected one when selected)
    Plain,       // background only, no text (e.g. an object that went away)
};

// A sort column and direction.
struct TextualRowOrder {
    int column = 1;
    bool reverse = false;
    bool operator==(const TextualRowOrder&) const = default;
};

struct TextualCellColors {
    ColorRef background = 0xFFFFFF;
    ColorRef text = 0;
};

// What a print or save job works from: the published result, the rows in
// the order shown (indexes into the result), the item data in that order,
// the columns in the order shown (logical indexes; hidden ones left out),
// and the sort the rows shown are in (the worker's, or the list's), which a
// view with tabs puts every other tab's rows in.
struct TextualPrintSnapshot {
    std::shared_ptr<const ViewResult> result;
    std::vector<size_t> rows;
    std::vector<ObjectId> printOrder;
    std::vector<int> columnOrder;
    TextualRowOrder order;
};

class ViewBaseTextual : public ViewBase {
    Q_OBJECT
public:
    explicit ViewBaseTextual(QWidget* parent = nullptr);
    ~ViewBaseTextual() override;

    // ---- What a concrete view answers (user-interface thread unless said) --
    virtual int GetColumnCount() const = 0;
    virtual QString GetColumnHeading(int column) const = 0;
    virtual int GetDefaultColumnWidth(int /*column*/) const { return 100; }
    virtual bool IsColumnSortable(int /*column*/) const { return true; }
    // The rows of a published result; any thread (the print jobs call them
    // on their own thread with their copy).
    virtual size_t GetRowCount(const ViewResult& result) const = 0;
    virtual ObjectId GetRowId(const ViewResult& result, size_t row) const = 0;
    virtual QString GetCellText(const ViewResult& result, size_t row, int column) const = 0;
    virtual TextualRowKind GetRowKind(const ViewResult& /*result*/, size_t /*row*/) const
    {
        return TextualRowKind::Normal;
    }
    // <0, 0, >0 as row a sorts before, with or after row b for the present
    // SortColumn() and SortReverse(). The default compares the cell texts
    // of the sort column (reversed for SortReverse).
    virtual int CompareRows(const ViewResult& result, size_t a, size_t b) const;
    // True when the worker sorts the rows (the list never does).
    virtual bool SortsOnWorker() const { return false; }
    // The order the worker put a result's rows in; none when it did not
    // sort them (the list sorts them then). Any thread.
    virtual std::optional<TextualRowOrder> ResultRowOrder(const ViewResult& /*result*/) const
    {
        return std::nullopt;
    }
    // The ids of a result's rows side by side in row order, when the worker
    // laid them out so: the list finds rows by id in them without reading
    // every row. Empty otherwise. Any thread.
    virtual std::span<const ObjectId> ResultRowIds(const ViewResult& /*result*/) const { return {}; }
    // The colours of a cell; the default is the row colour rule for the
    // row's kind and selection.
    virtual TextualCellColors GetCellColors(const ViewResult& result, size_t row, int column, bool selected) const;
    virtual QString GetRowInfoTip(const ViewResult& /*result*/, size_t /*row*/) const { return {}; }
    // Painting hook: a view that draws a cell itself (e.g. a chart) paints
    // it here and answers true; shownRow is the row's place in the list.
    virtual bool PaintCell(QPainter& /*painter*/, const QRect& /*cell*/, const ViewResult& /*result*/,
                           size_t /*row*/, int /*column*/, int /*shownRow*/, bool /*selected*/) const
    {
        return false;
    }
    // A tooltip of its own at a point of a cell (list viewport coordinates);
    // empty: the row's info tip.
    virtual QString GetCellToolTip(const ViewResult& /*result*/, size_t /*row*/, int /*column*/,
                                   const QRect& /*cell*/, const QPoint& /*point*/) const
    {
        return {};
    }
    // Fills the printable table from a snapshot, on the job's thread. The
    // default: one section without title, the snapshot's columns and rows.
    // False: nothing to print or save.
    virtual bool BuildPrintableTable(const TextualPrintSnapshot& snapshot, TextualTable& table) const;
    // Saves the snapshot as a CSV file at path, on the job's thread. The
    // default writes BuildPrintableTable's table (nothing when it answers
    // false); a view with many rows writes them as they are made.
    virtual void SaveSnapshotCsv(const TextualPrintSnapshot& snapshot, const QString& path) const;
    // Printing hook: a view with a page layout of its own prints the
    // snapshot on the printer here (on the job's thread, as one document)
    // and answers true. The default answers false: BuildPrintableTable's
    // table is printed.
    virtual bool PrintSnapshot(const TextualPrintSnapshot& /*snapshot*/, QPrinter& /*printer*/) const
    {
        return false;
    }
    // The title of the printed document.
    virtual QString GetPrintDocumentName() const;

    // ---- Columns ("Columns" element) ---------------------------------------
    int SortColumn() const { return sortColumn_; }
    bool SortReverse() const { return sortReverse_; }
    // Same column: the direction turns; another: it becomes the sort column
    // and the direction stays. Marks the document modified and re-sorts
    // (on the worker when it sorts: the rows follow with its result, and
    // until they do the heading shows the order asked for and the status
    // bar says that it comes with the result).
    void SetSortColumn(int column);
    // True while the rows shown are not yet in the order asked for.
    bool SortPending() const { return sortPendingShown_; }
    // Worker: the sort column and direction taken by the last commit.
    TextualRowOrder CommittedRowOrder() const;
    // The column click: SetSortColumn for a sortable column inside the table.
    virtual void OnColumnClick(int column);
    const std::vector<int>& SavedColumnWidths() const { return savedColumnWidths_; }
    const std::vector<int>& SavedColumnOrder() const { return savedColumnOrder_; }
    // Appends "Columns" to the view's element.
    void SaveColumns(pugi::xml_node& viewElement);
    void LoadColumns(const pugi::xml_node& columns);
    // "ViewBase", "Properties" and "Columns" (names compared
    // case-insensitively). Concrete views call it last in their constructor.
    void LoadFromXml(const pugi::xml_node& viewElement);
    // The element named by the class name: the base's children and Columns.
    void SaveToXml(pugi::xml_node& parent) override;

    // ---- Colours ---------------------------------------------------------
    // Worker, in the commit: the application's colours become the view's.
    void ReadListColors();
    // Worker: true once per change of the colours read.
    bool ListColorsChanged();
    bool ColorsRead() const;
    TextualListColors ListColors() const;
    // The row colour rule: normal, active when highlighted, selected when
    // marked, the channel mean of active and selected when both.
    ColorRef GetCellBackgroundColor(bool highlighted, bool marked) const;
    ColorRef GetCellTextColor(bool highlighted, bool marked) const;
    // How many times new colours repainted the whole list.
    int ColorRepaints() const { return colorRepaints_; }
    // User-interface thread: the colours the list paints with (taken with
    // the last result) and whether any were read yet.
    const TextualListColors& PaintColors() const { return paintColors_; }
    bool PaintColorsRead() const { return paintColorsRead_; }

    // ---- The list ------------------------------------------------------------
    // Made on first use (first show, first result or first save).
    TextualListCtrl* List();
    // Makes the list; a view with a list of its own answers it here.
    virtual TextualListCtrl* CreateList();
    // The table font: the committed face, bold and italic of the view's
    // font at the list's size (the application's GUI font by default).
    virtual QFont GetTableFont() const;
    // Sorts (two rows or more; not the rows the worker sorted).
    void RefreshTable();
    // The rows' item data in the order shown.
    std::vector<ObjectId> PrintOrder();
    TextualPrintSnapshot TakePrintSnapshot();

    // ---- Commands of the list --------------------------------------------
    // Printed and saved when the result has rows.
    bool ReadyToOutput(ViewOutputKind kind) const override;
    void CopyCurrentItem() override;
    // What a drag of the list's selected rows carries; true when anything
    // was put. The default: the selected rows' objects.
    virtual bool PutDraggedRowsOnDataSource(ClipboardData& data);
    // Tables draw no display styles: the satellites page's editor stays
    // disabled in every one.
    bool ShowsSatellitesPageControl(int /*controlId*/) const override { return false; }
    // Menus: on a row the object's menu, elsewhere the view's; points in the
    // view's coordinates.
    virtual void ShowTableViewMenu(const QPoint& viewPoint);
    virtual void ShowTableObjectMenu(ObjectId id, const QPoint& viewPoint);
    // Delete removes the selected rows' objects; B and I show the
    // information and catalogue page of the row under the pointer; other
    // keys go to the time keys. True when the key was used.
    virtual bool OnListKey(QKeyEvent* event);

    // ---- Printing and saving (user-interface thread starts them) ---------
    // The print and save commands, after their dialogs: a job with the
    // printer and the path the dialogs kept.
    void StartPrint() override;
    void StartSave() override;
    // Start a job on a thread of the view's output jobs (as the drawing
    // views print and save) from a snapshot taken now; false when a job of
    // this view still runs or nothing can be printed.
    bool StartPrintTable(QPrinter* printer);
    bool StartSaveTableCsv(const QString& path);
    // Waits for the jobs started so far (tests, closing).
    void WaitForTableJob();

protected:
    // Waits for a print or save job, stops the worker and deletes the list.
    void ShutDownTable();
    void CommitEditedSettings() override;
    // A result of many rows in the order shown gets the index the list
    // carries its selection across results by (TextualRowIndex).
    void IndexResult(const ViewResult& result) const override;
    void OnResult() override;
    void OnTimeChange() override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    friend class TextualListCtrl;
    void ApplySavedColumns();
    bool StartSnapshotJob(std::function<void(const TextualPrintSnapshot&)> job);

    void ShareRowOrder();
    // The heading and status text of a sort the worker has still to give.
    void ShowRowOrderState();

    std::vector<int> savedColumnWidths_;
    std::vector<int> savedColumnOrder_;
    int sortColumn_ = 1;
    bool sortReverse_ = false;

    // Worker side, under HandOver().SettingsLock().
    TextualRowOrder sharedRowOrder_;    // the user's, as the worker may read it
    TextualRowOrder committedRowOrder_; // taken by the commit
    TextualListColors colors_;
    TextualListColors lastListColors_{0, 0, 0};
    bool colorsRead_ = false;
    bool colorsChanged_ = false;
    // User-interface side.
    TextualListColors paintColors_;
    bool paintColorsRead_ = false;
    bool sortPendingShown_ = false;
    int colorRepaints_ = 0;

    TextualListCtrl* list_ = nullptr;
    FontSettings listFont_{QStringLiteral("\x01"), false, false, 0}; // what the list shows
    OutputJobs outputJobs_{HandOver().Worker().JobIdleEvent()};
};

// A table view whose worker publishes ViewRows<Row>: the rows are the
// entries, in the order the worker made them.
template <class Row>
class TextualRowsView : public ViewBaseTextual {
public:
    using ViewBaseTextual::ViewBaseTextual;
    using Rows = ViewRows<Row>;

    size_t GetRowCount(const ViewResult& result) const override
    {
        const auto* rows = dynamic_cast<const Rows*>(&result);
        return rows ? rows->entries.size() : 0;
    }
    ObjectId GetRowId(const ViewResult& result, size_t row) const override
    {
        return static_cast<const Rows&>(result).entries[row].id;
    }
    // The entry of a row (row below GetRowCount of the same result).
    static const typename Rows::Entry& EntryOf(const ViewResult& result, size_t row)
    {
        return static_cast<const Rows&>(result).entries[row];
    }
};
