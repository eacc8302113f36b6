#pragma once
// Which device a serial port number stands for, and which ports exist.
//
// Port numbers are the "COM<N>" numbers the plug-ins store (1-12). One table
// turns them into device paths: COM1-4 are /dev/ttyS0-3, COM5-8 /dev/ttyUSB0-3
// and COM9-12 /dev/ttyACM0-3. The settings may point any entry elsewhere
// (SerialPortSettings.h); this file is the Qt-free part. Nothing here opens a
// device, so listing never disturbs a port that another program uses.
// Safe from any thread.

#include "model/core/Numbers.h"

#include <functional>
#include <string>
#include <vector>

inline constexpr int kSerialPortCount = 12;
inline constexpr char kSysfsTtyFolder[] = "/sys/class/tty";

// A port number and its device path ("" when the number has none).
struct SerialDevice {
    int number = -1;
    std::string path;

    // What failure texts name: the path, or "COM<N>" when there is none.
    std::string DisplayName() const;
};

// The table's path for `number`, or "" outside 1-12.
inline std::string DefaultSerialDevicePath(int number)
{
    if (number < 1 || number > kSerialPortCount)
        return {};
    static constexpr const char* kFamilies[] = {"/dev/ttyS", "/dev/ttyUSB", "/dev/ttyACM"};
    return StrFormat("%s%d", kFamilies[(number - 1) / 4], (number - 1) % 4);
}

// How a port is offered and named to the user: "COM5 (/dev/ttyUSB0)", or
// "COM5" when the number has no device.
inline std::string SerialPortLabel(const SerialDevice& device)
{
    return device.path.empty() ? StrFormat("COM%d", device.number)
                               : StrFormat("COM%d (%s)", device.number, device.path.c_str());
}

// True when `path` is a character device; a 16550-style port (a name ttyS<n>
// once links are resolved) also needs a UART type other than 0 ("unknown") in
// `<sysfsTtyFolder>/<name>/type`, since the kernel makes ttyS nodes for
// ports that are not fitted.
bool SerialDevicePresent(const std::string& path, const std::string& sysfsTtyFolder = kSysfsTtyFolder);

// Ports 1-12 whose device (from `devicePathOf`) is present, in number order.
std::vector<SerialDevice> ListSerialPorts(const std::function<std::string(int)>& devicePathOf,
                                          const std::string& sysfsTtyFolder = kSysfsTtyFolder);
