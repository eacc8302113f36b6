// The integer region, the below-mask test on the arc-minute plane, the mask's
// XML element and its users.

#include "model/observers/HorizonMask.h"
#include "model/core/IntegerRegion.h"
#include "model/observers/ObserverRegistry.h"
#include "model/core/Messages.h"
#include "model/core/Notifications.h"
#include "model/core/Xml.h"

#include "test_observer_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

using observer_test::PositionDeg;

CSharedPtr<HorizonMask> MakeMask(const HorizonMaskEntryList& entries, ObserverRegistry* registry = nullptr)
{
    CSharedPtr<HorizonMask> mask(new HorizonMask(registry, entries));
    mask->RebuildRegion();
    return mask;
}

// --- IntegerRegion -------------------------------------------------------------

struct RegionCase {
    const char* what;
    int32_t x;
    int32_t y;
    bool inside;
};

TEST(IntegerRegion, RectangleHoldsLeftAndTopEdgesButNotRightAndBottom)
{
    const IntegerRegion region = IntegerRegion::Rectangle(0, 0, 10, 5);
    const RegionCase cases[] = {
        {"top-left corner", 0, 0, true},     {"inside", 9, 4, true},
        {"right edge", 10, 2, false},        {"bottom edge", 3, 5, false},
        {"bottom-right corner", 10, 5, false}, {"left of it", -1, 2, false},
        {"above it", 3, -1, false},
    };
    for (const RegionCase& c : cases)
        EXPECT_EQ(region.Contains(c.x, c.y), c.inside) << c.what;
    EXPECT_TRUE(IntegerRegion::Rectangle(5, 5, 5, 10).IsEmpty());
    EXPECT_FALSE(IntegerRegion().Contains(0, 0));
}

TEST(IntegerRegion, SlantedEdgesCountCrossingsAtOrLeftOfThePoint)
{
    // Right triangle: the hypotenuse from (10, 0) to (0, 10) is a right-hand
    // boundary, the vertical side a left-hand one.
    const IntegerRegion triangle = IntegerRegion::Polygon({{0, 0}, {10, 0}, {0, 10}});
    const RegionCase cases[] = {
        {"on the hypotenuse", 5, 5, false}, {"just inside it", 4, 5, true},
        {"on the left side", 0, 9, true},   {"lowest vertex", 0, 10, false},
        {"origin", 0, 0, true},             {"right vertex", 10, 0, false},
        {"just left of the right vertex", 9, 0, true},
    };
    for (const RegionCase& c : cases)
        EXPECT_EQ(triangle.Contains(c.x, c.y), c.inside) << c.what;
}

TEST(IntegerRegion, WindingRuleFillsWhatIsEncircledTwice)
{
    // The same square twice round: winding number 2 inside (even-odd would
    // leave it empty).
    const IntegerRegion twice =
        IntegerRegion::Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_TRUE(twice.Contains(5, 5));
    // Two squares sharing a corner, drawn as one figure-of-eight path with
    // opposite turns: both lobes are filled (winding +1 and -1).
    const IntegerRegion eight =
        IntegerRegion::Polygon({{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}, {0, 10}});
    EXPECT_TRUE(eight.Contains(5, 5));
    EXPECT_TRUE(eight.Contains(15, 15));
    EXPECT_FALSE(eight.Contains(15, 5));
}

TEST(IntegerRegion, HugeCoordinatesAreLimitedInsteadOfOverflowing)
{
    const int32_t big = std::numeric_limits<int32_t>::max();
    const IntegerRegion region = IntegerRegion::Polygon({{-big, -big}, {big, -big}, {big, big}, {-big, big}});
    EXPECT_TRUE(region.Contains(0, 0));
    EXPECT_TRUE(region.Contains(1 << 28, -(1 << 28)));
    EXPECT_FALSE(region.Contains(big, 0));
}

// The rule of IntegerRegion written out once more, edge by edge, for the
// comparison below: crossings at or left of the point, +1 downwards.
bool WindingContains(const std::vector<IntegerPoint>& polygon, int64_t x, int64_t y)
{
    int winding = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        IntegerPoint a = polygon[i];
        IntegerPoint b = polygon[(i + 1) % polygon.size()];
        int direction = 1;
        if (a.y == b.y)
            continue;
        if (a.y > b.y) {
            std::swap(a, b);
            direction = -1;
        }
        if (y < a.y || y >= b.y)
            continue;
        // crossing x1 + (y - y1)(x2 - x1)/(y2 - y1) <= x, without division
        if ((int64_t{a.x} - x) * (b.y - a.y) + (y - a.y) * (int64_t{b.x} - a.x) <= 0)
            winding += direction;
    }
    return winding != 0;
}

// The per-row table answers exactly as the edges do, for random polygons that
// cross themselves, run both ways round and have slopes of every kind, at
// every point of their box and a margin round it.
TEST(IntegerRegion, RowTableAgreesWithTheEdgesEverywhere)
{
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int32_t> coordinate(-40, 40);
    std::uniform_int_distribution<int> vertexCount(3, 12);
    for (int shape = 0; shape < 300; ++shape) {
        std::vector<IntegerPoint> polygon(static_cast<size_t>(vertexCount(random)));
        for (IntegerPoint& p : polygon)
            p = {coordinate(random), coordinate(random)};
        const IntegerRegion region = IntegerRegion::Polygon(polygon);
        for (int32_t y = -45; y <= 45; ++y) {
            for (int32_t x = -45; x <= 45; ++x)
                ASSERT_EQ(region.Contains(x, y), WindingContains(polygon, x, y))
                    << "shape " << shape << " at (" << x << ", " << y << ")";
        }
    }
}

// --- Below-mask answers ------------------------------------------------------

struct BelowCase {
    const char* what;
    double elevationDeg;
    double azimuthDeg;
    bool below;
};

void ExpectBelow(const HorizonMask& mask, std::initializer_list<BelowCase> cases, const char* maskName)
{
    for (const BelowCase& c : cases)
        EXPECT_EQ(mask.IsBelowMask(c.elevationDeg, c.azimuthDeg), c.below)
            << maskName << ": " << c.what << " (el " << c.elevationDeg << ", az " << c.azimuthDeg << ")";
}

TEST(HorizonMaskBelow, MaskWithoutEntriesHidesTheSkyButNotTheZenith)
{
    auto mask = MakeMask({});
    ExpectBelow(*mask,
                {{"high up", 89.9, 123, true},
                 {"zenith lies on the plane's bottom edge", 90, 123, false},
                 {"north at the horizon", 0, 0, true},
                 {"within half an arc-minute of 360 is north", 10, 359.995, true}},
                "empty");
}

TEST(HorizonMaskBelow, MaskWithoutRegionHidesNothing)
{
    CSharedPtr<HorizonMask> mask(new HorizonMask(nullptr, {{180, 10}}));
    EXPECT_FALSE(mask->IsBelowMask(1, 180));
    IntegerRegion region;
    EXPECT_TRUE(mask->CopyRegion(region));
    EXPECT_EQ(region, IntegerRegion::Rectangle(0, 0, 1, 1)) << "the 1 x 1 rectangle it starts from";
}

TEST(HorizonMaskBelow, SingleEntryIsAFlatLine)
{
    // E0 = 10 x 60 = 600: the polygon is the rectangle (0, 0)-(21600, 600).
    auto mask = MakeMask({{180, 10}});
    IntegerRegion region;
    mask->CopyRegion(region);
    EXPECT_EQ(region, IntegerRegion::Polygon({{0, 600}, {10800, 600}, {21600, 600}, {21600, 0}, {0, 0}, {0, 600}}));
    ExpectBelow(*mask,
                {{"5 degrees", 5, 0, true},
                 {"15 degrees", 15, 0, false},
                 {"on the line", 10, 200, false},
                 {"rounds to 599 arc-minutes", 9.99, 200, true},
                 {"rounds half up onto the line", 9.991666666666667, 200, false},
                 {"negative azimuth is taken modulo 360", 5, -10, true},
                 {"azimuth 360 is north", 5, 360, true},
                 {"azimuth 720.5", 5, 720.5, true},
                 {"negative elevation counts as 0", -5, 100, true},
                 {"elevation above 90 counts as 90", 120, 100, false},
                 {"last whole arc-minute before north", 0, 359.99, true},
                 {"within half an arc-minute of 360 is north", 0, 359.995, true},
                 {"just short of 360, behind the mask", 5, 359.99999, true},
                 {"just short of 360, above the mask", 15, 359.99999, false}},
                "flat");
}

TEST(HorizonMaskBelow, LineIsInterpolatedAcrossNorth)
{
    // Last entry (350, 10), first (10, 20): at north 10 + 10/20 x 10 = 15
    // degrees, E0 = 900.
    auto mask = MakeMask({{10, 20}, {350, 10}});
    ExpectBelow(*mask,
                {{"north just under the line", 14.99, 0, true},
                 {"north on the line: the left end of the row's span", 15, 0, true},
                 {"north above the line", 15.02, 0, false},
                 {"west of north, under the rising line", 14.7, 359.5, true},
                 {"west of north, above it (line at 14.75)", 14.9, 359.5, false},
                 {"east of north, 17.5 at 5 degrees", 17.4, 5, true},
                 {"east of north above the line", 17.6, 5, false},
                 {"at the first vertex", 20, 10, false},
                 {"half-way along the long edge: 15 degrees", 14.9, 180, true},
                 {"half-way along the long edge, above", 15.1, 180, false}},
                "wrap");
}

TEST(HorizonMaskBelow, EndsAtZeroAndThreeSixtyTakeTheMeanAtNorth)
{
    // (10 + 30) / 2 = 20 degrees at north.
    auto mask = MakeMask({{0, 10}, {360, 30}});
    IntegerRegion region;
    mask->CopyRegion(region);
    EXPECT_EQ(region, IntegerRegion::Polygon({{0, 1200}, {0, 600}, {21600, 1800}, {21600, 1200}, {21600, 0},
                                              {0, 0}, {0, 1200}}));
    // The polygon runs up x = 0 to the mean and straight back down to the
    // first entry: that spike has no area, so at north itself the first
    // entry's 10 degrees count.
    ExpectBelow(*mask,
                {{"north below the first entry", 9.9, 0, true},
                 {"north between first entry and mean", 15, 0, false},
                 {"north just under the mean", 19.9, 0, false},
                 {"one arc-minute east, under the line", 10, 1.0 / 60, true},
                 {"south under the slope (20 degrees)", 19.9, 180, true},
                 {"south above the slope", 20.1, 180, false}},
                "mean");
}

TEST(HorizonMaskBelow, VerticalStepsAndVertices)
{
    // A wall of 30 degrees from azimuth 90 to 180 on a 10-degree horizon.
    auto mask = MakeMask({{0, 10}, {90, 10}, {90, 30}, {180, 30}, {180, 10}, {360, 10}});
    ExpectBelow(*mask,
                {{"on the wall's left side", 20, 90, true},
                 {"on the wall's right side", 20, 180, false},
                 {"inside the wall", 20, 135, true},
                 {"on the wall's top edge", 30, 135, false},
                 {"just under the wall's top", 29.99, 135, true},
                 {"on the horizon line", 10, 45, false},
                 {"just under the horizon line", 9.99, 45, true},
                 {"bottom-left vertex of the wall", 10, 90, true},
                 {"bottom-right vertex of the wall", 10, 180, false},
                 {"top-left vertex of the wall", 30, 90, false},
                 {"beside the wall above the horizon", 20, 89.9, false},
                 {"north at the horizon", 0, 0, true},
                 {"north on the line", 10, 0, false}},
                "step");
}

TEST(HorizonMaskBelow, SlopesAreInsideOnTheLeftAndOutsideOnTheRight)
{
    // A hill from (0, 0) up to (60, 20) and down to (120, 0); flat 0 beyond.
    auto mask = MakeMask({{0, 0}, {60, 20}, {120, 0}});
    ExpectBelow(*mask,
                {{"on the rising slope", 10, 30, true},
                 {"on the falling slope", 10, 90, false},
                 {"just inside the falling slope", 10, 89.95, true},
                 {"apex", 20, 60, false},
                 {"just under the apex", 19.99, 60, true},
                 {"foot of the hill at north", 0, 0, true},
                 {"flat part beyond the hill", 0, 200, false}},
                "hill");
}

// --- Entries, XML and users --------------------------------------------------

// Regression: an azimuth within half an arc-minute of 360 degrees rounded to
// column 21600, which lies outside every region, so a direction in that
// sliver west of north read as above any mask (the tracking view's "below the
// mask"), where the pass search took it as north. One rule decides both.
TEST(HorizonMaskBelow, TheSliverWestOfNorthIsNorth)
{
    EXPECT_EQ(HorizonMask::AzimuthColumn(359.99), 21599);
    EXPECT_EQ(HorizonMask::AzimuthColumn(359.9917), 0) << "rounds to 21600";
    EXPECT_EQ(HorizonMask::AzimuthColumn(360.0), 0);
    EXPECT_EQ(HorizonMask::AzimuthColumn(-0.001), 0);
    EXPECT_EQ(HorizonMask::AzimuthColumn(-0.01), 21599);
    EXPECT_EQ(HorizonMask::AzimuthColumn(725.0), 300);
    const auto mask = MakeMask({{0, 15}, {360, 15}});
    IntegerRegion region;
    mask->CopyRegion(region);
    for (const double azimuth : {359.992, 359.9999, 0.0, 0.004}) {
        SCOPED_TRACE(azimuth);
        EXPECT_TRUE(mask->IsBelowMask(10, azimuth));
        EXPECT_FALSE(mask->IsBelowMask(17, azimuth));
        EXPECT_EQ(HorizonMask::RegionHolds(region, 10, azimuth), mask->IsBelowMask(10, azimuth));
    }
}

// --- The floor of a mask ---------------------------------------------------------

// The first row of column x outside the region, from the horizon up.
int32_t FirstRowOutside(const IntegerRegion& region, int32_t x)
{
    int32_t y = 0;
    while (y <= HorizonMask::kPlaneHeight && region.Contains(x, y))
        ++y;
    return y;
}

// The pass search steps over a track below a mask's floor without sampling
// it: a floor above a row outside the region would step over a visible
// direction. Every column of masks whose lines run east (with vertical steps,
// flat stretches, steep slopes and a step at north) has its floor at or
// below its first row outside, and within two rows of it but in the column of
// a step up (the step's foot); a line that goes back west keeps its lowest
// point as the floor of every column.
TEST(HorizonMaskFloor, NeverAboveTheRegionAndCloseUnderTheLine)
{
    std::mt19937 random(20261217);
    std::uniform_real_distribution<float> elevation(0.0f, 6.0f);
    std::vector<HorizonMaskEntryList> eastward = {
        {{0, 2}, {15, 2.3125f}, {90, 4}, {90, 6}, {180, 6}, {180.01f, 0.5f}, {270, 5.9f}, {360, 5.75f}},
        {{10, 4}, {350, 1}},
        {{180, 3}},
    };
    HorizonMaskEntryList jagged(400);
    for (size_t i = 0; i < jagged.size(); ++i)
        jagged[i] = {static_cast<float>(360.0 * static_cast<double>(i) / 399.0), elevation(random)};
    eastward.push_back(jagged);
    for (const HorizonMaskEntryList& entries : eastward) {
        SCOPED_TRACE(entries.size());
        const auto mask = MakeMask(entries);
        IntegerRegion region;
        std::shared_ptr<const HorizonMaskFloor> floor;
        mask->CopyRegion(region, &floor);
        ASSERT_TRUE(floor);
        int loose = 0;
        for (int32_t x = 0; x < HorizonMask::kPlaneWidth; ++x) {
            const int32_t outside = FirstRowOutside(region, x);
            const int32_t rows = floor->Lowest(x, x);
            ASSERT_LE(rows, outside) << "column " << x;
            loose += rows < outside - 2 ? 1 : 0;
        }
        EXPECT_LE(loose, 2) << "columns with a floor more than two rows under the line";
        // Windows, round north too: the lowest of their columns.
        std::uniform_int_distribution<int32_t> column(-HorizonMask::kPlaneWidth, 2 * HorizonMask::kPlaneWidth);
        std::uniform_int_distribution<int32_t> width(0, 3000);
        for (int i = 0; i < 300; ++i) {
            const int32_t first = column(random), last = first + width(random);
            int32_t lowest = std::numeric_limits<int32_t>::max();
            for (int32_t x = first; x <= last; ++x)
                lowest = std::min(lowest, floor->Lowest(((x % 21600) + 21600) % 21600, ((x % 21600) + 21600) % 21600));
            ASSERT_EQ(floor->Lowest(first, last), lowest) << first << ".." << last;
        }
        EXPECT_EQ(floor->Lowest(0, HorizonMask::kPlaneWidth), floor->Lowest());
    }
    // Back west: the entries' lowest point.
    const auto back = MakeMask({{0, 5}, {200, 8}, {100, 3}, {360, 5}});
    IntegerRegion region;
    std::shared_ptr<const HorizonMaskFloor> floor;
    back->CopyRegion(region, &floor);
    EXPECT_EQ(floor->Lowest(), 180);
    for (int32_t x = 0; x < HorizonMask::kPlaneWidth; x += 7) {
        ASSERT_EQ(floor->Lowest(x, x), 180);
        ASSERT_LE(180, FirstRowOutside(region, x)) << "column " << x;
    }
    // Without entries every direction below the zenith is hidden; without
    // a region nothing is claimed.
    MakeMask({})->CopyRegion(region, &floor);
    EXPECT_EQ(floor->Lowest(17, 17), HorizonMask::kPlaneHeight);
    CSharedPtr<HorizonMask> unbuilt(new HorizonMask(nullptr, {{180, 10}}));
    unbuilt->CopyRegion(region, &floor);
    EXPECT_EQ(floor->Lowest(), 0);
}

TEST(HorizonMask, EntryListsCompareExactly)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(EntryListsEqual({}, {}));
    EXPECT_TRUE(EntryListsEqual({{1, 2}, {3, 4}}, {{1, 2}, {3, 4}}));
    EXPECT_FALSE(EntryListsEqual({{1, 2}, {3, 4}}, {{3, 4}, {1, 2}})) << "order counts";
    EXPECT_FALSE(EntryListsEqual({{1, 2}}, {{1, 2}, {1, 2}}));
    EXPECT_FALSE(EntryListsEqual({{nan, 2}}, {{nan, 2}}));
}

TEST(HorizonMask, SetEntriesReplacesTheRegion)
{
    auto mask = MakeMask({{180, 10}});
    EXPECT_FALSE(mask->IsBelowMask(20, 0));
    mask->SetEntries({{180, 30}});
    EXPECT_TRUE(mask->IsBelowMask(20, 0));
    EXPECT_EQ(mask->GetEntries().size(), 1u);
    HorizonMaskEntryList out = {{1, 1}, {2, 2}};
    mask->GetEntries(out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].elevation, 30.0f);
}

TEST(HorizonMask, NeverReportsItselfDeleted)
{
    auto mask = MakeMask({});
    mask->MarkDeleted();
    EXPECT_FALSE(mask->IsDeleted());
}

TEST(HorizonMask, ReadXmlSkipsEntriesOutOfRange)
{
    pugi::xml_document document;
    ASSERT_TRUE(LoadXmlText(R"(<HorizonMask NAME="M">
        <Entry AZ="10" ALT="80"/>
        <Entry AZ="360" ALT="79.99"/>
        <Entry AZ="360.01" ALT="5"/>
        <Entry AZ="-0.01" ALT="5"/>
        <Entry AZ="5" ALT="-0.01"/>
        <Entry AZ="5"/>
        <Entry ALT="5"/>
        <Entry AZ="nan" ALT="5"/>
        <Point AZ="0" ALT="0"/>
        <Entry AZ="12abc" ALT="  7"/>
        loose text
    </HorizonMask>)",
                            document));
    CSharedPtr<HorizonMask> mask(new HorizonMask());
    std::string name;
    ASSERT_TRUE(mask->ReadXml(DocumentElement(document), name));
    EXPECT_EQ(name, "M");
    EXPECT_EQ(mask->GetName(), "M");
    const HorizonMaskEntryList entries = mask->GetEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].azimuth, 360.0f);
    EXPECT_EQ(entries[0].elevation, 79.99f);
    EXPECT_EQ(entries[1].azimuth, 0.0f) << "the child's element name plays no part";
    EXPECT_EQ(entries[2].azimuth, 12.0f) << "numbers are read like strtod";
    EXPECT_EQ(entries[2].elevation, 7.0f);
}

TEST(HorizonMask, ReadXmlResultsForBadElements)
{
    struct Case {
        const char* what;
        const char* xml;
        bool read;
        bool hasRegion; // below the mask at (1, 1)
    };
    const Case cases[] = {
        {"wrong element name", R"(<horizonMask NAME="M"><Entry AZ="1" ALT="5"/></horizonMask>)", false, false},
        {"no NAME", R"(<HorizonMask><Entry AZ="1" ALT="5"/></HorizonMask>)", false, false},
        {"no children: no region", R"(<HorizonMask NAME="M"/>)", false, false},
        {"only invalid entries: the full plane", R"(<HorizonMask NAME="M"><Entry AZ="1" ALT="90"/></HorizonMask>)",
         false, true},
        {"one valid entry", R"(<HorizonMask NAME="M"><Entry AZ="1" ALT="5"/></HorizonMask>)", true, true},
    };
    for (const Case& c : cases) {
        pugi::xml_document document;
        ASSERT_TRUE(LoadXmlText(c.xml, document)) << c.what;
        CSharedPtr<HorizonMask> mask(new HorizonMask());
        std::string name = "unchanged";
        EXPECT_EQ(mask->ReadXml(DocumentElement(document), name), c.read) << c.what;
        EXPECT_EQ(mask->IsBelowMask(1, 1), c.hasRegion) << c.what;
    }
}

// Regression: a mask of 2 million points was read whole and made every
// masked pass search crawl. A mask holds at most 5000 entries.
TEST(HorizonMask, ReadXmlRefusesMoreEntriesThanAMaskMayHold)
{
    for (const size_t count : {HorizonMask::kMaxEntries, HorizonMask::kMaxEntries + 1, size_t{200000}}) {
        SCOPED_TRACE(count);
        pugi::xml_document document;
        pugi::xml_node element = document.append_child("HorizonMask");
        element.append_attribute("NAME").set_value("Jagged");
        for (size_t i = 0; i < count; ++i) {
            pugi::xml_node entry = element.append_child("Entry");
            entry.append_attribute("AZ").set_value(360.0 * static_cast<double>(i) / static_cast<double>(count));
            entry.append_attribute("ALT").set_value(i % 2 == 0 ? 5.0 : 10.0);
        }
        auto sink = std::make_shared<observer_test::RecordingSink>();
        AttachNotificationSink(sink);
        CSharedPtr<HorizonMask> mask(new HorizonMask());
        std::string name;
        const bool read = mask->ReadXml(element, name);
        AttachNotificationSink(nullptr);
        const std::vector<Notification> posted = sink->Take();
        if (count <= HorizonMask::kMaxEntries) {
            EXPECT_TRUE(read);
            EXPECT_EQ(mask->GetEntries().size(), count);
            EXPECT_TRUE(mask->IsBelowMask(4.9, 100.0));
            EXPECT_TRUE(posted.empty());
        } else {
            EXPECT_FALSE(read);
            EXPECT_TRUE(mask->GetEntries().empty());
            EXPECT_FALSE(mask->IsBelowMask(4.9, 100.0)) << "no region: nothing hidden";
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0].message, UWM_LOG_MESSAGE);
            EXPECT_EQ(posted[0].lParam, static_cast<int64_t>(MessageSeverity::Warning));
            EXPECT_EQ(posted[0].text, "Horizon mask 'Jagged' was not read: it holds " + std::to_string(count) +
                                          " entries, more than the 5000 a mask may hold.");
        }
    }
}

TEST(HorizonMask, WriteXmlReadsBackToTheSameFloats)
{
    const HorizonMaskEntryList entries = {
        {0.0f, 0.0f}, {0.1f, 12.25f}, {33.333332f, 79.99999f}, {359.99997f, 1e-7f}, {360.0f, 45.678f}};
    auto mask = MakeMask(entries);
    pugi::xml_document document;
    mask->WriteXml(document, "Key name");
    const std::string text = XmlToString(document);
    EXPECT_NE(text.find("<HorizonMask NAME=\"Key name\"><Entry AZ=\"0\" ALT=\"0\"/><Entry AZ=\"0.1\" ALT=\"12.25\"/>"),
              std::string::npos)
        << text;

    CSharedPtr<HorizonMask> back(new HorizonMask());
    std::string name;
    ASSERT_TRUE(back->ReadXml(DocumentElement(document), name));
    EXPECT_EQ(name, "Key name");
    EXPECT_TRUE(EntryListsEqual(back->GetEntries(), entries));
    IntegerRegion a, b;
    mask->CopyRegion(a);
    back->CopyRegion(b);
    EXPECT_EQ(a, b);
}

TEST(HorizonMask, RenameAndEndReachTheUsersOnly)
{
    ObserverRegistry registry;
    Observer* user = Observer::Create(registry, 1, "User", PositionDeg(1, 1));
    Observer* other = Observer::Create(registry, 2, "Other", PositionDeg(2, 2));
    CSharedPtr<HorizonMask> mask(new HorizonMask(&registry, {{90, 5}}));
    mask->Rename("Old");
    registry.Masks().AddOrReplace("Old", mask.Get());
    user->SetHorizonMaskName("Old", true);
    other->SetHorizonMaskName("Elsewhere", false);
    EXPECT_EQ(mask->GetUsers(), std::set<uint32_t>{1});

    mask->Rename("New");
    EXPECT_EQ(user->GetHorizonMaskName(), "New");
    EXPECT_EQ(other->GetHorizonMaskName(), "Elsewhere");
    EXPECT_EQ(mask->GetUserCount(), 1u);

    registry.Masks().AddOrReplace("New", mask.Get());
    registry.Masks().Remove("Old");
    EXPECT_EQ(user->GetHorizonMask(), mask) << "renamed under its new key";

    // Removed from the collection and let go: its users lose the name.
    registry.Masks().Remove("New");
    mask.Reset();
    EXPECT_EQ(user->GetHorizonMaskName(), "");
    EXPECT_EQ(other->GetHorizonMaskName(), "Elsewhere");
}

TEST(HorizonMask, ReplacedMaskHandsItsUsersOn)
{
    ObserverRegistry registry;
    Observer* user = Observer::Create(registry, 1, "User", PositionDeg(1, 1));
    user->SetHorizonMaskName("Roof", false);
    registry.Masks().AddOrReplace("Roof", MakeMask({{90, 5}}, &registry).Get());
    registry.Masks().AddOrReplace("Roof", MakeMask({{90, 8}}, &registry).Get());
    EXPECT_EQ(user->GetHorizonMaskName(), "Roof") << "the old mask ended while a mask of its name remained";
    CSharedPtr<HorizonMask> mask = user->GetHorizonMask();
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->GetEntries()[0].elevation, 8.0f);
    EXPECT_EQ(mask->GetUsers(), std::set<uint32_t>{1});
}

} // namespace
