#pragma once
// The timeline chart of the eclipses and passes summaries: alternating
// one-hour UTC bands over the chart's span with a bar per eclipse or pass,
// the one in progress at the view's time in its own colour. One function
// draws both on any QPainter (screen rows, image tests, printed pages); the
// chart's geometry is TimelineMapping.h.

#include "model/astro/Geometry.h"
#include "ui/ColorRefs.h"
#include "views/tables/TimelineMapping.h"

#include <QColor>
#include <QPainter>
#include <QRect>

#include <vector>

struct TimelineStyle {
    QColor inProgress;
    QColor future;
    QColor bandA;
    QColor bandB;
    bool parity = false; // set for rows 0, 2, 4 ...
    bool frame = true;   // outline the cell in the button-face colour
};

void DrawTimeline(QPainter& painter, const TimelineMapping& mapping, const std::vector<TimelineBar>& bars,
                  TimelineKind kind, const TimelineStyle& style);
