// The port table and the port list's presence rules: character devices only,
// and a 16550-style port only when sysfs reports a UART in it. Nothing here
// opens a device.
#include "PseudoTerminal.h"

#include "plugins/common/SerialDevices.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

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

// A folder standing in for /dev: nodes ttyUSB<n> that are links to
// pseudo-terminals, and serial/by-id links to them, as udev makes them.
class SerialDeviceFolder {
public:
    explicit SerialDeviceFolder(std::size_t adapters)
    {
        for (std::size_t i = 0; i < adapters; ++i)
            terminals_.push_back(std::make_unique<PseudoTerminal>());
        fs::create_directories(Root() + "/serial/by-id");
        for (std::size_t i = 0; i < adapters; ++i)
            Plug(i, i);
    }
    const std::string& Root() const { return folder_.Path(); }
    bool Valid() const
    {
        return std::all_of(terminals_.begin(), terminals_.end(), [](const auto& t) { return t->Valid(); });
    }
    // Adapter `adapter` (its pseudo-terminal and its by-id name) plugged in
    // as ttyUSB<node>, replacing whatever was there.
    void Plug(std::size_t adapter, std::size_t node)
    {
        const std::string path = Node(node);
        std::error_code ignored;
        fs::remove(path, ignored);
        fs::create_symlink(terminals_[adapter]->SlavePath(), path);
        const std::string link = ById(adapter);
        fs::remove(link, ignored);
        fs::create_symlink("../../ttyUSB" + std::to_string(node), link);
    }
    void Unplug(std::size_t adapter, std::size_t node)
    {
        std::error_code ignored;
        fs::remove(Node(node), ignored);
        fs::remove(ById(adapter), ignored);
    }
    std::string Node(std::size_t node) const { return Root() + "/ttyUSB" + std::to_string(node); }
    std::string ById(std::size_t adapter) const
    {
        return Root() + "/serial/by-id/usb-FTDI_Rotor_Adapter_" + std::to_string(adapter) + "-if00-port0";
    }
    const std::string& Terminal(std::size_t adapter) const { return terminals_[adapter]->SlavePath(); }

private:
    TempFolder folder_;
    std::vector<std::unique_ptr<PseudoTerminal>> terminals_;
};

TEST(SerialDevices, RootDefaultsToDevAndTheEnvironmentMayNameAnother)
{
    unsetenv(kSerialDeviceRootVariable);
    EXPECT_EQ(SerialDeviceRoot(), "/dev");
    setenv(kSerialDeviceRootVariable, "/tmp/devices/", 1);
    EXPECT_EQ(SerialDeviceRoot(), "/tmp/devices");
    EXPECT_EQ(DefaultSerialDevicePath(5), "/tmp/devices/ttyUSB0");
    setenv(kSerialDeviceRootVariable, "relative", 1);
    EXPECT_EQ(SerialDeviceRoot(), "/dev") << "a relative folder is ignored";
    unsetenv(kSerialDeviceRootVariable);
}

TEST(SerialDevices, TheScanFindsNodesAndDevicesKnownOnlyByTheirLink)
{
    SerialDeviceFolder dev(5);
    ASSERT_TRUE(dev.Valid());
    PseudoTerminal odd; // a node of a name the scan does not know
    ASSERT_TRUE(odd.Valid());
    const std::string oddLink = dev.Root() + "/serial/by-id/usb-Odd_Maker_Serial-if00";
    fs::create_symlink(odd.SlavePath(), oddLink);
    WriteText(dev.Root() + "/ttyUSB9", "a plain file");
    fs::create_symlink(dev.Node(0), dev.Root() + "/ttyUSBx");
    fs::create_symlink(dev.Root() + "/gone", dev.Root() + "/serial/by-id/usb-Dangling-if00");

    const std::vector<FoundSerialDevice> found = ScanSerialDevices(dev.Root());
    ASSERT_EQ(found.size(), 6u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(found[i].node, dev.Node(i));
        EXPECT_EQ(found[i].byId, dev.ById(i));
        EXPECT_EQ(found[i].StableName(), dev.ById(i));
    }
    char resolved[PATH_MAX];
    ASSERT_TRUE(realpath(odd.SlavePath().c_str(), resolved));
    EXPECT_EQ(found[5].node, resolved);
    EXPECT_EQ(found[5].byId, oddLink);

    EXPECT_TRUE(ScanSerialDevices(dev.Root() + "/missing").empty());
}

// Every device present gets a number of its own, recorded by its by-id
// name, and keeps it when the adapters come back under other nodes.
TEST(SerialDevices, EveryDeviceGetsANumberThatFollowsItsAdapter)
{
    SerialDeviceFolder dev(6);
    ASSERT_TRUE(dev.Valid());
    SerialPortTable table;
    std::vector<SerialPortAssignment> assigned = AssignSerialPorts(ScanSerialDevices(dev.Root()), table, dev.Root());
    // ttyUSB0-3 keep the table's COM5-8; the fifth and sixth adapter take
    // the lowest numbers whose table device (ttyS0-3) is not there.
    const std::map<int, std::size_t> expected = {{5, 0}, {6, 1}, {7, 2}, {8, 3}, {1, 4}, {2, 5}};
    ASSERT_EQ(assigned.size(), expected.size());
    for (const SerialPortAssignment& port : assigned) {
        ASSERT_EQ(expected.count(port.number), 1u) << port.number;
        EXPECT_EQ(port.path, dev.ById(expected.at(port.number))) << "COM" << port.number;
        table[port.number] = port.path;
    }
    EXPECT_TRUE(AssignSerialPorts(ScanSerialDevices(dev.Root()), table, dev.Root()).empty()) << "nothing new";

    // Replugged in another order: the nodes change, the numbers do not.
    for (std::size_t adapter = 0; adapter < 6; ++adapter)
        dev.Plug(adapter, 5 - adapter);
    EXPECT_TRUE(AssignSerialPorts(ScanSerialDevices(dev.Root()), table, dev.Root()).empty());
    for (const auto& [number, adapter] : expected)
        EXPECT_EQ(fs::canonical(table[number]), fs::canonical(dev.Terminal(adapter))) << "COM" << number;
}

// With more than twelve adapters, an unplugged adapter keeps its number: the
// first device without one never takes it over, so a document saved with
// that number drives the same adapter when it comes back. Devices without a
// number are named for the port list.
TEST(SerialDevices, AnUnpluggedAdapterKeepsItsNumberFromDevicesWithoutOne)
{
    SerialDeviceFolder dev(20);
    ASSERT_TRUE(dev.Valid());
    SerialPortTable table;
    std::vector<std::string> unnumbered;
    for (const SerialPortAssignment& port :
         AssignSerialPorts(ScanSerialDevices(dev.Root()), table, dev.Root(), &unnumbered))
        table[port.number] = port.path;
    // ttyUSB0-3 keep COM5-8, adapters 4-7 take COM1-4, adapters 8-11 COM9-12.
    const std::map<int, std::size_t> numbered = {{1, 4}, {2, 5},  {3, 6},   {4, 7},   {5, 0},   {6, 1},
                                                 {7, 2}, {8, 3},  {9, 8},   {10, 9},  {11, 10}, {12, 11}};
    for (const auto& [number, adapter] : numbered)
        EXPECT_EQ(table[number], dev.ById(adapter)) << "COM" << number;
    std::vector<std::string> withoutNumber;
    for (std::size_t adapter = 12; adapter < 20; ++adapter)
        withoutNumber.push_back(dev.ById(adapter));
    EXPECT_EQ(unnumbered, withoutNumber);

    // Adapter 5 (COM2) unplugged: a new look gives its number to no one.
    dev.Unplug(5, 5);
    unnumbered.clear();
    EXPECT_TRUE(AssignSerialPorts(ScanSerialDevices(dev.Root()), table, dev.Root(), &unnumbered).empty());
    EXPECT_EQ(unnumbered, withoutNumber) << "adapter 12 did not take COM2";
    EXPECT_EQ(table[2], dev.ById(5));

    // Back under another node: COM2 leads to adapter 5 again.
    dev.Plug(5, 25);
    EXPECT_TRUE(AssignSerialPorts(ScanSerialDevices(dev.Root()), table, dev.Root()).empty());
    EXPECT_EQ(fs::canonical(table[2]), fs::canonical(dev.Terminal(5)));
}

// A setting made by hand (a simulator's pseudo-terminal, a port elsewhere)
// keeps its number too; a device finds only numbers without a setting.
TEST(SerialDevices, ANewDeviceTakesOnlyANumberWithoutASetting)
{
    SerialDeviceFolder dev(2);
    ASSERT_TRUE(dev.Valid());
    PseudoTerminal simulator;
    ASSERT_TRUE(simulator.Valid());
    SerialPortTable table;
    for (int n = 1; n <= 12; ++n)
        table[n] = dev.Root() + "/serial/by-id/usb-Gone_" + std::to_string(n) + "-if00-port0";
    table[1] = simulator.SlavePath();
    table[2] = "/nonexistent/skyvane-tty2";
    table[3] = dev.ById(0); // present
    std::vector<std::string> unnumbered;
    EXPECT_TRUE(AssignSerialPorts(ScanSerialDevices(dev.Root()), table, dev.Root(), &unnumbered).empty());
    EXPECT_EQ(unnumbered, std::vector<std::string>{dev.ById(1)});

    table[7].clear();
    const std::vector<SerialPortAssignment> assigned =
        AssignSerialPorts(ScanSerialDevices(dev.Root()), table, dev.Root());
    ASSERT_EQ(assigned.size(), 1u);
    EXPECT_EQ(assigned[0].number, 7);
    EXPECT_EQ(assigned[0].path, dev.ById(1));
}

// Only a serial line's terminal is ever opened: the check looks at the node
// and the kernel's table of terminal drivers, never at the device itself.
TEST(SerialDevices, OnlyASerialLinesTerminalPassesTheCheck)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    TempFolder temp;
    struct stat ptyInfo {};
    ASSERT_EQ(stat(pty.SlavePath().c_str(), &ptyInfo), 0);
    struct stat nullInfo {};
    ASSERT_EQ(stat("/dev/null", &nullInfo), 0);
    const std::string drivers = temp.Path() + "/drivers";
    WriteText(drivers, "/dev/tty             /dev/tty        5       0 system:/dev/tty\n"
                       "unknown              /dev/tty        4 1-63 console\n"
                       "serial               /dev/ttyS       4      64 serial\n"
                       "pty_slave            /dev/pts      " + std::to_string(major(ptyInfo.st_rdev)) +
                           " 0-1048575 pty:slave\n"
                       "nulls                /dev/null       " + std::to_string(major(nullInfo.st_rdev)) + " " +
                           std::to_string(minor(nullInfo.st_rdev) + 1) + "-99 serial\n");
    const std::string file = temp.Path() + "/plain";
    WriteText(file, "not a device");
    const std::string fifo = temp.Path() + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = temp.Path() + "/by-id-link";
    ASSERT_EQ(symlink(pty.SlavePath().c_str(), link.c_str()), 0);

    const struct {
        std::string path;
        int error;
    } cases[] = {
        {pty.SlavePath(), 0},
        {link, 0},
        {file, ENOTTY},
        {fifo, ENOTTY},
        {temp.Path(), ENOTTY},
        {"/dev/null", ENOTTY}, // a character device of no serial driver (its minor is outside the range)
        {temp.Path() + "/missing", ENOENT},
        {"", ENOENT},
    };
    for (const auto& c : cases) {
        dev_t device = 0;
        EXPECT_EQ(SerialTerminalCheck(c.path, &device, drivers), c.error) << c.path;
        if (c.error == 0) {
            EXPECT_EQ(device, ptyInfo.st_rdev) << c.path;
        }
    }
    // Without the driver table any character device passes.
    EXPECT_EQ(SerialTerminalCheck("/dev/null", nullptr, temp.Path() + "/no-drivers"), 0);
    EXPECT_EQ(SerialTerminalCheck(file, nullptr, temp.Path() + "/no-drivers"), ENOTTY);
}

// A number whose setting reaches a device by another name (a kernel path,
// another link) keeps it, and the device gets no second number; a device
// that no number reaches gets one.
TEST(SerialDevices, ADeviceReachedByAnyNameKeepsThatNumber)
{
    SerialDeviceFolder dev(3);
    ASSERT_TRUE(dev.Valid());
    SerialPortTable table;
    table[9] = dev.Node(1);                 // the kernel path
    table[10] = dev.Terminal(0);            // where its node leads
    table[5] = "/nonexistent/skyvane-tty5"; // the table numbers of ttyUSB0-2 point elsewhere
    table[6] = "/nonexistent/skyvane-tty6";
    table[7] = "/nonexistent/skyvane-tty7";
    const std::vector<SerialPortAssignment> assigned =
        AssignSerialPorts(ScanSerialDevices(dev.Root()), table, dev.Root());
    ASSERT_EQ(assigned.size(), 1u) << "only the adapter no number reaches";
    EXPECT_EQ(assigned[0].number, 1);
    EXPECT_EQ(assigned[0].path, dev.ById(2));
}

} // namespace
