// The textual values view in a real child frame: every cell against the
// engine's own values with the view's formats, the pass highlight, the sort
// rules, printing and export.

#include "support/table_view_support.h"
#include "TestPaths.h"

#include "ui/AppText.h"
#include "model/astro/TimeHelpers.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/core/Formatting.h"
#include "model/core/Numbers.h"
#include "model/core/Paths.h"
#include "model/elements/TwoLineElements.h"
#include "model/search/PassSearch.h"
#include "model/search/Eclipse.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/tables/ViewTextual.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <algorithm>
#include "table_test_values.h"

#include <gtest/gtest.h>

using namespace tabletest;

namespace {

constexpr uint32_t kIss = 25544;
// The number must match the one given to AddToCatalog, as AddSatellite and Find look the satellite
// up by it.
constexpr uint32_t kEquatorial = 90001; // never above the horizon of the centre
constexpr uint32_t kMoon = 301;
// Shortly after the element set's epoch.

// The line with its checksum digit put right.
std::string WithChecksum(std::string line)
{
    int sum = 0;
    for (size_t i = 0; i < 68; ++i) {
        if (line[i] >= '0' && line[i] <= '9')
            sum += line[i] - '0';
        else if (line[i] == '-')
            sum += 1;
    }
    line[68] = static_cast<char>('0' + sum % 10);
    return line;
}

// Parses the two lines and puts the satellite into the catalogue under the given number. A failed
// ASSERT returns from this function alone, but it counts as fatal for the test, so gtest does not
// run the body after SetUp.
void AddToCatalog(SatelliteCatalog& catalog, uint32_t number, const std::string& name, const std::string& line1,
                  const std::string& line2)
{
    OrbitMeanElementsMessage elements;
    uint32_t parsed = 0;
    ASSERT_TRUE(ParseTwoLineElements(WithChecksum(line1), WithChecksum(line2), elements, parsed)) << name;
    Satellite* satellite = Satellite::CreateFromElements(catalog.GetRegistry(), number, name, elements, false);
    ASSERT_NE(satellite, nullptr);
    ASSERT_TRUE(catalog.SetAt(number, satellite));
}

// Compares the view with the engine. SetUp fills the catalogue and fixes a centre; MakeView puts
// chosen objects into a paused view; RowTexts reads what is shown, and Expected builds the same
// texts from the object itself. Both sides must use the same time and centre for their texts to
// agree.
class ViewTextualTest : public KernelTableViewFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kernelsLoaded_) << "SPICE kernels under " << SKYVANE_BINARY_DIR << "/bin";
        AddToCatalog(services_.satellites, kIss, "ISS (ZARYA)",
                     "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                     "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537");
        // An orbit inclined by 0.01 degrees with 15.5 revolutions a day stays low over the equator
        // and cannot rise at latitude 50. It supplies the rows without a pass.
        AddToCatalog(services_.satellites, kEquatorial, "EQUATOR",
                     "1 90001U 08001A   08264.51782528  .00000000  00000-0  00000-0 0  9990",
                     "2 90001   0.0100 247.4627 0006703 130.5360 325.0288 15.50000000 10000");
        services_.bodies = bodies_;
        TableViewFixture::SetUp();
        center_.SetFixedPosition(10.0, 50.0, 200.0);
        // The centre is a fixed position, so the place worked out for kStart also serves the tests
        // that use another time.
        ASSERT_TRUE(center_.GetPosition(kStart, centerPosition_, {}));
    }

    // A paused view at t with the given objects.
    ViewTextual* MakeView(double t, const std::vector<uint32_t>& satellites, bool moon)
    {
        auto* view = new ViewTextual();
        view->SetCenter(center_);
        view->Time().SetPaused(true, t);
        for (uint32_t number : satellites)
            EXPECT_TRUE(AddSatellite(view, number));
        if (moon) {
            // The body group is edited under the worker's lock, which ends with this block, before
            // the view goes into its frame.
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            EXPECT_TRUE(view->GetSPICEBodyGroup().AddBody(kMoon, bodies_->Lookup(kMoon)));
        }
        return MakeTableView(view);
    }

    // The row's texts as shown.
    QStringList RowTexts(ViewTextual* view, ObjectId id)
    {
        TextualTableModel& model = view->List()->Model();
        const int row = model.RowOf(id);
        QStringList texts;
        if (row < 0)
            return texts;
        for (int c = 0; c < model.columnCount(); ++c)
            texts.push_back(model.data(model.index(row, c)).toString());
        return texts;
    }

    // The eighteen texts the engine's values give at t.
    QStringList Expected(TrackableObject& object, double t, bool satellite)
    {
        const QString none = QStringLiteral("---");
        QStringList texts;
        for (int i = 0; i < 18; ++i)
            texts.push_back(none);
        auto q = [](const std::string& s) { return QString::fromStdString(s); };
        std::string s;
        texts[0] = q(object.GetName());
        object.FormatId(s);
        texts[1] = q(s);
        s.clear();
        object.FormatRevolutionNumber(s, t);
        texts[2] = q(s);
        GeodeticPosition position;
        EXPECT_TRUE(object.GetGeodeticPosition(t, position));
        double elevation = 0;
        double azimuth = 0;
        EXPECT_TRUE(object.GetLookAngles(t, centerPosition_, elevation, azimuth, true));
        s.clear();
        FormatLongitude(position.GetLongitudeDeg(), s, 2, true);
        texts[14] = q(s);
        s.clear();
        FormatLatitude(position.GetLatitudeDeg(), s, 2, true);
        texts[15] = q(s);
        // The altitude is divided by 1000 because its column is in kilometres.
        texts[16] = q(StrFormat("%3.3f", position.GetAltitude() / 1000.0));
        s.clear();
        FormatElevation(elevation, s, 2, 0);
        texts[10] = q(s);
        s.clear();
        FormatAzimuth(azimuth, s, 2, 0);
        texts[11] = q(s);
        // Bodies get 0, which matches none of the three states and leaves the dashes standing.
        const int eclipse = satellite ? SatelliteEclipseState(object, t) : 0;
        if (eclipse == 1)
            texts[17] = QStringLiteral("Umbral");
        else if (eclipse == 2)
            texts[17] = QStringLiteral("Penumbral");
        else if (eclipse == 3)
            texts[17] = QStringLiteral("None");
        PassInformation pass;
        // The search must both succeed and report a pass. Otherwise columns 3 to 9 keep their
        // dashes, as for EQUATOR.
        if (PassSearch(object).FindPassFrom(centerPosition_, t, pass, true, {}) && pass.found) {
            auto date = [&](double jd) {
                std::string out;
                EXPECT_TRUE(FormatJulianDate(jd, out, false, false));
                return q(out);
            };
            auto duration = [&](double days) {
                std::string out;
                FormatDuration(days, out);
                return q(out);
            };
            texts[3] = date(pass.aosTime);
            texts[4] = date(pass.losTime);
            s.clear();
            FormatAzimuth(pass.aosAzimuth, s, 2, 0);
            texts[5] = q(s);
            s.clear();
            FormatAzimuth(pass.losAzimuth, s, 2, 0);
            texts[6] = q(s);
            s.clear();
            // The maximum elevation is formatted with 0 where the other angles have 2, in line
            // with its heading in degrees instead of d:m:s.
            FormatElevation(pass.culminationElevation, s, 0, 0);
            texts[7] = q(s);
            texts[8] = duration(pass.losTime - pass.aosTime);
            // Before the pass this is the wait for its start, during the pass the time left. For
            // an eight minute pass ten minutes ahead, column 8 says eight minutes and column 9
            // ten; three minutes into the pass column 9 says five.
            texts[9] = duration(pass.aosTime <= t ? pass.losTime - t : pass.aosTime - t);
        }
        RangeInformation range;
        if (object.GetRangeRate(t, centerPosition_, range) && range.valid) {
            texts[12] = q(StrFormat("%3.3f", range.rangeKm));
            texts[13] = q(StrFormat("%3.3f", range.rangeRateKmPerSec));
        }
        return texts;
    }

    // The same search as in Expected. Asked at a moment inside a pass, it returns the pass under
    // way, whose start then lies before t.
    PassInformation IssPass(double t)
    {
        PassInformation pass;
        EXPECT_TRUE(PassSearch(*Find(kIss)).FindPassFrom(centerPosition_, t, pass, true, {}));
        return pass;
    }

    std::vector<ObjectId> Shown(ViewTextual* view)
    {
        std::vector<ObjectId> ids;
        for (int row = 0; row < view->List()->Model().rowCount(); ++row)
            ids.push_back(view->List()->Model().RowId(row));
        return ids;
    }

    ViewCenter center_;
    GeodeticPosition centerPosition_;
};

} // namespace

TEST_F(ViewTextualTest, ColumnsAndTitle)
{
    auto* view = MakeView(kStart, {kIss}, false);
    const QStringList headings = {"Satellite", "Catalog number", "Orbit number", "AoS", "LoS", "AoS Azimuth (d:m:s)",
                                  "LoS Azimuth (d:m:s)", "Maximum elevation (degrees)", "Contact time (h:m:s)",
                                  "Duration (h:m:s)", "Elevation (d:m:s)", "Azimuth (d:m:s)", "Range (km)",
                                  "Range Rate (km/s)", "Longitude (d:m:s)", "Latitude (d:m:s)", "Altitude (km)",
                                  "Eclipse"};
    // An ASSERT, because the loop below reads the headings by the same index and both lists must
    // have eighteen entries.
    ASSERT_EQ(view->GetColumnCount(), 18);
    for (int c = 0; c < 18; ++c) {
        EXPECT_EQ(view->GetColumnHeading(c), headings[c]);
        // The default width, or the heading's whole when that is wider.
        EXPECT_GE(view->List()->columnWidth(c), std::max(100, view->List()->horizontalHeader()->sectionSizeHint(c)))
            << headings[c].toStdString();
    }
    EXPECT_EQ(view->GetTitlePrefix(), QStringLiteral("Summary"));
    std::string description;
    center_.GetDescription(description, true, {});
    EXPECT_EQ(view->GetSubtitle(), QString::fromStdString(description));
    EXPECT_TRUE(view->Time().BuildTitleText().startsWith(QStringLiteral("Summary [")));
    EXPECT_EQ(view->HelpTopic(), QStringLiteral("ViewsTextual.htm"));
    EXPECT_FALSE(view->Capabilities().observersPage);
    EXPECT_TRUE(view->Capabilities().spiceBodies);
}

TEST_F(ViewTextualTest, EveryCellIsTheEnginesValueBeforeThePass)
{
    const PassInformation pass = IssPass(kStart);
    // Guards the premise: during a pass the row would be highlighted and the duration would count
    // to its end, so the checks below would test something else.
    ASSERT_GT(pass.aosTime, kStart) << "the view time lies before the pass";
    auto* view = MakeView(kStart, {kIss, kEquatorial}, true);
    EXPECT_EQ(RowTexts(view, MakeSatelliteId(kIss)), Expected(*Find(kIss), kStart, true));
    EXPECT_EQ(RowTexts(view, MakeSPICEBodyId(kMoon)), Expected(*bodies_->Lookup(kMoon), kStart, false));
    const QStringList equatorial = RowTexts(view, MakeSatelliteId(kEquatorial));
    EXPECT_EQ(equatorial, Expected(*Find(kEquatorial), kStart, true));
    // Spelled out although Expected agrees already: both sides use the same pass search, so their
    // agreement alone would not show that EQUATOR has no pass.
    for (int c = 3; c <= 9; ++c)
        EXPECT_EQ(equatorial[c], QStringLiteral("---")) << c;
    // Bodies have no catalogue number and no eclipse state.
    const QStringList moon = RowTexts(view, MakeSPICEBodyId(kMoon));
    EXPECT_EQ(moon[1], QString());
    EXPECT_EQ(moon[17], QStringLiteral("---"));
    // Not in a pass: not highlighted.
    const auto& result = *view->HandOver().CurrentResult();
    const int row = view->List()->Model().RowOf(MakeSatelliteId(kIss));
    // The list sorts, so a shown row has to be turned into the result's row with ResultRow before
    // the view is asked about it.
    EXPECT_EQ(view->GetRowKind(result, view->List()->Model().ResultRow(row)), TextualRowKind::Normal);
    EXPECT_EQ(view->GetRowInfoTip(result, view->List()->Model().ResultRow(row)), QStringLiteral("ISS (ZARYA) (25544)"));
}

TEST_F(ViewTextualTest, DuringThePassDurationCountsToLosAndTheRowIsHighlighted)
{
    const PassInformation pass = IssPass(kStart);
    // The middle of the pass, as far as possible from both ends, so that small differences between
    // searches cannot put t outside it.
    const double t = (pass.aosTime + pass.losTime) / 2;
    auto* view = MakeView(t, {kIss}, false);
    const QStringList texts = RowTexts(view, MakeSatelliteId(kIss));
    EXPECT_EQ(texts, Expected(*Find(kIss), t, true));
    // The pass as a search from the view's time finds it.
    const PassInformation current = IssPass(t);
    ASSERT_LE(current.aosTime, t);
    std::string left;
    FormatDuration(current.losTime - t, left);
    EXPECT_EQ(texts[9], QString::fromStdString(left));
    const auto& result = *view->HandOver().CurrentResult();
    EXPECT_EQ(view->GetRowKind(result, 0), TextualRowKind::Highlighted);
    // The cells are painted in the active colour.
    services_.SetListColors({0xFFFFFF, 0x00FF00, 0xD77800});
    ASSERT_TRUE(Recalculate(view));
    TextualListCtrl* list = view->List();
    // A selected row would be painted in the selection's colour and hide the highlight.
    list->clearSelection();
    const QImage image = list->viewport()->grab().toImage();
    const QRect cell = list->visualRect(list->model()->index(0, 1));
    const qreal ratio = image.devicePixelRatio();
    // The grabbed image is in device pixels and the cell's rectangle in logical ones, hence the
    // ratio: at 2, x = 97 is read at 194. The point lies just inside the right edge at half
    // height, aimed at background and not at digits.
    EXPECT_EQ(image.pixel(static_cast<int>((cell.right() - 3) * ratio), static_cast<int>(cell.center().y() * ratio)),
              qRgb(0, 255, 0));
}

TEST_F(ViewTextualTest, SortRules)
{
    auto* view = MakeView(kStart, {kIss, kEquatorial}, true);
    const ObjectId iss = MakeSatelliteId(kIss);
    const ObjectId equatorial = MakeSatelliteId(kEquatorial);
    const ObjectId moon = MakeSPICEBodyId(kMoon);
    // Default: catalogue number ascending, bodies after satellites.
    EXPECT_EQ(view->SortColumn(), 1);
    EXPECT_EQ(Shown(view), (std::vector<ObjectId>{iss, equatorial, moon}));
    // Clicking the column already sorted by turns the order round. The two satellites change
    // places, while the Moon has no catalogue number and stays last.
    view->OnColumnClick(1);
    EXPECT_EQ(Shown(view), (std::vector<ObjectId>{equatorial, iss, moon})) << "bodies stay last reversed";
    // Rows without a pass after every row with one, both directions.
    for (int column : {3, 4, 5, 6, 7, 8, 9}) {
        view->OnColumnClick(column);
        EXPECT_EQ(Shown(view).back(), equatorial) << column;
        view->OnColumnClick(column);
        EXPECT_EQ(Shown(view).back(), equatorial) << column << " reversed";
    }
    // AoS ascending: the earlier pass first.
    view->OnColumnClick(3);
    // The direction after a click is not assumed: a second click follows if the order came out
    // reversed.
    if (view->SortReverse())
        view->OnColumnClick(3);
    const auto& result = *view->HandOver().CurrentResult();
    TextualTableModel& model = view->List()->Model();
    auto aos = [&](ObjectId id) { return TextualRowsView<TextualValuesRow>::EntryOf(result, model.ResultRow(model.RowOf(id))).row.aos; };
    // Whether the ISS or the Moon rises first is read from the result, so the check does not
    // depend on the chosen date.
    EXPECT_EQ(Shown(view)[0], aos(iss) < aos(moon) ? iss : moon);
    // Names ignore case.
    view->OnColumnClick(0);
    if (view->SortReverse())
        view->OnColumnClick(0);
    EXPECT_EQ(Shown(view).front(), equatorial);
}

// The direction is already worked into the sign, so 1 against 2 gives -1 forward and 1 reversed. A
// missing value comes last either way: with 9 present and the other missing the answer is -1 in
// both directions. Two missing values are equal, whatever numbers they hold.
TEST(ViewTextualCompare, OptionalValues)
{
    struct Case {
        bool validA, validB;
        double a, b;
        bool reverse;
        int expected;
    } cases[] = {
        {true, true, 1, 2, false, -1}, {true, true, 1, 2, true, 1},   {true, true, 2, 2, false, 0},
        {true, false, 9, 0, false, -1}, {true, false, 9, 0, true, -1}, {false, true, 0, 9, false, 1},
        {false, true, 0, 9, true, 1},   {false, false, 1, 2, false, 0}, {false, false, 1, 2, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ViewTextual::CompareOptionalValues(c.validA, c.validB, c.a, c.b, c.reverse), c.expected)
            << c.validA << c.validB << c.a << c.b << c.reverse;
}

TEST_F(ViewTextualTest, BodiesOnlyViewCannotPrintOrSave)
{
    auto* view = MakeView(kStart, {}, true);
    ASSERT_EQ(view->List()->Model().rowCount(), 1);
    EXPECT_FALSE(view->Output().CanPrint());
    // Starts as false, so the true below must come from CanSave, which sets it even while it
    // refuses.
    bool text = false;
    EXPECT_FALSE(view->Output().CanSave(&text));
    EXPECT_TRUE(text);
    EXPECT_TRUE(PrintToPdf(view).isEmpty());
}

TEST_F(ViewTextualTest, PrintAndExportFollowColumnsAndRows)
{
    auto* view = MakeView(kStart, {kIss, kEquatorial}, true);
    TextualListCtrl* list = view->List();
    // "Range (km)" dragged to the front.
    list->horizontalHeader()->moveSection(12, 0);
    const std::string csv = SaveCsv(view);
    ASSERT_FALSE(csv.empty());
    EXPECT_EQ(csv.rfind("Range (km),Satellite,Catalog number,", 0), 0u) << csv.substr(0, 80);
    const QStringList iss = RowTexts(view, MakeSatelliteId(kIss));
    const std::string issLine = (iss[12] + "," + iss[0]).toStdString();
    // The leading line break makes sure the range opens the line. The text is cut before " (", so
    // a line such as "1234.567,ISS (ZARYA)" is searched for as "1234.567,ISS".
    EXPECT_NE(csv.find("\r\n" + issLine.substr(0, issLine.find(" (")) ), std::string::npos);
    // Reversing the sort reverses the exported rows.
    const size_t issAt = csv.find("ISS (ZARYA)");
    const size_t equatorAt = csv.find("EQUATOR");
    EXPECT_LT(issAt, equatorAt);
    // The view sorts by column 1 from the start, so one click is enough to reverse it. The print
    // below is made in this reversed order too and has EQUATOR first.
    view->OnColumnClick(1);
    const std::string reversed = SaveCsv(view, QStringLiteral("reversed.csv"));
    EXPECT_GT(reversed.find("ISS (ZARYA)"), reversed.find("EQUATOR"));

    const QString pdf = PrintToPdf(view);
    ASSERT_FALSE(pdf.isEmpty());
    const std::vector<std::string> pages = PdfPageTexts(pdf);
    ASSERT_FALSE(pages.empty());
    EXPECT_NE(pages[0].find("Range (km)"), std::string::npos);
    EXPECT_LT(pages[0].find("Range (km)"), pages[0].find("Satellite"));
    EXPECT_LT(pages[0].find("EQUATOR"), pages[0].find("ISS (ZARYA)"));
}

TEST_F(ViewTextualTest, DocumentRoundTrip)
{
    auto* view = MakeView(kStart, {kIss}, false);
    // Column 5 goes to the second place and the sort to column 4, both away from the defaults, so
    // a setting lost on the way would show.
    view->List()->horizontalHeader()->moveSection(5, 1);
    view->OnColumnClick(4);
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("Views");
    view->SaveToXml(root);
    pugi::xml_node element = root.child("ViewTextual");
    ASSERT_TRUE(element);
    // The first view is gone before the second is built; the element lives on in the document,
    // which the test holds.
    Close(view);
    auto* again = new ViewTextual(&element);
    again->Time().SetPaused(true, kStart);
    MakeTableView(again);
    EXPECT_EQ(again->SortColumn(), 4);
    EXPECT_EQ(again->List()->horizontalHeader()->logicalIndex(1), 5);
    EXPECT_EQ(again->GetCenter().GetType(), ViewCenter::kFixedPosition);
    EXPECT_NEAR(again->GetCenter().GetFixedPosition().GetLatitudeDeg(), 50.0, 1e-9);
    EXPECT_EQ(again->List()->Model().rowCount(), 1);
    // The reloaded view is saved to a document of its own and the two elements are compared as
    // printed text. A setting that is dropped, changed or written in another order makes the
    // strings differ.
    pugi::xml_document second;
    pugi::xml_node root2 = second.append_child("Views");
    again->SaveToXml(root2);
    std::ostringstream a;
    std::ostringstream b;
    element.print(a);
    root2.child("ViewTextual").print(b);
    EXPECT_EQ(a.str(), b.str());
}

TEST_F(ViewTextualTest, OwnPageReadsCentreTimeAndFont)
{
    auto* view = MakeView(kStart, {kIss}, false);
    ViewPropertyPage* page = view->GetOwnPage();
    ASSERT_NE(page, nullptr);
    // Called by hand because this page is never shown.
    page->Initialize();
    for (int id : {1090, 1088, 1089, 1086, 1047, 1048, 1017, 1018})
        EXPECT_NE(page->Control(id), nullptr) << id;
    EXPECT_EQ(page->Control(1046), nullptr) << "objects are no centre of this view";
    ASSERT_NE(page->Control(ViewFont::kSizeEditId), nullptr);
    EXPECT_FALSE(page->Control(ViewFont::kSizeEditId)->isEnabled());
    // A typed latitude makes the centre that position.
    auto* observer = page->Control<QRadioButton>(1047);
    auto* position = page->Control<QRadioButton>(1048);
    // Selected first, so that the position button can be seen to take over through typing alone.
    observer->setChecked(true);
    auto* latitude = page->Control<QLineEdit>(1018);
    latitude->setFocus();
    // With the old text selected, the typed 40 replaces it instead of being added to it.
    latitude->selectAll();
    QTest::keyClicks(latitude, QStringLiteral("40"));
    EXPECT_TRUE(position->isChecked());
    EXPECT_FALSE(observer->isChecked());
    // The page's entries reach the view through this call, so the centre is read from the view
    // after it.
    ASSERT_TRUE(page->ApplyToView());
    EXPECT_EQ(view->GetCenter().GetType(), ViewCenter::kFixedPosition);
    EXPECT_NEAR(view->GetCenter().GetFixedPosition().GetLatitudeDeg(), 40.0, 1e-9);
}
