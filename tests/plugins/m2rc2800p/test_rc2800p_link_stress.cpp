// The RC2800P connection under concurrent use: pointings and position reads
// from two threads while a fake controller streams position lines and the
// port is reopened again and again; then the teardown.
#include "PseudoTerminal.h"

#include "plugins/m2rc2800p/Rc2800pLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Four threads share one link and one pseudo-terminal: the test thread reopens the port 40 times
// while the others point, read the position and play the controller. A pointing may be refused on
// the way, so only accepted ones are counted, and a position read with S_OK must be 12.5/34. The
// users of the link are joined before it is destroyed, because they reach it through the same
// unique_ptr.
TEST(Rc2800pLinkStress, PointingsAndReadsWhileLinesStreamAndThePortIsReopened)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    auto link = std::make_unique<Rc2800pLink>();
    SerialFailure failure;
    ASSERT_TRUE(link->OpenPort({5, pty.SlavePath()}, failure)) << failure.text;

    std::atomic<bool> stop{false};
    std::atomic<long> known{0};
    std::atomic<long> pointed{0};
    // The first write ends in the half line "A=1" and the second starts with "2.5\r", so together
    // they read as A=12.5 across two writes.
    const std::string lines = "A=12.5 E=34\rnoise\0A=1"s, tail = "2.5\rE=34\r"s;
    std::thread controller([&] {
        const Bytes a(lines.begin(), lines.end()), b(tail.begin(), tail.end());
        while (!stop.load()) {
            pty.WriteWhole(a, stop);
            pty.WriteWhole(b, stop);
            pty.ReadUntilQuiet(1ms);
        }
    });
    std::thread pointing([&] {
        for (int i = 0; !stop.load(); ++i)
            if (link->SetPosition(i % 360, i % 90) == S_OK)
                pointed.fetch_add(1);
    });
    std::thread reading([&] {
        while (!stop.load()) {
            double az = 0, el = 0;
            if (link->GetPosition(&az, &el) == S_OK) {
                known.fetch_add(1);
                EXPECT_EQ(az, 12.5);
                EXPECT_EQ(el, 34.0);
            }
        }
    });

    for (int round = 0; round < 40; ++round) {
        ASSERT_TRUE(link->OpenPort({5, pty.SlavePath()}, failure)) << failure.text;
        std::this_thread::sleep_for(5ms);
    }
    // Allows about 20 s more for a first known position and a first accepted pointing.
    for (int i = 0; i < 20000 && (known.load() == 0 || pointed.load() == 0); ++i)
        std::this_thread::sleep_for(1ms);
    stop = true;
    pointing.join();
    reading.join();
    link.reset(); // teardown with the controller still talking
    controller.join();
    EXPECT_GT(known.load(), 0);
    EXPECT_GT(pointed.load(), 0);
}

} // namespace
