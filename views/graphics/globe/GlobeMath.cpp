/*
 * Computes the globe's geometry without calling OpenGL: matrices, projection both ways, vertex
 * strips, label boxes and view angles. Functions take their input as arguments and keep nothing
 * between calls. Geodetic positions become vertices through GlobeVertex, and MakeFrameMatrices
 * gives the matrices that carry those vertices to window coordinates and back. SurfaceUnderPoint
 * gets that mapping as two callbacks and searches the depth at which a window point meets the
 * ground. Matrices are column-major, as OpenGL expects, and a false result means that the outputs
 * hold no answer.
 */
#include "views/graphics/globe/GlobeMath.h"

#include "model/astro/GeodeticPosition.h"
#include "model/astro/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <cstdint>

namespace globe {

namespace {

// Multiplying by it gives radians; dividing by it, as DensifyGreatCircle does, gives degrees
// again.
constexpr double kDeg = kDegreesToRadians;

} // namespace

// Divides the transposed cofactors by the determinant: a diagonal of 2, 2, 2, 1 has inv[0] = 4 and
// det = 8, so inverse[0] = 0.5. The result is built in a local matrix, so m and inverse may be the
// same object, and a singular or non-finite matrix leaves inverse untouched.
bool Invert(const Matrix& m, Matrix& inverse)
{
    // Cofactors of the column-major matrix (the layout of the classic MESA code).
    Matrix inv{};
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const double det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    if (det == 0 || !std::isfinite(det))
        return false;
    for (int i = 0; i < 16; ++i)
        inverse[i] = inv[i] / det;
    return true;
}

namespace {

// Row r, column c sits at index 4 * c + r. The arrays in and out must differ, since out[0] is
// written before the later rows read in[0].
void Transform(const Matrix& m, const double in[4], double out[4])
{
    for (int r = 0; r < 4; ++r)
        out[r] = m[r] * in[0] + m[4 + r] * in[1] + m[8 + r] * in[2] + m[12 + r] * in[3];
}

// A zero vector comes back as it is, which avoids a division by zero.
Vec3 Normalized(const Vec3& v)
{
    const double l = Length(v);
    return l > 0 ? v * (1.0 / l) : v;
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

} // namespace

Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec3 operator*(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double Length(const Vec3& a) { return std::sqrt(Dot(a, a)); }

Matrix Identity()
{
    Matrix m{};
    m[0] = m[5] = m[10] = m[15] = 1.0;
    return m;
}

// Gives a times b, so b acts on a point first and a second.
Matrix Multiply(const Matrix& a, const Matrix& b)
{
    Matrix m{};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + r] * b[c * 4 + k];
            m[c * 4 + r] = sum;
        }
    return m;
}

Matrix Perspective(double fovyDeg, double aspect, double zNear, double zFar)
{
    Matrix m{};
    const double radians = fovyDeg / 2 * kDeg;
    const double sine = std::sin(radians);
    const double deltaZ = zFar - zNear;
    if (deltaZ == 0 || sine == 0 || aspect == 0)
        return Identity();  // as GLU: the call changes nothing
    const double cotangent = std::cos(radians) / sine;
    m[0] = cotangent / aspect;
    m[5] = cotangent;
    // These terms take the near plane to depth -1 and the far plane to 1. With zNear 1 and zFar 3
    // they are -2 and -3: z = -1 gives 2 - 3 = -1 over w = 1, and z = -3 gives 6 - 3 = 3 over w =
    // 3.
    m[10] = -(zFar + zNear) / deltaZ;
    m[11] = -1;
    m[14] = -2 * zNear * zFar / deltaZ;
    return m;
}

// Moves the eye to the origin, then turns the view direction onto the negative z axis. u needs no
// normalizing, because s and f are perpendicular unit vectors. up must not run along the view
// direction, or the cross product vanishes and the matrix is singular.
Matrix LookAt(const Vec3& eye, const Vec3& center, const Vec3& up)
{
    const Vec3 f = Normalized(center - eye);
    const Vec3 s = Normalized(Cross(f, up));
    const Vec3 u = Cross(s, f);
    Matrix m = Identity();
    m[0] = s.x, m[4] = s.y, m[8] = s.z;
    m[1] = u.x, m[5] = u.y, m[9] = u.z;
    m[2] = -f.x, m[6] = -f.y, m[10] = -f.z;
    Matrix t = Identity();
    t[12] = -eye.x, t[13] = -eye.y, t[14] = -eye.z;
    return Multiply(m, t);
}

Matrix Rotation(double angleDeg, const Vec3& axis)
{
    const Vec3 a = Normalized(axis);
    const double c = std::cos(angleDeg * kDeg), s = std::sin(angleDeg * kDeg), t = 1 - c;
    Matrix m = Identity();
    m[0] = a.x * a.x * t + c, m[4] = a.x * a.y * t - a.z * s, m[8] = a.x * a.z * t + a.y * s;
    m[1] = a.y * a.x * t + a.z * s, m[5] = a.y * a.y * t + c, m[9] = a.y * a.z * t - a.x * s;
    m[2] = a.z * a.x * t - a.y * s, m[6] = a.z * a.y * t + a.x * s, m[10] = a.z * a.z * t + c;
    return m;
}

// Divides by the clip w and maps -1..1 to the viewport, with y upwards and depth 0 at the near
// plane, 1 at the far one. In a viewport 800 wide starting at 0, a clip x of 0 lands on 400. A
// point in the camera's plane (w = 0) fails; one behind the camera has a negative w and does not,
// so success says nothing about visibility.
bool ProjectCombined(const Vec3& object, const Matrix& projectionModelView, const Viewport& viewport, Vec3& window)
{
    const double in[4] = {object.x, object.y, object.z, 1.0};
    double clip[4];
    Transform(projectionModelView, in, clip);
    if (clip[3] == 0 || !std::isfinite(clip[3]))
        return false;
    const double x = clip[0] / clip[3] * 0.5 + 0.5, y = clip[1] / clip[3] * 0.5 + 0.5,
                 z = clip[2] / clip[3] * 0.5 + 0.5;
    window = {viewport.x + x * viewport.width, viewport.y + y * viewport.height, z};
    return true;
}

bool Project(const Vec3& object, const Matrix& modelView, const Matrix& projection, const Viewport& viewport,
             Vec3& window)
{
    return ProjectCombined(object, Multiply(projection, modelView), viewport, window);
}

// The reverse of ProjectCombined. It takes the inverse of projection times model-view, so a caller
// with many points inverts once, while Unproject inverts on every call.
bool UnprojectCombined(const Vec3& window, const Matrix& inverse, const Viewport& viewport, Vec3& object)
{
    if (viewport.width <= 0 || viewport.height <= 0)
        return false;
    const double in[4] = {(window.x - viewport.x) / viewport.width * 2 - 1,
                          (window.y - viewport.y) / viewport.height * 2 - 1, window.z * 2 - 1, 1.0};
    double out[4];
    Transform(inverse, in, out);
    if (out[3] == 0 || !std::isfinite(out[3]))
        return false;
    object = {out[0] / out[3], out[1] / out[3], out[2] / out[3]};
    return true;
}

bool Unproject(const Vec3& window, const Matrix& modelView, const Matrix& projection, const Viewport& viewport,
               Vec3& object)
{
    Matrix inverse;
    return viewport.width > 0 && viewport.height > 0 && Invert(Multiply(projection, modelView), inverse) &&
           UnprojectCombined(window, inverse, viewport, object);
}

// Reorders the Earth-fixed axes for OpenGL: longitude 0 on the equator faces +z, 90 degrees east
// points to +x and the north pole to +y. ScreenToGlobe passes p.z, p.x, p.y to undo this, so the
// two orders must change together.
Vec3 GlobeVertex(double lonRad, double latRad, double altitudeKm)
{
    double x = 0, y = 0, z = 0;
    GeodeticToEcef(lonRad, latRad, altitudeKm, x, y, z);
    return {y, z, x};
}

Vec3 GlobeVertexDeg(double lonDeg, double latDeg, double altitudeKm)
{
    return GlobeVertex(lonDeg * kDeg, latDeg * kDeg, altitudeKm);
}

FrameMatrices MakeFrameMatrices(int width, int height, double viewAngleDeg, double centerLonDeg, double centerLatDeg,
                                double altitudeKm)
{
    FrameMatrices m;
    m.viewport = {0, 0, width, height};
    if (width <= 0 || height <= 0)
        return m;
    m.cameraModelView = Identity();
    // The camera's place is part of the projection, not of the model-view matrix: it stays on the
    // +z axis and the globe turns beneath it. GlobeToScreen relies on this when it projects with
    // an identity model-view.
    m.projection = Multiply(Perspective(viewAngleDeg, double(width) / height, kNearKm, kFarKm),
                            LookAt({0, 0, kRadiusKm + altitudeKm}, {0, 0, 0}, {0, 1, 0}));
    // The right-hand factor acts first: the centre's longitude is turned to the front, then its
    // latitude is tilted to the middle. In the other order the tilt would be about the wrong axis
    // for longitudes other than 0.
    m.modelView = Multiply(Rotation(centerLatDeg, {1, 0, 0}), Rotation(centerLonDeg, {0, -1, 0}));
    m.valid = true;
    return m;
}

bool ProjectGeodetic(const FrameMatrices& m, double lonDeg, double latDeg, double altitudeKm, Vec3& window)
{
    return Project(GlobeVertexDeg(lonDeg, latDeg, altitudeKm), m.modelView, m.projection, m.viewport, window);
}

bool ScreenToGlobe(const FrameMatrices& m, double x, double y, double depth, double& lonRad, double& latRad,
                   double& altitudeM)
{
    Vec3 p;
    // Here y runs downwards from the window's top, while Unproject counts upwards: in a window 600
    // high, y = 0 becomes 600.
    if (!Unproject({x, m.viewport.height - y, depth}, m.modelView, m.projection, m.viewport, p))
        return false;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
        return false;
    return EcefToGeodetic(lonRad, latRad, altitudeM, p.z, p.x, p.y);
}

// The window depth of a point on the view axis at this altitude, whatever the globe's centre.
// Negative altitudes give planes inside the globe; NaN reports failure, which SurfaceUnderPoint
// tests for.
double GlobeToScreen(const FrameMatrices& m, double altitudeKm)
{
    Vec3 w;
    if (!Project(GlobeVertex(0, 0, altitudeKm), Identity(), m.projection, m.viewport, w))
        return std::nan("");
    return w.z;
}

Vec3 CameraPoint(double centerLonDeg, double centerLatDeg, double altitudeKm)
{
    return GlobeVertexDeg(centerLonDeg, centerLatDeg, altitudeKm);
}

// The altitude is the camera's. A point nearer than the horizon is in front of the Earth; a
// farther one shows only if it lies outside the Earth's disc. At an altitude of one Earth radius
// the horizon is 1.73 radii away and the disc's angular radius is 30 degrees: the ground right
// below, 1 radius away, is visible, and the opposite point, 3 radii away at angle 0, is hidden.
bool PointVisible(const Vec3& point, const Vec3& camera, double altitudeKm)
{
    const double rh = kRadiusKm + altitudeKm;
    const double horizon2 = rh * rh - kRadiusKm * kRadiusKm;
    if (!(horizon2 > 0))
        return false;
    const Vec3 v = camera * -1.0;
    const Vec3 toPoint = point + v;
    const double d = Length(toPoint);
    if (std::sqrt(horizon2) > d)
        return true;
    const double lv = Length(v);
    if (lv == 0 || d == 0)
        return false;
    const double cosine = std::clamp(Dot(v, toPoint) / (lv * d), -1.0, 1.0);
    return std::acos(cosine) > std::asin(std::min(1.0, kRadiusKm / rh));
}

// Triangle strips from north to south, with the upper and lower edge alternating. Columns start at
// longitude 180, so s = 0.5 falls on Greenwich (180 + 180 = 360). The first and last column share
// a place but have s = 0 and s = 1, so the texture closes without running backwards. columns is a
// divisor and must be positive.
std::vector<std::vector<SphereVertex>> SphereBands(int bands, int columns)
{
    std::vector<std::vector<SphereVertex>> strips(bands);
    for (int i = 0; i < bands; ++i) {
        std::vector<SphereVertex>& strip = strips[i];
        strip.reserve(2 * (columns + 1));
        for (int j = 0; j <= columns; ++j) {
            const double lon = (180.0 + 360.0 * j / columns) * kDeg;
            for (int k = 0; k < 2; ++k) {
                const double lat = (90.0 - 180.0 * (i + k) / bands) * kDeg;
                SphereVertex vertex;
                vertex.position = GlobeVertex(lon, lat, 0);
                vertex.normal = vertex.position * (1.0 / kRadiusKm);
                vertex.s = double(j) / columns;
                vertex.t = double(i + k) / bands;
                strip.push_back(vertex);
            }
        }
    }
    return strips;
}

// Six meridian circles and five parallels of 64 points. 64 steps of 5.625 degrees make 360, and
// the last point is at 354.375, so the loops must be drawn closed.
std::vector<std::vector<Vec3>> GridLoops(double altitudeKm)
{
    std::vector<std::vector<Vec3>> loops;
    for (int lon = 0; lon <= 150; lon += 30) {
        std::vector<Vec3> loop;
        // The parameter runs past the poles, so each loop also draws the
        // meridian opposite.
        for (int k = 0; k < 64; ++k)
            loop.push_back(GlobeVertex(lon * kDeg, k * 5.625 * kDeg, altitudeKm));
        loops.push_back(std::move(loop));
    }
    for (int lat = -60; lat <= 60; lat += 30) {
        std::vector<Vec3> loop;
        for (int k = 0; k < 64; ++k)
            loop.push_back(GlobeVertex(k * 5.625 * kDeg, lat * kDeg, altitudeKm));
        loops.push_back(std::move(loop));
    }
    return loops;
}

// Points at equal bearings around the centre. The first is not repeated at the end, so the caller
// closes the circle.
std::vector<Vec3> SurfaceCircle(double lonRad, double latRad, double arcRad, int count, double altitudeKm)
{
    std::vector<Vec3> points;
    if (count <= 0)
        return points;
    points.reserve(count);
    for (int k = 0; k < count; ++k) {
        double lon = 0, lat = 0;
        SphericalDestination(lonRad, latRad, arcRad, kTwoPi * k / count, lon, lat);
        points.push_back(GlobeVertex(lon, lat, altitudeKm));
    }
    return points;
}

std::vector<std::vector<Vec3>> FootprintSectors(double lonRad, double latRad, double arcRad)
{
    std::vector<std::vector<Vec3>> sectors;
    if (!std::isfinite(arcRad) || arcRad <= 0)
        return sectors;
    // One ring for every full 4 degrees of arc, at least one: 10 degrees give int(2.5) = 2 rings,
    // 5 degrees apart. The cap is applied before the cast, so a huge arc cannot overflow the int.
    // The 45 sectors of 8 degrees then fill the circle.
    const int n = std::max(1, int(std::min(arcRad / (4 * kDeg), 90.0)));
    sectors.reserve(45);
    for (int i = 0; i < 45; ++i) {
        std::vector<Vec3> strip;
        strip.reserve(2 * (n + 1));
        for (int j = 0; j <= n; ++j)
            for (int side = 0; side < 2; ++side) {
                double lon = 0, lat = 0;
                SphericalDestination(lonRad, latRad, j * arcRad / n, 8.0 * (i + side) * kDeg, lon, lat);
                strip.push_back(GlobeVertex(lon, lat, 0));
            }
        sectors.push_back(std::move(strip));
    }
    return sectors;
}

// Adds a vertex at every whole degree along segments longer than one degree, with the altitude
// interpolated by arc. A 2.5-degree segment rising from 0 to 100 km gets two, at fractions 0.4 and
// 0.8, so at 40 and 80 km. Input points are kept, even where the arc is not finite.
std::vector<GeoPoint> DensifyGreatCircle(const std::vector<GeoPoint>& points)
{
    std::vector<GeoPoint> out;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const GeoPoint& p = points[i];
        if (i > 0) {
            const GeoPoint& a = points[i - 1];
            const double lon1 = a.lonDeg * kDeg, lat1 = a.latDeg * kDeg;
            // GreatCircleAngle takes latitude before longitude, unlike the bearing and destination
            // calls below.
            const double arc = GreatCircleAngle(lat1, lon1, p.latDeg * kDeg, p.lonDeg * kDeg);
            if (std::isfinite(arc) && arc > kDeg) {
                const double bearing = SphericalBearing(lon1, lat1, p.lonDeg * kDeg, p.latDeg * kDeg, arc);
                // A whole degree that the end point itself reaches (to
                // rounding) is the end point, not one more vertex.
                for (int k = 1; k * kDeg < arc - 1e-9; ++k) {
                    double lon = 0, lat = 0;
                    SphericalDestination(lon1, lat1, k * kDeg, bearing, lon, lat);
                    const double fraction = k * kDeg / arc;
                    out.push_back({lon / kDeg, lat / kDeg, a.altitudeKm + (p.altitudeKm - a.altitudeKm) * fraction});
                }
            }
        }
        out.push_back(p);
    }
    return out;
}

std::vector<std::vector<Vec3>> BoundaryStrips(const std::vector<std::pair<double, double>>& pairs, double altitudeKm)
{
    std::vector<std::vector<Vec3>> strips;
    std::vector<Vec3> current;
    for (const auto& [lon, lat] : pairs) {
        // A -999 or a non-finite value ends the strip. Strips of a single point are dropped, since
        // they make no line.
        if (lon == -999 || lat == -999 || !std::isfinite(lon) || !std::isfinite(lat)) {
            if (current.size() > 1)
                strips.push_back(std::move(current));
            // Also needed after the move above, which leaves the vector's contents unspecified.
            current.clear();
            continue;
        }
        current.push_back(GlobeVertexDeg(lon, lat, altitudeKm));
    }
    if (current.size() > 1)
        strips.push_back(std::move(current));
    return strips;
}

LabelBox PlaceLabel(double x, double y, int markerSize, int blockWidth, int blockHeight, int ascent, int descent,
                    int rectWidth, int vertical, int horizontal)
{
    LabelBox box;
    const int half = blockWidth / 2;
    switch (horizontal) {
    case 1: box.left = x; break;
    case 2: box.left = x - blockWidth; break;
    case 3: box.left = x - half; break;
    // Automatic: centred unless that crosses an edge. With a block 100 wide and a window 800 wide,
    // x = 790 would reach 840, so the right edge goes to x and left is 690.
    default:
        box.left = x - half;
        if (x + half > rectWidth)
            box.left = x - blockWidth;
        else if (x - half < 0)
            box.left = x;
        break;
    }
    const double s = markerSize / 2.0;
    switch (vertical) {
    case 1: box.bottom = y - blockHeight; break;
    case 2: box.bottom = y; break;
    case 3: box.bottom = y - blockHeight / 2.0; break;
    default:
        // y runs upwards: the label goes under the marker, or above it where the text would drop
        // below 0. With a marker of 8, ascent 12 and descent 3, y = 100 gives a bottom of 80; y =
        // 10 gives 10 - 4 - 1 - 12 = -7, so the bottom becomes 15.
        box.bottom = (y - s - 1 - ascent < 0) ? y + s + 1 : y - s - 1 - ascent - descent;
        break;
    }
    return box;
}

int WheelAngle(int angle, int delta)
{
    // Only the low 16 bits count, read as signed: 0xFF88 is -120, one step back, which widens the
    // angle by a degree. Less than 120 divides to 0 and changes nothing.
    const int steps = static_cast<int16_t>(static_cast<uint16_t>(delta & 0xFFFF)) / 120;
    return ClampViewAngle(static_cast<long long>(angle) - steps);
}

int ClampViewAngle(long long angle)
{
    return static_cast<int>(std::clamp<long long>(angle, 1, 100));
}

int WholeEarthViewAngle(int width, int height, double altitudeKm)
{
    if (width <= 0 || height <= 0 || !std::isfinite(altitudeKm) || altitudeKm <= 0)
        return 0;
    constexpr double kMargin = 1.06;
    // The Earth's angular radius seen from the camera.
    const double radius = std::asin(kRadiusKm / (kRadiusKm + altitudeKm));
    const double aspect = double(width) / height;
    // The view angle is vertical, so a window narrower than high needs a larger one for the disc
    // to fit its width. At an altitude of one Earth radius the disc's radius is 30 degrees: a
    // square window gives 2 * 31.8 = 63.6, rounded up to 64. A result of 0 is kept for invalid
    // input, as the clamp starts at 1.
    const double halfVertical = std::max(radius, std::atan(std::tan(radius) / aspect)) * kMargin;
    const double degrees = 2 * halfVertical * 180 / std::numbers::pi;
    return ClampViewAngle(static_cast<long long>(std::ceil(degrees)));
}

// Narrows a bracket around altitude zero: h replaces the end of the same sign if it is nearer to
// zero. With ends -900 and 4000, h = -200 replaces -900, while h = -1000 changes nothing and
// returns false. An h of exactly 0 replaces neither.
bool UpdateLimb(double h, double d, double& h1, double& d1, double& h2, double& d2)
{
    const auto replaces = [h](double bracket) {
        return (h < 0 && bracket < 0 && bracket < h) || (h > 0 && bracket > 0 && bracket > h);
    };
    if (replaces(h1)) {
        h1 = h, d1 = d;
        return true;
    }
    if (replaces(h2)) {
        h2 = h, d2 = d;
        return true;
    }
    return false;
}

// Follows the line of sight through a window point between two depths: the plane of the visible
// limb, where a point on the disc lies below ground, and the plane touching the globe's front. A
// point above ground at the limb's plane misses the globe and gives false. In between, the depth
// is searched until the altitude is within 500 m of the ground.
bool SurfaceUnderPoint(double x, double y, double cameraAltitudeM, const ScreenToGlobeFn& screenToGlobe,
                       const GlobeToScreenFn& globeToScreen, double& lonRad, double& latRad)
{
    if (!std::isfinite(cameraAltitudeM) || cameraAltitudeM <= 0)
        return false;
    const double theta = FootprintHalfAngleAtHorizon(cameraAltitudeM, false);
    double dLimb = globeToScreen(-kRadiusKm * (1 - std::cos(theta)));
    double dFront = globeToScreen(0);
    if (!std::isfinite(dLimb) || !std::isfinite(dFront))
        return false;
    double lon = 0, lat = 0, h = 0;
    if (!screenToGlobe(x, y, dLimb, lon, lat, h) || !std::isfinite(h) || h > 0)
        return false;
    double resultLon = lon, resultLat = lat;
    if (h < 0) {
        double hLimb = h, hFront = 0, frontLon = 0, frontLat = 0;
        if (!screenToGlobe(x, y, dFront, frontLon, frontLat, hFront) || !std::isfinite(hFront))
            return false;
        const auto trial = [&](double depth) {
            double l = 0, b = 0, a = 0;
            if (!screenToGlobe(x, y, depth, l, b, a) || !std::isfinite(a))
                return false;
            h = a;
            if (!UpdateLimb(a, depth, hFront, dFront, hLimb, dLimb))
                return false;
            resultLon = l, resultLat = b;
            return true;
        };
        // The secant converges in a handful of steps; the cap keeps a
        // degenerate picture from spinning.
        for (int step = 0; std::fabs(h) > 500 && step < 100; ++step) {
            if (hFront == hLimb)
                break;
            // The straight line's zero between the two ends. Altitudes -3000 at depth 0.98 and
            // 1000 at 0.94 give 0.95, nearer to the end with the smaller altitude.
            if (trial((hLimb * dFront - hFront * dLimb) / (hLimb - hFront)))
                continue;
            // If the front end is already at altitude 0, the line's zero is that end again and
            // improves nothing; halving the interval still moves the other end. If this fails too,
            // the last accepted position stands.
            if (!trial((dFront + dLimb) / 2))
                break;
        }
    }
    lonRad = resultLon;
    latRad = resultLat;
    return true;
}

} // namespace globe
