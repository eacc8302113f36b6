#include "views/graphics/radar/TrackBands.h"

#include "ui/MarkerShapes.h"
#include "views/framework/worker/ParallelChunks.h"

#include <algorithm>
#include <cstring>

namespace radar_plot {

namespace {

// Segments drawn beyond a run on either side.
constexpr qsizetype kRunMargin = 2;

void DrawRuns(QPainter& painter, const QPolygon& piece, const QRect& reach)
{
    const qsizetype segments = piece.size() - 1;
    // The segment's pixels' box (QRect's own normalising leaves a step of one
    // pixel up and to the left an empty box, which reaches nothing).
    const auto reaches = [&](qsizetype k) {
        const QPoint a = piece[k], b = piece[k + 1];
        return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                     QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())))
            .intersects(reach);
    };
    qsizetype runFrom = -1, runTo = -1;
    const auto flush = [&] {
        if (runFrom >= 0)
            painter.drawPolyline(piece.constData() + runFrom, int(runTo - runFrom + 1));
    };
    for (qsizetype k = 0; k < segments;) {
        if (!reaches(k)) {
            ++k;
            continue;
        }
        qsizetype end = k;
        while (end < segments && reaches(end))
            ++end;
        const qsizetype from = std::max<qsizetype>(0, k - kRunMargin);
        const qsizetype to = std::min(segments, end + kRunMargin);
        // Runs that meet are one: no segment is drawn twice.
        if (runFrom >= 0 && from <= runTo) {
            runTo = to;
        } else {
            flush();
            runFrom = from;
            runTo = to;
        }
        k = end;
    }
    flush();
}

} // namespace

void DrawPieces(QPainter& painter, QPen pen, int style, const std::vector<QPolygon>& pieces, const QRect* reach)
{
    if (style == 0 || pieces.empty())
        return;
    ApplyLineStyleGdiplus(pen, style);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (const QPolygon& piece : pieces) {
        if (reach && pen.style() == Qt::SolidLine)
            DrawRuns(painter, piece, *reach);
        else
            painter.drawPolyline(piece);
    }
    painter.restore();
}

namespace {

void PaintBands(QImage& picture, size_t bands, QPainter::RenderHints hints, const QPoint& origin, bool clear,
                const std::function<void(QPainter& painter, const QRect* reach)>& paint)
{
    bands = std::clamp<size_t>(bands, 1, size_t(std::max(1, picture.height())));
    uchar* const pixels = picture.bits();
    const qsizetype rowBytes = picture.bytesPerLine();
    const int width = picture.width(), height = picture.height();
    ChunkRun run;
    run.count = bands;
    run.threads = unsigned(bands);
    run.chunk = 1;
    run.body = [&](size_t band) {
        const int top = int(size_t(height) * band / bands), bottom = int(size_t(height) * (band + 1) / bands);
        if (clear)
            std::memset(pixels + rowBytes * top, 0, size_t(rowBytes) * size_t(bottom - top));
        // A picture of its own over the same pixels: each band has its own
        // painter, and the line drawing sees the whole picture's bounds.
        QImage pixelsOfBand(pixels, width, height, rowBytes, picture.format());
        QPainter painter(&pixelsOfBand);
        // The picture's painter's hints exactly, whatever a new painter has.
        painter.setRenderHints(~hints, false);
        painter.setRenderHints(hints, true);
        painter.translate(-origin);
        if (bands == 1) {
            paint(painter, nullptr);
            return;
        }
        const QRect clip(origin.x(), origin.y() + top, width, bottom - top);
        painter.setClipRect(clip);
        // A line's pixels lie within a pixel of it, its cap half a pixel
        // beyond its end.
        const QRect reach = clip.adjusted(-2, -2, 2, 2);
        paint(painter, &reach);
    };
    RunInChunks(run);
}

} // namespace

void PaintInBands(QImage& picture, size_t bands, QPainter::RenderHints hints, const QPoint& origin,
                  const std::function<void(QPainter& painter, const QRect* reach)>& paint)
{
    PaintBands(picture, bands, hints, origin, true, paint);
}

void PaintOverInBands(QImage& picture, size_t bands, QPainter::RenderHints hints, const QPoint& origin,
                      const std::function<void(QPainter& painter, const QRect* reach)>& paint)
{
    PaintBands(picture, bands, hints, origin, false, paint);
}

} // namespace radar_plot
