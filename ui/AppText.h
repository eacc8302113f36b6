#pragma once
// A message text of the string table as a QString, by its named id
// (skyvane_string_ids.h). Any thread: the table is read-only.

#include "model/core/StringIds.h"

#include <QString>

class QComboBox;
class QLabel;
class QWidget;

QString Text(int id);

// A label's text as a screen reader names the control it labels: without
// its mnemonic markers ("&&" stays one "&"), as Qt names a label's buddy.
// For the controls Qt names by their own accessible name only (lists,
// trees, tables, buttons without text) and for a control without a label.
QString AccessibleText(const QString& label);
inline QString AccessibleText(int id) { return AccessibleText(Text(id)); }

// The label names the field: it becomes the label's buddy (the label's
// mnemonic moves the focus there) and takes the label's text as its
// accessible name, which Qt otherwise gives only a field beside its label
// (the same parent) and never a list, tree or table. User-interface thread.
void SetLabelBuddy(QLabel* label, QWidget* field);

// Names a drop-down that no label beside it names (the unit after a value's
// field, a line's style after its length) by what it sets. On Linux Qt names
// a drop-down by its current entry, whatever its accessible name, and hands
// a screen reader what it sets as the label it is "labelled by": the name
// goes on a label that is never shown, whose buddy the drop-down is, beside
// it under the same parent (where Qt looks for it: the drop-down has its
// parent already). Other platforms read the accessible name, which it also
// gets. User-interface thread.
void NameDropDown(QComboBox* dropDown, const QString& name);
