#pragma once
// The view clock: the one heartbeat that moves every view forward. Each tick
// advances the time offset of the views that run faster or slower than real
// time and then wakes every view's worker. User-interface thread.

#include <array>
#include <cstdint>
#include <vector>

class ViewBase;

namespace view_clock {

// Factor of real time by the absolute value of the speed index.
inline constexpr std::array<int32_t, 15> kSpeedFactors = {0,    2,    5,    15,    30,    60,    120,  300,
                                                          900,  1800, 3600, 7200,  14400, 43200, 86400};

// The timer period for a requested interval: at least 10 ms.
int ClampInterval(int ms);

// Seconds one tick adds to the offset of an unpaused view with this speed
// index when the update rate is rateMs: R x (s - 1) / 1000, with s the signed
// factor; 0 for index 0 and for indexes beyond the table. The term s - 1
// leaves out the real time every running view follows anyway.
double AdvanceSeconds(int32_t speedIndex, uint32_t rateMs);

// One tick: advances the unpaused MDI views, then the unpaused floating views
// (they run at their speed like the others), without signalling; then wakes
// every MDI view and every floating view, paused ones included.
void Tick(const std::vector<ViewBase*>& mdiViews, const std::vector<ViewBase*>& floatingViews, uint32_t rateMs);

} // namespace view_clock
