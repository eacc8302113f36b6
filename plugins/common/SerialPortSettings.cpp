#include "plugins/common/SerialPortSettings.h"

#include <QComboBox>
#include <QString>

#include <algorithm>

void FillComPortCombo(QComboBox* list, int storedPort)
{
    list->clear();
    const auto present = ListSerialPorts([](int number) { return SerialDeviceForPort(number).path; });
    const auto add = [list](const SerialDevice& port) {
        list->addItem(QString::fromStdString(SerialPortLabel(port)), port.number);
        list->setItemData(list->count() - 1, QString::fromStdString(port.path), Qt::ToolTipRole);
    };
    for (const SerialDevice& port : present)
        add(port);
    bool separated = present.empty();
    for (int number = 1; number <= kSerialPortCount; ++number) {
        if (std::any_of(present.begin(), present.end(), [number](const SerialDevice& p) { return p.number == number; }))
            continue;
        if (!separated) {
            list->insertSeparator(list->count());
            separated = true;
        }
        add(SerialDeviceForPort(number));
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
