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

} // namespace radar_bands
