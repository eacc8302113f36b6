#pragma once
// The printed page of a timeline summary (eclipses summary, passes summary):
// a header line with every column's title as " %s ", a blank line, then one
// line per row: its text cells as " %s " and its timeline chart from the end
// of the text columns to two margins from the page's right edge. Rows that
// do not fit start a new page with its own header and blank line; the band
// parity alternates from row to row across pages, starting clear.
//
// How to use it (on the print job's thread, from copies only):
//  1. Fill a TimelinePrintTable: one TimelinePrintColumn per text column in
//     the order printed (its title and the texts that set its width, see
//     TimelinePrintColumn), the chart column's title, the bar kind, the
//     colours (the defaults are the eclipses summary's; the passes summary
//     sets bandA to the button-face colour), and one TimelinePrintRow per
//     row in print order (one text per text column, the chart's bars, its
//     view date and hours).
//  2. PrintTimelineTable(table, printer) prints it as one document (a
//     table view calls it from its ViewBaseTextual::PrintSnapshot, which the
//     print command runs on the job thread). PaintTimelineTable paints the
//     same pages on any painter (a QImage per page in tests);
//     LayoutTimelineTable gives the positions it uses.

#include "views/tables/Timeline.h"

#include <QColor>
#include <QRect>
#include <QString>

#include <functional>
#include <vector>

class QFontMetrics;
class QPainter;
class QPrinter;

struct TimelinePrintColumn {
    QString title;
    // The column is as wide as the widest of these texts followed by "MM"
    // (and of " title " when measureTitle is set), at most a quarter of the
    // page; a quarter of the page when nothing is measured.
    std::vector<QString> measured;
    bool measureTitle = false;
};

struct TimelinePrintRow {
    std::vector<QString> cells; // one per text column
    std::vector<TimelineBar> bars;
    double viewDate = 0.0;
    int hours = 24;
};

struct TimelinePrintTable {
    std::vector<TimelinePrintColumn> textColumns;
    QString chartTitle;
    TimelineKind kind = TimelineKind::Eclipses;
    QColor inProgress = ColorFromRef(0x00FF00);
    QColor future = ColorFromRef(0x7FFFFF);
    QColor bandA = ColorFromRef(0xDFDFDF);
    QColor bandB = ColorFromRef(0xFFFFFF);
    std::vector<TimelinePrintRow> rows;
};

// Where things go on a page, in device pixels.
struct TimelinePrintLayout {
    int margin = 0;      // a twentieth of the page width
    int right = 0;       // page width - 2 margins: the printed area's right edge
    int lineHeight = 1;
    std::vector<int> columnLeft; // text columns, then the chart
    std::vector<int> columnRight;
    // The chart's cell on a line with the given top.
    QRect ChartCell(int top) const;
};

TimelinePrintLayout LayoutTimelineTable(const TimelinePrintTable& table, const QFontMetrics& metrics,
                                        const QSize& pageSize);

// The line each row is printed on, and the page: the header takes line 0
// of every page, line 1 stays empty and rows follow from line 2; a row
// whose line would end below the page goes to a new one.
struct TimelinePrintPlace {
    int page = 0;
    int line = 0;
};
std::vector<TimelinePrintPlace> PlaceTimelineRows(size_t rows, const TimelinePrintLayout& layout, int pageHeight);

// One text in a cell: " text " left-aligned in black on white, with "..."
// right-aligned at the cell's end when it does not fit.
void DrawTimelinePrintText(QPainter& painter, const QRect& cell, const QString& text);
// One row on the line with the given top; parity as TimelineStyle's.
void DrawTimelinePrintRow(QPainter& painter, const TimelinePrintTable& table, const TimelinePrintLayout& layout,
                          const TimelinePrintRow& row, int top, bool parity);

// Paints the pages on a painter active on its first page, with the
// painter's font; newPage is called between pages and ends the printing
// when it answers false. pageSize is the printable area in device pixels.
// Returns the number of pages painted (one, with its header, for no rows).
int PaintTimelineTable(const TimelinePrintTable& table, QPainter& painter, const QSize& pageSize,
                       const std::function<bool()>& newPage);

// A document of its own on the printer, in the printer's default font.
// False, with a warning naming the printer, when the painter cannot start.
bool PrintTimelineTable(const TimelinePrintTable& table, QPrinter& printer);
