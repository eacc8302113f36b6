#include "plugins/common/SerialDevices.h"

#include "model/core/Numbers.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {

// The name of a 16550-style port ("ttyS" and digits), or "".
std::string UartName(const std::string& path)
{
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

bool UartFitted(const std::string& name, const std::string& sysfsTtyFolder)
{
    std::ifstream file(sysfsTtyFolder + "/" + name + "/type");
    if (!file)
        return false;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int type = 0;
    return ParseInt(text, type) && type != 0;
}

} // namespace

std::string SerialDevice::DisplayName() const
{
    return path.empty() ? StrFormat("COM%d", number) : path;
}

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
