/*
 * Builds the property page in its constructor by stacking inherited rows, a CenterForm and two
 * spin boxes in one vertical layout. The spin boxes take their limits from SolarPositionCache, and
 * their changes, like those of the centre form, all end in OnControlChanged. Reading the values
 * back is left to whoever uses the accessors.
 */
#include "views/tables/ViewSolarPP.h"

#include "ui/CenterForm.h"
#include "model/core/StringTable.h"
#include "ui/AppText.h"
#include "views/framework/output/FontSettings.h"
#include "views/tables/SolarEventCache.h"
#include "views/tables/TablePageRows.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox* MakeCountEdit(QWidget* parent, int minimum, int maximum)
{
    auto* edit = new QSpinBox(parent);
    edit->setRange(minimum, maximum);
    // Steps of 1 turning into larger steps while an arrow is held.
    edit->setAccelerated(true);
    edit->setAlignment(Qt::AlignRight);
    // The width follows the widget's font: four zeros plus 40 pixels, so digits 7 pixels wide give
    // 4 * 7 + 40 = 68.
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 40);
    return edit;
}

} // namespace

ViewSolarPP::ViewSolarPP(ViewBase* view) : ViewPropertyPage(view)
{
    SetCaption(Text(IDS_VIEW_SOLAR_TITLE));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeNameRow());
    layout->addWidget(MakeTimeOffsetRow());

    CenterForm::Options options;
    options.object = false;
    options.observer = true;
    options.altitude = false;
    options.fieldKind = EditCopyTarget::Kind::ViewField;
    center_ = new CenterForm(options, this);
    layout->addWidget(center_);

    auto* group = new QGroupBox(Text(IDS_SOLAR_PAGE_OPTIONS), this);
    auto* form = new QFormLayout(group);
    interval_ = MakeCountEdit(group, SolarPositionCache::kMinIntervalMinutes, SolarPositionCache::kMaxIntervalMinutes);
    SetControlId(interval_, kIntervalEditId);
    days_ = MakeCountEdit(group, SolarPositionCache::kMinDays, SolarPositionCache::kMaxDays);
    SetControlId(days_, kDaysEditId);
    form->addRow(Text(IDS_SOLAR_PAGE_INTERVAL), interval_);
    form->addRow(Text(IDS_SOLAR_PAGE_DAYS), days_);
    layout->addWidget(group);

    QWidget* fontRow = MakeFontRow();
    layout->addWidget(fontRow);
    // The table keeps the list's size; only face, bold and italic apply.
    DisableWithLabel(fontRow, Control(ViewFont::kSizeEditId));
    layout->addStretch(1);

    // Connected only after the ranges are set. A new QSpinBox holds 0, and setRange with a minimum
    // above 0 moves the value and emits valueChanged, which would otherwise report a user change
    // during construction.
    connect(interval_, &QSpinBox::valueChanged, this, &ViewSolarPP::OnControlChanged);
    connect(days_, &QSpinBox::valueChanged, this, &ViewSolarPP::OnControlChanged);
    connect(center_, &CenterForm::changed, this, &ViewSolarPP::OnControlChanged);
    // A typed position or a hemisphere centres on the position.
    center_->ChoosePositionOnEdit([this] { return IsUpdating(); });
}
