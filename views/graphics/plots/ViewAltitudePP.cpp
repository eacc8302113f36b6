/*
 * Builds the altitude plot's page of controls and carries values between them and an
 * AltitudeSettings. The constructor gives controls numeric ids, and WriteSettings and ReadSettings
 * find them again by those ids, so the page keeps no widget pointers of its own. Edits of the
 * controls connected here end in OnControlChanged through one shared callback, while filling runs
 * inside WhileUpdating. The rows for symbol sizes, centre, time offset and font are only laid out
 * here; SettingsPlot::FillOwnPage and ApplyOwnPage fill and read them.
 */
#include "views/graphics/plots/ViewAltitudePP.h"

#include "model/core/EditNumbers.h"
#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "ui/AppText.h"
#include "ui/CenterForm.h"
#include "ui/ColorButton.h"
#include "views/graphics/plots/PlotPageControls.h"
#include "views/graphics/plots/AltitudeGeometry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

using plot_page::Named;
using plot_page::NumberEdit;

} // namespace

ViewAltitudePP::ViewAltitudePP(ViewBase* view) : ViewPropertyPage(view)
{
    SetCaption(Text(IDS_ALTITUDE_PAGE_CAPTION));
    auto changed = [this] { OnControlChanged(); };
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);

    const auto swatch = [this, changed](int id) { return plot_page::Swatch(*this, id, changed); };
    auto* altitudeGrid = Named(new QCheckBox(Text(IDS_ALTITUDE_SHOW_ALTITUDE_GRID)), kShowAltitudeGridId);
    grid->addWidget(altitudeGrid, 0, 0);
    grid->addWidget(swatch(kAltitudeGridColorId), 0, 1);
    auto* lonLatGrid = Named(new QCheckBox(Text(IDS_ALTITUDE_SHOW_LONLAT_GRID)), kShowLonLatGridId);
    grid->addWidget(lonLatGrid, 1, 0);
    grid->addWidget(swatch(kLonLatGridColorId), 1, 1);

    // The items are matched by their text when the page is filled and read, so their order is
    // free, but the two string ids must stay the same in all three places.
    auto* axis = Named(new QComboBox, kAxisComboId);
    axis->addItem(Text(IDS_ALTITUDE_AXIS_LONGITUDE));
    axis->addItem(Text(IDS_ALTITUDE_AXIS_LATITUDE));
    auto* axisLabel = new QLabel(Text(IDS_ALTITUDE_HORIZONTAL_AXIS));
    axisLabel->setBuddy(axis);
    grid->addWidget(axisLabel, 2, 0);
    grid->addWidget(axis, 2, 1);
    grid->addWidget(new QLabel(Text(IDS_ALTITUDE_BACKGROUND)), 3, 0);
    grid->addWidget(swatch(kBackgroundColorId), 3, 1);

    auto* minimum = NumberEdit(kMinimumId, 10);
    auto* maximum = NumberEdit(kMaximumId, 10);
    int row = 4;
    for (auto [edit, textId] : {std::pair{minimum, IDS_ALTITUDE_MINIMUM}, std::pair{maximum, IDS_ALTITUDE_MAXIMUM}}) {
        auto* label = new QLabel(Text(textId));
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row++, 1);
        // textChanged also fires for setText, so filling the page signals too, which is why
        // WriteSettings needs WhileUpdating.
        connect(edit, &QLineEdit::textChanged, this, changed);
    }

    // The symbol sizes: -5..5 with their spins.
    layout->addLayout(plot_page::SymbolSizesRow(*this, IDS_ALTITUDE_SYMBOL_SIZE, {kSatelliteSizeId, kSatelliteSizeSpinId, IDS_ALTITUDE_SYMBOL_SATELLITES},
                                                {kObserverSizeId, kObserverSizeSpinId, IDS_ALTITUDE_SYMBOL_OBSERVERS}, changed));

    connect(altitudeGrid, &QCheckBox::toggled, this, changed);
    connect(lonLatGrid, &QCheckBox::toggled, this, changed);
    connect(axis, &QComboBox::currentIndexChanged, this, changed);

    // The centre: a satellite or body, an observer, or a longitude.
    CenterForm::Options options;
    options.object = true;
    options.observer = true;
    options.altitude = false;
    options.fieldKind = EditCopyTarget::Kind::ViewField;
    auto* center = new CenterForm(options, this);
    layout->addWidget(center);
    connect(center, &CenterForm::changed, this, changed);
    const CenterControls& controls = center->Controls();
    // The plot has no latitude: its whole row goes (the label and the box
    // of the edit, its degree mark and the hemispheres).
    if (controls.latitude)
        if (auto* grid = qobject_cast<QGridLayout*>(controls.latitude->parentWidget()->layout()))
            for (int i = 0; i < grid->count(); ++i) {
                // layout() is null for an item that is a plain widget, and indexOf gives -1 for a
                // box without the latitude edit, so only the edit's own row gets past the test.
                QLayout* box = grid->itemAt(i)->layout();
                if (!box || box->indexOf(controls.latitude) < 0)
                    continue;
                // This row and grid belong to the centre form, not to the page's layout above.
                // With the box at row 1, column 1, the label is looked up at row 1, column 0.
                // Widgets are hidden and not deleted, so the pointers in CenterControls stay valid
                // and the item indexes do not shift.
                int row = 0, column = 0, rows = 0, columns = 0;
                grid->getItemPosition(i, &row, &column, &rows, &columns);
                if (QLayoutItem* lead = grid->itemAtPosition(row, 0); lead && lead->widget())
                    lead->widget()->hide();
                for (int j = 0; j < box->count(); ++j)
                    if (QWidget* w = box->itemAt(j)->widget())
                        w->hide();
            }
    // A typed longitude or a hemisphere makes the centre that longitude.
    auto toLongitude = [this, controls] {
        if (IsUpdating())
            return;
        // Checked before the others are cleared, because Qt will not uncheck the checked button of
        // an exclusive group until another one is checked.
        if (controls.longitudeRadio)
            controls.longitudeRadio->setChecked(true);
        for (QRadioButton* other : {controls.objectRadio, controls.observerRadio})
            if (other)
                other->setChecked(false);
    };
    // A page that opens on longitude 0 has West checked.
    if (controls.west)
        controls.west->setChecked(true);
    for (QRadioButton* radio : {controls.east, controls.west})
        if (radio)
            connect(radio, &QRadioButton::clicked, this, toLongitude);
    if (controls.longitude) {
        // Three characters are enough for whole degrees up to 180. textEdited, unlike textChanged,
        // is not sent for setText, so the 0 written here does not select the longitude centre.
        controls.longitude->setMaxLength(3);
        controls.longitude->setText(QStringLiteral("0"));
        connect(controls.longitude, &QLineEdit::textEdited, this, toLongitude);
    }

    layout->addWidget(MakeTimeOffsetRow());
    layout->addWidget(MakeFontRow());
    layout->addWidget(MakeNameRow());
    layout->addStretch(1);
}

void ViewAltitudePP::WriteSettings(const AltitudeSettings& settings)
{
    WhileUpdating([&] {
        Control<QCheckBox>(kShowAltitudeGridId)->setChecked(settings.showAltitudeGrid);
        Control<QCheckBox>(kShowLonLatGridId)->setChecked(settings.showLonLatGrid);
        Control<ColorButton>(kAltitudeGridColorId)->SetColor(settings.altitudeGridColor);
        Control<ColorButton>(kLonLatGridColorId)->SetColor(settings.lonLatGridColor);
        Control<ColorButton>(kBackgroundColorId)->SetColor(settings.backgroundColor);
        auto* axis = Control<QComboBox>(kAxisComboId);
        // findText gives -1 when no item matches, which leaves the box without a selection;
        // ReadSettings then keeps the axis it was passed.
        axis->setCurrentIndex(axis->findText(
            Text(settings.longitudeAxis ? IDS_ALTITUDE_AXIS_LONGITUDE : IDS_ALTITUDE_AXIS_LATITUDE)));
        Control<QLineEdit>(kMinimumId)->setText(QString::fromStdString(FormatDoubleForEdit(settings.minimumAltitudeKm)));
        Control<QLineEdit>(kMaximumId)->setText(QString::fromStdString(FormatDoubleForEdit(settings.maximumAltitudeKm)));
    });
}

// Both range ends are parsed and checked before the first write to settings, so a refusal leaves
// the caller's record as it was. ApplyOwnPage passes a copy of the edited settings, so a field
// without a control here keeps its value.
bool ViewAltitudePP::ReadSettings(AltitudeSettings& settings)
{
    auto* minimumEdit = Control<QLineEdit>(kMinimumId);
    auto* maximumEdit = Control<QLineEdit>(kMaximumId);
    // Read as C reads a number: text that is not one gives 0.
    const double minimum = CStrToD(minimumEdit->text().toUtf8().constData());
    const double maximum = CStrToD(maximumEdit->text().toUtf8().constData());
    // The first test blames the minimum, the second the maximum. A range of 500 to 100 is refused
    // at the minimum; an infinite maximum skips the range check and is refused below at its own
    // field. Two empty fields read as 0 and 0, which is no range, and are refused at the minimum.
    if (!std::isfinite(minimum) || (std::isfinite(maximum) && !altitude_plot::IsUsableRange(minimum, maximum))) {
        ReportRefusal(minimumEdit, Text(IDS_ALTITUDE_FIELD_MINIMUM), Text(IDS_ALTITUDE_RANGE_BELOW_MAXIMUM));
        return false;
    }
    if (!std::isfinite(maximum)) {
        ReportRefusal(maximumEdit, Text(IDS_ALTITUDE_FIELD_MAXIMUM), Text(IDS_ALTITUDE_RANGE_ABOVE_MINIMUM));
        return false;
    }
    settings.showAltitudeGrid = Control<QCheckBox>(kShowAltitudeGridId)->isChecked();
    settings.showLonLatGrid = Control<QCheckBox>(kShowLonLatGridId)->isChecked();
    settings.altitudeGridColor = Control<ColorButton>(kAltitudeGridColorId)->GetColor();
    settings.lonLatGridColor = Control<ColorButton>(kLonLatGridColorId)->GetColor();
    settings.backgroundColor = Control<ColorButton>(kBackgroundColorId)->GetColor();
    const auto* axis = Control<QComboBox>(kAxisComboId);
    if (axis->currentIndex() >= 0)
        settings.longitudeAxis =
            axis->currentText().compare(Text(IDS_ALTITUDE_AXIS_LONGITUDE), Qt::CaseInsensitive) == 0;
    settings.minimumAltitudeKm = minimum;
    settings.maximumAltitudeKm = maximum;
    return true;
}
