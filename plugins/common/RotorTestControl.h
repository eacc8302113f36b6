#pragma once
// A private interface through which tests reach a plug-in module's clock and
// timer periods, so that hourly, daily and weekly rules run in seconds. Every
// plug-in object answers it; the host never asks for it.

#include "platform/com/Unknown.h"

#include <cstdint>

// {C3C5EA44-6CCF-4E3D-8990-7178F0C6041B}
inline constexpr IID IID_IRotorTestControl{0xC3C5EA44, 0x6CCF, 0x4E3D, {0x89, 0x90, 0x71, 0x78, 0xF0, 0xC6, 0x04, 0x1B}};

class IRotorTestControl : public IUnknown {
public:
    // From now on the module's UTC clock starts at `startUnixMicroseconds` and
    // runs `rate` times as fast as real time (0 stands still).
    virtual HRESULT SetTestClock(std::int64_t startUnixMicroseconds, double rate) = 0;
    // Back to the system clock and nominal periods.
    virtual HRESULT RestoreClock() = 0;
    // Every timer period of the module is divided by `divisor` (>= 1).
    virtual HRESULT SetTimerDivisor(double divisor) = 0;

protected:
    ~IRotorTestControl() = default;
};
