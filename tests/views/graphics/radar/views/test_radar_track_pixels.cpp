// A track kept as the pixels its samples project to, moved with the window
// frame after frame (forward a sample or many, back, longer, shorter, far
// away), is the picture of its window's samples drawn afresh, pixel for
// pixel, solid and dashed, by one painter and by bands of rows; it projects
// only the samples new to the window (and one or two more); and where the
// track runs off the picture it keeps a few points for the whole run.

#include "differing_pixels.h"
#include "views/graphics/radar/TrackBands.h"
#include "views/graphics/radar/TrackPixels.h"

#include "ui/MarkerShapes.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

// Named: the folder's tests build as one unit.
namespace radar_track_pixels {

using viewtest::DifferingPixels;

using radar_plot::ProjectedPoint;
using radar_plot::TrackPixels;

constexpr double kStart = 2460000.5;
constexpr double kStep = 1.0 / 1440;
const QRect kPicture(0, 0, 240, 200);

// A track by the minute from kStart: a Lissajous path that runs beyond every
// side of the picture and back, slower than a pixel a sample in its turns
// (many samples on one pixel), with a stretch near the nadir whose azimuths
// jump (the track breaks there) and a stretch of long jumps across the
// picture and round it.
ProjectedPoint At(double julianDate)
{
    const double u = (julianDate - kStart) / kStep;
    const long i = std::lround(std::floor(u + 1e-6));
    ProjectedPoint point;
    point.finite = true;
    double x = 120 + 260 * std::sin(u * 0.004), y = 100 + 190 * std::sin(u * 0.0031 + 1);
    if (i >= 2500 && i < 2600)
        x += (i % 3) * 170.0 - 170;
    point.pixel = QPoint(int(std::lround(x)), int(std::lround(y)));
    point.nearNadir = i >= 1200 && i < 1320;
    point.azimuth = point.nearNadir ? double((i * 47) % 360) : u * 0.01;
    return point;
}

// The window's picture as the view draws it from samples: the point at
// from, the samples, the point at to, broken before a jump near the nadir.
std::vector<QPolygon> Fresh(double from, double to, double first, size_t count)
{
    std::vector<QPolygon> pieces;
    QPolygon path;
    bool any = false;
    double previous = 0;
    const auto add = [&](const ProjectedPoint& point) {
        if (any && radar_plot::BreaksAfter(point, previous)) {
            if (path.size() > 1)
                pieces.push_back(path);
            path.clear();
        }
        if (path.isEmpty() || path.back() != point.pixel)
            path << point.pixel;
        previous = point.azimuth;
        any = true;
    };
    add(At(from));
    for (size_t k = 0; k < count; ++k)
        add(At(first + double(k) * kStep));
    add(At(to));
    if (path.size() > 1)
        pieces.push_back(path);
    return pieces;
}

QImage Draw(int style, const std::function<void(QPainter&, const QPen&, const QRect*)>& paint, size_t bands)
{
    QImage picture(kPicture.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    const QPen pen(QColor(40, 220, 90), 1);
    if (bands == 0) {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing, true);
        paint(painter, pen, nullptr);
    } else {
        radar_plot::PaintInBands(picture, bands, QPainter::Antialiasing, QPoint(0, 0),
                                 [&](QPainter& painter, const QRect* reach) { paint(painter, pen, reach); });
    }
    (void)style;
    return picture;
}

struct Window {
    double from, to;
};

// Windows moving as a view's date does, each a little off the grid.
std::vector<Window> Moves()
{
    std::vector<Window> moves;
    const double lead = 0.3 * kStep;
    double from = kStart + 100 * kStep + lead;
    const auto add = [&](double shift, double length) {
        from += shift * kStep;
        moves.push_back({from, from + length * kStep});
    };
    add(0, 1000);
    for (const double shift : {0.0, 1.0, 1.0, 7.0, 0.5, 0.5})
        add(shift, 1000);
    add(0, 1004);          // longer
    add(0, 990);           // shorter
    add(-3, 990);          // back
    add(-40, 990);         // back, many
    add(300, 990);         // forward into the stretch near the nadir
    add(60, 990);
    add(600, 990);         // the long jumps
    add(2, 990);
    for (int k = 0; k < 16; ++k)
        add(37, 990);      // round the picture and back, many times
    add(20000, 990);       // far away: made anew
    add(1, 20);            // short
    add(1, 0.4);           // no sample at all
    add(0, 990);
    return moves;
}

TEST(RadarTrackPixels, AKeptTrackIsItsWindowsPictureFrameAfterFrame)
{
    TrackPixels kept;
    size_t sampled = 0;
    const TrackPixels::Sampler sample = [&](double at, ProjectedPoint& point) {
        ++sampled;
        point = At(at);
        return true;
    };
    double lastFirst = 0, lastLast = -1;
    std::vector<radar_plot::PixelSpan> spans;
    for (const Window& window : Moves()) {
        SCOPED_TRACE(testing::Message() << "window " << (window.from - kStart) / kStep << " + "
                                        << (window.to - window.from) / kStep);
        sampled = 0;
        ASSERT_TRUE(kept.Update(window.from, window.to, kStep, MeanElements{}, kPicture, sample));
        QRect bounds;
        kept.Pieces(At(window.from), At(window.to), sample, spans, bounds);
        // The grid the instance's track list would hold: the samples kept
        // stay on theirs.
        const double first = kept.Samples() > 0 ? kept.FirstTime() : 0;
        const double last = first + double(kept.Samples()) * kStep - kStep;
        size_t fresh = 0;
        for (size_t k = 0; k < kept.Samples(); ++k) {
            const double at = first + double(k) * kStep;
            fresh += at < lastFirst - kStep / 2 || at > lastLast + kStep / 2 ? 1 : 0;
        }
        EXPECT_LE(sampled, fresh + 3) << "samples projected beyond the new ones";
        lastFirst = first;
        lastLast = last;

        const std::vector<QPolygon> pieces = Fresh(window.from, window.to, first, kept.Samples());
        // As a window frame draws them: by chords, the same for the kept
        // track as for its samples however its runs off the picture went.
        std::vector<QPolygon> freshChords = pieces;
        radar_plot::ChordsOf(freshChords, kPicture);
        std::vector<radar_plot::PixelSpan> chordSpans = spans;
        kept.Chords(chordSpans, kPicture);
        for (const int style : {int(LineSolid), int(LineDash)}) {
            const QImage want = Draw(style,
                                     [&](QPainter& painter, const QPen& pen, const QRect* reach) {
                                         radar_plot::DrawPieces(painter, pen, style, freshChords, reach);
                                     },
                                     0);
            const QImage got = Draw(style,
                                    [&](QPainter& painter, const QPen& pen, const QRect* reach) {
                                        radar_plot::DrawPieces(painter, pen, style, chordSpans.data(),
                                                               chordSpans.size(), reach);
                                    },
                                    3);
            EXPECT_EQ(DifferingPixels(want, got), 0) << "chords: pixels that differ, style " << style;
        }
        for (const int style : {int(LineSolid), int(LineDash), int(LineDot)}) {
            SCOPED_TRACE(testing::Message() << "style " << style);
            const QImage want = Draw(style,
                                     [&](QPainter& painter, const QPen& pen, const QRect* reach) {
                                         radar_plot::DrawPieces(painter, pen, style, pieces, reach);
                                     },
                                     0);
            for (const size_t bands : {size_t(0), size_t(3)}) {
                const QImage got = Draw(style,
                                        [&](QPainter& painter, const QPen& pen, const QRect* reach) {
                                            if (!reach || bounds.intersects(*reach))
                                                radar_plot::DrawPieces(painter, pen, style, spans.data(), spans.size(),
                                                                       reach);
                                        },
                                        bands);
                EXPECT_EQ(DifferingPixels(want, got), 0) << "pixels that differ, " << bands << " bands";
            }
        }
        // A point for each pixel near the picture and each break (the
        // samples of a pixel are one point unless the track breaks between
        // them), and a few for each run off the picture and for those added
        // since the track was last laid out.
        size_t near = 0, breaks = 0, runsOff = 0;
        bool off = false;
        ProjectedPoint previous;
        for (size_t k = 0; k < kept.Samples(); ++k) {
            const ProjectedPoint point = At(first + double(k) * kStep);
            const bool breaking = k > 0 && radar_plot::BreaksAfter(point, previous.azimuth);
            const bool same = k > 0 && point.pixel == previous.pixel && !breaking;
            previous = point;
            if (same)
                continue;
            breaks += breaking ? 1 : 0;
            const bool isNear = kPicture.adjusted(-8, -8, 8, 8).contains(point.pixel);
            near += isNear && !breaking ? 1 : 0;
            runsOff += !isNear && !off ? 1 : 0;
            off = !isNear;
        }
        EXPECT_LE(kept.Points(), near + breaks + 6 * runsOff + 40)
            << "points kept of " << kept.Samples() << " samples";
    }
}

// The chords a kept track hands out are those of the pieces it hands out,
// frame after frame: again while nothing changed, afresh when only the
// points at the window's ends moved (the samples the same).
TEST(RadarTrackPixels, ChordsFollowTheWindowsEnds)
{
    TrackPixels kept;
    const TrackPixels::Sampler sample = [](double at, ProjectedPoint& point) {
        point = At(at);
        return true;
    };
    const double from = kStart + 100.3 * kStep, to = from + 300 * kStep;
    ASSERT_TRUE(kept.Update(from, to, kStep, MeanElements{}, kPicture, sample));
    const auto flatten = [](const std::vector<radar_plot::PixelSpan>& spans) {
        std::vector<std::vector<QPoint>> points;
        for (const radar_plot::PixelSpan& span : spans)
            points.emplace_back(span.points, span.points + span.count);
        return points;
    };
    ProjectedPoint start = At(from), end = At(to);
    for (const QPoint move : {QPoint(0, 0), QPoint(0, 0), QPoint(3, -2), QPoint(3, -2), QPoint(-7, 5)}) {
        SCOPED_TRACE(testing::Message() << "ends moved by " << move.x() << "," << move.y());
        start.pixel += move;
        end.pixel -= move;
        std::vector<radar_plot::PixelSpan> spans;
        QRect bounds;
        kept.Pieces(start, end, sample, spans, bounds);
        std::vector<radar_plot::PixelSpan> want = spans;
        std::vector<QPoint> wantPoints;
        radar_plot::ChordsOf(want, kPicture, wantPoints);
        kept.Chords(spans, kPicture);
        EXPECT_EQ(flatten(spans), flatten(want));
    }
}

// A window wholly off the picture keeps a handful of points for all its
// samples, and a kept point costs its pixel and its count.
TEST(RadarTrackPixels, ATrackOffThePictureKeepsAFewPoints)
{
    TrackPixels kept;
    const TrackPixels::Sampler sample = [](double at, ProjectedPoint& point) {
        const double u = (at - kStart) / kStep;
        point.finite = true;
        point.pixel = QPoint(int(std::lround(-300 - 200 * std::sin(u * 0.01))), int(std::lround(50 * std::cos(u * 0.01))));
        point.azimuth = u * 0.01;
        return true;
    };
    double from = kStart + 0.5 * kStep;
    for (int frame = 0; frame < 200; ++frame, from += kStep) {
        ASSERT_TRUE(kept.Update(from, from + 2000 * kStep, kStep, MeanElements{}, kPicture, sample));
        std::vector<radar_plot::PixelSpan> spans;
        QRect bounds;
        kept.Pieces(ProjectedPoint{}, ProjectedPoint{}, sample, spans, bounds);
    }
    EXPECT_EQ(kept.Samples(), 2000u);
    EXPECT_LE(kept.Points(), 40u);
    EXPECT_LE(kept.HeapBytes(), (kept.Points() + 48) * (sizeof(QPoint) + sizeof(uint32_t)));
}

// A track inside the picture moved a sample a frame keeps its points where
// they are: a tidy lays them out again in the same storage (a new block at
// every tidy left the old one as a hole between the tracks that stay). Two
// blocks cannot overlap, so points that moved to another block would lie a
// block's length from where they were.
TEST(RadarTrackPixels, AMovingTrackKeepsItsStorage)
{
    TrackPixels kept;
    const TrackPixels::Sampler sample = [](double at, ProjectedPoint& point) {
        const double u = (at - kStart) / kStep;
        point.finite = true;
        point.pixel = QPoint(int(std::lround(120 + 80 * std::cos(u * 0.004))), int(std::lround(100 + 80 * std::sin(u * 0.004))));
        point.azimuth = u * 0.01;
        return true;
    };
    const ProjectedPoint none;
    double from = kStart + 0.5 * kStep;
    uintptr_t lowest = UINTPTR_MAX, highest = 0;
    for (int frame = 0; frame < 400; ++frame, from += kStep) {
        ASSERT_TRUE(kept.Update(from, from + 600 * kStep, kStep, MeanElements{}, kPicture, sample));
        std::vector<radar_plot::PixelSpan> spans;
        QRect bounds;
        kept.Pieces(none, none, sample, spans, bounds);
        ASSERT_FALSE(spans.empty());
        // The first frames grow the storage to the track's size.
        if (frame < 100)
            continue;
        const auto at = reinterpret_cast<uintptr_t>(spans.front().points);
        lowest = std::min(lowest, at);
        highest = std::max(highest, at);
    }
    ASSERT_GT(kept.Points(), 200u);
    // The first point moves on by the points dropped between two tidies.
    EXPECT_LT(highest - lowest, 64 * sizeof(QPoint)) << kept.Points() << " points";
}

} // namespace radar_track_pixels
