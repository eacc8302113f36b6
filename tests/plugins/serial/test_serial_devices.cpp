// The port table and the port list's presence rules: character devices only,
// and a 16550-style port only when sysfs reports a UART in it. Nothing here
// opens a device.
#include "PseudoTerminal.h"

#include "plugins/common/SerialDevices.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class TempFolder {
public:
    TempFolder()
    {
        char pattern[] = "/tmp/skyvane-serial-XXXXXX";
        path_ = mkdtemp(pattern) ? pattern : "";
    }
    ~TempFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            fs::remove_all(path_, ignored);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

void WriteText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << text;
}

TEST(SerialDevices, DefaultTable)
{
    const struct {
        int number;
        const char* path;
    } cases[] = {
        {1, "/dev/ttyS0"},   {4, "/dev/ttyS3"},   {5, "/dev/ttyUSB0"}, {8, "/dev/ttyUSB3"},
        {9, "/dev/ttyACM0"}, {12, "/dev/ttyACM3"}, {0, ""},            {13, ""},
        {-1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultSerialDevicePath(c.number), c.path) << "COM" << c.number;
}

TEST(SerialDevices, DisplayNameIsThePathOrThePortName)
{
    EXPECT_EQ((SerialDevice{5, "/dev/ttyUSB0"}.DisplayName()), "/dev/ttyUSB0");
    EXPECT_EQ((SerialDevice{13, ""}.DisplayName()), "COM13");
    EXPECT_EQ((SerialDevice{-1, ""}.DisplayName()), "COM-1");
}

TEST(SerialDevices, OnlyCharacterDevicesArePresent)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    TempFolder temp;
    const std::string file = temp.Path() + "/plain";
    WriteText(file, "not a device");
    const std::string link = temp.Path() + "/by-id-link";
    ASSERT_EQ(symlink(pty.SlavePath().c_str(), link.c_str()), 0);
    const std::string dangling = temp.Path() + "/dangling";
    ASSERT_EQ(symlink((temp.Path() + "/gone").c_str(), dangling.c_str()), 0);

    EXPECT_TRUE(SerialDevicePresent(pty.SlavePath()));
    EXPECT_TRUE(SerialDevicePresent(link));
    EXPECT_FALSE(SerialDevicePresent(file));
    EXPECT_FALSE(SerialDevicePresent(temp.Path()));
    EXPECT_FALSE(SerialDevicePresent(dangling));
    EXPECT_FALSE(SerialDevicePresent(temp.Path() + "/missing"));
    EXPECT_FALSE(SerialDevicePresent(""));
}

// A ttyS node exists for every port the kernel might have; only a UART type
// other than 0 in sysfs means one is fitted. Needs a device node of that
// name, which only a privileged test can make.
TEST(SerialDevices, UartPortNeedsAUartTypeInSysfs)
{
    TempFolder temp;
    const std::string node = temp.Path() + "/ttyS7";
    if (mknod(node.c_str(), S_IFCHR | 0600, makedev(4, 71)) != 0)
        GTEST_SKIP() << "cannot make a device node here (needs CAP_MKNOD)";
    const std::string link = temp.Path() + "/serial-by-path";
    ASSERT_EQ(symlink(node.c_str(), link.c_str()), 0);
    const std::string sysfs = temp.Path() + "/sys";

    EXPECT_FALSE(SerialDevicePresent(node, sysfs)) << "no sysfs entry";
    WriteText(sysfs + "/ttyS7/type", "0\n");
    EXPECT_FALSE(SerialDevicePresent(node, sysfs)) << "type 0: no UART fitted";
    EXPECT_FALSE(SerialDevicePresent(link, sysfs)) << "a link to the node follows the node";
    WriteText(sysfs + "/ttyS7/type", "garbage\n");
    EXPECT_FALSE(SerialDevicePresent(node, sysfs));
    WriteText(sysfs + "/ttyS7/type", "4\n");
    EXPECT_TRUE(SerialDevicePresent(node, sysfs)) << "16550A";
    EXPECT_TRUE(SerialDevicePresent(link, sysfs));

    // Other names never ask sysfs.
    const std::string usb = temp.Path() + "/ttyUSB0";
    ASSERT_EQ(mknod(usb.c_str(), S_IFCHR | 0600, makedev(188, 0)), 0);
    EXPECT_TRUE(SerialDevicePresent(usb, sysfs));
    const std::string notUart = temp.Path() + "/ttySX";
    ASSERT_EQ(mknod(notUart.c_str(), S_IFCHR | 0600, makedev(4, 72)), 0);
    EXPECT_TRUE(SerialDevicePresent(notUart, sysfs));
}

TEST(SerialDevices, ListGivesPresentPortsInNumberOrder)
{
    PseudoTerminal a, b;
    ASSERT_TRUE(a.Valid() && b.Valid());
    const auto ports = ListSerialPorts([&](int number) -> std::string {
        if (number == 3)
            return a.SlavePath();
        if (number == 11)
            return b.SlavePath();
        if (number == 5)
            return "/dev/null/not-here";
        return "";
    });
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].number, 3);
    EXPECT_EQ(ports[0].path, a.SlavePath());
    EXPECT_EQ(ports[1].number, 11);
    EXPECT_EQ(ports[1].path, b.SlavePath());

    EXPECT_TRUE(ListSerialPorts([](int) { return std::string("/nonexistent/tty"); }).empty());
}

} // namespace
