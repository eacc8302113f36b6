/*
 * Builds the settings page with its one choice, the serial port, and passes port numbers in and
 * out of the list through the shared port helpers.
 */
#include "plugins/m2rc2800p/Rc2800pProperties.h"

#include "plugins/common/SerialMessages.h"
#include "plugins/common/SerialPortSettings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>

Rc2800pProperties::Rc2800pProperties(QWidget* notify) : RotorPropertiesWidget(notify)
{
    port_ = new QComboBox(this);
    port_->setObjectName(kPortList);
    auto* label = new QLabel(tr("Serial &port:"), this);
    // The buddy lets the label's mnemonic, Alt+P, move the focus to the list.
    label->setBuddy(port_);
    auto* layout = new QFormLayout(this);
    layout->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    layout->addRow(label, port_);
    // The list is filled once; the widget is remade by each Edit.
    FillComPortCombo(port_, -1, SerialPortListTextsOfPlugin());
    Watch(port_);
}

void Rc2800pProperties::SetComPort(int port) { SelectComPort(port_, port); }

int Rc2800pProperties::ComPort() const { return ComPortChoice(port_); }
