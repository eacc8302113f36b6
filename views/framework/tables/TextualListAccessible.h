#pragma once
// The table list as a screen reader sees it: a table (Qt's accessible table
// interface) of the list's rows and of its columns in the order shown, a
// heading per column and a cell per row and column with its text, its
// selection and whether it is the current cell. Made only when an
// assistive technology asks for the list (a factory installed with the
// first list): a list nobody reads costs nothing per row, and only the
// cells asked for exist, until the rows change.
//
// The list tells its interface what changed (rows, values, the current
// cell, the selection) from its own item-view hooks, never through
// connections the interface makes: a reader already listening when a list
// is made asks for the list's interface while the list is still being set
// up, before it has the selection model it keeps.
//
// What a reader hears, as from Qt's own item views: a new current cell as
// the focus moving to that cell; a row chosen or let go as that cell's
// selected state (a move of the current row tells both); a larger change
// (a range, every row) once, as the current cell's selected state and a
// change within the table, never a row at a time.
// User-interface thread only.

#include "views/framework/tables/TextualSelection.h"

#include <QAccessibleTableInterface>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

class QItemSelection;
class QModelIndex;
class TextualListCtrl;

// Installs the factory of the tables' accessible interfaces (once).
void InstallTextualListAccessibility();

// Where the tables' accessibility events go: Qt's accessibility, which
// passes them on while an assistive technology listens. Tests record them
// here instead (nullptr: Qt's again).
using TextualAccessibleEventSink = void (*)(QAccessibleEvent* event);
void SetTextualAccessibleEventSink(TextualAccessibleEventSink sink);

class TextualListAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit TextualListAccessible(TextualListCtrl* list);
    ~TextualListAccessible() override;

    // QAccessibleInterface
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface: rows and columns as shown (a column's
    // number is its place from the left).
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override;
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    TextualListCtrl* List() const;
    // The model column shown at a place, and the place of a model column.
    int LogicalColumn(int shownColumn) const;
    int ShownColumn(int logicalColumn) const;
    // The child index of a model index (-1 for none): the cell at the
    // index's row in the column where the index's column is shown.
    int ChildIndexOf(const QModelIndex& index) const;

    // The list's changes, told by the list: the cells asked for are
    // forgotten when the rows or columns change; each change goes to the
    // assistive technology while one listens.
    void OnRowsChanged();
    void OnValuesChanged();
    void OnCurrentChanged(const QModelIndex& current);
    void OnSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    // The list is going: nothing more is told.
    void OnListGone() { list_ = nullptr; }

    // The interface of a list that tells a listener now: its own (made when
    // none was asked for yet), or null while nobody listens.
    static TextualListAccessible* Listening(TextualListCtrl* list);

private:
    void Forget();
    // One event about a cell (its model index) or, with an invalid index,
    // about the table.
    void TellCell(QAccessible::Event type, const QModelIndex& index);
    // The selected rows as runs, in order.
    RowRuns SelectedRowRuns() const;

    // The list that tells this interface of its changes (null once gone).
    TextualListCtrl* list_ = nullptr;
    // The interfaces made for children asked for, by child index.
    mutable QHash<int, QAccessible::Id> children_;
};
