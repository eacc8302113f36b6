// The world maps' own page, and the view's side of it: filling the page
// under the updating mark and reading it back into the edited settings.

#include "views/graphics/MapPages.h"

#include "model/core/StringIds.h"
#include "ui/AppText.h"
#include "ui/CenterForm.h"
#include "ui/ColorButton.h"
#include "ui/SpinButtons.h"
#include "views/framework/output/FontSettings.h"
#include "views/graphics/ViewGdiplusMapProjection.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Each check box with its setting.
struct CheckSetting {
    int id;
    uint8_t MapSettings::*flag;
};
// SetMapControls and ReadMapControls both walk this table, so a check box missing from it would be
// neither filled nor read back.
constexpr CheckSetting kChecks[] = {
    {ViewGdiplusMapProjectionPP::kShowImage, &MapSettings::showImage},
    {ViewGdiplusMapProjectionPP::kDayNight, &MapSettings::dayNight},
    {ViewGdiplusMapProjectionPP::kLonLat, &MapSettings::lonLat},
    {ViewGdiplusMapProjectionPP::kBoundaries, &MapSettings::boundaries},
    {ViewGdiplusMapProjectionPP::kCoastlines, &MapSettings::coastlines},
    {ViewGdiplusMapProjectionPP::kInternalBoundaries, &MapSettings::boundariesUnitedStates},
    {ViewGdiplusMapProjectionPP::kFillLand, &MapSettings::fillLand},
    {ViewGdiplusMapProjectionPP::kFillSeas, &MapSettings::fillSeas},
    {ViewGdiplusMapProjectionPP::kTerminator, &MapSettings::terminator},
};

// Each colour swatch with its setting (the background last: not on every page).
struct SwatchSetting {
    int id;
    uint32_t MapSettings::*color;
};
// A row whose swatch the page never made is skipped in both directions, so the one table serves
// pages with and without a background.
constexpr SwatchSetting kSwatches[] = {
    {ViewGdiplusMapProjectionPP::kColorDay, &MapSettings::colorDay},
    {ViewGdiplusMapProjectionPP::kColorNight, &MapSettings::colorNight},
    {ViewGdiplusMapProjectionPP::kColorLonLat, &MapSettings::colorLonLat},
    {ViewGdiplusMapProjectionPP::kColorBoundaries, &MapSettings::colorBoundaries},
    {ViewGdiplusMapProjectionPP::kColorLand, &MapSettings::colorLand},
    {ViewGdiplusMapProjectionPP::kColorSeas, &MapSettings::colorSeas},
    {ViewGdiplusMapProjectionPP::kColorTerminator, &MapSettings::colorTerminator},
    {ViewGdiplusMapProjectionPP::kColorBackground, &MapSettings::colorBackground},
};

// A signed whole-number edit with its spin buttons, in a row after its label.
QLineEdit* AddOffsetRow(QGridLayout* grid, int row, const QString& label, int editId, int spinId, int minimum,
                        int maximum, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    // The pattern limits only the form: empty text and a lone minus pass, so typing can begin, and
    // so does 99999. The range from minimum to maximum goes to the spin buttons alone.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,5}")), edit));
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0000")) + 16);
    edit->setAlignment(Qt::AlignRight);
    ViewPropertyPage::SetControlId(edit, editId);
    auto* spin = new SpinButtons(edit, minimum, maximum, 1, 2, parent);
    ViewPropertyPage::SetControlId(spin, spinId);
    auto* text = new QLabel(label, parent);
    text->setBuddy(edit);
    grid->addWidget(text, row, 0);
    auto* box = new QHBoxLayout;
    box->addWidget(edit);
    box->addWidget(spin);
    box->addStretch(1);
    grid->addLayout(box, row, 1);
    return edit;
}

} // namespace

// Builds the rows from top to bottom, connects their change signals, and last puts in the starting
// values under the updating mark. Apart from center_, the controls are kept by identifier rather
// than in fields, so the later methods find them through Control.
ViewGdiplusMapProjectionPP::ViewGdiplusMapProjectionPP(ViewBase* view, const QString& caption, bool withBackground)
    : ViewPropertyPage(view), withBackground_(withBackground)
{
    SetCaption(caption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeNameRow());
    layout->addWidget(MakeTimeOffsetRow());

    CenterForm::Options options;
    options.fieldKind = EditCopyTarget::Kind::ViewField;
    center_ = new CenterForm(options, this);
    layout->addWidget(center_);

    QWidget* fontRow = MakeFontRow();
    layout->addWidget(fontRow);
    // MakeFontRow gives no handle to its size edit, so it is looked up by identifier; without it
    // the row simply has no spin buttons.
    if (auto* size = Control<QLineEdit>(ViewFont::kSizeEditId)) {
        auto* spin = new SpinButtons(size, -5, 10, 1, 2, fontRow);
        SetControlId(spin, kFontSizeSpin);
        if (auto* row = qobject_cast<QBoxLayout*>(fontRow->layout()))
            row->insertWidget(row->indexOf(size) + 1, spin);
    }

    auto* sizes = new QWidget(this);
    auto* sizeGrid = new QGridLayout(sizes);
    sizeGrid->setContentsMargins(0, 0, 0, 0);
    QLineEdit* satellite = AddOffsetRow(sizeGrid, 0, Text(IDS_MAP_PAGE_SATELLITE_SIZE),
                                        ViewProjection::kSatelliteSymbolSizeEdit, kSatelliteSizeSpin, -5, 5, sizes);
    QLineEdit* observer = AddOffsetRow(sizeGrid, 1, Text(IDS_MAP_PAGE_OBSERVER_SIZE),
                                       ViewProjection::kObserverSymbolSizeEdit, kObserverSizeSpin, -5, 5, sizes);
    sizeGrid->setColumnStretch(2, 1);
    layout->addWidget(sizes);

    auto* map = new QGroupBox(Text(IDS_MAP_PAGE_MAP), this);
    auto* grid = new QGridLayout(map);
    int row = 0;
    // Adds a check box in column 0 with its swatches from column 1 on, then moves to the next row.
    // It captures row by reference, so the calls and the rows laid by hand between them share one
    // counter: the image check takes row 0, the day and night colours row 1, the day/night check
    // row 2.
    const auto checkRow = [&](int id, int textId, std::initializer_list<int> swatches) {
        grid->addWidget(AddCheck(id, textId), row, 0);
        int column = 1;
        for (int swatch : swatches)
            grid->addWidget(AddSwatch(swatch), row, column++);
        ++row;
    };
    checkRow(kShowImage, IDS_MAP_PAGE_SHOW_IMAGE, {});
    grid->addWidget(new QLabel(Text(IDS_MAP_PAGE_DAY_NIGHT_COLORS), map), row, 0, Qt::AlignRight);
    ColorButton* day = AddSwatch(kColorDay);
    ColorButton* night = AddSwatch(kColorNight);
    // One label stands for both swatches.
    day->setAccessibleName(AccessibleText(IDS_GLOBE_DAY));
    night->setAccessibleName(AccessibleText(IDS_GLOBE_NIGHT));
    grid->addWidget(day, row, 1);
    // Only the second swatch advances row, as both belong on the same line.
    grid->addWidget(night, row++, 2);
    checkRow(kDayNight, IDS_MAP_PAGE_DAY_NIGHT, {});
    checkRow(kLonLat, IDS_MAP_PAGE_LON_LAT, {kColorLonLat});
    checkRow(kBoundaries, IDS_MAP_PAGE_BOUNDARIES, {kColorBoundaries});
    checkRow(kCoastlines, IDS_MAP_PAGE_COASTLINES, {});
    checkRow(kInternalBoundaries, IDS_MAP_PAGE_INTERNAL, {});
    checkRow(kFillLand, IDS_MAP_PAGE_FILL_LAND, {kColorLand});
    checkRow(kFillSeas, IDS_MAP_PAGE_FILL_SEAS, {kColorSeas});
    checkRow(kTerminator, IDS_MAP_PAGE_TERMINATOR, {kColorTerminator});
    // Without this swatch SetMapControls and ReadMapControls pass over colorBackground, and the
    // setting keeps its value.
    if (withBackground_) {
        grid->addWidget(new QLabel(Text(IDS_MAP_PAGE_BACKGROUND), map), row, 0, Qt::AlignRight);
        grid->addWidget(AddSwatch(kColorBackground), row++, 1);
    }
    grid->setColumnStretch(3, 1);
    layout->addWidget(map);
    layout->addStretch(1);

    for (QLineEdit* edit : {satellite, observer})
        connect(edit, &QLineEdit::textChanged, this, &ViewGdiplusMapProjectionPP::OnControlChanged);
    connect(center_, &CenterForm::changed, this, &ViewGdiplusMapProjectionPP::OnControlChanged);
    // A typed longitude or a hemisphere centres on the position.
    center_->ChoosePositionOnEdit([this] { return IsUpdating(); });
    // Each pointer is tested before use. Three characters hold a longitude up to 180, as the
    // hemisphere has its own button.
    const CenterControls& controls = center_->Controls();
    if (controls.longitude)
        controls.longitude->setMaxLength(3);
    // A new page shows West and 0 until the view fills it.
    WhileUpdating([&] {
        if (controls.west)
            controls.west->setChecked(true);
        if (controls.longitude)
            controls.longitude->setText(QStringLiteral("0"));
    });
    // The check boxes start unchecked and none has sent toggled yet, so the swatches are set once
    // by hand: day and night on, land, seas and terminator off.
    UpdateColorEnabling();
}

QCheckBox* ViewGdiplusMapProjectionPP::Check(int id) const
{
    return Control<QCheckBox>(id);
}

ColorButton* ViewGdiplusMapProjectionPP::Swatch(int id) const
{
    return Control<ColorButton>(id);
}

QCheckBox* ViewGdiplusMapProjectionPP::AddCheck(int id, int textId)
{
    auto* check = new QCheckBox(Text(textId), this);
    SetControlId(check, id);
    // toggled also fires when setChecked changes the state, so filling the page comes through here
    // too. The swatches are updated before the change is announced.
    connect(check, &QCheckBox::toggled, this, [this] {
        UpdateColorEnabling();
        OnControlChanged();
    });
    return check;
}

ColorButton* ViewGdiplusMapProjectionPP::AddSwatch(int id)
{
    auto* swatch = new ColorButton(this);
    SetControlId(swatch, id);
    connect(swatch, &ColorButton::clicked, this, [this, swatch] { OnSwatchClicked(swatch); });
    return swatch;
}

void ViewGdiplusMapProjectionPP::OnSwatchClicked(ColorButton* swatch)
{
    if (IsUpdating())
        return;
    bool changed = false;
    if (ChooseButtonColor(swatch, &changed) && changed)
        OnControlChanged();
}

void ViewGdiplusMapProjectionPP::UpdateColorEnabling()
{
    // A check box the page lacks counts as off.
    const auto on = [this](int id) {
        const QCheckBox* check = Check(id);
        return check && check->isChecked();
    };
    const auto enable = [this](int id, bool enabled) {
        if (ColorButton* swatch = Swatch(id))
            swatch->EnableColor(enabled);
    };
    // The image check works the other way round: on, it disables the day and night swatches. The
    // longitude/latitude, boundaries and background swatches are not touched here, so no check box
    // disables them.
    enable(kColorDay, !on(kShowImage));
    enable(kColorNight, !on(kShowImage));
    enable(kColorLand, on(kFillLand));
    enable(kColorSeas, on(kFillSeas));
    enable(kColorTerminator, on(kTerminator));
}

void ViewGdiplusMapProjectionPP::SetMapControls(const MapSettings& settings)
{
    WhileUpdating([&] {
        for (const CheckSetting& c : kChecks)
            if (QCheckBox* check = Check(c.id))
                check->setChecked(settings.*c.flag != 0);
        for (const SwatchSetting& s : kSwatches)
            if (ColorButton* swatch = Swatch(s.id))
                swatch->SetColor(settings.*s.color);
        // A toggle during the loop updates the enabling already, but setChecked to the state a box
        // already has sends nothing; this call covers that case.
        UpdateColorEnabling();
    });
}

// Overwrites only the fields that have a control on the page, so the caller must pass a record
// already holding the others. A flag comes back as 1 or 0: one stored as 2 shows as checked and is
// read as 1.
void ViewGdiplusMapProjectionPP::ReadMapControls(MapSettings& settings) const
{
    for (const CheckSetting& c : kChecks)
        if (const QCheckBox* check = Check(c.id))
            settings.*c.flag = check->isChecked() ? 1 : 0;
    for (const SwatchSetting& s : kSwatches)
        if (const ColorButton* swatch = Swatch(s.id))
            settings.*s.color = swatch->GetColor();
}

// ---- The view's side ------------------------------------------------------------------

ViewPropertyPage* ViewGdiplusMapProjection::GetOwnPage()
{
    // Made on first use: which page depends on the projection, which the
    // derived map answers only once it is constructed.
    if (!ownPage_) {
        if (UsesBackgroundColor())
            ownPage_ = std::make_unique<ViewGdiplusMapProjectionPP>(this, GetTitlePrefix());
        else
            ownPage_ = std::make_unique<ViewCylindricalPP>(this, GetTitlePrefix());
        // Inside the test, so the page gets its size meanings once, not at each call.
        AddSizeMeanings(*ownPage_, *this);
    }
    return ownPage_.get();
}

// Before GetOwnPage has made the page there is nothing to fill, so the call does nothing.
void ViewGdiplusMapProjection::InitMapPropertyControls(const MapSettings& settings)
{
    if (ownPage_)
        ownPage_->SetMapControls(settings);
}

void ViewGdiplusMapProjection::ApplyMapPropertyControls(MapSettings& settings)
{
    if (ownPage_)
        ownPage_->ReadMapControls(settings);
}

void ViewGdiplusMapProjection::InitPropertyPage(ViewPropertyPage& page)
{
    // Other pages of the view fall through to the base class. The address test also fails while
    // ownPage_ is null, since page is a reference.
    if (&page == ownPage_.get() && page.IsInitialized()) {
        page.WhileUpdating([&] {
            InitMapPropertyControls(EditedSettings());
            RefreshSatelliteSymbolSizeControl();
            RefreshObserverSymbolSizeControl();
            RefreshCenterControls();
            RefreshFontControls();
            Time().RefreshTimeOffsetControls();
            // The base class runs under the mark as well, and the return below keeps it from
            // running a second time.
            ViewGdiplusProjection::InitPropertyPage(page);
        });
        return;
    }
    ViewGdiplusProjection::InitPropertyPage(page);
}

bool ViewGdiplusMapProjection::ApplyPropertyPage(ViewPropertyPage& page)
{
    if (&page == ownPage_.get() && page.IsInitialized()) {
        // Refused values leave everything as it was: the page said which.
        if (!ReadFontControls() || !Time().ReadTimeOffsetControls())
            return false;
        // Works on a copy of the edited settings, so fields without a control, such as
        // colorBackground on the cylindrical page, go back unchanged.
        MapSettings settings = EditedSettings();
        ApplyMapPropertyControls(settings);
        SetEditedSettings(settings);
        // These follow the reads that can refuse, so a refused font or time offset leaves them
        // unread.
        ReadSymbolSizeControls();
        ReadCenterControls();
    }
    return ViewGdiplusProjection::ApplyPropertyPage(page);
}
