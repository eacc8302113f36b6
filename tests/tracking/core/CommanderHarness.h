#pragma once
// A host with a recording plug-in attached, a replaced clock, the rotor log
// writer and a pointing commander: what the pointing tests drive.

#include "FakeRotorPlugin.h"
#include "RecordingTrackingSink.h"

#include "tracking/PointingCommander.h"
#include "tracking/RotorHost.h"
#include "tracking/RotorLog.h"
#include "tracking/TrackingClock.h"

#include <gtest/gtest.h>

#include <atomic>

// Both clocks set by the test; the calendar time starts at 2024-03-07 14:03:21 UTC.
class ManualClock final : public TrackingClock {
public:
    double MonotonicSeconds() const override { return seconds; }
    std::int64_t UtcSeconds() const override { return utc.load(); }
    double seconds = 1000;
    std::atomic<std::int64_t> utc{1709820201};
};

struct CommanderHarness : ::testing::Test {
    static constexpr CLSID kFakeClass{0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

    CommanderHarness()
    {
        plugin = FakeRotorPlugin::Make();
        plugin->AddRef(); // the test's own
        host.AttachRotorControl(plugin, kFakeClass);
        commander.SetContext(settings, "North");
    }
    ~CommanderHarness() override
    {
        host.AttachRotorControl(nullptr, GUID_NULL);
        plugin->Release();
    }

    RecordingTrackingSink sink;
    FakeRotorFactory factory;
    RotorHost host{sink, factory};
    ManualClock clock;
    RotorLogWriter log{sink, clock};
    PointingCommander commander{host, log};
    TrackingSettings settings;
    FakeRotorPlugin* plugin = nullptr;
};
