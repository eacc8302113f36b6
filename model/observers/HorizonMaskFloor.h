#pragma once
// How far up each arc-minute column of a horizon mask's region certainly lies
// below the mask: every row of a column under its floor is in the region.
// The pass search reads it to step over the stretches of a track that cannot
// reach the mask's line (model/search/MaskPartWalk.h). A floor never claims
// more than the region holds; it may claim less (a mask whose entries go back
// in azimuth keeps one floor, its lowest point, for every column).
//
// A value type; the mask builds one with its region and hands out shared
// copies.

#include "model/core/IntegerRegion.h"

#include <cstdint>
#include <vector>

class HorizonMaskFloor {
public:
    // Claims nothing: every floor 0.
    HorizonMaskFloor() = default;
    // Every column up to `rows` (a mask without entries hides the whole plane).
    static HorizonMaskFloor Level(int32_t rows);
    // The floor of the region of the polygon (0, e0), chain..., (21600, e0),
    // (21600, 0), (0, 0) filled with the winding rule, chain being the
    // vertices from (0, e0) to (21600, e0) in arc-minutes.
    static HorizonMaskFloor FromUpperChain(const std::vector<IntegerPoint>& chain);

    // The lowest floor (rows) of the columns first..last (first <= last);
    // columns outside 0..21599 are taken round north, and a window of the
    // plane's width or more is every column.
    int32_t Lowest(int32_t first, int32_t last) const;
    // The lowest floor of all.
    int32_t Lowest() const { return lowest_; }

private:
    static constexpr int32_t kBlock = 60; // columns a block minimum covers (a degree)
    int32_t LowestWithin(int32_t first, int32_t last) const;

    int32_t lowest_ = 0;
    // Per column and per block of kBlock columns; empty when every column
    // has the floor lowest_.
    std::vector<int16_t> columns_;
    std::vector<int16_t> blocks_;
};
