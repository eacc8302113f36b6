#include "plugins/common/SerialPortSettings.h"

#include "plugins/common/Catalogue.h"

#include <QComboBox>
#include <QSettings>
#include <QString>

SerialDevice SerialDeviceForPort(int number)
{
    SerialDevice device{number, {}};
    if (number < 1 || number > kSerialPortCount)
        return device;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kCatalogueOrganisation,
                       kCatalogueApplication);
    const QString chosen =
        settings.value(QString("%1/COM%2").arg(kSerialPortsGroup).arg(number)).toString().trimmed();
    // A relative path would depend on the program's working folder.
    device.path = chosen.startsWith('/') ? chosen.toStdString() : DefaultSerialDevicePath(number);
    return device;
}

void FillComPortCombo(QComboBox* list, int storedPort)
{
    list->clear();
    const auto ports = ListSerialPorts([](int number) { return SerialDeviceForPort(number).path; });
    for (const SerialDevice& port : ports) {
        list->addItem(QString("COM%1").arg(port.number), port.number);
        list->setItemData(list->count() - 1, QString::fromStdString(port.path), Qt::ToolTipRole);
    }
    SelectComPort(list, storedPort);
}

void SelectComPort(QComboBox* list, int port)
{
    if (list->count() == 0)
        return;
    int index = list->findData(port);
    if (index < 0)
        index = 0;
    if (list->currentIndex() != index)
        list->setCurrentIndex(index);
}

int ComPortChoice(const QComboBox* list)
{
    const int index = list->currentIndex();
    if (index < 0)
        return -1;
    bool ok = false;
    const int port = list->itemData(index).toInt(&ok);
    return ok ? port : -1;
}
