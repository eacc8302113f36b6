#pragma once
// A set of integer points bounded by polygons, answering "is this point in it"
// like a polygon region filled with the winding rule and asked for a point
// (CreatePolygonRgn(WINDING) and PtInRegion on the platform the stored masks
// come from). The horizon masks keep their "below the mask" area as one of
// these on the arc-minute plane.
//
// Rule (the region scan conversion of the X sample server, which Wine's GDI
// regions also use; on axis-parallel edges it is exactly the rectangle rule):
// a point (x, y) is tested on its own row y; an edge that is not horizontal
// covers the rows from its upper end up to, but not including, its lower end;
// an edge counts when it crosses row y at or to the left of x, adding +1 when
// it runs towards larger y and -1 otherwise; the point is inside when the sum
// is not 0. So left and top boundaries belong to the region and right and
// bottom boundaries do not; a rectangle (l, t, r, b) holds l <= x < r,
// t <= y < b.
//
// A value type: copies are independent. Not synchronised; the owner locks.

#include <cstdint>
#include <memory>
#include <vector>

struct IntegerPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const IntegerPoint&) const = default;
};

class IntegerRegion {
public:
    // The empty region.
    IntegerRegion() = default;

    // Empty when right <= left or bottom <= top.
    static IntegerRegion Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The closed polygon through the vertices in order (the last joins the
    // first), filled with the winding rule. Coordinates are limited to
    // +-2^29 so that the exact crossing test cannot overflow.
    static IntegerRegion Polygon(const std::vector<IntegerPoint>& vertices);

    // Logarithmic in the edges crossing row y when the region has its row
    // index (see Polygon), else linear in the edges.
    bool Contains(int32_t x, int32_t y) const;
    bool IsEmpty() const { return !shape_ || shape_->edges.empty(); }

    // The same edges; the index is derived from them.
    bool operator==(const IntegerRegion& other) const;

private:
    // Oriented so that y1 < y2; direction +1 when the polygon runs from
    // (x1, y1) to (x2, y2), -1 when it runs the other way.
    struct Edge {
        int64_t x1 = 0;
        int64_t y1 = 0;
        int64_t x2 = 0;
        int64_t y2 = 0;
        int32_t direction = 0;
        bool operator==(const Edge&) const = default;
    };
    // The edges and, per row, the x values where membership changes,
    // ascending: a point is inside when an odd number of them are at or left
    // of it. Immutable and shared, so that copies of a region (every masked
    // pass search takes one) cost nothing whatever its size.
    struct Shape {
        std::vector<Edge> edges;
        int64_t top = 0;    // smallest y any edge covers
        int64_t bottom = 0; // one past the largest
        bool indexed = false;
        std::vector<uint32_t> rowStart; // rows + 1 offsets into boundaries
        std::vector<int32_t> boundaries;
    };
    // The index is built when the rows and crossings stay within these
    // sizes; a larger region answers by walking its edges.
    static constexpr int64_t kMaxIndexedRows = int64_t{1} << 16;
    static constexpr size_t kMaxIndexedCrossings = size_t{1} << 22;
    static void BuildRowIndex(Shape& shape);
    bool ContainsByEdges(int64_t x, int64_t y) const;

    std::shared_ptr<const Shape> shape_; // null: the empty region
};
