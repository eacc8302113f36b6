#include "plugins/common/SerialDeviceSettings.h"

#include "plugins/common/Catalogue.h"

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
