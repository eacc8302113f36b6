#pragma once
// Which device a port number stands for, with the settings that point a
// number at another device: "SerialPorts/COM<N>" (organisation "Corvane
// Technology Limited", application "Skyvane"; the user's value first, then
// the system's) = an absolute device path, for instance a /dev/serial/by-id
// link. A value that is empty or not absolute is ignored. The port scan
// (ScanSerialPorts) records there the number it gives each device found, in
// the user's settings. Qt Core behind a plain header, so the host names a
// plug-in's port as its settings list it. Any thread (each call reads the
// settings anew).

#include "plugins/common/SerialDevices.h"

inline constexpr char kSerialPortsGroup[] = "SerialPorts";

// The device of COM<number>: the setting when there is one, else the table's
// default; no path for numbers outside 1-12.
SerialDevice SerialDeviceForPort(int number);

// The setting of every number (index 1-12), "" where there is none.
SerialPortTable ReadSerialPortTable();

// What a port list offers: the numbers whose device is present, then the
// others, each in number order with its device.
struct SerialPortListing {
    std::vector<SerialDevice> present;
    std::vector<SerialDevice> absent;
};

// The listing from the settings as they stand, without looking for devices:
// every number counts as absent.
SerialPortListing UnscannedSerialPorts();

// Looks for the serial devices present (ScanSerialDevices), records a number
// for each one that has none (AssignSerialPorts) in the user's settings, and
// lists the ports. Touches folders and the settings file: never on the
// user-interface thread.
SerialPortListing ScanSerialPorts();
