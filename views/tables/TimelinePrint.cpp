/*
 * Lays out and paints a table of text columns with a timeline chart at the end of each row, over
 * as many pages as the rows need. PaintTimelineTable first measures the columns with the painter's
 * own font, then assigns each row a page and a line, and only then draws. Measuring and drawing
 * must use the same font, since the column widths and line height come from it. The chart itself
 * is left to DrawTimeline, and PrintTimelineTable runs the same painting on a printer.
 */
#include "views/tables/TimelinePrint.h"

#include "views/framework/tables/TextualTable.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace {

constexpr int kHeaderLines = 2; // the header and the blank line under it

QString Padded(const QString& text)
{
    return QLatin1Char(' ') + text + QLatin1Char(' ');
}

// Takes the widest measured text plus the gap, capped at a quarter of the page. On a page 2000
// wide with a gap of 30, a text of 200 gives 230 and one of 600 gives 500.
int ColumnWidth(const TimelinePrintColumn& column, const QFontMetrics& metrics, int pageWidth)
{
    const int quarter = pageWidth / 4;
    const int gap = metrics.horizontalAdvance(QStringLiteral("MM"));
    int width = column.measureTitle ? metrics.horizontalAdvance(Padded(column.title)) : 0;
    for (const QString& text : column.measured)
        width = std::max(width, metrics.horizontalAdvance(text) + gap);
    if (!column.measureTitle && column.measured.empty())
        return quarter;
    return std::min(width, quarter);
}

void PaintHeader(QPainter& painter, const TimelinePrintTable& table, const TimelinePrintLayout& layout)
{
    // The layout has one column more than the table's text columns; that last one is the chart and
    // takes the chart's title.
    const int columns = static_cast<int>(layout.columnLeft.size());
    for (int c = 0; c < columns; ++c) {
        const QString& title = c < static_cast<int>(table.textColumns.size()) ? table.textColumns[c].title
                                                                                : table.chartTitle;
        const QRect cell(layout.columnLeft[c], 0, layout.columnRight[c] - layout.columnLeft[c], layout.lineHeight);
        DrawTimelinePrintText(painter, cell, title);
    }
}

} // namespace

QRect TimelinePrintLayout::ChartCell(int top) const
{
    // An empty layout falls back to the margin. The width is held at 0 when the text columns
    // already reach past the right edge, and DrawTimelinePrintRow then draws no chart.
    const int left = columnLeft.empty() ? margin : columnLeft.back();
    return QRect(left, top, std::max(right - left, 0), lineHeight);
}

TimelinePrintLayout LayoutTimelineTable(const TimelinePrintTable& table, const QFontMetrics& metrics,
                                        const QSize& pageSize)
{
    TimelinePrintLayout layout;
    const int width = pageSize.width();
    layout.margin = width / 20;
    layout.right = width - 2 * layout.margin;
    // At least 1, so that rows advance down the page whatever the font reports.
    layout.lineHeight = std::max(metrics.height(), 1);
    int x = layout.margin;
    // Each column starts where the one before it ends, so the columns have no gap of their own;
    // the space between texts comes from the measured widths.
    for (const TimelinePrintColumn& column : table.textColumns) {
        layout.columnLeft.push_back(x);
        x += ColumnWidth(column, metrics, width);
        layout.columnRight.push_back(x);
    }
    layout.columnLeft.push_back(x);
    // Text columns may run past the printed area: on a page 2000 wide the right edge is 1800, but
    // four columns of 500 starting at 100 end at 2100. The chart column then has no width instead
    // of a negative one.
    layout.columnRight.push_back(std::max(layout.right, x));
    return layout;
}

std::vector<TimelinePrintPlace> PlaceTimelineRows(size_t rows, const TimelinePrintLayout& layout, int pageHeight)
{
    std::vector<TimelinePrintPlace> places;
    places.reserve(rows);
    TimelinePrintPlace place{0, kHeaderLines};
    for (size_t i = 0; i < rows; ++i) {
        // The first row of a page stays on it even when the page is shorter
        // than the header and one row: a new page would not hold it either.
        const bool firstOnPage = place.line == kHeaderLines;
        if (!firstOnPage && (place.line + 1) * layout.lineHeight > pageHeight) {
            ++place.page;
            place.line = kHeaderLines;
        }
        places.push_back(place);
        ++place.line;
    }
    return places;
}

void DrawTimelinePrintText(QPainter& painter, const QRect& cell, const QString& text)
{
    if (cell.width() <= 0)
        return;
    painter.save();
    painter.fillRect(cell, Qt::white);
    painter.setPen(Qt::black);
    painter.setClipRect(cell, Qt::IntersectClip);
    const QString padded = Padded(text);
    const QFontMetrics metrics = painter.fontMetrics();
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
    if (metrics.horizontalAdvance(padded) <= cell.width()) {
        painter.drawText(cell, flags, padded);
    } else {
        const QString dots = QStringLiteral("...");
        const int dotsWidth = metrics.horizontalAdvance(dots);
        QRect textCell = cell;
        // The text gives up the width of the dots. In a cell narrower than the dots nothing is
        // left for it, and the outer clip cuts the dots to the cell.
        textCell.setWidth(std::max(cell.width() - dotsWidth, 0));
        painter.save();
        painter.setClipRect(textCell, Qt::IntersectClip);
        painter.drawText(textCell, flags, padded);
        painter.restore();
        painter.fillRect(QRect(cell.right() + 1 - dotsWidth, cell.top(), dotsWidth, cell.height()), Qt::white);
        painter.drawText(cell, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, dots);
    }
    painter.restore();
}

void DrawTimelinePrintRow(QPainter& painter, const TimelinePrintTable& table, const TimelinePrintLayout& layout,
                          const TimelinePrintRow& row, int top, bool parity)
{
    // The last layout column is the chart's, hence the - 1. The layout must hold at least that
    // column, which LayoutTimelineTable adds even for a table without text columns; an empty one
    // would wrap the unsigned size.
    const size_t textColumns = std::min(table.textColumns.size(), layout.columnLeft.size() - 1);
    for (size_t c = 0; c < textColumns; ++c) {
        const QRect cell(layout.columnLeft[c], top, layout.columnRight[c] - layout.columnLeft[c], layout.lineHeight);
        // A row with fewer texts than columns gets blank cells.
        DrawTimelinePrintText(painter, cell, c < row.cells.size() ? row.cells[c] : QString());
    }
    const QRect chart = layout.ChartCell(top);
    if (chart.width() <= 0)
        return;
    TimelineStyle style;
    style.inProgress = table.inProgress;
    style.future = table.future;
    style.bandA = table.bandA;
    style.bandB = table.bandB;
    style.parity = parity;
    style.frame = false;
    DrawTimeline(painter, TimelineMapping(row.viewDate, row.hours, chart), row.bars, table.kind, style);
}

int PaintTimelineTable(const TimelinePrintTable& table, QPainter& painter, const QSize& pageSize,
                       const std::function<bool()>& newPage)
{
    const TimelinePrintLayout layout = LayoutTimelineTable(table, painter.fontMetrics(), pageSize);
    const std::vector<TimelinePrintPlace> places = PlaceTimelineRows(table.rows.size(), layout, pageSize.height());
    int page = 0;
    PaintHeader(painter, table, layout);
    for (size_t i = 0; i < table.rows.size(); ++i) {
        if (places[i].page != page) {
            // Places advance by at most one page between rows, so a single call is enough. When it
            // answers false, page still counts the last page painted, which makes the returned
            // number right.
            if (!newPage())
                return page + 1;
            page = places[i].page;
            PaintHeader(painter, table, layout);
        }
        // The first printed row has the parity flag clear.
        DrawTimelinePrintRow(painter, table, layout, table.rows[i], places[i].line * layout.lineHeight, i % 2 == 1);
    }
    return page + 1;
}

bool PrintTimelineTable(const TimelinePrintTable& table, QPrinter& printer)
{
    // The page count is dropped; the result is the one PrintPages gives.
    return PrintPages(printer, [&](QPainter& painter, const QSize& pageSize, const std::function<bool()>& newPage) {
        PaintTimelineTable(table, painter, pageSize, newPage);
    });
}
