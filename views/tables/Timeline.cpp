/*
 * Paints one chart cell from back to front: the hour bands, the bars, then the optional outline.
 * DrawTimeline takes pixel columns from the TimelineMapping, turns them into half-open intervals
 * and clips them to the cell before filling. Bars already begun at the view date gather in one
 * interval that later bars are kept off, so the bars have to come in order of their start.
 */
#include "views/tables/Timeline.h"

#include "model/core/Numbers.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace {

// Half-open pixel interval [left, right).
struct Interval {
    int left = 0;
    int right = 0;
    bool Empty() const { return right <= left; }
};

Interval Clip(Interval a, const QRect& cell)
{
    return {std::max(a.left, cell.left()), std::min(a.right, cell.left() + cell.width())};
}

// The part of a outside r when that part is one interval; a itself when r
// only cuts out a middle piece (so the remainder would be two pieces).
Interval Subtract(Interval a, Interval r)
{
    if (r.Empty() || r.right <= a.left || r.left >= a.right)
        return a;
    if (r.left <= a.left && r.right >= a.right)
        return {};
    if (r.left <= a.left)
        return {r.right, a.right};
    if (r.right >= a.right)
        return {a.left, r.left};
    return a;
}

// The hull of both, any gap between them included. An empty interval is left out because its
// default 0 would stretch the result to pixel 0.
Interval Union(Interval a, Interval b)
{
    if (a.Empty())
        return b;
    if (b.Empty())
        return a;
    return {std::min(a.left, b.left), std::max(a.right, b.right)};
}

void Fill(QPainter& painter, const QRect& cell, Interval x, const QColor& color)
{
    if (!x.Empty())
        painter.fillRect(QRect(x.left, cell.top(), x.right - x.left, cell.height()), color);
}

} // namespace

void DrawTimeline(QPainter& painter, const TimelineMapping& mapping, const std::vector<TimelineBar>& bars,
                  TimelineKind kind, const TimelineStyle& style)
{
    const TimelineCell& c = mapping.Cell();
    const QRect cell(c.left, c.top, c.width, c.height);
    painter.save();
    painter.setClipRect(cell, Qt::IntersectClip);
    // Band 0 starts up to two hours before the view date, so two bands more than the chart's hours
    // are needed to reach the right edge: 24 hours take l = 0 to 25.
    for (int l = 0; l <= mapping.Hours() + 1; ++l) {
        const bool odd = (l % 2) != 0;
        const QColor& color = (style.parity == odd) ? style.bandA : style.bandB;
        Fill(painter, cell, Clip({mapping.BandX(l), mapping.BandX(l + 1)}, cell), color);
    }
    Interval inProgress;
    for (const TimelineBar& bar : bars) {
        const std::optional<TimelineSpan> span = TimelineBarSpan(mapping, bar, kind);
        if (!span)
            break;
        const Interval drawn = Clip({span->left, span->right}, cell);
        if (mapping.ViewDate() > bar.start) {
            Fill(painter, cell, drawn, style.inProgress);
            inProgress = Union(inProgress, drawn);
        } else {
            // With 10 to 20 in progress, a bar from 15 to 30 is filled from 20 to 30.
            Fill(painter, cell, Subtract(drawn, inProgress), style.future);
        }
    }
    if (style.frame) {
        painter.setPen(QPen(QApplication::palette().color(QPalette::Button), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
    painter.restore();
}
