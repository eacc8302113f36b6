#pragma once
// Which device a serial port number stands for, and which ports exist.
//
// Port numbers are the "COM<N>" numbers the plug-ins store (1-12). One table
// turns them into device paths: COM1-4 are /dev/ttyS0-3, COM5-8 /dev/ttyUSB0-3
// and COM9-12 /dev/ttyACM0-3. The settings may point any entry elsewhere
// (SerialPortSettings.h), and the scan below gives every serial device
// present a number of its own there; this file is the Qt-free part. Nothing
// here opens a device, so listing never disturbs a port that another program
// uses. Safe from any thread.

#include "model/core/Numbers.h"

#include <sys/types.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

inline constexpr int kSerialPortCount = 12;
inline constexpr char kSysfsTtyFolder[] = "/sys/class/tty";
// The kernel's table of terminal drivers: name, node, major, minors, type.
inline constexpr char kTtyDriversFile[] = "/proc/tty/drivers";
// The environment variable naming a folder that stands for /dev (tests, and
// trying the program with links standing for devices).
inline constexpr char kSerialDeviceRootVariable[] = "SKYVANE_SERIAL_DEVICE_ROOT";

// "/dev", or the absolute folder the environment names instead.
inline std::string SerialDeviceRoot()
{
    const char* root = std::getenv(kSerialDeviceRootVariable);
    std::string folder = root && root[0] == '/' ? root : "/dev";
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

// A port number and its device path ("" when the number has none).
struct SerialDevice {
    int number = -1;
    std::string path;

    // What failure texts name: the path, or "COM<N>" when there is none.
    std::string DisplayName() const;
};

// The table's path for `number` in the device folder `root`, or "" outside
// 1-12.
inline std::string DefaultSerialDevicePath(int number, const std::string& root = SerialDeviceRoot())
{
    if (number < 1 || number > kSerialPortCount)
        return {};
    static constexpr const char* kFamilies[] = {"ttyS", "ttyUSB", "ttyACM"};
    return StrFormat("%s/%s%d", root.c_str(), kFamilies[(number - 1) / 4], (number - 1) % 4);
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

// 0 when `path` (links followed) is a serial line's terminal: a character
// device of a driver that `ttyDrivers` lists as "serial" or "pty:slave" (a
// simulator's pseudo-terminal). A console, /dev/tty or any other device or
// file gives ENOTTY, a path that cannot be looked at its errno. When the
// driver table cannot be read, any character device passes. Looks at the
// node only: nothing is opened, so a file or a device of another kind is
// never touched (opening some devices does something). `device` receives the
// node's device number, for the caller to check what it then opens.
int SerialTerminalCheck(const std::string& path, dev_t* device = nullptr,
                        const std::string& ttyDrivers = kTtyDriversFile);

// Ports 1-12 whose device (from `devicePathOf`) is present, in number order.
std::vector<SerialDevice> ListSerialPorts(const std::function<std::string(int)>& devicePathOf,
                                          const std::string& sysfsTtyFolder = kSysfsTtyFolder);

// A serial device the scan found: its node ("/dev/ttyUSB4") and the link
// under serial/by-id that names the same device ("" when it has none).
struct FoundSerialDevice {
    std::string node;
    std::string byId;

    // The name a number keeps it by: the by-id link, which follows the
    // adapter whatever node a replug gives it, else the node.
    const std::string& StableName() const { return byId.empty() ? node : byId; }
};

// The serial devices present in `root`: the nodes ttyS<n> (with a UART fitted,
// as SerialDevicePresent), ttyUSB<n>, ttyACM<n> and ttyAMA<n>, and every
// device a link in `<root>/serial/by-id` leads to (whatever its node is
// called). Nodes in family and number order, then devices known only by a
// link in link-name order. Reads folder entries and links only.
std::vector<FoundSerialDevice> ScanSerialDevices(const std::string& root = SerialDeviceRoot(),
                                                 const std::string& sysfsTtyFolder = kSysfsTtyFolder);

// The settings' path of each number (index 1-12; "" when the number has
// none), as SerialPorts/COM<N> holds them.
using SerialPortTable = std::array<std::string, kSerialPortCount + 1>;

// A number given to a device: SerialPorts/COM<number> = path.
struct SerialPortAssignment {
    int number = -1;
    std::string path;
};

// What the settings must record so that every device `found` has a number
// of its own that keeps finding it:
// - a device that a number already reaches (its setting, or the table's
//   path of a number without a setting, names the device or a link to it)
//   keeps the lowest such number; one reached through the table only is
//   recorded there by its stable name, so a replug that renames its node
//   does not move it;
// - any other device takes the lowest free number (one without a setting
//   whose table path is no device present).
// A number with a setting is never given to another device, also while its
// device is unplugged: a document saved with that number must not drive
// another device when its own comes back. A device with no number free
// stays without one and is added to `unnumbered` (its stable name), for the
// port list to say so.
std::vector<SerialPortAssignment> AssignSerialPorts(const std::vector<FoundSerialDevice>& found,
                                                    const SerialPortTable& configured,
                                                    const std::string& root = SerialDeviceRoot(),
                                                    std::vector<std::string>* unnumbered = nullptr);
