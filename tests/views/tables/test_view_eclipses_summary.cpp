// The eclipses summary: the span's clamp, the name order, the tooltip texts,
// the chart painted through the view into an image (bands, bars, colours),
// and the view in a real child frame: rows per satellite, sorting, the
// engine's eclipses in the published rows, documents and the own page.
#include "support/table_view_support.h"
#include "table_test_values.h"

#include "model/astro/Geometry.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Numbers.h"
#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/instances/SatelliteInstance.h"
#include "model/search/Eclipse.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/tables/ViewEclipsesSummary.h"

#include <QImage>
#include <QPainter>
#include <QSpinBox>

#include <cmath>

using tabletest::Drain;
using tabletest::PumpUntil;
using tabletest::TableViewFixture;

namespace {

TEST(EclipsesSummaryRules, HoursAreClampedToOneThroughTwoHundredFiftyFive)
{
    // The pairs lie on both sides of each limit: 0 and 256 are one step outside and are pulled in
    // to 1 and 255, while 1, 24 and 255 come back unchanged.
    const std::pair<int, int> cases[] = {{0, 1}, {-5, 1}, {1, 1}, {24, 24}, {255, 255}, {256, 255}, {100000, 255}};
    for (const auto& [in, want] : cases)
        EXPECT_EQ(ClampSummaryHours(in), want) << in;
}

TEST(EclipsesSummaryRules, NamesThenIds)
{
    // `want` is the exact result, not just its sign. "alpha" with id 2 comes before "Beta" with id
    // 1, so case is ignored and the id counts only when the names match, as with "Alpha" 5 against
    // "alpha" 3. An empty name goes after a filled one, and two empty names compare equal even
    // with ids 1 and 2.
    struct Case {
        const char* a;
        ObjectId ia;
        const char* b;
        ObjectId ib;
        int want;
    } const cases[] = {
        {"alpha", 2, "Beta", 1, -1}, {"BETA", 1, "alpha", 2, 1}, {"Alpha", 5, "alpha", 3, 1},
        {"alpha", 3, "ALPHA", 5, -1}, {"x", 4, "x", 4, 0},       {"", 1, "a", 2, 1},
        {"a", 2, "", 1, -1},          {"", 1, "", 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompareNameThenId(c.a, c.ia, c.b, c.ib), c.want) << c.a << " " << c.b;
}

TEST(EclipsesSummaryRules, TooltipWithoutUmbraHasEnterLeaveAndDurationOnly)
{
    EclipseInformation e;
    e.valid = true;
    e.entry = 2460000.5;
    // Julian dates count days and a day has 1440 minutes, so this eclipse lasts half an hour.
    e.exit = e.entry + 30.0 / 1440.0;
    // A negative umbra time stands for an eclipse without umbra, and the tooltip then leaves out
    // the three umbral lines.
    e.umbraStart = -1.0;
    e.umbraEnd = -1.0;
    const QStringList lines = EclipseToolTip("ISS", e, false).split(QLatin1Char('\n'));
    // The expected times go through the same formatters with the same flags, so the test pins the
    // labels and the order of the lines and leaves the date format open.
    std::string entry, exit, duration;
    FormatJulianDate(e.entry, entry, false, false);
    FormatJulianDate(e.exit, exit, false, false);
    FormatDuration(e.exit - e.entry, duration);
    const QStringList want = {QStringLiteral("ISS"), QString(),
                              QStringLiteral("Enter: ") + QString::fromStdString(entry),
                              QStringLiteral("Leave: ") + QString::fromStdString(exit),
                              QStringLiteral("Duration (h:m:s): ") + QString::fromStdString(duration)};
    EXPECT_EQ(lines, want);

    e.umbraStart = e.entry + 1.0 / 1440.0;
    e.umbraEnd = e.exit - 1.0 / 1440.0;
    const QStringList withUmbra = EclipseToolTip("ISS", e, false).split(QLatin1Char('\n'));
    // With an umbra the five lines become eight. The assertion stops the test here if lines are
    // missing, because the checks below index up to 7.
    ASSERT_EQ(withUmbra.size(), 8);
    EXPECT_TRUE(withUmbra[3].startsWith(QStringLiteral("Enter umbra: ")));
    EXPECT_TRUE(withUmbra[4].startsWith(QStringLiteral("Leave umbra: ")));
    EXPECT_TRUE(withUmbra[7].startsWith(QStringLiteral("Umbral duration (h:m:s): ")));
}

// Low orbits near the equator with the Sun fixed: an eclipse every orbit.
class EclipsesSummaryViewTest : public TableViewFixture {
protected:
    // The Sun stands still on the x axis, so the eclipses do not depend on the day the test runs.
    // The base SetUp comes first because the satellites go into its services.
    void SetUp() override
    {
        TableViewFixture::SetUp();
        const double p[3] = {149597870.7, 0.0, 0.0};
        SetDefaultSunEphemeris(std::make_shared<SunEphemeris>(SunEphemeris::Fixed(p)));
        const double epoch = tabletest::CurrentMinute();
        // The names are deliberately out of step with the numbers: sorted by name the satellites
        // come as 70002, 70000, 70003, 70001. A list left in number order therefore fails the
        // sorting test.
        const char* names[] = {"kilo", "zulu", "Alpha", "mike"};
        for (uint32_t k = 0; k < 4; ++k)
            ASSERT_TRUE(tabletest::AddLowOrbit(services_.satellites, epoch, 70000 + k, names[k], 6878.0 + 200.0 * k,
                                               5.0 + k, 30.0 * k, 50.0 * k));
    }
    // Undoes SetUp in reverse: the base fixture is torn down while the fixed Sun is still set, and
    // only then is the default cleared so that it does not reach later tests.
    void TearDown() override
    {
        TableViewFixture::TearDown();
        SetDefaultSunEphemeris(nullptr);
    }
    // Satellites are added before the view is placed. An empty list gives a view that serves only
    // to paint or to answer for results built by hand, and a null element gives one that opens
    // without a document.
    ViewEclipsesSummary* MakeView(std::vector<uint32_t> numbers, const pugi::xml_node* element = nullptr)
    {
        auto* view = new ViewEclipsesSummary(element);
        for (uint32_t n : numbers)
            AddSatellite(view, n);
        Place(view);
        return view;
    }
    static int Rows(ViewEclipsesSummary* view) { return view->List()->Model().rowCount(); }
    // Reads column 0 through the model, so `row` is the position in the current sort order and not
    // the order in which satellites were added.
    static QString Name(ViewEclipsesSummary* view, int row)
    {
        return view->List()->Model().data(view->List()->Model().index(row, 0)).toString();
    }
};

// A view time of 18:00 UTC and a chart of 24 hours, 40 pixels an hour.
struct ChartCase {
    double viewDate = std::floor(2460000.0) + 0.25; // JD .25 is 18:00 UTC
    QRect cell{0, 0, 960, 20};
    // Paints one chart cell from a result made by hand, so the engine has no part in it. The
    // result has a single entry, always row 0 of the data, while `shownRow` is the place on screen
    // that decides which band colour comes first.
    QImage Paint(const ViewEclipsesSummary& view, const std::vector<EclipseInformation>& eclipses, int shownRow,
                 bool exists = true) const
    {
        EclipsesSummaryResult result;
        result.julianDate = viewDate;
        EclipsesSummaryResult::Entry entry;
        entry.id = MakeSatelliteId(70000);
        entry.row.name = "kilo";
        entry.row.satelliteExists = exists;
        entry.row.viewDate = viewDate;
        entry.row.hours = 24;
        entry.row.eclipses = eclipses;
        result.entries.push_back(entry);
        QImage image(cell.size(), QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so it is filled before painting.
        image.fill(Qt::black);
        QPainter painter(&image);
        EXPECT_TRUE(view.PaintCell(painter, cell, result, 0, ViewEclipsesSummary::kChartColumn, shownRow, false));
        return image;
    }
    static EclipseInformation Eclipse(double entry, double exit)
    {
        EclipseInformation e;
        e.valid = true;
        e.entry = entry;
        e.exit = exit;
        e.umbraStart = -1.0;
        e.umbraEnd = -1.0;
        return e;
    }
};

// Samples the middle line of the cell. An RGB32 pixel reads back with its alpha byte set, and the
// mask removes it so that plain 24-bit colours compare equal.
QRgb Pixel(const QImage& image, int x)
{
    return image.pixel(x, image.height() / 2) & 0xFFFFFF;
}

TEST_F(EclipsesSummaryViewTest, TheChartShowsHourBandsAndEclipseBarsInTheirColours)
{
    ViewEclipsesSummary* view = MakeView({});
    const ChartCase chart;
    const double t = chart.viewDate;
    // The painter relies on eclipses in ascending order and stops at the first that starts after
    // the span. The last entry breaks that order on purpose: had it been looked at, it would show
    // at x 480 to 520.
    const std::vector<EclipseInformation> eclipses = {
        ChartCase::Eclipse(t - kHour, t + kHour),                       // in progress: x 0-40
        ChartCase::Eclipse(t + 5 * kHour, t + 6 * kHour),               // x 200-240
        ChartCase::Eclipse(t + 10 * kHour, t + 10 * kHour + 1.0 / 86400), // under a pixel: x 400
        ChartCase::Eclipse(t + 30 * kHour, t + 31 * kHour),             // beyond the span: ends the loop
        ChartCase::Eclipse(t + 12 * kHour, t + 13 * kHour),             // not looked at
    };
    // Both images come from the same data and differ only in the shown row, so a difference
    // between them can only be the band parity.
    const QImage row0 = chart.Paint(*view, eclipses, 0);
    const QImage row1 = chart.Paint(*view, eclipses, 1);
    const ColorRef background = view->GetCellBackgroundColor(false, false);
    const QRgb a = Rgb(OffsetColor(background));
    const QRgb b = Rgb(background);
    const QRgb green = qRgb(0, 255, 0) & 0xFFFFFF;
    const QRgb yellow = qRgb(255, 255, 0) & 0xFFFFFF; // 0x00FFFF as 0x00BBGGRR
    for (int x = 2; x < 38; ++x)
        EXPECT_EQ(Pixel(row0, x), green) << x;
    for (int x = 200; x < 240; ++x)
        EXPECT_EQ(Pixel(row0, x), yellow) << x;
    // One second is 40 / 3600, about 0.01 pixel, yet the bar is widened to one whole pixel. The
    // neighbours at 399 and 401 show that it is no wider.
    EXPECT_EQ(Pixel(row0, 400), yellow);
    EXPECT_NE(Pixel(row0, 401), yellow);
    EXPECT_NE(Pixel(row0, 399), yellow);
    // 18:00-19:00 begins at the left edge; bands at even hours share a colour
    // in a row and the next row swaps them.
    for (int hour = 1; hour < 23; ++hour) {
        // The middle of the hour's band: hour 12 gives x 500, inside the place where the unread
        // last eclipse would be, and hour 5 gives 220, which the yellow bar covers and the next
        // lines skip.
        const int x = hour * 40 + 20;
        if (x >= 200 && x < 240)
            continue;
        if (hour == 12) {
            EXPECT_NE(Pixel(row0, x), yellow); // after the eclipse beyond the span
        }
        const bool even = hour % 2 == 0;
        EXPECT_EQ(Pixel(row0, x), even ? b : a) << hour;
        EXPECT_EQ(Pixel(row1, x), even ? a : b) << hour;
    }
    // A row whose satellite left shows only the bands.
    const QImage gone = chart.Paint(*view, eclipses, 0, false);
    // x 20 lies in hour 0 and x 220 in hour 5, both under bars in the first image. Here they show
    // the even and the odd band colour instead.
    EXPECT_EQ(Pixel(gone, 20), b);
    EXPECT_EQ(Pixel(gone, 220), a);
}

TEST_F(EclipsesSummaryViewTest, TheListPaintsTheChartInItsLastColumnShown)
{
    ViewEclipsesSummary* view = MakeView({70001, 70002});
    // The band colour counted below is derived from the view's background, so the test waits until
    // the view has read its paint colours.
    ASSERT_TRUE(PumpUntil([&] { return view->PaintColorsRead(); }));
    ASSERT_TRUE(Recalculate(view));
    TextualListCtrl* list = view->List();
    // Counts pixels of the offset band colour along the middle of the second row, inside the given
    // column. A text column gives 0, a chart gives more, so the count tells where the chart was
    // painted.
    auto bandsIn = [&](int column) {
        const QImage image = list->viewport()->grab().toImage();
        // Setting this variable saves a picture of the window for looking at; a later call writes
        // over the earlier one, and the checks are not affected.
        if (qEnvironmentVariableIsSet("SKYVANE_SUMMARY_SHOT"))
            view->window()->grab().save(qEnvironmentVariable("SKYVANE_SUMMARY_SHOT"));
        const ColorRef background = view->GetCellBackgroundColor(false, false);
        const QRgb a = Rgb(OffsetColor(background));
        const int left = list->columnViewportPosition(column);
        const int y = list->rowViewportPosition(1) + list->rowHeight(1) / 2;
        int count = 0;
        // Two pixels are left out at each side to stay off the column's edges, and the image width
        // bounds the loop because a column may reach past the viewport.
        for (int x = left + 2; x < left + list->columnWidth(column) - 2 && x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == a;
        return count;
    };
    EXPECT_EQ(ViewEclipsesSummary::kChartColumn, view->ChartColumn());
    EXPECT_GT(bandsIn(1), 0);
    EXPECT_EQ(bandsIn(0), 0);
    // Dragged first, the chart column gives the chart to "Satellite".
    list->SetColumnOrderQuietly({1, 0});
    EXPECT_EQ(view->ChartColumn(), 0);
    list->viewport()->update();
    Drain();
    EXPECT_GT(bandsIn(0), 0);
}

TEST_F(EclipsesSummaryViewTest, TooltipsOnlyOverABar)
{
    ViewEclipsesSummary* view = MakeView({});
    const ChartCase chart;
    const double t = chart.viewDate;
    EclipsesSummaryResult result;
    EclipsesSummaryResult::Entry entry;
    entry.row.name = "kilo";
    entry.row.satelliteExists = true;
    entry.row.viewDate = t;
    entry.row.hours = 24;
    entry.row.eclipses = {ChartCase::Eclipse(t + 5 * kHour, t + 6 * kHour)};
    result.entries.push_back(entry);
    const int chartColumn = ViewEclipsesSummary::kChartColumn;
    // At 40 pixels an hour the bar from 5 to 6 hours covers x 200 to 240, so 220 hits it. x 100 is
    // 2.5 hours in, where there is no bar, and the same point in column 0 gives no text either.
    EXPECT_EQ(view->GetCellToolTip(result, 0, chartColumn, chart.cell, {220, 5}),
              EclipseToolTip("kilo", entry.row.eclipses[0], false));
    EXPECT_TRUE(view->GetCellToolTip(result, 0, chartColumn, chart.cell, {100, 5}).isEmpty());
    EXPECT_TRUE(view->GetCellToolTip(result, 0, 0, chart.cell, {220, 5}).isEmpty());
}

TEST_F(EclipsesSummaryViewTest, OneRowPerSatelliteSortedByNameAndTheChartColumnDoesNotSort)
{
    ViewEclipsesSummary* view = MakeView({70001, 70002, 70003, 70000});
    ASSERT_EQ(Rows(view), 4);
    EXPECT_NE(view->List()->Model().RowOf(MakeSatelliteId(70000)), -1);
    // The starting order is not assumed. A click on the column already sorted would reverse it, so
    // the first click is made only when needed and the second only to turn a reversed order back.
    if (view->SortColumn() != 0 || view->SortReverse()) {
        view->OnColumnClick(0);
        if (view->SortReverse())
            view->OnColumnClick(0);
    }
    const QStringList want = {QStringLiteral("Alpha"), QStringLiteral("kilo"), QStringLiteral("mike"),
                              QStringLiteral("zulu")};
    QStringList names;
    for (int row = 0; row < Rows(view); ++row)
        names << Name(view, row);
    EXPECT_EQ(names, want);
    // A click on the chart heading must leave the sort column, the direction and the order of the
    // rows as they were.
    view->OnColumnClick(ViewEclipsesSummary::kChartColumn);
    EXPECT_EQ(view->SortColumn(), 0);
    EXPECT_FALSE(view->SortReverse());
    for (int row = 0; row < Rows(view); ++row)
        EXPECT_EQ(Name(view, row), want[row]);
    EXPECT_EQ(view->GetColumnHeading(1), QStringLiteral("Eclipses"));
    EXPECT_EQ(view->GetTitlePrefix(), QStringLiteral("Eclipses summary"));
    EXPECT_EQ(view->HelpTopic(), QStringLiteral("ViewsEclipsesSummary.htm"));
    EXPECT_FALSE(view->Output().CanSave());
}

TEST_F(EclipsesSummaryViewTest, RowsHoldTheEnginesEclipsesOverTheSpan)
{
    ViewEclipsesSummary* view = MakeView({70001, 70002});
    const auto result = std::dynamic_pointer_cast<const EclipsesSummaryResult>(view->HandOver().CurrentResult());
    ASSERT_TRUE(result);
    ASSERT_EQ(result->entries.size(), 2u);
    for (const auto& entry : result->entries) {
        const auto* instance = dynamic_cast<SatelliteInstance*>(entry.instance.Get());
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(entry.row.hours, 24);
        ASSERT_FALSE(entry.row.eclipses.empty());
        for (size_t i = 0; i < entry.row.eclipses.size(); ++i) {
            // The published row must hold the instance's own eclipses at the same indexes. The
            // doubles are compared exactly, since both sides should carry the same values.
            EclipseInformation e;
            ASSERT_TRUE(instance->GetEclipse(static_cast<int>(i), e));
            EXPECT_EQ(entry.row.eclipses[i].entry, e.entry);
            EXPECT_EQ(entry.row.eclipses[i].exit, e.exit);
        }
        // The cache reaches the end of the span.
        EXPECT_GT(entry.row.eclipses.back().exit, entry.row.viewDate + 22 * kHour);
    }
}

TEST_F(EclipsesSummaryViewTest, DocumentsOpenWithClampedHours)
{
    // Numbers outside the range are clamped, but "text" is no number and gives the default of 24
    // rather than the lower limit.
    const std::pair<const char*, int> cases[] = {{"0", 1}, {"-5", 1}, {"100000", 255}, {"text", 24}, {"48", 48}};
    for (const auto& [hours, want] : cases) {
        pugi::xml_document doc;
        auto element = doc.append_child("ViewEclipsesSummary");
        element.append_child("Properties").append_attribute("TIME_NUM_HOURS") = hours;
        // The hours are already read and clamped in the constructor; this view is never placed or
        // calculated.
        ViewEclipsesSummary view(&element);
        EXPECT_EQ(view.Hours(), want) << hours;
    }
    pugi::xml_document doc;
    auto element = doc.append_child("ViewEclipsesSummary");
    element.append_child("Properties").append_attribute("TIME_NUM_HOURS") = "0";
    ViewEclipsesSummary* view = MakeView({70001}, &element);
    ASSERT_TRUE(Recalculate(view));
    // The clamped value must also arrive in the committed settings, which the recalculation takes
    // over from the edited ones.
    EXPECT_EQ(view->CommittedHours(), 1);
    pugi::xml_document saved;
    view->SaveToXml(saved);
    EXPECT_STREQ(saved.first_child().name(), "ViewEclipsesSummary");
    // The document came in with "0" and is saved with the clamped value. as_int gives 0 for a
    // missing attribute, so a result of 1 also proves that it was written.
    EXPECT_EQ(saved.first_child().child("Properties").attribute("TIME_NUM_HOURS").as_int(), 1);
}

TEST_F(EclipsesSummaryViewTest, TheOwnPageEditsTheInterval)
{
    ViewEclipsesSummary* view = MakeView({70001});
    auto* page = dynamic_cast<ViewEclipsesSummaryPP*>(view->GetOwnPage());
    ASSERT_NE(page, nullptr);
    QSpinBox* edit = page->HoursEdit();
    // The spin box has the same limits as the clamp, so the page cannot offer a value that the
    // view would change.
    EXPECT_EQ(edit->minimum(), 1);
    EXPECT_EQ(edit->maximum(), 255);
    EXPECT_EQ(view->Hours(), 24);
}

} // namespace
