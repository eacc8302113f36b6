// The RC2800P (newer protocol) connection on a pseudo-terminal playing the
// controller: the alternating axis order, stop lines for a stuck axis, the
// calibration's lines and its schedules on the plug-in's test clock, refused
// moves, and a writer that stalls.
#include "PseudoTerminal.h"

#include "plugins/common/PluginClock.h"
#include "plugins/common/RotorControl.h"
#include "plugins/m2rc2800pnew/Rc2800pNewLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs Rc2800pNewLink directly, with the test as controller on pty_ and a clock that the test
// sets. An accepted move or calibration holds a token until its lines are written, and a command
// that finds the token held gets E_FAIL. The helpers therefore repeat a command until it is
// accepted and then read its bytes. In the other direction, reply lines written to pty_ set the
// axis states and the position, which arrive on the link's reader and so have to be waited for.
constexpr std::int64_t kStart = 1'800'000'000; // seconds since 1970

std::string Shown(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

class Rc2800pNewLinkTest : public ::testing::Test {
protected:
    // The clock is set before the link is made, so that a new link's last calibration lies on the
    // test's time scale.
    void SetUp() override
    {
        SetTime(kStart);
        link_ = std::make_unique<Rc2800pNewLink>();
        ASSERT_TRUE(pty_.Valid());
        SerialFailure failure;
        ASSERT_TRUE(link_->OpenPort({5, pty_.SlavePath()}, failure)) << failure.text;
    }
    // The link goes first, while the test clock still holds; the real clock then returns for later
    // tests.
    void TearDown() override
    {
        link_.reset();
        RestorePluginClock();
    }
    // The clock takes microseconds: kStart becomes 1.8e15, which needs the 64-bit type.
    static void SetTime(std::int64_t seconds) { SetPluginTestClock(seconds * 1'000'000, 1.0); }

    // The writer of the previous command gives the token back just after its
    // last write, so a command right after that may still find it held.
    HRESULT WhenFree(const std::function<HRESULT()>& command)
    {
        // A lasting refusal is also E_FAIL, so the tries are limited and the last result is
        // returned. Any other result ends the loop at once.
        HRESULT hr = E_FAIL;
        for (int i = 0; i < 4000 && (hr = command()) == E_FAIL; ++i)
            std::this_thread::sleep_for(1ms);
        return hr;
    }
    // The length has to be the exact byte count, as a shorter one leaves bytes for the next read.
    // "E45.0\rA123.5\r" is 6 + 7 = 13.
    std::string MoveAndRead(double az, double el, std::size_t length)
    {
        EXPECT_EQ(WhenFree([&] { return link_->Move(az, el); }), S_OK);
        return Shown(pty_.Read(length));
    }
    // The angles are fixed at 10 and 0, so a move is 11 bytes in either axis order.
    HRESULT Preposition(double maximumElevation, bool preposition = true)
    {
        return WhenFree([&] { return link_->SetPosition(10, 0, preposition, maximumElevation); });
    }
    // Gives up after about 20 s.
    bool WaitFor(const std::function<bool()>& done)
    {
        for (int i = 0; i < 4000; ++i) {
            if (done())
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    std::int32_t AzimuthStuck()
    {
        Rc2800pNewAxisState az, el;
        link_->AxisStates(az, el);
        return az.stuck;
    }

    PseudoTerminal pty_;
    std::unique_ptr<Rc2800pNewLink> link_;
};

TEST_F(Rc2800pNewLinkTest, AxisOrderAlternatesElevationFirst)
{
    EXPECT_EQ(MoveAndRead(123.5, 45, 13), "E45.0\rA123.5\r");
    // Angles go out with one decimal, so 123.46 is written as 123.5 and -3.04 as -3.0.
    EXPECT_EQ(MoveAndRead(123.46, 45, 13), "A123.5\rE45.0\r");
    EXPECT_EQ(MoveAndRead(-3.04, 1, 11), "E1.0\rA-3.0\r");
    EXPECT_TRUE(pty_.ReadUntilQuiet(100ms).empty());
}

TEST_F(Rc2800pNewLinkTest, RefusedAnglesWriteNothing)
{
    EXPECT_EQ(link_->Move(NAN, 0), E_FAIL);
    EXPECT_EQ(link_->Move(0, INFINITY), E_FAIL);
    EXPECT_EQ(link_->Move(1e300, 0), E_FAIL);
    EXPECT_TRUE(pty_.ReadUntilQuiet(150ms).empty());
    EXPECT_EQ(MoveAndRead(1, 2, 10), "E2.0\rA1.0\r") << "the order did not flip";
}

TEST_F(Rc2800pNewLinkTest, StuckAxisGetsAStopLineOnlyWithTheCheckOn)
{
    for (const bool check : {true, false}) {
        SCOPED_TRACE(check);
        link_->checkStuck = check;
        // A report with S gives the axis a known angle and a count of 0 before the move.
        ASSERT_TRUE(pty_.Write(Text("A=90.0 S=1 S\r")));
        ASSERT_TRUE(WaitFor([&] {
            Rc2800pNewAxisState az, el;
            link_->AxisStates(az, el);
            return az.reported == 90.0;
        }));
        EXPECT_EQ(MoveAndRead(100, 45, 13).size(), 13u);
        for (int i = 0; i < 6; ++i)
            ASSERT_TRUE(pty_.Write(Text("A=90.0 S=1 M\r")));
        // Each M report with the angle still at 90.0 raises the count by one, so six lines give 6.
        // All must be read before the next move, which looks at the count.
        ASSERT_TRUE(WaitFor([&] { return AzimuthStuck() == 6; }));
        // With the check on, the stop lines "A\rS\r" add 4 bytes to the 13 of the move and the
        // count returns to 0. With it off the count stays.
        const std::string written = check ? MoveAndRead(100, 45, 17) : MoveAndRead(100, 45, 13);
        if (check) {
            EXPECT_EQ(written.substr(0, 4), "A\rS\r");
            EXPECT_EQ(AzimuthStuck(), 0);
        } else {
            EXPECT_EQ(written.find("S\r"), std::string::npos);
            EXPECT_EQ(AzimuthStuck(), 6);
        }
        EXPECT_TRUE(pty_.ReadUntilQuiet(100ms).empty());
        ASSERT_TRUE(pty_.Write(Text("A=90.0 S=1 S\r"))); // the next round starts from 0
        ASSERT_TRUE(WaitFor([&] { return AzimuthStuck() == 0; }));
    }
}

TEST_F(Rc2800pNewLinkTest, CalibrationWritesFourLinesAndSetsTheTime)
{
    SetTime(kStart + 1000);
    ASSERT_EQ(link_->Calibrate(), S_OK);
    EXPECT_EQ(Shown(pty_.Read(12)), "A\rCAL\rE\rCAL\r");
    EXPECT_NEAR(static_cast<double>(link_->LastCalibration()), kStart + 1000, 2);
    EXPECT_TRUE(pty_.ReadUntilQuiet(100ms).empty());
}

TEST_F(Rc2800pNewLinkTest, PrepositionSchedules)
{
    struct Case {
        int schedule;
        std::int64_t period;
    };
    // The threshold for a pass: 45 qualifies, 29.9 does not.
    link_->maxElevation = 30;
    std::int64_t now = kStart;
    // The periods are in seconds: five minutes, a day and a week.
    for (const Case& c : {Case{1, 300}, Case{2, 86400}, Case{3, 604800}}) {
        SCOPED_TRACE(c.schedule);
        link_->calibrate = c.schedule;
        // Within the period after the last calibration: not due, moved.
        now = link_->LastCalibration() + c.period - 1;
        // One second short of the period, for schedule 1 this is 299 s after the last calibration;
        // the step of 2 below makes it 301 s.
        SetTime(now);
        ASSERT_EQ(Preposition(45), S_OK);
        // Elevation leads in every round because a round makes four moves, which turns the order
        // back to its start. This holds only as long as a calibration does not turn it.
        EXPECT_EQ(Shown(pty_.Read(11)), "E0.0\rA10.0\r") << "prepositioned";
        // Past the period: calibrated, nothing else sent.
        now += 2;
        SetTime(now);
        ASSERT_EQ(Preposition(45), S_OK);
        EXPECT_EQ(Shown(pty_.Read(12)), "A\rCAL\rE\rCAL\r");
        EXPECT_TRUE(pty_.ReadUntilQuiet(150ms).empty());
        EXPECT_NEAR(static_cast<double>(link_->LastCalibration()), now, 2);
        // Right after: no calibration due, so the preposition moves.
        ASSERT_EQ(Preposition(45), S_OK);
        EXPECT_EQ(Shown(pty_.Read(11)).find("CAL"), std::string::npos);
        // A pass below the threshold or a plain pointing never calibrates.
        SetTime(now + 10 * c.period);
        // Ten periods on, a calibration is long due, so only the low pass here and the missing
        // preposition flag below hold it back.
        ASSERT_EQ(Preposition(29.9), S_OK);
        EXPECT_EQ(Shown(pty_.Read(11)).find("CAL"), std::string::npos);
        ASSERT_EQ(Preposition(45, false), S_OK);
        EXPECT_EQ(Shown(pty_.Read(11)).find("CAL"), std::string::npos);
    }
    // Schedule 0 never calibrates, even ten million seconds (over 115 days) later and with a pass
    // of 90.
    link_->calibrate = 0;
    SetTime(now + 10'000'000);
    ASSERT_EQ(Preposition(90), S_OK);
    EXPECT_EQ(Shown(pty_.Read(11)).find("CAL"), std::string::npos);
}

TEST_F(Rc2800pNewLinkTest, RepliesSetTheReportedAngles)
{
    double az = 0, el = 0;
    // The port is open but no axis has reported, which is S_FALSE and not a failure.
    EXPECT_EQ(link_->GetPosition(&az, &el), S_FALSE);
    // The second line lacks its closing letter and the third names no axis, so the azimuth stays
    // 123.5.
    ASSERT_TRUE(pty_.Write(Text("A=123.5 S=1 M\rA=1.0 S=1\rX=1.0 S=0 M\r")));
    // Given byte by byte because the line ends in a NUL, where a string made from a literal would
    // stop.
    ASSERT_TRUE(pty_.Write({'E', '=', '4', '5', ' ', 'S', '=', '0', ' ', 'S', 0}));
    ASSERT_TRUE(WaitFor([&] { return link_->GetPosition(&az, &el) == S_OK; }));
    EXPECT_EQ(az, 123.5);
    EXPECT_EQ(el, 45.0);
    pty_.CloseMaster();
    EXPECT_TRUE(WaitFor([&] { return link_->GetPosition(&az, &el) == E_FAIL; })) << "the reader ended";
}

TEST_F(Rc2800pNewLinkTest, HungUpDeviceRefusesPointingsAndAFailedReopenKnowsNoPosition)
{
    double az = 0, el = 0;
    ASSERT_TRUE(pty_.Write(Text("A=123.5 S=1 M\r")));
    ASSERT_TRUE(pty_.Write({'E', '=', '4', '5', ' ', 'S', '=', '0', ' ', 'S', 0}));
    ASSERT_TRUE(WaitFor([&] { return link_->GetPosition(&az, &el) == S_OK; }));
    EXPECT_EQ(WhenFree([&] { return link_->SetPosition(10, 20, false, 0); }), S_OK);
    pty_.CloseMaster();
    ASSERT_TRUE(WaitFor([&] { return link_->GetPosition(&az, &el) == E_FAIL; }));
    std::this_thread::sleep_for(100ms); // the last writer has given its token back
    // Called directly, as WhenFree would repeat the expected E_FAIL. The pause above keeps a held
    // token from being the cause.
    EXPECT_EQ(link_->SetPosition(10, 20, false, 0), E_FAIL) << "the pointing would reach no rotor";

    SerialFailure failure;
    EXPECT_FALSE(link_->OpenPort({5, "/nonexistent/skyvane-tty5"}, failure));
    EXPECT_EQ(link_->GetPosition(&az, &el), E_FAIL) << "no position until an opening succeeds";
    EXPECT_EQ(link_->SetPosition(10, 20, false, 0), E_FAIL);
}

TEST_F(Rc2800pNewLinkTest, StalledWriterRefusesMovesAndTeardownIsBounded)
{
    ASSERT_TRUE(pty_.StopOutput());
    ASSERT_EQ(link_->Move(123.5, 45), S_OK);
    EXPECT_EQ(link_->Move(1, 2), E_FAIL);
    EXPECT_EQ(link_->Move(3, 4), E_FAIL);
    const auto start = Clock::now();
    // Destroyed while the write is stalled, so the teardown must end by the write bound and not by
    // the controller's reading.
    link_.reset();
    EXPECT_LT(Clock::now() - start, kSerialWriteBound + 1s);
    pty_.StartOutput();
    const std::string written = Shown(pty_.ReadUntilQuiet(200ms));
    EXPECT_EQ(std::string("E45.0\rA123.5\r").substr(0, written.size()), written) << "only the first move";
}

TEST_F(Rc2800pNewLinkTest, ClosedPortRefusesEverything)
{
    // A separate link that was never opened; the fixture's own link stays open beside it.
    Rc2800pNewLink closed;
    EXPECT_EQ(closed.Move(1, 2), E_FAIL);
    EXPECT_EQ(closed.Calibrate(), E_FAIL);
    EXPECT_EQ(closed.SetPosition(1, 2, true, 90), E_FAIL);
}

TEST_F(Rc2800pNewLinkTest, MoveAcceptedJustBeforeTheTeardownIsWrittenWhole)
{
    // The exit PARK: its two paced lines leave before the port is woken.
    ASSERT_EQ(WhenFree([&] { return link_->Move(180, 90); }), S_OK);
    // Destroying the link right after the acceptance must still let both lines out, 6 + 7 = 13
    // bytes.
    link_.reset();
    EXPECT_EQ(Shown(pty_.Read(13, 5s)), "E90.0\rA180.0\r");
}

} // namespace
