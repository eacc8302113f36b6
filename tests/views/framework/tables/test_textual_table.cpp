// The printable table: CSV quoting read back by Python's csv module, the
// file written whole or not at all, and paged printing into PDF files read
// back page by page.

#include "table_view_support.h"

#include "model/core/StringTable.h"
#include "views/framework/tables/TextualTable.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <QPrinter>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/resource.h>

using namespace tabletest;

namespace {

// Builds a section from literal rows, its size taken from the count of rows and headings. A row
// shorter than the headings leaves its last cells empty, while cells beyond the headings would
// fall outside the size and be dropped. Headings with no rows give a section of zero rows that
// still has its columns.
TextualTableSection MakeSection(const std::string& title, const std::vector<std::string>& headings,
                                const std::vector<std::vector<std::string>>& rows)
{
    TextualTableSection section;
    section.SetTitle(title);
    // The size comes first because the setters ignore an index outside it; a heading or cell set
    // before this would be lost.
    section.SetSize(static_cast<uint32_t>(rows.size()), static_cast<uint32_t>(headings.size()));
    for (uint32_t c = 0; c < headings.size(); ++c)
        section.SetHeading(c, headings[c]);
    for (uint32_t r = 0; r < rows.size(); ++r)
        for (uint32_t c = 0; c < rows[r].size(); ++c)
            section.SetCell(r, c, rows[r][c]);
    return section;
}

// The page size and orientation are fixed so that a layout measured on one printer holds for
// another made the same way. Tests that call PrinterLayout make a second printer for the real
// print, as measuring already starts a print job on the first.
std::unique_ptr<QPrinter> PdfPrinter(const QString& path)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(path);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    return printer;
}

// The layout the printer's default font gives.
TextualPrintLayout PrinterLayout(const TextualTable& table, QPrinter& printer)
{
    // Font metrics come from a painter active on the printer, so that text is measured at the
    // printer's resolution and not the screen's. The page rectangle below is taken in pixels of
    // that same resolution, which lets widths and page size be compared directly.
    QPainter painter(&printer);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    TextualPrintLayout layout = LayoutTextualTable(table, painter.fontMetrics(), page.width(), page.height());
    painter.end();
    return layout;
}

// Python's csv module reads the file; one line per record, fields joined
// by a unit separator.
std::vector<std::string> ReadCsvWithPython(const QString& path)
{
    // Opening with newline='' leaves line ends to the csv module, as it requires. A blank line in
    // the file reads as an empty record and comes back as an empty string. A field holding a line
    // break would be split over several entries here, so the helper suits tables without one.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    for r in csv.reader(f): print('\\x1f'.join(r))\n"),
                  path});
    EXPECT_TRUE(python.waitForFinished(60000));
    std::vector<std::string> lines;
    for (const QByteArray& line : python.readAllStandardOutput().split('\n'))
        lines.push_back(line.toStdString());
    // Each printed record ends with a line feed, so the split leaves one empty piece after the
    // last. Just that piece is removed; blank records in the middle, such as the one after a
    // title, stay.
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

class TextualTableTest : public TableViewFixture {};

} // namespace

// Indexes count from zero, so a size of 2 by 3 ends at heading 2 and cell (1, 2). Writes past that
// are dropped without changing the size, and reads past it give an empty string.
TEST(TextualTableSection, SizesAndOutOfRange)
{
    TextualTableSection section;
    EXPECT_EQ(section.GetRowCount(), 0u);
    section.SetSize(2, 3);
    section.SetHeading(2, "c");
    section.SetHeading(3, "ignored");
    section.SetCell(1, 2, "x");
    section.SetCell(2, 0, "ignored");
    section.SetCell(0, 3, "ignored");
    EXPECT_EQ(section.GetHeading(2), "c");
    EXPECT_EQ(section.GetHeading(3), "");
    EXPECT_EQ(section.GetCell(1, 2), "x");
    EXPECT_EQ(section.GetCell(2, 0), "");
    // Growing keeps what was set.
    section.SetSize(3, 4);
    EXPECT_EQ(section.GetCell(1, 2), "x");
    EXPECT_EQ(section.GetHeading(2), "c");
    // Shrinking puts cell (1, 2) outside the table, so it reads as empty although it was set
    // earlier.
    section.SetSize(1, 1);
    EXPECT_EQ(section.GetCell(1, 2), "");
    // A cell with a comma is stored as given (quoting belongs to the CSV).
    section.SetCell(0, 0, "a, b");
    EXPECT_EQ(section.GetCell(0, 0), "a, b");
}

// A comma, a quote, a line feed or a carriage return is enough to put the field in quotes, and
// quotes inside it are doubled. Empty text and letters beyond ASCII stay bare.
TEST(TextualTableCsv, FieldsAreQuotedWhereNeeded)
{
    struct Case {
        std::string text;
        std::string field;
    } cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"two\nlines", "\"two\nlines\""},
        {"cr\rhere", "\"cr\rhere\""},
        {"\u00e9t\u00e9 \u2014 ok", "\u00e9t\u00e9 \u2014 ok"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CsvField(c.text), c.field) << c.text;
}

// A title takes a line of its own, quoted like a field, and a blank line follows it. An untitled
// section starts straight with its headings, nothing separates one section from the next, and
// headings are written even when there are no rows.
TEST(TextualTableCsv, SectionsTitlesAndLineEnds)
{
    TextualTable table;
    table.AppendSection(MakeSection("Title, one", {"A", "B,C"}, {{"1", "2"}}));
    table.AppendSection(MakeSection("", {"X"}, {}));
    table.AppendSection(MakeSection("Empty", {"H1", "H2"}, {}));
    EXPECT_EQ(TextualTableCsv(table), "\"Title, one\"\r\n\r\nA,\"B,C\"\r\n1,2\r\n"
                                      "X\r\n"
                                      "Empty\r\n\r\nH1,H2\r\n");
}

TEST_F(TextualTableTest, CsvReadsBackThroughPythonsReader)
{
    TextualTable table;
    const std::string name = "Object \"Alpha\", part 2";
    table.AppendSection(MakeSection("Passes, \"today\"", {"Satellite", "Range, km"},
                                    {{name, "1.000"}, {"Caf\u00e9", "2"}}));
    const QString path = TempPath(QStringLiteral("quoted.csv"));
    ASSERT_TRUE(SaveTextualTableCsv(table, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Python opens the file as plain utf-8, which would keep a byte-order mark as part of the
    // first field.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "no byte-order mark";
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    const std::vector<std::string> records = ReadCsvWithPython(path);
    // The literals are split after \x1f because a hex escape takes in all hex digits that follow:
    // written together, the 1 of "1.000" would become part of the escape. The empty second record
    // is the blank line after the title.
    const std::vector<std::string> expected = {
        "Passes, \"today\"", "", "Satellite\x1fRange, km", name + "\x1f" "1.000", "Caf\u00e9\x1f" "2"};
    EXPECT_EQ(records, expected);
    EXPECT_TRUE(services_.Warnings().empty());
}

TEST_F(TextualTableTest, MissingFolderGivesTheWarningAndNoFile)
{
    TextualTable table;
    table.AppendSection(MakeSection("", {"A"}, {{"1"}}));
    // The folder "missing" is never created, so the open fails with ENOENT, the system error
    // expected in the warning.
    const QString path = TempPath(QStringLiteral("missing/table.csv"));
    EXPECT_FALSE(SaveTextualTableCsv(table, path));
    EXPECT_FALSE(QFile::exists(path));
    const std::vector<QString> warnings = services_.Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    // Building the text from the string table checks the path and both numbers exactly; the prefix
    // check further down pins the English wording itself.
    const QString expected = QString::fromStdString(
        FormatStringId(IDS_TEXTUAL_SAVE_FAILED, path.toUtf8().constData(), 3u, static_cast<unsigned>(ENOENT)));
    EXPECT_EQ(warnings[0], expected);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Failed to open file for saving textual view: '")));
}

TEST_F(TextualTableTest, FailedWriteKeepsTheOldFileAndWarns)
{
    // A file-size limit makes the write fail after the open succeeded.
    const QString path = TempPath(QStringLiteral("limited.csv"));
    {
        // The block closes the old file, and so flushes it, before the size limit is set.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old\r\n");
    }
    TextualTable table;
    TextualTableSection section = MakeSection("", {"A"}, {});
    section.SetSize(5000, 1);
    // Each row takes 12 bytes with its line end, so the text is about 60,000 bytes, far over the
    // limit of 1024 set below.
    for (uint32_t r = 0; r < 5000; ++r)
        section.SetCell(r, 0, "0123456789");
    table.AppendSection(section);

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    // Just the soft limit is lowered: a process may raise that again up to its hard limit without
    // privileges, which the restore relies on.
    limited.rlim_cur = 1024;
    // By default SIGXFSZ ends the process. With the signal ignored, the write past the limit fails
    // with EFBIG instead, and the code under test can report it.
    signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool saved_ok = SaveTextualTableCsv(table, path);
    // The limit applies to the whole process, so it is lifted before any check can leave the test
    // early or write output of its own.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(saved_ok);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The old content survives only if the new text did not go straight into the file at this
    // path.
    EXPECT_EQ(file.readAll(), QByteArray("old\r\n"));
    ASSERT_EQ(services_.Warnings().size(), 1u);
    EXPECT_TRUE(services_.Warnings()[0].endsWith(QStringLiteral("[13, %1]").arg(EFBIG)));
    // Nothing else is left in the folder.
    EXPECT_EQ(QDir(temp_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A file written line by line, over several blocks, holds exactly the text
// the whole table gives; one not committed leaves nothing behind.
TEST_F(TextualTableTest, StreamedFileIsTheWholeTablesText)
{
    TextualTable table;
    table.AppendSection(MakeSection("First, \"one\"", {"Name", "Value, km"}, {{"a\"b", "1,5"}, {"", "x\ny"}}));
    TextualTableSection big = MakeSection("", {"N", "Text"}, {});
    const uint32_t rows = 80000; // over two blocks of a megabyte
    big.SetSize(rows, 2);
    for (uint32_t r = 0; r < rows; ++r) {
        big.SetCell(r, 0, std::to_string(r));
        big.SetCell(r, 1, r % 7 == 0 ? "with, comma" : "plain text of some length");
    }
    table.AppendSection(big);
    const std::string want = TextualTableCsv(table);
    // The rows come to about 2.49 million bytes, above the 2,097,152 of two megabytes, so the
    // writer must pass a block boundary more than once.
    ASSERT_GT(want.size(), 2u << 20);

    const QString path = TempPath(QStringLiteral("streamed.csv"));
    {
        // The order of calls is the file's order: Section writes the title and headings, then each
        // row is its fields followed by EndLine. Commit comes last, while the object still exists,
        // since one destroyed without it leaves no file.
        TextualCsvFile file(path);
        for (const TextualTableSection& section : table.Sections()) {
            std::vector<std::string> headings;
            for (uint32_t c = 0; c < section.GetColumnCount(); ++c)
                headings.push_back(section.GetHeading(c));
            file.Section(section.GetTitle(), headings);
            for (uint32_t r = 0; r < section.GetRowCount(); ++r) {
                for (uint32_t c = 0; c < section.GetColumnCount(); ++c)
                    file.Field(section.GetCell(r, c));
                file.EndLine();
            }
        }
        ASSERT_TRUE(file.Commit());
    }
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two texts of over two megabytes
    // each.
    EXPECT_TRUE(written.readAll().toStdString() == want) << "the streamed file differs from the table's text";
    written.close();

    const QString abandoned = TempPath(QStringLiteral("abandoned.csv"));
    {
        // A section is written but Commit is never called, so leaving the block must discard the
        // output. The single file counted afterwards is streamed.csv from the first half.
        TextualCsvFile file(abandoned);
        file.Section(table.Sections().front());
    }
    EXPECT_FALSE(QFile::exists(abandoned));
    EXPECT_EQ(QDir(temp_.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";
    EXPECT_TRUE(services_.Warnings().empty());
}

// A column's width is that of its widest text over all sections plus a gap the width of "MM". Here
// the first section decides column 0 and the second decides column 1, so widths worked out for
// each section alone would fail.
TEST_F(TextualTableTest, TwoSectionsShareColumnWidths)
{
    TextualTable table;
    const std::string longA(25, 'A');
    const std::string longB(25, 'B');
    table.AppendSection(MakeSection("First", {"One", "Two"}, {{longA, "b"}}));
    table.AppendSection(MakeSection("Second", {"One", "Two"}, {{"a", longB}}));
    const QString path = TempPath(QStringLiteral("two.pdf"));
    auto printer = PdfPrinter(path);
    const TextualPrintLayout layout = PrinterLayout(table, *printer);
    // The metrics are taken from the same printer as the layout, so the widths can be compared
    // exactly and not within a tolerance.
    QFontMetrics metrics = [&] {
        QPainter painter(printer.get());
        QFontMetrics m = painter.fontMetrics();
        painter.end();
        return m;
    }();
    const int gap = metrics.horizontalAdvance(QStringLiteral("MM"));
    ASSERT_EQ(layout.widths.size(), 2u);
    EXPECT_EQ(layout.widths[0], metrics.horizontalAdvance(QString::fromStdString(longA)) + gap);
    EXPECT_EQ(layout.widths[1], metrics.horizontalAdvance(QString::fromStdString(longB)) + gap);

    printer = PdfPrinter(path);
    ASSERT_TRUE(PrintTextualTable(table, *printer));
    // The printer is let go before the PDF is read back, so that nothing still holds the output
    // file.
    printer.reset();
    const std::vector<std::string> pages = PdfPageTexts(path);
    // Each section starts a page of its own, with the same column positions.
    ASSERT_EQ(pages.size(), 2u);
    const std::vector<PdfWord> words = PdfWords(path);
    // Gives the left edge of the first word on the page with exactly this text. A missing word is
    // reported and gives -1, so the remaining comparisons still run.
    auto leftOf = [&](int page, const std::string& text) {
        for (const PdfWord& word : words)
            if (word.page == page && word.text == text)
                return word.left;
        ADD_FAILURE() << text << " not on page " << page;
        return -1.0;
    };
    // The second column starts at the same place on both pages, right of
    // the first section's long text.
    EXPECT_NEAR(leftOf(0, "Two"), leftOf(1, "Two"), 0.01);
    EXPECT_NEAR(leftOf(0, "b"), leftOf(1, longB), 0.01);
    // A second column placed by its own section's short "a" would still line up with itself, so
    // this also checks that it lies right of the long text's start.
    EXPECT_GT(leftOf(1, longB), leftOf(0, longA) + 1.0);
    EXPECT_NEAR(leftOf(0, longA), leftOf(1, "a"), 0.01);
    EXPECT_NE(pages[1].find("Second"), std::string::npos);
}

TEST_F(TextualTableTest, WideTablePrintsOnePagePerColumnGroupForEachBlock)
{
    // Six columns of long texts, more rows than a page holds.
    std::vector<std::string> headings;
    for (int c = 0; c < 6; ++c)
        headings.push_back("Heading" + std::to_string(c));
    std::vector<std::vector<std::string>> rows;
    const int rowCount = 150;
    for (int r = 0; r < rowCount; ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < 6; ++c)
            row.push_back("r" + std::to_string(r) + "c" + std::to_string(c) + std::string(30, 'x'));
        rows.push_back(row);
    }
    TextualTable table;
    table.AppendSection(MakeSection("Wide table", headings, rows));
    const QString path = TempPath(QStringLiteral("wide.pdf"));
    auto printer = PdfPrinter(path);
    const TextualPrintLayout layout = PrinterLayout(table, *printer);
    // The boundaries hold the first column of each group and, at the end, the column count, so
    // there is one more entry than there are groups: {0, 1, 2, 3} means three groups of one
    // column.
    const size_t groups = layout.boundaries.size() - 1;
    ASSERT_GE(groups, 2u) << "the columns must not fit across one page";
    // Rows per page: the title takes three lines, the headings one.
    const int perPage = (layout.pageHeight - layout.lineHeight - 4 * layout.lineHeight) / layout.lineHeight + 1;
    ASSERT_LT(perPage, rowCount);
    // Rounds up so that a part-filled last block counts. If a page held 50 lines, four would go to
    // title and headings and 46 to rows, and 150 rows would give (150 + 45) / 46 = 4 blocks.
    const int blocks = (rowCount + perPage - 1) / perPage;

    printer = PdfPrinter(path);
    ASSERT_TRUE(PrintTextualTable(table, *printer));
    printer.reset();
    EXPECT_EQ(PdfPageCount(path), static_cast<int>(groups) * blocks);
    const std::vector<std::string> pages = PdfPageTexts(path);
    ASSERT_EQ(pages.size(), groups * blocks);
    for (size_t p = 0; p < pages.size(); ++p) {
        // Pages run through all column groups of one block of rows before the next block begins.
        // With two groups, page 3 is group 1 of block 1.
        const size_t group = p % groups;
        const int block = static_cast<int>(p / groups);
        const std::string& page = pages[p];
        EXPECT_NE(page.find("Wide table"), std::string::npos) << p;
        // A column's heading and its cell in the block's first row must be on the page exactly
        // when the column belongs to the page's group. With 46 rows to a page, block 1 looks for
        // "r46c0x"; the letters around the numbers keep row 4 from matching row 46.
        for (uint32_t c = 0; c < 6; ++c) {
            const bool inGroup = c >= layout.boundaries[group] && c < layout.boundaries[group + 1];
            EXPECT_EQ(page.find("Heading" + std::to_string(c)) != std::string::npos, inGroup) << "page " << p;
            const std::string first = "r" + std::to_string(block * perPage) + "c" + std::to_string(c) + "x";
            EXPECT_EQ(page.find(first) != std::string::npos, inGroup) << "page " << p << " " << first;
        }
    }
}

TEST_F(TextualTableTest, ColumnWiderThanThePagePrintsAloneWithoutEmptyPage)
{
    const std::string huge(400, 'W');
    TextualTable table;
    table.AppendSection(MakeSection("", {"Narrow", "Huge", "Last"}, {{"n", huge, "l"}}));
    const QString path = TempPath(QStringLiteral("huge.pdf"));
    auto printer = PdfPrinter(path);
    const TextualPrintLayout layout = PrinterLayout(table, *printer);
    // The huge column can share a page with neither neighbour, so the two short columns end up
    // alone as well, each in its own group.
    EXPECT_EQ(layout.boundaries, (std::vector<uint32_t>{0, 1, 2, 3}));
    printer = PdfPrinter(path);
    ASSERT_TRUE(PrintTextualTable(table, *printer));
    printer.reset();
    const std::vector<std::string> pages = PdfPageTexts(path);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NE(pages[0].find("Narrow"), std::string::npos);
    EXPECT_NE(pages[1].find("Huge"), std::string::npos);
    EXPECT_NE(pages[2].find("Last"), std::string::npos);
    for (const std::string& page : pages)
        EXPECT_NE(page.find_first_not_of(" \n"), std::string::npos) << "no empty page";
}

// A section without rows takes no page, not even for its title, while the CSV keeps its title and
// headings.
TEST_F(TextualTableTest, SectionWithoutRowsPrintsNothingButIsWrittenToCsv)
{
    TextualTable table;
    table.AppendSection(MakeSection("Nothing here", {"A", "B"}, {}));
    table.AppendSection(MakeSection("Rows", {"A", "B"}, {{"1", "2"}}));
    const QString path = TempPath(QStringLiteral("empty.pdf"));
    auto printer = PdfPrinter(path);
    ASSERT_TRUE(PrintTextualTable(table, *printer));
    printer.reset();
    const std::vector<std::string> pages = PdfPageTexts(path);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].find("Nothing here"), std::string::npos);
    EXPECT_NE(pages[0].find("Rows"), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this tests that the CSV
    // begins with the empty section.
    EXPECT_EQ(TextualTableCsv(table).rfind("Nothing here\r\n\r\nA,B\r\n", 0), 0u);
}

// Quoting belongs to the CSV file alone: the printed page shows a cell or
// heading with a comma or a quote as the view gave it.
TEST_F(TextualTableTest, CommasAndQuotesPrintAsTheyAreAndAreQuotedOnlyInTheCsv)
{
    TextualTable table;
    table.AppendSection(MakeSection("Owners", {"Name", "Owner, country"}, {{"SMITH, \"JOHN\"", "US"}}));
    const QString path = TempPath(QStringLiteral("quotes.pdf"));
    auto printer = PdfPrinter(path);
    ASSERT_TRUE(PrintTextualTable(table, *printer));
    printer.reset();
    const std::vector<std::string> pages = PdfPageTexts(path);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find("SMITH, \"JOHN\""), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("Owner, country"), std::string::npos) << pages[0];
    // The cell itself has a quote before JOHN but none before SMITH, so finding one there would
    // mean that CSV quoting had reached the page.
    EXPECT_EQ(pages[0].find("\"SMITH"), std::string::npos) << pages[0];
    EXPECT_EQ(TextualTableCsv(table), "Owners\r\n\r\nName,\"Owner, country\"\r\n\"SMITH, \"\"JOHN\"\"\",US\r\n");
}

TEST_F(TextualTableTest, PrinterThatCannotStartWarnsWithItsName)
{
    TextualTable table;
    table.AppendSection(MakeSection("", {"A"}, {{"1"}}));
    // None of these folders is created, so the printer cannot open its output; the warning must
    // carry the output path.
    const QString path = TempPath(QStringLiteral("no/such/folder/out.pdf"));
    auto printer = PdfPrinter(path);
    EXPECT_FALSE(PrintTextualTable(table, *printer));
    ASSERT_EQ(services_.Warnings().size(), 1u);
    EXPECT_TRUE(services_.Warnings()[0].contains(path)) << services_.Warnings()[0].toStdString();
}
