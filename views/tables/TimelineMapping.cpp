/*
 * Turns Julian dates and hour-band numbers into pixel columns of a chart cell. The constructor
 * fixes the hours and the band offset that X and BandX scale by. TimelineBarSpan and
 * HitTestTimeline both go through X, the first for the extent to draw, the second for the bar
 * under a pixel.
 */
#include "views/tables/TimelineMapping.h"

#include "model/core/Numbers.h"

#include <algorithm>
#include <cmath>

int ClampSummaryHours(int hours)
{
    return std::clamp(hours, 1, kMaximumSummaryHours);
}

TimelineMapping::TimelineMapping(double viewDate, int hours, const TimelineCell& cell)
    : viewDate_(viewDate), hours_(std::max(hours, 1)), cell_(cell)
{
    // Julian days begin at noon, so counting the day's fraction in two-hour
    // steps from there lands on even UTC hours.
    const double steps = (viewDate - std::floor(viewDate)) * 12.0;
    // A view date at 19:12 UTC has the fraction 0.3, which is 3.6 steps: the offset is 2 * 0.4 - 2
    // = -1.2 hours, so band 0 starts at 18:00.
    bandOffsetHours_ = 2.0 * (std::ceil(steps) - steps) - 2.0;
}

int TimelineMapping::X(double julianDate) const
{
    const double span = hours_ / 24.0;
    return cell_.left + RoundToInt((julianDate - viewDate_) / span * cell_.width);
}

int TimelineMapping::BandX(int l) const
{
    return cell_.left + RoundToInt((l + bandOffsetHours_) / hours_ * cell_.width);
}

std::optional<TimelineSpan> TimelineBarSpan(const TimelineMapping& mapping, const TimelineBar& bar, TimelineKind kind)
{
    const int x1 = mapping.X(bar.start);
    int x2 = 0;
    if (kind == TimelineKind::Eclipses) {
        if (x1 >= mapping.Cell().left + mapping.Cell().width)
            return std::nullopt;
        x2 = mapping.X(bar.end);
    } else {
        const double span = mapping.Hours() / 24.0;
        // Rounding the length by itself keeps a pass equally wide wherever it starts: from 10.4 to
        // 12.6 it takes 2 pixels, where mapping both ends would give 3.
        x2 = x1 + RoundToInt(mapping.Cell().width * (bar.end - bar.start) / span);
    }
    // A bar shorter than a pixel still shows as one column.
    if (x2 == x1)
        x2 = x1 + 1;
    return TimelineSpan{x1, x2};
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
