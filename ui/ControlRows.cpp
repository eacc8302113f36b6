/*
 * Makes controls from table rows, stores each in its member and places it in a grid or form; it
 * also finds which layout holds a widget.
 */
#include "ui/ControlRows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <type_traits>

namespace {

// Check boxes, push buttons and line edits can be constructed from a text; for combo and spin
// boxes the text is dropped.
template <class Control>
Control* Make(const QString& text, QWidget* parent)
{
    if constexpr (std::is_constructible_v<Control, QString, QWidget*>)
        return new Control(text, parent);
    else
        return new Control(parent);
}

} // namespace

QWidget* MakeControl(const ControlSlot& slot, const QString& text, const QString& objectName, QWidget* parent)
{
    // The pointer type held in the slot picks the class: a QSpinBox** makes a QSpinBox.
    return std::visit(
        [&](auto** member) -> QWidget* {
            using Control = std::remove_pointer_t<std::remove_pointer_t<decltype(member)>>;
            Control* control = Make<Control>(text, parent);
            control->setObjectName(objectName);
            *member = control;
            return control;
        },
        slot);
}

void AddGridCells(QGridLayout& grid, std::initializer_list<GridCell> cells)
{
    // The grid should already belong to a widget, as parentWidget() is null before that.
    for (const GridCell& cell : cells)
        grid.addWidget(MakeControl(cell.control, cell.text, cell.objectName, grid.parentWidget()), cell.row,
                       cell.column, cell.rowSpan, cell.columnSpan, cell.alignment);
}

void AddFormRows(QFormLayout& form, std::initializer_list<FormRow> rows)
{
    for (const FormRow& row : rows)
        form.addRow(row.label, MakeControl(row.control, QString(), row.objectName, form.parentWidget()));
}

namespace {

// Searches depth first. index is written only on a match and counts within the returned inner
// layout, not the outer one. Items that are not layouts give null here, which ends the recursion.
QLayout* Holding(QLayout* layout, const QWidget* widget, int& index)
{
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) {
            index = i;
            return layout;
        }
        if (QLayout* found = Holding(item->layout(), widget, index))
            return found;
    }
    return nullptr;
}

} // namespace

QLayout* HoldingLayout(const QWidget* widget, int& index)
{
    const QWidget* parent = widget->parentWidget();
    return parent ? Holding(parent->layout(), widget, index) : nullptr;
}
