// Footprint shading drawn straight into the frame's image: it matches the
// painter's antialiased odd-even fill of the same figure (inside exactly, on
// the edge within a few levels of coverage), fills the complement of a
// circle round a pole, keeps within a clip mask, and skipping the tiles the
// colour has settled changes no pixel, however the painter draws between
// the fills.

#include "views/graphics/MapFootprintFill.h"
#include "views/graphics/MapLayerGeometry.h"
#include "views/graphics/MapLayerPainting.h"

#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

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
        {"small circle in the middle", map_projection::Kind::Cylindrical, 10, 5, 8, false},
        {"ISS-like footprint at 50 N", map_projection::Kind::Cylindrical, -40, 50, 20, false},
        {"across the map edge: two pieces", map_projection::Kind::Cylindrical, 178, -10, 15, false},
        {"round the north pole: the band above", map_projection::Kind::Cylindrical, 30, 75, 25, false},
        {"round the south pole: the band below", map_projection::Kind::Cylindrical, -100, -70, 30, false},
        {"Robinson, clipped to the outline", map_projection::Kind::Robinson, 170, 40, 35, true},
        {"elliptical, round a pole, clipped", map_projection::Kind::Elliptical, 0, 80, 30, true},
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
        FillFigure(direct, circle.points, circle.centreOutside, rect, color.rgba(), &mask);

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

// Skipping settled tiles is only ever skipping blends that change nothing:
// hundreds of overlapping footprints of one colour, with markers and
// outlines of another colour painted between them and reported, give the
// same pixels as blending every footprint in full.
TEST(MapFootprintFill, SettledTilesChangeNoPixel)
{
    const int w = 600, h = 300;
    const QRect rect(0, 0, w - 1, h - 1);
    const MapGeometry map{map_projection::Kind::Cylindrical, {0, 0, double(rect.width()), double(rect.height())}, 0};
    QImage plain = Background(w, h), skipping = Background(w, h);
    ShadingTiles tiles;
    tiles.Reset(skipping.size());
    for (int n = 0; n < 400; ++n) {
        const double lon = std::fmod(n * 0.618033988749 * 80.0, 80.0) - 40.0;
        const double lat = std::fmod(n * 0.754877666247 * 60.0, 60.0) - 30.0;
        const SmallCircle circle = BuildSmallCircle(map, lon * kRad, lat * kRad, 25 * kRad, 0.1);
        // Every seventh footprint in another colour unsettles what it covers.
        const QColor color = n % 7 == 3 ? QColor(200, 30, 30, 55) : QColor(30, 90, 200, 55);
        FillFigure(plain, circle.points, circle.centreOutside, rect, color.rgba(), nullptr);
        FillFigure(skipping, circle.points, circle.centreOutside, rect, color.rgba(), nullptr, &tiles);
        for (QImage* image : {&plain, &skipping}) {
            QPainter painter(image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(250, 250, 20), 1));
            painter.drawPolyline(QPolygon({QPoint(int(circle.points[0].x), int(circle.points[0].y)),
                                           QPoint(int(circle.points[3].x), int(circle.points[3].y))}));
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.drawRect(QRect(int(circle.points[5].x), int(circle.points[5].y), 4, 4));
        }
        tiles.Stroked({{circle.points[0], circle.points[3]}}, false);
        tiles.Touched(QRect(int(circle.points[5].x), int(circle.points[5].y), 5, 5).adjusted(-2, -2, 2, 2));
        QPoint at;
        ASSERT_EQ(MaxDifference(plain, skipping, &at), 0) << "footprint " << n << " at " << at.x() << ", " << at.y();
    }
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
    QImage rgb(40, 30, QImage::Format_RGB888);
    QPainter painter(&rgb);
    EXPECT_EQ(DirectFillTarget(painter), nullptr);
}
