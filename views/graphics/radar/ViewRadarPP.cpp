/*
 * Builds the radar view's property page and carries values between its controls and a
 * RadarSettings. Two constant tables tie control ids to option and colour members through pointers
 * to members; the constructor creates the controls from them, and WriteSettings and ReadSettings
 * walk the same tables. User edits pass through one shared callback, which calls OnControlChanged
 * unless the page is being updated. The symbol sizes, centre, time offset, font and name rows are
 * created here, but neither settings method touches them.
 */
#include "views/graphics/radar/ViewRadarPP.h"

#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "ui/AppText.h"
#include "ui/CenterForm.h"
#include "ui/ColorButton.h"
#include "ui/SpinButtons.h"
#include "views/graphics/plots/PlotPageControls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>

namespace {

using plot_page::Named;
using plot_page::NumberEdit;

// Each check box with its option and swatch, in the page's order.
struct CheckRow {
    int checkId;
    int textId;
    // Applied as settings.options.*option, so one loop can serve every flag.
    bool RadarOptions::*option;
    int colorId;
    // Null when the row has no swatch; colorId is then 0 and must not be looked up.
    uint32_t RadarColors::*color;
};

// Array order is the row order on the page. An entry added here is created, written and read
// without further code, but its ids must be unique on the page because the controls are found
// again by id.
constexpr std::array kCheckRows{
    CheckRow{ViewRadarPP::kShowStarsId, IDS_RADAR_SHOW_STARS, &RadarOptions::showStars, ViewRadarPP::kStarsColorId,
             &RadarColors::stars},
    CheckRow{ViewRadarPP::kShowConstellationLinesId, IDS_RADAR_SHOW_CONSTELLATIONS,
             &RadarOptions::showConstellationLines, ViewRadarPP::kConstellationLinesColorId,
             &RadarColors::constellationLines},
    CheckRow{ViewRadarPP::kShowBoundariesId, IDS_RADAR_INCLUDE_BOUNDARIES, &RadarOptions::showBoundaries,
             ViewRadarPP::kBoundariesColorId, &RadarColors::boundaries},
    CheckRow{ViewRadarPP::kShowConstellationNamesId, IDS_RADAR_INCLUDE_NAMES, &RadarOptions::showConstellationNames,
             ViewRadarPP::kConstellationNamesColorId, &RadarColors::constellationNames},
    CheckRow{ViewRadarPP::kShowAltAzGridId, IDS_RADAR_SHOW_ALTAZ_GRID, &RadarOptions::showAltAzGrid,
             ViewRadarPP::kAltAzGridColorId, &RadarColors::altAzGrid},
    CheckRow{ViewRadarPP::kShowRaDecGridId, IDS_RADAR_SHOW_RADEC_GRID, &RadarOptions::showRaDecGrid,
             ViewRadarPP::kRaDecGridColorId, &RadarColors::raDecGrid},
    CheckRow{ViewRadarPP::kShowCentralPositionId, IDS_RADAR_SHOW_CENTRAL_POSITION,
             &RadarOptions::showCentralPosition, ViewRadarPP::kCentralPositionColorId,
             &RadarColors::centralPosition},
    CheckRow{ViewRadarPP::kShowNextPassOnlyId, IDS_RADAR_NEXT_PASS_ONLY, &RadarOptions::showNextPassOnly, 0, nullptr},
};

// The swatches without a check box.
struct ColorRow {
    int colorId;
    int textId;
    // Used without a null test, so each entry must name a member.
    uint32_t RadarColors::*color;
};

constexpr std::array kColorRows{
    ColorRow{ViewRadarPP::kBackgroundColorId, IDS_RADAR_BACKGROUND, &RadarColors::background},
    ColorRow{ViewRadarPP::kHorizonMaskColorId, IDS_RADAR_HORIZON_MASK, &RadarColors::horizonMask},
};

} // namespace

ViewRadarPP::ViewRadarPP(ViewBase* view) : ViewPropertyPage(view)
{
    SetCaption(Text(IDS_RADAR_PAGE_CAPTION));
    // Qt lets a slot take fewer arguments than its signal, so this one callback fits both
    // toggled(bool) and textChanged(QString).
    auto changed = [this] {
        if (!IsUpdating())
            OnControlChanged();
    };
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);

    const auto swatch = [this, changed](int id) { return plot_page::Swatch(*this, id, changed); };
    // Running grid row shared by both loops: stars take 0, the limiting magnitude 1, the other
    // seven check boxes 2 to 8, the background 9 and the horizon mask 10.
    int row = 0;
    for (const CheckRow& check : kCheckRows) {
        auto* box = Named(new QCheckBox(Text(check.textId)), check.checkId);
        connect(box, &QCheckBox::toggled, this, changed);
        grid->addWidget(box, row, 0);
        if (check.color)
            grid->addWidget(swatch(check.colorId), row, 1);
        // Advanced before the stars test, so that the magnitude lands in the row below its check
        // box.
        ++row;
        if (check.checkId == kShowStarsId) {
            // The limiting magnitude belongs to the stars: 0..6, one character.
            auto* edit = NumberEdit(kLimitingMagnitudeId, 1);
            auto* label = new QLabel(Text(IDS_RADAR_LIMITING_MAGNITUDE));
            label->setBuddy(edit);
            auto* magnitude = new QHBoxLayout;
            magnitude->addWidget(edit);
            magnitude->addWidget(Named(new SpinButtons(edit, 0, 6, 1, 1), kLimitingMagnitudeSpinId));
            magnitude->addStretch(1);
            grid->addWidget(label, row, 0);
            grid->addLayout(magnitude, row++, 1);
            connect(edit, &QLineEdit::textChanged, this, changed);
        }
    }
    for (const ColorRow& color : kColorRows) {
        grid->addWidget(new QLabel(Text(color.textId)), row, 0);
        grid->addWidget(swatch(color.colorId), row++, 1);
    }

    // The symbol sizes: -5..5 with their spins.
    layout->addLayout(plot_page::SymbolSizesRow(*this, IDS_RADAR_SYMBOL_SIZE, {kSatelliteSizeId, kSatelliteSizeSpinId, IDS_RADAR_SYMBOL_SATELLITES},
                                                {kObserverSizeId, kObserverSizeSpinId, IDS_RADAR_SYMBOL_OBSERVERS}, changed));

    // The centre: an observer or a position; a typed degree or a
    // hemisphere makes it the position.
    CenterForm::Options options;
    options.object = false;
    options.observer = true;
    options.altitude = false;
    options.fieldKind = EditCopyTarget::Kind::ViewField;
    auto* center = new CenterForm(options, this);
    layout->addWidget(center);
    connect(center, &CenterForm::changed, this, changed);
    // Passed as a callable, not a value, so the form can ask for the state at the moment of an
    // edit.
    center->ChoosePositionOnEdit([this] { return IsUpdating(); });
    const CenterControls& controls = center->Controls();
    // A page that opens on 0, 0 has north and west checked.
    if (controls.west)
        controls.west->setChecked(true);
    if (controls.north)
        controls.north->setChecked(true);
    if (controls.longitude) {
        // Three characters are enough for 180 degrees.
        controls.longitude->setMaxLength(3);
        controls.longitude->setText(QStringLiteral("0"));
    }
    if (controls.latitude)
        controls.latitude->setText(QStringLiteral("0"));

    layout->addWidget(MakeTimeOffsetRow());
    layout->addWidget(MakeFontRow());
    layout->addWidget(MakeNameRow());
    // Takes up the spare height, keeping the rows together at the top.
    layout->addStretch(1);
}

void ViewRadarPP::WriteSettings(const RadarSettings& settings)
{
    // The setters below emit toggled and textChanged; the guard keeps the shared callback from
    // treating these values as user edits.
    WhileUpdating([&] {
        for (const CheckRow& check : kCheckRows) {
            Control<QCheckBox>(check.checkId)->setChecked(settings.options.*check.option);
            if (check.color)
                Control<ColorButton>(check.colorId)->SetColor(settings.colors.*check.color);
        }
        for (const ColorRow& color : kColorRows)
            Control<ColorButton>(color.colorId)->SetColor(settings.colors.*color.color);
        auto* magnitude = Control<QLineEdit>(kLimitingMagnitudeId);
        const QString text = QString::number(settings.limitingMagnitude);
        // QLineEdit::setText moves the cursor to the end and clears the undo history, so an edit
        // already showing "4" for a magnitude of 4 is not set again.
        if (magnitude->text() != text)
            magnitude->setText(text);
    });
}

// The magnitude is checked before anything is stored, so a refusal cannot leave the settings half
// filled. On success only the options, the colours in the tables and the magnitude are
// overwritten; other members keep the caller's values.
bool ViewRadarPP::ReadSettings(RadarSettings& settings)
{
    auto* magnitudeEdit = Control<QLineEdit>(kLimitingMagnitudeId);
    // Kept in a named variable because end points into its buffer during the test below.
    const QByteArray text = magnitudeEdit->text().trimmed().toUtf8();
    char* end = nullptr;
    // For "5", end stops at the terminator and the value is accepted; for "-", no digit is
    // consumed, end stays at the start and the value is refused.
    const long magnitude = CStrToL(text.constData(), &end, 10);
    // One character: a digit, or a sign or letter that is no number.
    if (text.isEmpty() || end == text.constData() || *end != '\0' || magnitude < 0) {
        ReportRefusal(magnitudeEdit, Text(IDS_RADAR_FIELD_LIMITING_MAGNITUDE),
                      Text(IDS_RADAR_RANGE_LIMITING_MAGNITUDE));
        return false;
    }
    for (const CheckRow& check : kCheckRows) {
        settings.options.*check.option = Control<QCheckBox>(check.checkId)->isChecked();
        if (check.color)
            settings.colors.*check.color = Control<ColorButton>(check.colorId)->GetColor();
    }
    for (const ColorRow& color : kColorRows)
        settings.colors.*color.color = Control<ColorButton>(color.colorId)->GetColor();
    settings.limitingMagnitude = static_cast<int>(magnitude);
    return true;
}
