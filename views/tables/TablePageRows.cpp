/*
 * Lays out the rows that table pages share and greys out the font size, finding its label through
 * the buddy link between label and control.
 */
#include "views/tables/TablePageRows.h"

#include "model/core/StringTable.h"
#include "views/framework/output/FontSettings.h"
#include "views/framework/properties/ViewPropertyPage.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

void AddLabelledRow(QFormLayout& form, QWidget* page, int labelId, QWidget* control)
{
    auto* label = new QLabel(QString::fromUtf8(LoadStringText(labelId)), page);
    label->setBuddy(control);
    form.addRow(label, control);
}

void AddTablePageRows(ViewPropertyPage& page, QVBoxLayout& layout)
{
    layout.addWidget(page.MakeTimeOffsetRow());
    QWidget* fontRow = page.MakeFontRow();
    layout.addWidget(fontRow);
    layout.addWidget(page.MakeNameRow());
    layout.addStretch(1);
    // The font size is not the table's to choose.
    DisableWithLabel(fontRow, page.Control(ViewFont::kSizeEditId));
}

void DisableWithLabel(QWidget* row, QWidget* control)
{
    if (!control)
        return;
    control->setEnabled(false);
    // Only the label whose buddy is this control is greyed; labels of the row's other controls
    // stay enabled, and one without a buddy is not matched.
    for (QLabel* label : row->findChildren<QLabel*>())
        if (label->buddy() == control)
            label->setEnabled(false);
}
