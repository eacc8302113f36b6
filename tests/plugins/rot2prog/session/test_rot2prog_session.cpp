// Whole Rot2Prog sessions: the built plug-in created through the host's
// loader, its COM port mapped onto a pseudo-terminal whose master plays the
// controller.
#include "Rot2ProgSession.h"

#include "plugins/common/SerialChannel.h"

#include <termios.h>

#include <cmath>
#include <limits>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using Rot2ProgSession = Rot2ProgSessionTest;

// Start runs again for each rate while the port is still open from the round before, so this also
// checks that Initiate replaces an open port with one at the new rate. termios has no B constant
// for 56000, so the rate is compared as a plain number.
TEST_F(Rot2ProgSession, PortIsRawEightNoneOneAtTheChosenRate)
{
    for (const std::uint32_t rate : {600u, 56000u, 115200u}) {
        SCOPED_TRACE(rate);
        Start(rate);
        const LineSettings line = pty_.Line();
        EXPECT_EQ(line.rate, rate);
        // CSIZE masks a field of several bits and CS8 is one value of it, so the whole field is
        // compared; a test for a set bit could take CS7 for CS8.
        EXPECT_EQ(line.cflag & CSIZE, unsigned(CS8));
        EXPECT_EQ(line.cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
        EXPECT_EQ(line.iflag & (IXON | IXOFF | INPCK), 0u);
        EXPECT_EQ(line.lflag & ICANON, 0u);
        EXPECT_TRUE(line.exclusive);
    }
}

TEST_F(Rot2ProgSession, StatusRequestAndReplyGivePositionAndResolution)
{
    Start();
    double az = 0, el = 0;
    // With no reply yet the call answers S_FALSE and overwrites both zeros with kRotorNoValue. The
    // same call also causes the status request that is read next.
    EXPECT_EQ(rotor_->GetPosition(&az, &el), S_FALSE);
    EXPECT_EQ(az, kRotorNoValue);
    EXPECT_EQ(el, kRotorNoValue);
    EXPECT_EQ(Hex(pty_.Read(kRot2ProgCommandSize)), kStatusFrame);

    // 57 03 06 00 05 02 03 06 00 00 02 20: 0.5 and 0.0 at 2 pulses per degree.
    ASSERT_TRUE(pty_.Write({0x57, 0x03, 0x06, 0x00, 0x05, 0x02, 0x03, 0x06, 0x00, 0x00, 0x02, 0x20}));
    // Digits 3 6 0 5 make 3605; less 3600 that is 5 tenths, or 0.5 degrees. Replies carry digits
    // as plain values, command frames as ASCII. The resolution of 2 then scales the next pointing:
    // (123.5 + 360) * 2 = 967, and (45.25 + 360) * 2 = 810.5, cut to 810.
    EXPECT_TRUE(WaitForPosition([](HRESULT hr, double a, double e) { return hr == S_OK && a == 0.5 && e == 0.0; }));
    // Later commands use the controller's resolution: 0967 and 0810.
    EXPECT_EQ(Hex(NextSetFrame(123.5, 45.25)), "57 30 39 36 37 02 30 38 31 30 02 2F 20");

    // Resolution 3 is not valid: the position is stored, PH and PV stay 2.
    ASSERT_TRUE(pty_.Write(Reply(15, 200, 3, 3)));
    EXPECT_TRUE(WaitForPosition([](HRESULT hr, double a, double e) { return hr == S_OK && a == 1.5 && e == 20.0; }));
    // (0 + 360) * 2 = 720 in both fields. Had the refused 3 been taken, they would read 1080.
    EXPECT_EQ(Hex(NextSetFrame(0, 0)), "57 30 37 32 30 02 30 37 32 30 02 2F 20");
}

// The inter-command delay holds the writer after a frame. Requests made meanwhile are merged: the
// newest pointing replaces older ones, and repeated status requests become one.
TEST_F(Rot2ProgSession, PointingsDuringOnePauseLeaveAsOneFrame)
{
    Start(9600, 1000);
    ASSERT_EQ(rotor_->SetPosition(10, 20, nullptr, 0, 0), S_OK);
    // Reading the first frame before going on makes sure that it has left; otherwise the pointings
    // below could replace it before it is written.
    EXPECT_EQ(Hex(pty_.Read(kRot2ProgCommandSize)), "57 30 33 37 30 01 30 33 38 30 01 2F 20");
    // The writer now pauses for 1 s.
    ASSERT_EQ(rotor_->SetPosition(11, 21, nullptr, 0, 0), S_OK);
    ASSERT_EQ(rotor_->SetPosition(12, 22, nullptr, 0, 0), S_OK);
    ASSERT_EQ(rotor_->SetPosition(13, 23, nullptr, 0, 0), S_OK);
    double az = 0, el = 0;
    rotor_->GetPosition(&az, &el);
    rotor_->GetPosition(&az, &el);
    // The pointing first, then one status frame, then nothing.
    EXPECT_EQ(Hex(pty_.Read(kRot2ProgCommandSize)), "57 30 33 37 33 01 30 33 38 33 01 2F 20");
    EXPECT_EQ(Hex(pty_.Read(kRot2ProgCommandSize)), kStatusFrame);
    // The quiet time is longer than the 1 s pause, so a frame that was only held back by the pause
    // would still turn up here.
    EXPECT_TRUE(pty_.ReadUntilQuiet(1500ms).empty());
}

// Each frame is read before the next request is made, so no two requests wait together and nothing
// can be merged.
TEST_F(Rot2ProgSession, NoDelayWritesEveryRequestAsItComes)
{
    Start(115200, 0);
    // (azimuth + 360) and (elevation + 360) in whole pulses, four digits each.
    const char* const frames[] = {
        "57 30 33 36 30 01 30 33 36 30 01 2F 20", // 0, 0
        "57 30 33 37 30 01 30 33 36 32 01 2F 20", // 10.5, 2.5
        "57 30 33 38 31 01 30 33 36 35 01 2F 20", // 21, 5
        "57 30 33 39 31 01 30 33 36 37 01 2F 20", // 31.5, 7.5
        "57 30 34 30 32 01 30 33 37 30 01 2F 20", // 42, 10
        "57 30 34 31 32 01 30 33 37 32 01 2F 20", // 52.5, 12.5
        "57 30 34 32 33 01 30 33 37 35 01 2F 20", // 63, 15
        "57 30 34 33 33 01 30 33 37 37 01 2F 20", // 73.5, 17.5
        "57 30 34 34 34 01 30 33 38 30 01 2F 20", // 84, 20
        "57 30 34 35 34 01 30 33 38 32 01 2F 20", // 94.5, 22.5
        "57 30 34 36 35 01 30 33 38 35 01 2F 20", // 105, 25
        "57 30 34 37 35 01 30 33 38 37 01 2F 20", // 115.5, 27.5
        "57 30 34 38 36 01 30 33 39 30 01 2F 20", // 126, 30
        "57 30 34 39 36 01 30 33 39 32 01 2F 20", // 136.5, 32.5
        "57 30 35 30 37 01 30 33 39 35 01 2F 20", // 147, 35
        "57 30 35 31 37 01 30 33 39 37 01 2F 20", // 157.5, 37.5
        "57 30 35 32 38 01 30 34 30 30 01 2F 20", // 168, 40
        "57 30 35 33 38 01 30 34 30 32 01 2F 20", // 178.5, 42.5
        "57 30 35 34 39 01 30 34 30 35 01 2F 20", // 189, 45
        "57 30 35 35 39 01 30 34 30 37 01 2F 20", // 199.5, 47.5
    };
    for (int i = 0; i < 20; ++i) {
        // Multiples of 10.5 and 2.5 are exact in a double, so the cut to whole pulses has no
        // rounding doubt: for i = 1, 370.5 gives 0370 and 362.5 gives 0362.
        ASSERT_EQ(rotor_->SetPosition(i * 10.5, i * 2.5, nullptr, 0, 0), S_OK);
        // An assertion that stops the test, because after one wrong or missing frame all later
        // reads would be out of step.
        ASSERT_EQ(Hex(pty_.Read(kRot2ProgCommandSize)), frames[i]) << i;
        double az = 0, el = 0;
        rotor_->GetPosition(&az, &el);
        ASSERT_EQ(Hex(pty_.Read(kRot2ProgCommandSize)), kStatusFrame) << i;
    }
}

// The parser has to keep a partial frame between reads, and to find the next start by itself after
// a bad frame.
TEST_F(Rot2ProgSession, RepliesSplitRestartedAndDropped)
{
    Start();
    // One reply in three writes, far enough apart to be separate reads.
    const Bytes twelve = {0x57, 0x03, 0x07, 0x02, 0x05, 0x02, 0x03, 0x09, 0x04, 0x00, 0x02, 0x20};
    ASSERT_TRUE(pty_.Write(Bytes(twelve.begin(), twelve.begin() + 3)));
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(pty_.Write(Bytes(twelve.begin() + 3, twelve.begin() + 8)));
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(pty_.Write(Bytes(twelve.begin() + 8, twelve.end())));
    // Digits 3 7 2 5 give 3725 - 3600 = 125 tenths, and 3 9 4 0 give 340 tenths. This reply also
    // sets the resolution to 2, which the last check relies on.
    EXPECT_TRUE(WaitForPosition([](HRESULT hr, double a, double e) { return hr == S_OK && a == 12.5 && e == 34.0; }));

    // A frame cut short by a "W" is dropped; a wrong end byte or a position
    // byte outside 0-9 drops the frame. Each dropped frame carries resolution
    // 10, the good one 3 (not valid), so a decoded bad frame would show in
    // the next command frame.
    Bytes stream = {0x57, 0x03, 0x06, 0x00, 0x05, 0x0A};
    const Bytes wrongEnd = Reply(100, 100, 10, 10, 0x21);
    stream.insert(stream.end(), wrongEnd.begin(), wrongEnd.end());
    Bytes notDigits = Reply(100, 100, 10, 10);
    // Index 0 is the start byte and 1 to 4 are the azimuth digits, so this spoils the third digit
    // and leaves the length and end byte right.
    notDigits[3] = 0x0C;
    stream.insert(stream.end(), notDigits.begin(), notDigits.end());
    // A negative angle still gives four plain digits: -55 + 3600 = 3545.
    const Bytes good = Reply(-55, 455, 3, 3);
    stream.insert(stream.end(), good.begin(), good.end());
    // All four frames go out in one write, so recovery cannot lean on a gap between them.
    ASSERT_TRUE(pty_.Write(stream));
    EXPECT_TRUE(
        WaitForPosition([](HRESULT hr, double a, double e) { return hr == S_OK && a == -5.5 && e == 45.5; }));
    // At 2 pulses per degree both fields are 0720; a decoded bad frame would have set 10 and given
    // 3600.
    EXPECT_EQ(Hex(NextSetFrame(0, 0)), "57 30 37 32 30 02 30 37 32 30 02 2F 20") << "only the first reply set the resolution";
}

TEST_F(Rot2ProgSession, HangUpGivesFailureUntilReopened)
{
    Start();
    // A position is stored first, so that the S_FALSE after reopening shows it was cleared and not
    // just never received.
    ASSERT_TRUE(pty_.Write(Reply(100, 200, 1, 1)));
    ASSERT_TRUE(WaitForPosition([](HRESULT hr, double, double) { return hr == S_OK; }));

    pty_.CloseMaster();
    EXPECT_TRUE(WaitForPosition([](HRESULT hr, double, double) { return hr == E_FAIL; }));
    double az = 1, el = 1;
    EXPECT_EQ(rotor_->GetPosition(&az, &el), E_FAIL);

    // Another device on the same port number: the plug-in works again.
    PseudoTerminal other;
    ASSERT_TRUE(other.Valid());
    // Only the map changes. The stored port number stays the same, and the next Initiate looks up
    // the new device.
    MapSerialPorts({{kPort, other.SlavePath()}});
    std::string message;
    ASSERT_EQ(host_.Initiate(&message), S_OK) << message;
    EXPECT_EQ(rotor_->GetPosition(&az, &el), S_FALSE) << "no position from before the opening";
    EXPECT_EQ(az, kRotorNoValue);
    EXPECT_EQ(Hex(other.Read(kRot2ProgCommandSize)), kStatusFrame);
    ASSERT_TRUE(other.Write(Reply(300, 400, 1, 1)));
    EXPECT_TRUE(WaitForPosition([](HRESULT hr, double a, double e) { return hr == S_OK && a == 30.0 && e == 40.0; }));
}

TEST_F(Rot2ProgSession, HungUpDeviceRefusesPointingsAndAFailedReopenKnowsNoPosition)
{
    Start();
    ASSERT_TRUE(pty_.Write(Reply(100, 200, 1, 1)));
    ASSERT_TRUE(WaitForPosition([](HRESULT hr, double, double) { return hr == S_OK; }));
    EXPECT_EQ(rotor_->SetPosition(10, 20, nullptr, 0, 0), S_OK);

    pty_.CloseMaster();
    // The reader notices the hang-up on its own time, so the test waits for E_FAIL before it
    // checks that pointings are refused.
    ASSERT_TRUE(WaitForPosition([](HRESULT hr, double, double) { return hr == E_FAIL; }));
    ExpectGoneDeviceRefusesPointingsAndKnowsNoPosition();
}

TEST_F(Rot2ProgSession, PortHeldByAnotherProcess)
{
    OtherProcessHolder holder(pty_.SlavePath());
    ASSERT_TRUE(holder.Holding());
    Configure(kPort, 600, 0);
    std::string message;
    // Start would assert success, so Configure and Initiate are called separately here. The
    // message ends with the system's text for EBUSY.
    EXPECT_EQ(host_.Initiate(&message), E_FAIL);
    EXPECT_EQ(message, "Failed to open communication device: " + pty_.SlavePath() + ": Device or resource busy");
    EXPECT_EQ(rotor_->SetPosition(0, 0, nullptr, 0, 0), E_FAIL) << "the port is closed";
    double az = 0, el = 0;
    EXPECT_EQ(rotor_->GetPosition(&az, &el), S_FALSE) << "a closed port still answers from the stored values";
}

TEST_F(Rot2ProgSession, FailuresOfTheOtherStepsAndOfUnmappedPorts)
{
    // COM13 has no device; a rate of 0 is refused by the set-up.
    Configure(13, 600, 0);
    std::string message;
    // An unmapped port appears in the message under its COM name, a mapped one under its device
    // path.
    EXPECT_EQ(host_.Initiate(&message), E_FAIL);
    EXPECT_EQ(message, "Failed to open communication device: COM13: No such file or directory");
    Configure(kPort, 0, 0);
    // The device itself can be opened this time, so the failure comes from the later step and has
    // its own message.
    EXPECT_EQ(host_.Initiate(&message), E_FAIL);
    EXPECT_EQ(message, "Failed to configure control settings: " + pty_.SlavePath() + ": Invalid argument");
}

TEST_F(Rot2ProgSession, ReopeningForgetsBytesOfTheOldReader)
{
    Start();
    // The start of a reply reaches the old reader...
    const Bytes reply = Reply(5, 0, 10, 10);
    ASSERT_TRUE(pty_.Write(Bytes(reply.begin(), reply.begin() + 4)));
    // Gives the old reader time to take the four bytes; otherwise they could still be waiting in
    // the terminal when the new reader starts.
    std::this_thread::sleep_for(100ms);
    std::string message;
    ASSERT_EQ(host_.Initiate(&message), S_OK) << message;
    // ...its end the new one, which ignores bytes before a start.
    ASSERT_TRUE(pty_.Write(Bytes(reply.begin() + 4, reply.end())));
    ASSERT_TRUE(pty_.Write(Reply(70, 80, 3, 3)));
    EXPECT_TRUE(WaitForPosition([](HRESULT hr, double a, double e) { return hr == S_OK && a == 7.0 && e == 8.0; }));
    // The resolution is still the 1 from Start: 0 + 360 = 0360. Joined halves would have set 10,
    // and the second reply's invalid 3 cannot hide that.
    EXPECT_EQ(Hex(NextSetFrame(0, 0)), "57 30 33 36 30 01 30 33 36 30 01 2F 20") << "the split reply was never decoded";
}

// At 1 pulse per degree the angle plus 360 must fit four digits: -361 gives -1, and 9640 gives
// 10000. NaN compares false with every bound, so a plain range test can let it through.
TEST_F(Rot2ProgSession, AnglesThatDoNotFitAreRefusedAndNothingIsSent)
{
    Start();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [az, el] : {std::pair{-361.0, 0.0}, {0.0, 9640.0}, {nan, 0.0}, {0.0, -INFINITY}})
        EXPECT_EQ(rotor_->SetPosition(az, el, nullptr, 0, 0), E_FAIL) << az << " " << el;
    EXPECT_TRUE(pty_.ReadUntilQuiet(300ms).empty());
    // The lowest angle that fits: -360 + 360 = 0. The elevation gives 999.9, which is cut to 0999,
    // not rounded up.
    EXPECT_EQ(rotor_->SetPosition(-360.0, 639.9, nullptr, 0, 0), S_OK);
    EXPECT_EQ(Hex(pty_.Read(kRot2ProgCommandSize)), "57 30 30 30 30 01 30 39 39 39 01 2F 20");
}

TEST_F(Rot2ProgSession, TeardownWhileTheWriterWaitsOnADeviceThatTakesNothing)
{
    Start(600, 0);
    ASSERT_TRUE(pty_.StopOutput());
    // S_OK means only that the pointing was accepted; the writing happens later on the writer's
    // side.
    ASSERT_EQ(rotor_->SetPosition(1, 2, nullptr, 0, 0), S_OK);
    std::this_thread::sleep_for(200ms); // the writer is inside its write
    const auto start = Clock::now();
    host_.Release();
    // The teardown may last as long as the bound on one write, plus a second of slack for a busy
    // machine.
    EXPECT_LT(Clock::now() - start, kSerialWriteBound + 1s);
    pty_.StartOutput();
    EXPECT_TRUE(pty_.ReadUntilQuiet(200ms).empty()) << "the frame was abandoned";
}

TEST_F(Rot2ProgSession, TeardownDuringThePauseEndsAtOnce)
{
    // Configure passes 65535 through a signed 16-bit property, where it becomes -1; read as
    // unsigned it is again 65535 ms.
    Start(9600, 65535);
    ASSERT_EQ(rotor_->SetPosition(1, 2, nullptr, 0, 0), S_OK);
    // Once the whole frame has arrived, the writer has nothing left to do but its pause, which is
    // the state to be interrupted.
    ASSERT_EQ(pty_.Read(kRot2ProgCommandSize).size(), kRot2ProgCommandSize);
    const auto start = Clock::now();
    host_.Release();
    EXPECT_LT(Clock::now() - start, 10s) << "the 65 s pause did not hold the teardown";
}

} // namespace
