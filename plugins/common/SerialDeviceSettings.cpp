/*
 * Keeps the device path of each COM number in QSettings, under one key per number.
 * SerialDeviceForPort falls back to the default path when there is no usable setting, while
 * ReadSerialPortTable leaves such entries empty, which AssignSerialPorts relies on to tell free
 * numbers from recorded ones. RecordSerialPorts writes the keys that both of them read.
 */
#include "plugins/common/SerialDeviceSettings.h"

#include "plugins/common/Catalogue.h"
#include "model/core/NulText.h"

#include <QSettings>
#include <QString>

namespace {

QString PortKey(int number) { return QString("%1/COM%2").arg(kSerialPortsGroup).arg(number); }

// A relative path would depend on the program's working folder.
std::string SettingPath(const QSettings& settings, int number)
{
    const QString chosen = settings.value(PortKey(number)).toString().trimmed();
    return chosen.startsWith('/') ? WithNulShown(chosen.toStdString()) : std::string();
}

} // namespace

SerialDevice SerialDeviceForPort(int number)
{
    SerialDevice device{number, {}};
    // A number out of range comes back with an empty path and without a look at the settings.
    if (number < 1 || number > kSerialPortCount)
        return device;
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kCatalogueOrganisation,
                             kCatalogueApplication);
    device.path = SettingPath(settings, number);
    if (device.path.empty())
        device.path = DefaultSerialDevicePath(number);
    return device;
}

SerialPortTable ReadSerialPortTable()
{
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kCatalogueOrganisation,
                             kCatalogueApplication);
    SerialPortTable table;
    for (int number = 1; number <= kSerialPortCount; ++number)
        table[number] = SettingPath(settings, number);
    return table;
}

void RecordSerialPorts(const std::vector<SerialPortAssignment>& assigned)
{
    if (assigned.empty())
        return;
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kCatalogueOrganisation, kCatalogueApplication);
    for (const SerialPortAssignment& port : assigned)
        settings.setValue(PortKey(port.number), QString::fromStdString(port.path));
    // Writes the values out now, so that other processes can read them without waiting for a later
    // flush.
    settings.sync();
}
