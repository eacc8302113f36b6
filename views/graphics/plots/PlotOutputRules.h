#pragma once
// The arithmetic of printing and recording a drawn view, shared by every
// view that prints and records a picture (the plots, and the maps when they
// take it up): the print units for a print quality, the page fitted to the
// window's aspect, and the frames of an immediate recording. Plain C++.

#include <cstdint>

namespace plot_output {

// Qualities of at least 300 dots per inch draw in document units (1/300
// inch) scaled by 300 / quality, one unit per printer dot; lower qualities
// draw in pixels.
struct PrintUnits {
    bool documentUnits = false;
    double scale = 1.0;
};
PrintUnits UnitsForQuality(int printQuality);

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};
// The page shrunk to the window's aspect: with sx = window width / page
// width and sy = window height / page height, the page height becomes
// round(window height / sx) when sx > sy, else the width round(window width
// / sy), rounded half away from zero. An empty window or page is returned
// unchanged.
Size FitPageToWindow(Size window, Size page);

// ceil(duration x 60 x 1000) / frame period in integer division, 0 for a
// duration that is not positive (the recording still writes one frame). A
// period below 1 ms counts as 1.
int64_t ImmediateFrameCount(int durationMinutes, int framePeriodMs);
// The view date of frame i: T0 + period x i / 86,400,000 days.
double ImmediateFrameDate(double startJulianDate, int framePeriodMs, int64_t frameIndex);

} // namespace plot_output
