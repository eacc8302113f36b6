/*
 * Builds the settings form for a Rot2Prog rotor and moves values between its controls and plain
 * numbers. The constructor fills the lists, lays out the fields and only then connects the change
 * handling. The setters put stored values into the controls, and the getters read the current
 * choice back when the host applies the page. For resolution and baud rate the visible text is
 * display only: the number travels as item data. The updating_ flag ties SetDelay to the delay
 * handler, so a value written by code is not taken for an edit.
 */
#include "plugins/rot2prog/Rot2ProgProperties.h"

#include "plugins/common/SerialMessages.h"
#include "plugins/common/SerialPortSettings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

#include <algorithm>
#include <initializer_list>

namespace {

constexpr std::uint32_t kBaudRates[] = {600,   1200,  2400,  4800,   9600,   14400,  19200,
                                        38400, 56000, 57600, 115200, 128000, 256000};

struct ResolutionChoice {
    const char* text; // degrees per pulse
    std::uint8_t pulsesPerDegree;
};
constexpr ResolutionChoice kResolutions[] = {{"1.0", 1}, {"0.5", 2}, {"0.2", 5}, {"0.1", 10}};

// The upper limit of the delay in milliseconds, not a count of digits; SetDelay may raise it.
constexpr int kDelayDigits = 999; // three characters

// Selects the entry whose data is `value`, or the first one; only when that
// differs from the current selection.
void SelectData(QComboBox* list, unsigned value)
{
    if (list->count() == 0)
        return;
    int index = list->findData(value);
    // A value missing from the list falls back to the first entry: a stored rate of 7200 shows
    // 600, and that is what BaudRate() then returns.
    if (index < 0)
        index = 0;
    if (list->currentIndex() != index)
        list->setCurrentIndex(index);
}

// The buddy makes the "&" letter in the text a shortcut that moves the focus to the field, so the
// letters must differ between rows.
QLabel* BuddyLabel(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

Rot2ProgProperties::Rot2ProgProperties(QWidget* notify) : RotorPropertiesWidget(notify)
{
    port_ = new QComboBox(this);
    port_->setObjectName(kPortList);
    resolution_ = new QComboBox(this);
    resolution_->setObjectName(kResolutionList);
    for (const ResolutionChoice& choice : kResolutions)
        resolution_->addItem(choice.text, static_cast<unsigned>(choice.pulsesPerDegree));
    baud_ = new QComboBox(this);
    baud_->setObjectName(kBaudList);
    for (const std::uint32_t rate : kBaudRates)
        baud_->addItem(QString::number(rate), static_cast<unsigned>(rate));
    delay_ = new QSpinBox(this);
    delay_->setObjectName(kDelayEdit);
    delay_->setRange(0, kDelayDigits);
    delay_->setSingleStep(1);
    delay_->setAccelerated(true);
    delay_->setValue(0);

    auto* layout = new QFormLayout(this);
    // Fields do not stretch with the form, so the common minimum width set below decides how wide
    // they are.
    layout->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    layout->addRow(BuddyLabel(tr("Serial &port:"), port_, this), port_);
    layout->addRow(BuddyLabel(tr("&Degrees per impulse:"), resolution_, this), resolution_);
    layout->addRow(BuddyLabel(tr("&Baud rate:"), baud_, this), baud_);
    layout->addRow(BuddyLabel(tr("&Inter-command delay (ms):"), delay_, this), delay_);
    setTabOrder(port_, resolution_);
    setTabOrder(resolution_, baud_);
    setTabOrder(baud_, delay_);

    // The port list is filled once; the widget is remade by each Edit.
    FillComPortCombo(port_, -1, SerialPortListTextsOfPlugin());
    // One column of equal fields, also when the port list is empty.
    int width = 0;
    // Measured after the lists are filled, because the size hint of a combo box depends on its
    // entries.
    for (QWidget* field : std::initializer_list<QWidget*>{port_, resolution_, baud_, delay_})
        width = std::max(width, field->sizeHint().width());
    for (QWidget* field : std::initializer_list<QWidget*>{port_, resolution_, baud_, delay_})
        field->setMinimumWidth(width);

    Watch(port_);
    Watch(resolution_);
    Watch(baud_);
    // Connected after the initial setValue(0), so building the form reports nothing. valueChanged
    // is also emitted for setValue calls from code, hence the test of updating_.
    connect(delay_, &QSpinBox::valueChanged, this, [this] {
        if (!updating_)
            NotifyChanged();
    });
}

void Rot2ProgProperties::SetComPort(int port) { SelectComPort(port_, port); }

void Rot2ProgProperties::SetResolution(std::uint8_t pulsesPerDegree) { SelectData(resolution_, pulsesPerDegree); }

void Rot2ProgProperties::SetBaudRate(std::uint32_t rate) { SelectData(baud_, rate); }

void Rot2ProgProperties::SetDelay(std::uint16_t milliseconds)
{
    if (delay_->value() == milliseconds)
        return;
    // Must be set before the writes below, which emit valueChanged synchronously, and cleared
    // after them.
    updating_ = true;
    // A stored delay longer than the edit's three digits is shown whole, so
    // that applying the page does not cut it.
    if (milliseconds > delay_->maximum())
        delay_->setMaximum(milliseconds);
    // The maximum has to be raised first, or the spin box would clamp the value: 1500 would become
    // 999. The raised limit then stays for the life of the widget.
    delay_->setValue(milliseconds);
    updating_ = false;
}

int Rot2ProgProperties::ComPort() const { return ComPortChoice(port_); }

std::uint8_t Rot2ProgProperties::Resolution() const
{
    const int index = resolution_->currentIndex();
    return index < 0 ? 1 : static_cast<std::uint8_t>(resolution_->itemData(index).toUInt());
}

std::uint32_t Rot2ProgProperties::BaudRate() const
{
    const int index = baud_->currentIndex();
    return index < 0 ? 0 : baud_->itemData(index).toUInt();
}

// The cast loses nothing: the range starts at 0 and its maximum is 999 or a 16-bit value from
// SetDelay.
std::uint16_t Rot2ProgProperties::Delay() const { return static_cast<std::uint16_t>(delay_->value()); }
