/*
 * Builds the settings page and translates between its controls and plain numbers. The constructor
 * creates the controls, fills the port lists and connects the change signals last, so building the
 * page does not itself count as a change. Setters for the radio groups go through CheckButton and
 * those for the numbers through ShowNumber; both can represent values outside the normal choices.
 * The getters read the controls directly, so the page keeps no second copy of the settings that
 * could drift from what is shown.
 */
#include "plugins/m2rc2800prk/Rc2800PrkProperties.h"

#include "plugins/common/SerialMessages.h"
#include "plugins/common/SerialPortSettings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The buddy receives the keyboard focus when the user presses the letter marked with & in the
// text.
QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

// The range binds typing and stepping; ShowNumber may widen it later for a stored value.
QSpinBox* NumberEdit(const char* name, int maximum, QWidget* parent)
{
    auto* edit = new QSpinBox(parent);
    edit->setObjectName(name);
    edit->setRange(0, maximum);
    edit->setSingleStep(1);
    edit->setValue(0);
    return edit;
}

// A stored value outside the spin's range is shown whole, so applying the
// page keeps it.
void ShowNumber(QSpinBox* edit, int value)
{
    if (edit->value() == value)
        return;
    // The bounds must move before setValue, which would otherwise clamp. With a range of 0 to 600,
    // a value of 700 first raises the maximum to 700 and is then shown as 700. The wider range
    // stays for the life of the control.
    if (value < edit->minimum())
        edit->setMinimum(value);
    if (value > edit->maximum())
        edit->setMaximum(value);
    edit->setValue(value);
}

void CheckButton(QButtonGroup* group, int id)
{
    // checkedId is -1 while nothing is checked, so asking for -1 in that state also ends here.
    if (group->checkedId() == id)
        return;
    if (QAbstractButton* button = group->button(id)) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = group->checkedButton()) {
        // Outside the choices: none checked.
        group->setExclusive(false);
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted just
        // for this call.
        checked->setChecked(false);
        group->setExclusive(true);
    }
}

} // namespace

// The controls and button groups get Qt parents, which delete them; the member pointers are plain
// references that stay valid as long as the page.
Rc2800PrkProperties::Rc2800PrkProperties(QWidget* notify) : RotorPropertiesWidget(notify)
{
    auto* ports = new QGroupBox(tr("Serial ports:"), this);
    azimuthPort_ = new QComboBox(ports);
    azimuthPort_->setObjectName(kAzimuthPortList);
    elevationPort_ = new QComboBox(ports);
    elevationPort_->setObjectName(kElevationPortList);
    auto* portForm = new QFormLayout(ports);
    portForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    portForm->addRow(BuddyLabel(tr("&Azimuth:"), azimuthPort_, ports), azimuthPort_);
    portForm->addRow(BuddyLabel(tr("&Elevation:"), elevationPort_, ports), elevationPort_);

    auto* calibration = new QGroupBox(tr("Auto-calibrate:"), this);
    schedule_ = new QButtonGroup(this);
    auto* scheduleRow = new QHBoxLayout();
    // Names and texts are matched by index, so both arrays must keep the same order.
    const char* names[] = {kScheduleNever, kScheduleEveryPass, kScheduleEveryDay, kScheduleEveryWeek};
    const QString texts[] = {tr("&Never"), tr("&pass"), tr("&day"), tr("&week")};
    QRadioButton* first = nullptr;
    for (int i = 0; i < 4; ++i) {
        auto* button = new QRadioButton(texts[i], calibration);
        button->setObjectName(names[i]);
        // The index becomes the button's id, which is the number SetSchedule takes and Schedule
        // returns: 0 for never up to 3 for week. Reordering the buttons would change the meaning
        // of stored settings.
        schedule_->addButton(button, i);
        first = first ? first : button;
    }
    // The label needs the first button as its buddy, so it is made after the loop, yet it enters
    // the row before the buttons to stand on their left.
    scheduleRow->addWidget(BuddyLabel(tr("Every:"), first, calibration));
    for (QAbstractButton* button : schedule_->buttons())
        scheduleRow->addWidget(button);
    scheduleRow->addStretch(1);
    startPass_ = NumberEdit(kStartPassEdit, 600, calibration);
    startPass_->setAccelerated(true); // steps of 10 once the button is held
    elevation_ = NumberEdit(kElevationEdit, 60, calibration);
    auto* numbers = new QGridLayout();
    numbers->addWidget(BuddyLabel(tr("when &time remaining until start of pass exceeds (seconds):"), startPass_,
                                  calibration),
                       0, 0);
    numbers->addWidget(startPass_, 0, 1);
    numbers->addWidget(
        BuddyLabel(tr("and when maximum e&levation of pass exceeds (degrees):"), elevation_, calibration), 1, 0);
    numbers->addWidget(elevation_, 1, 1);
    // The empty third column takes the spare width, keeping the number fields next to their
    // labels.
    numbers->setColumnStretch(2, 1);
    auto* calibrationLayout = new QVBoxLayout(calibration);
    calibrationLayout->addLayout(scheduleRow);
    calibrationLayout->addLayout(numbers);

    center_ = new QButtonGroup(this);
    auto* north = new QRadioButton(tr("N&orth"), this);
    north->setObjectName(kCenterNorth);
    auto* south = new QRadioButton(tr("&South"), this);
    south->setObjectName(kCenterSouth);
    // The ids equal the values used for the azimuth center, 0 for north and 1 for south.
    center_->addButton(north, 0);
    center_->addButton(south, 1);
    auto* centerRow = new QHBoxLayout();
    centerRow->addWidget(BuddyLabel(tr("Azimuth &configuration center:"), north, this));
    centerRow->addWidget(north);
    centerRow->addWidget(south);
    centerRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ports);
    layout->addWidget(calibration);
    layout->addLayout(centerRow);
    layout->addStretch(1);

    // Both lists are filled once; the widget is remade by each Edit.
    FillComPortCombo(azimuthPort_, -1, SerialPortListTextsOfPlugin());
    FillComPortCombo(elevationPort_, -1, SerialPortListTextsOfPlugin());
    Watch(azimuthPort_);
    Watch(elevationPort_);
    // idClicked reports clicks but not setChecked, so CheckButton can change a selection without
    // flagging the page.
    connect(schedule_, &QButtonGroup::idClicked, this, [this] { NotifyChanged(); });
    connect(center_, &QButtonGroup::idClicked, this, [this] { NotifyChanged(); });
    // Any change of the numbers counts, also one the plug-in writes.
    connect(startPass_, &QSpinBox::valueChanged, this, [this] { NotifyChanged(); });
    connect(elevation_, &QSpinBox::valueChanged, this, [this] { NotifyChanged(); });
}

void Rc2800PrkProperties::SetAzimuthPort(int port) { SelectComPort(azimuthPort_, port); }

void Rc2800PrkProperties::SetElevationPort(int port) { SelectComPort(elevationPort_, port); }

void Rc2800PrkProperties::SetSchedule(std::int32_t schedule) { CheckButton(schedule_, schedule); }

void Rc2800PrkProperties::SetMaximumElevation(std::int32_t degrees) { ShowNumber(elevation_, degrees); }

void Rc2800PrkProperties::SetStartPass(std::int32_t seconds) { ShowNumber(startPass_, seconds); }

// Any nonzero value selects South, so unlike the schedule this group never ends up unchecked by
// its setter.
void Rc2800PrkProperties::SetAzimuthCenter(std::int32_t center) { CheckButton(center_, center == 0 ? 0 : 1); }

int Rc2800PrkProperties::AzimuthPort() const { return ComPortChoice(azimuthPort_); }

int Rc2800PrkProperties::ElevationPort() const { return ComPortChoice(elevationPort_); }

std::int32_t Rc2800PrkProperties::Schedule() const
{
    // No button has id 4, so passing the 4 back to SetSchedule leaves the group unchecked again
    // and the state survives a round trip.
    const int id = schedule_->checkedId();
    return id < 0 ? 4 : id;
}

std::int32_t Rc2800PrkProperties::MaximumElevation() const { return elevation_->value(); }

std::int32_t Rc2800PrkProperties::StartPass() const { return startPass_->value(); }

std::int32_t Rc2800PrkProperties::AzimuthCenter() const { return center_->checkedId() == 0 ? 0 : 1; }
