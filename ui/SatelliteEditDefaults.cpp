#include "ui/SatelliteEditDefaults.h"

#include "ui/AppMessages.h"
#include "ui/ColorButton.h"
#include "model/core/EditNumbers.h"
#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "ui/ControlIds.h"
#include "ui/LineCombo.h"
#include "ui/ShapeCombo.h"
#include "ui/AppText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A click checks a cleared or mixed box and clears a checked one.
Qt::CheckState NextSatelliteState(Qt::CheckState current)
{
    return current == Qt::Checked ? Qt::Unchecked : Qt::Checked;
}

struct Choice {
    int textId;
    int value;
};
constexpr Choice kUnits[] = {{IDS_TRACK_UNITS_NONE, 0},
                             {IDS_TRACK_UNITS_ORBITS, 1},
                             {IDS_TRACK_UNITS_MINUTES, 2},
                             {IDS_TRACK_UNITS_HOURS, 3},
                             {IDS_TRACK_UNITS_DAYS, 4}};
constexpr Choice kStyles[] = {{IDS_TRACK_STYLE_GROUND, 1},
                              {IDS_TRACK_STYLE_AERIAL, 2},
                              {IDS_TRACK_STYLE_BOTH, 3},
                              {IDS_TRACK_STYLE_JOINED, 4}};

} // namespace

SatelliteEditDefaults::SatelliteEditDefaults(QWidget* parent, QObject* host)
    : QWidget(parent), host_(host ? host : parent)
{
    setObjectName(QStringLiteral("167"));

    // Satellite: display with its colour, label, background with its colour,
    // symbol.
    auto* satellite = Named(new QGroupBox(Text(IDS_EDITOR_GROUP_SATELLITE), this), control_id::kSatelliteGroup);
    display_ = Named(new MixedCheckBox(Text(IDS_EDITOR_DISPLAY), &NextSatelliteState, satellite), control_id::kDisplay);
    label_ = Named(new MixedCheckBox(Text(IDS_EDITOR_LABEL), &NextSatelliteState, satellite), control_id::kLabel);
    opaque_ = Named(new MixedCheckBox(Text(IDS_EDITOR_BACKGROUND), &NextSatelliteState, satellite), control_id::kLabelBackground);
    color_ = Named(new ColorButton(satellite), control_id::kColor);
    background_ = Named(new ColorButton(satellite), control_id::kBackgroundColor);
    auto* symbolLabel = Named(new QLabel(Text(IDS_EDITOR_SYMBOL), satellite), control_id::kSymbolLabel);
    shape_ = Named(new ShapeCombo(satellite), control_id::kSymbol);
    symbolLabel->setBuddy(shape_);
    auto* satelliteGrid = new QGridLayout(satellite);
    satelliteGrid->addWidget(display_, 0, 0);
    satelliteGrid->addWidget(color_, 0, 1);
    satelliteGrid->addWidget(label_, 1, 0);
    satelliteGrid->addWidget(opaque_, 2, 0);
    satelliteGrid->addWidget(background_, 2, 1);
    satelliteGrid->addWidget(symbolLabel, 3, 0);
    satelliteGrid->addWidget(shape_, 3, 1);

    // Footprint: outline with its line, shade, elevations.
    auto* footprint = Named(new QGroupBox(Text(IDS_EDITOR_GROUP_FOOTPRINT), this), control_id::kFootprintGroup);
    outline_ = Named(new MixedCheckBox(Text(IDS_EDITOR_OUTLINE), &NextSatelliteState, footprint), control_id::kFootprintOutline);
    outlineLine_ = Named(new LineCombo(footprint), control_id::kFootprintOutlineLine);
    shade_ = Named(new MixedCheckBox(Text(IDS_EDITOR_SHADE), &NextSatelliteState, footprint), control_id::kFootprintShade);
    auto* elevationsLabel = new QLabel(Text(IDS_EDITOR_ELEVATIONS), footprint);
    elevations_ = Named(new QLineEdit(footprint), control_id::kFootprintElevations);
    elevations_->setMaxLength(50);
    elevationsLabel->setBuddy(elevations_);
    NameDropDown(outlineLine_, Text(IDS_EDITOR_OUTLINE_LINE));
    auto* footprintGrid = new QGridLayout(footprint);
    footprintGrid->addWidget(outline_, 0, 0);
    footprintGrid->addWidget(outlineLine_, 0, 1);
    footprintGrid->addWidget(shade_, 1, 0);
    footprintGrid->addWidget(elevationsLabel, 2, 0);
    footprintGrid->addWidget(elevations_, 2, 1);

    // Track: units, forward and backward length with their lines, style.
    auto* track = Named(new QGroupBox(Text(IDS_EDITOR_GROUP_TRACK), this), control_id::kTrackGroup);
    auto* unitsLabel = Named(new QLabel(Text(IDS_EDITOR_UNITS), track), control_id::kTrackUnitsLabel);
    units_ = Named(new QComboBox(track), control_id::kTrackUnits);
    auto* forwardLabel = Named(new QLabel(Text(IDS_EDITOR_FORWARD), track), control_id::kTrackForwardLabel);
    forward_ = Named(new QLineEdit(track), control_id::kTrackForward);
    forwardLine_ = Named(new LineCombo(track), control_id::kTrackForwardLine);
    auto* backwardLabel = Named(new QLabel(Text(IDS_EDITOR_BACKWARD), track), control_id::kTrackBackwardLabel);
    backward_ = Named(new QLineEdit(track), control_id::kTrackBackward);
    backwardLine_ = Named(new LineCombo(track), control_id::kTrackBackwardLine);
    auto* styleLabel = Named(new QLabel(Text(IDS_EDITOR_STYLE), track), control_id::kTrackStyleLabel);
    style_ = Named(new QComboBox(track), control_id::kTrackStyle);
    unitsLabel->setBuddy(units_);
    forwardLabel->setBuddy(forward_);
    backwardLabel->setBuddy(backward_);
    styleLabel->setBuddy(style_);
    NameDropDown(forwardLine_, Text(IDS_EDITOR_FORWARD_LINE));
    NameDropDown(backwardLine_, Text(IDS_EDITOR_BACKWARD_LINE));
    forward_->setMaxLength(6);
    backward_->setMaxLength(6);
    const int lengthWidth = forward_->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12;
    forward_->setMaximumWidth(lengthWidth);
    backward_->setMaximumWidth(lengthWidth);
    auto* trackGrid = new QGridLayout(track);
    trackGrid->addWidget(unitsLabel, 0, 0);
    trackGrid->addWidget(units_, 0, 1, 1, 2);
    trackGrid->addWidget(forwardLabel, 1, 0);
    trackGrid->addWidget(forward_, 1, 1);
    trackGrid->addWidget(forwardLine_, 1, 2);
    trackGrid->addWidget(backwardLabel, 2, 0);
    trackGrid->addWidget(backward_, 2, 1);
    trackGrid->addWidget(backwardLine_, 2, 2);
    trackGrid->addWidget(styleLabel, 3, 0);
    trackGrid->addWidget(style_, 3, 1, 1, 2);

    auto* left = new QVBoxLayout;
    left->addWidget(satellite);
    left->addWidget(footprint);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(track);
    right->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(left);
    layout->addLayout(right);

    // Initialisation: the pickers, then units and style with their first
    // item selected.
    shape_->FillItems();
    forwardLine_->FillItems();
    backwardLine_->FillItems();
    outlineLine_->FillItems();
    for (const Choice& choice : kUnits)
        units_->addItem(Text(choice.textId), choice.value);
    for (const Choice& choice : kStyles)
        style_->addItem(Text(choice.textId), choice.value);
    units_->setCurrentIndex(0);
    style_->setCurrentIndex(0);

    connect(display_, &QCheckBox::clicked, this, [this] { Notify(UWM_SATELLITE_DISPLAY_CHANGED); });
    connect(label_, &QCheckBox::clicked, this, [this] { Notify(UWM_SATELLITE_LABEL_CHANGED); });
    connect(opaque_, &QCheckBox::clicked, this, [this] { Notify(UWM_SATELLITE_BACKGROUND_CHANGED); });
    connect(outline_, &QCheckBox::clicked, this, [this] { Notify(UWM_SATELLITE_FOOTPRINT_OUTLINE_CHANGED); });
    connect(shade_, &QCheckBox::clicked, this, [this] { Notify(UWM_SATELLITE_FOOTPRINT_SHADE_CHANGED); });
    connect(shape_, &QComboBox::activated, this, [this] { Notify(UWM_SATELLITE_SYMBOL_CHANGED); });
    connect(forwardLine_, &QComboBox::activated, this, [this] { Notify(UWM_SATELLITE_FORWARD_UNITS_CHANGED); });
    connect(backwardLine_, &QComboBox::activated, this, [this] { Notify(UWM_SATELLITE_BACKWARD_UNITS_CHANGED); });
    connect(outlineLine_, &QComboBox::activated, this, [this] { Notify(UWM_SATELLITE_FOOTPRINT_LINE_CHANGED); });
    connect(units_, &QComboBox::activated, this, [this] { Notify(UWM_SATELLITE_TRACK_UNITS_CHANGED); });
    connect(style_, &QComboBox::activated, this, [this] { Notify(UWM_SATELLITE_TRACK_STYLE_CHANGED); });
    // Only typing reports a change: what the setters write never does.
    connect(elevations_, &QLineEdit::textEdited, this,
            [this] { Notify(UWM_SATELLITE_FOOTPRINT_ELEVATIONS_CHANGED); });
    connect(forward_, &QLineEdit::textEdited, this, [this] { Notify(UWM_SATELLITE_TRACK_FORWARD_CHANGED); });
    connect(backward_, &QLineEdit::textEdited, this, [this] { Notify(UWM_SATELLITE_TRACK_BACKWARD_CHANGED); });
    connect(color_, &ColorButton::clicked, this, [this] { PickColor(color_, UWM_SATELLITE_COLOR_CHANGED); });
    connect(background_, &ColorButton::clicked, this,
            [this] { PickColor(background_, UWM_SATELLITE_BACKGROUND_COLOR_CHANGED); });
}

void SatelliteEditDefaults::Notify(uint32_t message)
{
    SendEditorNotice(host_, message);
}

void SatelliteEditDefaults::PickColor(ColorButton* swatch, uint32_t message)
{
    if (!swatch->isEnabled())
        return;
    if (const auto color = ChooseEditorColor(swatch->GetColor(), this)) {
        swatch->SetColor(*color);
        Notify(message);
    }
}

double SatelliteEditDefaults::ReadLength(const QLineEdit* edit)
{
    const std::string text = edit->text().toStdString();
    const double value = CStrToD(text.c_str());
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, 0.0, kMaxTrackLength);
}

int SatelliteEditDefaults::ValueOf(const QComboBox* combo)
{
    if (combo->currentIndex() < 0)
        return -1;
    bool ok = false;
    const int value = combo->currentData().toInt(&ok);
    return ok ? value : -1;
}

void SatelliteEditDefaults::SelectByValue(QComboBox* combo, int value, bool mixed)
{
    if (mixed || value == -1) {
        combo->setCurrentIndex(-1);
        return;
    }
    const int index = combo->findData(value);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

uint32_t SatelliteEditDefaults::GetColor() const { return color_->GetColor(); }
uint32_t SatelliteEditDefaults::GetBackgroundColor() const { return background_->GetColor(); }
int SatelliteEditDefaults::GetShape() const { return shape_->currentIndex(); }
int SatelliteEditDefaults::GetForwardLineStyle() const { return forwardLine_->currentIndex(); }
int SatelliteEditDefaults::GetBackwardLineStyle() const { return backwardLine_->currentIndex(); }
int SatelliteEditDefaults::GetOutlineLineStyle() const { return outlineLine_->currentIndex(); }
bool SatelliteEditDefaults::IsOutlineChecked() const { return outline_->IsOn(); }
bool SatelliteEditDefaults::IsShadeChecked() const { return shade_->IsOn(); }
std::string SatelliteEditDefaults::GetElevationsText() const { return elevations_->text().toStdString(); }
bool SatelliteEditDefaults::IsDisplayChecked() const { return display_->IsOn(); }
bool SatelliteEditDefaults::IsLabelChecked() const { return label_->IsOn(); }
bool SatelliteEditDefaults::IsBackgroundChecked() const { return opaque_->IsOn(); }
int SatelliteEditDefaults::GetTrackUnits() const { return ValueOf(units_); }
int SatelliteEditDefaults::GetTrackStyle() const { return ValueOf(style_); }
double SatelliteEditDefaults::GetForwardTrackLength() const { return ReadLength(forward_); }
double SatelliteEditDefaults::GetBackwardTrackLength() const { return ReadLength(backward_); }

void SatelliteEditDefaults::SetColor(uint32_t color, bool mixed)
{
    if (mixed)
        color_->ShowDisabled();
    else
        color_->SetColor(color);
}

void SatelliteEditDefaults::SetBackgroundColor(uint32_t color, bool mixed)
{
    if (mixed)
        background_->ShowDisabled();
    else
        background_->SetColor(color);
}

namespace {

void SelectIndex(QComboBox* combo, int index, bool mixed)
{
    combo->setCurrentIndex(mixed || index < 0 || index >= combo->count() ? -1 : index);
}

QString LengthText(double value)
{
    return QString::fromStdString(FormatDoubleForEdit(value));
}

} // namespace

void SatelliteEditDefaults::SetShape(int index, bool mixed) { SelectIndex(shape_, index, mixed); }
void SatelliteEditDefaults::SetForwardLineStyle(int index, bool mixed) { SelectIndex(forwardLine_, index, mixed); }
void SatelliteEditDefaults::SetBackwardLineStyle(int index, bool mixed) { SelectIndex(backwardLine_, index, mixed); }
void SatelliteEditDefaults::SetOutlineLineStyle(int index, bool mixed) { SelectIndex(outlineLine_, index, mixed); }
void SatelliteEditDefaults::SetOutline(bool checked, bool mixed) { outline_->SetValue(checked, mixed); }
void SatelliteEditDefaults::SetShade(bool checked, bool mixed) { shade_->SetValue(checked, mixed); }
void SatelliteEditDefaults::SetDisplay(bool checked, bool mixed) { display_->SetValue(checked, mixed); }
void SatelliteEditDefaults::SetLabel(bool checked, bool mixed) { label_->SetValue(checked, mixed); }
void SatelliteEditDefaults::SetBackground(bool checked, bool mixed) { opaque_->SetValue(checked, mixed); }

void SatelliteEditDefaults::SetElevationsText(const std::string& text, bool mixed)
{
    elevations_->setText(mixed ? QString() : QString::fromStdString(text));
}

void SatelliteEditDefaults::SetForwardTrackLength(double value, bool mixed)
{
    forward_->setText(mixed ? QString() : LengthText(value));
}

void SatelliteEditDefaults::SetBackwardTrackLength(double value, bool mixed)
{
    backward_->setText(mixed ? QString() : LengthText(value));
}

void SatelliteEditDefaults::SetTrackUnits(int value, bool mixed) { SelectByValue(units_, value, mixed); }
void SatelliteEditDefaults::SetTrackStyle(int value, bool mixed) { SelectByValue(style_, value, mixed); }

void SatelliteEditDefaults::EnableForView(const EditorControlHost* view, std::span<const EditorControlEntry> table, bool enable)
{
    EnableEditorControls(*this, view, table, enable);
}

void SatelliteEditDefaults::keyPressEvent(QKeyEvent* event)
{
    if (!HandleEditorHelpKey(event, kHelpTopic))
        QWidget::keyPressEvent(event);
}
