// The RC2800PRKX2SU connection under concurrent use: two readers taking
// replies that run away, calibrate and stop (so stops and resumes start
// writers from the reader threads), GetPosition with its status query,
// pointings, prepositions and calibrations racing, while both ports are
// reopened again and again; then the teardown.
#include "PseudoTerminal.h"

#include "plugins/m2rc2800prk/Rc2800PrkLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

TEST(Rc2800PrkLinkStress, ReadersQueriesPointingsAndReopeningsRace)
{
    PseudoTerminal az, el;
    ASSERT_TRUE(az.Valid() && el.Valid());
    auto link = std::make_unique<Rc2800PrkLink>();
    link->calibrate = 1;
    SerialFailure failure;
    ASSERT_TRUE(link->OpenPort(Rc2800PrkAxis::Azimuth, {3, az.SlavePath()}, failure)) << failure.text;
    ASSERT_TRUE(link->OpenPort(Rc2800PrkAxis::Elevation, {4, el.SlavePath()}, failure)) << failure.text;

    std::atomic<bool> stop{false};
    std::atomic<long> known{0}, pointed{0};
    auto unit = [&](PseudoTerminal& pty, const std::string& replies) {
        const Bytes bytes(replies.begin(), replies.end());
        while (!stop.load()) {
            pty.WriteWhole(bytes, stop);
            pty.ReadUntilQuiet(1ms); // takes what the plug-in writes
        }
    };
    // Away from every target (run-away stops), then a calibration ending.
    std::thread azimuthUnit(unit, std::ref(az), "AR350;AR355;\0AC0;AS12.5;junk;1E;"s);
    std::thread elevationUnit(unit, std::ref(el), "ER80;ER85;AC0;AS34;"s);

    std::thread pointing([&] {
        for (int i = 0; !stop.load(); ++i) {
            if (link->SetPosition(i % 360, i % 90, i % 3 == 0, -200, 45) == S_OK)
                pointed.fetch_add(1);
            std::this_thread::sleep_for(1ms);
        }
    });
    std::thread calibrating([&] {
        while (!stop.load()) {
            link->Calibrate();
            std::this_thread::sleep_for(15ms);
        }
    });
    std::vector<std::thread> readers;
    for (int r = 0; r < 2; ++r)
        readers.emplace_back([&] {
            while (!stop.load()) {
                double a = 0, e = 0;
                const HRESULT hr = link->GetPosition(&a, &e);
                if (hr == S_OK) {
                    known.fetch_add(1);
                    EXPECT_TRUE(a == 350 || a == 355 || a == 12.5 || a == 0) << a;
                    EXPECT_TRUE(e == 80 || e == 85 || e == 34 || e == 0) << e;
                }
                // Paced like a host's polling, so the pseudo-terminal
                // threads are not starved on a busy machine.
                std::this_thread::sleep_for(1ms);
            }
        });

    for (int round = 0; round < 15; ++round) {
        ASSERT_TRUE(link->OpenPort(Rc2800PrkAxis::Azimuth, {3, az.SlavePath()}, failure)) << failure.text;
        std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(link->OpenPort(Rc2800PrkAxis::Elevation, {4, el.SlavePath()}, failure)) << failure.text;
        std::this_thread::sleep_for(5ms);
    }
    for (int i = 0; i < 20000 && (known.load() == 0 || pointed.load() == 0); ++i)
        std::this_thread::sleep_for(1ms);
    stop = true;
    pointing.join();
    calibrating.join();
    for (std::thread& reader : readers)
        reader.join();
    link.reset();
    azimuthUnit.join();
    elevationUnit.join();
    EXPECT_GT(known.load(), 0);
    EXPECT_GT(pointed.load(), 0);
}

} // namespace
