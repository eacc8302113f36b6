/*
 * Turns a projection's formulas into whole-pixel outlines, either from the table's own outline
 * function or from one edge and its reflection.
 */
#include "views/graphics/MapProjection.h"

namespace map_projection {

std::vector<Point> Outline(Kind kind, const Rect& rect)
{
    if (!kind->outline)
        return {};
    std::vector<Point> path = kind->outline(rect.width, rect.height);
    for (Point& p : path)
        p = {rect.left + RoundToInt(p.x), rect.top + RoundToInt(p.y)};
    return path;
}

std::vector<Point> MirroredEdgeOutline(Kind kind, double w, double h)
{
    std::vector<Point> path;
    path.reserve(360);
    // Stops at 89: the reflection of the point at -90 supplies the north pole, giving 180 + 180
    // points.
    for (int lat = -90; lat <= 89; ++lat) {
        const Point p = kind->project(w, h, 0.0, lat, 180.0);
        path.push_back({static_cast<double>(RoundToInt(p.x)), static_cast<double>(RoundToInt(p.y))});
    }
    for (int i = 0; i < 180; ++i)
        path.push_back({w - path[i].x, h - path[i].y});
    return path;
}

double EvenCircleSteps(double /*latDeg*/)
{
    return 1.0;
}

} // namespace map_projection
