// The RC2800P (newer protocol) connection under concurrent use: moves,
// calibrations and position reads from three threads while a fake controller
// streams reply lines and the port is reopened again and again; then the
// teardown.
#include "PseudoTerminal.h"

#include "plugins/m2rc2800pnew/Rc2800pNewLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

TEST(Rc2800pNewLinkStress, MovesCalibrationsAndReadsWhileRepliesStreamAndThePortIsReopened)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    auto link = std::make_unique<Rc2800pNewLink>();
    link->checkStuck = true;
    SerialFailure failure;
    ASSERT_TRUE(link->OpenPort({5, pty.SlavePath()}, failure)) << failure.text;

    std::atomic<bool> stop{false};
    std::atomic<long> known{0};
    std::atomic<long> moved{0};
    std::thread controller([&] {
        const std::string a = "A=12.5 S=1 M\rjunk\0E=3"s, b = "4.0 S=1 M\r"s;
        const Bytes first(a.begin(), a.end()), second(b.begin(), b.end());
        while (!stop.load()) {
            pty.WriteWhole(first, stop);
            pty.WriteWhole(second, stop);
            pty.ReadUntilQuiet(1ms);
        }
    });
    std::thread moving([&] {
        // A move takes the token without waiting; without a pause between tries
        // this thread would win every release and starve the reopening and the
        // calibration of the token (minutes on a loaded machine).
        for (int i = 0; !stop.load(); ++i) {
            if (link->Move(i % 360, i % 90) == S_OK)
                moved.fetch_add(1);
            std::this_thread::sleep_for(1ms);
        }
    });
    std::thread calibrating([&] {
        while (!stop.load()) {
            link->Calibrate();
            std::this_thread::sleep_for(20ms);
        }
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

    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(link->OpenPort({5, pty.SlavePath()}, failure)) << failure.text;
        std::this_thread::sleep_for(10ms);
    }
    for (int i = 0; i < 20000 && (known.load() == 0 || moved.load() == 0); ++i)
        std::this_thread::sleep_for(1ms);
    stop = true;
    moving.join();
    calibrating.join();
    reading.join();
    link.reset();
    controller.join();
    EXPECT_GT(known.load(), 0);
    EXPECT_GT(moved.load(), 0);
}

} // namespace
