// Pointing updates on the worker while the user-interface thread attaches and
// detaches the plug-in, a plug-in thread reports positions and targets, and
// another thread reads the status texts: no race, no command to a released
// plug-in, every command inside the limits.

#include "CommanderHarness.h"

#include "tracking/PointingDecision.h"

#include <atomic>
#include <cmath>
#include <thread>

namespace {

TEST_F(CommanderHarness, UpdatesRaceAttachDetachReportsAndReads)
{
    std::atomic<bool> stop{false};
    PrepositionThrottle throttle{clock};
    std::thread worker([&] {
        PassSummary pass;
        pass.valid = true;
        pass.clockwise = true;
        pass.aos = 2460376.5;
        pass.los = pass.aos + 600.0 / 86400.0;
        pass.aosAzimuth = 300;
        pass.losAzimuth = 60;
        pass.maximumElevation = 60;
        for (int i = 0; i < 4000; ++i) {
            PointingInputs in;
            in.tracking = in.lookAngles = in.hasPass = true;
            in.time = pass.aos + (i % 700 - 50) / 86400.0;
            in.azimuth = std::fmod(300 + 0.2 * (i % 700), 360.0);
            in.elevation = 30;
            in.pass = pass;
            in.objectText = "25544";
            DecidePointing(settings, in, commander, throttle);
        }
        stop = true;
    });
    std::thread reporter([&] {
        int i = 0;
        while (!stop) {
            host.RecordReportedPosition(i % 360, 20, std::nan(""), 0.5);
            host.RecordTargetPosition(std::nan(""), i % 90);
            ++i;
        }
    });
    std::thread reader([&] {
        while (!stop)
            (void)host.LastStatusText();
    });
    FakeRotorPlugin* second = FakeRotorPlugin::Make(); // our reference, given back below
    bool first = true;
    while (!stop) {
        FakeRotorPlugin* next = first ? second : plugin;
        next->AddRef(); // consumed by the attach
        host.AttachRotorControl(next, kFakeClass);
        host.AttachRotorControl(nullptr, GUID_NULL);
        first = !first;
    }
    worker.join();
    reporter.join();
    reader.join();
    for (FakeRotorPlugin* p : {plugin, second})
        for (const auto& c : p->Commands()) {
            EXPECT_GE(c.azimuth, 0);
            EXPECT_LE(c.azimuth, 360);
            EXPECT_GE(c.elevation, 0);
            EXPECT_LE(c.elevation, 90);
        }
    second->Release();
}

} // namespace
