/*
 * Holds text tables as sections of UTF-8 cells and turns them into printed pages or CSV. For
 * paper, a layout measures the columns in the painter's font and splits them into groups that fit
 * the page width; each section is then painted block by block, with a callback to start new pages.
 * For CSV, one template walks a section into either a string or a file that empties its buffer as
 * it grows. SetSize must come before headings and cells are set, and Commit must end a CSV file.
 */
#include "views/framework/tables/TextualTable.h"

#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "views/framework/tables/TextualServices.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>

#include <cerrno>
#include <cstdio>

namespace {

// A static string, because the getters return references that must outlive the call.
const std::string& EmptyText()
{
    static const std::string empty;
    return empty;
}

QString Qt8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// One section on the pages: each block of rows that fits once per column
// group, left group first; every page repeats the title and the group's
// headings. Returns false when the printer refused a new page.
bool PrintSection(const TextualTableSection& section, const TextualPrintLayout& layout, QPainter& painter,
                  const std::function<bool()>& newPage, bool& firstPage, int& pages)
{
    const uint32_t rows = section.GetRowCount();
    // A section without rows takes no page, not even for its title; fewer than two boundaries mean
    // there is no column group.
    if (rows == 0 || layout.boundaries.size() < 2)
        return true;
    const int line = layout.lineHeight;
    const int ascent = painter.fontMetrics().ascent();
    // The lowest top at which a row still fits: with a height of 1000 and lines of 20, a row may
    // start at 980 but not at 981.
    const int bottomLimit = layout.pageHeight - line;
    const size_t groups = layout.boundaries.size() - 1;
    const QString title = Qt8(section.GetTitle());
    auto draw = [&](int x, int y, const std::string& text) {
        if (!text.empty())
            painter.drawText(x, y + ascent, Qt8(text));
    };

    // With two groups, 50 rows and 40 rows to a page, four pages follow: rows 0 to 39 for the left
    // group, the same rows for the right group, then rows 40 to 49 for each.
    size_t group = 0;
    uint32_t row = 0;
    while (row < rows) {
        const uint32_t pageFirstRow = row;
        // The painter already stands on an open first page, so none is asked for there. The flag
        // is shared by the sections, so each later section starts on a new page.
        if (!firstPage && !newPage())
            return false;
        firstPage = false;
        ++pages;
        const uint32_t first = layout.boundaries[group];
        const uint32_t end = layout.boundaries[group + 1];
        // Taking off the offset of the group's first column brings every group back to the left
        // margin.
        auto xOf = [&](uint32_t column) {
            return layout.margin + layout.offsets[column] - layout.offsets[first];
        };
        int y = line;
        if (!title.isEmpty()) {
            painter.drawText(layout.margin, line + ascent, title);
            y = 3 * line;
        }
        for (uint32_t c = first; c < end; ++c)
            draw(xOf(c), y, section.GetHeading(c));
        y += line;
        for (;;) {
            for (uint32_t c = first; c < end; ++c)
                draw(xOf(c), y, section.GetCell(row, c));
            y += line;
            // Tested after a row is drawn, so even a page too short for one row moves on by one
            // and the loop ends.
            if (y > bottomLimit || row + 1 == rows) {
                if (group + 1 < groups) {
                    ++group;
                    row = pageFirstRow;
                } else {
                    group = 0;
                    ++row;
                }
                break;
            }
            ++row;
        }
    }
    return true;
}

} // namespace

// ---- Section -------------------------------------------------------------------

void TextualTableSection::SetSize(uint32_t rows, uint32_t columns)
{
    std::vector<std::string> cells(static_cast<size_t>(rows) * columns);
    // A cell's index depends on the column count, so kept cells are moved one by one: when 3
    // columns become 2, row 1 column 0 goes from index 3 to 2. Cells outside the new size are
    // dropped and new ones are empty.
    for (uint32_t r = 0; r < std::min(rows, rows_); ++r)
        for (uint32_t c = 0; c < std::min(columns, columns_); ++c)
            cells[static_cast<size_t>(r) * columns + c] = std::move(cells_[static_cast<size_t>(r) * columns_ + c]);
    cells_ = std::move(cells);
    headings_.resize(columns);
    rows_ = rows;
    columns_ = columns;
}

void TextualTableSection::SetHeading(uint32_t column, std::string_view text)
{
    if (column < columns_ && headings_.size() == columns_)
        headings_[column] = text;
}

// Writes out of range are ignored, and so is every write while the storage does not match rows
// times columns, which keeps the index inside cells_.
void TextualTableSection::SetCell(uint32_t row, uint32_t column, std::string_view text)
{
    if (row < rows_ && column < columns_ && cells_.size() == static_cast<size_t>(rows_) * columns_)
        cells_[static_cast<size_t>(row) * columns_ + column] = text;
}

const std::string& TextualTableSection::GetHeading(uint32_t column) const
{
    return column < headings_.size() ? headings_[column] : EmptyText();
}

const std::string& TextualTableSection::GetCell(uint32_t row, uint32_t column) const
{
    if (row >= rows_ || column >= columns_ || cells_.size() != static_cast<size_t>(rows_) * columns_)
        return EmptyText();
    return cells_[static_cast<size_t>(row) * columns_ + column];
}

int TextualTableSection::GetColumnTextWidth(const QFontMetrics& metrics, uint32_t column) const
{
    if (column >= columns_)
        return 0;
    // The heading counts like a cell, so a column of short values still has room for it.
    int width = metrics.horizontalAdvance(Qt8(GetHeading(column)));
    for (uint32_t r = 0; r < rows_; ++r)
        width = std::max(width, metrics.horizontalAdvance(Qt8(GetCell(r, column))));
    return width;
}

// ---- Printing ---------------------------------------------------------------------

TextualPrintLayout LayoutTextualTable(const TextualTable& table, const QFontMetrics& metrics, int pageWidth,
                                      int pageHeight)
{
    TextualPrintLayout layout;
    layout.pageWidth = pageWidth;
    layout.pageHeight = pageHeight;
    layout.margin = pageWidth / 20;
    layout.lineHeight = metrics.height();
    if (table.IsEmpty())
        return layout;
    const uint32_t n = table.Sections().front().GetColumnCount();
    const int gap = metrics.horizontalAdvance(QStringLiteral("MM"));
    layout.widths.assign(n, 0);
    for (uint32_t j = 0; j < n; ++j) {
        int widest = 0;
        // Sections with as many columns as the first share one set of widths, so their columns
        // line up; other sections do not affect it.
        for (const TextualTableSection& section : table.Sections())
            if (section.GetColumnCount() == n)
                widest = std::max(widest, section.GetColumnTextWidth(metrics, j));
        layout.widths[j] = widest + gap;
    }
    layout.offsets.assign(n + 1, 0);
    for (uint32_t k = 1; k <= n; ++k)
        layout.offsets[k] = layout.offsets[k - 1] + layout.widths[k - 1];

    const int usable = pageWidth - 2 * layout.margin;
    layout.boundaries.push_back(0);
    uint32_t start = 0;
    // With 100 usable and widths 60, 50, 120 and 30, the offsets are 0, 60, 110, 230 and 260.
    // Column 1 would end at 110, so a boundary goes before it; column 2 is too wide even alone and
    // gets its own group; the boundaries become 0, 1, 2, 3, 4.
    for (uint32_t i = 1; i <= n; ++i) {
        if (layout.offsets[i] - layout.offsets[start] <= usable)
            continue;
        if (i == start + 1) {
            // One column alone is too wide: it runs past the right edge.
            layout.boundaries.push_back(i);
            start = i;
        } else {
            layout.boundaries.push_back(i - 1);
            start = i - 1;
            --i; // examine i again against the new start
        }
    }
    if (layout.boundaries.back() != n)
        layout.boundaries.push_back(n);
    return layout;
}

int PaintTextualTable(const TextualTable& table, QPainter& painter, const QSize& pageSize,
                      const std::function<bool()>& newPage)
{
    if (table.IsEmpty())
        return 0;
    const TextualPrintLayout layout =
        LayoutTextualTable(table, painter.fontMetrics(), pageSize.width(), pageSize.height());
    bool firstPage = true;
    int pages = 0;
    // A refused page ends the whole table, not just its section, and is not counted in the result.
    for (const TextualTableSection& section : table.Sections())
        if (!PrintSection(section, layout, painter, newPage, firstPage, pages))
            break;
    return pages;
}

bool PrintPages(QPrinter& printer, const PrintPagesFunction& paint)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        const QString name = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName()
                                                                            : printer.printerName();
        CurrentTextualServices().ReportWarning(
            QString::fromStdString(FormatStringId(IDS_TEXTUAL_PRINT_FAILED, name.toUtf8().constData())));
        return false;
    }
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    paint(painter, page.size(), [&] { return printer.newPage(); });
    painter.end();
    return true;
}

bool PrintTextualTable(const TextualTable& table, QPrinter& printer)
{
    return PrintPages(printer, [&](QPainter& painter, const QSize& pageSize, const std::function<bool()>& newPage) {
        PaintTextualTable(table, painter, pageSize, newPage);
    });
}

// ---- CSV ---------------------------------------------------------------------------

namespace {

// A section's start and rows into a CSV text or file.
template <typename Csv>
void WriteSectionCsv(Csv& csv, const TextualTableSection& section)
{
    const uint32_t columns = section.GetColumnCount();
    std::vector<std::string> headings;
    headings.reserve(columns);
    for (uint32_t c = 0; c < columns; ++c)
        headings.push_back(section.GetHeading(c));
    // This overload writes only the title and headings. The rows below go through the writer's own
    // EndLine, which for a file is where a full buffer is flushed.
    csv.Section(section.GetTitle(), headings);
    for (uint32_t r = 0; r < section.GetRowCount(); ++r) {
        for (uint32_t c = 0; c < columns; ++c)
            csv.Field(section.GetCell(r, c));
        csv.EndLine();
    }
}

} // namespace

void TextualCsvText::Field(std::string_view text)
{
    // The flag, not the text written so far, decides on the comma, so an empty first field still
    // counts: an empty field followed by x gives ,x.
    if (lineStarted_)
        text_ += ',';
    lineStarted_ = true;
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        text_ += text;
    else
        text_ += CsvField(text);
}

void TextualCsvText::EndLine()
{
    text_ += "\r\n";
    lineStarted_ = false;
}

void TextualCsvText::Section(std::string_view title, const std::vector<std::string>& headings)
{
    if (!title.empty()) {
        Field(title);
        EndLine();
        EndLine();
    }
    for (const std::string& heading : headings)
        Field(heading);
    EndLine();
}

void TextualCsvText::Section(const TextualTableSection& section)
{
    WriteSectionCsv(*this, section);
}

std::string TextualTableCsv(const TextualTable& table)
{
    TextualCsvText csv;
    for (const TextualTableSection& section : table.Sections())
        csv.Section(section);
    // Text gives a reference to the writer's buffer; moving from it hands the string over without
    // a copy.
    return std::move(csv.Text());
}

// Folds errno values into a few cause codes for the save warning, which also gets the raw number;
// an unlisted error gives 1.
unsigned TextualFileErrorCause(int error)
{
    switch (error) {
    case 0: return 0;
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3; // bad path
    case EMFILE:
    case ENFILE: return 4; // too many open files
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return 5; // access denied
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 13; // disk full
    case EIO: return 10;   // hard I/O error
    default: return 1;     // generic
    }
}

namespace {

constexpr size_t kCsvFlushBytes = 1 << 20;

} // namespace

TextualCsvFile::TextualCsvFile(const QString& path) : path_(path), file_(QFile::encodeName(path).toStdString()) {}

TextualCsvFile::~TextualCsvFile() = default;

void TextualCsvFile::EndLine()
{
    csv_.EndLine();
    // Checked only at the end of a line, so the buffer can pass 1,048,576 bytes by part of a line.
    if (csv_.Text().size() >= kCsvFlushBytes)
        Flush();
}

void TextualCsvFile::Section(std::string_view title, const std::vector<std::string>& headings)
{
    csv_.Section(title, headings);
    Flush();
}

void TextualCsvFile::Section(const TextualTableSection& section)
{
    WriteSectionCsv(*this, section);
}

void TextualCsvFile::Flush()
{
    // Only the text is cleared: csv_ keeps its own note of whether a line has started, so a flush
    // does not disturb the commas.
    std::string& text = csv_.Text();
    file_.Write(text);
    text.clear();
}

bool TextualCsvFile::Commit()
{
    // The rest of the buffer has to be written before the file is committed; the error is read
    // once, after both.
    Flush();
    file_.Commit();
    const int error = file_.Error();
    if (error == 0)
        return true;
    CurrentTextualServices().ReportWarning(QString::fromStdString(FormatStringId(
        IDS_TEXTUAL_SAVE_FAILED, QFile::encodeName(path_).constData(), TextualFileErrorCause(error),
        static_cast<unsigned>(error))));
    return false;
}

bool SaveTextualTableCsv(const TextualTable& table, const QString& path)
{
    TextualCsvFile file(path);
    for (const TextualTableSection& section : table.Sections())
        file.Section(section);
    return file.Commit();
}
