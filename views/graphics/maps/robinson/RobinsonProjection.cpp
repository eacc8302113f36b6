/*
 * Projects through a table of parallels, interpolating linearly between neighbouring rows. Forward
 * enters the table by latitude and Inverse by height, so the two undo each other only while they
 * share the rows and the linear rule. The table holds one hemisphere: both directions look up the
 * absolute value and put the sign back afterwards.
 */
#include "views/graphics/maps/robinson/RobinsonProjection.h"

#include <algorithm>
#include <cmath>

namespace map_projection {

// Rows must stay five degrees apart, as RobinsonXY computes its index from that spacing, and y
// must rise strictly, as Inverse divides by its differences.
const RobinsonRow kRobinsonTable[kRobinsonRows] = {
    {0, 1.0000, 0.0000},  {5, 0.9986, 0.0620},  {10, 0.9954, 0.1240}, {15, 0.9900, 0.1860}, {20, 0.9822, 0.2480},
    {25, 0.9730, 0.3100}, {30, 0.9600, 0.3720}, {35, 0.9427, 0.4340}, {40, 0.9216, 0.4958}, {45, 0.8962, 0.5571},
    {50, 0.8679, 0.6176}, {55, 0.8350, 0.6769}, {60, 0.7986, 0.7346}, {65, 0.7597, 0.7903}, {70, 0.7186, 0.8435},
    {75, 0.6732, 0.8936}, {80, 0.6213, 0.9394}, {85, 0.5722, 0.9761}, {90, 0.5322, 1.0000},
};

namespace {

// Robinson (X, Y) of |latitude| by linear interpolation in latitude.
void RobinsonXY(double absLatDeg, double& x, double& y)
{
    // Clamped as a double: converting an out-of-range double to int is undefined.
    if (!(absLatDeg >= 0.0))
        absLatDeg = 0.0;
    else if (absLatDeg > 90.0)
        absLatDeg = 90.0;
    // The cap of 17 lets latitude 90 use the last pair of rows, 17 and 18, instead of reading past
    // the table.
    const int i = std::min(static_cast<int>(absLatDeg / 5.0), 17);
    const RobinsonRow& r0 = kRobinsonTable[i];
    const RobinsonRow& r1 = kRobinsonTable[i + 1];
    const double span = r1.latitudeDeg - r0.latitudeDeg;
    // At 47.5 degrees i is 9, and x is halfway between 0.8962 and 0.8679: 0.88205.
    x = ((r1.latitudeDeg - absLatDeg) * r0.x + (absLatDeg - r0.latitudeDeg) * r1.x) / span;
    y = ((r1.latitudeDeg - absLatDeg) * r0.y + (absLatDeg - r0.latitudeDeg) * r1.y) / span;
}

Point Forward(double w, double h, double lonDeg, double latDeg, double centerLonDeg)
{
    const double a = ReduceHalfTurn(lonDeg - centerLonDeg);
    double x = 0, y = 0;
    RobinsonXY(std::fabs(latDeg), x, y);
    if (latDeg < 0)
        y = -y;
    return {w * (x * a / 360.0 + 0.5), h / 2.0 * (1.0 - y)};
}

bool Inverse(double w, double h, double x, double y, double renderedCenterLonDeg, double* lonDeg, double& latDeg)
{
    const double d = (h / 2.0 - y) / (h / 2.0);
    const double ad = std::fabs(d);
    int row = -1;
    for (int i = 0; i < kRobinsonRows - 1; ++i) {
        if (kRobinsonTable[i].y <= ad && ad <= kRobinsonTable[i + 1].y) {
            row = i;
            break;
        }
    }
    // No row matches above or below the map, nor for a NaN height.
    if (row < 0)
        return false;
    const RobinsonRow& r0 = kRobinsonTable[row];
    const RobinsonRow& r1 = kRobinsonTable[row + 1];
    const double t = (ad - r0.y) / (r1.y - r0.y);
    double lat = r0.latitudeDeg + t * (r1.latitudeDeg - r0.latitudeDeg);
    if (d < 0)
        lat = -lat;
    // Without lonDeg only the height is tested, and x is ignored.
    if (lonDeg) {
        const double rx = r0.x + t * (r1.x - r0.x);
        // The outline's left edge at this latitude: Forward(0, lat) with centre 180.
        if (!InsideEdges(w, w * (0.5 - rx / 2.0), x))
            return false;
        *lonDeg = renderedCenterLonDeg + (x - w / 2.0) / (w / 2.0) / rx * 180.0;
    }
    latDeg = lat;
    return true;
}

std::vector<Point> Edges(double w, double h)
{
    return MirroredEdgeOutline(kRobinson, w, h);
}

} // namespace

const Projection kRobinsonProjection{"Robinson", &Forward, &Inverse, &Edges, &EvenCircleSteps};

} // namespace map_projection
