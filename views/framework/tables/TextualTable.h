#pragma once
// The printable table every table view prints and exports: a sequence of
// sections, each a title, one heading per column and rows of cells, with
// texts kept as UTF-8. PrintTextualTable lays the columns out once for the
// whole table and prints each block of rows that fits on a page once per
// group of columns that fits across it; SaveTextualTableCsv writes one CSV
// file. Built and used by one thread at a time (the views' print and save
// threads); the table shares nothing.

#include "model/core/AtomicFile.h"
#include "model/core/Formatting.h"

#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QFontMetrics;
class QPainter;
class QPrinter;

class TextualTableSection {
public:
    // Empty title and no rows, columns, headings or cells.
    TextualTableSection() = default;

    // Stores both counts; headings and cells keep what fits, new ones are
    // empty.
    void SetSize(uint32_t rows, uint32_t columns);
    void SetTitle(std::string_view text) { title_ = text; }
    // Out-of-range columns and rows are ignored.
    void SetHeading(uint32_t column, std::string_view text);
    void SetCell(uint32_t row, uint32_t column, std::string_view text);

    const std::string& GetTitle() const { return title_; }
    // Empty when out of range.
    const std::string& GetHeading(uint32_t column) const;
    const std::string& GetCell(uint32_t row, uint32_t column) const;
    uint32_t GetRowCount() const { return rows_; }
    uint32_t GetColumnCount() const { return columns_; }
    // The widest of the column's heading and cells, in the metrics' pixels.
    int GetColumnTextWidth(const QFontMetrics& metrics, uint32_t column) const;

private:
    std::string title_;
    std::vector<std::string> headings_;
    std::vector<std::string> cells_;
    uint32_t rows_ = 0;
    uint32_t columns_ = 0;
};

class TextualTable {
public:
    // Copies the section, so one section object can be refilled and
    // appended once per block.
    void AppendSection(const TextualTableSection& section) { sections_.push_back(section); }
    const std::vector<TextualTableSection>& Sections() const { return sections_; }
    bool IsEmpty() const { return sections_.empty(); }

private:
    std::vector<TextualTableSection> sections_;
};

// Where the columns go on a page: column j starts at offsets[j] from the
// start of its group; groups run from boundaries[k] to boundaries[k + 1].
struct TextualPrintLayout {
    int pageWidth = 0;
    int pageHeight = 0;
    int margin = 0;
    int lineHeight = 0;
    std::vector<int> widths;
    std::vector<int> offsets;          // column count + 1 entries
    std::vector<uint32_t> boundaries;  // 0, ..., column count
};

// The layout of the table on pages of the given size with the font of the
// metrics: margin a twentieth of the width, columns as wide as their widest
// text in any section of the first section's column count plus the width of
// "MM", groups of columns that fit between the margins (a column too wide
// alone forms its own group).
TextualPrintLayout LayoutTextualTable(const TextualTable& table, const QFontMetrics& metrics, int pageWidth,
                                      int pageHeight);

// Prints the table on a painter that is active on its first page, with the
// painter's font; newPage is called between pages and ends the printing
// when it answers false. pageSize is the printable area in device pixels.
// Returns the number of pages printed.
int PaintTextualTable(const TextualTable& table, QPainter& painter, const QSize& pageSize,
                      const std::function<bool()>& newPage);

// Prints the table on the printer (a document of its own: the painter is
// begun and ended here) in the printer's default font. False, with a
// warning naming the printer, when the printer or the painter cannot
// start; true with nothing printed for a table that prints no row.
bool PrintTextualTable(const TextualTable& table, QPrinter& printer);

// Begins a painter on the printer, lets paint draw the pages (the printable
// area in device pixels; newPage starts the next page) and ends it. False,
// with a warning naming the printer, when the painter cannot start.
using PrintPagesFunction = std::function<void(QPainter& painter, const QSize& pageSize,
                                              const std::function<bool()>& newPage)>;
bool PrintPages(QPrinter& printer, const PrintPagesFunction& paint);

// CSV lines appended to a text: fields of a line are separated by commas,
// each line ends in CR LF.
class TextualCsvText {
public:
    void Field(std::string_view text);
    void EndLine();
    // A section's start: the title line and an empty line (when the title is
    // not empty), then the heading line.
    void Section(std::string_view title, const std::vector<std::string>& headings);
    // A section's start and rows.
    void Section(const TextualTableSection& section);
    std::string& Text() { return text_; }

private:
    std::string text_;
    bool lineStarted_ = false;
};

// The whole file: per section the title line and an empty line (when the
// title is not empty), the heading line, then the rows; lines end in CR LF.
std::string TextualTableCsv(const TextualTable& table);

// A CSV file written as its lines are made: the text goes out in blocks of
// about a megabyte to a temporary file beside the path, which Commit renames
// over the path, so a large table is never held whole. On any failure
// nothing is left behind and Commit reports the warning SaveTextualTableCsv
// gives and answers false; a file not committed is removed without a word.
class TextualCsvFile {
public:
    explicit TextualCsvFile(const QString& path);
    ~TextualCsvFile();
    TextualCsvFile(const TextualCsvFile&) = delete;
    TextualCsvFile& operator=(const TextualCsvFile&) = delete;

    void Field(std::string_view text) { csv_.Field(text); }
    void EndLine();
    void Section(std::string_view title, const std::vector<std::string>& headings);
    void Section(const TextualTableSection& section);
    bool Commit();

private:
    void Flush();

    QString path_;
    TextualCsvText csv_;
    AtomicFile file_;
};
// Writes the CSV text as UTF-8 without a byte-order mark to a temporary file
// beside path and renames it over path. On any failure nothing is left
// behind, the warning "Failed to open file for saving textual view" with
// the path, the file-error cause and errno is reported, and false returned.
bool SaveTextualTableCsv(const TextualTable& table, const QString& path);
// The file-error cause (as the warning numbers it) of an errno value.
unsigned TextualFileErrorCause(int error);
