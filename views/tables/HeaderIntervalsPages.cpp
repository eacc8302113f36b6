/*
 * Builds the property pages of the passes and listing views and moves values between their
 * controls and the view. Fill writes the view's values into the controls; Read takes them back,
 * limits the count and shows the limited number. Changes made by code stand between
 * SetUpdating(true) and SetUpdating(false), because the controls' signals lead to OnControlChanged
 * just as typing does. The listing page can also refuse: its Read checks the interval before it
 * changes anything.
 */
#include "views/tables/HeaderIntervalsPages.h"

#include "ui/AppText.h"
#include "model/core/EditNumbers.h"
#include "model/core/Numbers.h"
#include "views/tables/PassRows.h"
#include "views/tables/TablePageRows.h"
#include "views/tables/ViewListing.h"
#include "views/tables/ViewPasses.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QCheckBox* MakeSortBySatellite(QWidget* page, int id)
{
    auto* check = new QCheckBox(Text(IDS_HEADER_PAGE_SORT_BY_SATELLITE), page);
    ViewPropertyPage::SetControlId(check, id);
    return check;
}

} // namespace

IntervalCountSpin::IntervalCountSpin(QWidget* parent) : QSpinBox(parent)
{
    // Wider than the valid counts, because QSpinBox does not accept typed text outside its range:
    // with 1-255 a typed 999 would be blocked. Read brings the number into the valid range.
    setRange(-99, 999);
    setAccelerated(true);
}

// The base class would step through the whole wide range. Here one step down from 999 gives 255,
// and one step up from -5 gives 1.
void IntervalCountSpin::stepBy(int steps)
{
    setValue(std::clamp(value() + steps, kMinIntervalCount, kMaxIntervalCount));
}

// ---- Passes ---------------------------------------------------------------------------

ViewPassesPP::ViewPassesPP(ViewPasses* view) : ViewPropertyPage(view), passes_(view)
{
    SetCaption(Text(IDS_PASSES_TITLE));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    count_ = new IntervalCountSpin(this);
    SetControlId(count_, kCountEditId);
    AddLabelledRow(*form, this, IDS_PASSES_PAGE_COUNT, count_);
    layout->addLayout(form);
    sortBySatellite_ = MakeSortBySatellite(this, kSortBySatelliteId);
    layout->addWidget(sortBySatellite_);
    AddTablePageRows(*this, *layout);
    // Connected after the controls are built, so setting them up reports no change.
    connect(count_, &QSpinBox::valueChanged, this, [this] { OnControlChanged(); });
    connect(sortBySatellite_, &QCheckBox::toggled, this, [this] { OnControlChanged(); });
}

void ViewPassesPP::Fill()
{
    SetUpdating(true);
    count_->setValue(passes_->GetIntervalCount());
    sortBySatellite_->setChecked(passes_->IsSatelliteOnHeader());
    SetUpdating(false);
}

void ViewPassesPP::Read()
{
    const int count = ClampIntervalCount(count_->value());
    // The write-back emits valueChanged when the number was out of range, such as 999 becoming
    // 255; the bracket marks it as the page's own change.
    SetUpdating(true);
    count_->setValue(count);
    SetUpdating(false);
    passes_->SetPassCount(count);
    passes_->SetSatelliteOnHeader(sortBySatellite_->isChecked());
}

// ---- Listing ---------------------------------------------------------------------------

ViewListingPP::ViewListingPP(ViewListing* view) : ViewPropertyPage(view), listing_(view)
{
    SetCaption(Text(IDS_LISTING_TITLE));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* intervalRow = new QWidget(this);
    auto* intervalLayout = new QHBoxLayout(intervalRow);
    intervalLayout->setContentsMargins(0, 0, 0, 0);
    interval_ = new QLineEdit(intervalRow);
    interval_->setMaxLength(5);
    SetControlId(interval_, kIntervalEditId);
    unit_ = new QComboBox(intervalRow);
    SetControlId(unit_, kUnitComboId);
    // Each item carries its unit number as data, which Fill searches for and Read takes back; the
    // texts are for display only.
    FillTimeUnitsCombo(unit_);
    intervalLayout->addWidget(interval_);
    intervalLayout->addWidget(unit_);
    auto* intervalLabel = new QLabel(Text(IDS_LISTING_PAGE_INTERVAL), this);
    SetLabelBuddy(intervalLabel, interval_);
    NameDropDown(unit_, Text(IDS_LISTING_PAGE_INTERVAL_UNIT));
    form->addRow(intervalLabel, intervalRow);
    count_ = new IntervalCountSpin(this);
    SetControlId(count_, kCountEditId);
    AddLabelledRow(*form, this, IDS_LISTING_PAGE_COUNT, count_);
    layout->addLayout(form);
    sortBySatellite_ = MakeSortBySatellite(this, kSortBySatelliteId);
    layout->addWidget(sortBySatellite_);
    AddTablePageRows(*this, *layout);
    connect(interval_, &QLineEdit::textChanged, this, [this] { OnControlChanged(); });
    // activated comes only from the user's choice, not from setCurrentIndex, while textChanged and
    // valueChanged also follow changes made by code.
    connect(unit_, &QComboBox::activated, this, [this] { OnControlChanged(); });
    connect(count_, &QSpinBox::valueChanged, this, [this] { OnControlChanged(); });
    connect(sortBySatellite_, &QCheckBox::toggled, this, [this] { OnControlChanged(); });
}

void ViewListingPP::Fill()
{
    const ListingSettings settings = listing_->EditedSettings();
    SetUpdating(true);
    // Numbers are compared, not texts: with a length of 1.5 a typed 1.50 stays. Setting the text
    // anew would also move the cursor.
    double shown = 0.0;
    // Typed text that already reads as the value is kept as typed.
    if (!ParseListingLength(interval_->text().toStdString(), shown) || shown != settings.length)
        interval_->setText(QString::fromStdString(FormatDoubleForEdit(settings.length)));
    // findData gives -1 for a unit the list does not hold; the selection is then left alone.
    const int index = unit_->findData(settings.unit);
    if (index >= 0 && unit_->currentData().toInt() != settings.unit)
        unit_->setCurrentIndex(index);
    count_->setValue(settings.count);
    sortBySatellite_->setChecked(settings.satellitesOnHeader);
    SetUpdating(false);
}

bool ViewListingPP::Read()
{
    // Starts from the edited settings, so whatever this page does not set is kept.
    ListingSettings settings = listing_->EditedSettings();
    double length = 0.0;
    if (!ParseListingLength(interval_->text().toStdString(), length)) {
        ReportRefusal(interval_, Text(IDS_LISTING_PAGE_INTERVAL), Text(IDS_LISTING_PAGE_BAD_INTERVAL));
        return false;
    }
    settings.length = length;
    // No selection: minutes.
    bool ok = false;
    // With no current item currentData is an invalid QVariant, and toInt then sets ok to false.
    const int unit = unit_->currentData().toInt(&ok);
    settings.unit = ok ? unit : kListingMinutes;
    settings.count = ClampIntervalCount(count_->value());
    settings.satellitesOnHeader = sortBySatellite_->isChecked();
    SetUpdating(true);
    count_->setValue(settings.count);
    SetUpdating(false);
    // Handed over in one piece once all values are known, so a refusal above leaves the view
    // untouched.
    listing_->SetEditedSettings(settings);
    return true;
}
