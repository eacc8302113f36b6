#include "model/observers/HorizonMaskFloor.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int32_t kWidth = 21600; // 360 degrees in arc-minutes
constexpr int32_t kMostRows = std::numeric_limits<int16_t>::max();

int64_t CeilDiv(int64_t numerator, int64_t denominator) // denominator > 0
{
    const int64_t quotient = numerator / denominator;
    return quotient + (numerator % denominator > 0 ? 1 : 0);
}

} // namespace

HorizonMaskFloor HorizonMaskFloor::Level(int32_t rows)
{
    HorizonMaskFloor floor;
    floor.lowest_ = std::clamp(rows, 0, kMostRows);
    return floor;
}

// Why the floors hold. A point (x, y) of the region's rows is tested against
// the edges crossing row y at or left of x (IntegerRegion.h). Below every
// vertex of the chain only the left side of the polygon crosses the row (at
// x = 0, upwards), so every column 0..21599 is in the region there: the
// lowest vertex is a floor for all. When the chain never goes back in x it
// is the graph of a function c(x), and a point of a column is outside only
// when a crossing of its row at or left of it takes the chain down through
// the row and no crossing takes it up again: the chain's exact crossing lies
// within a column before the counted one, so c(x) <= y there. Every row under
// c(x) is therefore in the region; the floor keeps one row more in hand.
HorizonMaskFloor HorizonMaskFloor::FromUpperChain(const std::vector<IntegerPoint>& chain)
{
    HorizonMaskFloor floor;
    if (chain.empty())
        return floor;
    int32_t lowest = chain.front().y;
    bool graph = chain.front().x == 0 && chain.back().x == kWidth;
    for (size_t i = 0; i < chain.size(); ++i) {
        lowest = std::min(lowest, chain[i].y);
        if (i > 0 && chain[i].x < chain[i - 1].x)
            graph = false;
    }
    floor.lowest_ = std::clamp(lowest, 0, kMostRows);
    if (!graph)
        return floor;
    std::vector<int32_t> lowestOnChain(kWidth, std::numeric_limits<int32_t>::max());
    for (size_t i = 1; i < chain.size(); ++i) {
        const IntegerPoint a = chain[i - 1], b = chain[i];
        const int32_t first = std::max(a.x, 0), last = std::min(b.x, kWidth - 1);
        for (int32_t x = first; x <= last; ++x) {
            // The chain's height at column x, rounded up.
            const int64_t height =
                a.x == b.x ? std::min(a.y, b.y)
                           : a.y + CeilDiv(int64_t{b.y - a.y} * (x - a.x), int64_t{b.x} - a.x);
            lowestOnChain[static_cast<size_t>(x)] =
                static_cast<int32_t>(std::min<int64_t>(lowestOnChain[static_cast<size_t>(x)], height));
        }
    }
    floor.columns_.resize(kWidth);
    floor.blocks_.assign(kWidth / kBlock, static_cast<int16_t>(kMostRows));
    for (int32_t x = 0; x < kWidth; ++x) {
        const int32_t rows = std::clamp(lowestOnChain[static_cast<size_t>(x)] - 1, floor.lowest_, kMostRows);
        floor.columns_[static_cast<size_t>(x)] = static_cast<int16_t>(rows);
        int16_t& block = floor.blocks_[static_cast<size_t>(x / kBlock)];
        block = std::min(block, static_cast<int16_t>(rows));
    }
    return floor;
}

int32_t HorizonMaskFloor::LowestWithin(int32_t first, int32_t last) const
{
    int32_t lowest = kMostRows;
    int32_t x = first;
    for (; x <= last && x % kBlock != 0; ++x)
        lowest = std::min<int32_t>(lowest, columns_[static_cast<size_t>(x)]);
    for (; x + kBlock - 1 <= last; x += kBlock)
        lowest = std::min<int32_t>(lowest, blocks_[static_cast<size_t>(x / kBlock)]);
    for (; x <= last; ++x)
        lowest = std::min<int32_t>(lowest, columns_[static_cast<size_t>(x)]);
    return lowest;
}

int32_t HorizonMaskFloor::Lowest(int32_t first, int32_t last) const
{
    if (columns_.empty() || int64_t{last} - first + 1 >= kWidth)
        return lowest_;
    const int32_t from = ((first % kWidth) + kWidth) % kWidth;
    const int32_t to = from + (last - first);
    if (to < kWidth)
        return LowestWithin(from, to);
    return std::min(LowestWithin(from, kWidth - 1), LowestWithin(0, to - kWidth));
}
