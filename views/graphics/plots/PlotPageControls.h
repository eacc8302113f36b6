#pragma once
// What the plots' own pages (altitude, radar) build alike: controls named by
// their identifier, short number fields, colour swatches and the row of
// symbol sizes. User-interface thread.

#include "views/framework/properties/ViewPropertyPage.h"

#include <functional>

class ColorButton;
class QHBoxLayout;
class QLineEdit;

namespace plot_page {

template <class Control>
Control* Named(Control* control, int id)
{
    ViewPropertyPage::SetControlId(control, id);
    return control;
}

QLineEdit* NumberEdit(int id, int maxLength);

// A swatch of the page: a click lets the user choose its colour; a choice
// calls changed.
ColorButton* Swatch(ViewPropertyPage& page, int id, const std::function<void()>& changed);

// One symbol size of the row: its field, its spin buttons and its label.
struct SymbolSizeField {
    int editId;
    int spinId;
    int textId;
};

// "<caption> <label> [field][spin] <label> [field][spin]": sizes -5..5
// starting at 0; every edit calls changed.
QHBoxLayout* SymbolSizesRow(ViewPropertyPage& page, int captionId, const SymbolSizeField& satellites,
                            const SymbolSizeField& observers, const std::function<void()>& changed);

} // namespace plot_page
