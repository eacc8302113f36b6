/*
 * Finds the serial devices of the machine and gives them COM numbers. ScanSerialDevices gathers
 * nodes and by-id links, and AssignSerialPorts matches such a list against the configured table
 * and returns what is to be recorded. Both compare devices by their resolved paths, so a node and
 * the links to it count as one. SerialTerminalCheck serves the opening instead: it judges a path
 * from its file status and the driver table, without opening it. Nothing is kept between calls.
 */
#include "plugins/common/SerialDevices.h"

#include "model/core/Numbers.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

namespace {

// The name of a 16550-style port ("ttyS" and digits), or "".
std::string UartName(const std::string& path)
{
    // The links are followed first, so a by-id link or other alias that leads to ttyS0 is judged
    // as "ttyS0".
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return {};
    const std::string_view full(resolved);
    const std::string_view name = full.substr(full.rfind('/') + 1);
    constexpr std::string_view kPrefix = "ttyS";
    if (name.size() <= kPrefix.size() || name.substr(0, kPrefix.size()) != kPrefix)
        return {};
    for (const char c : name.substr(kPrefix.size()))
        if (c < '0' || c > '9')
            return {};
    return std::string(name);
}

// The kernel can offer ttyS nodes with no hardware behind them. Their sysfs type reads 0, which
// counts as not fitted, as does a type file that is missing or holds no number.
bool UartFitted(const std::string& name, const std::string& sysfsTtyFolder)
{
    std::ifstream file(sysfsTtyFolder + "/" + name + "/type");
    if (!file)
        return false;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int type = 0;
    return ParseInt(text, type) && type != 0;
}

// The node families the scan lists, in this order.
constexpr std::string_view kScannedFamilies[] = {"ttyS", "ttyUSB", "ttyACM", "ttyAMA"};
constexpr char kByIdFolder[] = "/serial/by-id";

// The family index and number of a node name ("ttyUSB4": 1, 4); false for
// other names.
bool ScannedNodeName(std::string_view name, std::size_t& family, int& number)
{
    for (std::size_t i = 0; i < std::size(kScannedFamilies); ++i) {
        const std::string_view prefix = kScannedFamilies[i];
        if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix)
            continue;
        const std::string_view digits = name.substr(prefix.size());
        // The limit of six digits keeps std::stoi below from overflowing: "ttyUSB1234567" is
        // passed over rather than throwing.
        if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        family = i;
        number = std::stoi(std::string(digits));
        return true;
    }
    return false;
}

// Gives "" when the path cannot be resolved, for instance for a link whose target is gone.
// SameDevice tests for this, since two unresolved paths would otherwise compare equal.
std::string Resolved(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    closedir(dir);
    // readdir promises no order. Sorting makes a scan repeatable and lets the first link by name
    // win in ScanSerialDevices.
    std::sort(names.begin(), names.end());
    return names;
}

// True when `path` names `device` (whose node resolves to `resolvedNode`):
// the same node or link, or a link that leads to it.
bool SameDevice(const std::string& path, const FoundSerialDevice& device, const std::string& resolvedNode)
{
    if (path.empty())
        return false;
    // The text is compared before anything is resolved, so a device that vanished after the scan
    // still matches its own name.
    if (path == device.node || (!device.byId.empty() && path == device.byId))
        return true;
    const std::string resolved = Resolved(path);
    return !resolved.empty() && resolved == resolvedNode;
}

// Whether the driver table `ttyDrivers` lists the device number `device` as a
// serial line or a pseudo-terminal's device side; nullopt when it cannot be
// read. Lines: name, node, major, minors ("64" or "64-111"), type.
std::optional<bool> SerialLineDriver(dev_t device, const std::string& ttyDrivers)
{
    std::ifstream file(ttyDrivers);
    if (!file)
        return std::nullopt;
    const unsigned wantedMajor = major(device);
    const unsigned wantedMinor = minor(device);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string name, node, majorText, minors, type;
        if (!(fields >> name >> node >> majorText >> minors >> type))
            continue;
        if (type != "serial" && type != "pty:slave")
            continue;
        int driverMajor = 0;
        if (!ParseInt(majorText, driverMajor) || driverMajor < 0 || static_cast<unsigned>(driverMajor) != wantedMajor)
            continue;
        // "64-111" gives first 64 and last 111. For "64" there is no dash, so substr takes the
        // whole text and both ends become 64.
        const std::size_t dash = minors.find('-');
        int first = 0;
        int last = 0;
        if (!ParseInt(minors.substr(0, dash), first) ||
            !ParseInt(dash == std::string::npos ? minors : minors.substr(dash + 1), last))
            continue;
        if (first >= 0 && wantedMinor >= static_cast<unsigned>(first) && wantedMinor <= static_cast<unsigned>(last))
            return true;
    }
    return false;
}

} // namespace

// Returns 0 for a usable line, otherwise an errno value. The device number is stored only on
// success; SerialChannel::Open compares it with that of the opened descriptor, to notice a node
// replaced in between.
int SerialTerminalCheck(const std::string& path, dev_t* device, const std::string& ttyDrivers)
{
    if (path.empty())
        return ENOENT;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return errno;
    if (!S_ISCHR(info.st_mode))
        return ENOTTY;
    // When the driver table cannot be read, a character device passes here; SerialChannel::Open
    // still asks isatty once it is open.
    if (!SerialLineDriver(info.st_rdev, ttyDrivers).value_or(true))
        return ENOTTY;
    if (device)
        *device = info.st_rdev;
    return 0;
}

std::string SerialDevice::DisplayName() const
{
    return path.empty() ? StrFormat("COM%d", number) : path;
}

// Follows links and wants a character device. Only ttyS ports need the further sysfs test, because
// the presence of their node does not prove a port; for other names the node is enough.
bool SerialDevicePresent(const std::string& path, const std::string& sysfsTtyFolder)
{
    if (path.empty())
        return false;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const std::string uart = UartName(path);
    return uart.empty() || UartFitted(uart, sysfsTtyFolder);
}

// Numbers whose device is absent are left out, so a position in the result is not a port number:
// with only COM2 and COM5 present, the entries hold 2 and 5.
std::vector<SerialDevice> ListSerialPorts(const std::function<std::string(int)>& devicePathOf,
                                          const std::string& sysfsTtyFolder)
{
    std::vector<SerialDevice> ports;
    for (int number = 1; number <= kSerialPortCount; ++number) {
        std::string path = devicePathOf(number);
        if (SerialDevicePresent(path, sysfsTtyFolder))
            ports.push_back({number, std::move(path)});
    }
    return ports;
}

// The links are read first so that each node found afterwards can be paired with its stable name.
// Nodes come out by family and number, followed by devices reached only through a link.
std::vector<FoundSerialDevice> ScanSerialDevices(const std::string& root, const std::string& sysfsTtyFolder)
{
    // The by-id links by the device they resolve to (the first link by name
    // when several lead to one device).
    std::map<std::string, std::string> byIdOf;
    std::vector<std::pair<std::string, std::string>> links; // link, resolved
    const std::string byIdFolder = root + kByIdFolder;
    for (const std::string& name : FolderEntries(byIdFolder)) {
        const std::string link = byIdFolder + "/" + name;
        const std::string resolved = Resolved(link);
        if (resolved.empty() || !SerialDevicePresent(link, sysfsTtyFolder))
            continue;
        // emplace leaves an existing entry alone, which is what keeps the first link by name.
        byIdOf.emplace(resolved, link);
        links.emplace_back(link, resolved);
    }

    struct Node {
        std::size_t family;
        int number;
        FoundSerialDevice device;
    };
    std::vector<Node> nodes;
    std::vector<std::string> seen; // resolved devices already listed
    for (const std::string& name : FolderEntries(root)) {
        std::size_t family = 0;
        int number = 0;
        if (!ScannedNodeName(name, family, number))
            continue;
        const std::string node = root + "/" + name;
        if (!SerialDevicePresent(node, sysfsTtyFolder))
            continue;
        const std::string resolved = Resolved(node);
        // A node that is itself a link can lead to a device already listed; a second entry would
        // let one device take two numbers.
        if (std::find(seen.begin(), seen.end(), resolved) != seen.end())
            continue;
        seen.push_back(resolved);
        const auto link = byIdOf.find(resolved);
        nodes.push_back({family, number, {node, link != byIdOf.end() ? link->second : std::string()}});
    }
    // The folder order is by text, which puts ttyUSB10 before ttyUSB2. Comparing the parsed
    // numbers puts 2 first.
    std::sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) {
        return a.family != b.family ? a.family < b.family : a.number < b.number;
    });
    std::vector<FoundSerialDevice> found;
    for (Node& node : nodes)
        found.push_back(std::move(node.device));
    // Devices known only by their link (a node of another name).
    for (const auto& [link, resolved] : links) {
        // Skips links whose node was listed above, and also a second link to a device that this
        // loop has just added.
        if (std::find(seen.begin(), seen.end(), resolved) != seen.end())
            continue;
        seen.push_back(resolved);
        found.push_back({resolved, link});
    }
    return found;
}

// Works in two passes: devices that some number already reaches keep it, then the others get the
// lowest free numbers. The result holds only new entries to be recorded, so a device found through
// an existing setting does not appear in it. Devices left over once the numbers run out go to
// `unnumbered`, if given.
std::vector<SerialPortAssignment> AssignSerialPorts(const std::vector<FoundSerialDevice>& found,
                                                    const SerialPortTable& configured, const std::string& root,
                                                    std::vector<std::string>* unnumbered)
{
    std::vector<SerialPortAssignment> assigned;
    SerialPortTable table = configured; // with this scan's assignments
    // Reads the working table, so a number recorded earlier in this call already stands for its
    // new device.
    const auto effective = [&](int number) {
        return table[number].empty() ? DefaultSerialDevicePath(number, root) : table[number];
    };
    // Resolved once for each device and kept at the same index as in `found`, since the passes
    // below compare every device with many numbers.
    std::vector<std::string> resolved;
    for (const FoundSerialDevice& device : found)
        resolved.push_back(Resolved(device.node));
    const auto reaches = [&](int number, std::size_t index) {
        return SameDevice(effective(number), found[index], resolved[index]);
    };
    const auto reachesAny = [&](int number) {
        for (std::size_t i = 0; i < found.size(); ++i)
            if (reaches(number, i))
                return true;
        return false;
    };
    const auto record = [&](int number, const std::string& path) {
        // Filling the table is what takes the number: with 7 and 8 free, the first unreached
        // device gets 7 and the next one finds it taken and gets 8.
        table[number] = path;
        assigned.push_back({number, path});
    };

    std::vector<std::size_t> unreached;
    for (std::size_t i = 0; i < found.size(); ++i) {
        int number = 1;
        while (number <= kSerialPortCount && !reaches(number, i))
            ++number;
        // Numbers are tried from 1 up, so a device that both COM2 and COM5 reach counts as COM2's.
        if (number > kSerialPortCount)
            unreached.push_back(i);
        else if (table[number].empty())
            record(number, found[i].StableName()); // reached by the table's path: kept by its name
    }
    // A number recorded for a device stays with it while it is unplugged:
    // a document that names the number must never drive another device.
    for (const std::size_t i : unreached) {
        // A number is free only if it has no setting and its default path leads to no device of
        // this scan. Say COM1 is set to a link whose device is also COM5's default: COM5 has no
        // setting, yet giving it away would turn it from that device to another.
        int chosen = -1;
        for (int number = 1; chosen < 0 && number <= kSerialPortCount; ++number)
            if (table[number].empty() && !reachesAny(number))
                chosen = number;
        if (chosen > 0)
            record(chosen, found[i].StableName());
        else if (unnumbered)
            unnumbered->push_back(found[i].StableName());
    }
    return assigned;
}
