#pragma once
// The rows the table views' own pages share: a labelled control in the
// page's form, and below the form the time offset, the font (its size is
// the table's own, so it is disabled) and the view's name.

class QFormLayout;
class QVBoxLayout;
class QWidget;
class ViewPropertyPage;

// A row of the form: the text labelId as the control's buddy label.
void AddLabelledRow(QFormLayout& form, QWidget* page, int labelId, QWidget* control);
// The time offset, font and name rows and the closing stretch.
void AddTablePageRows(ViewPropertyPage& page, QVBoxLayout& layout);
// Disables a control of the row and the label that names it.
void DisableWithLabel(QWidget* row, QWidget* control);
