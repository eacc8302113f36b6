#pragma once
// The timeline chart's geometry without Qt: bars, the time-to-pixel mapping
// of a chart cell, the span a bar takes and the bar under a pixel. The
// chart's drawing (Timeline.h) and the passes summary's worker, which thins
// the pass bars to the chart's pixels, share it.
// Any thread: a mapping is a value.

#include <cstddef>
#include <optional>
#include <vector>

// The span of the summaries' charts in hours (TIME_NUM_HOURS).
inline constexpr int kDefaultSummaryHours = 24;
inline constexpr int kMaximumSummaryHours = 255;
// 1-255: 0 would divide by zero in the chart's mapping, a negative span
// draws nothing and a huge one searches years at every tick.
int ClampSummaryHours(int hours);

// One bar: entry and exit (eclipse) or AOS and LOS (pass), Julian dates.
struct TimelineBar {
    double start = 0.0;
    double end = 0.0;
};

// Eclipse bars map both ends and end the loop at the first bar that starts
// right of the chart; pass bars map the start and add the rounded width, and
// every pass is looked at.
enum class TimelineKind { Eclipses, Passes };

// The chart's cell in pixels.
struct TimelineCell {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

// A time's pixel column on a chart of `hours` hours starting at viewDate,
// spread over the cell's width (halves rounded away from zero).
class TimelineMapping {
public:
    TimelineMapping(double viewDate, int hours, const TimelineCell& cell);
    // From any rectangle with left(), top(), width() and height() (a QRect).
    template <class Rect>
        requires requires(const Rect& r) { r.left() + r.top() + r.width() + r.height(); }
    TimelineMapping(double viewDate, int hours, const Rect& cell)
        : TimelineMapping(viewDate, hours, TimelineCell{cell.left(), cell.top(), cell.width(), cell.height()})
    {
    }
    int X(double julianDate) const;
    // Left edge of hour band l (l = 0 is the band holding viewDate - 2 h to
    // viewDate - 1 h, aligned to whole UTC hours; even l starts at an even hour).
    int BandX(int l) const;
    int Hours() const { return hours_; }
    const TimelineCell& Cell() const { return cell_; }
    double ViewDate() const { return viewDate_; }

private:
    double viewDate_;
    int hours_;
    TimelineCell cell_;
    double bandOffsetHours_;
};

// The horizontal extent [left, right) of bar i as drawn, before clipping;
// empty when the loop ends before it (eclipses only).
struct TimelineSpan {
    int left = 0;
    int right = 0;
};
std::optional<TimelineSpan> TimelineBarSpan(const TimelineMapping& mapping, const TimelineBar& bar, TimelineKind kind);

// The bar under x on the chart, for tooltips: eclipses from x(entry) to
// x(exit), passes from x(AOS) to x(LOS), unwidened and unclipped; the first
// one holding x.
std::optional<size_t> HitTestTimeline(const TimelineMapping& mapping, const std::vector<TimelineBar>& bars, int x);
