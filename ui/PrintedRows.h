#pragma once
// Where the texts of a list go on printed pages: every column but the last
// in one piece at its x (the previous column's x, its widest text and the
// width of "MM"); the last column trimmed and wrapped at blanks (at
// characters when a word is wider than the room, at least one character a
// line, so the layout always ends), continued on the next lines and pages.
// Plain computation with the device's metrics passed in: any thread.

#include <QString>

#include <functional>
#include <vector>

struct PrintedCell {
    int x = 0;
    int y = 0; // the line's baseline from the top: one line height for the first
    QString text;
};
using PrintedCells = std::vector<PrintedCell>;

// rows: the cells of each row (all rows as many columns as the first).
// textWidth: a text's width in device units. No rows: no page.
std::vector<PrintedCells> LayoutPrintedRows(const std::vector<std::vector<QString>>& rows, int pageWidth,
                                           int pageHeight, int lineHeight,
                                           const std::function<int(const QString&)>& textWidth);
