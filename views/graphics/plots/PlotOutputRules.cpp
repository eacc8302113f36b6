/*
 * Stateless arithmetic for printing and recording: print units, page fitting, frame counts and
 * frame dates.
 */
#include "views/graphics/plots/PlotOutputRules.h"

#include <algorithm>
#include <cmath>

namespace plot_output {

PrintUnits UnitsForQuality(int printQuality)
{
    if (printQuality >= 300)
        return {true, 300.0 / printQuality};
    return {false, 1.0};
}

Size FitPageToWindow(Size window, Size page)
{
    if (window.width <= 0 || window.height <= 0 || page.width <= 0 || page.height <= 0)
        return page;
    // A 1600 x 800 window on a 1000 x 1000 page gives sx 1.6 and sy 0.8, so the height becomes 800
    // / 1.6 = 500.
    const double sx = double(window.width) / page.width;
    const double sy = double(window.height) / page.height;
    if (sx > sy)
        page.height = int(std::lround(window.height / sx));
    else
        page.width = int(std::lround(window.width / sy));
    return page;
}

int64_t ImmediateFrameCount(int durationMinutes, int framePeriodMs)
{
    if (durationMinutes <= 0)
        return 0;
    // Widened before multiplying, because a 32-bit int would overflow above 35,791 minutes.
    const int64_t milliseconds = int64_t(durationMinutes) * 60 * 1000;
    return milliseconds / std::max(framePeriodMs, 1);
}

double ImmediateFrameDate(double startJulianDate, int framePeriodMs, int64_t frameIndex)
{
    return startJulianDate + double(framePeriodMs) * double(frameIndex) / 86400000.0;
}

} // namespace plot_output
