#include "model/core/IntegerRegion.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int64_t kCoordinateLimit = int64_t{1} << 29;

int64_t Limit(int32_t value) { return std::clamp<int64_t>(value, -kCoordinateLimit, kCoordinateLimit); }

} // namespace

IntegerRegion IntegerRegion::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (right <= left || bottom <= top)
        return IntegerRegion();
    return Polygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
}

IntegerRegion IntegerRegion::Polygon(const std::vector<IntegerPoint>& vertices)
{
    IntegerRegion region;
    region.top_ = std::numeric_limits<int64_t>::max();
    region.bottom_ = std::numeric_limits<int64_t>::min();
    const size_t n = vertices.size();
    for (size_t i = 0; i < n; ++i) {
        const IntegerPoint& from = vertices[i];
        const IntegerPoint& to = vertices[(i + 1) % n];
        if (from.y == to.y)
            continue; // horizontal edges cross no row
        Edge edge;
        if (from.y < to.y) {
            edge = {Limit(from.x), Limit(from.y), Limit(to.x), Limit(to.y), +1};
        } else {
            edge = {Limit(to.x), Limit(to.y), Limit(from.x), Limit(from.y), -1};
        }
        if (edge.y1 == edge.y2)
            continue; // both ends clamped onto one row
        region.top_ = std::min(region.top_, edge.y1);
        region.bottom_ = std::max(region.bottom_, edge.y2);
        region.edges_.push_back(edge);
    }
    if (region.edges_.empty()) {
        region.top_ = 0;
        region.bottom_ = 0;
    }
    return region;
}

bool IntegerRegion::Contains(int32_t x, int32_t y) const
{
    if (y < top_ || y >= bottom_)
        return false;
    const int64_t px = x;
    const int64_t py = y;
    int32_t winding = 0;
    for (const Edge& edge : edges_) {
        if (py < edge.y1 || py >= edge.y2)
            continue;
        // crossing xc = x1 + (py - y1) (x2 - x1) / (y2 - y1); counts when xc <= px,
        // compared exactly: (x1 - px)(y2 - y1) + (py - y1)(x2 - x1) <= 0
        const int64_t lhs = (edge.x1 - px) * (edge.y2 - edge.y1) + (py - edge.y1) * (edge.x2 - edge.x1);
        if (lhs <= 0)
            winding += edge.direction;
    }
    return winding != 0;
}
