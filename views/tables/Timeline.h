#pragma once
// The timeline chart of the eclipses and passes summaries: alternating
// one-hour UTC bands over the chart's span with a bar per eclipse or pass,
// the one in progress at the view's time in its own colour. One function
// draws both on any QPainter (screen rows, image tests, printed pages).

#include "model/astro/Geometry.h"
#include "ui/ColorRefs.h"

#include <QColor>
#include <QPainter>
#include <QRect>

#include <optional>
#include <vector>

// One bar: entry and exit (eclipse) or AOS and LOS (pass), Julian dates.
struct TimelineBar {
    double start = 0.0;
    double end = 0.0;
};

// Eclipse bars map both ends and end the loop at the first bar that starts
// right of the chart; pass bars map the start and add the rounded width, and
// every pass is looked at.
enum class TimelineKind { Eclipses, Passes };

struct TimelineStyle {
    QColor inProgress;
    QColor future;
    QColor bandA;
    QColor bandB;
    bool parity = false; // set for rows 0, 2, 4 ...
    bool frame = true;   // outline the cell in the button-face colour
};

// A time's pixel column on a chart of `hours` hours starting at viewDate,
// spread over the cell's width (halves rounded away from zero).
class TimelineMapping {
public:
    TimelineMapping(double viewDate, int hours, const QRect& cell);
    int X(double julianDate) const;
    // Left edge of hour band l (l = 0 is the band holding viewDate - 2 h to
    // viewDate - 1 h, aligned to whole UTC hours; even l starts at an even hour).
    int BandX(int l) const;
    int Hours() const { return hours_; }
    const QRect& Cell() const { return cell_; }
    double ViewDate() const { return viewDate_; }

private:
    double viewDate_;
    int hours_;
    QRect cell_;
    double bandOffsetHours_;
};

// The horizontal extent [left, right) of bar i as drawn, before clipping;
// empty when the loop ends before it (eclipses only).
struct TimelineSpan {
    int left = 0;
    int right = 0;
};
std::optional<TimelineSpan> TimelineBarSpan(const TimelineMapping& mapping, const TimelineBar& bar, TimelineKind kind);

void DrawTimeline(QPainter& painter, const TimelineMapping& mapping, const std::vector<TimelineBar>& bars,
                  TimelineKind kind, const TimelineStyle& style);

// The bar under x on the chart, for tooltips: eclipses from x(entry) to
// x(exit), passes from x(AOS) to x(LOS), unwidened and unclipped; the first
// one holding x.
std::optional<size_t> HitTestTimeline(const TimelineMapping& mapping, const std::vector<TimelineBar>& bars, int x);

