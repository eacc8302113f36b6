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

    bool Contains(int32_t x, int32_t y) const;
    bool IsEmpty() const { return edges_.empty(); }

    bool operator==(const IntegerRegion&) const = default;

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

    std::vector<Edge> edges_;
    int64_t top_ = 0;    // smallest y any edge covers
    int64_t bottom_ = 0; // one past the largest
};
