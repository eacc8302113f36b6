// The Rot2Prog connection under concurrent use: pointings and position reads
// from two threads while a fake controller streams replies and answers
// frames, and the port is reopened again and again; then the teardown.
#include "PseudoTerminal.h"

#include "plugins/rot2prog/Rot2ProgLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(Rot2ProgLinkStress, PositionCallsWhileRepliesStreamAndThePortIsReopened)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    auto link = std::make_unique<Rot2ProgLink>();
    link->SetDelay(0);
    SerialFailure failure;
    ASSERT_TRUE(link->OpenPort({5, pty.SlavePath()}, 9600, failure)) << failure.text;

    std::atomic<bool> stop{false};
    std::atomic<long> known{0};
    std::atomic<long> pointed{0};
    // The controller: drains what it is sent and keeps reporting positions,
    // sometimes split and with noise, with resolutions valid and not.
    std::thread controller([&] {
        const Bytes replies = {0x00, 0x57, 0x03, 0x06, 0x00, 0x05, 0x02, 0x03, 0x06, 0x00, 0x00, 0x02, 0x20,
                               0x57, 0x03, 0x07, 0x02, 0x05, 0x03, 0x03, 0x09, 0x04, 0x00, 0x02, 0x20, 0x57, 0x03};
        while (!stop.load()) {
            pty.WriteWhole(replies, stop);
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
            const HRESULT hr = link->GetPosition(&az, &el);
            if (hr == S_OK) {
                known.fetch_add(1);
                EXPECT_TRUE((az == 0.5 && el == 0.0) || (az == 12.5 && el == 34.0)) << az << " " << el;
            }
            std::uint8_t ph = 0, pv = 0;
            link->Resolutions(ph, pv);
            EXPECT_TRUE(ph == pv && (ph == 1 || ph == 2 || ph == 10)) << int(ph) << " " << int(pv);
        }
    });

    for (int round = 0; round < 40; ++round) {
        ASSERT_TRUE(link->OpenPort({5, pty.SlavePath()}, round % 2 ? 600 : 19200, failure)) << failure.text;
        link->SetResolution(round % 3 ? 1 : 10);
        std::this_thread::sleep_for(5ms);
    }
    // Let positions arrive before the end.
    for (int i = 0; i < 20000 && known.load() == 0; ++i)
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
