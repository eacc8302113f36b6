// The RC2800P (older protocol) connection on a pseudo-terminal playing the
// controller: a reopening starts from an empty line, so half a line received
// before it never joins what arrives after.
#include "PseudoTerminal.h"

#include "plugins/common/RotorControl.h"
#include "plugins/m2rc2800p/Rc2800pLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Polls the position until the elevation reads `elevation` (up to 10 s);
// the azimuth then read goes to `azimuth`.
bool WaitForElevation(Rc2800pLink& link, double elevation, double& azimuth)
{
    for (int i = 0; i < 10000; ++i) {
        double el = kRotorNoValue;
        if (SUCCEEDED(link.GetPosition(&azimuth, &el)) && el == elevation)
            return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

// A link open on a pseudo-terminal playing the controller.
class Rc2800pLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pty.Valid());
        ASSERT_TRUE(link.OpenPort({5, pty.SlavePath()}, failure)) << failure.text;
    }
    PseudoTerminal pty;
    Rc2800pLink link;
    SerialFailure failure;
};

TEST_F(Rc2800pLinkTest, AReopeningDropsTheHalfLineReceivedBeforeIt)
{

    // One write, so the reader holds "A=1" once the elevation is in.
    ASSERT_TRUE(pty.Write(Text("E=5\rA=1")));
    double azimuth = 0;
    ASSERT_TRUE(WaitForElevation(link, 5, azimuth));
    EXPECT_EQ(azimuth, kRotorNoValue);

    ASSERT_TRUE(link.OpenPort({5, pty.SlavePath()}, failure)) << failure.text;
    ASSERT_TRUE(pty.Write(Text("2.5\rE=8\r")));
    ASSERT_TRUE(WaitForElevation(link, 8, azimuth));
    EXPECT_EQ(azimuth, kRotorNoValue) << "the line from before the reopening was completed";

    // The stream goes on normally after the cut.
    ASSERT_TRUE(pty.Write(Text("A=12.5 E=34\r")));
    ASSERT_TRUE(WaitForElevation(link, 34, azimuth));
    EXPECT_EQ(azimuth, 12.5);
}

// What reaches the controller, written out: the axis letter before its
// whole degrees, the order turning with every pointing.
TEST_F(Rc2800pLinkTest, PointingsReachTheControllerAsItReadsThem)
{
    const struct {
        double azimuth, elevation;
        const char* written;
    } cases[] = {
        {123.4, 45.6, "E\r46\rA\r123\r"},
        {270.5, 10.2, "A\r271\rE\r10\r"},
        {5, 80, "E\r80\rA\r5\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        // The previous pointing's writer may still hold the token.
        HRESULT hr = E_FAIL;
        for (int i = 0; i < 5000 && (hr = link.SetPosition(c.azimuth, c.elevation)) == E_FAIL; ++i)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(hr, S_OK);
        const std::string expected = c.written;
        const Bytes written = pty.Read(expected.size(), std::chrono::seconds(5));
        EXPECT_EQ(std::string(written.begin(), written.end()), expected);
    }
}

TEST(Rc2800pLink, PointingAcceptedJustBeforeTheTeardownIsWrittenWhole)
{
    // The exit PARK leaves before the port is woken.
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    auto link = std::make_unique<Rc2800pLink>();
    SerialFailure failure;
    ASSERT_TRUE(link->OpenPort({5, pty.SlavePath()}, failure)) << failure.text;
    ASSERT_EQ(link->SetPosition(180, 90), S_OK);
    link.reset();
    const std::string expected = "E\r90\rA\r180\r";
    const Bytes written = pty.Read(expected.size(), std::chrono::seconds(5));
    EXPECT_EQ(std::string(written.begin(), written.end()), expected);
}

} // namespace
