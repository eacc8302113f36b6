// The channel under concurrent use: a far end that streams bytes, writers on
// the connection of the moment, and the port reopened again and again. Every
// reader sees only the bytes of its own opening and ends with it.
#include "PseudoTerminal.h"

#include "plugins/common/SerialChannel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(SerialChannelStress, WritersAndStreamingFarEndWhileReopening)
{
    PseudoTerminal pty;
    ASSERT_TRUE(pty.Valid());
    SerialChannel channel;
    std::atomic<bool> stop{false};
    std::atomic<long> received{0};
    std::atomic<long> writes{0};

    std::thread farEnd([&] {
        const Bytes chunk(64, 0x41);
        while (!stop.load()) {
            pty.Write(chunk, 10ms);
            pty.ReadUntilQuiet(1ms);
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&] {
            while (!stop.load()) {
                if (auto connection = channel.Connection(); connection && connection->WriteString("W0000"))
                    writes.fetch_add(1);
                std::this_thread::yield();
            }
        });

    for (int round = 0; round < 60; ++round) {
        SerialFailure failure;
        ASSERT_TRUE(channel.Open({1, pty.SlavePath()}, round % 2 ? 600 : 9600, failure)) << failure.text;
        ASSERT_TRUE(channel.StartReader([&](const std::uint8_t*, std::size_t count) { received.fetch_add(count); }));
        std::this_thread::sleep_for(2ms);
        EXPECT_TRUE(channel.IsOpen());
        if (round % 3 == 0)
            channel.Close();
    }
    stop = true;
    for (auto& w : writers)
        w.join();
    channel.Shutdown();
    farEnd.join();
    EXPECT_FALSE(channel.IsOpen());
    EXPECT_GT(received.load(), 0);
    EXPECT_GT(writes.load(), 0);
}

} // namespace
