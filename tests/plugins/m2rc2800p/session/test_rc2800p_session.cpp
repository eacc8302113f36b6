// Whole RC2800P (older protocol) sessions: the built plug-in created through
// the host's loader, its COM port mapped onto a pseudo-terminal whose master
// plays the controller; its one property, its settings widget and Apply.
#include "SerialPluginSession.h"

#include "plugins/common/SerialChannel.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>

#include <termios.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// {527DC8A3-1D2E-4F2C-B30D-48766ECA11B2}
constexpr CLSID kClsid{0x527DC8A3, 0x1D2E, 0x4F2C, {0xB3, 0x0D, 0x48, 0x76, 0x6E, 0xCA, 0x11, 0xB2}};

// Plays both ends of a serial session: the tests command the plug-in through rotor_ and host_, and
// act as the controller through pty_. A pointing goes out as an axis letter and whole degrees,
// each ended by a carriage return; reports come back as "A=" and "E=" texts ended by a carriage
// return or a NUL. The axis order flips after each pointing sent, so an expected text depends on
// how many pointings the same test made before it. Reports arrive on their own time, so positions
// are polled with WaitForPosition rather than read once.
class Rc2800pSession : public SerialPluginSession {
protected:
    Rc2800pSession() : SerialPluginSession("Rc2800PDriver.so", kClsid) {}

    void Start(int port = kPort)
    {
        // The port has to be stored before Initiate opens it, as the property starts at -1. A
        // failed assertion in this helper leaves only the helper, not the calling test.
        ASSERT_EQ(rotor_->SetProperty(0, Variant::FromI4(port).Get()), S_OK);
        std::string message;
        ASSERT_EQ(host_.Initiate(&message), S_OK) << message;
    }
};

TEST_F(Rc2800pSession, PortIsRawEightNoneOneAt9600)
{
    Start();
    const LineSettings line = pty_.Line();
    EXPECT_EQ(line.rate, 9600u);
    EXPECT_EQ(line.cflag & CSIZE, unsigned(CS8));
    EXPECT_EQ(line.cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    // In canonical mode the terminal would hold input back until its own line end, while reports
    // here may end in a NUL.
    EXPECT_EQ(line.lflag & ICANON, 0u);
    EXPECT_TRUE(line.exclusive);
}

TEST_F(Rc2800pSession, PointingsAlternateTheAxisOrderWithWholeDegrees)
{
    Start();
    // The last argument of Point is the number of bytes to read back: "E\r45\rA\r124\r" has 11.
    EXPECT_EQ(Point(123.5, 45.4, 11), "E\r45\rA\r124\r");
    EXPECT_EQ(Point(123.5, 45.4, 11), "A\r124\rE\r45\r");
    // The results fit adding 0.5 and cutting toward zero: 123.5 gives 124, 45.4 gives 45, -1.7
    // gives -1.2 and so -1, and -0.4 gives 0 without a minus sign.
    EXPECT_EQ(Point(10, -1.7, 10), "E\r-1\rA\r10\r");
    EXPECT_EQ(Point(10, -0.4, 9), "A\r10\rE\r0\r");
    EXPECT_TRUE(pty_.ReadUntilQuiet(100ms).empty());
}

TEST_F(Rc2800pSession, RefusedAnglesWriteNothingAndKeepTheOrder)
{
    Start();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 3e9 is finite but does not fit a 32-bit integer, so a check for NaN and infinity alone would
    // let it through.
    for (const auto& [az, el] : {std::pair{nan, 0.0}, {0.0, INFINITY}, {3e9, 0.0}, {0.0, -3e9}})
        EXPECT_EQ(rotor_->SetPosition(az, el, nullptr, 0, 0), E_FAIL) << az << " " << el;
    EXPECT_TRUE(pty_.ReadUntilQuiet(200ms).empty());
    EXPECT_EQ(Point(1, 2, 8), "E\r2\rA\r1\r") << "a refused pointing does not flip the order";
}

TEST_F(Rc2800pSession, ClosedPortRefusesPointingsAndGivesNoPosition)
{
    EXPECT_EQ(rotor_->SetPosition(1, 2, nullptr, 0, 0), E_FAIL);
    double az = 0, el = 0;
    // S_FALSE counts as success in COM, so a caller has to compare with S_OK to know that both
    // angles are valid. The zeros set above must be overwritten with kRotorNoValue.
    EXPECT_EQ(rotor_->GetPosition(&az, &el), S_FALSE);
    EXPECT_EQ(az, kRotorNoValue);
    EXPECT_EQ(el, kRotorNoValue);
    VARIANT response;
    VariantInit(&response);
    EXPECT_EQ(rotor_->WriteRaw(Variant(u"CAL").Get(), &response), S_FALSE);
    EXPECT_EQ(response.vt, VT_EMPTY);
}

TEST_F(Rc2800pSession, ReplyLinesSetTheAngles)
{
    Start();
    double az = 0, el = 0;
    EXPECT_EQ(rotor_->GetPosition(&az, &el), S_FALSE);
    // Only the azimuth: the elevation text goes with the part before "A=".
    ASSERT_TRUE(pty_.Write(Text("E=45.6 A=123.4\r")));
    EXPECT_TRUE(WaitForPosition([](HRESULT hr, double a, double e) {
        return hr == S_FALSE && a == 123.4 && e == kRotorNoValue;
    }));
    // Split over two reads: parsed when the carriage return arrives.
    ASSERT_TRUE(pty_.Write(Text("E=4")));
    // Gives the reader time to take the first half by itself; the S_FALSE that follows shows that
    // "E=4" was not read as an elevation of 4.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(rotor_->GetPosition(&az, &el), S_FALSE);
    ASSERT_TRUE(pty_.Write(Text("5.6\r")));
    // The azimuth of 123.4 comes from the earlier report: each axis keeps its last value when a
    // line brings only the other.
    EXPECT_TRUE(WaitForPosition([](HRESULT hr, double a, double e) { return hr == S_OK && a == 123.4 && e == 45.6; }));
    // Both, ended by a NUL byte; then a flood without a terminator, then a line.
    ASSERT_TRUE(pty_.Write({'A', '=', '1', ' ', 'E', '=', '2', 0}));
    EXPECT_TRUE(WaitForPosition([](HRESULT hr, double a, double e) { return hr == S_OK && a == 1 && e == 2; }));
    ASSERT_TRUE(pty_.Write(Bytes(64 * 1024, 'x')));
    // The leading carriage return ends the 64 KiB of junk, so that the report after it is parsed
    // as a line of its own.
    ASSERT_TRUE(pty_.Write(Text("\rA=3 E=4\r")));
    EXPECT_TRUE(WaitForPosition([](HRESULT hr, double a, double e) { return hr == S_OK && a == 3 && e == 4; }));
}

TEST_F(Rc2800pSession, PositionFailsOnceTheReaderEnded)
{
    Start();
    ASSERT_TRUE(pty_.Write(Text("A=1 E=2\r")));
    ASSERT_TRUE(WaitForPosition([](HRESULT hr, double, double) { return hr == S_OK; }));
    pty_.CloseMaster();
    // The angles 1 and 2 are still the last ones received, but they must not be given out as a
    // current position once the line is gone.
    EXPECT_TRUE(WaitForPosition([](HRESULT hr, double, double) { return hr == E_FAIL; }));
}

TEST_F(Rc2800pSession, HungUpDeviceRefusesPointingsAndAFailedReopenKnowsNoPosition)
{
    Start();
    ASSERT_TRUE(pty_.Write(Text("A=1 E=2\r")));
    ASSERT_TRUE(WaitForPosition([](HRESULT hr, double, double) { return hr == S_OK; }));
    EXPECT_EQ(PointWhenFree(10, 20), S_OK);
    pty_.CloseMaster();
    ASSERT_TRUE(WaitForPosition([](HRESULT hr, double, double) { return hr == E_FAIL; }));
    std::this_thread::sleep_for(100ms); // the last writer has given its token back
    ExpectGoneDeviceRefusesPointingsAndKnowsNoPosition();
}

TEST_F(Rc2800pSession, BusyWriterRefusesPointingsAndTeardownIsBounded)
{
    Start();
    // With output stopped the write cannot finish, which keeps the writer busy for as long as the
    // test needs.
    ASSERT_TRUE(pty_.StopOutput());
    // S_OK comes back although no output can flow, so it means the pointing was taken on, not that
    // it was sent.
    ASSERT_EQ(rotor_->SetPosition(123.5, 45.4, nullptr, 0, 0), S_OK);
    // The token is held until the stalled write ends: refused, nothing added.
    EXPECT_EQ(rotor_->SetPosition(200, 10, nullptr, 0, 0), E_FAIL);
    EXPECT_EQ(rotor_->SetPosition(201, 11, nullptr, 0, 0), E_FAIL);
    const auto start = Clock::now();
    host_.Release();
    // Release may wait for the stalled writer up to its write bound but not for the controller;
    // the extra second is slack for the rest of the teardown.
    EXPECT_LT(Clock::now() - start, kSerialWriteBound + 1s);
    pty_.StartOutput();
    const std::string written = Shown(pty_.ReadUntilQuiet(200ms));
    // The stalled write may have been cut off anywhere, so any beginning of the first pointing
    // passes, even an empty one; a byte from the two refused pointings would not.
    EXPECT_EQ(std::string("E\r45\rA\r124\r").substr(0, written.size()), written) << "only the first pointing";
}

TEST_F(Rc2800pSession, OneComPortProperty)
{
    int count = 0;
    EXPECT_EQ(rotor_->GetNumProperties(&count), S_OK);
    EXPECT_EQ(count, 1);
    Variant value;
    Bstr name;
    ASSERT_EQ(rotor_->GetProperty(0, value.Put(), name.Put()), S_OK);
    EXPECT_EQ(std::u16string(name.View()), u"COMPORT");
    EXPECT_EQ(value.Type(), VT_I4);
    // -1 stands for a port that has not been set.
    EXPECT_EQ(value.Get().lVal, -1);
    Variant other;
    Bstr otherName;
    EXPECT_EQ(rotor_->GetProperty(1, other.Put(), otherName.Put()), E_FAIL);
    EXPECT_EQ(rotor_->GetProperty(-1, other.Put(), otherName.Put()), E_FAIL);
    // The type has to be VT_I4 exactly: neither a 16-bit integer nor a string holding a number is
    // converted.
    EXPECT_EQ(rotor_->SetProperty(0, Variant::FromI2(3).Get()), E_FAIL);
    EXPECT_EQ(rotor_->SetProperty(0, Variant(u"3").Get()), E_FAIL);
    EXPECT_EQ(rotor_->SetProperty(1, Variant::FromI4(3).Get()), E_FAIL);
    ASSERT_EQ(rotor_->SetProperty(0, Variant::FromI4(7).Get()), S_OK);
    Variant stored;
    Bstr storedName;
    ASSERT_EQ(rotor_->GetProperty(0, stored.Put(), storedName.Put()), S_OK);
    EXPECT_EQ(stored.Get().lVal, 7);
}

TEST_F(Rc2800pSession, SetPropertyNeverReopens)
{
    Start();
    ASSERT_EQ(rotor_->SetProperty(0, Variant::FromI4(9).Get()), S_OK);
    EXPECT_EQ(Point(1, 2, 8), "E\r2\rA\r1\r") << "still on the first port";
}

TEST_F(Rc2800pSession, WidgetListsPortsAndApplyReopensOnChange)
{
    PseudoTerminal other;
    ASSERT_TRUE(other.Valid());
    // Mapped before Start so that both ports are there when the widget lists them: COM3 at index 0
    // and COM5, the open one, at index 1.
    MapSerialPorts({{3, other.SlavePath()}, {kPort, pty_.SlavePath()}});
    Start();
    QWidget* widget = Edit();
    ASSERT_NE(widget, nullptr);
    auto* port = widget->findChild<QComboBox*>("comPort");
    ASSERT_NE(port, nullptr);
    ASSERT_EQ(PresentPorts(port), QStringList({"COM3", "COM5"}));
    EXPECT_EQ(ChosenPort(port), "COM5");
    for (QLabel* label : widget->findChildren<QLabel*>())
        EXPECT_NE(label->buddy(), nullptr);
    // Showing a set property posts nothing; the user's choice posts once.
    ASSERT_EQ(rotor_->SetProperty(0, Variant::FromI4(3).Get()), S_OK);
    // The widget follows a property change through a posted event, and no event loop runs here, so
    // the test delivers it by hand.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(ChosenPort(port), "COM3");
    EXPECT_EQ(page_.changes, 0);
    port->setCurrentIndex(1);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent explicitly to stand for the user.
    emit port->activated(1);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(page_.changes, 1);

    // Pictures are saved only when the environment variable names a folder; a normal run skips
    // this.
    if (const char* folder = std::getenv("SKYVANE_SCREENSHOTS")) {
        page_.resize(360, 80);
        page_.grab().save(QString("%1/rc2800p_settings.png").arg(folder));
    }

    // The same port as stored (5), open: not reopened.
    ASSERT_EQ(rotor_->SetProperty(0, Variant::FromI4(kPort).Get()), S_OK);
    // E_FAIL here means that nothing was applied, not that the port broke: the pointing below
    // still goes out on it.
    EXPECT_EQ(Apply(), E_FAIL);
    EXPECT_EQ(Point(1, 2, 8), "E\r2\rA\r1\r");
    // Another port: reopened there.
    port->setCurrentIndex(0);
    ASSERT_EQ(Apply(), S_OK);
    ASSERT_EQ(rotor_->SetPosition(1, 2, nullptr, 0, 0), S_OK) << "the reopening ended the writer";
    // The axis order carries on across the reopening: the pointing on the old port began with E,
    // so this one begins with A.
    EXPECT_EQ(Shown(other.Read(8)), "A\r1\rE\r2\r");
}

TEST_F(Rc2800pSession, ApplyMessages)
{
    std::string message;
    // Before Edit has made a widget there is no choice to apply, and the failure comes without a
    // text.
    EXPECT_EQ(Apply(&message), E_FAIL);
    EXPECT_EQ(message, "") << "no widget, no message";
    MapSerialPorts({});
    QWidget* widget = Edit();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(Apply(&message), E_FAIL) << "no port present: the first number is chosen, and its device is missing";
    EXPECT_EQ(message, "Failed to open communication device: /nonexistent/skyvane-tty1: No such file or directory");
    // A setting naming something that is no serial line is refused unopened.
    MapSerialPorts({{1, "/dev/null"}});
    EXPECT_EQ(Apply(&message), E_FAIL);
    EXPECT_EQ(message, "Failed to open communication device: /dev/null: not a serial port");
    // The widget can be destroyed while the plug-in lives on; Apply has to notice this instead of
    // using a dead pointer, and answers with a fixed text, unlike the case where no widget was
    // ever made.
    delete widget;
    EXPECT_EQ(Apply(&message), E_FAIL);
    EXPECT_EQ(message, "Failed to apply the control settings.");
}

// The controller stays connected but stops reporting, or sends only what
// cannot be read: once nothing readable came within the answer time, the
// last angles are no position (GetPosition fails) and a pointing, though
// still written, is not taken as accepted; the next report ends that.
TEST_F(Rc2800pSession, AControllerThatGoesQuietOrSendsGarbageHasNoPositionUntilItReportsAgain)
{
    // The divisor shortens the nominal 5 s, so that each silent phase passes quickly.
    SetRotorTimerDivisor(rotor_, 10); // an answer time of 500 ms
    Start();
    FakeSerialUnit unit(pty_, FakeSerialUnit::Always("A=10 E=20\r"));
    ASSERT_TRUE(WaitForPosition([](HRESULT hr, double a, double e) { return hr == S_OK && a == 10 && e == 20; }));
    const Quiet cases[] = {
        {"quiet", FakeSerialUnit::Nothing()},
        {"garbage", FakeSerialUnit::Always("\x7f\x13 ?? B=1\r")},
    };
    int angle = 30;
    for (const Quiet& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(UntilSilent(unit, c));
        EXPECT_EQ(rotor_->SetPosition(angle, 5, nullptr, 0, 0), E_FAIL) << "nothing confirms it was taken";
        // Only the azimuth part is awaited, because it reads the same whichever axis goes first.
        EXPECT_TRUE(unit.WaitToHear("A\r" + std::to_string(angle) + "\r")) << "but it went out";
        // The unit now reports the commanded angle, which differs from the last report, so a
        // position left over from before the silence cannot pass the next check.
        unit.SetAnswer(FakeSerialUnit::Always("A=" + std::to_string(angle) + " E=5\r"));
        EXPECT_TRUE(WaitForPosition([&](HRESULT hr, double a, double e) { return hr == S_OK && a == angle && e == 5; }));
        // With reports flowing again a pointing is accepted as before.
        EXPECT_EQ(PointWhenFree(angle + 1, 6), S_OK);
        ++angle;
    }
    SetRotorTimerDivisor(rotor_, 1);
}

} // namespace
