#pragma once
// The plug-in module's UTC clock and timer periods. Plug-in code asks here
// instead of the system clock, so that tests (through IRotorTestControl) can
// start the clock at a chosen time, run it faster and shorten the periods
// with it. Safe from any thread.

#include <chrono>
#include <cstdint>

std::chrono::system_clock::time_point PluginUtcNow();

// `nominal` divided by the test divisor (at least 1 ms); `nominal` normally.
std::chrono::milliseconds PluginTimerPeriod(std::chrono::milliseconds nominal);

// The test controls.
void SetPluginTestClock(std::int64_t startUnixMicroseconds, double rate);
void SetPluginTimerDivisor(double divisor);
void RestorePluginClock();
