// Whole RC2800PRKX2SU sessions: the built plug-in created through the host's
// loader, its azimuth and elevation ports mapped onto two pseudo-terminals
// whose masters play the two units: the opening of both ports and its
// messages, pointings, the status query and WriteRaw "CAL", the six
// properties with their limits, the settings widget and Apply.
#include "SerialPluginSession.h"

#include "plugins/common/Catalogue.h"
#include "plugins/common/RotorTestControl.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include <termios.h>

#include <cmath>
#include <cstdlib>

namespace {

using namespace std::chrono_literals;

// {0FF36B23-FF28-407D-922B-C82C81BD2A19}
constexpr CLSID kClsid{0x0FF36B23, 0xFF28, 0x407D, {0x92, 0x2B, 0xC8, 0x2C, 0x81, 0xBD, 0x2A, 0x19}};

// The order is the plug-in's property numbering from 0 to 5. These values are passed to
// GetProperty and SetProperty as indexes, so they have to match the names listed in
// SixPropertiesWithTheirLimits.
enum Property { kAzimuthPort, kElevationPort, kCalibrate, kMaxElevation, kStartPass, kAzimuthCenter };

// Reads just as many bytes as the expected text has, so whatever was written after it stays in the
// terminal for the next read.
std::string Next(PseudoTerminal& unit, const std::string& expected) { return Shown(unit.Read(expected.size())); }

// The slave still has the test's own canonical settings: nobody opened it.
bool Untouched(const PseudoTerminal& unit)
{
    const LineSettings line = unit.Line();
    // An opening by the plug-in changes all three: it takes the line exclusively and clears ICANON
    // and CRTSCTS, as BothPortsOpenRawAt9600 checks.
    return !line.exclusive && (line.lflag & ICANON) != 0 && (line.cflag & CRTSCTS) != 0;
}

// Adds a second pseudo-terminal to the single-port session, whose own terminal plays the azimuth
// unit here. Most tests call Start, point the rotor and read what each master received.
class Rc2800PrkSession : public SerialPluginSession {
protected:
    Rc2800PrkSession() : SerialPluginSession("Rc2800PrkDriver.so", kClsid) {}

    void SetUp() override
    {
        SerialPluginSession::SetUp();
        ASSERT_TRUE(el_.Valid());
        // The properties hold only port numbers. This map turns the azimuth number and 7 into the
        // two slave paths, and a test may replace it before it opens anything.
        MapSerialPorts({{kPort, pty_.SlavePath()}, {kElevationPortNumber, el_.SlavePath()}});
    }

    void SetPorts(int azimuth, int elevation)
    {
        // A failing ASSERT returns from this helper only, not from the test that called it.
        ASSERT_EQ(rotor_->SetProperty(kAzimuthPort, Variant::FromI4(azimuth).Get()), S_OK);
        ASSERT_EQ(rotor_->SetProperty(kElevationPort, Variant::FromI4(elevation).Get()), S_OK);
    }
    void Start()
    {
        SetPorts(kPort, kElevationPortNumber);
        // Initiate opens both ports by the numbers just stored, so the properties have to be set
        // before it.
        std::string message;
        ASSERT_EQ(host_.Initiate(&message), S_OK) << message;
    }
    void Set(int index, std::int32_t value)
    {
        // Requires S_OK even for values out of range, because the plug-in accepts those and stores
        // a replacement.
        ASSERT_EQ(rotor_->SetProperty(index, Variant::FromI4(value).Get()), S_OK) << index;
    }

    static constexpr int kElevationPortNumber = 7;
    // Another name for the base class's terminal, so that the tests read as azimuth and elevation.
    PseudoTerminal& az_ = pty_;
    PseudoTerminal el_;
};

TEST_F(Rc2800PrkSession, BothPortsOpenRawAt9600)
{
    Start();
    for (const PseudoTerminal* unit : {&az_, &el_}) {
        const LineSettings line = unit->Line();
        EXPECT_EQ(line.rate, 9600u);
        EXPECT_EQ(line.cflag & CSIZE, unsigned(CS8));
        // Eight data bits with no parity, one stop bit and no hardware flow control. The test's
        // own terminals start with CRTSCTS set, so the opening has to clear it.
        EXPECT_EQ(line.cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(line.lflag & ICANON, 0u);
        EXPECT_TRUE(line.exclusive);
    }
}

TEST_F(Rc2800PrkSession, AzimuthPortFailingLeavesTheElevationPortClosed)
{
    // Replaces the map of SetUp: the azimuth number now leads to a path that does not exist, while
    // the elevation number still leads to a working terminal.
    MapSerialPorts({{kPort, "/nonexistent/skyvane-azimuth"}, {kElevationPortNumber, el_.SlavePath()}});
    SetPorts(kPort, kElevationPortNumber);
    std::string message;
    EXPECT_EQ(host_.Initiate(&message), E_FAIL);
    EXPECT_EQ(message, "Failed to open communication device: /nonexistent/skyvane-azimuth: No such file or directory");
    // The azimuth port is opened first and its failure ends the opening, so the elevation device
    // keeps the settings the test gave it.
    EXPECT_TRUE(Untouched(el_));
    EXPECT_EQ(rotor_->SetPosition(1, 2, nullptr, 0, 0), E_FAIL);
}

TEST_F(Rc2800PrkSession, ElevationPortInUseGivesItsMessage)
{
    // The azimuth port can be opened here, so the message has to come from the second port. It
    // ends with the system's text for EBUSY.
    OtherProcessHolder holder(el_.SlavePath());
    ASSERT_TRUE(holder.Holding());
    SetPorts(kPort, kElevationPortNumber);
    std::string message;
    EXPECT_EQ(host_.Initiate(&message), E_FAIL);
    EXPECT_EQ(message, "Failed to open communication device: " + el_.SlavePath() + ": Device or resource busy");
}

TEST_F(Rc2800PrkSession, PointingsStatusQueryAndCalibration)
{
    Start();
    // South-centred by default.
    ASSERT_EQ(rotor_->SetPosition(359.96, -5, nullptr, 0, 0), S_OK);
    // The text is "AP0" followed by the angle with one decimal and at least three digits before
    // the point. 359.96 rounds to 360.0, and -5 becomes "-005.0" with the zeros after the sign.
    EXPECT_EQ(Next(az_, "AP0360.0\r;"), "AP0360.0\r;");
    EXPECT_EQ(Next(el_, "AP0-005.0\r;"), "AP0-005.0\r;");
    // With the center at 0 the same azimuth goes out as -360.0, while the elevation is not
    // affected by the center.
    Set(kAzimuthCenter, 0);
    ASSERT_EQ(rotor_->SetPosition(359.96, 45.26, nullptr, 0, 0), S_OK);
    EXPECT_EQ(Next(az_, "AP0-360.0\r;"), "AP0-360.0\r;");
    EXPECT_EQ(Next(el_, "AP0045.3\r;"), "AP0045.3\r;");

    double az = 0, el = 0;
    // No unit has reported yet, so there is no position to give, but the call still sends the
    // status query to both.
    EXPECT_EQ(rotor_->GetPosition(&az, &el), S_FALSE);
    EXPECT_EQ(Next(az_, "BI0;"), "BI0;");
    EXPECT_EQ(Next(el_, "BI0;"), "BI0;");
    // The center is still 0, so the unit's -270 has to come back to the host as 270. The elevation
    // is passed on unchanged.
    ASSERT_TRUE(az_.Write(Text("AS-270;")));
    ASSERT_TRUE(el_.Write(Text("AS12.5;")));
    EXPECT_TRUE(WaitForPosition([](HRESULT hr, double a, double e) { return hr == S_OK && a == 270 && e == 12.5; }));

    for (const char16_t* command : {u"cal", u"CAL", u"Cal"}) {
        VARIANT response;
        VariantInit(&response);
        // The wait above left unread "BI0;" queries on both ports. Without this draining, the
        // reads below would get those instead of "C10;".
        az_.ReadUntilQuiet(100ms); // the status queries of the wait above
        el_.ReadUntilQuiet(100ms);
        // S_FALSE comes back although the command was written, just as it does for the refused
        // commands below. Only the bytes on the ports tell the two apart.
        EXPECT_EQ(rotor_->WriteRaw(Variant(command).Get(), &response), S_FALSE);
        EXPECT_EQ(response.vt, VT_EMPTY);
        EXPECT_EQ(Next(az_, "C10;"), "C10;");
        EXPECT_EQ(Next(el_, "C10;"), "C10;");
    }
    VARIANT response;
    VariantInit(&response);
    // The whole text has to match: "CALX" only begins like the command, and the number is not a
    // text at all. Neither reaches the azimuth unit.
    EXPECT_EQ(rotor_->WriteRaw(Variant(u"CALX").Get(), &response), S_FALSE);
    EXPECT_EQ(rotor_->WriteRaw(Variant::FromI4(1).Get(), &response), S_FALSE);
    EXPECT_TRUE(az_.ReadUntilQuiet(200ms).empty());
}

TEST_F(Rc2800PrkSession, CalibrationOnThePluginClock)
{
    ComPtr<IRotorTestControl> clock;
    ASSERT_EQ(rotor_->QueryInterface(IID_IRotorTestControl, clock.PutVoid()), S_OK);
    Start();
    // Schedule 1 with limits of 30 degrees and 120 s. The pointing below meets both exactly or
    // better, with a pass elevation of 30 and a time remaining of -150.
    Set(kCalibrate, 1);
    Set(kMaxElevation, 30);
    Set(kStartPass, 120);
    // More than a second after the object was made.
    const auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The test clock counts in microseconds, so this is two seconds ahead. A new object is due for
    // its calibration by then and does not wait out the 300 s of schedule 1.
    ASSERT_EQ(clock->SetTestClock(now + 2'000'000, 0), S_OK);
    // The reason text is what makes the pointing a preposition, and only a preposition can start a
    // calibration.
    Bstr reason{std::u16string_view(u"PrePosition")};
    ASSERT_EQ(rotor_->SetPosition(100, 5, reason.Get(), -150, 30), S_OK);
    EXPECT_EQ(Next(az_, "C10;"), "C10;");
    EXPECT_EQ(Next(el_, "C10;"), "C10;");
    EXPECT_TRUE(az_.ReadUntilQuiet(150ms).empty()) << "no position";
    // "AC0;" reports an axis that is calibrating, and the "AS0;" sent later reports it stopped.
    // The held pointing waits until both axes have gone from the one to the other.
    for (PseudoTerminal* unit : {&az_, &el_})
        ASSERT_TRUE(unit->Write(Text("AC0;")));
    std::this_thread::sleep_for(100ms); // both units calibrate before either ends
    ASSERT_TRUE(az_.Write(Text("AS0;")));
    std::this_thread::sleep_for(100ms);
    ASSERT_TRUE(el_.Write(Text("AS0;")));
    // The pointing given before the calibration, 100 and 5, goes out now without another call from
    // the host.
    EXPECT_EQ(Next(az_, "AP0100.0\r;"), "AP0100.0\r;");
    EXPECT_EQ(Next(el_, "AP0005.0\r;"), "AP0005.0\r;");
    // 200 s later: pointed at once.
    ASSERT_EQ(clock->SetTestClock(now + 202'000'000, 0), S_OK);
    // The calibration was at two seconds on this clock and this is 200 s later, which is within
    // the 300 s of schedule 1.
    ASSERT_EQ(rotor_->SetPosition(101, 6, reason.Get(), -150, 30), S_OK);
    EXPECT_EQ(Next(az_, "AP0101.0\r;"), "AP0101.0\r;");
    EXPECT_EQ(Next(el_, "AP0006.0\r;"), "AP0006.0\r;");
    clock->RestoreClock();
}

TEST_F(Rc2800PrkSession, SixPropertiesWithTheirLimits)
{
    int count = 0;
    EXPECT_EQ(rotor_->GetNumProperties(&count), S_OK);
    EXPECT_EQ(count, 6);
    const char16_t* names[] = {u"COMPORTAZ", u"COMPORTEL", u"CALIBRATE", u"MAX_ELVTN", u"STRT_PASS", u"AZ_CENTER"};
    // -1 stands for no port chosen, and the azimuth center starts at 1, which is south.
    const std::int32_t defaults[] = {-1, -1, 0, 0, 0, 1};
    for (int i = 0; i < 6; ++i) {
        std::u16string name;
        const Variant value = Property(i, &name);
        EXPECT_EQ(name, names[i]);
        EXPECT_EQ(value.Type(), VT_I4);
        EXPECT_EQ(value.Get().lVal, defaults[i]) << i;
    }
    Variant other;
    Bstr otherName;
    EXPECT_EQ(rotor_->GetProperty(6, other.Put(), otherName.Put()), E_FAIL);
    EXPECT_EQ(rotor_->GetProperty(-1, other.Put(), otherName.Put()), E_FAIL);

    struct Case {
        int index;
        std::int32_t given, stored;
    };
    // A value out of range is not cut to the nearest limit but replaced by the default: 60 for the
    // elevation gives 0, not 59, and 7 for the center gives 1. The port numbers are stored as
    // given, even -7.
    for (const Case& c : {Case{kAzimuthPort, -7, -7}, Case{kElevationPort, 99, 99}, Case{kCalibrate, 3, 3},
                          Case{kCalibrate, 4, 0}, Case{kCalibrate, -1, 0}, Case{kMaxElevation, 59, 59},
                          Case{kMaxElevation, 60, 0}, Case{kMaxElevation, -5, 0}, Case{kStartPass, 599, 599},
                          Case{kStartPass, 600, 0}, Case{kStartPass, -1, 0}, Case{kAzimuthCenter, 0, 0},
                          Case{kAzimuthCenter, 7, 1}, Case{kAzimuthCenter, -1, 1}}) {
        Set(c.index, c.given);
        EXPECT_EQ(Property(c.index).Get().lVal, c.stored) << c.index << " " << c.given;
    }
    // Nothing is converted: a 16-bit 1 and the text "1" are refused, although 1 as a 32-bit
    // integer is valid for each property.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rotor_->SetProperty(i, Variant::FromI2(1).Get()), E_FAIL);
        EXPECT_EQ(rotor_->SetProperty(i, Variant(u"1").Get()), E_FAIL);
    }
    EXPECT_EQ(rotor_->SetProperty(6, Variant::FromI4(1).Get()), E_FAIL);
    EXPECT_EQ(Property(kAzimuthCenter).Get().lVal, 1) << "nothing stored";
}

TEST_F(Rc2800PrkSession, WidgetShowsTheSettingsAndApplyStoresThemUnlimited)
{
    PseudoTerminal third;
    ASSERT_TRUE(third.Valid());
    // The third port has to be in the map before the widget is made, since the boxes are filled
    // from the ports present.
    MapSerialPorts({{3, third.SlavePath()}, {kPort, az_.SlavePath()}, {kElevationPortNumber, el_.SlavePath()}});
    Start();
    Set(kCalibrate, 2);
    Set(kMaxElevation, 30);
    Set(kStartPass, 120);
    Set(kAzimuthCenter, 0);
    QWidget* widget = Edit();
    ASSERT_NE(widget, nullptr);
    auto* azimuth = Control<QComboBox>(widget, "azimuthPort");
    auto* elevation = Control<QComboBox>(widget, "elevationPort");
    auto* day = Control<QRadioButton>(widget, "calibrateEveryDay");
    auto* week = Control<QRadioButton>(widget, "calibrateEveryWeek");
    auto* maxElevation = Control<QSpinBox>(widget, "maximumElevation");
    auto* startPass = Control<QSpinBox>(widget, "startPass");
    auto* north = Control<QRadioButton>(widget, "centerNorth");
    auto* south = Control<QRadioButton>(widget, "centerSouth");
    ASSERT_TRUE(azimuth && elevation && day && week && maxElevation && startPass && north && south);
    EXPECT_EQ(PresentPorts(azimuth), QStringList({"COM3", "COM5", "COM7"}));
    EXPECT_EQ(PresentPorts(elevation), QStringList({"COM3", "COM5", "COM7"}));
    EXPECT_EQ(ChosenPort(azimuth), "COM5");
    EXPECT_EQ(ChosenPort(elevation), "COM7");
    EXPECT_TRUE(day->isChecked());
    EXPECT_EQ(maxElevation->value(), 30);
    // The box reaches 60 while SetProperty stores at most 59, and the start of pass reaches 600
    // against 599. The Apply below relies on this difference.
    EXPECT_EQ(maxElevation->maximum(), 60);
    EXPECT_EQ(startPass->value(), 120);
    EXPECT_EQ(startPass->maximum(), 600);
    EXPECT_TRUE(north->isChecked());
    // A label with a buddy passes its keyboard shortcut on to the control it names, so none may be
    // left without one.
    for (QLabel* label : widget->findChildren<QLabel*>())
        EXPECT_NE(label->buddy(), nullptr) << label->text().toStdString();

    // Every user change posts once; so does the plug-in writing a number.
    const int before = page_.changes;
    week->click();
    south->click();
    Choose(azimuth, 0);
    maxElevation->setValue(60);
    startPass->setValue(600);
    // The change notices are posted, not delivered at once, so the count is right only after the
    // queue has been worked off. The five are week, south, the azimuth port and the two numbers.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(page_.changes, before + 5);
    // A property set from outside also reaches the open widget. The box follows it and counts as
    // the sixth change.
    Set(kMaxElevation, 10);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(maxElevation->value(), 10);
    EXPECT_EQ(page_.changes, before + 6);
    // Back to 60, so that Apply has a number to store that SetProperty would have turned into 0.
    maxElevation->setValue(60);

    // The picture is taken only when the environment variable names a folder, and no check depends
    // on it.
    if (const char* folder = std::getenv("SKYVANE_SCREENSHOTS")) {
        page_.resize(page_.sizeHint().expandedTo(widget->sizeHint()));
        widget->resize(page_.size());
        page_.grab().save(QString("%1/rc2800prk_settings.png").arg(folder));
    }

    // The azimuth port moves to COM3 and reopens there; the elevation port
    // stays as it was. The limits of SetProperty do not apply.
    std::string message;
    ASSERT_EQ(Apply(&message), S_OK) << message;
    EXPECT_EQ(Property(kAzimuthPort).Get().lVal, 3);
    EXPECT_EQ(Property(kElevationPort).Get().lVal, kElevationPortNumber);
    EXPECT_EQ(Property(kCalibrate).Get().lVal, 3);
    EXPECT_EQ(Property(kMaxElevation).Get().lVal, 60);
    EXPECT_EQ(Property(kStartPass).Get().lVal, 600);
    EXPECT_EQ(Property(kAzimuthCenter).Get().lVal, 1);
    // The stored numbers alone do not prove a reopening, so a pointing shows which devices are in
    // use: COM3 gets the azimuth text and the old terminal stays silent.
    ASSERT_EQ(rotor_->SetPosition(10, 20, nullptr, 0, 0), S_OK);
    EXPECT_EQ(Next(third, "AP0010.0\r;"), "AP0010.0\r;");
    EXPECT_EQ(Next(el_, "AP0020.0\r;"), "AP0020.0\r;");
    EXPECT_TRUE(az_.ReadUntilQuiet(150ms).empty()) << "the old azimuth port is closed";

    // Nothing changed and both open: nothing reopened, E_FAIL.
    EXPECT_EQ(Apply(&message), E_FAIL);
    // With no calibration checked the schedule reads 4.
    auto* group = week->group();
    // An exclusive group does not let its checked button be unchecked, so the exclusivity is
    // lifted just long enough to leave no button checked.
    group->setExclusive(false);
    week->setChecked(false);
    group->setExclusive(true);
    // E_FAIL here means only that no port was reopened. The settings are stored all the same, as
    // the schedule shows.
    EXPECT_EQ(Apply(), E_FAIL);
    EXPECT_EQ(Property(kCalibrate).Get().lVal, 4);
}

TEST_F(Rc2800PrkSession, EqualPortsStoreNothing)
{
    Start();
    QWidget* widget = Edit();
    ASSERT_NE(widget, nullptr);
    auto* azimuth = Control<QComboBox>(widget, "azimuthPort");
    auto* elevation = Control<QComboBox>(widget, "elevationPort");
    auto* never = Control<QRadioButton>(widget, "calibrateNever");
    auto* week = Control<QRadioButton>(widget, "calibrateEveryWeek");
    ASSERT_TRUE(azimuth && elevation && never && week);
    EXPECT_TRUE(never->isChecked());
    // Both boxes list the same ports in the same order, so the same index means the same port.
    Choose(elevation, azimuth->currentIndex());
    // A second change next to the port conflict, to show that the refusal comes before anything is
    // stored: the schedule has to stay at 0.
    week->click();
    std::string message;
    EXPECT_EQ(Apply(&message), E_FAIL);
    EXPECT_EQ(message,
              "Failed to apply the control settings. Must use different serial ports for azimuth and elevation.");
    EXPECT_EQ(Property(kElevationPort).Get().lVal, kElevationPortNumber);
    EXPECT_EQ(Property(kCalibrate).Get().lVal, 0);
    // Still on both ports.
    ASSERT_EQ(rotor_->SetPosition(1, 2, nullptr, 0, 0), S_OK);
    EXPECT_EQ(Next(az_, "AP0001.0\r;"), "AP0001.0\r;");
    EXPECT_EQ(Next(el_, "AP0002.0\r;"), "AP0002.0\r;");
}

TEST_F(Rc2800PrkSession, NoPortPresent)
{
    // With no port mapped the boxes fall back to listing all 12. Neither port has been chosen, so
    // Apply sees the same choice twice and refuses it like any equal pair.
    MapSerialPorts({});
    QWidget* widget = Edit();
    ASSERT_NE(widget, nullptr);
    auto* azimuth = Control<QComboBox>(widget, "azimuthPort");
    auto* elevation = Control<QComboBox>(widget, "elevationPort");
    ASSERT_TRUE(azimuth && elevation);
    EXPECT_EQ(azimuth->count(), 12) << "every port, with its device";
    EXPECT_EQ(elevation->count(), 12);
    std::string message;
    EXPECT_EQ(Apply(&message), E_FAIL);
    EXPECT_EQ(message,
              "Failed to apply the control settings. Must use different serial ports for azimuth and elevation.");
}

TEST_F(Rc2800PrkSession, ApplyOpensBothPortsAndReportsTheElevationFailure)
{
    std::string message;
    // Apply before the widget was ever made fails without a text. At the end of the test, with the
    // widget made and then deleted, the same call does give one.
    EXPECT_EQ(Apply(&message), E_FAIL);
    EXPECT_EQ(message, "") << "no widget, no message";
    QWidget* widget = Edit();
    ASSERT_NE(widget, nullptr);
    // Only COM5 and COM7 are mapped at this point, so they are entries 0 and 1. Start was not
    // called, so Apply does the first opening of both ports.
    Choose(Control<QComboBox>(widget, "azimuthPort"), 0);  // COM5
    Choose(Control<QComboBox>(widget, "elevationPort"), 1); // COM7
    ASSERT_EQ(Apply(&message), S_OK) << message;
    EXPECT_FALSE(Untouched(az_));
    EXPECT_FALSE(Untouched(el_));

    // Both fail (other programs hold the devices): the elevation port's message.
    PseudoTerminal third, fourth;
    ASSERT_TRUE(third.Valid() && fourth.Valid());
    MapSerialPorts({{3, third.SlavePath()}, {kPort, az_.SlavePath()}, {kElevationPortNumber, el_.SlavePath()},
                    {9, fourth.SlavePath()}});
    OtherProcessHolder holdThird(third.SlavePath()), holdFourth(fourth.SlavePath());
    ASSERT_TRUE(holdThird.Holding() && holdFourth.Holding());
    // Edit is called again for boxes that list the new map: COM3, COM5, COM7 and COM9, which makes
    // COM9 entry 3.
    widget = Edit();
    ASSERT_NE(widget, nullptr);
    Choose(Control<QComboBox>(widget, "azimuthPort"), 0);   // COM3
    Choose(Control<QComboBox>(widget, "elevationPort"), 3); // COM9
    // The elevation port is tried even though the azimuth port has failed, and its message is the
    // one that remains. Initiate differs, as it stops at the first failure.
    EXPECT_EQ(Apply(&message), E_FAIL);
    EXPECT_EQ(message, "Failed to open communication device: " + fourth.SlavePath() + ": Device or resource busy");
    // The new numbers are stored before the ports are opened and stay stored when that fails. The
    // old ports are closed by then, so a pointing is refused.
    EXPECT_EQ(Property(kAzimuthPort).Get().lVal, 3);
    EXPECT_EQ(Property(kElevationPort).Get().lVal, 9);
    EXPECT_EQ(rotor_->SetPosition(1, 2, nullptr, 0, 0), E_FAIL) << "both ports closed";

    // The plug-in has to notice that its widget is gone: Apply must fail with a message instead of
    // reading deleted controls.
    delete widget;
    EXPECT_EQ(Apply(&message), E_FAIL);
    EXPECT_EQ(message, "Failed to apply the control settings.");
}

TEST_F(Rc2800PrkSession, RegisteredUnderItsName)
{
    // The plug-in's registration is read from the user's settings, where each rotor control has a
    // group named after its program name.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kCatalogueOrganisation, kCatalogueApplication);
    settings.beginGroup("RotorControls");
    const QStringList groups = settings.childGroups();
    EXPECT_TRUE(groups.contains("Skyvane.RotorControl.M2RC2800PRKX2SU")) << groups.join(",").toStdString();
    EXPECT_EQ(settings.value("Skyvane.RotorControl.M2RC2800PRKX2SU/Name").toString(), "M2RC2800PRKX2SU");
}

// A unit stays connected but stops answering the status query, or answers
// what cannot be read: once a query has gone unanswered for the answer time,
// the last angles are no position (GetPosition fails, still asking) and a
// pointing, though still sent, is not taken as accepted; the next answer
// ends that.
TEST_F(Rc2800PrkSession, AUnitThatGoesQuietOrAnswersGarbageHasNoPositionUntilItAnswersAgain)
{
    // The divisor speeds up the plug-in's timers tenfold, from 5 s to 500 ms, so that the silence
    // does not hold up the test.
    SetRotorTimerDivisor(rotor_, 10); // an answer time of 500 ms
    Start();
    Set(kAzimuthCenter, 0);
    FakeSerialUnit azimuth(az_, FakeSerialUnit::Replies("BI0;", "AS-270;"));
    FakeSerialUnit elevation(el_, FakeSerialUnit::Replies("BI0;", "AS12.5;"));
    ASSERT_TRUE(WaitForPosition([](HRESULT hr, double a, double e) { return hr == S_OK && a == 270 && e == 12.5; }));
    // The garbage case still sends complete tokens. It shows that the silence is measured by
    // readable answers and not by bytes arriving.
    const Quiet cases[] = {
        {"quiet", FakeSerialUnit::Nothing()},
        {"garbage", FakeSerialUnit::Replies("BI0;", "#S12;AQ3;")},
    };
    for (const Quiet& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(UntilSilent(elevation, c));
        // Only the elevation has gone quiet, yet the pointing as a whole is reported as failed.
        EXPECT_EQ(rotor_->SetPosition(100, 40, nullptr, 0, 0), E_FAIL) << "nothing confirms it was taken";
        EXPECT_TRUE(elevation.WaitToHear("AP0040.0\r;")) << "but it went out";
        // The first readable answer is enough: the position is valid again and the next pointing
        // is accepted, without reopening the port. This also readies the unit for the second case.
        elevation.SetAnswer(FakeSerialUnit::Replies("BI0;", "AS40.0;"));
        EXPECT_TRUE(WaitForPosition([](HRESULT hr, double a, double e) { return hr == S_OK && a == 270 && e == 40; }));
        EXPECT_EQ(rotor_->SetPosition(100, 41, nullptr, 0, 0), S_OK);
    }
    SetRotorTimerDivisor(rotor_, 1);
}

} // namespace
