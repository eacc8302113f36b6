// The RC2800PRKX2SU connection on two pseudo-terminals playing the azimuth
// and the elevation unit: command texts on each port, the status query, the
// calibration with its held preposition on the plug-in's test clock, the
// run-away stop, reply tokens cut into any reads, refused pointings.
#include "PseudoTerminal.h"

#include "plugins/common/PluginClock.h"
#include "plugins/common/RotorControl.h"
#include "plugins/m2rc2800prk/Rc2800PrkLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

constexpr std::int64_t kStart = 1'800'000'000; // seconds since 1970
constexpr auto kAz = Rc2800PrkAxis::Azimuth;
constexpr auto kEl = Rc2800PrkAxis::Elevation;

// Turns the raw bytes into a string so that a failing comparison prints the command text.
std::string Shown(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
// As many bytes as `expected` has.
std::string Next(PseudoTerminal& unit, const std::string& expected) { return Shown(unit.Read(expected.size())); }

// Drives the link directly, without the plug-in around it. The terminals play the two units: tests
// write reply tokens into the masters, read the commands from them and move the plug-in's clock by
// hand.
class Rc2800PrkLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock is set before the link is made, so the link works on test time from its first
        // moment.
        SetTime(kStart);
        link_ = std::make_unique<Rc2800PrkLink>();
        ASSERT_TRUE(az_.Valid() && el_.Valid());
        SerialFailure failure;
        ASSERT_TRUE(link_->OpenPort(kAz, {3, az_.SlavePath()}, failure)) << failure.text;
        ASSERT_TRUE(link_->OpenPort(kEl, {4, el_.SlavePath()}, failure)) << failure.text;
    }
    void TearDown() override
    {
        // The link goes first, while the test clock and both terminals still exist, because its
        // threads may be using them until it is destroyed.
        link_.reset();
        RestorePluginClock();
    }
    // The tests count in whole seconds and the plug-in clock in microseconds.
    static void SetTime(std::int64_t seconds) { SetPluginTestClock(seconds * 1'000'000, 1.0); }

    bool WaitFor(const std::function<bool()>& done)
    {
        // At most 4000 rounds of 5 ms, so a condition that never comes true fails after about 20 s
        // and does not hang the test.
        for (int i = 0; i < 4000; ++i) {
            if (done())
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    // Both axes reported (1, 2), then the elevation's device hung up: true
    // once GetPosition fails for it.
    bool ReportedThenElevationHungUp()
    {
        if (!az_.Write(Text("AS1;")) || !el_.Write(Text("AS2;")) || !WaitForReported(1, 2))
            return false;
        // Closing the master hangs up the slave. The link learns of this from its port some time
        // later, hence the wait.
        el_.CloseMaster();
        double az = 0, el = 0;
        return WaitFor([&] { return link_->GetPosition(&az, &el) == E_FAIL; });
    }
    // The texts a plain pointing writes: the azimuth port's, then the elevation port's.
    std::pair<std::string, std::string> Point(double az, double el, std::size_t azLength, std::size_t elLength)
    {
        EXPECT_EQ(link_->SetPosition(az, el, false, 0, 0), S_OK);
        // The caller gives the lengths it expects. If the link wrote more, the rest stays in the
        // terminal and shows up in the next read or in Quiet.
        return {Shown(az_.Read(azLength)), Shown(el_.Read(elLength))};
    }
    // The defaults meet limits of 120 s and 30 degrees, so a plain call calibrates whenever the
    // schedule is due.
    HRESULT Preposition(double az, double el, double timeRemaining = -150, double passElevation = 30)
    {
        return link_->SetPosition(az, el, true, timeRemaining, passElevation);
    }
    // Both ports quiet: nothing more was written.
    bool Quiet()
    {
        // Both ports are read before the results are combined. With a direct && a noisy azimuth
        // port would leave the elevation port's bytes for the next check.
        const bool azQuiet = az_.ReadUntilQuiet(150ms).empty();
        return el_.ReadUntilQuiet(150ms).empty() && azQuiet;
    }
    // Waits through GetPosition, then drains the status queries it sent.
    bool WaitForReported(double az, double el)
    {
        // The result of GetPosition is ignored on purpose, as one axis may still be unknown. Its
        // angle then reads kRotorNoValue, and a test can wait for just that.
        const bool reported = WaitFor([&] {
            double a = 0, e = 0;
            link_->GetPosition(&a, &e);
            return a == az && e == el;
        });
        az_.ReadUntilQuiet(100ms);
        el_.ReadUntilQuiet(100ms);
        return reported;
    }

    PseudoTerminal az_;
    PseudoTerminal el_;
    std::unique_ptr<Rc2800PrkLink> link_;
};

TEST_F(Rc2800PrkLinkTest, PositionTextsGoToTheirPorts)
{
    struct Case {
        double az, el;
        std::int32_t center;
        const char* azText;
        const char* elText;
    };
    // With the center at 0, 270 goes out as -270 and -90 as 270, while with 1 an azimuth of 360
    // stays positive. -0.004 rounds to zero and must not leave a minus sign.
    const Case cases[] = {
        {359.96, 10, 1, "AP0360.0\r;", "AP0010.0\r;"},
        {359.96, 10, 0, "AP0-360.0\r;", "AP0010.0\r;"},
        {-0.004, -5, 1, "AP0000.0\r;", "AP0-005.0\r;"},
        {-0.004, 45.26, 0, "AP0000.0\r;", "AP0045.3\r;"},
        {270, 0, 0, "AP0-270.0\r;", "AP0000.0\r;"},
        {-90, 90, 0, "AP0270.0\r;", "AP0090.0\r;"},
        {12.34, -12.3, 1, "AP0012.3\r;", "AP0-012.3\r;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.az << " " << c.el << " " << c.center);
        link_->azimuthCenter = c.center;
        const auto [az, el] = Point(c.az, c.el, std::strlen(c.azText), std::strlen(c.elText));
        EXPECT_EQ(az, c.azText);
        EXPECT_EQ(el, c.elText);
    }
    EXPECT_TRUE(Quiet());
}

TEST_F(Rc2800PrkLinkTest, RefusedPointingsWriteNothing)
{
    // One bad angle refuses the whole pointing. The good angle of the pair may not go out on its
    // own port, as the Quiet at the end checks.
    for (const auto& [az, el] : {std::pair{NAN, 0.0}, {0.0, INFINITY}, {0.0, 1e300}, {-INFINITY, 0.0}}) {
        EXPECT_EQ(link_->SetPosition(az, el, false, 0, 0), E_FAIL);
        EXPECT_EQ(Preposition(az, el), E_FAIL) << "not held for a calibration either";
    }
    // Now a calibration is due, so a preposition would normally be held and S_OK returned. The
    // angles have to be checked before that, or the bad pointing would fail only after the
    // calibration.
    link_->calibrate = 1;
    SetTime(kStart + 10);
    EXPECT_EQ(Preposition(NAN, 0), E_FAIL);
    EXPECT_FALSE(link_->Resuming());
    EXPECT_TRUE(Quiet());
}

TEST_F(Rc2800PrkLinkTest, GetPositionSendsTheStatusQueryAzimuthFirst)
{
    double az = 0, el = 0;
    EXPECT_EQ(link_->GetPosition(&az, &el), S_FALSE);
    EXPECT_EQ(az, kRotorNoValue);
    EXPECT_EQ(el, kRotorNoValue);
    EXPECT_EQ(Next(az_, "BI0;"), "BI0;");
    EXPECT_EQ(Next(el_, "BI0;"), "BI0;");
    // With the azimuth unit not taking bytes, the elevation unit gets nothing.
    ASSERT_TRUE(az_.StopOutput());
    // GetPosition returns although the azimuth query cannot leave yet. The elevation query waits
    // behind it, and both go out once the output runs again.
    EXPECT_EQ(link_->GetPosition(&az, &el), S_FALSE);
    EXPECT_TRUE(el_.ReadUntilQuiet(300ms).empty());
    ASSERT_TRUE(az_.StartOutput());
    EXPECT_EQ(Next(az_, "BI0;"), "BI0;");
    EXPECT_EQ(Next(el_, "BI0;"), "BI0;");
}

TEST_F(Rc2800PrkLinkTest, ReplyTokensOnEachPort)
{
    link_->azimuthCenter = 0;
    // North-centred -270 reads back as 270; the elevation as it is.
    ASSERT_TRUE(az_.Write(Text("AS-270.0;")));
    // "AO" gives an angle without saying whether the axis moves, which the link keeps as the
    // status of a position only. "AS" above also says that the axis has stopped.
    ASSERT_TRUE(el_.Write(Text("AO45.6;")));
    EXPECT_TRUE(WaitForReported(270, 45.6));
    EXPECT_EQ(link_->Status(kAz), kRc2800PrkStopped);
    EXPECT_EQ(link_->Status(kEl), kRc2800PrkPositionOnly);
    // "1E;" sets status 5 and no position; "xS;" reports 0; a NUL ends a token.
    ASSERT_TRUE(el_.Write(Text("1E;")));
    EXPECT_TRUE(WaitFor([&] { return link_->Status(kEl) == kRc2800PrkError; }));
    EXPECT_TRUE(WaitForReported(270, 45.6));
    ASSERT_TRUE(az_.Write(Text("xS;")));
    EXPECT_TRUE(WaitForReported(0, 45.6));
    // The s suffix keeps the NUL in the string. Without it the token would not be ended and 12.5
    // would never be read.
    ASSERT_TRUE(el_.Write(Text("AS12.5\0"s)));
    EXPECT_TRUE(WaitForReported(0, 12.5));
    // Split over reads, with junk between: the same result.
    for (const std::string& piece : {"  A"s, "R1"s, "7.5;junk;Q"s, "S9;AS"s, "-200;"s})
        ASSERT_TRUE(az_.Write(Text(piece)));
    EXPECT_TRUE(WaitForReported(200, 12.5)) << "-200 reads back as 200 north-centred";
    // 64 KiB without a terminator, then a token.
    ASSERT_TRUE(el_.Write(Bytes(64 * 1024, '7')));
    // The leading semicolon ends the flood of digits, so the token after it is read on its own.
    ASSERT_TRUE(el_.Write(Text(";AS33;")));
    EXPECT_TRUE(WaitForReported(200, 33));
}

TEST_F(Rc2800PrkLinkTest, RunAwayAxisIsStoppedOnItsOwnPort)
{
    link_->azimuthCenter = 0;
    const auto sent = Point(110, 10, 10, 10);
    EXPECT_EQ(sent.first, "AP0110.0\r;");
    // 120 is 10 degrees from the commanded 110 and is the distance the next moving reply is
    // measured against. 115 is closer at 5, then 123.4 is further at 13.4 and triggers the stop.
    ASSERT_TRUE(az_.Write(Text("AS120;")));
    ASSERT_TRUE(el_.Write(Text("AS20;")));
    ASSERT_TRUE(WaitForReported(120, 20));
    EXPECT_TRUE(Quiet()) << "stopped replies never check";
    // Moving toward the target: nothing.
    ASSERT_TRUE(az_.Write(Text("AR115;")));
    ASSERT_TRUE(WaitForReported(115, 20));
    EXPECT_TRUE(Quiet());
    // Away from it: stopped and sent back, on the azimuth port only.
    ASSERT_TRUE(az_.Write(Text("AR123.4;")));
    // The stop and the old target come in one go on the port of the axis that ran away. The other
    // port is checked by Quiet below.
    EXPECT_EQ(Next(az_, "St0;\rAP0110.0\r;"), "St0;\rAP0110.0\r;");
    EXPECT_TRUE(WaitForReported(123.4, 20));
    EXPECT_TRUE(Quiet());
    // The elevation goes back to the commanded elevation, on its port.
    ASSERT_TRUE(el_.Write(Text("ER25;")));
    // The elevation went from 20 to 25 with 10 commanded. The target sent after the stop has no
    // leading zeros, "10.0" where a pointing writes "010.0".
    EXPECT_EQ(Next(el_, "St0;\rAP010.0\r;"), "St0;\rAP010.0\r;");
    EXPECT_TRUE(Quiet());
}

TEST_F(Rc2800PrkLinkTest, RunAwayStopUsesTheControllerScale)
{
    link_->azimuthCenter = 0;
    // 270 goes out as -270 north-centred and comes back as 270.
    EXPECT_EQ(Point(270, 10, 11, 10).first, "AP0-270.0\r;");
    ASSERT_TRUE(az_.Write(Text("AS-280;"))); // host 280
    // The elevation unit has not reported, so its angle is still the placeholder. The azimuth
    // check works without it.
    ASSERT_TRUE(WaitForReported(280, kRotorNoValue));
    ASSERT_TRUE(az_.Write(Text("AR-285;"))); // host 285: away from 270
    // The distance is compared on the host's scale, 285 against 270, but the target goes out on
    // the controller's as -270. Mixing the two would make the correct position look far away.
    EXPECT_EQ(Next(az_, "St0;\rAP0-270.0\r;"), "St0;\rAP0-270.0\r;");
}

TEST_F(Rc2800PrkLinkTest, CalibrationHoldsThePrepositionUntilBothAxesStop)
{
    link_->calibrate = 1;
    link_->maxElevation = 30;
    link_->startPassSeconds = 120;
    SetTime(kStart + 2);
    // S_OK means that the pointing was taken, not sent: both ports get the calibration command and
    // the angles are held in the link.
    ASSERT_EQ(Preposition(100, 5), S_OK);
    EXPECT_EQ(Next(az_, "C10;"), "C10;");
    EXPECT_EQ(Next(el_, "C10;"), "C10;");
    EXPECT_TRUE(Quiet()) << "no position while calibrating";
    EXPECT_TRUE(link_->Resuming());
    EXPECT_EQ(link_->LastCalibration(), kStart + 2);

    ASSERT_TRUE(az_.Write(Text("AC0;")));
    ASSERT_TRUE(el_.Write(Text("AC0;")));
    // Both axes have to be seen calibrating before either one stops, since the held pointing is
    // released when the calibration of both has ended.
    ASSERT_TRUE(WaitFor([&] {
        return link_->Status(kAz) == kRc2800PrkCalibrating && link_->Status(kEl) == kRc2800PrkCalibrating;
    }));
    ASSERT_TRUE(az_.Write(Text("AS0;")));
    // Waits until the link has read the azimuth's stop. Otherwise the quiet check could pass
    // simply because the reply had not been handled yet.
    ASSERT_TRUE(WaitFor([&] { return link_->Status(kAz) == kRc2800PrkStopped; }));
    EXPECT_TRUE(Quiet()) << "one axis still calibrates";
    ASSERT_TRUE(el_.Write(Text("AS0;")));
    EXPECT_EQ(Next(az_, "AP0100.0\r;"), "AP0100.0\r;");
    EXPECT_EQ(Next(el_, "AP0005.0\r;"), "AP0005.0\r;");
    EXPECT_FALSE(link_->Resuming());
    EXPECT_TRUE(Quiet());

    // 200 s later: not due (300 s), pointed at once.
    SetTime(kStart + 202);
    ASSERT_EQ(Preposition(101, 6), S_OK);
    EXPECT_EQ(Next(az_, "AP0101.0\r;"), "AP0101.0\r;");
    EXPECT_EQ(Next(el_, "AP0006.0\r;"), "AP0006.0\r;");
    // A preposition that is pointed at once does not move the time of the last calibration, so the
    // next interval still counts from the old one.
    EXPECT_EQ(link_->LastCalibration(), kStart + 2);
}

TEST_F(Rc2800PrkLinkTest, WhichPrepositionsCalibrate)
{
    struct Case {
        std::int32_t schedule;
        std::int64_t sinceLast;
        double timeRemaining, passElevation;
        bool preposition, calibrates;
    };
    link_->maxElevation = 30;
    link_->startPassSeconds = 120;
    // The rows sit on either side of each limit: 301 against 300 s, -120 against -119 s remaining
    // and a pass elevation of 30 against 29.9. The last row meets them all but is no preposition.
    const Case cases[] = {
        {1, 301, -150, 30, true, true},    {1, 300, -150, 30, true, false},
        {2, 86401, -120, 30, true, true},  {2, 86400, -150, 30, true, false},
        {3, 604801, -150, 89, true, true}, {3, 604800, -150, 30, true, false},
        {0, 10'000'000, -150, 30, true, false}, {4, 10'000'000, -150, 30, true, false},
        {1, 1000, -119, 30, true, false},  {1, 1000, -150, 29.9, true, false},
        {1, 1000, -150, 30, false, false},
    };
    std::int64_t now = kStart;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.schedule << " " << c.sinceLast << " " << c.timeRemaining << " "
                                        << c.passElevation << " " << c.preposition);
        link_->calibrate = c.schedule;
        // Counting from the last calibration gives each row its exact interval whatever the rows
        // before it did. The clock may therefore also step back between rows.
        now = link_->LastCalibration() + c.sinceLast;
        SetTime(now);
        ASSERT_EQ(link_->SetPosition(10, 20, c.preposition, c.timeRemaining, c.passElevation), S_OK);
        if (c.calibrates) {
            EXPECT_EQ(Next(az_, "C10;"), "C10;");
            EXPECT_EQ(Next(el_, "C10;"), "C10;");
            EXPECT_EQ(link_->LastCalibration(), now);
        } else {
            EXPECT_EQ(Next(az_, "AP0010.0\r;"), "AP0010.0\r;");
            EXPECT_EQ(Next(el_, "AP0020.0\r;"), "AP0020.0\r;");
        }
        // This also relies on the order of the rows: each calibrating row is followed by a
        // preposition that does not calibrate, which drops what was held. An ordinary pointing in
        // that place would have kept it.
        EXPECT_EQ(link_->Resuming(), c.calibrates);
        EXPECT_TRUE(Quiet());
    }
}

TEST_F(Rc2800PrkLinkTest, PointingsDuringACalibrationKeepOrDropTheHeldOne)
{
    link_->calibrate = 1;
    SetTime(kStart + 5);
    ASSERT_EQ(Preposition(100, 5), S_OK);
    // Takes the four bytes of "C10;" from each port, so that the reads below start with the
    // pointings.
    az_.Read(4);
    el_.Read(4);
    // Another reason: sent, and the preposition is still held.
    EXPECT_EQ(Point(50, 1, 10, 10).first, "AP0050.0\r;");
    EXPECT_TRUE(link_->Resuming());
    // A preposition that does not calibrate drops it and is sent itself.
    ASSERT_EQ(Preposition(60, 2), S_OK);
    EXPECT_EQ(Next(az_, "AP0060.0\r;"), "AP0060.0\r;");
    el_.Read(10);
    EXPECT_FALSE(link_->Resuming());
    // Plays a whole calibration on both units. Its end is what would send a held pointing, so the
    // silence afterwards proves that the drop was complete.
    for (PseudoTerminal* unit : {&az_, &el_})
        ASSERT_TRUE(unit->Write(Text("AC0;")));
    ASSERT_TRUE(WaitFor([&] {
        return link_->Status(kAz) == kRc2800PrkCalibrating && link_->Status(kEl) == kRc2800PrkCalibrating;
    }));
    for (PseudoTerminal* unit : {&az_, &el_})
        ASSERT_TRUE(unit->Write(Text("AS0;")));
    ASSERT_TRUE(WaitFor([&] { return link_->Status(kEl) == kRc2800PrkStopped && link_->Status(kAz) == 1; }));
    EXPECT_TRUE(Quiet()) << "nothing held, nothing sent";
}

TEST_F(Rc2800PrkLinkTest, CalibrateWritesToBothPorts)
{
    // Moves the clock away from the start so that the recorded time can only come from this call.
    // A calibration asked for directly needs neither a schedule nor a preposition.
    SetTime(kStart + 1000);
    ASSERT_EQ(link_->Calibrate(), S_OK);
    EXPECT_EQ(Next(az_, "C10;"), "C10;");
    EXPECT_EQ(Next(el_, "C10;"), "C10;");
    EXPECT_EQ(link_->LastCalibration(), kStart + 1000);
    EXPECT_FALSE(link_->Resuming()) << "nothing is held";
    EXPECT_TRUE(Quiet());
}

TEST_F(Rc2800PrkLinkTest, PositionFailsOnceAReaderEnded)
{
    ASSERT_TRUE(ReportedThenElevationHungUp());
    double az = 0, el = 0;
    // Reopening the port brings it back.
    PseudoTerminal other;
    SerialFailure failure;
    ASSERT_TRUE(link_->OpenPort(kEl, {4, other.SlavePath()}, failure)) << failure.text;
    // S_FALSE, not S_OK: the azimuth is still known, but the elevation has to be reported anew on
    // the reopened port before there is a position.
    EXPECT_EQ(link_->GetPosition(&az, &el), S_FALSE) << "an opening forgets the old position";
}

TEST_F(Rc2800PrkLinkTest, HungUpDeviceRefusesPointingsAndAFailedReopenKnowsNoPosition)
{
    ASSERT_TRUE(ReportedThenElevationHungUp());
    double az = 0, el = 0;
    // Without this pause the refusal could come from a status query still being written and not
    // from the device that hung up.
    std::this_thread::sleep_for(100ms); // the status writer has given its token back
    EXPECT_EQ(link_->SetPosition(10, 20, false, 0, 0), E_FAIL) << "the pointing would reach no rotor";

    SerialFailure failure;
    // The failed opening does not bring the axis back to merely unknown: GetPosition answers
    // E_FAIL here, where a successful opening gives S_FALSE.
    EXPECT_FALSE(link_->OpenPort(kEl, {4, "/nonexistent/skyvane-tty4"}, failure));
    EXPECT_EQ(link_->GetPosition(&az, &el), E_FAIL) << "no position until an opening succeeds";
    EXPECT_EQ(link_->SetPosition(10, 20, false, 0, 0), E_FAIL);
}

TEST_F(Rc2800PrkLinkTest, PointingAcceptedJustBeforeTheTeardownReachesBothUnits)
{
    // The exit PARK leaves on both ports before they are woken.
    ASSERT_EQ(link_->SetPosition(180, 90, false, 0, 0), S_OK);
    // Destroys the link right after the pointing was accepted. It has to finish the writing before
    // closing the ports, or the rotor would not reach its park position.
    link_.reset();
    EXPECT_EQ(Shown(el_.Read(std::strlen("AP0090.0\r;"), 5s)), "AP0090.0\r;");
    const std::string az = Shown(az_.ReadUntilQuiet(200ms));
    // Only the frame is checked, because 180 may go out with either sign depending on the azimuth
    // center.
    EXPECT_TRUE(az.starts_with("AP0") && az.ends_with("\r;")) << az;
}

// Uses no fixture, as that would open both ports. With one port open the link still refuses
// pointings and calibrations, so that no unit moves without the other.
TEST(Rc2800PrkLinkClosed, RefusesEverythingUntilBothPortsAreOpen)
{
    PseudoTerminal az;
    ASSERT_TRUE(az.Valid());
    Rc2800PrkLink link;
    EXPECT_EQ(link.SetPosition(1, 2, false, 0, 0), E_FAIL);
    EXPECT_EQ(link.Calibrate(), E_FAIL);
    SerialFailure failure;
    ASSERT_TRUE(link.OpenPort(kAz, {3, az.SlavePath()}, failure));
    EXPECT_EQ(link.SetPosition(1, 2, false, 0, 0), E_FAIL);
    EXPECT_EQ(link.Calibrate(), E_FAIL);
    double a = 0, e = 0;
    // A port that was never opened counts as no position yet, S_FALSE, while the commands above
    // fail outright.
    EXPECT_EQ(link.GetPosition(&a, &e), S_FALSE);
    EXPECT_TRUE(az.ReadUntilQuiet(200ms).empty()) << "no status query with one port closed";
    EXPECT_FALSE(link.OpenPort(kEl, {4, "/nonexistent/skyvane-tty"}, failure));
    // The failure names the step that went wrong, here the opening of the device itself, and the
    // axis stays closed.
    EXPECT_EQ(failure.step, SerialStep::Open);
    EXPECT_FALSE(link.IsOpen(kEl));
}

} // namespace
