// The information list's rows without a window: order, kinds, names, every
// value against the C library's own formatting of the engine's accessors,
// the locale's decimal comma kept out, and the saved text form.

#include "satellite_info_support.h"

#include "editors/satellites/SatelliteInfoRows.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"

#include <cmath>

namespace {

using namespace satinfo;

TEST(SatelliteInfoRows, ThirtyThreeRowsInOrderWithTheirKindsAndNames)
{
    const int kinds[] = {0,  1,  4,  5,  6,  7,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                         21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
    const auto rows = SatelliteInfoRows();
    ASSERT_EQ(rows.size(), std::size(kinds));
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].kind, kinds[i]) << "row " << i + 1;
        EXPECT_FALSE(std::string(LoadStringText(rows[i].nameId)).empty()) << "row " << i + 1;
    }
    // Names as the string table gives them, spot checks at both ends and the middle.
    const struct {
        size_t row;
        const char* name;
    } names[] = {{0, "Name"},
                 {1, "Catalog number"},
                 {7, "Second time derivative of mean motion (revolutions/day/day/day)"},
                 {19, "Mean altitude (km)"},
                 {24, "Age of satellite [approximate] (years)"},
                 {32, "Radar cross section"}};
    for (const auto& name : names)
        EXPECT_EQ(std::string(LoadStringText(rows[name.row].nameId)), name.name) << "row " << name.row + 1;
}

TEST(SatelliteInfoRows, EveryValueIsItsAccessorsFormat)
{
    SatelliteCatalog catalog;
    Satellite* iss = AddIss(catalog);
    const double now = CurrentJulianDate();
    const std::vector<std::string> want = ExpectedValues(*iss, now);
    const std::vector<std::string> got = SatelliteInfoValues(iss, now);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << "row " << i + 1;
    // A few values as a reader of the element set would write them.
    EXPECT_EQ(got[1], "25544");
    EXPECT_EQ(got[3], "1998");
    EXPECT_EQ(got[4], "67");
    EXPECT_EQ(got[11], "51.6416");
    EXPECT_EQ(got[13], "0.0006703");
    EXPECT_EQ(got[16], "15.72125391");
    EXPECT_EQ(got[17], "56353");
}

TEST(SatelliteInfoRows, AGermanLocaleKeepsDecimalPoints)
{
    SatelliteCatalog catalog;
    Satellite* iss = AddIss(catalog);
    const double now = CurrentJulianDate();
    const std::vector<std::string> want = ExpectedValues(*iss, now);
    ScopedLocale german("de_DE.UTF-8");
    if (!german.Ok())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const std::vector<std::string> got = SatelliteInfoValues(iss, now);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(got[i], want[i]) << "row " << i + 1;
    EXPECT_EQ(got[11], "51.6416");
}

TEST(SatelliteInfoRows, WithoutElementsTheAccessorsDefaultsShow)
{
    CSharedPtr<Satellite> none(new NoElementsSatellite(4711));
    const double now = CurrentJulianDate();
    const std::vector<std::string> got = SatelliteInfoValues(none.Get(), now);
    ASSERT_EQ(got.size(), 33u);
    EXPECT_EQ(got[11], "0.0000");  // inclination
    EXPECT_EQ(got[19], "-6378");   // mean altitude
    EXPECT_EQ(got[22], "-");       // epoch date
    EXPECT_EQ(got[3], "-");        // launch year 0
    EXPECT_EQ(got[4], "-");        // launch number 0
    EXPECT_EQ(got[5], "-");        // no piece
    // The epoch age is the current Julian date itself (to the format's 0.1 day).
    EXPECT_NEAR(std::stod(got[23]), now, 0.05 + 1.0 / 86400.0);
}

TEST(SatelliteInfoRows, NoSatelliteGivesEmptyValuesAndAnUnknownKindNone)
{
    for (const std::string& value : SatelliteInfoValues(nullptr, 0.0))
        EXPECT_TRUE(value.empty());
    SatelliteCatalog catalog;
    Satellite* iss = AddIss(catalog);
    for (int kind : {2, 3, 8, 9, 37, -1})
        EXPECT_EQ(SatelliteInfoValue(*iss, kind, 0.0), "") << kind;
}

TEST(SatelliteInfoRows, TheTextFormJoinsCellsAndEndsLinesWithCrLf)
{
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> values;
        std::string want;
    } cases[] = {
        {{"Catalog number", "Name"}, {"25544", "ISS"}, "Catalog number: 25544\r\nName: ISS\r\n"},
        {{"Empty"}, {""}, "Empty: \r\n"},
        {{"Missing value"}, {}, "Missing value: \r\n"},
        {{"Unicode"}, {"Мир ✓"}, "Unicode: Мир ✓\r\n"},
        {{}, {}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SatelliteInfoText(c.names, c.values), c.want);
}

} // namespace
