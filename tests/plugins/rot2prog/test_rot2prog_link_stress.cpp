// The Rot2Prog connection under concurrent use: pointings and position reads
// from two threads while a fake controller streams replies and answers
// frames, and the port is reopened again and again; then the teardown. And
// pointings made as fast as they come: each leaves at most once, in order.
#include "PseudoTerminal.h"

#include "plugins/rot2prog/Rot2ProgLink.h"
#include "plugins/rot2prog/Rot2ProgProtocol.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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

// The writer took a request and then the frame: a pointing made in between
// left under the old request and again under its own, so the controller got
// the same command twice.
TEST(Rot2ProgLinkStress, EachPointingLeavesAtMostOnceAndInOrder)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    Rot2ProgLink link;
    link.SetDelay(0); // back to back, so the writer is always about to take a request
    SerialFailure failure;
    ASSERT_TRUE(link.OpenPort({5, pty.SlavePath()}, 115200, failure)) << failure.text;

    // Pointing n carries n in its two angles' four digits each (one pulse a
    // degree: azimuth n % 10000 - 360, elevation n / 10000 - 360).
    constexpr int kFrames = 20000;
    constexpr int kMostPointings = 50'000'000;
    const auto digits = [](const Bytes& frame, std::size_t at) {
        int value = 0;
        for (std::size_t i = at; i < at + 4; ++i)
            value = value * 10 + (frame[i] - '0');
        return value;
    };
    std::atomic<bool> stop{false};
    std::atomic<int> received{0};
    std::vector<int> sent; // the controller's thread only, until joined
    int malformed = 0;
    Bytes buffer;
    std::thread controller([&] {
        // Reads until nothing more comes once stopped: the stop is given
        // after the teardown, so every frame is queued by then.
        for (;;) {
            const Bytes read = pty.Read(kRot2ProgCommandSize, 20ms);
            if (read.empty() && stop.load())
                break;
            buffer.insert(buffer.end(), read.begin(), read.end());
            while (buffer.size() >= kRot2ProgCommandSize) {
                const Bytes frame(buffer.begin(), buffer.begin() + kRot2ProgCommandSize);
                buffer.erase(buffer.begin(), buffer.begin() + kRot2ProgCommandSize);
                if (frame[0] != kRot2ProgStart || frame[11] != kRot2ProgSetCommand || frame[12] != kRot2ProgEnd)
                    ++malformed;
                else
                    sent.push_back(digits(frame, 6) * 10000 + digits(frame, 1));
            }
            received.store(static_cast<int>(sent.size()));
        }
    });
    // At most two seconds of pointings, so a slow build (a sanitizer, one
    // busy core) stays short.
    const auto enough = std::chrono::steady_clock::now() + 2s;
    int made = 0;
    bool refused = false;
    while (made < kMostPointings && received.load() < kFrames && !refused) {
        refused = link.SetPosition(made % 10000 - 360, made / 10000 - 360) != S_OK;
        ++made;
        if (made % 256 == 0 && std::chrono::steady_clock::now() > enough)
            break;
    }
    link.Shutdown(); // the last pointing leaves before the writer ends
    stop = true;
    controller.join();

    EXPECT_FALSE(refused) << "pointing " << made - 1 << " refused";
    EXPECT_TRUE(buffer.empty()) << "a frame cut short: " << Hex(buffer);
    EXPECT_EQ(malformed, 0);
    ASSERT_FALSE(sent.empty());
    int repeated = 0, backwards = 0;
    for (std::size_t i = 1; i < sent.size(); ++i) {
        repeated += sent[i] == sent[i - 1];
        backwards += sent[i] < sent[i - 1];
    }
    EXPECT_EQ(repeated, 0) << "pointings written twice, of " << sent.size() << " frames";
    EXPECT_EQ(backwards, 0) << "pointings written out of order";
    EXPECT_EQ(sent.back(), made - 1) << "the newest pointing is the last frame";
}

} // namespace
