/*
 * Builds the tracking view's settings page, moves a TrackingSettings value into its controls and
 * back, and refuses entries that fail the checks. The page keeps no copy of the settings:
 * FillSettings writes the controls and ReadSettings parses them again, finding each tab's fields
 * by numeric id within that tab. Changes in a tab arrive through the tab's handler, the others
 * directly. The constructor must have built the tabs, and the view must have filled them, before
 * CheckEnteredValues runs CheckTrackingSettings and then tests the log folder. A refusal goes to a
 * replaceable message sink or else to a message box.
 */
#include "tracking/view/TrackingSettingsPage.h"

#include "tracking/RotorLog.h"

#include "model/core/Formatting.h"
#include "model/core/EditNumbers.h"
#include "model/core/Numbers.h"
#include "model/core/StringTable.h"
#include "ui/AppText.h"
#include "ui/CenterForm.h"
#include "ui/ControlIds.h"
#include "ui/SpinButtons.h"
#include "views/framework/output/FontSettings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <system_error>

namespace {

// Goes to SpinButtons in place of a step of 1 for fields added with accelerate set.
constexpr int kAcceleratedStep = 5;

// One sink for all pages, created on first use. It is returned by reference so that SetMessageSink
// can replace it and ShowRefusal can test whether it is empty.
std::function<void(QWidget*, const QString&)>& MessageSink()
{
    static std::function<void(QWidget*, const QString&)> sink;
    return sink;
}

// The edits' and checks' changes reach the page through the tab's handler.
void ConnectChange(TrackingTabDialog* tab, QLineEdit* edit)
{
    // textChanged also fires for setText, so filling a field from code reaches the handler just as
    // typing does; this is why the page has to be marked as updating during a fill.
    QObject::connect(edit, &QLineEdit::textChanged, tab, &TrackingTabDialog::OnControlChanged);
}

// The page's tab control: its bar takes the focus and its arrows choose the
// tab, but Ctrl+Tab stays the sheet's, which turns its own pages.
class PageTabs final : public QTabWidget {
public:
    using QTabWidget::QTabWidget;

protected:
    // Ctrl+Shift+Tab arrives as Key_Backtab, so both keys are tested. QTabWidget would turn its
    // own pages on them, hence the return before the base class is called.
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
            (event->modifiers() & Qt::ControlModifier)) {
            // An ignored key event travels on to the parent widget, which is how the sheet gets to
            // see it.
            event->ignore();
            return;
        }
        QTabWidget::keyPressEvent(event);
    }
};

} // namespace

// ---- Tabs ------------------------------------------------------------------------------------

TrackingValueTab::TrackingValueTab(int titleId, QWidget* parent) : TrackingTabDialog(parent), titleId_(titleId)
{
    // The Limits tab reuses the centre's numbers (1017-1019): the page's
    // centre lookup must not take them for its degrees or altitude.
    setProperty(kOwnControlIdsProperty, true);
    // Constructing the layout with the tab as parent installs it. AddGroup and AddCheck append to
    // layout(), so it has to exist before BuildControls runs.
    new QVBoxLayout(this);
}

QString TrackingValueTab::GetTabTitle() const
{
    return Text(titleId_);
}

// Looks up the object name, which is the id in decimal, among this tab's children only. Ids may
// therefore repeat between tabs: 1022 is a spin in both Configure and Limits. Null when the tab
// has no such edit.
QLineEdit* TrackingValueTab::Edit(int editId) const
{
    return findChild<QLineEdit*>(QString::number(editId));
}

SpinButtons* TrackingValueTab::Spin(int spinId) const
{
    return findChild<SpinButtons*>(QString::number(spinId));
}

QCheckBox* TrackingValueTab::Check(int checkId) const
{
    return findChild<QCheckBox*>(QString::number(checkId));
}

// Parses the text afresh on each call and applies no range of its own, so a typed number outside
// the spin's range is left to CheckTrackingSettings.
double TrackingValueTab::Value(int editId) const
{
    const QLineEdit* edit = Edit(editId);
    if (!edit)
        return 0;
    const std::string text = edit->text().toStdString();
    const double value = CStrToD(text.c_str());
    // "nan", "inf" and overflowing numbers are no value at all: NaN would
    // pass every check and let the planner command beyond the limits.
    return std::isfinite(value) ? value : 0;
}

// The text keeps one decimal, and Value reads that text: a setting of 12.34 is shown as 12.3 and
// comes back as 12.3 even if the user never touches the field. An unknown id is ignored.
void TrackingValueTab::SetValue(int editId, double value)
{
    if (QLineEdit* edit = Edit(editId))
        edit->setText(QString::fromStdString(FormatDoubleForEdit(value, "%1.1f")));
}

void TrackingValueTab::SetChecked(int checkId, bool checked)
{
    if (QCheckBox* check = Check(checkId))
        check->setChecked(checked);
}

// The grid is installed on the box, not on the tab, so AddField can get the box back through the
// grid's parentWidget. Groups stack in the order of the calls.
QGridLayout* TrackingValueTab::AddGroup(int captionId)
{
    auto* box = new QGroupBox(captionId ? Text(captionId) : QString(), this);
    if (!captionId)
        box->setFlat(true);
    layout()->addWidget(box);
    return new QGridLayout(box);
}

// Takes only a grid from AddGroup, whose parent widget becomes the parent of the label, edit and
// spin. The two ids must be unique within the tab, or Edit and Spin would find the wrong control.
void TrackingValueTab::AddField(QGridLayout* group, int labelId, int editId, int spinId, int minimum, int maximum,
                                bool accelerate, int start, int maxLength)
{
    QWidget* box = group->parentWidget();
    auto* label = new QLabel(Text(labelId), box);
    auto* edit = new QLineEdit(box);
    ViewPropertyPage::SetControlId(edit, editId);
    // The limit also cuts text set from code, so it must leave room for the sign and the decimal
    // that SetValue writes: "-30.0" just fits in 5 characters.
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->setText(QString::number(start));
    auto* spin = new SpinButtons(edit, minimum, maximum, 1, accelerate ? kAcceleratedStep : 1, box);
    ViewPropertyPage::SetControlId(spin, spinId);
    // The buddy gives the label's mnemonic key the edit to focus.
    label->setBuddy(edit);
    // Read once before anything is added: putting the label in this row raises rowCount, and a
    // second call would place the edit one row lower.
    const int row = group->rowCount();
    group->addWidget(label, row, 0);
    group->addWidget(edit, row, 1);
    group->addWidget(spin, row, 2);
    // Connected last, so the starting text set above is not reported as a change.
    ConnectChange(this, edit);
}

// The check goes into the tab's own layout, below the groups added so far, and not into a group's
// grid.
void TrackingValueTab::AddCheck(int captionId, int checkId)
{
    auto* check = new QCheckBox(Text(captionId), this);
    ViewPropertyPage::SetControlId(check, checkId);
    layout()->addWidget(check);
    connect(check, &QCheckBox::toggled, this, &TrackingTabDialog::OnControlChanged);
}

ViewTrackingPPConfigure::ViewTrackingPPConfigure(QWidget* parent)
    : TrackingValueTab(IDS_TRACKSET_TAB_CONFIGURE, parent)
{
}

void ViewTrackingPPConfigure::BuildControls()
{
    QGridLayout* offset = AddGroup(IDS_TRACKSET_ROTATOR_OFFSET);
    // Five characters hold the widest text of this range, "-30.0".
    AddField(offset, IDS_TRACKSET_AZIMUTH, kAzimuthOffsetEditId, kAzimuthOffsetSpinId, -30, 30, true, 0, 5);
    AddField(offset, IDS_TRACKSET_ELEVATION, kElevationOffsetEditId, kElevationOffsetSpinId, -30, 30, true, 0, 5);
    QGridLayout* deadband = AddGroup(IDS_TRACKSET_DEADBAND);
    // The deadbands start at 1, the lowest value of their spins, where the offsets start at 0.
    AddField(deadband, IDS_TRACKSET_AZIMUTH, kAzimuthDeadbandEditId, kAzimuthDeadbandSpinId, 1, 45, true, 1, 5);
    AddField(deadband, IDS_TRACKSET_ELEVATION, kElevationDeadbandEditId, kElevationDeadbandSpinId, 1, 45, true, 1, 5);
}

ViewTrackingPPLimits::ViewTrackingPPLimits(QWidget* parent) : TrackingValueTab(IDS_TRACKSET_TAB_LIMITS, parent) {}

void ViewTrackingPPLimits::BuildControls()
{
    QGridLayout* azimuth = AddGroup(IDS_TRACKSET_AZIMUTH_LIMITS);
    // All four limits start at 0, which the checks refuse because a minimum must lie below its
    // maximum. The page therefore has to be filled before its values can pass.
    AddField(azimuth, IDS_TRACKSET_MINIMUM, kAzimuthMinimumEditId, kAzimuthMinimumSpinId, -10, 450, true);
    AddField(azimuth, IDS_TRACKSET_MAXIMUM, kAzimuthMaximumEditId, kAzimuthMaximumSpinId, -10, 450, true);
    QGridLayout* elevation = AddGroup(IDS_TRACKSET_ELEVATION_LIMITS);
    AddField(elevation, IDS_TRACKSET_MINIMUM, kElevationMinimumEditId, kElevationMinimumSpinId, -10, 90, true);
    AddField(elevation, IDS_TRACKSET_MAXIMUM, kElevationMaximumEditId, kElevationMaximumSpinId, 0, 190, true);
}

ViewTrackingPPPark::ViewTrackingPPPark(QWidget* parent) : TrackingValueTab(IDS_TRACKSET_TAB_PARK, parent) {}

void ViewTrackingPPPark::BuildControls()
{
    QGridLayout* park = AddGroup(IDS_TRACKSET_PARK_POSITION);
    AddField(park, IDS_TRACKSET_AZIMUTH, kAzimuthEditId, kAzimuthSpinId, 0, 360, true);
    AddField(park, IDS_TRACKSET_ELEVATION, kElevationEditId, kElevationSpinId, 0, 180, true);
    // These two checks are stored as 0 or 1 in the settings, through FillSettings and
    // ReadSettings.
    AddCheck(IDS_TRACKSET_PARK_NOT_TRACKING, kWhenNotTrackingCheckId);
    AddCheck(IDS_TRACKSET_PARK_EXITING, kWhenExitingCheckId);
}

ViewTrackingPPPreset::ViewTrackingPPPreset(QWidget* parent) : TrackingValueTab(IDS_TRACKSET_TAB_PRESET, parent) {}

void ViewTrackingPPPreset::BuildControls()
{
    // No caption, so the box is flat; it still serves as the parent of the fields.
    QGridLayout* preset = AddGroup(0);
    AddField(preset, IDS_TRACKSET_PRESET_ELEVATION, kElevationEditId, kElevationSpinId, 0, 180, true);
    // Without acceleration a held arrow keeps stepping by 1, which suits a range of only five
    // values.
    AddField(preset, IDS_TRACKSET_PRESET_MINUTES, kMinutesEditId, kMinutesSpinId, 1, 5, false);
    AddCheck(IDS_TRACKSET_PRESET, kPresetCheckId);
}

ViewTrackingPPAdvanced::ViewTrackingPPAdvanced(QWidget* parent)
    : TrackingValueTab(IDS_TRACKSET_TAB_ADVANCED, parent)
{
}

void ViewTrackingPPAdvanced::BuildControls()
{
    QGridLayout* azimuth = AddGroup(IDS_TRACKSET_AZIMUTH_ROTATOR_OFFSET);
    // These offsets are stored apart from the two on the Configure tab; ReadSettings returns both
    // sets and adds nothing together.
    AddField(azimuth, IDS_TRACKSET_CLOCKWISE, kClockwiseEditId, kClockwiseSpinId, -15, 15, false);
    AddField(azimuth, IDS_TRACKSET_COUNTER_CLOCKWISE, kCounterClockwiseEditId, kCounterClockwiseSpinId, -15, 15, false);
    QGridLayout* elevation = AddGroup(IDS_TRACKSET_ELEVATION_ROTATOR_OFFSET);
    AddField(elevation, IDS_TRACKSET_ASCENDING, kAscendingEditId, kAscendingSpinId, -15, 15, false);
    AddField(elevation, IDS_TRACKSET_DESCENDING, kDescendingEditId, kDescendingSpinId, -15, 15, false);
}

// ---- Checks ----------------------------------------------------------------------------------

std::optional<TrackingCheckFailure> CheckTrackingSettings(const TrackingSettings& v)
{
    using Tab = ViewTrackingPP::Tab;
    using ConfigureTab = ViewTrackingPPConfigure;
    using LimitsTab = ViewTrackingPPLimits;
    using ParkTab = ViewTrackingPPPark;
    // Only negative values are refused; a typed deadband of 0 passes although the spin starts at
    // 1.
    if (v.azimuthDeadbandDegrees < 0)
        return TrackingCheckFailure{IDS_TRACKSET_AZIMUTH_DEADBAND_NEGATIVE, Tab::kConfigure,
                                    ConfigureTab::kAzimuthDeadbandEditId};
    if (v.elevationDeadbandDegrees < 0)
        return TrackingCheckFailure{IDS_TRACKSET_ELEVATION_DEADBAND_NEGATIVE, Tab::kConfigure,
                                    ConfigureTab::kElevationDeadbandEditId};
    // The limits themselves are allowed: with limits of 0 and 360, parking at 360 passes and 360.1
    // is refused. The failure names the park field, not the limit.
    if (v.parkAzimuthDegrees < v.azimuthMinimumDegrees || v.parkAzimuthDegrees > v.azimuthMaximumDegrees)
        return TrackingCheckFailure{IDS_TRACKSET_PARK_AZIMUTH_RANGE, Tab::kPark, ParkTab::kAzimuthEditId};
    if (v.parkElevationDegrees < v.elevationMinimumDegrees || v.parkElevationDegrees > v.elevationMaximumDegrees)
        return TrackingCheckFailure{IDS_TRACKSET_PARK_ELEVATION_RANGE, Tab::kPark, ParkTab::kElevationEditId};
    // Equal limits are refused too. With the unfilled page's zeros, parking at 0 lies inside 0 to
    // 0, so the park checks pass and 0 >= 0 stops here.
    if (v.azimuthMinimumDegrees >= v.azimuthMaximumDegrees)
        return TrackingCheckFailure{IDS_TRACKSET_AZIMUTH_LIMITS_ORDER, Tab::kLimits, LimitsTab::kAzimuthMinimumEditId};
    if (v.elevationMinimumDegrees >= v.elevationMaximumDegrees)
        return TrackingCheckFailure{IDS_TRACKSET_ELEVATION_LIMITS_ORDER, Tab::kLimits,
                                    LimitsTab::kElevationMinimumEditId};
    // A hundred turns, as a document may give: beyond, the planner would
    // weigh a candidate for every turn in between.
    if (std::fabs(v.azimuthMinimumDegrees) > kMaxTrackingValue)
        return TrackingCheckFailure{IDS_TRACKSET_AZIMUTH_LIMITS_RANGE, Tab::kLimits, LimitsTab::kAzimuthMinimumEditId};
    // Each end is tested by itself so that the failure can name the edit holding the number. The
    // absolute value covers both signs, and a value exactly at the bound passes.
    if (std::fabs(v.azimuthMaximumDegrees) > kMaxTrackingValue)
        return TrackingCheckFailure{IDS_TRACKSET_AZIMUTH_LIMITS_RANGE, Tab::kLimits, LimitsTab::kAzimuthMaximumEditId};
    // Covers the deadbands, park position and limits only; offsets, preset values and the log are
    // not examined here.
    return std::nullopt;
}

// ---- Page ------------------------------------------------------------------------------------

ViewTrackingPP::ViewTrackingPP(ViewBase* view) : ViewPropertyPage(view)
{
    SetCaption(Text(IDS_TEXTUAL_PAGE_CAPTION));
    // The controls get their first values in here, while the page's connections for the log and
    // the centre are made after it, so those starting values raise no change.
    WhileUpdating([this] {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(MakeNameRow());
        layout->addWidget(MakeTimeOffsetRow());

        // The centre before the tabs, so that the page's lookups by id find
        // the centre's degree edits before the Limits tab's.
        CenterForm::Options options;
        options.object = false;
        options.observer = true;
        options.altitude = false;
        options.fieldKind = EditCopyTarget::Kind::ViewField;
        center_ = new CenterForm(options, this);
        layout->addWidget(center_);
        // A starting position of 0 West, 0 North until the view sets the centre, which
        // FillSettings does not touch. Each control is used only if the form has it.
        const CenterControls& center = center_->Controls();
        if (center.west)
            center.west->setChecked(true);
        if (center.north)
            center.north->setChecked(true);
        if (center.longitude)
            center.longitude->setText(QStringLiteral("0"));
        if (center.latitude)
            center.latitude->setText(QStringLiteral("0"));

        tabs_ = new PageTabs(this);
        SetControlId(tabs_, kTabControlId);
        // Lets the tab bar take the focus by click as well as by Tab, which the arrow keys need in
        // order to choose a tab.
        tabs_->tabBar()->setFocusPolicy(Qt::StrongFocus);
        // The order must match the Tab enum: the typed accessors cast by index, and the same index
        // selects the page in SelectTab. The list does not own the tabs; their Qt parent deletes
        // them.
        tabList_ = {new ViewTrackingPPConfigure(tabs_), new ViewTrackingPPLimits(tabs_), new ViewTrackingPPPark(tabs_),
                    new ViewTrackingPPPreset(tabs_), new ViewTrackingPPAdvanced(tabs_)};
        // BuildControls is virtual, so it is called here on the finished object and not from the
        // base constructor. The tab is marked as created only once its controls exist.
        for (TrackingValueTab* tab : tabList_) {
            tab->BuildControls();
            tabs_->addTab(tab, tab->GetTabTitle());
            tab->SetWindowCreated(true);
        }
        layout->addWidget(tabs_);

        // The rotor log.
        auto* logRow = new QHBoxLayout;
        logToFile_ = new QCheckBox(Text(IDS_TRACKSET_LOG_TO), this);
        SetControlId(logToFile_, kLogToFileCheckId);
        logFileName_ = new QLineEdit(this);
        SetControlId(logFileName_, kLogFileNameEditId);
        // The file name has no label of its own, so screen readers get the check box's text for
        // it.
        logFileName_->setAccessibleName(AccessibleText(IDS_TRACKSET_LOG_TO));
        logRow->addWidget(logToFile_);
        logRow->addWidget(logFileName_, 1);
        layout->addLayout(logRow);
        auto* commanded = new QGroupBox(Text(IDS_TRACKSET_COMMANDED_POSITIONS), this);
        auto* commandedLayout = new QVBoxLayout(commanded);
        logWithoutOffsets_ = new QCheckBox(Text(IDS_TRACKSET_LOG_WITHOUT_OFFSETS), commanded);
        SetControlId(logWithoutOffsets_, kLogWithoutOffsetsCheckId);
        reportWithoutOffsets_ = new QCheckBox(Text(IDS_TRACKSET_REPORT_WITHOUT_OFFSETS), commanded);
        SetControlId(reportWithoutOffsets_, kReportWithoutOffsetsCheckId);
        commandedLayout->addWidget(logWithoutOffsets_);
        commandedLayout->addWidget(reportWithoutOffsets_);
        layout->addWidget(commanded);

        QWidget* fontRow = MakeFontRow();
        layout->addWidget(fontRow);
        // The size is the view's own: shown, not edited.
        if (auto* size = Control<QLineEdit>(ViewFont::kSizeEditId)) {
            // The font row comes ready made, so the spin is inserted directly after the size edit.
            // If the row's layout is not a box layout, the spin stays a child of the row without a
            // place in it.
            auto* sizeSpin = new SpinButtons(size, -5, 10, 1, 1, fontRow);
            SetControlId(sizeSpin, control_id::kFontSizeSpin);
            if (auto* rowLayout = qobject_cast<QBoxLayout*>(fontRow->layout()))
                rowLayout->insertWidget(rowLayout->indexOf(size) + 1, sizeSpin);
            size->setEnabled(false);
            sizeSpin->setEnabled(false);
            // Disabling an edit does not grey its label, so the label is found by its buddy and
            // disabled as well.
            for (QLabel* label : fontRow->findChildren<QLabel*>())
                if (label->buddy() == size)
                    label->setEnabled(false);
        }

        // The symbol sizes mean nothing in this view: shown disabled.
        auto* symbols = new QGroupBox(Text(IDS_TRACKSET_SYMBOL_SIZE_OFFSETS), this);
        SetControlId(symbols, kSymbolSizesGroupId);
        auto* symbolLayout = new QGridLayout(symbols);
        // Per row: the label's text, then the control ids of the label, the edit and the spin.
        const struct {
            int labelId, labelControl, editId, spinId;
        } symbolRows[] = {{IDS_GLOBE_SATELLITES, kSatelliteSizeLabelId, control_id::kSatelliteSymbolSize,
                           control_id::kSatelliteSymbolSizeSpin},
                          {IDS_GLOBE_OBSERVERS, kObserverSizeLabelId, control_id::kObserverSymbolSize,
                           control_id::kObserverSymbolSizeSpin}};
        for (const auto& row : symbolRows) {
            auto* label = new QLabel(Text(row.labelId), symbols);
            SetControlId(label, row.labelControl);
            auto* edit = new QLineEdit(QStringLiteral("0"), symbols);
            SetControlId(edit, row.editId);
            auto* spin = new SpinButtons(edit, -5, 5, 1, 1, symbols);
            SetControlId(spin, row.spinId);
            label->setBuddy(edit);
            // Kept in a variable for the same reason as in AddField: adding the label changes
            // rowCount.
            const int line = symbolLayout->rowCount();
            symbolLayout->addWidget(label, line, 0);
            symbolLayout->addWidget(edit, line, 1);
            symbolLayout->addWidget(spin, line, 2);
            connect(edit, &QLineEdit::textChanged, this, &ViewTrackingPP::OnControlChanged);
        }
        // Disabling the group disables everything inside it. FillSettings and ReadSettings leave
        // these fields alone.
        symbols->setEnabled(false);
        layout->addWidget(symbols);
        // Takes up the spare height, so the rows stay together at the top.
        layout->addStretch(1);
    });

    for (QCheckBox* check : {logToFile_, logWithoutOffsets_, reportWithoutOffsets_})
        connect(check, &QCheckBox::toggled, this, &ViewTrackingPP::OnControlChanged);
    connect(logFileName_, &QLineEdit::textChanged, this, &ViewTrackingPP::OnControlChanged);
    connect(center_, &CenterForm::changed, this, &ViewTrackingPP::OnControlChanged);
    // A typed longitude or latitude centres on the position.
    center_->ChoosePositionOnEdit([this] { return IsUpdating(); });
}

// Entry point of the link for changes made inside the tabs; it joins them to the same handler that
// the page's own controls use.
void ViewTrackingPP::ControlChanged()
{
    OnControlChanged();
}

// An index outside the tabs leaves the current tab as it is.
void ViewTrackingPP::SelectTab(int index)
{
    if (index >= 0 && index < tabs_->count())
        tabs_->setCurrentIndex(index);
}

// The lower bound is tested before the cast, so a negative index cannot turn into a huge size_t.
// Any index outside the list gives null.
TrackingValueTab* ViewTrackingPP::TabDialog(int index) const
{
    return index >= 0 && index < static_cast<int>(tabList_.size()) ? tabList_[static_cast<size_t>(index)] : nullptr;
}

// The static cast is unchecked and, like those of the four accessors below, holds only while
// tabList_ follows the enum's order.
ViewTrackingPPConfigure* ViewTrackingPP::Configure() const
{
    return static_cast<ViewTrackingPPConfigure*>(TabDialog(kConfigure));
}
ViewTrackingPPLimits* ViewTrackingPP::Limits() const
{
    return static_cast<ViewTrackingPPLimits*>(TabDialog(kLimits));
}
ViewTrackingPPPark* ViewTrackingPP::Park() const
{
    return static_cast<ViewTrackingPPPark*>(TabDialog(kPark));
}
ViewTrackingPPPreset* ViewTrackingPP::Preset() const
{
    return static_cast<ViewTrackingPPPreset*>(TabDialog(kPreset));
}
ViewTrackingPPAdvanced* ViewTrackingPP::Advanced() const
{
    return static_cast<ViewTrackingPPAdvanced*>(TabDialog(kAdvanced));
}

// Every setter here may emit a change signal. The flags are integers and only 1 counts as on: a
// stored 2 shows as unchecked and is read back as 0.
void ViewTrackingPP::FillSettings(const TrackingSettings& s)
{
    Configure()->SetAzimuthOffset(s.azimuthOffsetDegrees);
    Configure()->SetElevationOffset(s.elevationOffsetDegrees);
    Configure()->SetAzimuthDeadband(s.azimuthDeadbandDegrees);
    Configure()->SetElevationDeadband(s.elevationDeadbandDegrees);
    Limits()->SetAzimuthMinimum(s.azimuthMinimumDegrees);
    Limits()->SetAzimuthMaximum(s.azimuthMaximumDegrees);
    Limits()->SetElevationMinimum(s.elevationMinimumDegrees);
    Limits()->SetElevationMaximum(s.elevationMaximumDegrees);
    Park()->SetParkAzimuth(s.parkAzimuthDegrees);
    Park()->SetParkElevation(s.parkElevationDegrees);
    Park()->SetChecked(ViewTrackingPPPark::kWhenNotTrackingCheckId, s.parkWhenNotTracking == 1);
    Park()->SetChecked(ViewTrackingPPPark::kWhenExitingCheckId, s.parkWhenExiting == 1);
    Preset()->SetPresetElevation(s.presetElevationDegrees);
    Preset()->SetPresetMinutes(s.presetMinutes);
    Preset()->SetChecked(ViewTrackingPPPreset::kPresetCheckId, s.preset == 1);
    Advanced()->SetClockwiseOffset(s.azimuthOffsetClockwiseDegrees);
    Advanced()->SetCounterClockwiseOffset(s.azimuthOffsetCounterClockwiseDegrees);
    Advanced()->SetAscendingOffset(s.elevationOffsetAscendingDegrees);
    Advanced()->SetDescendingOffset(s.elevationOffsetDescendingDegrees);
    // A refill returns to the first tab, whichever tab the user had open.
    SelectTab(kConfigure);
    logToFile_->setChecked(s.logToFile == 1);
    logWithoutOffsets_->setChecked(s.logWithoutOffsets == 1);
    reportWithoutOffsets_->setChecked(s.reportWithoutOffsets == 1);
    logFileName_->setText(QString::fromStdString(s.logFileName));
}

// Takes the settings by value and overwrites just the fields with a control, so the caller's other
// fields survive. Text that holds no number arrives as 0.
TrackingSettings ViewTrackingPP::ReadSettings(TrackingSettings s) const
{
    // A missing check box counts as off, since Check returns null for an unknown id.
    const auto checked = [](const QCheckBox* check) { return check && check->isChecked() ? 1 : 0; };
    using ConfigureTab = ViewTrackingPPConfigure;
    using LimitsTab = ViewTrackingPPLimits;
    using ParkTab = ViewTrackingPPPark;
    using PresetTab = ViewTrackingPPPreset;
    using AdvancedTab = ViewTrackingPPAdvanced;
    s.azimuthOffsetDegrees = Configure()->Value(ConfigureTab::kAzimuthOffsetEditId);
    s.elevationOffsetDegrees = Configure()->Value(ConfigureTab::kElevationOffsetEditId);
    s.azimuthDeadbandDegrees = Configure()->Value(ConfigureTab::kAzimuthDeadbandEditId);
    s.elevationDeadbandDegrees = Configure()->Value(ConfigureTab::kElevationDeadbandEditId);
    s.azimuthMinimumDegrees = Limits()->Value(LimitsTab::kAzimuthMinimumEditId);
    s.azimuthMaximumDegrees = Limits()->Value(LimitsTab::kAzimuthMaximumEditId);
    s.elevationMinimumDegrees = Limits()->Value(LimitsTab::kElevationMinimumEditId);
    s.elevationMaximumDegrees = Limits()->Value(LimitsTab::kElevationMaximumEditId);
    s.parkAzimuthDegrees = Park()->Value(ParkTab::kAzimuthEditId);
    s.parkElevationDegrees = Park()->Value(ParkTab::kElevationEditId);
    s.parkWhenNotTracking = checked(Park()->Check(ParkTab::kWhenNotTrackingCheckId));
    s.parkWhenExiting = checked(Park()->Check(ParkTab::kWhenExitingCheckId));
    s.presetElevationDegrees = Preset()->Value(PresetTab::kElevationEditId);
    s.presetMinutes = Preset()->Value(PresetTab::kMinutesEditId);
    s.preset = checked(Preset()->Check(PresetTab::kPresetCheckId));
    s.azimuthOffsetClockwiseDegrees = Advanced()->Value(AdvancedTab::kClockwiseEditId);
    s.azimuthOffsetCounterClockwiseDegrees = Advanced()->Value(AdvancedTab::kCounterClockwiseEditId);
    s.elevationOffsetAscendingDegrees = Advanced()->Value(AdvancedTab::kAscendingEditId);
    s.elevationOffsetDescendingDegrees = Advanced()->Value(AdvancedTab::kDescendingEditId);
    s.logToFile = checked(logToFile_);
    s.logWithoutOffsets = checked(logWithoutOffsets_);
    s.reportWithoutOffsets = checked(reportWithoutOffsets_);
    s.logFileName = logFileName_->text().toStdString();
    return s;
}

// Default settings are enough as a base, because ReadSettings overwrites each field that the
// checks look at. The log folder is tested only after the values pass, so the user gets one
// message at a time.
bool ViewTrackingPP::CheckEnteredValues()
{
    const std::optional<TrackingCheckFailure> failure = CheckTrackingSettings(ReadSettings({}));
    if (!failure)
        return CheckLogFolder();
    const QString text = Text(failure->messageId);
    // The message box blocks until it is closed; the tab and focus are set afterwards so that the
    // user lands in the field. The tab comes first because an edit on a hidden tab cannot take the
    // focus at once.
    ShowRefusal(text);
    SelectTab(failure->tab);
    if (QLineEdit* edit = TabDialog(failure->tab)->Edit(failure->editId)) {
        edit->selectAll();
        edit->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

// With a sink set no box opens, and the call returns as soon as the sink does.
void ViewTrackingPP::ShowRefusal(const QString& text)
{
    if (MessageSink())
        MessageSink()(this, text);
    else
        QMessageBox::critical(this, Caption(), text);
}

// Zero from CheckRotorLogFolder means the folder will do; other results are treated as errno
// values and turned into text by the generic category.
bool ViewTrackingPP::CheckLogFolder()
{
    // Lines that cannot be written would be lost without a word: a folder
    // they cannot go to is refused while logging is asked for.
    if (!logToFile_->isChecked())
        return true;
    const std::string setting = logFileName_->text().toStdString();
    const int error = CheckRotorLogFolder(setting);
    if (error == 0)
        return true;
    // The folder and error texts are temporaries passed as raw pointers. They live until the end
    // of this full expression, so the formatting has to stay inside it.
    ShowRefusal(QString::fromStdString(FormatStringId(IDS_TRACKING_LOG_FOLDER_UNWRITABLE,
                                                      RotorLogFolder(setting).c_str(),
                                                      std::error_code(error, std::generic_category()).message().c_str())));
    // The file name lies outside the tabs, so no tab has to be selected first.
    logFileName_->selectAll();
    logFileName_->setFocus(Qt::OtherFocusReason);
    return false;
}

// Affects all pages at once and stays in force until replaced; an empty function brings the box
// back.
void ViewTrackingPP::SetMessageSink(std::function<void(QWidget* page, const QString& text)> sink)
{
    MessageSink() = std::move(sink);
}
