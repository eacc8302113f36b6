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

TEST_F(SerialPortSettingsTest, ListWithoutDevicesIsEmpty)
{
    MapOnly({});
    QComboBox list;
    list.addItem("stale", 99);
    FillComPortCombo(&list, 1);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(ComPortChoice(&list), -1);
    SelectComPort(&list, 1);
    EXPECT_EQ(ComPortChoice(&list), -1);
}

TEST_F(SerialPortSettingsTest, ListShowsMappedDevicesWithTheirPaths)
{
    PseudoTerminal a, b, c;
    ASSERT_TRUE(a.Valid() && b.Valid() && c.Valid());
    MapOnly({{1, a.SlavePath()}, {6, b.SlavePath()}, {12, c.SlavePath()}});
    QComboBox list;
    FillComPortCombo(&list, 6);
    ASSERT_EQ(list.count(), 3);
    const int numbers[] = {1, 6, 12};
    const std::string paths[] = {a.SlavePath(), b.SlavePath(), c.SlavePath()};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list.itemText(i), QString("COM%1").arg(numbers[i]));
        EXPECT_EQ(list.itemData(i).toInt(), numbers[i]);
        EXPECT_EQ(list.itemData(i, Qt::ToolTipRole).toString().toStdString(), paths[i]);
    }
    EXPECT_EQ(ComPortChoice(&list), 6);

    // A stored port that is absent: the first entry.
    FillComPortCombo(&list, 4);
    EXPECT_EQ(ComPortChoice(&list), 1);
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
