/*
 * Turns longitudes and latitudes into pixel figures for the map layers: circles, tracks, polylines
 * and the grid. Longitudes are wrapped into the 360 degrees right of the map's left edge before
 * projection, so a jump of about half a turn or more between neighbouring points means the figure
 * crossed that edge. Circles are then closed by a detour outside the map, while lines are cut into
 * pieces at the interpolated crossing latitude. The line builder keeps its last point between
 * calls, and its result can be taken as a run and joined to another line later.
 */
#include "views/graphics/MapLayerGeometry.h"

#include "model/astro/Geometry.h"
#include "model/core/Numbers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace map_layers {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = 180.0 / kPi;
constexpr double kRad = kPi / 180.0;

// One coordinate at exactly -999 is enough to lift the pen.
bool IsPenUp(double lon, double lat)
{
    return lon == -999.0 || lat == -999.0;
}

Point Rounded(Point p)
{
    return {double(RoundToInt(p.x)), double(RoundToInt(p.y))};
}

// Exact comparison works because the points compared have been rounded to whole pixels.
bool SamePixel(Point a, Point b)
{
    return a.x == b.x && a.y == b.y;
}

// Brings a longitude into (r, r + 360].
double WrapAbove(double lonDeg, double r)
{
    WrapDegreesAbove(lonDeg, r);
    // Keeps the range open on the left: with r = -180, a longitude of -180 becomes 180 and so
    // lands on the right edge.
    if (lonDeg <= r)
        lonDeg += 360.0;
    return lonDeg;
}

} // namespace

double MapGeometry::EdgeReferenceDeg() const
{
    // The longitude of the map's left edge: a centre of 30 gives -150, and the map then spans
    // (-150, 210].
    return NormalizeDegrees180(centerLonDeg - 180.0);
}

Point MapGeometry::ProjectWrapped(double lonDeg, double latDeg) const
{
    const double r = EdgeReferenceDeg();
    // The centre is passed as r + 180 rather than centerLonDeg, so that it lies in the same turn
    // as the wrapped longitude and the two never differ by more than 180.
    return Rounded(map_projection::Project(kind, rect, WrapAbove(lonDeg, r), latDeg, r + 180.0));
}

Point MapGeometry::LeftEdge(double latDeg) const
{
    // Goes round WrapAbove on purpose, since wrapping would move the left edge to the right one.
    // Longitude 0 seen from a centre of 180 is the left edge whatever the map's real centre.
    return Rounded(map_projection::Project(kind, rect, 0.0, latDeg, 180.0));
}

Point MapGeometry::RightEdge(double latDeg) const
{
    return Rounded(map_projection::Project(kind, rect, 360.0, latDeg, 180.0));
}

// Takes radians, but hands the wrapped longitude back in degrees, the unit in which
// BridgeCircleOverEdge compares neighbours. wrappedLonDeg may be null.
Point GetCirclePoint(const MapGeometry& map, double lon0, double lat0, double radius, double bearing,
                     double* wrappedLonDeg)
{
    double lon = 0, lat = 0;
    SphericalDestination(lon0, lat0, radius, bearing, lon, lat);
    const double lonDeg = WrapAbove(lon * kDeg, map.EdgeReferenceDeg());
    if (wrappedLonDeg)
        *wrappedLonDeg = lonDeg;
    return map.ProjectWrapped(lonDeg, lat * kDeg);
}

void BridgeCircleOverEdge(const MapGeometry& map, Figure& path, double newLonDeg, double previousLonDeg,
                          double lon0, double lat0, double radius, double bearing)
{
    // Both longitudes are wrapped, so neighbours far apart lie on either side of the edge: with
    // the edge at -180, going from 179 to -179 is a jump of 358. A smaller difference needs no
    // bridge.
    if (std::fabs(newLonDeg - previousLonDeg) <= 180.0)
        return;
    double latitude = 0;
    if (!SphericalCircleCrossing(bearing, lon0, lat0, radius, map.EdgeReferenceDeg() * kRad, latitude))
        latitude = lat0; // rounding kept the circle off the meridian; the bridge still closes the figure
    const double latDeg = latitude * kDeg;
    const Point left = map.LeftEdge(latDeg);
    const Point right = map.RightEdge(latDeg);
    const double outLeft = map.rect.left - 1;
    const double outRight = map.rect.left + map.rect.width + 1;
    const double outTop = map.rect.top - 1;
    // A longitude that dropped left through the right edge and came back at the left one. The
    // bridge runs one pixel outside the map and over its top, in the direction of travel, so the
    // figure stays one closed outline and none of the detour crosses the map.
    if (newLonDeg <= previousLonDeg) {
        path.insert(path.end(), {right, {outRight, right.y}, {outRight, outTop}, {outLeft, outTop},
                                 {outLeft, left.y}, left});
    } else {
        path.insert(path.end(), {left, {outLeft, left.y}, {outLeft, outTop}, {outRight, outTop},
                                 {outRight, right.y}, right});
    }
}

// Counts the edges that a ray from p to the right crosses. In a square from 0 to 10, the point (5,
// 5) has only the edge at x = 10 to its right, one crossing, so it is inside. An empty polygon
// contains nothing.
bool ContainsOddEven(const Figure& polygon, Point p)
{
    bool inside = false;
    const size_t n = polygon.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point a = polygon[i], b = polygon[j];
        // Comparing both ends in the same half-open way counts a vertex at the ray's height once,
        // and skips level edges, which would divide by zero below.
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (p.x < x)
                inside = !inside;
        }
    }
    return inside;
}

namespace {

// SphericalDestination round one centre, with the centre's and the radius's
// sines and cosines taken once: the same operations in the same order, so
// the points are those of the plain call. The poles, where the plain call
// has its special cases, go to it.
class CircleSampler {
public:
    CircleSampler(const MapGeometry& map, double lon0, double lat0, double radius)
        : map_(map), lon0_(lon0), lat0_(lat0), radius_(radius), r_(map.EdgeReferenceDeg()),
          cosLatSinR_(std::cos(lat0) * std::sin(radius)), sinLat_(std::sin(lat0)), cosR_(std::cos(radius)),
          sinLatCosR_(sinLat_ * cosR_),
          pole_(std::fabs(lat0 - kPi / 2) < 1e-25 || std::fabs(lat0 + kPi / 2) < 1e-25)
    {
    }

    // The point at bearing: its pixel, wrapped longitude and latitude in degrees.
    Point At(double bearing, double& lonDeg, double& latDeg) const
    {
        double lon = 0, lat = 0;
        Destination(bearing, lon, lat);
        lonDeg = WrapAbove(lon * kDeg, r_);
        latDeg = lat * kDeg;
        // Wraps a second time, as GetCirclePoint does by way of ProjectWrapped, so both arrive at
        // the same pixel.
        return Rounded(map_projection::Project(map_.kind, map_.rect, WrapAbove(lonDeg, r_), latDeg, r_ + 180.0));
    }

private:
    void Destination(double bearing, double& lon, double& lat) const
    {
        if (pole_) {
            SphericalDestination(lon0_, lat0_, radius_, bearing, lon, lat);
            return;
        }
        double sinB = 0, cosB = 0;
        ::sincos(bearing, &sinB, &cosB);
        // Rounding can push the sum just past 1, where asin would give NaN.
        lat = std::asin(std::clamp(cosLatSinR_ * cosB + sinLatCosR_, -1.0, 1.0));
        if (lat >= kPi / 2 || lat <= -kPi / 2) {
            SphericalDestination(lon0_, lat0_, radius_, bearing, lon, lat);
            return;
        }
        const double dLon = std::atan2(cosLatSinR_ * sinB, cosR_ - std::sin(lat) * sinLat_);
        // Adding 3 pi keeps the argument of fmod positive for centres within a turn of 0, so the
        // result falls in [-pi, pi): 3 - (-0.5) = 3.5 comes out as about -2.78.
        lon = std::fmod(lon0_ - dLon + 3 * kPi, 2 * kPi) - kPi;
    }

    // A reference, so the map must outlive the sampler.
    const MapGeometry& map_;
    double lon0_, lat0_, radius_, r_;
    // The order of these members matters: sinLatCosR_ is computed from sinLat_ and cosR_, which
    // must be initialised before it.
    double cosLatSinR_, sinLat_, cosR_, sinLatCosR_;
    bool pole_;
};

} // namespace

// Bounds the circle without building its points. It answers nothing when no such box can be given,
// and the caller must then treat the circle as reaching anywhere.
std::optional<PixelBox> SmallCircleBox(const MapGeometry& map, double lon0, double lat0, double radius)
{
    // The negated comparisons turn away a NaN radius too.
    if (!std::isfinite(lon0) || !std::isfinite(lat0) || !(radius >= 0) || !(radius < kPi / 2))
        return std::nullopt;
    const double south = lat0 - radius, north = lat0 + radius;
    // sinR / cosLat is the sine of the longitude spread, which must stay below 1: a circle of 10
    // degrees at latitude 60 reaches about 20.3 degrees to each side.
    const double sinR = std::sin(radius), cosLat = std::cos(lat0);
    // A circle that reaches a pole has no longitude range.
    if (south <= -kPi / 2 + 1e-9 || north >= kPi / 2 - 1e-9 || !(sinR < cosLat * (1 - 1e-12)))
        return std::nullopt;
    // The circle's longitudes lie within lon0 +- spread, its latitudes
    // within lat0 +- radius. Every projection here is x = (lon - centre)
    // times a factor of the latitude alone, largest nearest the equator, and
    // y of the latitude alone: the extremes are at the corners of that
    // range or at its latitude nearest the equator.
    const double spread = std::asin(sinR / cosLat) * kDeg;
    const double r = map.EdgeReferenceDeg();
    const double lon = WrapAbove(lon0 * kDeg, r);
    // The clamp picks the latitude nearest the equator: 10 for a range of 10 to 30, and 0 for -5
    // to 15.
    const double latitudes[3] = {south * kDeg, north * kDeg, std::clamp(0.0, south, north) * kDeg};
    const double margin = 2; // the points' rounding to whole pixels, and more
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    const bool overEdge = lon - spread <= r + 1e-9 || lon + spread >= r + 360.0 - 1e-9;
    for (double latDeg : latitudes)
        for (double lonDeg : {lon - spread, lon + spread}) {
            // Clamped rather than wrapped, since wrapping would throw a corner past one edge over
            // to the other side.
            const Point p = map_projection::Project(map.kind, map.rect, std::clamp(lonDeg, r, r + 360.0), latDeg,
                                                    r + 180.0);
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    // One infinite or NaN extreme spoils the sum, so a single test covers all four.
    if (!std::isfinite(minX + maxX + minY + maxY))
        return std::nullopt;
    if (overEdge) {
        // Its pieces meet the edges; the detours between them lie outside.
        minX = map.rect.left;
        maxX = map.rect.left + map.rect.width;
    }
    PixelBox box;
    // Rounded outwards after the margin: x from 10.4 to 20.2 gives left 8 and right 24.
    box.left = int(std::floor(minX - margin));
    box.right = int(std::ceil(maxX + margin)) + 1;
    box.top = int(std::floor(minY - margin));
    box.bottom = int(std::ceil(maxY + margin)) + 1;
    return box;
}

SmallCircle BuildSmallCircle(const MapGeometry& map, double lon0, double lat0, double radius, double step)
{
    SmallCircle circle;
    BuildSmallCircle(map, lon0, lat0, radius, step, circle);
    return circle;
}

// Walks the bearing once round, with steps scaled by the projection's factor at the last point's
// latitude. That factor must be positive or the walk would not advance. Bad input leaves an empty
// figure with centreOutside false. The caller's point storage is reused.
void BuildSmallCircle(const MapGeometry& map, double lon0, double lat0, double radius, double step,
                      SmallCircle& circle)
{
    circle.points.clear();
    circle.centreOutside = false;
    if (!std::isfinite(lon0) || !std::isfinite(lat0) || !std::isfinite(radius) || !(step > 0))
        return;
    const CircleSampler sampler(map, lon0, lat0, radius);
    double previousLon = 0;
    double previousLat = 0;
    circle.points.push_back(sampler.At(0.0, previousLon, previousLat));
    double b = 0;
    for (bool last = false; !last;) {
        double next = b + map_projection::CircleStepFactor(map.kind, previousLat) * step;
        // Stops at bearing pi exactly, so the point opposite the start is not stepped over. With a
        // factor and step of 1 the bearings are 0, 1, 2, 3, pi, pi + 1, pi + 2, pi + 3 and 0
        // again.
        if (next > kPi && b < kPi)
            next = kPi;
        if (next >= 2 * kPi) {
            // The last point is taken at bearing 0 itself, which closes the figure on its first
            // pixel without rounding drift.
            next = 0;
            last = true;
        }
        double lonDeg = 0, latDeg = 0;
        const Point p = sampler.At(next, lonDeg, latDeg);
        // Must come before the new point is added, because the bridge belongs between the previous
        // point and this one.
        BridgeCircleOverEdge(map, circle.points, lonDeg, previousLon, lon0, lat0, radius, next);
        circle.points.push_back(p);
        previousLon = lonDeg;
        previousLat = latDeg;
        b = next;
    }
    // Needs the finished figure, bridges included. A circle round a pole can leave its own centre
    // on the outside of the odd-even outline.
    circle.centreOutside = !ContainsOddEven(circle.points, map.ProjectWrapped(lon0 * kDeg, lat0 * kDeg));
}

WrappedPolyline::WrappedPolyline(const MapGeometry& map) : map_(map), r_(map.EdgeReferenceDeg()) {}

// Takes a cleared figure from the spares when there is one, to reuse its storage. The reference
// holds only until pieces_ grows again.
Figure& WrappedPolyline::NewPiece()
{
    if (spare_.empty())
        return pieces_.emplace_back();
    pieces_.push_back(std::move(spare_.back()));
    spare_.pop_back();
    return pieces_.back();
}

void WrappedPolyline::EndPiece()
{
    // A single point makes no line and is dropped, except for the first piece of a run: Add(run)
    // relies on the front piece starting with the run's first point. The swap leaves current_ with
    // the new piece's empty storage.
    if (current_.size() >= 2 || (keepsFirstPiece_ && pieces_.empty()))
        std::swap(NewPiece(), current_);
    current_.clear();
}

// Begins a new line on the same map, keeping the storage of the old pieces as spares. Whether the
// first piece is kept does not change.
void WrappedPolyline::Restart()
{
    for (Figure& piece : pieces_) {
        piece.clear();
        spare_.push_back(std::move(piece));
    }
    pieces_.clear();
    current_.clear();
    first_ = true;
}

// Wraps and projects a point without touching the line, so the result can be added later. A point
// that is not finite leaves vertex as it was.
bool WrappedPolyline::Vertex(double lonDeg, double latDeg, WrappedVertex& vertex) const
{
    if (!std::isfinite(lonDeg) || !std::isfinite(latDeg))
        return false;
    vertex.lon = WrapAbove(lonDeg, r_);
    vertex.lat = latDeg;
    vertex.p = map_.ProjectWrapped(vertex.lon, latDeg);
    return true;
}

// A point that is not finite is skipped without a break: the next good one joins on to the last
// good one.
void WrappedPolyline::Add(double lonDeg, double latDeg)
{
    WrappedVertex vertex;
    if (Vertex(lonDeg, latDeg, vertex))
        Add(vertex);
}

void WrappedPolyline::Add(const WrappedVertex& vertex)
{
    const double lon = vertex.lon, latDeg = vertex.lat;
    const Point& p = vertex.p;
    if (first_) {
        current_.push_back(p);
        first_ = false;
        // Kept for a run, which must later be able to repeat its first point in another line.
        firstVertex_ = vertex;
    } else if (std::fabs(lon - previousLon_) >= 180.0) {
        Point edge;
        if (lon > previousLon_) { // leaves through the left edge
            // Interpolates along the short way round. With r = -180, going from (-170, 0) to (170,
            // 10) gives 10 * -10 / -20, a crossing at latitude 5. The divisor cannot be zero, as
            // two wrapped longitudes differ by less than 360.
            const double latE = previousLat_ + (latDeg - previousLat_) * (r_ - previousLon_) / (lon - previousLon_ - 360.0);
            const Point left = map_.LeftEdge(latE);
            if (!SamePixel(left, previous_))
                current_.push_back(left);
            // The old piece has to end here, before the opposite edge point starts the next one;
            // otherwise a line would be drawn right across the map.
            EndPiece();
            edge = map_.RightEdge(latE);
        } else { // leaves through the right edge
            const double latE =
                previousLat_ + (latDeg - previousLat_) * (r_ + 360.0 - previousLon_) / (lon - previousLon_ + 360.0);
            const Point right = map_.RightEdge(latE);
            if (!SamePixel(right, previous_))
                current_.push_back(right);
            EndPiece();
            edge = map_.LeftEdge(latE);
        }
        current_.push_back(edge);
        if (!SamePixel(p, edge))
            current_.push_back(p);
    } else if (!SamePixel(p, previous_)) {
        current_.push_back(p);
    }
    // Updated even when the point fell on the same pixel, so that the next crossing is
    // interpolated from the true last point.
    previousLon_ = lon;
    previousLat_ = latDeg;
    previous_ = p;
}

// Appends a run as if its points had been added one by one, without projecting them again. The run
// must have been built by a line from ForRun over the same map geometry.
void WrappedPolyline::Add(const WrappedRun& run)
{
    if (run.pieces.empty())
        return;
    // The run began with its first point alone in its piece, where this
    // polyline has what the first point left in its own; from there on the
    // points went the same way.
    Add(run.first);
    const Figure& head = run.pieces.front();
    // The first point is already in through Add(run.first), which also handles an edge crossing
    // between the two lines. Of three pieces, the rest of the first joins current_, the second is
    // copied whole and the third becomes the new current_.
    current_.insert(current_.end(), head.begin() + 1, head.end());
    if (run.pieces.size() > 1) {
        EndPiece();
        for (std::size_t i = 1; i + 1 < run.pieces.size(); ++i)
            NewPiece() = run.pieces[i];
        current_ = run.pieces.back();
    }
    previousLon_ = run.last.lon;
    previousLat_ = run.last.lat;
    previous_ = run.last.p;
}

// Copies into existing storage, replacing it only when it is too small or more than about twice
// what is needed. 800 points get room for 900 plus kRunRoom, so a slowly growing piece is not
// reallocated each time.
void CopyWithRoom(const Figure& from, Figure& to)
{
    if (to.capacity() < from.size() || to.capacity() > 2 * (from.size() + kRunRoom)) {
        Figure grown;
        grown.reserve(from.size() + from.size() / 8 + kRunRoom);
        to.swap(grown);
    }
    to.assign(from.begin(), from.end());
}

WrappedPolyline WrappedPolyline::ForRun(const MapGeometry& map)
{
    WrappedPolyline line(map);
    line.keepsFirstPiece_ = true;
    return line;
}

// Copies the line into run and leaves the line itself unchanged, unlike TakeRun, which moves the
// pieces out. A line without points gives an empty run.
void WrappedPolyline::TakeRunInto(WrappedRun& run)
{
    if (first_) {
        run = WrappedRun();
        return;
    }
    run.first = firstVertex_;
    run.last = {previousLon_, previousLat_, previous_};
    // The run's pieces keep their storage. A track's window moves on in
    // time, so a piece that went is the first: the pieces after it move
    // down with their storage, and each is copied into the block it had.
    const std::size_t count = pieces_.size() + 1;
    // Surplus pieces go from the front: when three become two, the old second piece's storage
    // serves the new first one.
    if (run.pieces.size() > count)
        run.pieces.erase(run.pieces.begin(), run.pieces.begin() + std::ptrdiff_t(run.pieces.size() - count));
    else
        run.pieces.resize(count);
    for (std::size_t i = 0; i < pieces_.size(); ++i)
        CopyWithRoom(pieces_[i], run.pieces[i]);
    CopyWithRoom(current_, run.pieces.back());
}

// Empties the line but not its memory of the last point, so call Restart before using it for
// another track.
WrappedRun WrappedPolyline::TakeRun()
{
    WrappedRun run;
    if (first_)
        return run;
    run.first = firstVertex_;
    run.last = {previousLon_, previousLat_, previous_};
    run.pieces = std::move(pieces_);
    run.pieces.push_back(std::move(current_));
    pieces_.clear();
    current_.clear();
    return run;
}

// Closes the last piece, so call it after the final point. The reference is to the line's own
// pieces and lasts until the line is changed.
const std::vector<Figure>& WrappedPolyline::Finish()
{
    EndPiece();
    return pieces_;
}

// Gives a copy and leaves the line open for more points; a last piece of one point is left out.
std::vector<Figure> WrappedPolyline::Pieces() const
{
    std::vector<Figure> pieces = pieces_;
    if (current_.size() >= 2)
        pieces.push_back(current_);
    return pieces;
}

// Unlike WrappedPolyline, a point that is not finite breaks the line here just as a pen-up does,
// and a point standing alone stays as a figure of one point.
std::vector<Figure> BuildPolylineSet(const MapGeometry& map, const std::vector<std::pair<double, double>>& pairs)
{
    std::vector<Figure> figures;
    const double r = map.EdgeReferenceDeg();
    bool penUp = true;
    double previousLon = 0, previousLat = 0;
    for (const auto& [lonIn, latIn] : pairs) {
        if (IsPenUp(lonIn, latIn) || !std::isfinite(lonIn) || !std::isfinite(latIn)) {
            penUp = true;
            continue;
        }
        const double lon = WrapAbove(lonIn, r);
        const Point p = map.ProjectWrapped(lon, latIn);
        if (penUp) {
            figures.push_back({p});
        } else if (std::fabs(lon - previousLon) >= 180.0) {
            const bool leftEdge = previousLon <= lon;
            // Moves the new point a whole turn, so that the step over the edge is short: from -170
            // to 170 with r = -180 it becomes -190, and the edge at -180 lies halfway.
            const double shifted = leftEdge ? lon - 360.0 : lon + 360.0;
            const double edgeLon = leftEdge ? r : r + 360.0;
            const double latE = latIn + (edgeLon - shifted) * (latIn - previousLat) / (shifted - previousLon);
            figures.back().push_back(leftEdge ? map.LeftEdge(latE) : map.RightEdge(latE));
            figures.push_back({leftEdge ? map.RightEdge(latE) : map.LeftEdge(latE), p});
        } else if (!SamePixel(p, figures.back().back())) {
            figures.back().push_back(p);
        }
        penUp = false;
        previousLon = lon;
        previousLat = latIn;
    }
    return figures;
}

std::vector<Figure> BuildGreatCircleLine(const MapGeometry& map, const std::vector<std::pair<double, double>>& points)
{
    WrappedPolyline line(map);
    bool first = true;
    double previousLon = 0, previousLat = 0;
    for (const auto& [lonDeg, latDeg] : points) {
        if (!std::isfinite(lonDeg) || !std::isfinite(latDeg))
            continue;
        const double lon = lonDeg * kRad, lat = latDeg * kRad;
        if (!first) {
            const double angle = GreatCircleAngle(previousLat, previousLon, lat, lon);
            if (angle > kRad) {
                const double bearing = SphericalBearing(previousLon, previousLat, lon, lat, angle);
                // Adds a point for each whole degree short of the end: a leg of 2.5 degrees gets
                // points at 1 and 2, then its own end point below.
                for (int i = 1; i * kRad < angle; ++i) {
                    double lonI = 0, latI = 0;
                    SphericalDestination(previousLon, previousLat, i * kRad, bearing, lonI, latI);
                    line.Add(lonI * kDeg, latI * kDeg);
                }
            }
        }
        line.Add(lonDeg, latDeg);
        first = false;
        previousLon = lon;
        previousLat = lat;
    }
    return line.Pieces();
}

std::vector<std::vector<Point>> BuildGrid(const MapGeometry& map)
{
    std::vector<std::vector<Point>> lines;
    const double r = map.EdgeReferenceDeg();
    for (int meridian = 0; meridian < 360; meridian += 30) {
        std::vector<Point> line;
        // One point per degree, so that a meridian can follow a curved projection; parallels need
        // only their two ends.
        for (int lat = -90; lat <= 90; ++lat)
            line.push_back(map_projection::Project(map.kind, map.rect, WrapAbove(meridian, r), lat, r + 180.0));
        lines.push_back(std::move(line));
    }
    for (int lat = -60; lat <= 60; lat += 30)
        lines.push_back({map_projection::Project(map.kind, map.rect, 0.0, lat, 180.0),
                         map_projection::Project(map.kind, map.rect, 360.0, lat, 180.0)});
    return lines;
}

// Projects a tiny step along the heading and measures its direction on the screen. The step moves
// a small fraction of a pixel, so x and y must be the unrounded projection of the point. heading
// is in radians, lonDeg and latDeg in degrees.
double GetScreenHeading(const MapGeometry& map, double heading, double x, double y, double lonDeg, double latDeg)
{
    // The engine's bearings turn towards the west; the heading turns east.
    double lon2 = 0, lat2 = 0;
    SphericalDestination(lonDeg * kRad, latDeg * kRad, 1e-7, 2 * kPi - heading, lon2, lat2);
    const double r = map.EdgeReferenceDeg();
    const Point p2 = map_projection::Project(map.kind, map.rect, WrapAbove(lon2 * kDeg, r), lat2 * kDeg, r + 180.0);
    double dx = p2.x - x;
    const double dy = p2.y - y;
    const Point rowEnd = map_projection::Project(map.kind, map.rect, map.centerLonDeg + 180.0, latDeg, map.centerLonDeg);
    // The map's width at this latitude, which can be less than the whole rect. With w = 1000, a dx
    // of -999.99 becomes 0.01.
    const double w = 2 * std::fabs(map.rect.width / 2 - (rowEnd.x - map.rect.left));
    // The tiny step crossed the map edge: the short way round is the other
    // direction, whichever edge it left by.
    if (std::fabs(dx) > w - std::fabs(dx))
        dx = dx > 0 ? dx - w : dx + w;
    // Clockwise from straight up: 0 is up and pi / 2 is right. dy is negated because y grows
    // downwards.
    return std::atan2(dx, -dy);
}

std::optional<double> FootprintRadius(double altitudeM, double minElevationRad, bool refraction)
{
    if (!std::isfinite(altitudeM) || altitudeM < 0 || !std::isfinite(minElevationRad))
        return std::nullopt;
    const double radius = FootprintHalfAngle(altitudeM, minElevationRad, refraction);
    if (!std::isfinite(radius))
        return std::nullopt;
    return radius;
}

// Finds where an image starting at longitude -180 must be cut to centre it elsewhere: first the
// image column shown at the map's left edge, then the map column where image column 0 goes. For an
// image 3600 wide on a map 1000 wide, a centre of 90 gives 900 and 750, and a centre of -90 gives
// 2700 and 250.
EquirectangularSplit SplitEquirectangular(int imageWidth, int mapWidth, double centerLonDeg)
{
    double x = centerLonDeg;
    if (!std::isfinite(x))
        return {};
    x = std::fmod(x, 360.0);
    if (x > 180)
        x -= 360;
    else if (x < -180)
        x += 360;
    const int d = imageWidth;
    const int e = RoundToInt(d * x / 360.0);
    int g = 0, f = 0;
    if (x > 0) {
        g = d - e;
        f = mapWidth - RoundToInt(mapWidth * x / 360.0);
    } else {
        g = -e;
        f = -RoundToInt(mapWidth * x / 360.0);
    }
    return {d - g, f};
}

} // namespace map_layers
