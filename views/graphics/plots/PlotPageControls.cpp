/*
 * Builds the controls that plot pages share and wires their signals to the caller's changed
 * callback. The page is the context of each connection, so Qt drops the connections when the page
 * is destroyed.
 */
#include "views/graphics/plots/PlotPageControls.h"

#include "ui/AppText.h"
#include "ui/ColorButton.h"
#include "ui/SpinButtons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace plot_page {

QLineEdit* NumberEdit(int id, int maxLength)
{
    auto* edit = Named(new QLineEdit, id);
    edit->setMaxLength(maxLength);
    return edit;
}

ColorButton* Swatch(ViewPropertyPage& page, int id, const std::function<void()>& changed)
{
    auto* button = Named(new ColorButton, id);
    // The callback is captured by value and outlives this call. Closing the colour dialog without
    // a choice leaves chose false, and changed is not called.
    QObject::connect(button, &ColorButton::clicked, &page, [&page, button, changed] {
        bool chose = false;
        page.ChooseButtonColor(button, &chose);
        if (chose)
            changed();
    });
    return button;
}

QHBoxLayout* SymbolSizesRow(ViewPropertyPage& page, int captionId, const SymbolSizeField& satellites,
                            const SymbolSizeField& observers, const std::function<void()>& changed)
{
    auto* sizes = new QHBoxLayout;
    sizes->addWidget(new QLabel(Text(captionId)));
    for (const SymbolSizeField& field : {satellites, observers}) {
        auto* edit = NumberEdit(field.editId, 3);
        // Set before textChanged is connected, so the initial 0 does not reach changed as if the
        // user had edited it.
        edit->setText(QStringLiteral("0"));
        auto* label = new QLabel(Text(field.textId));
        label->setBuddy(edit);
        sizes->addWidget(label);
        sizes->addWidget(edit);
        sizes->addWidget(Named(new SpinButtons(edit, -5, 5, 1, 1), field.spinId));
        QObject::connect(edit, &QLineEdit::textChanged, &page, changed);
    }
    sizes->addStretch(1);
    return sizes;
}

} // namespace plot_page
