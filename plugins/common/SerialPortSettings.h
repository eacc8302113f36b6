#pragma once
// The Qt side of the serial port table: the settings that point a port
// number at another device, and the port list of a settings widget.
//
// Settings (organisation "Corvane Technology Limited", application
// "Skyvane"; the user's value first, then the system's): "SerialPorts/COM<N>"
// = an absolute device path, for instance a /dev/serial/by-id link. A value
// that is empty or not absolute is ignored. User-interface thread.

#include "plugins/common/SerialDeviceSettings.h"

#include <QComboBox>
#include <QTimer>

#include <string>
#include <vector>

// The timer by which a port list waits for its look for devices.
inline constexpr char kComPortScanWaitName[] = "serialPortScanWait";

// What a port list offers: the numbers whose device is present, then the
// others, each in number order with its device.
struct SerialPortListing {
    std::vector<SerialDevice> present;
    std::vector<SerialDevice> absent;
    // Devices present that have no number, all twelve being kept for others
    // (their stable names).
    std::vector<std::string> unnumbered;
};

// What the list says of devices without a number, from the plug-in's own
// string table (SerialPortListTextsOfPlugin in SerialMessages.h): `one`
// names the device (%s), `several` counts them (%d); `tip` says why.
struct SerialPortListTexts {
    std::string one;
    std::string several;
    std::string tip;
};

// The listing from the settings as they stand, without looking for devices:
// every number counts as absent. Any thread.
SerialPortListing UnscannedSerialPorts();

// Looks for the serial devices present (ScanSerialDevices), records a number
// for each one that has none (AssignSerialPorts) in the user's settings, and
// lists the ports. Touches folders and the settings file: never on the
// user-interface thread.
SerialPortListing ScanSerialPorts();

// Empties `list` and lists the ports 1-12 (never opening one) as
// "COM<N> (<device>)" with N as item data and the device path as tooltip:
// the ports whose device is present first, then, after a separator, the
// others, so that a port can be chosen while its device is unplugged;
// selects `storedPort`, or the first entry when it is not listed. Devices
// present without a number are said in one entry at the end that cannot be
// chosen (`texts`), their names in its tooltip.
//
// Looking for the devices (ScanSerialPorts, which also gives each new
// device its number) runs on a thread of its own: the list first shows what
// the last look of this library found (or every number, unsorted, before
// the first), and is filled again when the look ends, keeping the port
// chosen meanwhile (a first entry taken for want of a stored port becomes
// the first present one). A list whose popup is open waits until it closes.
void FillComPortCombo(QComboBox* list, int storedPort, const SerialPortListTexts& texts);

// Shows `port` in a filled list: selects its entry, or the first one when it
// is not listed; the selection changes only when it differs.
void SelectComPort(QComboBox* list, int port);

// The item data of the selected entry, or -1 when nothing is selected.
int ComPortChoice(const QComboBox* list);

// True while `list` waits for a look for devices to end (tests, which reach
// a plug-in's lists through this header alone).
inline bool ComPortScanPending(const QComboBox* list)
{
    const auto* wait = list->findChild<QTimer*>(kComPortScanWaitName, Qt::FindDirectChildrenOnly);
    return wait && wait->isActive();
}
