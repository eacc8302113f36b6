#pragma once
// The sky plot's tracks as polylines of pixels, drawn whole or by bands of
// rows at once: a picture of many tracks is painted by several painters,
// each on the picture's own pixels and clipped to its band, into the same
// pixels one painter of the whole picture gives. The line drawing clips a
// line by the picture's bounds and a clip only chooses which of its pixels
// are kept, so a band painter draws the same lines on the same picture.
//
// Threads: DrawPieces on the painter's thread; PaintInBands runs the band
// painters on the process's search threads and returns when all are done.

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <QRect>

#include <cstddef>
#include <functional>
#include <vector>

namespace radar_plot {

// A polyline of pixels held elsewhere (a kept track's).
struct PixelSpan {
    const QPoint* points = nullptr;
    int count = 0;
};

// The pieces of a window frame's tracks as their lines are drawn. A kept
// track holds about a point a pixel, and the line drawing's cost goes with
// its segments far more than with its pixels, so within the picture a run
// of points is drawn as one chord where the chord passes within
// kChordSleeve of every point between (each point is its sample's pixel,
// within 0.71 of the sample, so the chords draw the curve the points stand
// for, at a segment every few pixels rather than one a pixel). Repeated
// points are one. Points beyond the picture stay, with the segments to
// them, so a track whose runs off the picture were replaced by ways round
// it gives the chords its samples give. The same points give the same
// chords, whatever the band or thread that asks.
constexpr double kChordSleeve = 0.75;
// The spans replaced by their chords, kept in points (cleared first; the
// spans point into it until it changes).
void ChordsOf(std::vector<PixelSpan>& spans, const QRect& picture, std::vector<QPoint>& points);
// Each piece replaced by its chords.
void ChordsOf(std::vector<QPolygon>& pieces, const QRect& picture);

// A track's pieces in a line style (LineStyle; 0 draws nothing) with the pen.
// reach: the band a painter clipped to its rows keeps, with two pixels
// around (null: the painter paints the whole picture). A solid piece is then
// drawn as the runs of its segments that come within reach, each with two
// segments more on either side (the first segment of a line takes its cap,
// the next carries the pixel it ended on into the one after); a dashed
// piece of an antialiased pen the same way, each run's dashes from where
// its pattern stands at the run's first point (DashedPiecesDrawnByRuns),
// else whole.
// The painter keeps the pen it drew with (a band draws tens of thousands of
// tracks, and one pen set after another costs little where setting a pen
// back and forth costs a new pen each time).
void DrawPieces(QPainter& painter, QPen pen, int style, const std::vector<QPolygon>& pieces,
                const QRect* reach = nullptr);
void DrawPieces(QPainter& painter, QPen pen, int style, const PixelSpan* pieces, size_t count,
                const QRect* reach = nullptr);

// The same in the pen of a track of that colour (one pixel) and style, as
// TrackPen gives it.
void DrawPieces(QPainter& painter, const QColor& color, int style, const std::vector<QPolygon>& pieces,
                const QRect* reach = nullptr);
void DrawPieces(QPainter& painter, const QColor& color, int style, const PixelSpan* pieces, size_t count,
                const QRect* reach = nullptr);
// The pen of one pixel of a colour in a line style (0: none drawn), the
// calling thread's own, kept for the next track of the same kind.
const QPen& TrackPen(const QColor& color, int style);

// Whether a dashed piece is drawn by its runs in a band too, each from the
// place its dash pattern reaches there: this program's line drawing steps
// dash patterns as that expects (checked once). Otherwise it is drawn whole
// in every band it reaches.
bool DashedPiecesDrawnByRuns();

// Clears the picture (ARGB32 premultiplied) to transparent and paints it
// in bands of rows, each by a painter with the hints, translated by -origin
// (the drawing rectangle's corner) and clipped to the band; paint gets the
// painter and the band's reach in drawing coordinates (null with one band:
// the painter paints the whole picture unclipped).
void PaintInBands(QImage& picture, size_t bands, QPainter::RenderHints hints, const QPoint& origin,
                  const std::function<void(QPainter& painter, const QRect* reach)>& paint);
// The same over what the picture holds (nothing cleared): a layer painted
// onto a picture while the picture's own painter waits.
void PaintOverInBands(QImage& picture, size_t bands, QPainter::RenderHints hints, const QPoint& origin,
                      const std::function<void(QPainter& painter, const QRect* reach)>& paint);

} // namespace radar_plot
