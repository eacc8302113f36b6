// The listing view shown: its step times, cells against the engine, the
// highlighted rows, the sortable columns, CSV sections, its document and bad
// documents.

#include "passes_view_support.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/Formatting.h"
#include "model/core/Numbers.h"
#include "model/core/Xml.h"
#include "views/tables/HeaderIntervalsPages.h"
#include "views/tables/ViewListing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace passes_test;

namespace {

// 2024-01-01 10:17:42 UTC.
const double kTenSeventeen = 2460310.5 + (10.0 + 17.0 / 60.0 + 42.0 / 3600.0) / 24.0;

class ListingView : public ViewTest {};

std::string ListingTime(double julianDate)
{
    std::string text;
    FormatJulianDate(julianDate, text, true, false);
    return text;
}

TEST_F(ListingView, TenMinuteStepsFromTenSeventeenFortyTwo)
{
    ViewListing* view = Make<ViewListing>(kTenSeventeen);
    ListingSettings settings = view->EditedSettings();
    settings.count = 4;
    view->SetEditedSettings(settings);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddSatellite(*view, "ISS-LIKE");
    ASSERT_TRUE(Settle(*view));
    // Which direction one click gives depends on the sort in force, so a second click follows if
    // the list came out descending. Ascending by time with a single satellite makes the shown row
    // equal to the step.
    view->OnColumnClick(kListingColumnTime);
    if (view->SortReverse())
        view->OnColumnClick(kListingColumnTime);
    ASSERT_EQ(Rows(*view), 4);
    for (int step = 0; step < 4; ++step) {
        // The minutes of step 3 are 17 + 30 = 47, and the start's 42 seconds are absent: the rows
        // run 10:17:00, 10:27:00, 10:37:00 and 10:47:00.
        const double want = 2460310.5 + (10.0 + (17.0 + 10.0 * step) / 60.0) / 24.0;
        EXPECT_EQ(Cell(*view, step, kListingColumnTime).toStdString(), ListingTime(want)) << step;
    }
}

TEST_F(ListingView, ADayStepStartsAtTheLastNoonUtc)
{
    ViewListing* view = Make<ViewListing>(kTenSeventeen);
    ListingSettings settings;
    settings.unit = kListingDays;
    settings.length = 1;
    settings.count = 2;
    view->SetEditedSettings(settings);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddSatellite(*view, "ISS-LIKE");
    ASSERT_TRUE(Settle(*view));
    view->OnColumnClick(kListingColumnTime);
    if (view->SortReverse())
        view->OnColumnClick(kListingColumnTime);
    // A Julian day begins at 12:00 UTC. The view time is about 2460310.929, so the first row is
    // noon of 2023-12-31 and the second, noon of 2024-01-01, already lies after the view time.
    EXPECT_EQ(Cell(*view, 0, kListingColumnTime).toStdString(), ListingTime(2460310.0));
    EXPECT_EQ(Cell(*view, 1, kListingColumnTime).toStdString(), ListingTime(2460311.0));
}

TEST_F(ListingView, CellsEqualTheEngineAndOnlyRowsAboveTheHorizonAreHighlighted)
{
    ViewListing* view = Make<ViewListing>(kEpoch);
    ListingSettings settings;
    // Forty ten-minute steps span 6 h 30 min, in which the satellite has to be seen on both sides
    // of the horizon for the counts at the end.
    settings.count = 40;
    view->SetEditedSettings(settings);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddSatellite(*view, "MOLNIYA-LIKE");
    ASSERT_TRUE(Settle(*view));
    ASSERT_EQ(Rows(*view), 40);
    CSharedPtr<Satellite> satellite = satellites_.back();
    int highlighted = 0;
    const ViewResult& result = *view->HandOver().CurrentResult();
    for (int r = 0; r < 40; ++r) {
        // The list's model shows rows in sorted order while the result keeps its own, so a shown
        // row has to be translated before GetRowKind or GetCellColors is asked about it.
        const size_t index = view->List()->Model().ResultRow(r);
        // The step is taken from the row's id, not from r, so the check holds under any sort
        // order. The local settings are the ones given to the view, so StepTime gives the expected
        // dates.
        const double t = settings.StepTime(kEpoch, static_cast<int>(GetIdSubIndex(view->List()->Model().RowId(r))));
        double elevation = 0, azimuth = 0;
        GeodeticPosition position;
        ASSERT_TRUE(satellite->GetLookAnglesAndPosition(t, kZurich, elevation, azimuth, position, false));
        RangeInformation range;
        ASSERT_TRUE(satellite->GetRangeRate(t, kZurich, range));
        std::string text;
        EXPECT_EQ(Cell(*view, r, kListingColumnTime).toStdString(), ListingTime(t));
        FormatElevation(elevation, text, 2, 0);
        EXPECT_EQ(Cell(*view, r, kListingColumnElevation).toStdString(), text);
        FormatAzimuth(azimuth, text, 2, 0);
        EXPECT_EQ(Cell(*view, r, kListingColumnAzimuth).toStdString(), text);
        EXPECT_EQ(Cell(*view, r, kListingColumnRange).toStdString(), StrFormat("%3.1f", range.rangeKm));
        EXPECT_EQ(Cell(*view, r, kListingColumnRangeRate).toStdString(), StrFormat("%3.3f", range.rangeRateKmPerSec));
        FormatLongitude(position.GetLongitudeDeg(), text, 2, true);
        EXPECT_EQ(Cell(*view, r, kListingColumnLongitude).toStdString(), text);
        FormatLatitude(position.GetLatitudeDeg(), text, 2, true);
        EXPECT_EQ(Cell(*view, r, kListingColumnLatitude).toStdString(), text);
        EXPECT_EQ(Cell(*view, r, kListingColumnAltitude).toStdString(), StrFormat("%3.1f", position.GetAltitudeKm()));
        const bool above = view->GetRowKind(result, index) == TextualRowKind::Highlighted;
        EXPECT_EQ(above, elevation > 0.0) << r;
        highlighted += above;
        const TextualCellColors colors = view->GetCellColors(result, index, 0, false);
        EXPECT_EQ(colors.background, above ? TextualListColors{}.active : TextualListColors{}.normal);
    }
    EXPECT_GT(highlighted, 0);
    EXPECT_LT(highlighted, 40);
}

TEST_F(ListingView, TimeDescendingListsTheLastStepFirstAndOtherColumnsDoNotSort)
{
    ViewListing* view = Make<ViewListing>(kEpoch);
    ListingSettings settings;
    settings.count = 3;
    view->SetEditedSettings(settings);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddSatellite(*view, "MOLNIYA-LIKE");
    // ISS-LIKE is added last yet has to come first within each step, which shows that names stay
    // ascending while time runs descending.
    AddSatellite(*view, "ISS-LIKE");
    ASSERT_TRUE(Settle(*view));
    view->OnColumnClick(kListingColumnTime);
    if (!view->SortReverse())
        view->OnColumnClick(kListingColumnTime);
    std::vector<std::string> shown;
    for (int r = 0; r < Rows(*view); ++r)
        shown.push_back(StrFormat("%u %s", GetIdSubIndex(view->List()->Model().RowId(r)),
                                  Cell(*view, r, kListingColumnName).toStdString().c_str()));
    EXPECT_EQ(shown, (std::vector<std::string>{"2 ISS-LIKE", "2 MOLNIYA-LIKE", "1 ISS-LIKE", "1 MOLNIYA-LIKE",
                                               "0 ISS-LIKE", "0 MOLNIYA-LIKE"}));
    for (int column = kListingColumnElevation; column < kListingColumnCount; ++column)
        EXPECT_FALSE(view->IsColumnSortable(column));
    view->OnColumnClick(kListingColumnRange);
    EXPECT_EQ(view->SortColumn(), kListingColumnTime);
}

TEST_F(ListingView, BadDocumentsOpenWithMendedSettings)
{
    const struct {
        const char* unit;
        const char* length;
        const char* count;
        // Units 9 and x fall back to 1, the lengths nan, inf and 0 to 10, and a count is held
        // within 1 to 255 or becomes 100 when it is no number. The last case is valid and must
        // come through unchanged.
        int wantUnit;
        double wantLength;
        int wantCount;
    } cases[] = {{"1", "nan", "0", 1, 10.0, 1},    {"9", "inf", "300", 1, 10.0, 255},
                 {"2", "0", "-1", 2, 10.0, 1},     {"x", "2.5", "text", 1, 2.5, 100},
                 {"3", "1", "7", 3, 1.0, 7}};
    for (const auto& c : cases) {
        pugi::xml_document document;
        ASSERT_TRUE(LoadXmlText(StrFormat("<ViewListing><Properties TIME_TYPE_INTERVAL=\"%s\" "
                                          "TIME_LENGTH_INTERVAL=\"%s\" TIME_NUM_INTERVALS=\"%s\"/></ViewListing>",
                                          c.unit, c.length, c.count),
                                document));
        const pugi::xml_node element = DocumentElement(document);
        ViewListing view(&element);
        const ListingSettings settings = view.EditedSettings();
        EXPECT_EQ(settings.unit, c.wantUnit) << c.unit;
        EXPECT_EQ(settings.length, c.wantLength) << c.length;
        EXPECT_EQ(settings.count, c.wantCount) << c.count;
    }
}

TEST_F(ListingView, CsvSectionsPerObjectWithSatellitesOnTheHeader)
{
    ViewListing* view = Make<ViewListing>(kEpoch);
    ListingSettings settings;
    settings.count = 2;
    // With the satellites on the header each satellite is a tab and the rows are observers: two
    // observers with two steps give 4 rows in each.
    settings.satellitesOnHeader = true;
    view->SetEditedSettings(settings);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddObserver(*view, 2, "Quito", kQuito);
    AddSatellite(*view, "ISS-LIKE");
    // The comma in this name serves the CSV check: the title has to be quoted in the file or it
    // would split into two fields.
    AddSatellite(*view, "GEO-LIKE", 0, "GEO, slot 80E");
    ASSERT_TRUE(Settle(*view));
    EXPECT_EQ(TabTexts(*view), (std::vector<QString>{"ISS-LIKE [25544]", "GEO, slot 80E [40002]"}));
    QTemporaryDir folder;
    const QString path = folder.filePath("listing.csv");
    // The call only starts the saving job, so the file may be opened only after WaitForTableJob
    // has returned.
    ASSERT_TRUE(view->StartSaveTableCsv(path));
    view->WaitForTableJob();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
    ASSERT_GE(lines.size(), 14);
    EXPECT_EQ(lines[0], "ISS-LIKE [25544]");
    EXPECT_TRUE(lines[2].startsWith("Observer,Time,Elevation (d:m:s)"));
    EXPECT_EQ(lines[7], "\"GEO, slot 80E [40002]\"");
    // The test sets no sort, so either observer may come first.
    EXPECT_TRUE(lines[10].startsWith("Zurich,") || lines[10].startsWith("Quito,"));
}

// Every tab of a CSV file and of a print is that tab's own table: the rows
// and values its table shows when it is selected, in that order under the
// same sort, whichever tab is shown.
TEST_F(ListingView, EveryTabIsSavedAndPrintedAsItsOwnTable)
{
    ViewListing* view = Make<ViewListing>(kTenSeventeen);
    ListingSettings settings = view->EditedSettings();
    settings.count = 3;
    view->SetEditedSettings(settings);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddObserver(*view, 2, "Quito", kQuito);
    AddSatellite(*view, "MOLNIYA-LIKE");
    AddSatellite(*view, "ISS-LIKE");
    ASSERT_TRUE(Settle(*view));
    for (const int column : {kListingColumnTime, kListingColumnName}) {
        view->OnColumnClick(column);
        if (!view->SortReverse())
            view->OnColumnClick(column);
        ASSERT_TRUE(view->SortReverse());
        for (const int shown : {0, 1}) {
            SCOPED_TRACE("column " + std::to_string(column) + ", tab " + std::to_string(shown));
            // The tables are read from the window first and then serve as the expected contents of
            // the file and the print. Both values of shown are tried, so output taken from the tab
            // on display alone would fail.
            const std::vector<std::vector<std::string>> tabs = EveryTabShown(*view, shown);
            ASSERT_EQ(tabs.size(), 2u);
            ASSERT_EQ(tabs[0].size(), 6u);
            tabletest::ExpectSavedAndPrintedAs(*view, tabs);
        }
    }
}

TEST_F(ListingView, TheWindowShowsTheTabsOverTheTable)
{
    ViewListing* view = Make<ViewListing>(kTenSeventeen);
    AddObserver(*view, 1, "Zurich", kZurich);
    AddObserver(*view, 2, "Quito", kQuito);
    AddSatellite(*view, "ISS-LIKE");
    AddSatellite(*view, "MOLNIYA-LIKE");
    ASSERT_TRUE(Settle(*view));
    const QImage image = view->grab().toImage();
    EXPECT_FALSE(image.isNull());
    // The picture is written only when the variable names a folder, and the result of saving is
    // not checked, so the test itself needs just a non-null grab.
    if (const QByteArray folder = qgetenv("SKYVANE_SCREENSHOT_DIR"); !folder.isEmpty())
        image.save(QString::fromUtf8(folder) + "/view_listing.png");
}

TEST_F(ListingView, ThePageRefusesABadIntervalAndClampsTheCount)
{
    // Refusals go to a function that does nothing while the test runs; their text is read back
    // through LastRefusal instead. The sink belongs to the class, not to one page, so the last
    // line clears it for later tests.
    ViewPropertyPage::SetRefusalSink([](QWidget*, const QString&) {});
    ViewListing* view = Make<ViewListing>(kEpoch);
    ViewPropertyPage* page = view->GetOwnPage();
    ASSERT_TRUE(page);
    page->Initialize();
    auto* interval = page->Control<QLineEdit>(ViewListingPP::kIntervalEditId);
    auto* unit = page->Control<QComboBox>(ViewListingPP::kUnitComboId);
    auto* count = page->Control<QSpinBox>(ViewListingPP::kCountEditId);
    ASSERT_TRUE(interval && unit && count);
    EXPECT_EQ(interval->text(), "10");
    EXPECT_EQ(interval->maxLength(), 5);
    EXPECT_EQ(unit->currentData().toInt(), kListingMinutes);
    EXPECT_EQ(count->value(), 100);

    for (const char* bad : {"0", "nan", "inf", "-inf", "", "abc"}) {
        interval->setText(bad);
        EXPECT_FALSE(page->ApplyToView()) << bad;
        EXPECT_FALSE(page->LastRefusal().isEmpty());
        EXPECT_EQ(view->EditedSettings().length, 10.0) << bad;
    }
    interval->setText("2.5");
    unit->setCurrentIndex(unit->findData(kListingHours));
    count->setValue(0);
    ASSERT_TRUE(page->ApplyToView());
    ListingSettings settings = view->EditedSettings();
    EXPECT_EQ(settings.length, 2.5);
    EXPECT_EQ(settings.unit, kListingHours);
    EXPECT_EQ(settings.count, 1);
    // The clamped count has to show in the box too, so that the page and the view agree.
    EXPECT_EQ(count->value(), 1);
    count->setValue(999);
    // No unit chosen: minutes.
    unit->setCurrentIndex(-1);
    ASSERT_TRUE(page->ApplyToView());
    settings = view->EditedSettings();
    EXPECT_EQ(settings.count, 255);
    // With no entry selected currentData is an invalid QVariant whose toInt gives 0, itself an
    // accepted unit number, so falling back to minutes takes a step of its own.
    EXPECT_EQ(settings.unit, kListingMinutes);
    // Typed text that reads as the value is kept.
    interval->setText("2.50");
    // The edit already reads as 2.5, the view's length, so loading must not replace what the user
    // typed with a newly formatted "2.5".
    page->LoadFromView();
    EXPECT_EQ(interval->text(), "2.50");
    ViewPropertyPage::SetRefusalSink({});
}

} // namespace
