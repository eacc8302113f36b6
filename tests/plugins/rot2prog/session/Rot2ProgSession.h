#pragma once
// Shared steps of the Rot2Prog session tests: the plug-in registered for the
// user in private settings, COM ports mapped onto pseudo-terminals, the four
// properties, frames and replies.
#include "PluginTestEnvironment.h"
#include "PseudoTerminal.h"
#include "RecordingMessageFeedback.h"
#include "RotorHostHarness.h"

#include "plugins/common/Catalogue.h"
#include "plugins/common/PluginLoader.h"
#include "plugins/rot2prog/Rot2ProgProtocol.h"

#include <QSettings>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

// {C703F223-2722-471B-B01D-75DCABB0EC61}
inline constexpr CLSID kRot2ProgClsid{0xC703F223, 0x2722, 0x471B, {0xB0, 0x1D, 0x75, 0xDC, 0xAB, 0xB0, 0xEC, 0x61}};

enum Rot2ProgProperty { kComPort, kDegreesPerImpulse, kInterCommandDelay, kBaudRate };

inline std::string Rot2ProgPluginPath() { return RotorPluginFolder() + "/Rot2ProgDriver.so"; }

// COM<N> of `mapped` point at their paths; every other port at a path that
// does not exist, so the machine's own ports never show.
inline void MapSerialPorts(const std::map<int, std::string>& mapped)
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, kCatalogueOrganisation, kCatalogueApplication);
    for (int n = 1; n <= 12; ++n) {
        const auto found = mapped.find(n);
        const std::string path =
            found != mapped.end() ? found->second : "/nonexistent/skyvane-tty" + std::to_string(n);
        settings.setValue(QString("SerialPorts/COM%1").arg(n), QString::fromStdString(path));
    }
    settings.sync();
}

inline Bytes FrameOf(const Rot2ProgCommand& frame) { return Bytes(frame.begin(), frame.end()); }

inline Bytes SetFrame(double azimuth, double elevation, std::uint8_t ph, std::uint8_t pv)
{
    Rot2ProgCommand frame{};
    EXPECT_TRUE(EncodeRot2ProgSetFrame(azimuth, elevation, ph, pv, frame));
    return FrameOf(frame);
}

inline Bytes StatusFrame() { return FrameOf(Rot2ProgStatusFrame()); }

// A reply with the position in tenths of a degree plus 3600 and the two resolutions.
inline Bytes Reply(int azimuthTenths, int elevationTenths, std::uint8_t ph, std::uint8_t pv,
                   std::uint8_t end = kRot2ProgEnd)
{
    auto digits = [](int tenths, Bytes& out) {
        const int n = tenths + 3600;
        out.push_back(static_cast<std::uint8_t>(n / 1000));
        out.push_back(static_cast<std::uint8_t>(n / 100 % 10));
        out.push_back(static_cast<std::uint8_t>(n / 10 % 10));
        out.push_back(static_cast<std::uint8_t>(n % 10));
    };
    Bytes reply = {kRot2ProgStart};
    digits(azimuthTenths, reply);
    reply.push_back(ph);
    digits(elevationTenths, reply);
    reply.push_back(pv);
    reply.push_back(end);
    return reply;
}

class Rot2ProgSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PluginTestSettings::Instance().Clear();
        std::string error;
        PluginLibrary library;
        ASSERT_EQ(OpenPluginLibrary(Rot2ProgPluginPath(), library, error), S_OK) << error;
        ASSERT_EQ(library.install(1, u"user"), S_OK);
        ClosePluginLibrary(library);
        ASSERT_TRUE(pty_.Valid());
        MapSerialPorts({{kPort, pty_.SlavePath()}});
        ASSERT_EQ(host_.Create(kRot2ProgClsid), S_OK);
        rotor_ = host_.Rotor();
    }
    void TearDown() override
    {
        host_.Release();
        PluginTestSettings::Instance().Clear();
    }

    // The four properties as the host restores them.
    void Configure(int port, std::uint32_t baud, std::uint16_t delayMs, std::uint8_t resolution = 1)
    {
        ASSERT_EQ(rotor_->SetProperty(kComPort, Variant::FromI4(port).Get()), S_OK);
        ASSERT_EQ(rotor_->SetProperty(kBaudRate, Variant::FromUI4(baud).Get()), S_OK);
        ASSERT_EQ(rotor_->SetProperty(kInterCommandDelay, Variant::FromI2(static_cast<std::int16_t>(delayMs)).Get()),
                  S_OK);
        ASSERT_EQ(rotor_->SetProperty(kDegreesPerImpulse, Variant::FromUI1(resolution).Get()), S_OK);
    }

    // Configure and Initiate on the test's port.
    void Start(std::uint32_t baud = 9600, std::uint16_t delayMs = 0, std::uint8_t resolution = 1)
    {
        Configure(kPort, baud, delayMs, resolution);
        std::string message;
        ASSERT_EQ(host_.Initiate(&message), S_OK) << message;
    }

    // Calls GetPosition until `accept` takes its result (every call also asks
    // for a status frame, which the test drains later).
    bool WaitForPosition(const std::function<bool(HRESULT, double, double)>& accept)
    {
        for (int i = 0; i < 4000; ++i) {
            double az = 0, el = 0;
            const HRESULT hr = rotor_->GetPosition(&az, &el);
            if (accept(hr, az, el))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // The PH and PV the next command frame carries (drains the line first).
    Bytes NextSetFrame(double azimuth, double elevation)
    {
        pty_.ReadUntilQuiet(std::chrono::milliseconds(100));
        EXPECT_EQ(rotor_->SetPosition(azimuth, elevation, nullptr, 0, 0), S_OK);
        return pty_.Read(kRot2ProgCommandSize);
    }

    static constexpr int kPort = 5;
    PseudoTerminal pty_;
    RecordingMessageFeedback feedback_;
    RotorHostHarness host_{&feedback_};
    IRotorControl* rotor_ = nullptr;
};
