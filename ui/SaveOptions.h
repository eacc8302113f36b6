#pragma once
// The records the image and movie save dialogs hand the view that saves or
// records (its client rectangle decides "Same size" and "Same aspect ratio").

#include <cstdint>

struct SaveImageOptions {
    int width = 0;
    int height = 0;
    int timestamp = 0;            // 0 or 1
    int timestampFontSize = 0;    // points added to the label size
    uint32_t timestampColor = 0;  // 0x00BBGGRR
};

struct SaveMovieOptions : SaveImageOptions {
    int immediate = 0;            // frames as fast as drawn
    int durationMinutes = 0;      // negative: until stopped
    int framePeriodMs = 0;
    int acceleration = 1;
};
