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

// A track's pieces in a line style (LineStyle; 0 draws nothing) with the pen.
// reach: the band a painter clipped to its rows keeps, with two pixels
// around (null: the painter paints the whole picture). A solid piece is then
// drawn as the runs of its segments that come within reach, each with two
// segments more on either side (the first segment of a line takes its cap,
// the next carries the pixel it ended on into the one after); a dashed
// piece of an antialiased pen the same way, each run's dashes from where
// its pattern stands at the run's first point (DashedPiecesDrawnByRuns),
// else whole.
// The painter's pen and brush are put back as they were.
void DrawPieces(QPainter& painter, QPen pen, int style, const std::vector<QPolygon>& pieces,
                const QRect* reach = nullptr);
void DrawPieces(QPainter& painter, QPen pen, int style, const PixelSpan* pieces, size_t count,
                const QRect* reach = nullptr);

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
