/*
 * Answers an assistive technology's questions about a table list and tells it of the list's
 * changes. The list's interface numbers its children row by row, headings first as row -1, and
 * child() makes a cell object when its number is asked for. A cell keeps only its row and shown
 * column and reads the rest from the list at each call. The factory must be installed before an
 * interface can be made; making one attaches it to the list through reader_, where Listening finds
 * it. Changes enter through the On methods and leave as events through Tell, while children_ holds
 * the cells until Forget deletes them.
 */
#include "views/framework/tables/TextualListAccessible.h"

#include "views/framework/tables/TextualListCtrl.h"

#include <QHeaderView>
#include <QItemSelectionModel>

#include <algorithm>
#include <climits>

namespace {

// A heading (row -1) or a cell of a table list, at a row and a shown
// column; made on demand, forgotten when the rows change.
class TextualListAccessibleCell final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    TextualListAccessibleCell(TextualListCtrl* list, int row, int column) : list_(list), row_(row), column_(column) {}

    bool isValid() const override
    {
        // A heading's row of -1 passes the row test, so headings stay valid in a list without
        // rows. Methods that need Logical() test this first, because Logical() uses the list
        // unchecked.
        return list_ && row_ < list_->Model().rowCount() && column_ >= 0 && column_ < list_->Model().columnCount();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return Table() ? Table()->window() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return Table(); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || t != QAccessible::Name)
            return {};
        const int column = Logical();
        if (Heading())
            return list_->Model().headerData(column, Qt::Horizontal).toString();
        return list_->Model().data(list_->Model().index(row_, column)).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid() || !list_->isVisible())
            return {};
        const int column = Logical();
        if (Heading()) {
            const QHeaderView* header = list_->horizontalHeader();
            // Sections are measured in the header's viewport and cells in the list's, so each is
            // mapped to the screen from its own widget.
            const QRect section(header->sectionViewportPosition(column), 0, header->sectionSize(column),
                                header->height());
            return {header->viewport()->mapToGlobal(section.topLeft()), section.size()};
        }
        const QRect cell = list_->visualRect(list_->Model().index(row_, column));
        return {list_->viewport()->mapToGlobal(cell.topLeft()), cell.size()};
    }

    QAccessible::Role role() const override { return Heading() ? QAccessible::ColumnHeader : QAccessible::Cell; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const int column = Logical();
        const QRect shown = list_->viewport()->rect();
        if (list_->isColumnHidden(column)) {
            state.invisible = true;
            return state;
        }
        if (Heading()) {
            const QHeaderView* header = list_->horizontalHeader();
            const int x = header->sectionViewportPosition(column);
            // A heading 80 pixels wide at x = -80 ends at 0 and is off screen; at x = -79 one
            // pixel still shows and it is not.
            state.offscreen = x + header->sectionSize(column) <= 0 || x >= header->viewport()->width();
            return state;
        }
        const QModelIndex index = list_->Model().index(row_, column);
        state.offscreen = !list_->visualRect(index).intersects(shown);
        state.selectable = true;
        state.focusable = true;
        state.multiSelectable = true;
        state.extSelectable = true;
        state.readOnly = true;
        state.selected = list_->selectionModel() && list_->selectionModel()->isSelected(index);
        // The current cell stays current when the focus leaves the list, so both are needed before
        // a cell claims the focus.
        state.focused = index == list_->currentIndex() && list_->hasFocus();
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast moves the pointer to the second base class. The result travels as void*, so a
        // plain this would be read as the wrong interface.
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this) : nullptr;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override
    {
        return !Heading() && isValid() && list_->selectionModel() &&
               list_->selectionModel()->isSelected(list_->Model().index(row_, Logical()));
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        QList<QAccessibleInterface*> cells;
        if (!Heading())
            if (TextualListAccessible* table = Table())
                if (QAccessibleInterface* heading = table->child(column_))
                    cells.push_back(heading);
        return cells;
    }
    int columnIndex() const override { return column_; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return Table(); }

private:
    bool Heading() const { return row_ < 0; }
    TextualListAccessible* Table() const
    {
        // Qt returns the interface it already keeps for the list or has the factory make one. The
        // static cast relies on TextualListFactory making this class for a TextualListCtrl.
        return list_ ? static_cast<TextualListAccessible*>(QAccessible::queryAccessibleInterface(list_.data()))
                     : nullptr;
    }
    // Looked up at each call: after columns are moved a cell keeps its place and reads the column
    // now shown there. Needs a live list.
    int Logical() const { return list_->horizontalHeader()->logicalIndex(column_); }

    // Becomes null when the list is destroyed, which turns a cell that outlives it invalid.
    QPointer<TextualListCtrl> list_;
    const int row_;
    const int column_;
};

// One sink for all the lists; while set it replaces Qt's delivery rather than adding to it.
TextualAccessibleEventSink eventSink = nullptr;

// True when anybody listens for the tables' events.
bool Listened()
{
    // A sink counts as a listener, so interfaces and events are made for it even while no
    // assistive technology is active.
    return eventSink || QAccessible::isActive();
}

void Tell(QAccessibleEvent* event)
{
    // The events are locals of the calling methods: a sink must copy what it wants to keep before
    // it returns.
    if (eventSink)
        eventSink(event);
    else
        QAccessible::updateAccessibility(event);
}

QAccessibleInterface* TextualListFactory(const QString&, QObject* object)
{
    if (auto* list = qobject_cast<TextualListCtrl*>(object))
        return new TextualListAccessible(list);
    // Null tells Qt that this factory does not serve the object, and Qt goes on to others.
    return nullptr;
}

} // namespace

void SetTextualAccessibleEventSink(TextualAccessibleEventSink sink)
{
    eventSink = sink;
}

void InstallTextualListAccessibility()
{
    // The static's initializer runs once, so calling this for each new list installs one factory.
    static const bool installed = [] {
        QAccessible::installFactory(TextualListFactory);
        return true;
    }();
    (void)installed;
}

TextualListAccessible::TextualListAccessible(TextualListCtrl* list)
    : QAccessibleWidget(list, QAccessible::Table), list_(list)
{
    // Attaching here rather than in Listening also covers an interface that Qt makes because a
    // reader asked first.
    list->reader_ = this;
}

TextualListAccessible::~TextualListAccessible()
{
    // After OnListGone list_ is null and the list is not touched. The comparison keeps an
    // interface from detaching another one that has since attached itself.
    if (list_ && list_->reader_ == this)
        list_->reader_ = nullptr;
    Forget();
}

TextualListAccessible* TextualListAccessible::Listening(TextualListCtrl* list)
{
    if (!list || !Listened())
        return nullptr;
    if (list->reader_)
        return list->reader_;
    // Asked for now: the factory makes the list's own interface, which
    // attaches itself to the list.
    QAccessible::queryAccessibleInterface(list);
    // Read again after the query, whose result is not used: the constructor has set reader_ if an
    // interface was made.
    return list->reader_;
}

TextualListCtrl* TextualListAccessible::List() const
{
    // Null once the widget is destroyed, as Qt guards the object pointer. It serves the questions
    // asked; list_ serves the telling and is cleared by OnListGone.
    return static_cast<TextualListCtrl*>(object());
}

void TextualListAccessible::Forget()
{
    // Qt owns the registered cells, so they are deleted through their ids. Pointers that child()
    // returned earlier are dead after this.
    for (const QAccessible::Id id : std::as_const(children_))
        QAccessible::deleteAccessibleInterface(id);
    children_.clear();
}

QString TextualListAccessible::text(QAccessible::Text t) const
{
    const QString own = QAccessibleWidget::text(t);
    if (t != QAccessible::Name || !own.isEmpty())
        return own;
    // Unnamed: the title of the view's window.
    for (const QWidget* widget = List(); widget; widget = widget->parentWidget())
        if (!widget->windowTitle().isEmpty())
            return widget->windowTitle();
    return {};
}

QAccessible::State TextualListAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.multiSelectable = true;
    state.extSelectable = true;
    return state;
}

int TextualListAccessible::columnCount() const
{
    return List() ? List()->Model().columnCount() : 0;
}

int TextualListAccessible::rowCount() const
{
    return List() ? List()->Model().rowCount() : 0;
}

int TextualListAccessible::childCount() const
{
    // One row more than the model's, for the headings. Multiplied in 64 bits and capped: 300
    // million rows of 8 columns would overflow an int.
    const long long count = static_cast<long long>(rowCount() + 1) * columnCount();
    return static_cast<int>(std::min<long long>(count, INT_MAX));
}

int TextualListAccessible::LogicalColumn(int shownColumn) const
{
    // Uses the list unchecked, as ShownColumn does, so callers first make sure there is one;
    // ChildIndexOf does so by way of a column count of 0.
    return List()->horizontalHeader()->logicalIndex(shownColumn);
}

int TextualListAccessible::ShownColumn(int logicalColumn) const
{
    return List()->horizontalHeader()->visualIndex(logicalColumn);
}

int TextualListAccessible::ChildIndexOf(const QModelIndex& index) const
{
    const int columns = columnCount();
    if (!index.isValid() || columns == 0)
        return -1;
    // With 4 columns, row 2 in shown column 1 is child 3 * 4 + 1 = 13; child() turns 13 back into
    // row 13 / 4 - 1 = 2 and column 13 % 4 = 1. This formula, the one in cellAt, the one in
    // indexOfChild and the division in child() must change together.
    const long long child = static_cast<long long>(index.row() + 1) * columns + ShownColumn(index.column());
    return child < INT_MAX ? static_cast<int>(child) : -1;
}

QAccessibleInterface* TextualListAccessible::child(int index) const
{
    const int columns = columnCount();
    if (!List() || index < 0 || columns == 0 || index >= childCount())
        return nullptr;
    // The id is kept rather than the pointer: if Qt has dropped the interface the lookup gives
    // null, and a new cell takes its place under the same index.
    if (const auto known = children_.constFind(index); known != children_.constEnd())
        if (QAccessibleInterface* made = QAccessible::accessibleInterface(known.value()))
            return made;
    // Row -1: the headings.
    auto* made = new TextualListAccessibleCell(List(), index / columns - 1, index % columns);
    // Registering hands the cell to Qt and gives the id that Forget needs to delete it.
    children_.insert(index, QAccessible::registerAccessibleInterface(made));
    return made;
}

int TextualListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // A cell of another list has row and column numbers too, so without this test it would get an
    // index here.
    if (!child || child->parent() != this)
        return -1;
    // Headings and cells alike: row -1 is the headings' row.
    const QAccessibleTableCellInterface* cell = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
    if (!cell)
        return -1;
    const long long index = static_cast<long long>(cell->rowIndex() + 1) * columnCount() + cell->columnIndex();
    return index < INT_MAX ? static_cast<int>(index) : -1;
}

QAccessibleInterface* TextualListAccessible::childAt(int x, int y) const
{
    TextualListCtrl* list = List();
    if (!list)
        return nullptr;
    const QPoint global(x, y);
    const QHeaderView* header = list->horizontalHeader();
    const QPoint onHeader = header->viewport()->mapFromGlobal(global);
    if (header->viewport()->rect().contains(onHeader)) {
        const int logical = header->logicalIndexAt(onHeader);
        // A point on the header past the last section has no logical index and no child. Otherwise
        // the shown column is the child index, as the headings come first.
        return logical < 0 ? nullptr : child(ShownColumn(logical));
    }
    const QModelIndex index = list->indexAt(list->viewport()->mapFromGlobal(global));
    return index.isValid() ? child(ChildIndexOf(index)) : nullptr;
}

QAccessibleInterface* TextualListAccessible::focusChild() const
{
    TextualListCtrl* list = List();
    if (!list || !list->hasFocus() || !list->currentIndex().isValid())
        return nullptr;
    return child(ChildIndexOf(list->currentIndex()));
}

void* TextualListAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* TextualListAccessible::cellAt(int row, int column) const
{
    // Row 0 is the first row of data; headings cannot be reached here, only through child().
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return nullptr;
    const long long index = static_cast<long long>(row + 1) * columnCount() + column;
    return index < INT_MAX ? child(static_cast<int>(index)) : nullptr;
}

QString TextualListAccessible::columnDescription(int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    return List()->Model().headerData(LogicalColumn(column), Qt::Horizontal).toString();
}

RowRuns TextualListAccessible::SelectedRowRuns() const
{
    const QItemSelectionModel* selection = List() ? List()->selectionModel() : nullptr;
    // The list selects whole rows: its ranges name rows.
    return selection ? RunsOf(selection->selection()) : RowRuns();
}

int TextualListAccessible::selectedRowCount() const
{
    // Counted from the runs without listing the rows, so a selection of everything stays cheap to
    // count.
    return static_cast<int>(std::min<size_t>(RowsIn(SelectedRowRuns()), INT_MAX));
}

QList<int> TextualListAccessible::selectedRows() const
{
    QList<int> rows;
    for (const auto& [first, last] : SelectedRowRuns())
        for (int row = first; row <= last; ++row)
            rows.push_back(row);
    return rows;
}

int TextualListAccessible::selectedCellCount() const
{
    const long long cells = static_cast<long long>(selectedRowCount()) * columnCount();
    return static_cast<int>(std::min<long long>(cells, INT_MAX));
}

QList<QAccessibleInterface*> TextualListAccessible::selectedCells() const
{
    QList<QAccessibleInterface*> cells;
    const int columns = columnCount();
    // Makes and registers an interface for each selected cell, and these stay until Forget: 1000
    // selected rows of 8 columns leave 8000.
    for (const int row : selectedRows())
        for (int column = 0; column < columns; ++column)
            if (QAccessibleInterface* cell = cellAt(row, column))
                cells.push_back(cell);
    return cells;
}

int TextualListAccessible::selectedColumnCount() const
{
    return static_cast<int>(selectedColumns().size());
}

QList<int> TextualListAccessible::selectedColumns() const
{
    // A column counts as selected when every row is.
    QList<int> columns;
    // The test for rows matters: in an empty table 0 selected of 0 rows would otherwise select
    // every column.
    if (rowCount() > 0 && selectedRowCount() == rowCount())
        for (int column = 0; column < columnCount(); ++column)
            columns.push_back(column);
    return columns;
}

bool TextualListAccessible::isColumnSelected(int column) const
{
    return column >= 0 && column < columnCount() && rowCount() > 0 && selectedRowCount() == rowCount();
}

bool TextualListAccessible::isRowSelected(int row) const
{
    const QItemSelectionModel* selection = List() ? List()->selectionModel() : nullptr;
    // Column 0 stands for the whole row, since the list selects by rows.
    return selection && row >= 0 && row < rowCount() && selection->isSelected(List()->Model().index(row, 0));
}

bool TextualListAccessible::selectRow(int row)
{
    TextualListCtrl* list = List();
    if (!list || !list->selectionModel() || row < 0 || row >= rowCount())
        return false;
    const QModelIndex index = list->Model().index(row, 0);
    // Select without Clear adds the row and leaves the others selected; Rows extends the index to
    // all its columns.
    list->selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    return true;
}

bool TextualListAccessible::unselectRow(int row)
{
    TextualListCtrl* list = List();
    if (!list || !list->selectionModel() || row < 0 || row >= rowCount())
        return false;
    const QModelIndex index = list->Model().index(row, 0);
    list->selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

void TextualListAccessible::modelChange(QAccessibleTableModelChangeEvent* event)
{
    // New values leave rows and columns in place and cells read their text afresh, so the cells
    // are kept. After other changes a child index may mean another cell.
    if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
        Forget();
}

void TextualListAccessible::OnRowsChanged()
{
    // The cells asked for name rows that moved or went: made again when
    // asked again.
    Forget();
    // Tested only after Forget, so that outdated cells go even when nobody listens.
    if (!Listened() || !list_)
        return;
    QAccessibleTableModelChangeEvent event(list_, QAccessibleTableModelChangeEvent::ModelReset);
    Tell(&event);
}

void TextualListAccessible::OnValuesChanged()
{
    // An empty table has no last row or column to name, the range would end at -1, so nothing is
    // told.
    if (!Listened() || !list_ || rowCount() == 0 || columnCount() == 0)
        return;
    QAccessibleTableModelChangeEvent event(list_, QAccessibleTableModelChangeEvent::DataChanged);
    event.setFirstRow(0);
    event.setLastRow(rowCount() - 1);
    event.setFirstColumn(0);
    event.setLastColumn(columnCount() - 1);
    Tell(&event);
}

void TextualListAccessible::TellCell(QAccessible::Event type, const QModelIndex& index)
{
    QAccessibleEvent event(list_, type);
    if (index.isValid()) {
        const int child = ChildIndexOf(index);
        // A cell whose index does not fit is dropped: sent without a child, the event would speak
        // of the whole table.
        if (child < 0)
            return;
        event.setChild(child);
    }
    Tell(&event);
}

void TextualListAccessible::OnCurrentChanged(const QModelIndex& current)
{
    // Without the focus test a current cell changed by the program would be announced as the focus
    // while the user is in another window.
    if (!Listened() || !list_ || !current.isValid() || !list_->hasFocus())
        return;
    TellCell(QAccessible::Focus, current);
}

void TextualListAccessible::OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (!Listened() || !list_)
        return;
    // The row of a change of one row, else -1.
    const auto oneRow = [](const QItemSelection& rows) {
        // An empty selection also gives -1, so the test below checks isEmpty() to tell no change
        // from a large one.
        return rows.size() == 1 && rows.front().top() == rows.front().bottom() ? rows.front().top() : -1;
    };
    const int added = oneRow(selected);
    const int removed = oneRow(deselected);
    // The selection's events name the cell in the current column (the
    // current cell itself when its row is the one that changed).
    const QModelIndex current = list_->currentIndex();
    // Without a current cell the first column from the left is named.
    const int column = current.isValid() ? current.column() : LogicalColumn(0);
    TextualTableModel& model = list_->Model();
    // A click from row 3 to row 7 gives removed 3 and added 7, told as two events. Extending row 5
    // to rows 5-9 adds the range 6-9, which gives -1 without being empty, and goes on to the
    // summary below.
    if ((added >= 0 || selected.isEmpty()) && (removed >= 0 || deselected.isEmpty())) {
        // A row let go, a row chosen, or both (a move, a click): each as
        // its cell's new state.
        if (removed >= 0)
            TellCell(QAccessible::SelectionRemove, model.index(removed, column));
        if (added >= 0)
            TellCell(QAccessible::SelectionAdd, model.index(added, column));
        return;
    }
    // A range or every row: once, as a change within the table and as the
    // current cell's state (a million rows are not told one by one).
    TellCell(QAccessible::SelectionWithin, {});
    // Without a current cell the change within the table is all that is told.
    if (current.isValid()) {
        const bool chosen = list_->selectionModel() && list_->selectionModel()->isSelected(current);
        TellCell(chosen ? QAccessible::SelectionAdd : QAccessible::SelectionRemove, current);
    }
}
