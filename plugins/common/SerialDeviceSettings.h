#pragma once
// Which device a port number stands for, with the settings that point a
// number at another device: "SerialPorts/COM<N>" (organisation "Corvane
// Technology Limited", application "Skyvane"; the user's value first, then
// the system's) = an absolute device path, for instance a /dev/serial/by-id
// link. A value that is empty or not absolute is ignored. The port scan
// (SerialPortSettings.h) records there the number it gives each device
// found, in the user's settings. Qt Core behind a plain header, so the host
// names a plug-in's port as its settings list it. Any thread (each call
// reads the settings anew).

#include "plugins/common/SerialDevices.h"

inline constexpr char kSerialPortsGroup[] = "SerialPorts";

// The device of COM<number>: the setting when there is one, else the table's
// default; no path for numbers outside 1-12.
SerialDevice SerialDeviceForPort(int number);

// The setting of every number (index 1-12), "" where there is none.
SerialPortTable ReadSerialPortTable();

// Records SerialPorts/COM<number> = path for each, in the user's settings.
void RecordSerialPorts(const std::vector<SerialPortAssignment>& assigned);
