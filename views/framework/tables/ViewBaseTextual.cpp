/*
 * Runs a view that shows a result as a table: it creates the list on demand, feeds it each new
 * result, and handles sorting, column layout, colours, keys, printing and CSV saving. Settings
 * pass between threads under the hand-over's settings lock: CommitEditedSettings fixes the colours
 * and row order, and OnResult later takes colours and font over for painting. Sorting happens in
 * the list's model or, for views that sort on the worker, by asking for a recalculation. Output
 * jobs work on a snapshot taken beforehand, and they use the view itself, so ShutDownTable has to
 * wait for them before the view's parts go away.
 */
#include "views/framework/tables/ViewBaseTextual.h"

#include "model/core/Report.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/core/Xml.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/framework/ViewElement.h"
#include "views/framework/ViewServices.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPalette>
#include <QPrinter>
#include <QResizeEvent>
#include <QScreen>

#include <charconv>

namespace {

// An unsigned decimal as the C library reads one: leading blanks and '+'
// allowed, reading stops at the first non-digit, no digit gives 0; values
// beyond 32 bits saturate.
uint32_t ReadUnsigned(const char* text)
{
    // Blanks and '+' are skipped but '-' is not, so a text such as "-5" stops at once and reads as
    // 0.
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f')
        ++text;
    if (*text == '+')
        ++text;
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + static_cast<uint64_t>(*text - '0');
        // Checked after each digit, so value stays far below the 64-bit limit however long the
        // text is: "4294967295" is returned as it stands, "4294967296" and longer numbers give
        // 0xFFFFFFFF.
        if (value > 0xFFFFFFFFull)
            return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(value);
}

int ScreenWidth(const QWidget* widget)
{
    QScreen* screen = widget && widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    // Without a screen the answer is 1048576 pixels, wide enough that ApplySavedColumns does not
    // reject ordinary saved widths as too wide.
    return screen ? screen->geometry().width() : 1 << 20;
}

} // namespace

ViewBaseTextual::ViewBaseTextual(QWidget* parent) : ViewBase(parent)
{
    SetCapabilities({.prints = true, .saves = true, .savesAsText = true});
    // Tables start in the desktop's interface font.
    EditedFont() = FontSettings{ViewFont::InterfaceFaceName(), false, false, 0};
}

ViewBaseTextual::~ViewBaseTextual()
{
    // Concrete views have called ShutDownTable already; the last guard.
    WaitForTableJob();
}

// The order matters. Output jobs call back into this view, so they end first; then the worker
// stops, and only then is the list deleted. Clearing list_ lets resizeEvent and ShowRowOrderState
// see that there is no list; a later call of List() would create a new one.
void ViewBaseTextual::ShutDownTable()
{
    WaitForTableJob();
    HandOver().Worker().Stop();
    delete list_;
    list_ = nullptr;
}

// ---- Defaults of the concrete views ----------------------------------------------

int ViewBaseTextual::CompareRows(const ViewResult& result, size_t a, size_t b) const
{
    // The default order compares the displayed texts without regard to case, so "10" comes before
    // "9"; a view with numeric columns needs its own comparison. An invalid sort column makes all
    // rows equal, and the model then orders them by row id.
    const int column = sortColumn_;
    if (column < 0 || column >= GetColumnCount())
        return 0;
    const int order = GetCellText(result, a, column).compare(GetCellText(result, b, column), Qt::CaseInsensitive);
    const int sign = order < 0 ? -1 : (order > 0 ? 1 : 0);
    // Only the column's order is reversed. Rows with equal texts still answer 0, so the model's
    // tie-break by id runs the same way in both directions.
    return sortReverse_ ? -sign : sign;
}

TextualCellColors ViewBaseTextual::GetCellColors(const ViewResult& result, size_t row, int, bool selected) const
{
    // The background follows from the row's kind and the selection, and the text colour is derived
    // from that background, so the two have to be computed in this order. The column plays no part
    // in the default.
    const bool highlighted = GetRowKind(result, row) == TextualRowKind::Highlighted;
    TextualCellColors colors;
    colors.background = GetCellBackgroundColor(highlighted, selected);
    colors.text = ContrastTextColor(colors.background);
    return colors;
}

bool ViewBaseTextual::BuildPrintableTable(const TextualPrintSnapshot& snapshot, TextualTable& table) const
{
    // Runs inside an output job, so rows, columns and cells come from the snapshot and not from
    // the list, which may have moved on. The callers print or write nothing when this answers
    // false.
    if (!snapshot.result)
        return false;
    TextualTableSection section;
    const auto columns = static_cast<uint32_t>(snapshot.columnOrder.size());
    section.SetSize(static_cast<uint32_t>(snapshot.rows.size()), columns);
    for (uint32_t c = 0; c < columns; ++c)
        section.SetHeading(c, GetColumnHeading(snapshot.columnOrder[c]).toStdString());
    // Both indexes are translated: printed row r is result row rows[r], and printed column c is
    // view column columnOrder[c]. With the column order 2,0,1 the first printed column holds the
    // cells of column 2.
    for (uint32_t r = 0; r < snapshot.rows.size(); ++r)
        for (uint32_t c = 0; c < columns; ++c)
            section.SetCell(r, c, GetCellText(*snapshot.result, snapshot.rows[r], snapshot.columnOrder[c]).toStdString());
    table.AppendSection(section);
    return true;
}

QString ViewBaseTextual::GetPrintDocumentName() const
{
    return QString::fromUtf8(LoadStringText(IDS_TEXTUAL_DOCUMENT_NAME));
}

// ---- Columns ------------------------------------------------------------------------

void ViewBaseTextual::SetSortColumn(int column)
{
    // Choosing the present sort column again flips the direction; choosing another keeps the
    // direction in force, so after a descending sort the new column starts descending too.
    if (column == sortColumn_)
        sortReverse_ = !sortReverse_;
    else
        sortColumn_ = column;
    // Shared before the recalculation is requested, so that the next CommitEditedSettings already
    // finds the new order.
    ShareRowOrder();
    CurrentViewServices().SetModified();
    if (SortsOnWorker()) {
        // The request comes before ShowRowOrderState, which looks at the worker's recalculation
        // state to decide whether the sort is pending.
        HandOver().Worker().RequestRecalc();
        ShowRowOrderState();
    } else {
        RefreshTable();
    }
}

void ViewBaseTextual::ShowRowOrderState()
{
    if (!list_)
        return;
    // Compares the order the shown result came in with the one asked for. If the rows are sorted
    // by column 2 ascending and the user clicks it again, the wanted order is column 2 descending,
    // and the sort is pending as long as the worker is recalculating or has been asked to.
    const std::shared_ptr<const ViewResult>& shown = list_->Model().Result();
    const std::optional<TextualRowOrder> order = shown ? ResultRowOrder(*shown) : std::nullopt;
    const TextualRowOrder wanted{sortColumn_, sortReverse_};
    // Rows in another order than the one asked for (or none yet, the first
    // result still being computed): the click was taken.
    const bool pending = SortsOnWorker() && (!order || !(*order == wanted)) &&
                         (HandOver().Worker().Recalculating() || HandOver().Worker().RecalcEvent().IsSet());
    QHeaderView* header = list_->horizontalHeader();
    if (pending) {
        header->setSortIndicator(sortColumn_, sortReverse_ ? Qt::DescendingOrder : Qt::AscendingOrder);
        header->setSortIndicatorShown(true);
        SetStatusText(FormatStringId(IDS_TEXTUAL_SORT_PENDING, GetColumnHeading(sortColumn_).toUtf8().constData()));
    } else if (sortPendingShown_) {
        // Reached only if an earlier call showed the pending state, so a status text set by
        // someone else is not wiped on every result.
        header->setSortIndicatorShown(false);
        SetStatusText({});
    }
    sortPendingShown_ = pending;
}

void ViewBaseTextual::ShareRowOrder()
{
    // The first of two steps: the order chosen in the window is put here, and CommitEditedSettings
    // copies it to committedRowOrder_. A click during a calculation therefore leaves the committed
    // order alone until the next commit.
    std::lock_guard lock(HandOver().SettingsLock());
    sharedRowOrder_ = TextualRowOrder{sortColumn_, sortReverse_};
}

TextualRowOrder ViewBaseTextual::CommittedRowOrder() const
{
    std::lock_guard lock(HandOver().SettingsLock());
    return committedRowOrder_;
}

void ViewBaseTextual::OnColumnClick(int column)
{
    if (column >= 0 && column < GetColumnCount() && IsColumnSortable(column))
        SetSortColumn(column);
}

void ViewBaseTextual::SaveColumns(pugi::xml_node& viewElement)
{
    // List() creates a missing list and applies the loaded layout to it, so saving a view that was
    // never shown writes its stored widths and order back instead of losing them.
    TextualListCtrl* list = List();
    if (!list)
        return;
    pugi::xml_node columns = viewElement.append_child("Columns");
    if (!columns)
        return;
    const int n = GetColumnCount();
    SetAttributeInt(columns, "SORT_COLUMN", sortColumn_);
    SetAttributeInt(columns, "SORT_REVERSE", sortReverse_ ? 1 : 0);
    SetAttributeInt(columns, "NUM_COLS", n);
    if (n > 0) {
        std::string order;
        for (int visual = 0; visual < n; ++visual) {
            if (visual > 0)
                order += ',';
            // Logical column numbers from left to right: with three columns and the last one
            // dragged to the front, ORDER is "2,0,1". The COL_ widths below are numbered by
            // logical column, whatever the visual order.
            order += std::to_string(list->horizontalHeader()->logicalIndex(visual));
        }
        SetAttributeText(columns, "ORDER", order);
    }
    for (int i = 0; i < n; ++i)
        SetAttributeInt(columns, ("COL_" + std::to_string(i)).c_str(), list->columnWidth(i));
}

void ViewBaseTextual::LoadColumns(const pugi::xml_node& columns)
{
    // Sort settings are taken even if the column count below is missing or out of range; in that
    // case the saved widths and order keep their former values.
    if (pugi::xml_attribute a = columns.attribute("SORT_COLUMN"))
        sortColumn_ = static_cast<int>(ReadUnsigned(a.value()));
    if (pugi::xml_attribute a = columns.attribute("SORT_REVERSE"))
        sortReverse_ = std::atoi(a.value()) != 0;
    ShareRowOrder();
    pugi::xml_attribute count = columns.attribute("NUM_COLS");
    if (!count)
        return;
    const uint32_t n = ReadUnsigned(count.value());
    // More columns than any view has is damage, not a layout.
    if (n < 1 || n > 1024)
        return;
    savedColumnWidths_.clear();
    for (uint32_t i = 0; i < n; ++i) {
        pugi::xml_attribute width = columns.attribute(("COL_" + std::to_string(i)).c_str());
        // A missing width, or one beyond the range of int, is stored as -1, which keeps the later
        // entries at their column numbers and makes ApplySavedColumns fit that column instead.
        const uint32_t value = width ? ReadUnsigned(width.value()) : 0xFFFFFFFFu;
        savedColumnWidths_.push_back(width && value <= 0x7FFFFFFF ? static_cast<int>(value) : -1);
    }
    savedColumnOrder_.clear();
    if (pugi::xml_attribute order = columns.attribute("ORDER")) {
        const std::string text = order.value();
        size_t start = 0;
        // Splits at commas; the last piece ends at the text's end, which puts start past the size
        // and ends the loop. Empty pieces and numbers of n or more are dropped, so with n = 3 the
        // text "2,7,0" leaves two entries, too few for a view of three columns to accept.
        while (start <= text.size()) {
            size_t comma = text.find(',', start);
            if (comma == std::string::npos)
                comma = text.size();
            if (comma > start) {
                const uint32_t value = ReadUnsigned(text.substr(start, comma - start).c_str());
                if (value < n)
                    savedColumnOrder_.push_back(static_cast<int>(value));
            }
            start = comma + 1;
        }
    }
}

void ViewBaseTextual::LoadFromXml(const pugi::xml_node& viewElement)
{
    // Loading only stores the column layout; ApplySavedColumns lays it on the list, which List()
    // does when it creates one. Of several Columns elements, the later overrides the earlier.
    ViewBase::LoadFromXml(viewElement);
    for (pugi::xml_node child = viewElement.first_child(); child; child = child.next_sibling())
        if (ViewElementNameIs(child, "Columns"))
            LoadColumns(child);
}

void ViewBaseTextual::SaveToXml(pugi::xml_node& parent)
{
    pugi::xml_node element = parent.append_child(GetViewClassName().toStdString().c_str());
    SaveBaseElements(element);
    SaveColumns(element);
}

void ViewBaseTextual::ApplySavedColumns()
{
    // Needs list_ to be set. A saved width counts only if it is above 0 and below the screen's
    // width: on a 1920 pixel screen 300 is used, while 2500, 0 or the -1 of a missing entry makes
    // the column fit its contents.
    const int n = GetColumnCount();
    const int screenWidth = ScreenWidth(this);
    for (int i = 0; i < n; ++i) {
        const int width = std::max(GetDefaultColumnWidth(i), TextualListCtrl::kMinimumColumnWidth);
        int saved = 0;
        if (i < static_cast<int>(savedColumnWidths_.size()))
            saved = savedColumnWidths_[static_cast<size_t>(i)];
        // A saved width is the user's; the others fit heading and values.
        if (saved > 0 && saved < screenWidth)
            list_->SetColumnWidthQuietly(i, std::max(saved, TextualListCtrl::kMinimumColumnWidth));
        else
            list_->FitColumnQuietly(i, width);
    }
    // Exactly one entry per column, each once; else the default order.
    if (static_cast<int>(savedColumnOrder_.size()) == n) {
        std::vector<bool> seen(static_cast<size_t>(n), false);
        bool valid = true;
        for (int index : savedColumnOrder_) {
            // The right number of entries is not enough: 0,0,2 has three but names column 0 twice
            // and leaves out column 1, so the whole order is refused.
            if (seen[static_cast<size_t>(index)])
                valid = false;
            seen[static_cast<size_t>(index)] = true;
        }
        if (valid)
            list_->SetColumnOrderQuietly(savedColumnOrder_);
    }
}

// ---- Colours ---------------------------------------------------------------------------

void ViewBaseTextual::ReadListColors()
{
    // The colours are fetched before the lock is taken, so it is held only for the copy.
    const TextualListColors colors = CurrentTextualServices().ListColors();
    std::lock_guard lock(HandOver().SettingsLock());
    colors_ = colors;
    colorsRead_ = true;
}

bool ViewBaseTextual::ListColorsChanged()
{
    // Answers true once per change, because it remembers the colours it compared. The caller has
    // to keep the answer; CommitEditedSettings stores it in colorsChanged_.
    std::lock_guard lock(HandOver().SettingsLock());
    if (colors_ == lastListColors_)
        return false;
    lastListColors_ = colors_;
    return true;
}

bool ViewBaseTextual::ColorsRead() const
{
    std::lock_guard lock(HandOver().SettingsLock());
    return colorsRead_;
}

TextualListColors ViewBaseTextual::ListColors() const
{
    std::lock_guard lock(HandOver().SettingsLock());
    return colors_;
}

ColorRef ViewBaseTextual::GetCellBackgroundColor(bool highlighted, bool marked) const
{
    // The colours the list paints with: those taken with the last result.
    const TextualListColors& c = paintColors_;
    // A row both highlighted and marked gets the mean of the two colours, channel by channel and
    // rounded down: red values of 255 and 100 give 177.
    if (highlighted && marked)
        return MakeColor((ColorRed(c.active) + ColorRed(c.selected)) / 2,
                         (ColorGreen(c.active) + ColorGreen(c.selected)) / 2,
                         (ColorBlue(c.active) + ColorBlue(c.selected)) / 2);
    if (highlighted)
        return c.active;
    if (marked)
        return c.selected;
    return c.normal;
}

ColorRef ViewBaseTextual::GetCellTextColor(bool highlighted, bool marked) const
{
    return ContrastTextColor(GetCellBackgroundColor(highlighted, marked));
}

void ViewBaseTextual::CommitEditedSettings()
{
    ViewBase::CommitEditedSettings();
    // The two colour calls take the settings lock themselves, so it is taken here only after they
    // have returned.
    ReadListColors();
    const bool changed = ListColorsChanged();
    std::lock_guard lock(HandOver().SettingsLock());
    // Accumulates instead of overwriting: a change found by one commit survives further commits
    // without a change until OnResult has taken the colours and clears the flag.
    colorsChanged_ = colorsChanged_ || changed;
    committedRowOrder_ = sharedRowOrder_;
}

// ---- The list ----------------------------------------------------------------------------

TextualListCtrl* ViewBaseTextual::CreateList()
{
    return new TextualListCtrl(*this);
}

TextualListCtrl* ViewBaseTextual::List()
{
    if (!list_) {
        // list_ has to be set before ApplySavedColumns, which works on it directly. The list is
        // shown last, once its geometry and columns are in place.
        list_ = CreateList();
        list_->setGeometry(rect());
        ApplySavedColumns();
        list_->show();
    }
    return list_;
}

QFont ViewBaseTextual::GetTableFont() const
{
    // Starts from the system font, so an empty face name keeps the desktop's family. The committed
    // settings are copied under the lock and the font is built from the copy.
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    FontSettings committed;
    {
        std::lock_guard lock(HandOver().SettingsLock());
        committed = CommittedFont();
    }
    if (!committed.faceName.isEmpty())
        font.setFamily(committed.faceName);
    font.setBold(committed.bold);
    font.setItalic(committed.italic);
    return font;
}

void ViewBaseTextual::RefreshTable()
{
    TextualListCtrl* list = List();
    TextualTableModel& model = list->Model();
    // Rows the worker sorted stay as they came: for another order than the
    // present one, the worker has been asked for it.
    if (model.rowCount() >= 2 && !model.InWorkerOrder())
        model.Sort();
    else
        list->viewport()->update();
}

std::vector<ObjectId> ViewBaseTextual::PrintOrder()
{
    // Every row of the result, in the order shown.
    const TextualTableModel& model = List()->Model();
    std::vector<ObjectId> order;
    if (!model.Result())
        return order;
    // The ids stand in the same sequence as the rows of the model's Order(), so in a print
    // snapshot printOrder[i] is the id of rows[i].
    const std::vector<size_t> rows = model.Order();
    order.reserve(rows.size());
    for (const size_t row : rows)
        order.push_back(GetRowId(*model.Result(), row));
    return order;
}

TextualPrintSnapshot ViewBaseTextual::TakePrintSnapshot()
{
    TextualPrintSnapshot snapshot;
    TextualListCtrl* list = List();
    // The shared pointer keeps this result alive for the whole job, and the row and column orders
    // are copies, so new results, sorts or dragged columns do not affect output already started.
    snapshot.result = list->Model().Result();
    snapshot.rows = list->Model().Order();
    snapshot.printOrder = PrintOrder();
    snapshot.columnOrder = list->ColumnOrder();
    const std::optional<TextualRowOrder> workerOrder =
        snapshot.result ? ResultRowOrder(*snapshot.result) : std::nullopt;
    // For rows the worker sorted, the order is taken from the result itself: after a click the
    // view's own sort fields may already name an order that has not arrived yet.
    snapshot.order = workerOrder ? *workerOrder : TextualRowOrder{sortColumn_, sortReverse_};
    return snapshot;
}

void ViewBaseTextual::IndexResult(const ViewResult& result) const
{
    // A result published again keeps its index: the window may be reading it.
    if (result.windowIndex || !ResultRowOrder(result))
        return;
    // Made only for results with a worker order and enough rows, and only if there is an id for
    // every row; otherwise positions in the index would not match the result's rows.
    const std::span<const ObjectId> ids = ResultRowIds(result);
    if (ids.size() >= TextualRowIndex::kLeastRows && ids.size() == GetRowCount(result))
        result.windowIndex = std::make_shared<const TextualRowIndex>(ids);
}

void ViewBaseTextual::OnResult()
{
    TextualListCtrl* list = List();
    bool repaint = false;
    {
        // Colours are taken over before the rows change, since cells are painted from paintColors_
        // and not from the shared colors_. Until colours have been read once, paintColors_ stays
        // as it is.
        std::lock_guard lock(HandOver().SettingsLock());
        if (colorsRead_) {
            paintColorsRead_ = true;
            if (colorsChanged_ || !(paintColors_ == colors_)) {
                paintColors_ = colors_;
                repaint = true;
            }
            colorsChanged_ = false;
        }
    }
    FontSettings committedFont;
    {
        std::lock_guard lock(HandOver().SettingsLock());
        committedFont = CommittedFont();
    }
    if (!(committedFont == listFont_)) {
        listFont_ = committedFont;
        // GetTableFont takes the settings lock itself, so it is called after the block above has
        // released it.
        list->ApplyFont(GetTableFont());
    }
    // SetResult swaps the rows in without sorting them, so RefreshTable has to follow. The pending
    // sort is looked at after both, because ShowRowOrderState reads the order of the result now in
    // the model.
    list->Model().SetResult(HandOver().CurrentResult());
    RefreshTable();
    if (sortPendingShown_)
        ShowRowOrderState();
    if (repaint) {
        ++colorRepaints_;
        QPalette palette = list->viewport()->palette();
        // The Base colour fills the part of the viewport that no cell covers, so it has to follow
        // the normal row colour.
        palette.setColor(QPalette::Base, QColor(ColorRed(paintColors_.normal), ColorGreen(paintColors_.normal),
                                                ColorBlue(paintColors_.normal)));
        list->viewport()->setPalette(palette);
        list->Model().RepaintAll();
        list->viewport()->update();
    }
}

void ViewBaseTextual::OnTimeChange()
{
    // The times are formatted by the worker: a new zone needs new texts.
    RefreshTable();
    HandOver().Worker().RequestRecalc();
    ViewBase::OnTimeChange();
}

void ViewBaseTextual::resizeEvent(QResizeEvent* event)
{
    // Tests list_ instead of calling List(), so a resize before the first showing does not create
    // the list; List() gives it the current size later.
    if (list_)
        list_->setGeometry(rect());
    ViewBase::resizeEvent(event);
}

void ViewBaseTextual::showEvent(QShowEvent* event)
{
    List();
    ViewBase::showEvent(event);
}

// ---- Commands --------------------------------------------------------------------------

bool ViewBaseTextual::ReadyToOutput(ViewOutputKind) const
{
    const std::shared_ptr<const ViewResult>& result = HandOver().CurrentResult();
    return result && GetRowCount(*result) > 0;
}

void ViewBaseTextual::CopyCurrentItem()
{
    List()->CopySelectionToClipboard();
}

bool ViewBaseTextual::PutDraggedRowsOnDataSource(ClipboardData& data)
{
    return List()->PutSelectionOnDataSource(data);
}

void ViewBaseTextual::ShowTableViewMenu(const QPoint& viewPoint)
{
    CurrentTextualServices().ShowViewContextMenu(*this, viewPoint);
}

void ViewBaseTextual::ShowTableObjectMenu(ObjectId id, const QPoint& viewPoint)
{
    CurrentTextualServices().ShowObjectContextMenu(*this, id, viewPoint);
}

bool ViewBaseTextual::OnListKey(QKeyEvent* event)
{
    TextualListCtrl* list = List();
    switch (event->key()) {
    case Qt::Key_Delete: {
        // The ids are collected before anything is removed, so changes to the selection during the
        // loop cannot disturb it. The key counts as handled even if nothing is selected.
        const std::vector<ObjectId> ids = list->SelectedIds();
        for (ObjectId id : ids)
            RemoveObject(id);
        return true;
    }
    case Qt::Key_B:
    case Qt::Key_I:
        if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            break;
        {
            const QPoint point = list->viewport()->mapFromGlobal(QCursor::pos());
            const QModelIndex index = list->indexAt(point);
            if (!index.isValid())
                return true;
            const ObjectId id = list->Model().RowId(index.row());
            if (event->key() == Qt::Key_B)
                CurrentTextualServices().ShowObjectInformation(ClearIdSubIndex(id));
            else
                CurrentTextualServices().ShowObjectNssdcPage(ClearIdSubIndex(id));
            return true;
        }
    default: break;
    }
    return HandleViewKey(event);
}

// ---- Jobs ----------------------------------------------------------------------------------

bool ViewBaseTextual::StartSnapshotJob(std::function<void(const TextualPrintSnapshot&)> job)
{
    // Refuses instead of waiting while the worker's job-idle event is not set. The wait that
    // follows is for this view's own earlier output job, so one runs at a time.
    if (!HandOver().Worker().JobIdleEvent().IsSet())
        return false;
    WaitForTableJob();
    TextualPrintSnapshot snapshot = TakePrintSnapshot();
    if (!snapshot.result)
        return false;
    // The thread owns the snapshot and the job function. A true answer means only that the job was
    // started, not that its output succeeded.
    outputJobs_.Start([snapshot = std::move(snapshot), job = std::move(job)] { job(snapshot); });
    return true;
}

void ViewBaseTextual::StartPrint()
{
    StartPrintTable(Output().Printer());
}

void ViewBaseTextual::StartSave()
{
    if (!Output().ExportPath().isEmpty())
        StartSaveTableCsv(Output().ExportPath());
}

bool ViewBaseTextual::StartPrintTable(QPrinter* printer)
{
    if (!printer || !Output().CanPrint())
        return false;
    // The name is set before the job starts, since the job then uses the printer from its own
    // thread. Only the pointer is captured, so the printer has to outlive the job.
    printer->setDocName(GetPrintDocumentName());
    return StartSnapshotJob([this, printer](const TextualPrintSnapshot& snapshot) {
        // A view that prints in its own way answers true here and ends the job; otherwise the
        // snapshot is turned into a plain table and printed.
        if (PrintSnapshot(snapshot, *printer))
            return;
        TextualTable table;
        if (BuildPrintableTable(snapshot, table))
            PrintTextualTable(table, *printer);
    });
}

void ViewBaseTextual::SaveSnapshotCsv(const TextualPrintSnapshot& snapshot, const QString& path) const
{
    TextualTable table;
    // A failed save is not passed back to the caller; SaveTextualTableCsv reports the warning
    // itself.
    if (BuildPrintableTable(snapshot, table))
        SaveTextualTableCsv(table, path);
}

bool ViewBaseTextual::StartSaveTableCsv(const QString& path)
{
    if (!Output().CanSave())
        return false;
    return StartSnapshotJob([this, path](const TextualPrintSnapshot& snapshot) { SaveSnapshotCsv(snapshot, path); });
}

void ViewBaseTextual::WaitForTableJob()
{
    // Blocks the calling thread until the output jobs have ended. They hold a plain pointer to
    // this view, so nothing they use may be destroyed before this returns.
    outputJobs_.JoinAll();
}
