#include "views/graphics/radar/TrackBands.h"

#include "ui/MarkerShapes.h"
#include "views/framework/worker/ParallelChunks.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <unordered_map>

namespace radar_plot {

namespace {

// Segments drawn beyond a run on either side.
constexpr qsizetype kRunMargin = 2;

// Whether the box of a segment's pixels meets the reach (QRect's own
// normalising would leave a step of one pixel up and to the left an empty
// box, which reaches nothing).
inline bool Reaches(const QPoint& a, const QPoint& b, const QRect& reach)
{
    return std::max(a.x(), b.x()) >= reach.left() && std::min(a.x(), b.x()) <= reach.right() &&
           std::max(a.y(), b.y()) >= reach.top() && std::min(a.y(), b.y()) <= reach.bottom();
}

// The runs of a piece's segments that reach the band, each with kRunMargin
// segments more on either side; runs that meet are one (no segment is
// drawn twice). draw gets each run's first and last point.
template <class Draw>
void ForEachRun(const QPoint* piece, int size, const QRect& reach, const Draw& draw)
{
    const qsizetype segments = size - 1;
    const auto reaches = [&](qsizetype k) { return Reaches(piece[k], piece[k + 1], reach); };
    qsizetype runFrom = -1, runTo = -1;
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
        if (runFrom >= 0 && from <= runTo) {
            runTo = to;
        } else {
            if (runFrom >= 0)
                draw(runFrom, runTo);
            runFrom = from;
            runTo = to;
        }
        k = end;
    }
    if (runFrom >= 0)
        draw(runFrom, runTo);
}

void DrawRuns(QPainter& painter, const QPoint* piece, int size, const QRect& reach)
{
    ForEachRun(piece, size, reach,
               [&](qsizetype from, qsizetype to) { painter.drawPolyline(piece + from, int(to - from + 1)); });
}

// Where a dash pattern stands along a polyline as the line drawing of an
// antialiased pen of one pixel (flat caps) steps it: each segment moves the
// pattern by its length along its major axis, in 1/64 pixel, measured
// between its ends clipped to the picture (a pixel beyond its left and top,
// two beyond its right and bottom edges); a segment wholly beyond the
// picture moves nothing. A run of a dashed piece drawn from the pattern's
// place at its first point is the same dashes the whole piece draws there.
class DashSteps {
public:
    DashSteps(const QPen& pen, const QSize& device, const QPointF& shift)
        : xmin_(-1), xmax_(device.width() + 1), ymin_(-1), ymax_(device.height() + 1), shift_(shift)
    {
        for (const qreal dash : pen.dashPattern())
            length_ += int(std::max(1.0, dash * 64.0));
        first_ = place_ = int(pen.dashOffset() * 64);
    }
    bool Usable() const { return length_ > 0; }
    // The pattern's place at a point of the piece (points asked in order).
    int PlaceAt(const QPoint* piece, qsizetype point)
    {
        for (; at_ < point; ++at_) {
            place_ = (place_ + Step(piece[at_], piece[at_ + 1])) % length_;
        }
        return place_;
    }
    // A new piece: the pattern from the pen's offset.
    void Restart()
    {
        at_ = 0;
        place_ = first_;
    }

private:
    int Step(const QPoint& a, const QPoint& b) const
    {
        qreal x1 = a.x() + shift_.x(), y1 = a.y() + shift_.y(), x2 = b.x() + shift_.x(), y2 = b.y() + shift_.y();
        if (Clipped(x1, y1, x2, y2))
            return 0;
        const int dx = int(x2 * 64.) - int(x1 * 64.), dy = int(y2 * 64.) - int(y1 * 64.);
        return std::abs(dx) < std::abs(dy) ? std::abs(dy) : std::abs(dx);
    }
    // The line drawing's clipping of a segment to the picture, in its
    // arithmetic; true: nothing of it is drawn.
    bool Clipped(qreal& x1, qreal& y1, qreal& x2, qreal& y2) const
    {
        if (x1 < xmin_) {
            if (x2 <= xmin_)
                return true;
            y1 += (y2 - y1) / (x2 - x1) * (xmin_ - x1);
            x1 = xmin_;
        } else if (x1 > xmax_) {
            if (x2 >= xmax_)
                return true;
            y1 += (y2 - y1) / (x2 - x1) * (xmax_ - x1);
            x1 = xmax_;
        }
        if (x2 < xmin_) {
            y2 += (y2 - y1) / (x2 - x1) * (xmin_ - x2);
            x2 = xmin_;
        } else if (x2 > xmax_) {
            y2 += (y2 - y1) / (x2 - x1) * (xmax_ - x2);
            x2 = xmax_;
        }
        if (y1 < ymin_) {
            if (y2 <= ymin_)
                return true;
            x1 += (x2 - x1) / (y2 - y1) * (ymin_ - y1);
            y1 = ymin_;
        } else if (y1 > ymax_) {
            if (y2 >= ymax_)
                return true;
            x1 += (x2 - x1) / (y2 - y1) * (ymax_ - y1);
            y1 = ymax_;
        }
        if (y2 < ymin_) {
            x2 += (x2 - x1) / (y2 - y1) * (ymin_ - y2);
            y2 = ymin_;
        } else if (y2 > ymax_) {
            x2 += (x2 - x1) / (y2 - y1) * (ymax_ - y2);
            y2 = ymax_;
        }
        return false;
    }

    qreal xmin_, xmax_, ymin_, ymax_;
    QPointF shift_;
    int length_ = 0;
    int first_ = 0, place_ = 0;
    qsizetype at_ = 0;
};

void DrawDashedRuns(QPainter& painter, QPen pen, DashSteps& steps, const QPoint* piece, int size, const QRect& reach)
{
    steps.Restart();
    ForEachRun(piece, size, reach, [&](qsizetype from, qsizetype to) {
        pen.setDashOffset(steps.PlaceAt(piece, from) / 64.0);
        painter.setPen(pen);
        painter.drawPolyline(piece + from, int(to - from + 1));
    });
}

// Whether this program's line drawing steps dash patterns as DashSteps
// does: a few hundred dashed polylines running in and out of a small
// picture, drawn whole and by runs in bands, give the same pixels (checked
// once; otherwise dashed pieces are drawn whole in every band).
bool CheckDashSteps()
{
    const QSize size(64, 48);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> start(-40, 100), turn(-7, 7), length(2, 80);
    std::vector<QPolygon> pieces;
    for (int p = 0; p < 300; ++p) {
        QPolygon piece;
        int x = start(random), y = start(random);
        const bool longSteps = length(random) < 20;
        for (int i = length(random); i > 0; --i) {
            x += longSteps ? 9 * turn(random) : turn(random);
            y += longSteps ? 9 * turn(random) : turn(random);
            piece << QPoint(x, y);
        }
        pieces.push_back(piece);
    }
    for (const int style : {int(LineDash), int(LineDot), int(LineDashDot)}) {
        QPen pen(QColor(200, 120, 40), 1);
        ApplyLineStyleGdiplus(pen, style);
        QImage whole(size, QImage::Format_ARGB32_Premultiplied), banded = whole;
        whole.fill(Qt::transparent);
        banded.fill(Qt::transparent);
        {
            QPainter painter(&whole);
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setPen(pen);
            for (const QPolygon& piece : pieces)
                painter.drawPolyline(piece);
        }
        for (int band = 0; band < 3; ++band) {
            const int top = size.height() * band / 3, bottom = size.height() * (band + 1) / 3;
            QPainter painter(&banded);
            painter.setRenderHint(QPainter::Antialiasing, true);
            const QRect clip(0, top, size.width(), bottom - top);
            painter.setClipRect(clip);
            const QRect reach = clip.adjusted(-2, -2, 2, 2);
            DashSteps steps(pen, size, QPointF(0, 0));
            for (const QPolygon& piece : pieces)
                DrawDashedRuns(painter, pen, steps, piece.constData(), int(piece.size()), reach);
        }
        if (whole != banded)
            return false;
    }
    return true;
}

bool DashStepsHold()
{
    static const bool holds = CheckDashSteps();
    return holds;
}

} // namespace

bool DashedPiecesDrawnByRuns()
{
    return DashStepsHold();
}

namespace {

inline double Cross(double ax, double ay, double bx, double by)
{
    return ax * by - ay * bx;
}

inline bool Within(const QPoint& point, const QRect& picture)
{
    return point.x() >= picture.left() && point.x() <= picture.right() && point.y() >= picture.top() &&
           point.y() <= picture.bottom();
}

// A piece's chords appended to out. The sleeve from the anchor: the
// directions within kChordSleeve of every point so far form a cone, and a
// point farther than the last whose direction lies in it can end the chord.
void AppendChords(const QPoint* piece, int size, const QRect& picture, std::vector<QPoint>& out)
{
    if (size < 3) {
        out.insert(out.end(), piece, piece + size);
        return;
    }
    const size_t first = out.size();
    constexpr double sleeve = kChordSleeve, sleeve2 = sleeve * sleeve;
    QPoint anchor = piece[0], last;
    bool hasLast = false, open = true;
    // The cone's edges: left counter-clockwise of right.
    double lx = 0, ly = 0, rx = 0, ry = 0, lastDistance2 = 0;
    out.push_back(anchor);
    const auto endChord = [&] {
        out.push_back(last);
        anchor = last;
        hasLast = false;
        open = true;
    };
    for (int k = 1; k < size; ++k) {
        const QPoint point = piece[k];
        if (point == (hasLast ? last : anchor))
            continue;
        if (!Within(point, picture) || !Within(anchor, picture)) {
            if (hasLast)
                endChord();
            out.push_back(point);
            anchor = point;
            continue;
        }
        for (;;) {
            const double px = point.x() - anchor.x(), py = point.y() - anchor.y(), distance2 = px * px + py * py;
            if (hasLast && !(distance2 > lastDistance2 &&
                             (open || (Cross(rx, ry, px, py) >= 0 && Cross(px, py, lx, ly) >= 0)))) {
                endChord();
                continue;
            }
            // The cone narrowed to the directions within the sleeve of this
            // point: its own turned either way by asin(sleeve / distance)
            // (the edges' lengths do not matter, only their directions).
            if (distance2 > sleeve2) {
                const double c = std::sqrt(distance2 - sleeve2);
                const double plx = px * c - py * sleeve, ply = py * c + px * sleeve;
                const double prx = px * c + py * sleeve, pry = py * c - px * sleeve;
                if (open) {
                    lx = plx, ly = ply, rx = prx, ry = pry;
                    open = false;
                } else {
                    if (Cross(plx, ply, lx, ly) > 0)
                        lx = plx, ly = ply;
                    if (Cross(rx, ry, prx, pry) > 0)
                        rx = prx, ry = pry;
                }
            }
            last = point;
            hasLast = true;
            lastDistance2 = distance2;
            break;
        }
    }
    if (hasLast)
        out.push_back(last);
    // A piece on one pixel is drawn as it was given.
    if (out.size() - first < 2) {
        out.resize(first);
        out.insert(out.end(), piece, piece + size);
    }
}

} // namespace

void ChordsOf(std::vector<PixelSpan>& spans, const QRect& picture, std::vector<QPoint>& points)
{
    points.clear();
    // Each span's count of chords first, its place once they are all made.
    for (PixelSpan& span : spans) {
        const size_t before = points.size();
        AppendChords(span.points, span.count, picture, points);
        span.count = int(points.size() - before);
    }
    const QPoint* at = points.data();
    for (PixelSpan& span : spans) {
        span.points = at;
        at += span.count;
    }
}

void ChordsOf(std::vector<QPolygon>& pieces, const QRect& picture)
{
    std::vector<QPoint> chords;
    for (QPolygon& piece : pieces) {
        chords.clear();
        AppendChords(piece.constData(), int(piece.size()), picture, chords);
        if (chords.size() < size_t(piece.size()))
            piece = QPolygon(QList<QPoint>(chords.begin(), chords.end()));
    }
}

namespace {

// pen: in its line style already.
template <class Pieces>
void DrawEach(QPainter& painter, const QPen& pen, const Pieces& pieces, const QRect* reach)
{
    // Polylines fill nothing: the brush stays as it is.
    painter.setPen(pen);
    const bool runs = reach && pen.style() == Qt::SolidLine;
    // A dashed piece by its runs too, each from the pattern's place there,
    // where the painter draws as the line drawing's dash steps are known.
    std::optional<DashSteps> dashes;
    const QTransform& transform = painter.worldTransform();
    if (reach && !runs && pen.capStyle() == Qt::FlatCap && pen.widthF() <= 1 &&
        painter.testRenderHint(QPainter::Antialiasing) && transform.type() <= QTransform::TxTranslate &&
        transform.dx() == std::round(transform.dx()) && transform.dy() == std::round(transform.dy()) &&
        painter.device() && DashStepsHold()) {
        dashes.emplace(pen, QSize(painter.device()->width(), painter.device()->height()),
                       QPointF(transform.dx(), transform.dy()));
        if (!dashes->Usable())
            dashes.reset();
    }
    pieces([&](const QPoint* points, int count) {
        if (count < 2)
            return;
        if (runs) {
            DrawRuns(painter, points, count, *reach);
        } else if (dashes) {
            DrawDashedRuns(painter, pen, *dashes, points, count, *reach);
        } else {
            painter.drawPolyline(points, count);
        }
    });
}

} // namespace

const QPen& TrackPen(const QColor& color, int style)
{
    // A document's tracks come in a few colours and styles: each thread
    // keeps its pens, so that one track after another of the same kind sets
    // the same pen (nothing to compare or set up again).
    thread_local std::unordered_map<uint64_t, QPen> pens;
    const uint64_t key = uint64_t(color.rgba()) << 8 | uint64_t(uint8_t(style));
    const auto found = pens.find(key);
    if (found != pens.end())
        return found->second;
    if (pens.size() >= 256)
        pens.clear();
    QPen pen(color, 1);
    ApplyLineStyleGdiplus(pen, style);
    return pens.emplace(key, pen).first->second;
}

namespace {

// The pieces as DrawEach walks them.
auto EachPiece(const std::vector<QPolygon>& pieces)
{
    return [&pieces](const auto& draw) {
        for (const QPolygon& piece : pieces)
            draw(piece.constData(), int(piece.size()));
    };
}

auto EachPiece(const PixelSpan* pieces, size_t count)
{
    return [pieces, count](const auto& draw) {
        for (size_t k = 0; k < count; ++k)
            draw(pieces[k].points, pieces[k].count);
    };
}

} // namespace

void DrawPieces(QPainter& painter, QPen pen, int style, const std::vector<QPolygon>& pieces, const QRect* reach)
{
    if (pieces.empty() || style == 0)
        return;
    ApplyLineStyleGdiplus(pen, style);
    DrawEach(painter, pen, EachPiece(pieces), reach);
}

void DrawPieces(QPainter& painter, QPen pen, int style, const PixelSpan* pieces, size_t count, const QRect* reach)
{
    if (count == 0 || style == 0)
        return;
    ApplyLineStyleGdiplus(pen, style);
    DrawEach(painter, pen, EachPiece(pieces, count), reach);
}

void DrawPieces(QPainter& painter, const QColor& color, int style, const std::vector<QPolygon>& pieces,
                const QRect* reach)
{
    if (pieces.empty() || style == 0)
        return;
    DrawEach(painter, TrackPen(color, style), EachPiece(pieces), reach);
}

void DrawPieces(QPainter& painter, const QColor& color, int style, const PixelSpan* pieces, size_t count,
                const QRect* reach)
{
    if (count == 0 || style == 0)
        return;
    DrawEach(painter, TrackPen(color, style), EachPiece(pieces, count), reach);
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
