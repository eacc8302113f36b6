// The Rot2Prog plug-in's four properties, its settings widget (port list,
// resolutions, baud rates, delay; notifications) and the rules of Apply.
#include "Rot2ProgSession.h"

#include "plugins/common/RotorSettingsEvent.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

using namespace std::chrono_literals;

using Rot2ProgSettings = Rot2ProgSessionTest;

// Returns the name and hands back type and value through the references. The name is copied
// because the local Bstr ends with the function, and EXPECT is used because ASSERT needs a
// function that returns void.
std::u16string PropertyName(IRotorControl* rotor, int index, VARTYPE& type, Variant& value)
{
    Bstr name;
    EXPECT_EQ(rotor->GetProperty(index, value.Put(), name.Put()), S_OK);
    type = value.Type();
    return std::u16string(name.View());
}

// Order, type and default of each property are fixed, since callers address properties by index
// and SetProperty accepts only the exact type.
TEST_F(Rot2ProgSettings, FourPropertiesWithFixedTypesAndDefaults)
{
    int count = 0;
    ASSERT_EQ(rotor_->GetNumProperties(&count), S_OK);
    ASSERT_EQ(count, 4);
    const struct {
        const char16_t* name;
        VARTYPE type;
        long long value;
    } expected[] = {
        {u"COMPORT", VT_I4, -1},
        {u"DEGREES_PER_IMPULSE_FLAG", VT_UI1, 1},
        {u"INTERCOMMAND_DELAY_MS", VT_I2, 300},
        {u"BAUD_RATE", VT_UI4, 600},
    };
    for (int i = 0; i < 4; ++i) {
        Variant value;
        VARTYPE type = VT_EMPTY;
        EXPECT_EQ(PropertyName(rotor_, i, type, value), expected[i].name);
        EXPECT_EQ(type, expected[i].type);
        const VARIANT& v = value.Get();
        // A VARIANT is a union, so the member must match the type. The port's -1 read through
        // ulVal would come out as a large positive number.
        long long got = v.ulVal;
        if (type == VT_I4)
            got = v.lVal;
        else if (type == VT_UI1)
            got = v.bVal;
        else if (type == VT_I2)
            got = v.iVal;
        EXPECT_EQ(got, expected[i].value) << i;
    }
    // The nearest indexes on either side of the valid 0 to 3. The outputs are filled with marker
    // values first, to show that a failed call leaves them alone.
    for (const int bad : {-1, 4}) {
        VARIANT value;
        value.vt = VT_R8;
        value.dblVal = 7;
        // A marker that is only compared, never read through or freed.
        BSTR name = reinterpret_cast<BSTR>(std::uintptr_t(1));
        EXPECT_EQ(rotor_->GetProperty(bad, &value, &name), E_FAIL);
        EXPECT_EQ(value.vt, VT_R8);
        EXPECT_EQ(name, reinterpret_cast<BSTR>(std::uintptr_t(1)));
    }
}

// No conversion takes place, even where the number would fit: 5 as VT_I2 is refused for the port,
// which is VT_I4. Indexes outside 0 to 3 fail too.
TEST_F(Rot2ProgSettings, SetPropertyTakesOnlyTheExactType)
{
    const struct {
        int index;
        Variant value;
    } wrong[] = {
        {kComPort, Variant::FromI2(5)},       {kComPort, Variant::FromUI4(5)},
        {kDegreesPerImpulse, Variant::FromI4(2)}, {kInterCommandDelay, Variant::FromUI2(100)},
        {kInterCommandDelay, Variant::FromI4(100)}, {kBaudRate, Variant::FromI4(9600)},
        {kBaudRate, Variant(u"9600")},        {-1, Variant::FromI4(1)},
        {4, Variant::FromI4(1)},
    };
    for (const auto& w : wrong)
        EXPECT_EQ(rotor_->SetProperty(w.index, w.value.Get()), E_FAIL) << w.index << " vt " << w.value.Type();
    std::vector<std::pair<std::u16string, std::u16string>> text;
    // The defaults are still there, so no refused call stored its value.
    ASSERT_EQ(host_.ReadPropertiesAsText(text), S_OK);
    EXPECT_EQ(text[0].second, u"-1");
    EXPECT_EQ(text[1].second, u"1");
    EXPECT_EQ(text[2].second, u"300");
    EXPECT_EQ(text[3].second, u"600");
}

// The host stores every value as text and restores it; values outside the
// widget's tables are kept as they are.
TEST_F(Rot2ProgSettings, HostRoundTripKeepsEveryValue)
{
    // Resolution 4 and rate 300 are in none of the widget's lists; they must survive the round
    // trip all the same.
    const std::map<std::u16string, std::u16string> stored = {
        {u"COMPORT", u"7"}, {u"DEGREES_PER_IMPULSE_FLAG", u"4"}, {u"INTERCOMMAND_DELAY_MS", u"-25536"},
        {u"BAUD_RATE", u"300"}};
    ASSERT_EQ(host_.PushStoredProperties(stored), S_OK);
    std::vector<std::pair<std::u16string, std::u16string>> text;
    ASSERT_EQ(host_.ReadPropertiesAsText(text), S_OK);
    // at() throws on a name that was not stored, so an unexpected property fails the test too.
    for (const auto& [name, value] : text)
        EXPECT_EQ(value, stored.at(name));
    // The delay's 16 bits count as unsigned: 40000 ms.
    QWidget* widget = Edit();
    ASSERT_NE(widget, nullptr);
    // -25536 + 65536 = 40000. A spin box clamps to its maximum, so its range must have been
    // widened beyond the usual 999 to show this value.
    EXPECT_EQ(Control<QSpinBox>(widget, "interCommandDelay")->value(), 40000);
}

// SetProperty only stores. The open line keeps its rate and device until Initiate or Apply opens
// the port again.
TEST_F(Rot2ProgSettings, SetPropertyNeverReopens)
{
    Start(9600);
    ASSERT_EQ(rotor_->SetProperty(kBaudRate, Variant::FromUI4(1200).Get()), S_OK);
    ASSERT_EQ(rotor_->SetProperty(kComPort, Variant::FromI4(9).Get()), S_OK);
    EXPECT_EQ(pty_.Line().rate, 9600u);
    EXPECT_EQ(rotor_->SetPosition(1, 1, nullptr, 0, 0), S_OK) << "still open on the old port";
}

TEST_F(Rot2ProgSettings, WidgetShowsTheStoredSettings)
{
    PseudoTerminal other;
    ASSERT_TRUE(other.Valid());
    MapSerialPorts({{3, other.SlavePath()}, {kPort, pty_.SlavePath()}});
    // The resolution is stored as pulses per degree and shown as degrees per pulse, so 5 appears
    // as 0.2.
    Configure(kPort, 19200, 150, 5);
    QWidget* widget = Edit();
    ASSERT_NE(widget, nullptr);
    auto* port = Control<QComboBox>(widget, "comPort");
    auto* resolution = Control<QComboBox>(widget, "resolution");
    auto* baud = Control<QComboBox>(widget, "baudRate");
    auto* delay = Control<QSpinBox>(widget, "interCommandDelay");

    EXPECT_EQ(PresentPorts(port), QStringList({"COM3", "COM5"}));
    EXPECT_EQ(port->itemText(0).toStdString(), "COM3 (" + other.SlavePath() + ")") << "each with its device";
    // The item's data is the port number, which lets a port be found whatever its place in the
    // list.
    EXPECT_EQ(port->itemData(0).toInt(), 3);
    EXPECT_EQ(port->itemData(0, Qt::ToolTipRole).toString().toStdString(), other.SlavePath());
    EXPECT_EQ(port->itemData(1, Qt::ToolTipRole).toString().toStdString(), pty_.SlavePath());
    EXPECT_EQ(ChosenPort(port), "COM5");
    EXPECT_EQ(Texts(resolution), QStringList({"1.0", "0.5", "0.2", "0.1"}));
    EXPECT_EQ(resolution->currentText(), "0.2");
    EXPECT_EQ(Texts(baud), QStringList({"600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000",
                                        "57600", "115200", "128000", "256000"}));
    EXPECT_EQ(baud->currentText(), "19200");
    EXPECT_EQ(delay->value(), 150);
    EXPECT_EQ(delay->minimum(), 0);
    EXPECT_EQ(delay->maximum(), 999);

    // Labels name their controls (keyboard: Alt and the underlined letter).
    for (QLabel* label : widget->findChildren<QLabel*>())
        EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();

    // Setting a property shows it; showing posts nothing to the page.
    ASSERT_EQ(rotor_->SetProperty(kComPort, Variant::FromI4(3).Get()), S_OK);
    ASSERT_EQ(rotor_->SetProperty(kBaudRate, Variant::FromUI4(115200).Get()), S_OK);
    ASSERT_EQ(rotor_->SetProperty(kDegreesPerImpulse, Variant::FromUI1(10).Get()), S_OK);
    ASSERT_EQ(rotor_->SetProperty(kInterCommandDelay, Variant::FromI2(20).Get()), S_OK);
    // Notifications to the page travel as posted events. They are delivered here, so that a count
    // of 0 means none was sent and not that one is still waiting.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ChosenPort(port), "COM3");
    EXPECT_EQ(baud->currentText(), "115200");
    EXPECT_EQ(resolution->currentText(), "0.1");
    EXPECT_EQ(delay->value(), 20);
    EXPECT_EQ(page_.changes, 0);

    // Values outside the lists select the first entry.
    ASSERT_EQ(rotor_->SetProperty(kBaudRate, Variant::FromUI4(300).Get()), S_OK);
    // 4 lies between valid resolutions (1, 2, 5, 10), but it is not rounded to a neighbour.
    ASSERT_EQ(rotor_->SetProperty(kDegreesPerImpulse, Variant::FromUI1(4).Get()), S_OK);
    ASSERT_EQ(rotor_->SetProperty(kComPort, Variant::FromI4(11).Get()), S_OK);
    EXPECT_EQ(baud->currentText(), "600");
    EXPECT_EQ(resolution->currentText(), "1.0");
    EXPECT_EQ(ChosenPort(port), "COM11") << "a port without its device is still offered";
    ASSERT_EQ(rotor_->SetProperty(kComPort, Variant::FromI4(13).Get()), S_OK);
    // The table ends at COM12, so 13 cannot be offered the way 11 was. COM3 comes first because
    // present ports are listed ahead of absent ones.
    EXPECT_EQ(ChosenPort(port), "COM3") << "beyond the table: the first entry";
}

// The count in page_ is cumulative, and posted events are delivered before each check.
TEST_F(Rot2ProgSettings, EachUserChangeNotifiesThePageOnce)
{
    PseudoTerminal other;
    ASSERT_TRUE(other.Valid());
    MapSerialPorts({{3, other.SlavePath()}, {kPort, pty_.SlavePath()}});
    Configure(kPort, 9600, 300);
    QWidget* widget = Edit();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(page_.changes, 0) << "filling the widget is no change";

    Choose(Control<QComboBox>(widget, "comPort"), 0);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(page_.changes, 1);
    Choose(Control<QComboBox>(widget, "resolution"), 2);
    // Entry 4 is 9600, the rate already stored. Picking it again still counts as a user change.
    Choose(Control<QComboBox>(widget, "baudRate"), 4);
    QCoreApplication::sendPostedEvents();
    // Two changes were posted before this one delivery, and both arrive: notifications are not
    // merged.
    EXPECT_EQ(page_.changes, 3);

    auto* delay = Control<QSpinBox>(widget, "interCommandDelay");
    QLineEdit* edit = delay->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    // Emptying the edit sends nothing. The digits that follow make the value 4 and then 45, which
    // is two changes and brings the count from 3 to 5.
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, "45");
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(delay->value(), 45);
    EXPECT_EQ(page_.changes, 5) << "one per typed digit (the emptied edit keeps its value)";
    // A step by key takes the same path as typing: one step, one notification.
    QTest::keyClick(edit, Qt::Key_Up);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(delay->value(), 46);
    EXPECT_EQ(page_.changes, 6);
}

TEST_F(Rot2ProgSettings, PortList)
{
    // No device at all: every port is offered with its device, and the
    // stored one stays chosen.
    MapSerialPorts({});
    Configure(kPort, 9600, 0);
    QWidget* widget = Edit();
    ASSERT_NE(widget, nullptr);
    auto* port = Control<QComboBox>(widget, "comPort");
    EXPECT_EQ(port->count(), 12);
    EXPECT_EQ(ChosenPort(port), "COM5");
    std::string message;
    // Apply opens a closed port even though neither port nor rate was changed, so the missing
    // device shows up as a failure here.
    EXPECT_EQ(Apply(&message), E_FAIL) << "the port is closed: opened again, and it has no device";
    EXPECT_NE(message.find("Failed to open communication device: "), std::string::npos) << message;
    std::vector<std::pair<std::u16string, std::u16string>> text;
    ASSERT_EQ(host_.ReadPropertiesAsText(text), S_OK);
    EXPECT_EQ(text[0].second, u"5") << "the stored number is kept";

    // A stored port that is absent stays chosen, after the present ones.
    PseudoTerminal a, b;
    ASSERT_TRUE(a.Valid() && b.Valid());
    MapSerialPorts({{2, a.SlavePath()}, {12, b.SlavePath()}});
    ASSERT_EQ(rotor_->SetProperty(kComPort, Variant::FromI4(kPort).Get()), S_OK);
    // The widget is asked for again after the map and the port have changed, and its controls are
    // looked up anew; the earlier pointer must not be used for the new list.
    widget = Edit();
    ASSERT_NE(widget, nullptr);
    port = Control<QComboBox>(widget, "comPort");
    EXPECT_EQ(PresentPorts(port), QStringList({"COM2", "COM12"}));
    EXPECT_EQ(ChosenPort(port), "COM5");
    // COM12 holds index 1 although the stored COM5 has a lower number: absent ports come after all
    // present ones.
    EXPECT_EQ(port->itemData(1, Qt::ToolTipRole).toString().toStdString(), b.SlavePath());
}

// Two different failures: with no widget ever made the message stays empty, while a widget that
// has since been destroyed gives a text.
TEST_F(Rot2ProgSettings, ApplyWithoutWidget)
{
    std::string message;
    EXPECT_EQ(Apply(&message), E_FAIL);
    EXPECT_EQ(message, "");
    QWidget* widget = Edit();
    ASSERT_NE(widget, nullptr);
    // The widget can be deleted from outside the plug-in, so Apply has to notice that it is gone
    // and must not use an old pointer.
    delete widget; // the host's page went with it
    EXPECT_EQ(Apply(&message), E_FAIL);
    EXPECT_EQ(message, "Failed to apply the control settings.");
}

TEST_F(Rot2ProgSettings, ApplyReopensOnPortOrRateChange)
{
    PseudoTerminal other;
    ASSERT_TRUE(other.Valid());
    MapSerialPorts({{kPort, pty_.SlavePath()}, {9, other.SlavePath()}});
    Start(9600);
    QWidget* widget = Edit();
    ASSERT_NE(widget, nullptr);

    // Another port: the old one is let go, the new one opened.
    auto* port = Control<QComboBox>(widget, "comPort");
    // The entry is found by its port number, since its index depends on which devices are present.
    Choose(port, port->findData(9));
    std::string message;
    EXPECT_EQ(Apply(&message), S_OK) << message;
    // The exclusive mark on the old terminal is gone, which shows that the port was really let go
    // and not just left unused.
    EXPECT_FALSE(pty_.Line().exclusive);
    EXPECT_TRUE(other.Line().exclusive);
    double az = 0, el = 0;
    rotor_->GetPosition(&az, &el);
    EXPECT_EQ(Hex(other.Read(kRot2ProgCommandSize)), kStatusFrame);

    // Another rate on the same port.
    auto* baud = Control<QComboBox>(widget, "baudRate");
    Choose(baud, baud->findData(38400u));
    EXPECT_EQ(Apply(&message), S_OK) << message;
    EXPECT_EQ(other.Line().rate, 38400u);
    std::vector<std::pair<std::u16string, std::u16string>> text;
    // Apply also writes the widget's choices to the properties, so the host will store the new
    // port and rate.
    ASSERT_EQ(host_.ReadPropertiesAsText(text), S_OK);
    EXPECT_EQ(text[0].second, u"9");
    EXPECT_EQ(text[3].second, u"38400");
}

// Unchanged port and rate: an open port stays as it is (its reader keeps a
// half-received reply), a closed one is opened. Resolution and delay take
// effect either way.
TEST_F(Rot2ProgSettings, ApplyWithoutChangeReopensOnlyAClosedPort)
{
    // Configure without Initiate leaves the port closed, which is the first of the two cases.
    Configure(kPort, 9600, 0);
    QWidget* widget = Edit();
    ASSERT_NE(widget, nullptr);
    std::string message;
    EXPECT_EQ(Apply(&message), S_OK) << "closed: opened";
    EXPECT_TRUE(pty_.Line().exclusive);
    EXPECT_EQ(pty_.Line().rate, 9600u);

    const Bytes reply = Reply(25, 35, 3, 3);
    // The start byte and the four azimuth digits. The rest is sent after Apply, so only a reader
    // that lived through it can complete the reply.
    ASSERT_TRUE(pty_.Write(Bytes(reply.begin(), reply.begin() + 5)));
    std::this_thread::sleep_for(100ms);
    auto* resolution = Control<QComboBox>(widget, "resolution");
    Choose(resolution, resolution->findData(10u));
    // E_FAIL does not mean that the choices were lost: the new resolution shows up below both in
    // the command frame and in the stored text.
    EXPECT_EQ(Apply(&message), E_FAIL) << "open and unchanged: not reopened";
    ASSERT_TRUE(pty_.Write(Bytes(reply.begin() + 5, reply.end())));
    EXPECT_TRUE(WaitForPosition([](HRESULT hr, double a, double e) { return hr == S_OK && a == 2.5 && e == 3.5; }))
        << "the reader was not replaced";
    // (0 + 360) * 10 = 3600, with 0A as the resolution. The reply carried the invalid 3, so it
    // could not overwrite the 10 set by Apply.
    EXPECT_EQ(Hex(NextSetFrame(0, 0)), "57 33 36 30 30 0A 33 36 30 30 0A 2F 20");
    std::vector<std::pair<std::u16string, std::u16string>> text;
    ASSERT_EQ(host_.ReadPropertiesAsText(text), S_OK);
    EXPECT_EQ(text[1].second, u"10");
}

// The settings widget as the host's page shows it, saved as a picture when
// SKYVANE_SCREENSHOT_DIR names a folder.
TEST_F(Rot2ProgSettings, Screenshot)
{
    PseudoTerminal other;
    ASSERT_TRUE(other.Valid());
    MapSerialPorts({{1, other.SlavePath()}, {kPort, pty_.SlavePath()}});
    Configure(kPort, 9600, 300, 2);
    QWidget* widget = Edit();
    ASSERT_NE(widget, nullptr);
    page_.setFrameShape(QFrame::StyledPanel);
    // Made with the page as its parent, the layout belongs to the page and needs no delete here.
    auto* layout = new QVBoxLayout(&page_);
    layout->addWidget(widget);
    layout->addStretch();
    page_.resize(420, 220);
    page_.show();
    // Lets pending layout and show events run, so that the picture has the controls in their final
    // places.
    QCoreApplication::processEvents();
    const QImage image = page_.grab().toImage();
    EXPECT_FALSE(image.isNull());
    // Without the variable the test still checks that the page can be drawn; it just writes no
    // file.
    if (const char* folder = std::getenv("SKYVANE_SCREENSHOT_DIR")) {
        EXPECT_TRUE(image.save(QString(folder) + "/rot2prog_settings.png"));
    }
}

} // namespace
