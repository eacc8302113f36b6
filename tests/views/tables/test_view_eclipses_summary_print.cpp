// The timeline summaries' printed pages: where rows go on pages of a given
// height (header and blank line on every page), the column widths, the band
// and bar colours with the row parity running across pages (painted into
// images through the same function the printer uses), and the eclipses
// summary printed through the print command to a PDF read back with
// pdftotext and pdfinfo.
#include "support/table_view_support.h"
#include "table_test_values.h"

#include "model/astro/Geometry.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Numbers.h"
#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/search/Eclipse.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/tables/TimelinePrint.h"
#include "views/tables/ViewEclipsesSummary.h"

#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>

#include <cmath>
#include <sstream>

using tabletest::Drain;
using tabletest::PdfPageCount;
using tabletest::PdfPageTexts;
using tabletest::PdfTitle;
using tabletest::PumpUntil;
using tabletest::TableViewFixture;
using tabletest::Trimmed;

namespace {

constexpr double kEighteenUtc = 2460000.25; // JD .25 is 18:00 UTC

// Masks off the alpha byte that RGB32 pixels read back with, so that results compare with plain
// 24-bit colours.
QRgb PixelAt(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

// Splits at line feeds and keeps empty lines, which the page test needs to find the blank line
// under the header. A line feed at the very end adds no empty line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// ---- Placing rows on pages ----------------------------------------------------------

TEST(TimelinePrintPlaces, RowsFollowTheHeaderAndBlankLineOnEveryPage)
{
    // Placing needs only the line height from the layout, so the columns and margins stay at their
    // defaults.
    TimelinePrintLayout layout;
    layout.lineHeight = 10;
    struct Case {
        size_t rows;
        int pageHeight;
        std::vector<int> rowsPerPage;
    } const cases[] = {
        {100, 400, {38, 38, 24}}, // 40 lines: header, blank, 38 rows
        {76, 400, {38, 38}},
        {77, 400, {38, 38, 1}},
        {100, 409, {38, 38, 24}}, // a part line holds no row
        {3, 30, {1, 1, 1}},       // shorter than header and row: one row a page, no endless paging
        {0, 400, {}},
    };
    for (const Case& c : cases) {
        // A page of 409 pixels with lines of 10 holds 40 whole lines, of which two go to the
        // header and the blank line. That leaves 38 rows, so 100 rows fall as 38, 38 and 24.
        const std::vector<TimelinePrintPlace> places = PlaceTimelineRows(c.rows, layout, c.pageHeight);
        ASSERT_EQ(places.size(), c.rows);
        std::vector<int> perPage;
        for (size_t i = 0; i < places.size(); ++i) {
            // A page is opened in the count only when a row names the next number in turn. The
            // assertion below then fails if a page number is skipped or goes back to an earlier
            // page.
            if (places[i].page == static_cast<int>(perPage.size()))
                perPage.push_back(0);
            ASSERT_EQ(places[i].page, static_cast<int>(perPage.size()) - 1) << i;
            // Line 0 is the header and line 1 stays empty on every page.
            EXPECT_EQ(places[i].line, 2 + perPage.back()) << i;
            ++perPage.back();
        }
        EXPECT_EQ(perPage, c.rowsPerPage) << c.rows << " rows on " << c.pageHeight;
    }
}

// ---- Layout ---------------------------------------------------------------------------------

TEST(TimelinePrintLayoutTest, ColumnsFromTheMarginAndTheChartToTwoMarginsFromTheRight)
{
    // Nothing is drawn here. The image only gives the painter a device, so that the metrics exist
    // and the expected widths are measured with the same font as the layout.
    QImage device(2000, 1000, QImage::Format_RGB32);
    QPainter painter(&device);
    const QFontMetrics metrics = painter.fontMetrics();
    const QSize page(2000, 1000);
    // The cap on a text column: 500 pixels of the 2000. It is also the width of a column with
    // nothing to measure.
    const int quarter = page.width() / 4;
    // The width of two capital Ms, added to the widest measured text as the gap before the next
    // column.
    const int mm = metrics.horizontalAdvance(QStringLiteral("MM"));

    struct Case {
        TimelinePrintColumn column;
        int width;
    };
    const QString longName(400, QLatin1Char('W'));
    // The last field says whether the title is measured too, with a space on either side. So
    // "Satellite" without rows is as wide as its padded title, while "Observer" without rows has
    // nothing to go by and takes the full quarter.
    const std::vector<Case> cases = {
        {{QStringLiteral("Satellite"), {}, true}, metrics.horizontalAdvance(QStringLiteral(" Satellite "))},
        {{QStringLiteral("Satellite"), {QStringLiteral("INTERNATIONAL SPACE STATION")}, true},
         metrics.horizontalAdvance(QStringLiteral("INTERNATIONAL SPACE STATION")) + mm},
        {{QStringLiteral("Satellite"), {QStringLiteral("A"), longName}, true}, quarter},
        {{QStringLiteral("Observer"), {}, false}, quarter}, // nothing measured
        {{QStringLiteral("Observer"), {QStringLiteral("Home")}, false},
         metrics.horizontalAdvance(QStringLiteral("Home")) + mm},
    };
    for (const Case& c : cases) {
        TimelinePrintTable table;
        table.textColumns = {c.column};
        const TimelinePrintLayout layout = LayoutTimelineTable(table, metrics, page);
        // The margin is a twentieth of the page width, 2000 / 20, and the chart ends two margins
        // before the right edge, 2000 - 200.
        EXPECT_EQ(layout.margin, 100);
        EXPECT_EQ(layout.right, 1800);
        EXPECT_EQ(layout.lineHeight, metrics.height());
        // There is one more left edge than text columns; the last one belongs to the chart.
        ASSERT_EQ(layout.columnLeft.size(), 2u);
        EXPECT_EQ(layout.columnLeft[0], 100);
        EXPECT_EQ(layout.columnRight[0] - layout.columnLeft[0], c.width) << c.column.title.toStdString();
        // The chart cell begins where the last text column ends and is one line high; the argument
        // is only its top.
        EXPECT_EQ(layout.ChartCell(50), QRect(layout.columnRight[0], 50, 1800 - layout.columnRight[0],
                                              metrics.height()));
    }
    // Two text columns side by side, the chart after both.
    TimelinePrintTable two;
    two.textColumns = {{QStringLiteral("Observer"), {}, false}, {QStringLiteral("Satellite"), {}, false}};
    const TimelinePrintLayout layout = LayoutTimelineTable(two, metrics, page);
    // Each unmeasured column takes a quarter of the page, 500 pixels: 100 to 600 and 600 to 1100,
    // and the chart gets the rest up to 1800.
    EXPECT_EQ(layout.columnLeft, (std::vector<int>{100, 600, 1100}));
    EXPECT_EQ(layout.columnRight, (std::vector<int>{600, 1100, 1800}));
}

// ---- Painting -------------------------------------------------------------------------------

// Pages of 6 lines: header, blank line and 4 rows each. Every row has an
// eclipse in progress (18:00 +- 1 h) and one to come (23:00-24:00).
struct PrintedPages {
    TimelinePrintTable table;
    std::vector<QImage> pages;
    TimelinePrintLayout layout;
    // The number of pages that PaintTimelineTable reports, checked against the number of images
    // made.
    int count = 0;

    explicit PrintedPages(size_t rows, TimelineKind kind = TimelineKind::Eclipses)
    {
        table.textColumns = {{QStringLiteral("Satellite"), {}, true}};
        table.chartTitle = QStringLiteral("Eclipses");
        table.kind = kind;
        for (size_t i = 0; i < rows; ++i) {
            TimelinePrintRow row;
            row.cells = {QStringLiteral("SAT %1").arg(i)};
            row.viewDate = kEighteenUtc;
            row.hours = 24;
            row.bars = {{kEighteenUtc - kHour, kEighteenUtc + kHour}, {kEighteenUtc + 5 * kHour, kEighteenUtc + 6 * kHour}};
            table.rows.push_back(row);
        }
        // The page height is a multiple of the line height, so the font has to be measured on a
        // throwaway image of the same format before the first page can be made.
        QImage probe(10, 10, QImage::Format_RGB32);
        const int lineHeight = QPainter(&probe).fontMetrics().height();
        const QSize size(1200, 6 * lineHeight);
        pages.emplace_back(size, QImage::Format_RGB32);
        // Blue is none of the print colours, so a pixel still blue was never painted.
        pages.back().fill(Qt::blue);
        QPainter painter(&pages.back());
        // Uses the same table, metrics and size as the painting below, so the places that the
        // tests compute from this layout are the painted ones.
        layout = LayoutTimelineTable(table, painter.fontMetrics(), size);
        // Called when a row needs a new page. The painter must end first because growing the
        // vector may move the image it paints on. It then begins on the new last image, and
        // returning true lets the painting go on with the same painter object.
        count = PaintTimelineTable(table, painter, size, [&] {
            painter.end();
            pages.emplace_back(size, QImage::Format_RGB32);
            pages.back().fill(Qt::blue);
            return painter.begin(&pages.back());
        });
    }
    // The pixel column of a time on the chart.
    int X(double julianDate) const
    {
        const QRect chart = layout.ChartCell(0);
        // Only the left and right edges of the chart matter for a time, so the cell at the top of
        // the page serves for every row.
        return TimelineMapping(kEighteenUtc, 24, chart).X(julianDate);
    }
    int Middle(int line) const { return line * layout.lineHeight + layout.lineHeight / 2; }
};

TEST(TimelinePrintPaint, BandsAndBarsInThePrintColoursWithParityAcrossPages)
{
    const PrintedPages printed(10);
    // Ten rows at four a page fill two pages and leave two rows for the third.
    ASSERT_EQ(printed.count, 3);
    ASSERT_EQ(printed.pages.size(), 3u);
    const QRgb grey = Rgb(0xDFDFDF);
    const QRgb white = Rgb(0xFFFFFF);
    const QRgb green = Rgb(0x00FF00);
    // These values are 0x00BBGGRR, so this is full red and green with half blue: a paler yellow
    // than the one on screen.
    const QRgb future = Rgb(0x7FFFFF);
    const QRect chart = printed.layout.ChartCell(0);
    // QRect's right() is the last column inside, hence the + 1. The margin is 1200 / 20 = 60,
    // which puts the edge at 1080.
    EXPECT_EQ(chart.right() + 1, 1200 - 2 * 60);
    for (size_t i = 0; i < 10; ++i) {
        const QImage& page = printed.pages[i / 4];
        const int y = printed.Middle(2 + static_cast<int>(i % 4));
        // The eclipse in progress from the chart's left edge, the next one
        // in the print's own colour.
        EXPECT_EQ(PixelAt(page, chart.left() + 2, y), green) << i;
        EXPECT_EQ(PixelAt(page, printed.X(kEighteenUtc + kHour) - 2, y), green) << i;
        EXPECT_EQ(PixelAt(page, printed.X(kEighteenUtc + 5.5 * kHour), y), future) << i;
        // Hour bands: the first printed row has the parity flag clear, so
        // the bands at even hours (18:00, 20:00) are grey; the next row
        // swaps them, across page breaks too.
        const bool parity = i % 2 == 1;
        // Hours 2 to 4 lie clear between the two bars, which cover hour 0 and hour 5.
        for (int hour = 2; hour < 5; ++hour) {
            const int x = printed.X(kEighteenUtc + (hour + 0.5) * kHour);
            const bool even = hour % 2 == 0;
            EXPECT_EQ(PixelAt(page, x, y), even != parity ? grey : white) << "row " << i << " hour " << hour;
        }
        // Nothing right of the printed area.
        EXPECT_EQ(PixelAt(page, chart.right() + 3, y), qRgb(0, 0, 255) & 0xFFFFFF) << i;
    }
    for (const QImage& page : printed.pages) {
        // The header on white over every column, the line under it empty.
        EXPECT_EQ(PixelAt(page, chart.right() - 1, printed.Middle(0)), white);
        EXPECT_EQ(PixelAt(page, chart.left() + chart.width() / 2, printed.Middle(1)), qRgb(0, 0, 255) & 0xFFFFFF);
        EXPECT_EQ(PixelAt(page, printed.layout.margin + 1, printed.Middle(1)), qRgb(0, 0, 255) & 0xFFFFFF);
        // Some black text in the header's first column.
        bool text = false;
        // The whole header cell is scanned because the place of the letters depends on the font.
        for (int x = printed.layout.columnLeft[0]; x < printed.layout.columnRight[0]; ++x)
            for (int y = 0; y < printed.layout.lineHeight; ++y)
                text = text || qGray(page.pixel(x, y)) < 100;
        EXPECT_TRUE(text);
    }
}

TEST(TimelinePrintPaint, NoRowsPrintsTheHeaderOnOnePage)
{
    const PrintedPages printed(0);
    // Without rows the callback is never called, yet the first page still gets its header and
    // counts as one.
    EXPECT_EQ(printed.count, 1);
    EXPECT_EQ(printed.pages.size(), 1u);
}

TEST(TimelinePrintPaint, ATooLongTextEndsInDotsInsideItsColumn)
{
    QImage image(400, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    // The cell covers x 10 to 89, far too narrow for sixty capital Ws. The columns at 9 and 90
    // must stay blue, which shows that the text is cut off inside the cell.
    const QRect cell(10, 0, 80, painter.fontMetrics().height());
    DrawTimelinePrintText(painter, cell, QString(60, QLatin1Char('W')));
    // Measured before the painter ends, since font metrics can be asked only of an active painter.
    const int dotsWidth = painter.fontMetrics().horizontalAdvance(QStringLiteral("..."));
    painter.end();
    const int y = cell.height() / 2;
    EXPECT_EQ(PixelAt(image, 9, y), qRgb(0, 0, 255) & 0xFFFFFF);
    EXPECT_EQ(PixelAt(image, cell.right() + 1, y), qRgb(0, 0, 255) & 0xFFFFFF);
    // The dots are dark at the cell's end.
    bool dots = false;
    for (int x = cell.right() - dotsWidth; x <= cell.right(); ++x)
        for (int yy = 0; yy < cell.height(); ++yy)
            dots = dots || qGray(image.pixel(x, yy)) < 128;
    EXPECT_TRUE(dots);
}

// ---- The view ---------------------------------------------------------------------------

class EclipsesSummaryPrintTest : public TableViewFixture {
protected:
    // Adds no satellites, because each test needs a catalogue of its own size.
    void SetUp() override
    {
        TableViewFixture::SetUp();
        const double p[3] = {149597870.7, 0.0, 0.0};
        SetDefaultSunEphemeris(std::make_shared<SunEphemeris>(SunEphemeris::Fixed(p)));
    }
    void TearDown() override
    {
        TableViewFixture::TearDown();
        SetDefaultSunEphemeris(nullptr);
    }
    // Satellites 70000 + k named "SAT-kkk" on low orbits (angles within the
    // element-set formats' 0 to 360 degrees, or the catalogue refuses them).
    void AddCatalogue(uint32_t count)
    {
        const double epoch = tabletest::CurrentMinute();
        for (uint32_t k = 0; k < count; ++k)
            ASSERT_TRUE(tabletest::AddLowOrbit(services_.satellites, epoch, 70000 + k, StrFormat("SAT-%03u", k),
                                               6878.0 + 5.0 * k, 5.0 + 0.5 * k, std::fmod(7.0 * k, 360.0),
                                               std::fmod(11.0 * k, 360.0)));
    }
    ViewEclipsesSummary* MakeView(uint32_t count)
    {
        auto* view = new ViewEclipsesSummary();
        for (uint32_t k = 0; k < count; ++k)
            AddSatellite(view, 70000 + k);
        Place(view);
        // Leaves the list sorted by name, ascending, whatever order it opened with. Clicking
        // unconditionally could reverse a column that is already sorted.
        if (view->SortColumn() != 0)
            view->OnColumnClick(0);
        if (view->SortReverse())
            view->OnColumnClick(0);
        return view;
    }
    // A PDF printer whose pages hold exactly `lines` lines of the print font
    // (and half a line more).
    std::unique_ptr<QPrinter> PrinterOfLines(const QString& name, int lines, int* lineHeight)
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(TempPath(name));
        // Set before the font is measured, because the metrics are in device pixels and change
        // with the resolution.
        printer->setResolution(300);
        const int h = QFontMetrics(QFont(), printer.get()).height();
        *lineHeight = h;
        // Converts pixels at 300 to the inch into points at 72 to the inch. With h = 50, forty
        // lines and a half are 2025 pixels or 486 points. The spare half line keeps rounding from
        // losing the last line and is too small to hold another.
        const double heightPoints = (lines * h + h / 2.0) * 72.0 / 300.0;
        // ExactMatch keeps the odd height from being replaced by a near standard paper size, and
        // the zero margins below leave the full height to the lines.
        const QPageSize size(QSizeF(595.0, heightPoints), QPageSize::Point, QString(), QPageSize::ExactMatch);
        printer->setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        return printer;
    }
};

TEST_F(EclipsesSummaryPrintTest, AHundredSatellitesOnPagesOfFortyLinesGiveThreePages)
{
    AddCatalogue(100);
    ViewEclipsesSummary* view = MakeView(100);
    ASSERT_EQ(view->List()->Model().rowCount(), 100);
    int h = 0;
    const std::unique_ptr<QPrinter> printer = PrinterOfLines(QStringLiteral("summary.pdf"), 40, &h);
    const QRect page = printer->pageLayout().paintRectPixels(printer->resolution());
    // The row counts below hold only for forty whole lines, so the page is checked before anything
    // is printed.
    ASSERT_EQ(page.height() / h, 40);
    ASSERT_TRUE(view->StartPrintTable(printer.get()));
    // The job runs on after StartPrintTable returns. The printer must stay alive until this wait
    // ends, and the file is complete only afterwards.
    view->WaitForTableJob();
    const QString path = TempPath(QStringLiteral("summary.pdf"));
    // Setting this variable keeps a copy of the PDF for looking at. QFile::copy does not replace a
    // file that already exists.
    if (qEnvironmentVariableIsSet("SKYVANE_SUMMARY_PDF"))
        QFile::copy(path, qEnvironmentVariable("SKYVANE_SUMMARY_PDF"));
    EXPECT_EQ(PdfPageCount(path), 3);
    EXPECT_EQ(PdfTitle(path), QStringLiteral("Eclipses Summary"));
    const std::vector<std::string> pages = PdfPageTexts(path);
    ASSERT_EQ(pages.size(), 3u);
    const int rowsPerPage[] = {38, 38, 24};
    int next = 0;
    for (size_t p = 0; p < pages.size(); ++p) {
        std::vector<std::string> lines = Lines(pages[p]);
        // Blank lines before the header are dropped, so that index 0 is the header whatever space
        // the text extraction puts at the top.
        while (!lines.empty() && Trimmed(lines.front()).empty())
            lines.erase(lines.begin());
        ASSERT_GE(lines.size(), 3u) << p;
        // The header with both titles, then the blank line.
        EXPECT_NE(lines[0].find("Satellite"), std::string::npos) << p;
        EXPECT_NE(lines[0].find("Eclipses"), std::string::npos) << p;
        EXPECT_LT(lines[0].find("Satellite"), lines[0].find("Eclipses")) << p;
        EXPECT_TRUE(Trimmed(lines[1]).empty()) << p << ": " << lines[1];
        int rows = 0;
        for (size_t i = 2; i < lines.size(); ++i) {
            const std::string name = Trimmed(lines[i]);
            if (name.empty())
                continue;
            // The chart prints no text, so a row's line holds the name alone. `next` runs on from
            // page to page, so a row lost or repeated at a page break fails here.
            EXPECT_EQ(name, StrFormat("SAT-%03d", next)) << "page " << p;
            ++next;
            ++rows;
        }
        EXPECT_EQ(rows, rowsPerPage[p]) << p;
    }
    EXPECT_EQ(next, 100);
}

TEST_F(EclipsesSummaryPrintTest, APrinterThatCannotStartGivesAWarningAndNoFile)
{
    AddCatalogue(2);
    ViewEclipsesSummary* view = MakeView(2);
    // The folders do not exist, so the PDF file cannot be created.
    const QString path = TempPath(QStringLiteral("missing/folder/summary.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // Starting still succeeds: the failure comes up only in the job and reaches the user as one
    // warning that names the file.
    ASSERT_TRUE(view->StartPrintTable(&printer));
    view->WaitForTableJob();
    EXPECT_FALSE(QFile::exists(path));
    const std::vector<QString> warnings = services_.Warnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(warnings[0].contains(path)) << warnings[0].toStdString();
    // Without a printer nothing starts.
    EXPECT_FALSE(view->StartPrintTable(nullptr));
}

TEST_F(EclipsesSummaryPrintTest, ThePrintedChartHoldsTheRowsEclipsesInPrintColours)
{
    AddCatalogue(3);
    ViewEclipsesSummary* view = MakeView(3);
    // The snapshot holds the published result and the order of its rows at this moment, and the
    // print table is built from the snapshot alone.
    const TextualPrintSnapshot snapshot = view->TakePrintSnapshot();
    const TimelinePrintTable table = view->BuildPrintTimeline(snapshot);
    const auto result = std::dynamic_pointer_cast<const EclipsesSummaryResult>(snapshot.result);
    ASSERT_TRUE(result);
    ASSERT_EQ(table.rows.size(), 3u);
    ASSERT_EQ(table.textColumns.size(), 1u);
    EXPECT_EQ(table.textColumns[0].title, QStringLiteral("Satellite"));
    EXPECT_TRUE(table.textColumns[0].measureTitle);
    // All three names are handed over for measuring the column, one for each row.
    EXPECT_EQ(table.textColumns[0].measured.size(), 3u);
    EXPECT_EQ(table.chartTitle, QStringLiteral("Eclipses"));
    EXPECT_EQ(table.future, ColorFromRef(0x7FFFFF));
    EXPECT_EQ(table.bandA, ColorFromRef(0xDFDFDF));
    EXPECT_EQ(table.bandB, ColorFromRef(0xFFFFFF));
    for (size_t i = 0; i < table.rows.size(); ++i) {
        // snapshot.rows leads from a printed row to its entry in the result. The entries need not
        // be in sorted order, so the two indexes must not be mixed.
        const auto& entry = result->entries[snapshot.rows[i]];
        EXPECT_EQ(table.rows[i].cells, std::vector<QString>{QString::fromStdString(entry.row.name)});
        EXPECT_EQ(table.rows[i].cells[0], QStringLiteral("SAT-%1").arg(i, 3, 10, QLatin1Char('0')));
        EXPECT_EQ(table.rows[i].viewDate, entry.row.viewDate);
        EXPECT_EQ(table.rows[i].hours, 24);
        ASSERT_EQ(table.rows[i].bars.size(), entry.row.eclipses.size());
        ASSERT_FALSE(entry.row.eclipses.empty());
        for (size_t k = 0; k < entry.row.eclipses.size(); ++k) {
            // The bars take over entry and exit unchanged, so exact comparison is right; clipping
            // to the chart is left to the painting.
            EXPECT_EQ(table.rows[i].bars[k].start, entry.row.eclipses[k].entry);
            EXPECT_EQ(table.rows[i].bars[k].end, entry.row.eclipses[k].exit);
        }
    }
    // Painted as printed: the first eclipse to come of the first row in the
    // print's future colour at its mapped place.
    QImage image(1500, 400, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter painter(&image);
    // The callback refuses a second page; the header, the blank line and three rows are meant to
    // fit on this image.
    PaintTimelineTable(table, painter, image.size(), [] { return false; });
    // Taken while the painter is still active, so that it has the same font metrics as the
    // painting and gives the same column edges.
    const TimelinePrintLayout layout = LayoutTimelineTable(table, painter.fontMetrics(), image.size());
    painter.end();
    const int y = 2 * layout.lineHeight + layout.lineHeight / 2;
    const TimelineMapping mapping(table.rows[0].viewDate, 24, layout.ChartCell(2 * layout.lineHeight));
    for (const TimelineBar& bar : table.rows[0].bars) {
        // An eclipse already in progress is drawn in another colour, so the search goes on to the
        // first that starts after the view time.
        if (bar.start <= table.rows[0].viewDate)
            continue;
        // The bar is cut to the chart as the painting does it, so that its middle is a pixel that
        // was really painted.
        const int left = std::max(mapping.X(bar.start), layout.ChartCell(0).left());
        const int right = std::min(mapping.X(bar.end), layout.right);
        // Bars under three pixels wide are passed over, as their middle could fall on an edge, and
        // so are bars that start beyond the chart.
        if (right - left < 3 || left >= layout.right)
            continue;
        EXPECT_EQ(PixelAt(image, (left + right) / 2, y), Rgb(0x7FFFFF));
        break;
    }
}

TEST_F(EclipsesSummaryPrintTest, DrawnFontFollowsTheCommittedFontAtTheNextRecalculation)
{
    AddCatalogue(1);
    ViewEclipsesSummary* view = MakeView(1);
    const FontSettings before = view->DrawnFont();
    FontSettings font = view->EditedFont();
    // Turning bold over makes the new font differ from the old one whatever the default is, which
    // the last check relies on.
    font.bold = !font.bold;
    font.faceName = QStringLiteral("DejaVu Sans");
    {
        // The edited settings are written under the settings lock. The inner block ends before the
        // recalculation, so the lock is free again by then.
        std::lock_guard lock(view->HandOver().SettingsLock());
        view->EditedFont() = font;
    }
    ASSERT_TRUE(Recalculate(view));
    const FontSettings after = view->DrawnFont();
    // The recalculation commits the edited font, and the drawn font follows the committed one.
    EXPECT_EQ(after, view->CommittedFont());
    EXPECT_EQ(after.bold, font.bold);
    EXPECT_EQ(after.faceName, font.faceName);
    EXPECT_NE(after, before);
}

} // namespace
