/*
 * Answers whether an integer point lies inside a polygon, by the nonzero winding rule. Polygon
 * turns the vertices into non-horizontal edges held in a shape, BuildRowIndex adds sorted
 * boundaries for each row when the shape is small enough, and Contains searches those or falls
 * back to testing each edge. Both ways must count an edge at the same x, or the answer would
 * depend on the polygon's size. A region without a shape contains no point.
 */
#include "model/core/IntegerRegion.h"

#include <algorithm>
#include <limits>

namespace {

// Keeps the exact arithmetic inside int64_t: clamped coordinates differ by at most 2^30, so a
// product of two differences is at most 2^60.
constexpr int64_t kCoordinateLimit = int64_t{1} << 29;

int64_t Limit(int32_t value) { return std::clamp<int64_t>(value, -kCoordinateLimit, kCoordinateLimit); }

// ceil(numerator / denominator) for denominator > 0.
int64_t CeilDiv(int64_t numerator, int64_t denominator)
{
    // Division truncates toward zero, which is already the ceiling for a negative quotient: -7 / 2
    // gives -3. Only a positive remainder needs the extra one: 7 / 2 gives 3, then 4.
    const int64_t quotient = numerator / denominator;
    return quotient + ((numerator % denominator) > 0 ? 1 : 0);
}

} // namespace

IntegerRegion IntegerRegion::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (right <= left || bottom <= top)
        return IntegerRegion();
    // The right and bottom sides are outside: (0, 0, 10, 5) covers x 0 to 9 and y 0 to 4.
    return Polygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
}

IntegerRegion IntegerRegion::Polygon(const std::vector<IntegerPoint>& vertices)
{
    auto shape = std::make_shared<Shape>();
    shape->top = std::numeric_limits<int64_t>::max();
    shape->bottom = std::numeric_limits<int64_t>::min();
    const size_t n = vertices.size();
    shape->edges.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const IntegerPoint& from = vertices[i];
        // The modulo joins the last vertex to the first, so callers need not repeat the first one.
        const IntegerPoint& to = vertices[(i + 1) % n];
        if (from.y == to.y)
            continue; // horizontal edges cross no row
        Edge edge;
        // Edges are stored with y1 < y2, which the row loops and the division by dy rely on;
        // direction remembers which way the outline ran.
        if (from.y < to.y) {
            edge = {Limit(from.x), Limit(from.y), Limit(to.x), Limit(to.y), +1};
        } else {
            edge = {Limit(to.x), Limit(to.y), Limit(from.x), Limit(from.y), -1};
        }
        if (edge.y1 == edge.y2)
            continue; // both ends clamped onto one row
        shape->top = std::min(shape->top, edge.y1);
        shape->bottom = std::max(shape->bottom, edge.y2);
        shape->edges.push_back(edge);
    }
    IntegerRegion region;
    // Without edges, top and bottom still hold their starting extremes, and subtracting them in
    // BuildRowIndex would overflow.
    if (shape->edges.empty())
        return region;
    shape->edges.shrink_to_fit();
    BuildRowIndex(*shape);
    region.shape_ = std::move(shape);
    return region;
}

bool IntegerRegion::operator==(const IntegerRegion& other) const
{
    if (IsEmpty() || other.IsEmpty())
        return IsEmpty() == other.IsEmpty();
    // Compares outlines, not areas: the same rectangle started at another corner can list its
    // edges in another order and compare unequal. The row index follows from the edges and needs
    // no comparing.
    return shape_ == other.shape_ || (shape_->edges == other.shape_->edges && shape_->top == other.shape_->top &&
                                      shape_->bottom == other.shape_->bottom);
}

void IntegerRegion::BuildRowIndex(Shape& shape)
{
    if (shape.bottom - shape.top > kMaxIndexedRows)
        return;
    // Counted before anything is allocated. The cap must also keep the total within uint32_t, the
    // type of the offsets below.
    size_t crossings = 0;
    for (const Edge& edge : shape.edges) {
        crossings += static_cast<size_t>(edge.y2 - edge.y1);
        if (crossings > kMaxIndexedCrossings)
            return;
    }
    const auto rows = static_cast<size_t>(shape.bottom - shape.top);
    // Each edge's crossing of each row it covers, bucketed by row: the
    // smallest x at which it counts, with its direction.
    struct Crossing {
        int64_t x;
        int32_t direction;
    };
    // Counts are stored one slot late so that the running sum turns them into bucket starts: rows
    // with 2, 2 and 4 crossings give 0, 2, 4, 8. fill is a copy that advances as buckets are
    // written, while count keeps the starts.
    std::vector<uint32_t> count(rows + 1, 0);
    for (const Edge& edge : shape.edges) {
        for (int64_t y = edge.y1; y < edge.y2; ++y)
            ++count[static_cast<size_t>(y - shape.top) + 1];
    }
    for (size_t row = 0; row < rows; ++row)
        count[row + 1] += count[row];
    std::vector<Crossing> byRow(crossings);
    std::vector<uint32_t> fill(count.begin(), count.end() - 1);
    for (const Edge& edge : shape.edges) {
        // For an edge from (0, 0) to (10, 3), row 1 crosses at 10/3, so x = 4 is the first integer
        // counted; row 2 gives 7.
        const int64_t dy = edge.y2 - edge.y1;
        const int64_t dx = edge.x2 - edge.x1;
        for (int64_t y = edge.y1; y < edge.y2; ++y) {
            // Contains counts the edge when x >= x1 + (y - y1) dx / dy.
            const int64_t x = edge.x1 + CeilDiv((y - edge.y1) * dx, dy);
            byRow[fill[static_cast<size_t>(y - shape.top)]++] = {x, edge.direction};
        }
    }
    shape.rowStart.reserve(rows + 1);
    shape.rowStart.push_back(0);
    for (size_t row = 0; row < rows; ++row) {
        const auto first = byRow.begin() + count[row];
        const auto last = byRow.begin() + count[row + 1];
        std::sort(first, last, [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        int32_t winding = 0;
        for (auto it = first; it != last;) {
            const int64_t x = it->x;
            const bool wasInside = winding != 0;
            // Crossings at one x are summed before the test, so boundaries strictly increase
            // within a row and alternate between entering and leaving. A change from 1 to 2 adds
            // none.
            for (; it != last && it->x == x; ++it)
                winding += it->direction;
            if ((winding != 0) != wasInside)
                shape.boundaries.push_back(static_cast<int32_t>(x));
        }
        // Written for empty rows too, since each row ends where the next one starts.
        shape.rowStart.push_back(static_cast<uint32_t>(shape.boundaries.size()));
    }
    shape.boundaries.shrink_to_fit();
    shape.indexed = true;
}

bool IntegerRegion::Contains(int32_t x, int32_t y) const
{
    if (!shape_ || y < shape_->top || y >= shape_->bottom)
        return false;
    if (!shape_->indexed)
        return ContainsByEdges(x, y);
    const auto row = static_cast<size_t>(y - shape_->top);
    const auto first = shape_->boundaries.begin() + shape_->rowStart[row];
    const auto last = shape_->boundaries.begin() + shape_->rowStart[row + 1];
    // Counts the boundaries at or left of x; an odd count means inside. With boundaries 0 and 10,
    // x = 9 passes one and is inside, x = 10 passes two and is outside.
    return (std::upper_bound(first, last, x) - first) % 2 == 1;
}

bool IntegerRegion::ContainsByEdges(int64_t px, int64_t py) const
{
    int32_t winding = 0;
    for (const Edge& edge : shape_->edges) {
        // The lower end is excluded so that a vertex joining two edges is counted once in its row.
        if (py < edge.y1 || py >= edge.y2)
            continue;
        // crossing xc = x1 + (py - y1) (x2 - x1) / (y2 - y1); counts when xc <= px,
        // compared exactly: (x1 - px)(y2 - y1) + (py - y1)(x2 - x1) <= 0
        const int64_t lhs = (edge.x1 - px) * (edge.y2 - edge.y1) + (py - edge.y1) * (edge.x2 - edge.x1);
        // Multiplying by y2 - y1, which is positive, keeps the comparison's direction and avoids
        // rounding. Even with px unclamped, the sum stays below 2^63.
        if (lhs <= 0)
            winding += edge.direction;
    }
    return winding != 0;
}
