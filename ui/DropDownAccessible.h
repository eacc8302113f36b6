#pragma once
// What a screen reader hears of a drop-down (every QComboBox of the program):
// what it sets, as the label it is labelled by (AppText.h), and its value, on
// focus and on every change.
//
// Qt 6.4's bridge to AT-SPI gives a reader no way to the entry chosen in a
// closed drop-down: it has no Selection interface, and Orca passes over the
// name changes of a combo box (on Linux Qt names it by its entry) and finds
// the value in the drop-down's text. So a drop-down that is not editable
// shows its entry as its text, chosen as a whole (an empty entry as
// "blank"), and tells a change as that text replaced: the new entry put in
// before the old one, then the old one taken out, which Orca speaks as the
// new entry (inserted text that is selected) without a word for the old one.
// A letter's search of the closed list keeps the reader on the drop-down,
// and a choice in the opened list is heard with the focus coming back. An
// editable drop-down keeps Qt's way: its line is its text and tells its own
// changes.

// Puts the program's accessible form of QComboBox in place of Qt's (the
// same children, states, actions and names, the text above). Once, before the
// first window; later calls do nothing. User-interface thread.
void InstallDropDownAccessibility();
