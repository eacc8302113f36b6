#include "ui/PrintedRows.h"

#include <algorithm>

namespace {

// The head of text that the room takes: cut before the last blank of the
// longest fitting head, or at its last character when it holds no blank.
int CutOf(const QString& text, int room, const std::function<int(const QString&)>& textWidth)
{
    // Widths grow with the head, so the longest fitting head is found by halving.
    int low = 0;
    int high = static_cast<int>(text.size());
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (textWidth(text.left(middle)) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    if (low >= text.size())
        return low;
    const int fit = std::max(low, 1);
    // A blank right after the fitting head ends a word that fits whole.
    if (low > 0 && text.at(low) == QLatin1Char(' '))
        return low;
    const int blank = static_cast<int>(text.left(fit).lastIndexOf(QLatin1Char(' ')));
    return blank > 0 ? blank : fit;
}

} // namespace

std::vector<PrintedCells> LayoutPrintedRows(const std::vector<std::vector<QString>>& rows, int pageWidth,
                                           int pageHeight, int lineHeight,
                                           const std::function<int(const QString&)>& textWidth)
{
    std::vector<PrintedCells> pages;
    if (rows.empty() || rows.front().empty())
        return pages;
    lineHeight = std::max(1, lineHeight);
    const size_t columns = rows.front().size();
    const size_t last = columns - 1;
    std::vector<int> x(columns, 0);
    const int gap = textWidth(QStringLiteral("MM"));
    for (size_t column = 0; column < last; ++column) {
        int widest = 0;
        for (const auto& row : rows)
            if (column < row.size())
                widest = std::max(widest, textWidth(row[column]));
        x[column + 1] = x[column] + widest + gap;
    }
    int y = 0;
    bool pageOpen = false;
    const auto advance = [&] {
        y += lineHeight;
        if (y > pageHeight)
            pageOpen = false;
    };
    for (const auto& row : rows) {
        if (!pageOpen) {
            pages.emplace_back();
            pageOpen = true;
            y = lineHeight;
        }
        for (size_t column = 0; column < last && column < row.size(); ++column)
            pages.back().push_back({x[column], y, row[column]});
        QString rest = last < row.size() ? row[last].trimmed() : QString();
        if (x[last] < pageWidth) {
            const int room = pageWidth - x[last];
            while (!rest.isEmpty()) {
                const int cut = CutOf(rest, room, textWidth);
                pages.back().push_back({x[last], y, rest.left(cut)});
                rest = rest.mid(cut).trimmed();
                if (rest.isEmpty())
                    break;
                // A wrapped value continues on the next line, on a new page when needed.
                y += lineHeight;
                if (y > pageHeight) {
                    pages.emplace_back();
                    y = lineHeight;
                }
            }
        }
        advance();
    }
    return pages;
}
