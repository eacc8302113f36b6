// SerialPorts/COM<N> in the settings and the port list a settings widget
// shows: device paths by number, overrides, the list's entries, tooltips and
// selection, the choice read back.
#include "PluginTestEnvironment.h"
#include "PseudoTerminal.h"

#include "plugins/common/Catalogue.h"
#include "plugins/common/SerialPortSettings.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QSettings>
#include <QStandardItemModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

namespace fs = std::filesystem;

const SerialPortListTexts kTexts{"free for %s", "free for %d", "why"};

// Runs the events until the list has been filled from its look for devices.
bool WaitForScan(QComboBox* list)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ComPortScanPending(list)) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qSleep(1);
    }
    return true;
}

class SerialPortSettingsTest : public ::testing::Test {
protected:
    // The look for devices sees an empty folder unless a test makes its own:
    // the machine's own serial devices would otherwise join the list.
    void SetUp() override
    {
        PluginTestSettings::Instance().Clear();
        ASSERT_TRUE(noDevices_.isValid());
        setenv(kSerialDeviceRootVariable, noDevices_.path().toStdString().c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv(kSerialDeviceRootVariable);
        PluginTestSettings::Instance().Clear();
    }

    static void Set(QSettings::Scope scope, int number, const QString& path)
    {
        QSettings settings(QSettings::NativeFormat, scope, kCatalogueOrganisation, kCatalogueApplication);
        settings.setValue(QString("SerialPorts/COM%1").arg(number), path);
        settings.sync();
    }
    QTemporaryDir noDevices_;

    // Every port but those in `mapped` points nowhere.
    static void MapOnly(const std::map<int, std::string>& mapped)
    {
        for (int n = 1; n <= 12; ++n) {
            const auto found = mapped.find(n);
            Set(QSettings::UserScope, n,
                QString::fromStdString(found != mapped.end() ? found->second : "/nonexistent/tty" + std::to_string(n)));
        }
    }
};

TEST_F(SerialPortSettingsTest, DevicePathsByNumber)
{
    unsetenv(kSerialDeviceRootVariable); // the table's own /dev paths (nothing here looks at them)
    Set(QSettings::UserScope, 5, "/dev/serial/by-id/usb-Rot2Prog-if00-port0");
    Set(QSettings::UserScope, 6, "ttyUSB7");          // relative: ignored
    Set(QSettings::UserScope, 7, "   ");              // blank: ignored
    Set(QSettings::SystemScope, 9, "/dev/ttyAMA0");   // the machine's choice
    Set(QSettings::SystemScope, 10, "/dev/ttyAMA1");
    Set(QSettings::UserScope, 10, "/dev/ttyAMA2");    // the user's wins
    Set(QSettings::UserScope, 13, "/dev/ttyS13");     // beyond the table
    // A NUL is shown: read up to it, another device would open.
    Set(QSettings::UserScope, 8, QStringLiteral("/dev/ttyUSB0") + QChar(0) + QStringLiteral("-mine"));
    const struct {
        int number;
        const char* path;
    } cases[] = {
        {1, "/dev/ttyS0"},   {5, "/dev/serial/by-id/usb-Rot2Prog-if00-port0"},
        {6, "/dev/ttyUSB1"}, {7, "/dev/ttyUSB2"}, {8, "/dev/ttyUSB0<NUL>-mine"},
        {9, "/dev/ttyAMA0"}, {10, "/dev/ttyAMA2"},
        {12, "/dev/ttyACM3"}, {13, ""},
        {-1, ""},            {0, ""},
    };
    for (const auto& c : cases) {
        const SerialDevice device = SerialDeviceForPort(c.number);
        EXPECT_EQ(device.number, c.number);
        EXPECT_EQ(device.path, c.path) << "COM" << c.number;
    }
}

// Every number is offered with its device, so a port can be chosen (and a
// stored one kept) while its adapter is unplugged.
TEST_F(SerialPortSettingsTest, WithoutDevicesEveryNumberIsOfferedWithItsDevice)
{
    MapOnly({});
    QComboBox list;
    list.addItem("stale", 99);
    FillComPortCombo(&list, 7, kTexts);
    ASSERT_TRUE(WaitForScan(&list));
    ASSERT_EQ(list.count(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(list.itemText(i).toStdString(), "COM" + std::to_string(i + 1) + " (/nonexistent/tty" +
                                                      std::to_string(i + 1) + ")");
        EXPECT_EQ(list.itemData(i).toInt(), i + 1);
    }
    EXPECT_EQ(ComPortChoice(&list), 7) << "the stored port stays chosen";
    FillComPortCombo(&list, -1, kTexts);
    ASSERT_TRUE(WaitForScan(&list));
    EXPECT_EQ(ComPortChoice(&list), 1);
    list.clear();
    EXPECT_EQ(ComPortChoice(&list), -1);
    SelectComPort(&list, 1);
    EXPECT_EQ(ComPortChoice(&list), -1);
}

TEST_F(SerialPortSettingsTest, PresentDevicesComeFirstWithTheirPaths)
{
    PseudoTerminal a, b, c;
    ASSERT_TRUE(a.Valid() && b.Valid() && c.Valid());
    MapOnly({{1, a.SlavePath()}, {6, b.SlavePath()}, {12, c.SlavePath()}});
    QComboBox list;
    FillComPortCombo(&list, 6, kTexts);
    ASSERT_TRUE(WaitForScan(&list));
    // Three present, a separator, the nine others in number order.
    ASSERT_EQ(list.count(), 13);
    const int numbers[] = {1, 6, 12};
    const std::string paths[] = {a.SlavePath(), b.SlavePath(), c.SlavePath()};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.itemText(i).toStdString(), "COM" + std::to_string(numbers[i]) + " (" + paths[i] + ")");
        EXPECT_EQ(list.itemData(i).toInt(), numbers[i]);
        EXPECT_EQ(list.itemData(i, Qt::ToolTipRole).toString().toStdString(), paths[i]);
    }
    EXPECT_FALSE(list.itemData(3).isValid()) << "the separator";
    const int absent[] = {2, 3, 4, 5, 7, 8, 9, 10, 11};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(list.itemData(4 + i).toInt(), absent[i]);
        EXPECT_EQ(list.itemText(4 + i).toStdString(),
                  "COM" + std::to_string(absent[i]) + " (/nonexistent/tty" + std::to_string(absent[i]) + ")");
    }
    EXPECT_EQ(ComPortChoice(&list), 6);

    // A stored port that is absent stays chosen; none stored: the first present.
    FillComPortCombo(&list, 4, kTexts);
    ASSERT_TRUE(WaitForScan(&list));
    EXPECT_EQ(ComPortChoice(&list), 4);
    FillComPortCombo(&list, -1, kTexts);
    ASSERT_TRUE(WaitForScan(&list));
    EXPECT_EQ(ComPortChoice(&list), 1);

    // Showing a port changes the selection only when it differs.
    FillComPortCombo(&list, 12, kTexts);
    ASSERT_TRUE(WaitForScan(&list));
    QSignalSpy changed(&list, &QComboBox::currentIndexChanged);
    SelectComPort(&list, 12);
    EXPECT_EQ(changed.count(), 0);
    SelectComPort(&list, 6);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ComPortChoice(&list), 6);
    SelectComPort(&list, 40);
    EXPECT_EQ(ComPortChoice(&list), 1);
}

// A folder standing in for /dev with six USB serial adapters: nodes
// ttyUSB0-5 leading to pseudo-terminals and their serial/by-id links.
class UsbAdapterFolder {
public:
    explicit UsbAdapterFolder(std::size_t adapters)
    {
        fs::create_directories(Root() + "/serial/by-id");
        for (std::size_t i = 0; i < adapters; ++i) {
            terminals_.push_back(std::make_unique<PseudoTerminal>());
            Plug(i, i);
        }
        setenv(kSerialDeviceRootVariable, Root().c_str(), 1);
    }
    ~UsbAdapterFolder() { unsetenv(kSerialDeviceRootVariable); }
    std::string Root() const { return folder_.path().toStdString(); }
    bool Valid() const
    {
        return folder_.isValid() &&
               std::all_of(terminals_.begin(), terminals_.end(), [](const auto& t) { return t->Valid(); });
    }
    void Plug(std::size_t adapter, std::size_t node)
    {
        const std::string path = Root() + "/ttyUSB" + std::to_string(node);
        std::error_code ignored;
        fs::remove(path, ignored);
        fs::create_symlink(terminals_[adapter]->SlavePath(), path);
        fs::remove(ById(adapter), ignored);
        fs::create_symlink("../../ttyUSB" + std::to_string(node), ById(adapter));
    }
    void Unplug(std::size_t adapter, std::size_t node)
    {
        std::error_code ignored;
        fs::remove(Root() + "/ttyUSB" + std::to_string(node), ignored);
        fs::remove(ById(adapter), ignored);
    }
    std::string ById(std::size_t adapter) const
    {
        return Root() + "/serial/by-id/usb-FTDI_Rotor_Adapter_" + std::to_string(adapter) + "-if00-port0";
    }

private:
    QTemporaryDir folder_;
    std::vector<std::unique_ptr<PseudoTerminal>> terminals_;
};

// Six USB serial adapters and nothing in the settings: the list offers each
// under a number of its own, shown with its by-id name, which the settings
// now hold; after a replug in another order each keeps its number.
TEST_F(SerialPortSettingsTest, EveryAdapterPresentIsOfferedUnderANumberItKeeps)
{
    UsbAdapterFolder dev(6);
    ASSERT_TRUE(dev.Valid());
    QComboBox list;
    FillComPortCombo(&list, -1, kTexts);
    ASSERT_TRUE(WaitForScan(&list));
    const std::vector<std::pair<int, std::size_t>> offered = {{1, 4}, {2, 5}, {5, 0}, {6, 1}, {7, 2}, {8, 3}};
    ASSERT_EQ(list.count(), 13) << "six present, a separator, six others";
    for (std::size_t i = 0; i < offered.size(); ++i) {
        const auto [number, adapter] = offered[i];
        EXPECT_EQ(list.itemText(static_cast<int>(i)).toStdString(),
                  "COM" + std::to_string(number) + " (" + dev.ById(adapter) + ")");
        EXPECT_EQ(list.itemData(static_cast<int>(i)).toInt(), number);
        EXPECT_EQ(SerialDeviceForPort(number).path, dev.ById(adapter)) << "recorded in the settings";
    }
    EXPECT_FALSE(list.itemData(6).isValid()) << "the separator";
    EXPECT_EQ(ComPortChoice(&list), 1) << "no stored port: the first present one";

    for (std::size_t adapter = 0; adapter < 6; ++adapter)
        dev.Plug(adapter, 5 - adapter);
    FillComPortCombo(&list, 2, kTexts);
    ASSERT_TRUE(WaitForScan(&list));
    for (std::size_t i = 0; i < offered.size(); ++i)
        EXPECT_EQ(list.itemText(static_cast<int>(i)).toStdString(),
                  "COM" + std::to_string(offered[i].first) + " (" + dev.ById(offered[i].second) + ")");
    EXPECT_EQ(ComPortChoice(&list), 2);
}

// Fourteen adapters: twelve get the numbers, and the list ends with an entry
// that cannot be chosen saying that two have none, their names in its
// tooltip. An unplugged adapter keeps its number: it is listed as absent,
// and the devices without a number stay without.
TEST_F(SerialPortSettingsTest, AdaptersWithoutAFreeNumberAreSaidInTheList)
{
    UsbAdapterFolder dev(14);
    ASSERT_TRUE(dev.Valid());
    QComboBox list;
    FillComPortCombo(&list, -1, kTexts);
    ASSERT_TRUE(WaitForScan(&list));
    ASSERT_EQ(list.count(), 14) << "twelve present, a separator, the note";
    EXPECT_FALSE(list.itemData(12).isValid()) << "the separator";
    EXPECT_EQ(list.itemText(13).toStdString(), "free for 2");
    const std::string tip = list.itemData(13, Qt::ToolTipRole).toString().toStdString();
    EXPECT_EQ(tip, dev.ById(12) + "\n" + dev.ById(13) + "\n\nwhy");
    const auto* model = qobject_cast<const QStandardItemModel*>(list.model());
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->item(13)->isEnabled()) << "the note cannot be chosen";
    EXPECT_EQ(list.findData(-1), -1);

    // Adapter 5 held COM2 (ttyUSB0-3 keep COM5-8, adapters 4-7 took COM1-4).
    ASSERT_EQ(SerialDeviceForPort(2).path, dev.ById(5));
    dev.Unplug(5, 5);
    FillComPortCombo(&list, 2, kTexts);
    ASSERT_TRUE(WaitForScan(&list));
    EXPECT_EQ(SerialDeviceForPort(2).path, dev.ById(5)) << "COM2 went to another adapter";
    ASSERT_EQ(list.count(), 15) << "eleven present, a separator, COM2 absent, a separator, the note";
    EXPECT_EQ(list.itemText(12).toStdString(), "COM2 (" + dev.ById(5) + ")");
    EXPECT_EQ(list.itemText(14).toStdString(), "free for 2");
    EXPECT_EQ(ComPortChoice(&list), 2) << "the stored port stays chosen while unplugged";

    dev.Unplug(13, 13);
    FillComPortCombo(&list, 2, kTexts);
    ASSERT_TRUE(WaitForScan(&list));
    EXPECT_EQ(list.itemText(list.count() - 1).toStdString(), "free for " + dev.ById(12));
}

// The list shows what it knows at once and is filled again when the look
// ends: a port the user picked meanwhile stays picked, and an open popup
// is not emptied under the mouse.
TEST_F(SerialPortSettingsTest, APortPickedWhileTheLookRunsStaysPicked)
{
    UsbAdapterFolder dev(2);
    ASSERT_TRUE(dev.Valid());
    QComboBox list;
    FillComPortCombo(&list, -1, kTexts);
    const int eleven = list.findData(11);
    ASSERT_GE(eleven, 0);
    list.setCurrentIndex(eleven);
    emit list.activated(eleven);
    ASSERT_TRUE(WaitForScan(&list));
    EXPECT_EQ(ComPortChoice(&list), 11);
    EXPECT_EQ(list.itemData(0).toInt(), 5) << "the present ones first";

    list.show();
    FillComPortCombo(&list, 6, kTexts);
    list.showPopup();
    ASSERT_TRUE(list.view()->isVisible());
    QTest::qWait(200);
    EXPECT_TRUE(ComPortScanPending(&list)) << "waits while the popup is open";
    list.hidePopup();
    ASSERT_TRUE(WaitForScan(&list));
    EXPECT_EQ(ComPortChoice(&list), 6);
}

} // namespace
