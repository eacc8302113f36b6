#pragma once
// Helpers of the tests that drive the built MEOS plug-in through the host's
// loader: registration in the private settings, the host harness, the
// module's test controls and unloading.

#include "FakeMeosUnit.h"
#include "PluginTestEnvironment.h"
#include "RecordingMessageFeedback.h"
#include "RotorHostHarness.h"

#include "plugins/meos/MeosIdentity.h"

#include "plugins/common/PluginLoader.h"
#include "plugins/common/RotorTestControl.h"

#include <gtest/gtest.h>

#include "model/core/TextEncoding.h"

#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace meostest {

inline void RegisterMeosPlugin()
{
    std::string error;
    PluginLibrary library;
    ASSERT_EQ(OpenPluginLibrary(SKYVANE_MEOS_PLUGIN, library, error), S_OK) << error;
    ASSERT_EQ(library.install(1, u"user"), S_OK);
    ClosePluginLibrary(library);
}

// The module's timer divisor, through the object's private test control.
inline void SetDivisor(IRotorControl* rotor, double divisor)
{
    ComPtr<IRotorTestControl> control;
    ASSERT_EQ(rotor->QueryInterface(IID_IRotorTestControl, control.PutVoid()), S_OK);
    control->SetTimerDivisor(divisor);
}

inline void RestoreModuleClock(IRotorControl* rotor)
{
    ComPtr<IRotorTestControl> control;
    if (rotor && SUCCEEDED(rotor->QueryInterface(IID_IRotorTestControl, control.PutVoid())))
        control->RestoreClock();
}

// Unloads what may go until the plug-in's library is no longer loaded;
// false when it is still loaded after `limit`.
inline bool WaitForUnload(std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        RotorPluginLoader::Instance().FreeUnusedLibraries();
        if (!RotorPluginLoader::Instance().IsLoaded(SKYVANE_MEOS_PLUGIN))
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

inline std::map<std::u16string, std::u16string> UnitAttributes(std::uint16_t port, bool ssl = false,
                                                               const std::string& logFolder = {})
{
    return {{u"URL", u"127.0.0.1"},
            {u"PORT", Utf8ToUtf16(std::to_string(port))},
            {u"SSL", ssl ? u"-1" : u"0"},
            {u"LOG", Utf8ToUtf16(logFolder)}};
}

} // namespace meostest
