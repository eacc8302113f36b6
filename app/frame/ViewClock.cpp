/*
 * Turns a timer tick into view motion: an unpaused view's speed index picks a factor, which gives
 * the seconds added to its time offset.
 */
#include "app/frame/ViewClock.h"

#include "ui/AppMessages.h"
#include "views/framework/ViewBase.h"

#include <algorithm>
#include <cstdlib>

namespace view_clock {

int ClampInterval(int ms) { return std::max(ms, IDT_VIEW_CLOCK_MIN_MS); }

double AdvanceSeconds(int32_t speedIndex, uint32_t rateMs)
{
    // Widened first, since the lowest int32_t has no 32-bit absolute value.
    const int64_t magnitude = std::llabs(static_cast<int64_t>(speedIndex));
    if (magnitude >= static_cast<int64_t>(kSpeedFactors.size()))
        return 0.0;
    const int32_t factor = kSpeedFactors[static_cast<size_t>(magnitude)];
    // Index 0 would otherwise yield -1 s per 1000 ms, cancelling real time.
    if (factor == 0)
        return 0.0;
    // Index -2 at 500 ms: factor -5, so (-5 - 1) x 500 / 1000 = -3 s.
    const double signedFactor = speedIndex > 0 ? factor : -static_cast<double>(factor);
    return static_cast<double>(rateMs) * (signedFactor - 1.0) / 1000.0;
}

namespace {

void Advance(const std::vector<ViewBase*>& views, uint32_t rateMs)
{
    for (ViewBase* view : views) {
        if (view->Time().IsPaused())
            continue;
        const double seconds = AdvanceSeconds(view->Time().SpeedIndex(), rateMs);
        if (seconds != 0.0)
            view->Time().AddTimeOffset(seconds, false);
    }
}

} // namespace

void Tick(const std::vector<ViewBase*>& mdiViews, const std::vector<ViewBase*>& floatingViews, uint32_t rateMs)
{
    // Both lists move before the first recalculation request, so no request precedes its view's
    // new offset.
    Advance(mdiViews, rateMs);
    Advance(floatingViews, rateMs);
    for (ViewBase* view : mdiViews)
        view->HandOver().Worker().RequestRecalc();
    for (ViewBase* view : floatingViews)
        view->HandOver().Worker().RequestRecalc();
}

} // namespace view_clock
