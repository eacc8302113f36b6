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

TimelineMapping::TimelineMapping(double viewDate, int hours, const QRect& cell)
    : viewDate_(viewDate), hours_(std::max(hours, 1)), cell_(cell)
{
    // Julian days begin at noon, so counting the day's fraction in two-hour
    // steps from there lands on even UTC hours.
    const double steps = (viewDate - std::floor(viewDate)) * 12.0;
    bandOffsetHours_ = 2.0 * (std::ceil(steps) - steps) - 2.0;
}

int TimelineMapping::X(double julianDate) const
{
    const double span = hours_ / 24.0;
    return cell_.left() + RoundToInt((julianDate - viewDate_) / span * cell_.width());
}

int TimelineMapping::BandX(int l) const
{
    return cell_.left() + RoundToInt((l + bandOffsetHours_) / hours_ * cell_.width());
}

std::optional<TimelineSpan> TimelineBarSpan(const TimelineMapping& mapping, const TimelineBar& bar, TimelineKind kind)
{
    const int x1 = mapping.X(bar.start);
    int x2 = 0;
    if (kind == TimelineKind::Eclipses) {
        if (x1 >= mapping.Cell().left() + mapping.Cell().width())
            return std::nullopt;
        x2 = mapping.X(bar.end);
    } else {
        const double span = mapping.Hours() / 24.0;
        x2 = x1 + RoundToInt(mapping.Cell().width() * (bar.end - bar.start) / span);
    }
    if (x2 == x1)
        x2 = x1 + 1;
    return TimelineSpan{x1, x2};
}

void DrawTimeline(QPainter& painter, const TimelineMapping& mapping, const std::vector<TimelineBar>& bars,
                  TimelineKind kind, const TimelineStyle& style)
{
    const QRect& cell = mapping.Cell();
    painter.save();
    painter.setClipRect(cell, Qt::IntersectClip);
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

std::optional<size_t> HitTestTimeline(const TimelineMapping& mapping, const std::vector<TimelineBar>& bars, int x)
{
    for (size_t i = 0; i < bars.size(); ++i) {
        const int left = mapping.X(bars[i].start);
        const int right = mapping.X(bars[i].end);
        if (x >= left && x < right)
            return i;
    }
    return std::nullopt;
}
