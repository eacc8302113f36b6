#pragma once
// The Orbital plug-in as the host holds it: registered for the user in a
// private settings folder, created through the loader, with a recording
// IMessageFeedback, stored settings pointing at a fake controller, and the
// module's timers shortened through the private test control. Waiting runs
// the user-interface thread's events, where the plug-in's socket and timers
// live.

#include "FakeOrbitalAcu.h"
#include "OrbitalPluginPath.h"
#include "PluginTestEnvironment.h"
#include "RecordingMessageFeedback.h"
#include "RotorHostHarness.h"

#include "plugins/common/PluginLoader.h"
#include "plugins/common/RotorTestControl.h"
#include "plugins/orbital/OrbitalIdentity.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

inline const std::string kStx(1, '\x02');
inline const std::string kEtx(1, '\x03');

// {"entity":"antenna_positioner","set":{members},"response_type":"cached"}
inline std::string OrbitalSet(const std::string& members)
{
    return "{\"entity\":\"antenna_positioner\",\"set\":{" + members + "},\"response_type\":\"cached\"}";
}

inline const std::string kPositionRequest =
    "{\"entity\":\"antenna_positioner\",\"request\":{\"az_target_position\":0,\"el_target_position\":0,"
    "\"az_position\":0,\"el_position\":0,\"az_target_differential\":0,\"el_target_differential\":0},"
    "\"response_type\":\"cached\"}";
inline const std::string kTelemetryRequest1 =
    "{\"entity\":\"antenna_positioner\",\"request\":{\"system_status\":0,\"mode_switch\":0,\"24V_supply\":0,"
    "\"az_drive\":0,\"el_drive\":0,\"az_encoder\":0,\"el_encoder\":0,\"C3_hb\":0,\"C2_hb\":0,\"SM_hb\":0},"
    "\"response_type\":\"cached\"}";
inline const std::string kTelemetryRequest2 =
    "{\"entity\":\"antenna_positioner\",\"request\":{\"az_encoder_hb\":0,\"el_encoder_hb\":0,\"az_drive_hb\":0,"
    "\"el_drive_hb\":0,\"ACU-2_status\":0},\"response_type\":\"cached\"}";

// Runs the user-interface thread's events until `condition` holds.
template <class Condition>
bool Pump(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qSleep(1);
    }
    return true;
}

// Runs the events for a while (to let timers fire), asserting nothing.
inline void PumpFor(std::chrono::milliseconds duration)
{
    Pump([] { return false; }, duration);
}

class OrbitalPluginTest : public ::testing::Test {
protected:
    static constexpr std::int64_t kClockStart = 1700000000LL * 1000000;

    void SetUp() override
    {
        PluginTestSettings::Instance().Clear();
        std::string error;
        PluginLibrary library;
        ASSERT_EQ(OpenPluginLibrary(kOrbitalPluginPath, library, error), S_OK) << error;
        ASSERT_EQ(library.install(1, u"user"), S_OK);
        ClosePluginLibrary(library);
        ASSERT_EQ(host.Create(kOrbitalRotorClsid, &error), S_OK) << error;
        ASSERT_NE(host.Tracking(), nullptr);
        ASSERT_EQ(host.Rotor()->QueryInterface(IID_IRotorTestControl, control.PutVoid()), S_OK);
    }
    void TearDown() override
    {
        if (control)
            control->RestoreClock();
        control.Reset();
        host.Release();
        PumpFor(std::chrono::milliseconds(1)); // deferred deletions
        RotorPluginLoader::Instance().FreeUnusedLibraries();
        PluginTestSettings::Instance().Clear();
    }

    // The stored settings the host restores before Initiate.
    void Store(std::uint16_t port, int trackingMode = 1, const std::u16string& address = u"127.0.0.1",
               int locationSource = 1, int timeSource = 1)
    {
        ASSERT_EQ(host.PushStoredProperties({{u"TRACKING_MODE", std::u16string(1, char16_t(u'0' + trackingMode))},
                                             {u"IP_ADDRESS", address},
                                             {u"IP_PORT_NUMBER", Utf16(std::to_string(port))},
                                             {u"SYSTEM_LOCATION_SOURCE", std::u16string(1, char16_t(u'0' + locationSource))},
                                             {u"SYSTEM_TIME_SOURCE", std::u16string(1, char16_t(u'0' + timeSource))}}),
                  S_OK);
    }
    static std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

    // Initiates and waits for the connection setup and the first requests.
    void Connect(FakeOrbitalAcu& acu)
    {
        std::string message;
        ASSERT_EQ(host.Initiate(&message), S_OK) << message;
        ASSERT_TRUE(Pump([&] { return acu.FrameCount() >= 4; }));
    }

    HRESULT SetPosition(double azimuth, double elevation, const std::u16string& reason = u"TRACK")
    {
        Bstr why(reason);
        return host.Rotor()->SetPosition(azimuth, elevation, why.Get(), 100, 60);
    }

    RecordingMessageFeedback feedback;
    RotorHostHarness host{&feedback};
    ComPtr<IRotorTestControl> control;
};
