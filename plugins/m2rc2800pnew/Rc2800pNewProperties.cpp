#include "plugins/m2rc2800pnew/Rc2800pNewProperties.h"

#include "plugins/common/SerialMessages.h"
#include "plugins/common/SerialPortSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The text of a check box, wrapped to the width the page gives it (a check
// box's own text never wraps, and this one is longer than the page is
// wide). A click on it clicks the box, as one on the box's own text would;
// its mnemonic does the same through the buddy.
class CheckBoxText final : public QLabel {
public:
    CheckBoxText(const QString& text, QCheckBox* box, QWidget* parent) : QLabel(text, parent)
    {
        setWordWrap(true);
        setBuddy(box);
        box->setAccessibleName(QString(text).remove(QLatin1Char('&')));
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            if (auto* box = qobject_cast<QCheckBox*>(buddy()); box && box->isEnabled()) {
                box->setFocus(Qt::MouseFocusReason);
                box->click();
            }
        QLabel::mouseReleaseEvent(event);
    }
};

} // namespace

Rc2800pNewProperties::Rc2800pNewProperties(QWidget* notify) : RotorPropertiesWidget(notify)
{
    port_ = new QComboBox(this);
    port_->setObjectName(kPortList);
    auto* portLabel = new QLabel(tr("Se&rial port:"), this);
    portLabel->setBuddy(port_);

    auto* group = new QGroupBox(tr("Auto-calibrate:"), this);
    schedule_ = new QButtonGroup(this);
    auto* groupLayout = new QVBoxLayout(group);
    const char* names[] = {kScheduleNever, kScheduleEveryPass, kScheduleEveryDay, kScheduleEveryWeek};
    const QString texts[] = {tr("&Never"), tr("Every &pass"), tr("Every &day"), tr("Every &week")};
    for (int i = 0; i < 4; ++i) {
        auto* button = new QRadioButton(texts[i], group);
        button->setObjectName(names[i]);
        schedule_->addButton(button, i);
        groupLayout->addWidget(button);
    }
    elevation_ = new QSpinBox(group);
    elevation_->setObjectName(kElevationEdit);
    elevation_->setRange(0, 60);
    elevation_->setSingleStep(1);
    elevation_->setValue(0);
    auto* elevationLabel = new QLabel(tr("when maximum &elevation of pass exceeds (degrees):"), group);
    elevationLabel->setBuddy(elevation_);
    // The widest line of the page: it wraps rather than widen the page
    // past the settings frame where the font runs wider.
    elevationLabel->setWordWrap(true);
    auto* elevationRow = new QHBoxLayout();
    elevationRow->addWidget(elevationLabel);
    elevationRow->addWidget(elevation_);
    elevationRow->addStretch(1);
    groupLayout->addLayout(elevationRow);

    stuck_ = new QCheckBox(this);
    stuck_->setObjectName(kStuckCheck);
    auto* stuckRow = new QHBoxLayout();
    stuckRow->addWidget(stuck_, 0, Qt::AlignTop);
    stuckRow->addWidget(
        new CheckBoxText(tr("&Stop unit if reports indicate motor running with no change in position."), stuck_, this),
        1);

    auto* form = new QFormLayout();
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(portLabel, port_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(group);
    layout->addLayout(stuckRow);
    layout->addStretch(1);

    FillComPortCombo(port_, -1, SerialPortListTextsOfPlugin());
    Watch(port_);
    connect(schedule_, &QButtonGroup::idClicked, this, [this] { NotifyChanged(); });
    connect(stuck_, &QCheckBox::clicked, this, [this] { NotifyChanged(); });
    // Any change of the edit counts, also one the plug-in writes.
    connect(elevation_, &QSpinBox::valueChanged, this, [this] { NotifyChanged(); });
}

void Rc2800pNewProperties::SetComPort(int port) { SelectComPort(port_, port); }

void Rc2800pNewProperties::SetSchedule(std::int32_t schedule)
{
    if (Schedule() == schedule)
        return;
    if (QAbstractButton* button = schedule_->button(schedule)) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = schedule_->checkedButton()) {
        // Outside the four: none checked.
        schedule_->setExclusive(false);
        checked->setChecked(false);
        schedule_->setExclusive(true);
    }
}

void Rc2800pNewProperties::SetMaximumElevation(std::int32_t degrees)
{
    if (elevation_->value() == degrees)
        return;
    // A stored value outside the spin's range is shown whole, so applying
    // the page keeps it.
    if (degrees < elevation_->minimum())
        elevation_->setMinimum(degrees);
    if (degrees > elevation_->maximum())
        elevation_->setMaximum(degrees);
    elevation_->setValue(degrees);
}

void Rc2800pNewProperties::SetCheckStuck(bool on)
{
    if (stuck_->isChecked() != on)
        stuck_->setChecked(on);
}

int Rc2800pNewProperties::ComPort() const { return ComPortChoice(port_); }

std::int32_t Rc2800pNewProperties::Schedule() const
{
    const int id = schedule_->checkedId();
    return id < 0 ? 4 : id;
}

std::int32_t Rc2800pNewProperties::MaximumElevation() const { return elevation_->value(); }

bool Rc2800pNewProperties::CheckStuck() const { return stuck_->isChecked(); }
