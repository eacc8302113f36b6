/*
 * Builds the property page on which the user picks the global or the local box score and the font.
 * The view fills the page through SetGlobal and reads it back through GetGlobal; the page itself
 * stores no setting beyond the combo box's selection. The choice is carried by each entry's item
 * data, 1 or 0, and not by its position.
 */
#include "views/tables/ViewSATCATPP.h"

#include "ui/AppText.h"
#include "views/framework/output/FontSettings.h"
#include "views/framework/time/ViewTimeControls.h"
#include "model/core/StringTable.h"
#include "views/tables/TablePageRows.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

ViewSATCATPP::ViewSATCATPP(ViewBase* view) : ViewPropertyPage(view)
{
    SetCaption(Text(IDS_VIEW_SATCAT_TITLE));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeNameRow());
    QWidget* timeRow = MakeTimeOffsetRow();
    layout->addWidget(timeRow);
    DisableWithLabel(timeRow, Control(ViewTimeControls::kValueEditId));
    if (QWidget* unit = Control(ViewTimeControls::kUnitComboId))
        unit->setEnabled(false);

    auto* group = new QGroupBox(Text(IDS_SOLAR_PAGE_OPTIONS), this);
    auto* form = new QFormLayout(group);
    source_ = new QComboBox(group);
    SetControlId(source_, kSourceComboId);
    FillSourceCombo();
    form->addRow(Text(IDS_SATCAT_PAGE_SOURCE), source_);
    layout->addWidget(group);

    QWidget* fontRow = MakeFontRow();
    layout->addWidget(fontRow);
    DisableWithLabel(fontRow, Control(ViewFont::kSizeEditId));
    layout->addStretch(1);

    // The activated signal comes from a user's choice and not from setCurrentIndex, so filling the
    // page through SetGlobal does not report a change.
    connect(source_, &QComboBox::activated, this, &ViewSATCATPP::OnControlChanged);
}

void ViewSATCATPP::FillSourceCombo()
{
    // Each inserted at the top: "Global" ends up first.
    source_->insertItem(0, Text(IDS_APP_TITLE), 0);
    source_->insertItem(0, Text(IDS_VIEW_SATCAT_SUBTITLE_GLOBAL), 1);
    // Needed because the first insertion into the empty box becomes current and moves from index 0
    // to 1 when the second goes in above it; without this line the local entry would start
    // selected.
    source_->setCurrentIndex(0);
}

void ViewSATCATPP::SetGlobal(bool global)
{
    const int index = source_->findData(global ? 1 : 0);
    if (index >= 0)
        source_->setCurrentIndex(index);
}

bool ViewSATCATPP::GetGlobal() const
{
    const int index = source_->currentIndex();
    // No selection (index -1) counts as global, the same default as the view's.
    return index < 0 || source_->itemData(index).toInt() != 0;
}
