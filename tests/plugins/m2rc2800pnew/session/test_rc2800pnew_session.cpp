// Whole RC2800P (newer protocol) sessions: the built plug-in created through
// the host's loader, its COM port mapped onto a pseudo-terminal whose master
// plays the controller: the four properties and their limits, the settings
// widget and Apply, calibration through WriteRaw and prepositions.
#include "SerialPluginSession.h"

#include "plugins/common/SerialChannel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include <cstdlib>

namespace {

using namespace std::chrono_literals;

// {DFDF8197-222F-4424-8AFA-C283E246E3F2}
constexpr CLSID kClsid{0xDFDF8197, 0x222F, 0x4424, {0x8A, 0xFA, 0xC2, 0x83, 0xE2, 0x46, 0xE3, 0xF2}};

// Drives the built plug-in through its rotor interface while the test plays the controller on
// pty_. Start stores the COM port and then initiates the host, and it has to run before a test
// expects bytes on the line. Settings go in through SetProperty or through the widget with Edit
// and Apply, and are read back with Get. Moves and calibrations are judged by the bytes that
// arrive at the master side, since the return value alone does not tell what was sent.
class Rc2800pNewSession : public SerialPluginSession {
protected:
    Rc2800pNewSession() : SerialPluginSession("Rc2800PNewDriver.so", kClsid) {}

    // The port is stored first because initiating opens it. A failed ASSERT here leaves only this
    // helper, and the calling test runs on.
    void Start(int port = kPort)
    {
        ASSERT_EQ(rotor_->SetProperty(0, Variant::FromI4(port).Get()), S_OK);
        std::string message;
        ASSERT_EQ(host_.Initiate(&message), S_OK) << message;
    }
    Variant Get(int index, std::u16string* name = nullptr) { return Property(index, name); }
};

// The order is that of the property indexes 0 to 3, so 4 is the first index that must be refused.
enum Property { kComPort, kCalibrate, kMaxElevation, kCheckStuck };

TEST_F(Rc2800pNewSession, FourPropertiesWithTheirLimits)
{
    int count = 0;
    EXPECT_EQ(rotor_->GetNumProperties(&count), S_OK);
    EXPECT_EQ(count, 4);
    const char16_t* names[] = {u"COMPORT", u"CALIBRATE", u"MAX_ELVTN", u"CHCK_STCK"};
    const VARTYPE types[] = {VT_I4, VT_I4, VT_I4, VT_BOOL};
    for (int i = 0; i < 4; ++i) {
        std::u16string name;
        const Variant value = Get(i, &name);
        EXPECT_EQ(name, names[i]);
        EXPECT_EQ(value.Type(), types[i]);
    }
    EXPECT_EQ(Get(kComPort).Get().lVal, -1);
    EXPECT_EQ(Get(kCheckStuck).Get().boolVal, VARIANT_FALSE);
    Variant other;
    Bstr otherName;
    EXPECT_EQ(rotor_->GetProperty(4, other.Put(), otherName.Put()), E_FAIL);

    struct Case {
        int index;
        std::int32_t given, stored;
    };
    // Out-of-range values are accepted with S_OK but stored as 0: calibration keeps 0 to 3, the
    // maximum elevation 0 to 59. The COM port is stored unchecked, even as -7.
    for (const Case& c : {Case{kCalibrate, 3, 3}, Case{kCalibrate, 4, 0}, Case{kCalibrate, -1, 0}, Case{kCalibrate, 1, 1},
                          Case{kMaxElevation, 59, 59}, Case{kMaxElevation, 60, 0}, Case{kMaxElevation, -5, 0},
                          Case{kMaxElevation, 0, 0}, Case{kComPort, -7, -7}}) {
        ASSERT_EQ(rotor_->SetProperty(c.index, Variant::FromI4(c.given).Get()), S_OK);
        EXPECT_EQ(Get(c.index).Get().lVal, c.stored) << c.index << " " << c.given;
    }
    ASSERT_EQ(rotor_->SetProperty(kCheckStuck, Variant::FromBool(true).Get()), S_OK);
    EXPECT_EQ(Get(kCheckStuck).Get().boolVal, VARIANT_TRUE);
    // Filled by hand to get a boolVal of 1, which is neither VARIANT_TRUE (-1) nor VARIANT_FALSE
    // (0).
    VARIANT one;
    VariantInit(&one);
    one.vt = VT_BOOL;
    one.boolVal = 1;
    ASSERT_EQ(rotor_->SetProperty(kCheckStuck, one), S_OK);
    EXPECT_EQ(Get(kCheckStuck).Get().boolVal, VARIANT_FALSE) << "only VARIANT_TRUE counts";
    // The type has to match exactly: a VT_I4 of -1 is refused for the flag although VARIANT_TRUE
    // has the same value, and a VT_I2 is refused for the calibration.
    EXPECT_EQ(rotor_->SetProperty(kCheckStuck, Variant::FromI4(-1).Get()), E_FAIL);
    EXPECT_EQ(rotor_->SetProperty(kCalibrate, Variant::FromI2(1).Get()), E_FAIL);
    EXPECT_EQ(rotor_->SetProperty(4, Variant::FromI4(1).Get()), E_FAIL);
}

TEST_F(Rc2800pNewSession, WriteRawCalCalibratesInAnyCase)
{
    Start();
    for (const char16_t* command : {u"CAL", u"cal", u"Cal"}) {
        VARIANT response;
        VariantInit(&response);
        // S_FALSE comes back for "CAL" and for the unknown "CALX" alike, so only the bytes on the
        // line show whether a calibration ran.
        EXPECT_EQ(rotor_->WriteRaw(Variant(command).Get(), &response), S_FALSE);
        EXPECT_EQ(response.vt, VT_EMPTY);
        EXPECT_EQ(Shown(pty_.Read(12)), "A\rCAL\rE\rCAL\r");
    }
    VARIANT response;
    VariantInit(&response);
    EXPECT_EQ(rotor_->WriteRaw(Variant(u"CALX").Get(), &response), S_FALSE);
    EXPECT_EQ(rotor_->WriteRaw(Variant::FromI4(1).Get(), &response), S_FALSE);
    EXPECT_TRUE(pty_.ReadUntilQuiet(200ms).empty());
}

TEST_F(Rc2800pNewSession, QualifyingPrepositionWithNoCalibrationDueMoves)
{
    Start();
    ASSERT_EQ(rotor_->SetProperty(kCalibrate, Variant::FromI4(1).Get()), S_OK);
    // The last calibration is the object's making: nothing is due yet, so a
    // qualifying preposition is sent as a move.
    for (const char16_t* text : {u"preposition", u"PrePosition", u"TRACK"}) {
        Bstr reason{std::u16string_view(text)};
        HRESULT hr = E_FAIL;
        // E_FAIL can mean that the previous move's writer still holds the token, so the call is
        // repeated up to 4000 times, 1 ms apart.
        for (int i = 0; i < 4000 && (hr = rotor_->SetPosition(10, 20, reason.Get(), 0, 90)) == E_FAIL; ++i)
            std::this_thread::sleep_for(1ms);
        EXPECT_EQ(hr, S_OK);
        // Only the absence of CAL is checked, because the axis order turns with each move.
        EXPECT_EQ(Shown(pty_.Read(11)).find("CAL"), std::string::npos);
    }
}

TEST_F(Rc2800pNewSession, WidgetShowsAndAppliesTheSettings)
{
    // A second terminal stands in for COM3, so the later change of port has somewhere to go and
    // its bytes can be told from those on pty_.
    PseudoTerminal other;
    ASSERT_TRUE(other.Valid());
    MapSerialPorts({{3, other.SlavePath()}, {kPort, pty_.SlavePath()}});
    Start();
    ASSERT_EQ(rotor_->SetProperty(kCalibrate, Variant::FromI4(2).Get()), S_OK);
    ASSERT_EQ(rotor_->SetProperty(kMaxElevation, Variant::FromI4(30).Get()), S_OK);
    QWidget* widget = Edit();
    ASSERT_NE(widget, nullptr);
    auto* port = widget->findChild<QComboBox*>("comPort");
    auto* day = widget->findChild<QRadioButton*>("calibrateEveryDay");
    auto* week = widget->findChild<QRadioButton*>("calibrateEveryWeek");
    auto* elevation = widget->findChild<QSpinBox*>("maximumElevation");
    auto* stuck = widget->findChild<QCheckBox*>("stopStuck");
    ASSERT_TRUE(port && day && week && elevation && stuck);
    EXPECT_EQ(ChosenPort(port), "COM5");
    EXPECT_TRUE(day->isChecked());
    EXPECT_EQ(elevation->value(), 30);
    EXPECT_EQ(elevation->maximum(), 60);
    EXPECT_FALSE(stuck->isChecked());
    for (QLabel* label : widget->findChildren<QLabel*>())
        EXPECT_NE(label->buddy(), nullptr);
    // Counted from here, so changes signalled while the widget was being filled do not matter. The
    // spin box is set only after the check, which leaves exactly the two clicks.
    const int before = page_.changes;
    week->click();
    stuck->click();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(page_.changes, before + 2);
    elevation->setValue(45);

    // Runs only when the environment variable names a folder; the picture is not checked.
    if (const char* folder = std::getenv("SKYVANE_SCREENSHOTS")) {
        page_.resize(520, 260);
        page_.grab().save(QString("%1/rc2800pnew_settings.png").arg(folder));
    }

    // The settings are stored even though Apply fails: the reads below find week (3), 45 and the
    // stuck check on.
    EXPECT_EQ(Apply(), E_FAIL) << "same port, open: not reopened";
    EXPECT_EQ(Get(kCalibrate).Get().lVal, 3);
    EXPECT_EQ(Get(kMaxElevation).Get().lVal, 45);
    EXPECT_EQ(Get(kCheckStuck).Get().boolVal, VARIANT_TRUE);
    // Setting a property shows it.
    ASSERT_EQ(rotor_->SetProperty(kCalibrate, Variant::FromI4(0).Get()), S_OK);
    EXPECT_TRUE(widget->findChild<QRadioButton*>("calibrateNever")->isChecked());
    // Another port: reopened there.
    port->setCurrentIndex(0);
    // Index 0 is COM3, the other terminal. The move after it is the first of this session, so the
    // elevation line leads.
    ASSERT_EQ(Apply(), S_OK);
    ASSERT_EQ(rotor_->SetPosition(1, 2, nullptr, 0, 0), S_OK);
    EXPECT_EQ(Shown(other.Read(10)), "E2.0\rA1.0\r");
}

TEST_F(Rc2800pNewSession, BusyWriterRefusesPointingsAndTeardownIsBounded)
{
    Start();
    // With output stopped the writer cannot finish, which keeps the token held for the refusals
    // below.
    ASSERT_TRUE(pty_.StopOutput());
    ASSERT_EQ(rotor_->SetPosition(123.5, 45, nullptr, 0, 0), S_OK);
    // The token is held until the stalled write ends: refused, nothing added.
    EXPECT_EQ(rotor_->SetPosition(200, 10, nullptr, 0, 0), E_FAIL);
    EXPECT_EQ(rotor_->SetPosition(201, 11, nullptr, 0, 0), E_FAIL);
    const auto start = std::chrono::steady_clock::now();
    host_.Release();
    // The release may wait for the stalled write, but no longer than its bound; the extra second
    // is slack for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kSerialWriteBound + 1s);
    pty_.StartOutput();
    const std::string written = Shown(pty_.ReadUntilQuiet(200ms));
    // How much got out before the teardown is open, so any beginning of the first move passes,
    // such as "E45.0\r" or nothing at all. A byte from the refused moves would not match.
    EXPECT_EQ(std::string("E45.0\rA123.5\r").substr(0, written.size()), written) << "only the first move";
}

TEST_F(Rc2800pNewSession, ApplyMessages)
{
    std::string message;
    // No widget has been made yet, and Apply then fails with an empty message. After a widget was
    // made and deleted, the failure carries a text instead.
    EXPECT_EQ(Apply(&message), E_FAIL);
    EXPECT_EQ(message, "");
    MapSerialPorts({});
    QWidget* widget = Edit();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(Apply(&message), E_FAIL);
    EXPECT_EQ(message, "Failed to open communication device: /nonexistent/skyvane-tty1: No such file or directory");
    delete widget;
    EXPECT_EQ(Apply(&message), E_FAIL);
    EXPECT_EQ(message, "Failed to apply the control settings.");
}

// The controller stays connected but stops reporting, or sends only what
// cannot be read: once no reply line came within the answer time, the last
// angles are no position (GetPosition fails) and a move, though still
// written, is not taken as accepted; the next reply ends that.
TEST_F(Rc2800pNewSession, AControllerThatGoesQuietOrSendsGarbageHasNoPositionUntilItReportsAgain)
{
    SetRotorTimerDivisor(rotor_, 10); // an answer time of 500 ms
    Start();
    // For 10 and 20 the answer is "A=10.0 S=1 S\rE=20.0 S=1 S\r", one complete line for each axis.
    const auto reports = [](int azimuth, int elevation) {
        return FakeSerialUnit::Always("A=" + std::to_string(azimuth) + ".0 S=1 S\rE=" + std::to_string(elevation) +
                                      ".0 S=1 S\r");
    };
    FakeSerialUnit unit(pty_, reports(10, 20));
    ASSERT_TRUE(WaitForPosition([](HRESULT hr, double a, double e) { return hr == S_OK && a == 10 && e == 20; }));
    // The garbage case still sends bytes all the time, which must not count as answers: its A line
    // lacks the closing letter and X names no axis.
    const Quiet cases[] = {
        {"quiet", FakeSerialUnit::Nothing()},
        {"garbage", FakeSerialUnit::Always("A=1.0 S=1\rX=1.0 S=0 M\r\x7f\x13\r")},
    };
    int angle = 30;
    for (const Quiet& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(UntilSilent(unit, c));
        HRESULT hr = E_FAIL;
        // A writer still pausing refuses with nothing written; then it goes out.
        for (int i = 0; i < 4000 && !unit.WaitToHear("A" + std::to_string(angle) + ".0\r", 0s); ++i) {
            // E_FAIL means both a busy writer and an unconfirmed move, so the result cannot end
            // the loop. It ends when the unit hears the azimuth line, such as "A30.0\r".
            hr = rotor_->SetPosition(angle, 5, nullptr, 0, 0);
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(unit.WaitToHear("A" + std::to_string(angle) + ".0\r")) << "the move went out";
        EXPECT_EQ(hr, E_FAIL) << "but nothing confirms it was taken";
        // From here the unit reports the angles just sent, which brings the position back and lets
        // the next move return S_OK.
        unit.SetAnswer(reports(angle, 5));
        EXPECT_TRUE(WaitForPosition([&](HRESULT r, double a, double e) { return r == S_OK && a == angle && e == 5; }));
        EXPECT_EQ(PointWhenFree(angle + 1, 6), S_OK);
        ++angle;
    }
    SetRotorTimerDivisor(rotor_, 1);
}

} // namespace
