// SerialPorts/COM<N> in the settings and the port list a settings widget
// shows: device paths by number, overrides, the list's entries, tooltips and
// selection, the choice read back.
#include "PluginTestEnvironment.h"
#include "PseudoTerminal.h"

#include "plugins/common/Catalogue.h"
#include "plugins/common/SerialPortSettings.h"

#include <QComboBox>
#include <QSettings>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class SerialPortSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { PluginTestSettings::Instance().Clear(); }
    void TearDown() override { PluginTestSettings::Instance().Clear(); }

    static void Set(QSettings::Scope scope, int number, const QString& path)
    {
        QSettings settings(QSettings::NativeFormat, scope, kCatalogueOrganisation, kCatalogueApplication);
        settings.setValue(QString("SerialPorts/COM%1").arg(number), path);
        settings.sync();
    }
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
    Set(QSettings::UserScope, 5, "/dev/serial/by-id/usb-Rot2Prog-if00-port0");
    Set(QSettings::UserScope, 6, "ttyUSB7");          // relative: ignored
    Set(QSettings::UserScope, 7, "   ");              // blank: ignored
    Set(QSettings::SystemScope, 9, "/dev/ttyAMA0");   // the machine's choice
    Set(QSettings::SystemScope, 10, "/dev/ttyAMA1");
    Set(QSettings::UserScope, 10, "/dev/ttyAMA2");    // the user's wins
    Set(QSettings::UserScope, 13, "/dev/ttyS13");     // beyond the table
    const struct {
        int number;
        const char* path;
    } cases[] = {
        {1, "/dev/ttyS0"},   {5, "/dev/serial/by-id/usb-Rot2Prog-if00-port0"},
        {6, "/dev/ttyUSB1"}, {7, "/dev/ttyUSB2"},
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
    FillComPortCombo(&list, 7);
    ASSERT_EQ(list.count(), 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(list.itemText(i).toStdString(), "COM" + std::to_string(i + 1) + " (/nonexistent/tty" +
                                                      std::to_string(i + 1) + ")");
        EXPECT_EQ(list.itemData(i).toInt(), i + 1);
    }
    EXPECT_EQ(ComPortChoice(&list), 7) << "the stored port stays chosen";
    FillComPortCombo(&list, -1);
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
    FillComPortCombo(&list, 6);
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
    FillComPortCombo(&list, 4);
    EXPECT_EQ(ComPortChoice(&list), 4);
    FillComPortCombo(&list, -1);
    EXPECT_EQ(ComPortChoice(&list), 1);

    // Showing a port changes the selection only when it differs.
    FillComPortCombo(&list, 12);
    QSignalSpy changed(&list, &QComboBox::currentIndexChanged);
    SelectComPort(&list, 12);
    EXPECT_EQ(changed.count(), 0);
    SelectComPort(&list, 6);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ComPortChoice(&list), 6);
    SelectComPort(&list, 40);
    EXPECT_EQ(ComPortChoice(&list), 1);
}

} // namespace
