#pragma once
// Shared steps of the Rot2Prog session tests (on those of every serial
// plug-in): the four properties, frames and replies.
#include "SerialPluginSession.h"

#include "plugins/rot2prog/Rot2ProgProtocol.h"

#include <chrono>
#include <string>

// {C703F223-2722-471B-B01D-75DCABB0EC61}
inline constexpr CLSID kRot2ProgClsid{0xC703F223, 0x2722, 0x471B, {0xB0, 0x1D, 0x75, 0xDC, 0xAB, 0xB0, 0xEC, 0x61}};

enum Rot2ProgProperty { kComPort, kDegreesPerImpulse, kInterCommandDelay, kBaudRate };

// The status request as the controller's manual gives it: "W", ten zeros,
// the status command 1F, the end byte.
inline constexpr char kStatusFrame[] = "57 00 00 00 00 00 00 00 00 00 00 1F 20";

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

class Rot2ProgSessionTest : public SerialPluginSession {
protected:
    Rot2ProgSessionTest() : SerialPluginSession("Rot2ProgDriver.so", kRot2ProgClsid) {}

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

    // The PH and PV the next command frame carries (drains the line first).
    Bytes NextSetFrame(double azimuth, double elevation)
    {
        pty_.ReadUntilQuiet(std::chrono::milliseconds(100));
        EXPECT_EQ(rotor_->SetPosition(azimuth, elevation, nullptr, 0, 0), S_OK);
        return pty_.Read(kRot2ProgCommandSize);
    }
};
