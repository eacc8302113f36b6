// Tracks painted by bands of rows at once give the pixels one painter of the
// whole picture gives: many random antialiased polylines, solid and dashed
// (each drawn by the runs of segments that reach a band, a dashed run from
// where its pattern stands there), crossing the bands' edges again and
// again, some running off the picture.

#include "differing_pixels.h"
#include "views/graphics/radar/TrackBands.h"

#include "ui/MarkerShapes.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// Named: the folder's tests build as one unit.
namespace radar_bands {

using viewtest::DifferingPixels;

struct Track {
    std::vector<QPolygon> pieces;
    QColor color;
    int style = LineSolid;
};

// Wandering polylines: runs of a few pixels a step in one direction, then
// another; steps of one pixel and of dozens; now and then a second piece.
std::vector<Track> RandomTracks(unsigned seed, int count)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> start(-150, 750), turn(-9, 9), jitter(-2, 2), length(2, 300), color(0, 0xFFFFFF);
    std::uniform_int_distribution<int> style(0, 5), pieces(1, 2);
    std::vector<Track> tracks;
    for (int t = 0; t < count; ++t) {
        Track track;
        track.color = QColor::fromRgb(QRgb(color(random)));
        // Mostly solid, as the tracks ahead are by default.
        const int s = style(random);
        track.style = s < 4 ? LineSolid : s == 4 ? LineDash : LineDot;
        for (int p = pieces(random); p > 0; --p) {
            QPolygon piece;
            int x = start(random), y = start(random), dx = turn(random), dy = turn(random);
            const bool long_steps = length(random) < 30;
            for (int i = length(random); i > 0; --i) {
                if (i % 17 == 0) {
                    dx = turn(random);
                    dy = turn(random);
                }
                x += (long_steps ? 6 * dx : dx) + jitter(random);
                y += (long_steps ? 6 * dy : dy) + jitter(random);
                if (piece.isEmpty() || piece.back() != QPoint(x, y))
                    piece << QPoint(x, y);
            }
            if (piece.size() > 1)
                track.pieces.push_back(piece);
        }
        tracks.push_back(track);
    }
    return tracks;
}

QImage Whole(const std::vector<Track>& tracks, const QSize& size, const QPoint& origin)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.translate(-origin);
    for (const Track& track : tracks)
        radar_plot::DrawPieces(painter, QPen(track.color, 1), track.style, track.pieces);
    return picture;
}

// The same tracks painted by bands, on a picture filled with red first:
// painting in bands clears every pixel.
QImage Banded(const std::vector<Track>& tracks, const QSize& size, const QPoint& origin, size_t bands)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    radar_plot::PaintInBands(picture, bands, QPainter::Antialiasing, origin, [&](QPainter& painter, const QRect* reach) {
        for (const Track& track : tracks)
            radar_plot::DrawPieces(painter, QPen(track.color, 1), track.style, track.pieces, reach);
    });
    return picture;
}

TEST(RadarBands, BandsPaintThePixelsOfOnePainter)
{
    // This program's line drawing steps dash patterns as the bands expect:
    // a band draws only the runs of a dashed track that reach it.
    EXPECT_TRUE(radar_plot::DashedPiecesDrawnByRuns());
    const QSize size(600, 600);
    // The seed's tracks include the rare lines whose pixels in a band depend
    // on the two segments before they reach it.
    for (const unsigned seed : {1u}) {
        for (const QPoint origin : {QPoint(0, 0), QPoint(13, -7)}) {
            const std::vector<Track> tracks = RandomTracks(seed, 3000);
            const QImage whole = Whole(tracks, size, origin);
            for (const size_t bands : {size_t(1), size_t(3), size_t(7)}) {
                SCOPED_TRACE(testing::Message() << "seed " << seed << ", origin " << origin.x() << "," << origin.y()
                                                << ", bands " << bands);
                EXPECT_EQ(DifferingPixels(whole, Banded(tracks, size, origin, bands)), 0)
                    << "pixels that differ from one painter's";
            }
        }
    }
    // The same lines, every one dashed in one of the patterns, in and out
    // of the picture: each band's runs start where the whole line's pattern
    // stands.
    std::vector<Track> dashed = RandomTracks(1, 1500);
    for (size_t k = 0; k < dashed.size(); ++k)
        dashed[k].style = int(LineDash) + int(k % 4);
    const QImage whole = Whole(dashed, size, QPoint(13, -7));
    for (const size_t bands : {size_t(3), size_t(7)}) {
        SCOPED_TRACE(testing::Message() << "all dashed, bands " << bands);
        EXPECT_EQ(DifferingPixels(whole, Banded(dashed, size, QPoint(13, -7), bands)), 0)
            << "pixels that differ from one painter's";
    }
}

// An orbit's track seen from the ground is a staircase of steps of one
// pixel: one running up and to the left through the middle of a band,
// longer than the margins that join the runs of segments around it, with
// its mirror images and a few long segments, on every band count.
TEST(RadarBands, AStaircaseOfOnePixelStepsIsDrawnInEveryBand)
{
    const QSize size(400, 400);
    std::vector<Track> tracks;
    for (const QPoint step : {QPoint(-1, -1), QPoint(1, -1), QPoint(-1, 1), QPoint(1, 1)}) {
        QPolygon piece;
        QPoint at(200 - 150 * step.x(), 200 - 150 * step.y());
        piece << at + QPoint(-3 * step.x(), 40);
        for (int i = 0; i < 300; ++i) {
            at += step;
            piece << at;
        }
        piece << at + QPoint(60 * step.x(), 0);
        tracks.push_back({{piece}, QColor(255, 255, 0), LineSolid});
    }
    const QImage whole = Whole(tracks, size, QPoint(0, 0));
    for (const size_t bands : {size_t(2), size_t(3), size_t(5), size_t(7)}) {
        SCOPED_TRACE(testing::Message() << "bands " << bands);
        EXPECT_EQ(DifferingPixels(whole, Banded(tracks, size, QPoint(0, 0), bands)), 0)
            << "pixels that differ from one painter's";
    }
}

// Where each chord's ends stand in the piece (the chords are some of its
// points, in order); empty when they are not.
std::vector<int> ChordIndices(const QPolygon& piece, const QPolygon& chords)
{
    std::vector<int> at;
    int k = 0;
    for (const QPoint& point : chords) {
        while (k < piece.size() && piece[k] != point)
            ++k;
        if (k == piece.size())
            return {};
        at.push_back(k);
    }
    return at;
}

double DistanceToSegment(const QPoint& p, const QPoint& a, const QPoint& b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y(), length2 = dx * dx + dy * dy;
    const double t = length2 > 0 ? std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / length2, 0.0, 1.0) : 0;
    return std::hypot(p.x() - a.x() - t * dx, p.y() - a.y() - t * dy);
}

// A window frame draws a track's pixels as chords: each chord's ends are
// points of the track, every point between lies within the sleeve of the
// chord, a point off the picture is kept with its neighbours, repeated
// points are one, and a smooth track takes a few of its points.
TEST(RadarBands, ChordsStandForThePointsBetweenThem)
{
    const QRect picture(0, 0, 300, 200);
    QPolygon arc;
    for (int i = 0; i <= 400; ++i) {
        const QPoint p(int(std::lround(150 + 120 * std::cos(i * 0.005))), int(std::lround(20 + 150 * std::sin(i * 0.005))));
        if (arc.isEmpty() || arc.back() != p)
            arc << p;
    }
    QPolygon staircase;
    for (int i = 0; i <= 90; ++i)
        staircase << QPoint(10 + i, 10 + int(std::lround(i * 0.37)));
    const struct {
        const char* what;
        QPolygon piece;
        QPolygon want; // empty: only the checks below
    } cases[] = {
        {"repeated points", QPolygon({{5, 5}, {5, 5}, {6, 5}, {6, 5}, {7, 5}, {7, 5}}), QPolygon({{5, 5}, {7, 5}})},
        {"one pixel", QPolygon({{5, 5}, {5, 5}, {5, 5}}), QPolygon({{5, 5}, {5, 5}, {5, 5}})},
        {"two points", QPolygon({{5, 5}, {9, 9}}), QPolygon({{5, 5}, {9, 9}})},
        {"back the way it came", QPolygon({{10, 10}, {20, 10}, {30, 10}, {20, 10}, {10, 10}}),
         QPolygon({{10, 10}, {30, 10}, {10, 10}})},
        {"a corner", QPolygon({{10, 10}, {20, 10}, {30, 10}, {30, 20}, {30, 30}}),
         QPolygon({{10, 10}, {30, 10}, {30, 30}})},
        {"off the picture and back", QPolygon({{50, 5}, {30, 2}, {10, 0}, {0, -2}, {-1000, -3}, {-1000, 50}, {0, 60},
                                               {10, 61}, {20, 62}, {30, 63}}),
         QPolygon({{50, 5}, {10, 0}, {0, -2}, {-1000, -3}, {-1000, 50}, {0, 60}, {30, 63}})},
        {"an arc", arc, {}},
        {"a staircase of pixels", staircase, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QPolygon> pieces{c.piece};
        radar_plot::ChordsOf(pieces, picture);
        ASSERT_EQ(pieces.size(), 1u);
        const QPolygon& chords = pieces[0];
        if (!c.want.isEmpty()) {
            EXPECT_EQ(chords, c.want);
            continue;
        }
        const std::vector<int> at = ChordIndices(c.piece, chords);
        ASSERT_EQ(at.size(), size_t(chords.size())) << "chords that are not the piece's points in order";
        EXPECT_EQ(at.front(), 0);
        EXPECT_EQ(at.back(), c.piece.size() - 1);
        for (size_t k = 1; k < at.size(); ++k)
            for (int i = at[k - 1] + 1; i < at[k]; ++i)
                EXPECT_LE(DistanceToSegment(c.piece[i], chords[int(k) - 1], chords[int(k)]),
                          radar_plot::kChordSleeve + 1e-9)
                    << "point " << i << " beyond its chord's sleeve";
        EXPECT_LE(chords.size() * 4, c.piece.size()) << "a smooth track drawn by most of its points";
    }
    // Spans give the chords pieces give, whatever span they share a list with.
    std::vector<radar_plot::PixelSpan> spans{{arc.constData(), int(arc.size())},
                                             {staircase.constData(), int(staircase.size())}};
    std::vector<QPoint> points;
    radar_plot::ChordsOf(spans, picture, points);
    std::vector<QPolygon> pieces{arc, staircase};
    radar_plot::ChordsOf(pieces, picture);
    for (size_t k = 0; k < spans.size(); ++k)
        EXPECT_EQ(QPolygon(QList<QPoint>(spans[k].points, spans[k].points + spans[k].count)), pieces[k]) << k;
}

} // namespace radar_bands
