// The solar view in a real child frame with the program's Sun: its rows and
// texts, colours, the recomputations a change of centre, interval, days or
// date causes and the one a font change does not, the Time order, printing
// and CSV in computation order, its page and odd documents.
#include "support/table_view_support.h"
#include "TestPaths.h"

#include "ui/CenterForm.h"
#include "model/astro/TimeHelpers.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/core/Formatting.h"
#include "model/core/Paths.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/tables/ViewSolar.h"
#include "views/tables/ViewSolarPP.h"

#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "table_test_values.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <sstream>

using namespace tabletest;

namespace {

// Fixture for the solar view. MakeSolar sets up a whole view before it goes into its frame, Cell
// and Column read back the texts the list's model shows, and Table reaches past the texts to the
// computed days behind them. Tests change the view, call Recalculate and read again.
class SolarViewTest : public KernelTableViewFixture {
protected:
    // A failed kernel check leaves SetUp at once, and gtest then skips the test body. The bodies
    // are put in the services here because the views are made later, in the test bodies.
    void SetUp() override
    {
        ASSERT_TRUE(kernelsLoaded_);
        TableViewFixture::SetUp();
        services_.bodies = bodies_;
    }

    // A view at a fixed position, its time frozen at jd.
    ViewSolar* MakeSolar(double latitudeDeg, double longitudeDeg, double jd, int interval, int days)
    {
        auto* view = new ViewSolar();
        ViewCenter center;
        // Longitude comes first here, while MakeSolar itself takes latitude first. Swapping them
        // would still compile and would move the site.
        center.SetFixedPosition(longitudeDeg, latitudeDeg, 0.0);
        view->SetCenter(center);
        view->SetIntervalMinutes(interval);
        view->SetNumDays(days);
        view->Time().SetPaused(true, jd);
        return MakeTableView(view);
    }

    // The row is the one shown, so after a sort the same number can mean another event.
    static QString Cell(ViewSolar* view, int row, int column)
    {
        const TextualTableModel& model = view->List()->Model();
        return model.data(model.index(row, column)).toString();
    }
    static std::vector<QString> Column(ViewSolar* view, int column)
    {
        std::vector<QString> cells;
        for (int row = 0; row < view->List()->Model().rowCount(); ++row)
            cells.push_back(Cell(view, row, column));
        return cells;
    }
    // The cast is to a reference, so a result of another type throws instead of giving null. The
    // returned table belongs to the current result, so fetch it anew after a Recalculate.
    static const SolarEventTable& Table(ViewSolar* view)
    {
        return *dynamic_cast<const SolarResult&>(*view->HandOver().CurrentResult()).table;
    }
};

// Expected texts come from asking the Sun directly with the same moment, site and refraction
// setting as the view, then passing the numbers through the shared formatters. A difference
// therefore points at the view and not at the astronomy.
TEST_F(SolarViewTest, RowsShowTheEnginesEventsWithTheirColours)
{
    ViewSolar* view = MakeSolar(48.2, 16.37, kDec21 + 0.25, 0, 2);
    EXPECT_EQ(view->GetViewClassName(), "ViewSolar");
    EXPECT_EQ(view->HelpTopic(), "ViewsSolar.htm");
    // Two days of three events with an empty row between them make seven rows: 0 to 2 are the
    // first day, 3 is the separator and 4 to 6 are the second day.
    EXPECT_EQ(Column(view, kSolarColumnEvent),
              (std::vector<QString>{"Sunrise", "Transit", "Sunset", "", "Sunrise", "Transit", "Sunset"}));

    SunRiseTransitSet r;
    GeodeticPosition site;
    site.SetLatitudeDeg(48.2);
    site.SetLongitudeDeg(16.37);
    ASSERT_TRUE(bodies_->GetSun()->ComputeRiseTransitSet(kDec21 + 0.25, site, CurrentViewServices().RefractionCorrection(), r));
    std::string rise, duration, elevation;
    FormatJulianDate(r.riseJulianDate, rise, false, false);
    // The length of the day, sunset minus sunrise, stands on the sunrise row. The transit row
    // leaves that column empty.
    FormatDuration(r.setJulianDate - r.riseJulianDate, duration);
    double el = 0, az = 0;
    ASSERT_TRUE(bodies_->GetSun()->GetLookAnglesFromSite(r.transitJulianDate, site, CurrentViewServices().RefractionCorrection(), el, az));
    FormatElevation(el, elevation, 2, 0);
    EXPECT_EQ(Cell(view, 0, kSolarColumnTime).toStdString(), rise);
    EXPECT_EQ(Cell(view, 0, kSolarColumnDuration).toStdString(), duration);
    EXPECT_EQ(Cell(view, 1, kSolarColumnDuration), "");
    EXPECT_EQ(Cell(view, 1, kSolarColumnElevation).toStdString(), elevation);
    // At 48.2 degrees north the Sun crosses the meridian due south, so the azimuth is exactly half
    // a circle.
    EXPECT_EQ(Cell(view, 1, kSolarColumnAzimuth), "180:00:00");
    for (int column = 0; column < kSolarColumnCount; ++column)
        EXPECT_EQ(Cell(view, 3, column), "") << "the separator, column " << column;

    const ViewResult& result = *view->HandOver().CurrentResult();
    // The background depends on the row's event, with one value each for sunrise, transit and
    // sunset. The last argument changes it too: the sunset row goes from 0x0000FF to 0x7F00FF. The
    // separator falls back to the view's ordinary background.
    EXPECT_EQ(view->GetCellColors(result, 0, 0, false).background, 0x00FF00u);
    EXPECT_EQ(view->GetCellColors(result, 1, 0, false).background, 0x00FFFFu);
    EXPECT_EQ(view->GetCellColors(result, 2, 0, false).background, 0x0000FFu);
    EXPECT_EQ(view->GetCellColors(result, 2, 0, true).background, 0x7F00FFu);
    EXPECT_EQ(view->GetCellColors(result, 3, 0, false).background, view->GetCellBackgroundColor(false, false));
    // Rows are no objects.
    for (int row = 0; row < view->List()->Model().rowCount(); ++row)
        EXPECT_FALSE(IsTrackableId(view->List()->Model().RowId(row)) || IsObserverId(view->List()->Model().RowId(row)));

    // The subtitle is the position; the title its date.
    const QString title = view->Time().BuildTitleText();
    EXPECT_TRUE(title.startsWith("Solar [")) << title.toStdString();
    EXPECT_TRUE(title.contains(" - ")) << title.toStdString();

    // What a person sees.
    QWidget* frame = view->window();
    frame->grab().save(QDir(SKYVANE_BINARY_DIR).filePath("view_solar.png"));
}

TEST_F(SolarViewTest, FortyFiveMinuteSamplesAndPolarDays)
{
    // At 69.65 degrees north the December Sun stays below the horizon. The whole day shrinks to
    // one row, without 45 minute samples, and its time is the day's midnight although the view
    // stands at noon.
    ViewSolar* view = MakeSolar(69.65, 18.96, kDec21 + 0.5, 45, 1);
    EXPECT_EQ(Column(view, kSolarColumnEvent), std::vector<QString>{"Never rises"});
    EXPECT_EQ(Cell(view, 0, kSolarColumnElevation), "---");
    EXPECT_EQ(Cell(view, 0, kSolarColumnAzimuth), "---");
    std::string midnight;
    FormatJulianDate(kDec21, midnight, false, false);
    EXPECT_EQ(Cell(view, 0, kSolarColumnTime).toStdString(), midnight);

    view->Time().SetPaused(false);
    view->Time().SetPaused(true, kJun21 + 0.5);
    ASSERT_TRUE(Recalculate(view));
    const std::vector<QString> events = Column(view, kSolarColumnEvent);
    // 1440 minutes divided by 45 give 32 samples, the last at 31 * 45 = 1395 minutes, which is
    // 23:15. "Never sets" stands on the first sample's row; a row of its own would make 33.
    ASSERT_EQ(events.size(), 32u) << "0:00 to 23:15 every 45 minutes";
    EXPECT_EQ(events[0], "Never sets");
    for (size_t i = 1; i < events.size(); ++i)
        EXPECT_EQ(events[i], "");
}

// EngineCalls is the measure here: it must stand still when a change has no bearing on the events
// and grow when it has.
TEST_F(SolarViewTest, OnlyChangedKeysRecomputeAndFontsRepaint)
{
    ViewSolar* view = MakeSolar(48.2, 16.37, kDec21 + 0.25, 10, 3);
    const long first = view->EngineCalls();
    EXPECT_GT(first, 0);
    // Kept so that the result after the font change can be shown to carry this same table.
    const auto table = dynamic_cast<const SolarResult&>(*view->HandOver().CurrentResult()).table;

    // Bold face: the list repaints with it, nothing is computed.
    {
        // The edited font is changed under the worker's lock. The braces end the lock's scope
        // before Recalculate, so it is not held while the worker computes.
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        view->EditedFont().bold = true;
    }
    ASSERT_TRUE(Recalculate(view));
    EXPECT_EQ(view->EngineCalls(), first);
    EXPECT_EQ(dynamic_cast<const SolarResult&>(*view->HandOver().CurrentResult()).table, table);
    EXPECT_TRUE(view->List()->font().bold());

    long calls = view->EngineCalls();
    // Each step is measured against the count left by the step before, which is why calls is
    // captured by reference and moved on at the end. A failed ASSERT in here leaves just the
    // lambda, and the test goes on with the next change.
    auto expectRecompute = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(Recalculate(view));
        EXPECT_GT(view->EngineCalls(), calls);
        calls = view->EngineCalls();
    };
    view->SetIntervalMinutes(30);
    expectRecompute("interval");
    view->SetNumDays(4);
    expectRecompute("days");
    EXPECT_EQ(Table(view).days.size(), 4u);
    ViewCenter center;
    center.SetFixedPosition(2.35, 48.85, 0.0);
    view->SetCenter(center);
    expectRecompute("centre");
    view->Time().SetPaused(false);
    view->Time().SetPaused(true, kDec21 + 1.25);
    expectRecompute("next day");
    // Later the same day: the same events.
    view->Time().SetPaused(false);
    // 1.25 and 1.75 lie in the same day after kDec21, so the count must stay: the events hang on
    // the date and not on the time of day.
    view->Time().SetPaused(true, kDec21 + 1.75);
    ASSERT_TRUE(Recalculate(view));
    EXPECT_EQ(view->EngineCalls(), calls);
}

TEST_F(SolarViewTest, OnlyTimeSortsAndPrintingKeepsTheComputationOrder)
{
    ViewSolar* view = MakeSolar(48.2, 16.37, kDec21 + 0.25, 0, 2);
    // The view starts on the Event column, which does not reorder the rows, so this is the order
    // of computation.
    const std::vector<QString> computed = Column(view, kSolarColumnTime);
    EXPECT_EQ(view->SortColumn(), kSolarColumnEvent);

    view->OnColumnClick(kSolarColumnTime);
    // Computed rows already run forward in time, so the first click changes nothing visible. The
    // second click reverses them.
    EXPECT_EQ(Column(view, kSolarColumnTime), computed);
    view->OnColumnClick(kSolarColumnTime);
    EXPECT_TRUE(view->SortReverse());
    EXPECT_EQ(Column(view, kSolarColumnTime), std::vector<QString>(computed.rbegin(), computed.rend()));
    // Other columns do not sort.
    view->OnColumnClick(kSolarColumnElevation);
    EXPECT_EQ(view->SortColumn(), kSolarColumnTime);

    // The list is still sorted by time in reverse here. Sunrise ahead of sunset in the print and
    // the CSV below thus shows that output does not follow the screen.
    const QString pdf = PrintToPdf(view);
    ASSERT_FALSE(pdf.isEmpty());
    const std::vector<std::string> pages = PdfPageTexts(pdf);
    ASSERT_FALSE(pages.empty());
    const std::string& text = pages[0];
    EXPECT_NE(text.find("Elevation (d:m:s)"), std::string::npos);
    // find gives the first place of each word, so the first printed day is compared. In the
    // screen's order Sunset would lead.
    const size_t sunrise = text.find("Sunrise"), transit = text.find("Transit"), sunset = text.find("Sunset");
    ASSERT_NE(sunrise, std::string::npos);
    EXPECT_LT(sunrise, transit);
    EXPECT_LT(transit, sunset);

    std::istringstream csv(SaveCsv(view));
    std::vector<std::string> lines;
    for (std::string line; std::getline(csv, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 8u);
    EXPECT_EQ(lines[0].rfind("Time,Event,", 0), 0u) << lines[0];
    EXPECT_NE(lines[1].find("Sunrise"), std::string::npos);
    EXPECT_NE(lines[3].find("Sunset"), std::string::npos);
    // getline cuts at the line feed and leaves the carriage return, so an empty row consists of
    // commas and perhaps that one character.
    EXPECT_EQ(lines[4].find_first_not_of(",\r"), std::string::npos) << "the separator: " << lines[4];
    EXPECT_NE(lines[5].find("Sunrise"), std::string::npos);
}

TEST_F(SolarViewTest, OddDocumentsOpen)
{
    struct Case {
        const char* interval;
        const char* days;
        int wantInterval;
        int wantDays;
        // An empty list leaves the events unchecked for that case.
        std::vector<int> wantCodesFirstDay; // without the separator
    };
    // Numeric intervals are kept as written, even -5 and 100000, while days are brought into 1 to
    // 255: 0 becomes 1 and 300 becomes 255. A word in place of a number gives the default
    // interval. 100000 minutes is longer than a day's 1440, so a single sample appears, after
    // sunrise.
    const std::vector<Case> cases = {
        {"-5", "0", -5, 1, {kSolarSunrise, kSolarTransit, kSolarSunset}},
        {"100000", "300", 100000, 255, {kSolarSunrise, kSolarSample, kSolarTransit, kSolarSunset}},
        {"ten", "2", ViewSolar::kDefaultIntervalMinutes, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        pugi::xml_document document;
        pugi::xml_node element = document.append_child("ViewSolar");
        pugi::xml_node properties = element.append_child("Properties");
        properties.append_attribute("INTERVAL_MINUTES") = c.interval;
        properties.append_attribute("TIME_NUM_DAYS") = c.days;
        properties.append_attribute("CENTER_TYPE") = 4;
        auto* view = new ViewSolar(&element);
        EXPECT_EQ(view->IntervalMinutes(), c.wantInterval);
        EXPECT_EQ(view->NumDays(), c.wantDays);
        // These documents carry no date, so the time is frozen here, before the first computation.
        view->Time().SetPaused(true, kDec21 + 0.25);
        MakeTableView(view);
        const SolarEventTable& table = Table(view);
        EXPECT_EQ(table.days.size(), static_cast<size_t>(c.wantDays));
        if (!c.wantCodesFirstDay.empty()) {
            std::vector<int> codes;
            for (int e = 0; e < table.days[0].GetSampleCount(); ++e)
                codes.push_back(table.days[0].Sample(e)->code);
            EXPECT_EQ(codes, c.wantCodesFirstDay);
        }
        Close(view);
    }
}

TEST_F(SolarViewTest, PoleAndDateLineCentres)
{
    // Naming std::pair in one entry fixes the list's type for the others; with bare braces
    // throughout it could not be deduced. 180 and -180 are the same meridian written in both ways.
    for (const auto& [latitude, longitude] : {std::pair{90.0, 0.0}, {-90.0, 0.0}, {0.0, 180.0}, {0.0, -180.0}}) {
        SCOPED_TRACE(std::to_string(latitude) + " " + std::to_string(longitude));
        ViewSolar* view = MakeSolar(latitude, longitude, kDec21 + 0.5, 60, 2);
        EXPECT_GT(view->List()->Model().rowCount(), 0);
        // Days without sunrise or sunset must still have a real time in each row. The separator
        // passes as well, since its text is empty and not dashes.
        for (int row = 0; row < view->List()->Model().rowCount(); ++row)
            EXPECT_NE(Cell(view, row, kSolarColumnTime), "---");
        Close(view);
    }
}

TEST_F(SolarViewTest, PageAndDocumentRoundTrip)
{
    ViewSolar* view = MakeSolar(48.2, 16.37, kDec21 + 0.25, 10, 3);
    auto* page = dynamic_cast<ViewSolarPP*>(view->GetOwnPage());
    ASSERT_NE(page, nullptr);
    page->resize(600, 500);
    page->show();
    // The page fills its controls once it is shown and events have run, so the values are read
    // after this.
    Drain();
    ASSERT_TRUE(page->IsInitialized());
    EXPECT_EQ(page->IntervalEdit()->value(), 10);
    EXPECT_EQ(page->DaysEdit()->value(), 3);
    // The page is stricter than a document: its editor stops at 120 minutes, while a loaded
    // interval may lie far outside that.
    EXPECT_EQ(page->IntervalEdit()->maximum(), 120);
    EXPECT_EQ(page->DaysEdit()->minimum(), 1);
    EXPECT_EQ(page->DaysEdit()->maximum(), 255);
    EXPECT_FALSE(page->Control(1080)->isEnabled()) << "no font size";
    page->grab().save(QDir(SKYVANE_BINARY_DIR).filePath("view_solar_page.png"));

    // A typed longitude centres on the position.
    const CenterControls& controls = page->Center()->Controls();
    ASSERT_NE(controls.observerRadio, nullptr);
    EXPECT_EQ(controls.objectRadio, nullptr) << "no objects";
    // The other choice is taken first, so that the switch to the longitude can be seen to come
    // from typing. Key clicks are used because a QLineEdit reports text set by code differently
    // from text a user edits.
    controls.observerRadio->setChecked(true);
    controls.longitude->clear();
    QTest::keyClicks(controls.longitude, "7");
    EXPECT_TRUE(controls.longitudeRadio->isChecked());
    EXPECT_FALSE(controls.observerRadio->isChecked());
    EXPECT_TRUE(page->IsModified());

    page->IntervalEdit()->setValue(45);
    page->DaysEdit()->setValue(7);
    ASSERT_TRUE(page->ApplyToView());
    EXPECT_EQ(view->IntervalMinutes(), 45);
    EXPECT_EQ(view->NumDays(), 7);
    ASSERT_TRUE(Recalculate(view));
    EXPECT_EQ(Table(view).days.size(), 7u);
    page->hide();

    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Views");
    view->SaveToXml(root);
    pugi::xml_node element = root.child("ViewSolar");
    ASSERT_TRUE(element);
    pugi::xml_node properties = element.child("Properties");
    EXPECT_EQ(properties.attribute("INTERVAL_MINUTES").as_int(), 45);
    EXPECT_EQ(properties.attribute("TIME_NUM_DAYS").as_int(), 7);
    // The copy is built from the element just written and never goes into a frame, so the test
    // deletes it itself.
    auto* copy = new ViewSolar(&element);
    EXPECT_EQ(copy->IntervalMinutes(), 45);
    EXPECT_EQ(copy->NumDays(), 7);
    {
        // The braces matter: the lock lives inside the copy and must be released before the copy
        // is deleted.
        std::lock_guard lock(copy->HandOver().Worker().GroupLock());
        EXPECT_EQ(copy->EditedCenter().GetType(), ViewCenter::kFixedPosition);
        EXPECT_NEAR(copy->EditedCenter().GetFixedPosition().GetLongitudeDeg(), 7.0, 1e-9);
    }
    delete copy;
}

} // namespace
