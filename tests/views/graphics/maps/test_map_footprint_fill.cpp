// Footprint shading as one coverage pass: one figure's union blended
// straight into the frame's image matches the painter's antialiased odd-even
// fill of that figure (inside exactly, on the edge within a few levels of
// coverage), fills the complement of a circle round a pole and keeps within a
// clip mask; many overlapping figures of one colour shade every pixel once;
// through a painter that cannot be written to, the same union is drawn.

#include "views/graphics/MapFootprintFill.h"
#include "views/graphics/MapLayerGeometry.h"
#include "views/graphics/MapLayerPainting.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"
#include "views/graphics/maps/elliptical/EllipticalProjection.h"
#include "views/graphics/maps/robinson/RobinsonProjection.h"
#include "views/graphics/maps/sinusoidal/SinusoidalProjection.h"

#include <QPainter>
#include <QPainterPath>
#include <QRgba64>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>
#include <vector>

using namespace map_layers;

namespace {

constexpr double kRad = std::numbers::pi / 180.0;

QImage Background(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // A gradient, so the blend is checked over many values.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, (x + y) & 0xFF));
    return image;
}

// The largest difference of any channel of any pixel, and where.
int MaxDifference(const QImage& a, const QImage& b, QPoint* at = nullptr)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            if (d > worst) {
                worst = d;
                if (at)
                    *at = QPoint(x, y);
            }
        }
    return worst;
}

// The painter's fill, as the maps drew footprints before.
void PainterFill(QImage& image, const SmallCircle& circle, const QRect& rect, QColor color, const QPainterPath& clip)
{
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!clip.isEmpty())
        painter.setClipPath(clip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(CircleFillPath(circle, rect));
}

struct FillCase {
    const char* what;
    map_projection::Kind kind;
    double lonDeg, latDeg, radiusDeg;
    bool clipped;
};

} // namespace

TEST(MapFootprintFill, MatchesThePaintersAntialiasedFill)
{
    const FillCase cases[] = {
        {"small circle in the middle", map_projection::kCylindrical, 10, 5, 8, false},
        {"ISS-like footprint at 50 N", map_projection::kCylindrical, -40, 50, 20, false},
        {"across the map edge: two pieces", map_projection::kCylindrical, 178, -10, 15, false},
        {"round the north pole: the band above", map_projection::kCylindrical, 30, 75, 25, false},
        {"round the south pole: the band below", map_projection::kCylindrical, -100, -70, 30, false},
        {"Robinson, clipped to the outline", map_projection::kRobinson, 170, 40, 35, true},
        {"elliptical, round a pole, clipped", map_projection::kElliptical, 0, 80, 30, true},
    };
    const int w = 720, h = 360;
    const QRect rect(0, 0, w - 1, h - 1);
    const QColor color(0x20, 0xC0, 0x60, 55);
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.what);
        const MapGeometry map{c.kind, {0, 0, double(rect.width()), double(rect.height())}, 0};
        const SmallCircle circle = BuildSmallCircle(map, c.lonDeg * kRad, c.latDeg * kRad, c.radiusDeg * kRad, 0.1);
        QPainterPath clip;
        if (c.clipped) {
            const auto outline = map_projection::Outline(c.kind, map.rect);
            clip.moveTo(outline.front().x, outline.front().y);
            for (const auto& p : outline)
                clip.lineTo(p.x, p.y);
            clip.closeSubpath();
        }
        QImage painted = Background(w, h);
        PainterFill(painted, circle, rect, color, clip);
        QImage direct = Background(w, h);
        const CoverageMask mask = MakeCoverageMask(direct.size(), clip);
        CoverageUnion coverage;
        coverage.Reset(direct.size());
        coverage.Add(circle.points, circle.centreOutside, rect);
        coverage.BlendInto(direct, color.rgba(), &mask);
        EXPECT_TRUE(coverage.Empty()) << "the blend empties the union";

        // Edge pixels differ only in how finely coverage is measured; a pixel
        // on the wrong side of the edge would differ by the whole blend.
        QPoint at;
        EXPECT_LE(MaxDifference(painted, direct, &at), 3) << "at " << at.x() << ", " << at.y();
        // Inside the figure, away from its edge, the blend is exact.
        int inside = 0, exact = 0;
        for (int y = 1; y < h - 2; ++y)
            for (int x = 1; x < w - 2; ++x) {
                const bool in = ContainsOddEven(circle.points, {x + 0.5, y + 0.5}) != circle.centreOutside;
                bool interior = in;
                for (int dy = -1; dy <= 1 && interior; ++dy)
                    for (int dx = -1; dx <= 1 && interior; ++dx)
                        interior = (ContainsOddEven(circle.points, {x + dx + 0.5, y + dy + 0.5}) !=
                                    circle.centreOutside) &&
                                   (clip.isEmpty() || (clip.contains(QPointF(x + dx, y + dy)) &&
                                                       clip.contains(QPointF(x + dx + 1, y + dy + 1))));
                if (!interior)
                    continue;
                ++inside;
                exact += painted.pixel(x, y) == direct.pixel(x, y);
            }
        EXPECT_GT(inside, 100);
        EXPECT_EQ(exact, inside);
    }
}

// Hundreds of overlapping footprints of one colour: every pixel is shaded
// once, by the most any of them covers it. Where only one figure reaches,
// the picture is that figure's fill alone; where figures overlap inside, it
// is the background blended once; nowhere is it darker than one blend.
TEST(MapFootprintFill, OverlappingFiguresShadeEachPixelOnce)
{
    const int w = 600, h = 300;
    const QRect rect(0, 0, w - 1, h - 1);
    const MapGeometry map{map_projection::kCylindrical, {0, 0, double(rect.width()), double(rect.height())}, 0};
    const QColor color(0x00, 0xFF, 0x00, 55);
    std::vector<SmallCircle> circles;
    for (int n = 0; n < 400; ++n) {
        const double lon = std::fmod(n * 0.618033988749 * 80.0, 80.0) - 40.0;
        const double lat = std::fmod(n * 0.754877666247 * 60.0, 60.0) - 30.0;
        circles.push_back(BuildSmallCircle(map, lon * kRad, lat * kRad, 25 * kRad, 0.1));
    }
    // A lone footprint far from the others.
    circles.push_back(BuildSmallCircle(map, 150 * kRad, 0, 10 * kRad, 0.1));

    const QImage background = Background(w, h);
    QImage all = background;
    CoverageUnion coverage;
    coverage.Reset(all.size());
    for (const SmallCircle& c : circles)
        coverage.Add(c.points, c.centreOutside, rect);
    QImage once = background;
    {
        QPainter painter(&once);
        painter.fillRect(once.rect(), color);
    }
    // The union's coverage of each pixel, read before the blend empties it.
    std::vector<int> cover(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            cover[std::size_t(y) * w + x] = coverage.At(x, y);
    coverage.BlendInto(all, color.rgba(), nullptr);

    QImage lone = background;
    coverage.Add(circles.back().points, circles.back().centreOutside, rect);
    coverage.BlendInto(lone, color.rgba(), nullptr);

    int full = 0, partial = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int c = cover[std::size_t(y) * w + x];
            if (c == 255) {
                ++full;
                ASSERT_EQ(all.pixel(x, y), once.pixel(x, y)) << x << ", " << y;
            } else if (c == 0) {
                ASSERT_EQ(all.pixel(x, y), background.pixel(x, y)) << x << ", " << y;
            } else {
                ++partial;
            }
        }
    EXPECT_GT(full, w * h / 6);
    EXPECT_GT(partial, 100);
    // Right of the crowd only the lone footprint reaches: its own fill.
    EXPECT_EQ(all.copy(430, 0, 170, h), lone.copy(430, 0, 170, h));
}

// Through a painter that cannot be written to (here one with a clip of its
// own), the union is drawn as one image: the same picture.
TEST(MapFootprintFill, UnionThroughAPainterMatchesTheDirectBlend)
{
    const int w = 300, h = 200;
    const QRect rect(0, 0, w - 1, h - 1);
    const MapGeometry map{map_projection::kCylindrical, {0, 0, double(rect.width()), double(rect.height())}, 0};
    const QColor color(0x40, 0x80, 0xFF, 90);
    const SmallCircle a = BuildSmallCircle(map, -20 * kRad, 10 * kRad, 30 * kRad, 0.1);
    const SmallCircle b = BuildSmallCircle(map, 10 * kRad, -5 * kRad, 25 * kRad, 0.1);
    CoverageUnion coverage;
    coverage.Reset(QSize(w, h));
    QImage direct = Background(w, h);
    coverage.Add(a.points, false, rect);
    coverage.Add(b.points, false, rect);
    coverage.BlendInto(direct, color.rgba(), nullptr);

    QImage painted = Background(w, h);
    coverage.Add(a.points, false, rect);
    coverage.Add(b.points, false, rect);
    {
        QPainter painter(&painted);
        painter.setClipRect(painted.rect());
        ASSERT_EQ(DirectFillTarget(painter), nullptr);
        coverage.PaintWith(painter, color.rgba());
    }
    EXPECT_TRUE(coverage.Empty());
    EXPECT_LE(MaxDifference(direct, painted), 1);
}

// A painter that cannot be written through (a transformation, a clip of its
// own, another image format) gets no direct target: the maps fall back to it.
TEST(MapFootprintFill, DirectTargetOnlyForAPlainImagePainter)
{
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&image);
        EXPECT_EQ(DirectFillTarget(painter), &image);
        painter.translate(2, 0);
        EXPECT_EQ(DirectFillTarget(painter), nullptr);
        painter.resetTransform();
        painter.setClipRect(QRect(0, 0, 10, 10));
        EXPECT_EQ(DirectFillTarget(painter), nullptr);
    }
    // An opaque 32-bit picture (a print's) blends as a premultiplied one.
    QImage opaque(40, 30, QImage::Format_RGB32);
    {
        QPainter painter(&opaque);
        EXPECT_EQ(DirectFillTarget(painter), &opaque);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        EXPECT_EQ(DirectFillTarget(painter), nullptr);
    }
    QImage rgb(40, 30, QImage::Format_RGB888);
    QPainter painter(&rgb);
    EXPECT_EQ(DirectFillTarget(painter), nullptr);
}

// A crowd of footprints on every projection, some over the map edge and
// some round a pole, added as the maps add them: a footprint whose box is
// already fully shaded is not built, one that reaches past the full runs is
// measured only on the rows it can change. The union is still exactly the
// most each footprint covers each pixel alone, and every pixel a footprint
// covers lies inside its box.
TEST(MapFootprintFill, SkippedFootprintsChangeNothing)
{
    const int w = 360, h = 180;
    const QRect rect(0, 0, w - 1, h - 1);
    for (const auto kind : {map_projection::kCylindrical, map_projection::kElliptical,
                            map_projection::kRobinson, map_projection::kSinusoidal}) {
        const MapGeometry map{kind, {0, 0, double(rect.width()), double(rect.height())}, 30};
        CoverageUnion crowd, alone;
        crowd.Reset(QSize(w, h));
        alone.Reset(QSize(w, h));
        std::vector<int> most(std::size_t(w) * h, 0);
        int built = 0, skipped = 0;
        for (int n = 0; n < 400; ++n) {
            const double lon = std::fmod(n * 0.618033988749 * 360.0, 360.0) - 180.0;
            const double lat = std::fmod(n * 0.754877666247 * 150.0, 150.0) - 75.0;
            const double radius = (n % 7 == 0 ? 30.0 : 16.0 + (n % 5)) * kRad;
            const SmallCircle circle = BuildSmallCircle(map, lon * kRad, lat * kRad, radius, 0.1);
            const auto box = SmallCircleBox(map, lon * kRad, lat * kRad, radius);
            alone.Add(circle.points, circle.centreOutside, rect);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int c = alone.At(x, y);
                    if (c == 0)
                        continue;
                    most[std::size_t(y) * w + x] = std::max(most[std::size_t(y) * w + x], c);
                    if (box) {
                        ASSERT_TRUE(x >= box->left && x < box->right && y >= box->top && y < box->bottom)
                            << kind->name << ": footprint " << n << " covers " << x << ", " << y << " outside its box";
                    }
                }
            QImage scratch(w, h, QImage::Format_ARGB32_Premultiplied);
            alone.BlendInto(scratch, 0, nullptr); // empties it
            if (box && crowd.Covers(*box)) {
                ++skipped;
                continue;
            }
            ++built;
            crowd.Add(circle.points, circle.centreOutside, rect, box && !circle.centreOutside ? &*box : nullptr);
        }
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                differing += crowd.At(x, y) != most[std::size_t(y) * w + x];
        EXPECT_EQ(differing, 0) << kind->name;
        EXPECT_GT(skipped, 100) << kind->name;
        EXPECT_GT(built, 50) << kind->name;
    }
}

// Thousands of tracks of one opaque colour, solid and dashed, through one
// stroker per frame: passing over what already holds the colour leaves the
// picture exactly that of stroking each line alone, for colours whose
// blend over themselves stays put and for one (translucent) that does not,
// and when the colour changes between lines.
TEST(MapFootprintFill, CrowdedTracksAsEachStrokedAlone)
{
    const int w = 240, h = 160;
    struct Case {
        const char* what;
        QRgb first, second;
        int every; // lines between colour changes (0: one colour)
    };
    const Case cases[] = {
        {"opaque green", qRgb(0, 255, 0), 0, 0},
        {"opaque mixed colour", qRgb(13, 177, 90), 0, 0},
        {"translucent", qRgba(200, 30, 90, 140), 0, 0},
        {"two colours taking turns", qRgb(0, 255, 0), qRgb(255, 0, 0), 300},
    };
    for (const Case& c : cases) {
        QImage crowd = Background(w, h);
        QImage alone = crowd;
        LineStrokes strokes(crowd);
        unsigned seed = 12345;
        const auto next = [&](int range) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 8) % unsigned(range));
        };
        for (int n = 0; n < 6000; ++n) {
            Figure line;
            double x = next(w + 20) - 10, y = next(h + 20) - 10;
            for (int k = 0, m = 2 + n % 8; k < m; ++k) {
                line.push_back({x, y});
                x += next(25) - 12;
                y += next(25) - 12;
            }
            const std::vector<double> dashes = n % 2 ? std::vector<double>{4, 2} : std::vector<double>{};
            const QRgb color = c.every && (n / c.every) % 2 ? c.second : c.first;
            strokes.Stroke(line, color, dashes);
            StrokePolyline(alone, line, color, dashes);
        }
        EXPECT_EQ(MaxDifference(crowd, alone), 0) << c.what;
    }
}

namespace {

// Walks a stroke of a polyline as the stroker says it walks: each step
// along the longer axis is sqrt(1 + slope^2) long (hypot), and is drawn when
// its middle falls on a dash (dashes empty: solid); a drawn step reaches
// the pixel at floor(y) and the one past it across, plot(x, y, level) with
// their coverage levels. Segments with a point not finite or far out are
// left out.
template <class Plot>
void WalkStroke(const Figure& line, const std::vector<double>& dashes, Plot plot)
{
    double pattern = 0;
    for (double d : dashes)
        pattern += d;
    double phase = 0;
    const auto level = [](double c) { return std::min(unsigned(c * 255.0 + 0.5), 255u); };
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        double x0 = line[i].x, y0 = line[i].y, x1 = line[i + 1].x, y1 = line[i + 1].y;
        if (!std::isfinite(x0 + y0 + x1 + y1) ||
            std::max({std::abs(x0), std::abs(y0), std::abs(x1), std::abs(y1)}) > double(1 << 30))
            continue;
        const bool steep = std::abs(y1 - y0) > std::abs(x1 - x0);
        if (steep) {
            std::swap(x0, y0);
            std::swap(x1, y1);
        }
        const int direction = x1 < x0 ? -1 : 1;
        const double slope = x1 != x0 ? (y1 - y0) / (x1 - x0) : 0.0;
        const int start = int(std::lround(x0)), end = int(std::lround(x1));
        const int stop = i + 2 == line.size() ? end + direction : end;
        if (start == stop || std::abs(end - start) > 65536)
            continue;
        const double step = std::hypot(1.0, slope);
        for (int x = start; x != stop; x += direction) {
            if (pattern > 0) {
                double at = phase + step / 2;
                phase += step;
                while (phase >= pattern)
                    phase -= pattern;
                while (at >= pattern)
                    at -= pattern;
                std::size_t k = 0;
                while (k + 1 < dashes.size() && at >= dashes[k])
                    at -= dashes[k++];
                if (k % 2 != 0)
                    continue;
            }
            const double y = y0 + slope * (x - x0);
            const int iy = int(std::floor(y));
            const double frac = y - iy;
            const auto reach = [&](int along, int across, double coverage) {
                if (level(coverage) > 0)
                    plot(steep ? across : along, steep ? along : across, level(coverage));
            };
            reach(x, iy, 1.0 - frac);
            reach(x, iy + 1, frac);
        }
    }
}

// The pixels a dashed stroke of a polyline touches.
std::vector<bool> DashedReference(int w, int h, const Figure& line, const std::vector<double>& dashes)
{
    std::vector<bool> touched(std::size_t(w) * std::size_t(h), false);
    WalkStroke(line, dashes, [&](int px, int py, unsigned) {
        if (px >= 0 && px < w && py >= 0 && py < h)
            touched[std::size_t(py) * std::size_t(w) + std::size_t(px)] = true;
    });
    return touched;
}

} // namespace

// Dashed tracks join whole pixels: their dashes fall where each step's exact
// length puts them, for segments of every slope, short and long, over
// polylines long enough for any error in a step to add up.
TEST(MapFootprintFill, DashedWholePixelTracksKeepTheirDashes)
{
    const int w = 400, h = 300;
    const std::vector<std::vector<double>> patterns = {{5, 5}, {1, 2}, {5, 2, 1, 2}, {5, 2, 1, 2, 1, 2}, {10, 10}};
    for (const int longest : {3, 12, 64, 90})
        for (const auto& dashes : patterns) {
            unsigned seed = 777u + unsigned(longest);
            const auto next = [&](int range) {
                seed = seed * 1103515245u + 12345u;
                return int((seed >> 8) % unsigned(range));
            };
            Figure line;
            int x = w / 2, y = h / 2;
            for (int k = 0; k < 60; ++k) {
                line.push_back({double(x), double(y)});
                x = std::clamp(x + next(2 * longest + 1) - longest, -20, w + 20);
                y = std::clamp(y + next(2 * longest + 1) - longest, -20, h + 20);
            }
            QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            StrokePolyline(image, line, qRgb(255, 255, 255), dashes);
            const std::vector<bool> touched = DashedReference(w, h, line, dashes);
            int differing = 0, drawn = 0;
            for (int py = 0; py < h; ++py)
                for (int px = 0; px < w; ++px) {
                    const bool inked = qAlpha(image.pixel(px, py)) != 0;
                    drawn += inked;
                    differing += inked != touched[std::size_t(py) * std::size_t(w) + std::size_t(px)];
                }
            EXPECT_EQ(differing, 0) << "segments up to " << longest << ", pattern of " << dashes.size();
            EXPECT_GT(drawn, 50);
        }
}

namespace {

// x times a / 255 per channel, rounded as the raster engine rounds it.
uint32_t EngineByteMul(uint32_t x, uint32_t a)
{
    uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// A polyline stroked step by step with nothing passed over: each pixel a
// step reaches blended source-over with its coverage as the raster engine
// blends.
void PlainStroke(QImage& image, const Figure& line, QRgb color, const std::vector<double>& dashes)
{
    const uint32_t premultiplied = qPremultiply(QRgba64::fromArgb32(color)).toArgb32();
    WalkStroke(line, dashes, [&](int px, int py, unsigned level) {
        if (px < 0 || py < 0 || px >= image.width() || py >= image.height())
            return;
        auto* dest = reinterpret_cast<uint32_t*>(image.scanLine(py)) + px;
        const uint32_t source = level == 255 ? premultiplied : EngineByteMul(premultiplied, level);
        *dest = source + EngineByteMul(*dest, (~source) >> 24);
    });
}

} // namespace

// Many lines through one stroker, each line alone, and each walked step by
// step with no pixel passed over give the same picture to the byte: the
// pixels and segments passed over as already of the colour change nothing,
// and each segment's box holds every pixel its steps reach. Each set of
// lines is stroked a few times over, so that pixels fill up with the colour.
TEST(MapFootprintFill, StrokesPassOverOnlyWhatTheyWouldNotChange)
{
    const int w = 200, h = 150;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QRgb green = qRgb(0, 255, 0), red = qRgb(255, 0, 0), blue = qRgb(30, 60, 250);
    const QRgb translucent = qRgba(200, 30, 90, 140);
    const std::vector<double> solid, dash{5, 5}, dot{1, 2}, dashDot{5, 2, 1, 2};
    struct Line {
        Figure points;
        QRgb color;
        const std::vector<double>* dashes;
    };
    // Lines from a centre out at every slope, shallow to steep, whole points.
    const auto fan = [&](QRgb color, const std::vector<double>& dashes, double length) {
        std::vector<Line> lines;
        for (int k = 0; k < 72; ++k) {
            const double a = k * 5.0 * std::numbers::pi / 180.0;
            const double x = std::round(100 + length * std::cos(a)), y = std::round(75 + length * std::sin(a));
            lines.push_back({{{100, 75}, {x, y}, {x + 3, y + 1}}, color, &dashes});
        }
        return lines;
    };
    // Random walks of whole points, some wandering off the image.
    const auto walks = [&](const std::vector<QRgb>& colors, int count, int reach) {
        std::vector<Line> lines;
        unsigned seed = 4242u + unsigned(count);
        const auto next = [&](int range) {
            seed = seed * 1103515245u + 12345u;
            return int((seed >> 8) % unsigned(range));
        };
        const std::vector<double>* patterns[] = {&solid, &dash, &dot, &dashDot};
        for (int n = 0; n < count; ++n) {
            Figure points;
            double x = next(w + 40) - 20, y = next(h + 40) - 20;
            for (int k = 0, m = 2 + n % 9; k < m; ++k) {
                points.push_back({x, y});
                x += next(2 * reach + 1) - reach;
                y += next(2 * reach + 1) - reach;
            }
            lines.push_back({points, colors[std::size_t(n) % colors.size()], patterns[n % 4]});
        }
        return lines;
    };
    // A band of the colour, then dashed lines zigzagging inside it for many
    // segments (all passed over) before they leave it: their dashes outside
    // still fall where the pen's whole way puts them.
    const auto band = [&](const std::vector<const std::vector<double>*>& patterns) {
        std::vector<Line> lines;
        for (int y = 30; y <= 70; ++y)
            lines.push_back({{{0, double(y)}, {199, double(y)}}, green, &solid});
        for (std::size_t n = 0; n < patterns.size(); ++n) {
            Figure points;
            for (int k = 0; k < 80; ++k)
                points.push_back({double(10 + 2 * k), double(38 + (k % 2) * (7 + int(n)))});
            points.push_back({180, 100.0 + 15.0 * double(n)});
            points.push_back({20, 145});
            lines.push_back({points, green, patterns[n]});
        }
        return lines;
    };
    struct Case {
        const char* what;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {"shallow and steep, solid", fan(green, solid, 60)},
        {"shallow and steep, dashed", fan(green, dash, 70)},
        {"one colour, solid and dashed", walks({green}, 1500, 12)},
        {"colours taking turns", walks({green, red, blue}, 1500, 12)},
        {"a translucent colour among opaque ones", walks({green, translucent, green, red}, 1200, 20)},
        {"long segments far off the image", walks({blue}, 400, 400)},
        {"dashes carried over many passed-over segments", band({&dash, &dot, &dashDot})},
        {"between pixels",
         {{{{10.5, 10.25}, {150.75, 20.5}, {30.2, 140.9}}, green, &solid},
          {{{10.5, 12.25}, {150.75, 22.5}, {30.2, 142.9}}, green, &dash},
          {{{-5.5, 70.5}, {205.5, 71.5}}, green, &solid}}},
        {"the last pixel of a line",
         {{{{20, 20}, {60, 20}}, green, &solid},
          {{{60, 20}, {60, 60}}, green, &solid},
          {{{60, 60}, {60, 60}}, green, &dash},
          {{{20, 20}, {20, 20}}, green, &solid},
          {{{199, 149}, {150, 100}, {199, 149}}, red, &dot}}},
        {"runaway and missing points",
         {{{{10, 10}, {1e12, 50}, {50, 50}, {nan, 60}, {80, 60}, {90, 100}}, green, &solid},
          {{{10, 30}, {inf, 30}, {60, 30}, {60, 90}}, green, &dash},
          {{{2e6, 5}, {2e6 + 40, 5}}, green, &solid},
          {{{-3e8, 40}, {300, 40}, {120, 120}}, green, &solid}}},
    };
    for (const Case& c : cases) {
        QImage crowd = Background(w, h);
        QImage alone = crowd, plain = crowd;
        {
            LineStrokes strokes(crowd);
            for (int pass = 0; pass < 3; ++pass)
                for (const Line& line : c.lines) {
                    strokes.Stroke(line.points, line.color, *line.dashes);
                    StrokePolyline(alone, line.points, line.color, *line.dashes);
                    PlainStroke(plain, line.points, line.color, *line.dashes);
                }
        }
        QPoint at;
        EXPECT_EQ(MaxDifference(crowd, plain, &at), 0) << c.what << ": at " << at.x() << ", " << at.y();
        EXPECT_EQ(MaxDifference(alone, plain, &at), 0) << c.what << ": at " << at.x() << ", " << at.y();
        EXPECT_NE(MaxDifference(crowd, Background(w, h)), 0) << c.what;
    }
}
