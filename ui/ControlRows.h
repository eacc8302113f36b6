#pragma once
// Layout from a table, for dialog builders that would only place widgets:
// each row names the member that receives a control, the control's text and
// object name, and where it goes; the member's type says what is made. The
// rules (ranges, items, connections) stay with the dialog.
// User-interface thread.

#include <QString>

#include <initializer_list>
#include <variant>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGridLayout;
class QLayout;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

// The member a made control is stored in.
using ControlSlot = std::variant<QCheckBox**, QComboBox**, QLineEdit**, QPushButton**, QSpinBox**>;

// A control of the slot's type in `parent`, stored in the slot. `text` is
// the caption of a check box or push button, the content of a line edit;
// combo and spin boxes have none.
QWidget* MakeControl(const ControlSlot& slot, const QString& text, const QString& objectName, QWidget* parent);

struct GridCell {
    ControlSlot control;
    QString text;
    QString objectName;
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;
    Qt::Alignment alignment = {};
};
// Makes the cells' controls in table order (which is their tab order) and
// places them in `grid`, whose widget is their parent.
void AddGridCells(QGridLayout& grid, std::initializer_list<GridCell> cells);

struct FormRow {
    QString label; // with its mnemonic; the label is the control's buddy
    ControlSlot control;
    QString objectName;
};
// Makes the rows' controls in table order and adds each with its label to
// `form`, whose widget is their parent.
void AddFormRows(QFormLayout& form, std::initializer_list<FormRow> rows);

// The layout, nested anywhere in the layout of the widget's parent, that
// holds the widget, and the widget's index there; null when none does.
QLayout* HoldingLayout(const QWidget* widget, int& index);
