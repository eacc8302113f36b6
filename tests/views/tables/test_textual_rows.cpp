// The textual values view's rows without a window: a satellite's row against
// the engine's own values with the view's formats, rows without a centre or
// without a pass, and the sort order of every column.
#include "views/tables/TextualRows.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/Formatting.h"
#include "model/core/Numbers.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/elements/TwoLineElements.h"
#include "model/instances/SatelliteInstance.h"
#include "model/objects/Satellite.h"
#include "model/search/PassSearch.h"
#include "model/search/Eclipse.h"

#include "table_test_values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Column = TextualColumns::Column;


CSharedPtr<Satellite> Iss()
{
    OrbitMeanElementsMessage elements;
    uint32_t number = 0;
    EXPECT_TRUE(ParseTwoLineElements("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                                     "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537",
                                     elements, number));
    return CSharedPtr<Satellite>(Satellite::CreateFromElements(nullptr, number, "ISS (ZARYA)", elements, false));
}

TextualRowContext Graz()
{
    TextualRowContext context;
    context.julianDate = kStart;
    context.centerValid = true;
    context.center.SetLongitudeDeg(15.49);
    context.center.SetLatitudeDeg(47.07);
    context.center.SetAltitude(400.0);
    context.refraction = true;
    return context;
}

std::string NoValue()
{
    return LoadStringText(IDS_TEXTUAL_NO_VALUE);
}

template <typename Format, typename... Args>
std::string Formatted(Format format, double value, Args... args)
{
    std::string text;
    format(value, text, args...);
    return text;
}

TEST(TextualRows, SatelliteRowIsTheEnginesValuesInTheViewsFormats)
{
    CSharedPtr<Satellite> iss = Iss();
    CSharedPtr<SatelliteInstance> instance(new SatelliteInstance());
    const TextualRowContext context = Graz();
    TextualValuesRow row;
    row.satellite = true;
    row.number = 25544;
    ComputeTextualRow(*iss, *instance, context, row);

    GeodeticPosition position;
    ASSERT_TRUE(iss->GetGeodeticPosition(kStart, position));
    double elevation = 0.0, azimuth = 0.0;
    ASSERT_TRUE(iss->GetLookAngles(kStart, context.center, elevation, azimuth, true));
    PassInformation pass;
    ASSERT_TRUE(PassSearch(*iss).FindPassFrom(context.center, kStart, pass, true, nullptr));
    RangeInformation range;
    ASSERT_TRUE(iss->GetRangeRate(kStart, context.center, range));
    std::string id, orbit, aos, los;
    iss->FormatId(id);
    iss->FormatRevolutionNumber(orbit, kStart);
    ASSERT_TRUE(FormatJulianDate(pass.aosTime, aos, false, false));
    ASSERT_TRUE(FormatJulianDate(pass.losTime, los, false, false));
    std::string contact, toGo;
    FormatDuration(pass.losTime - pass.aosTime, contact);
    FormatDuration(pass.aosTime <= kStart ? pass.losTime - kStart : pass.aosTime - kStart, toGo);
    // Without a Sun ephemeris the state is unknown (0): no value.
    const int state = SatelliteEclipseState(*iss, kStart);
    const std::string eclipse = state == 1   ? LoadStringText(IDS_TEXTUAL_ECLIPSE_UMBRAL)
                                : state == 2 ? LoadStringText(IDS_TEXTUAL_ECLIPSE_PENUMBRAL)
                                : state == 3 ? LoadStringText(IDS_TEXTUAL_ECLIPSE_NONE)
                                             : NoValue();
    const struct {
        int column;
        std::string text;
    } cells[] = {
        {Column::kSatellite, "ISS (ZARYA)"},
        {Column::kCatalogNumber, id},
        {Column::kOrbitNumber, orbit},
        {Column::kAos, aos},
        {Column::kLos, los},
        {Column::kAosAzimuth, Formatted(FormatAzimuth, pass.aosAzimuth, 2, 0)},
        {Column::kLosAzimuth, Formatted(FormatAzimuth, pass.losAzimuth, 2, 0)},
        {Column::kMaxElevation, Formatted(FormatElevation, pass.culminationElevation, 0, 0)},
        {Column::kContactTime, contact},
        {Column::kDuration, toGo},
        {Column::kElevation, Formatted(FormatElevation, elevation, 2, 0)},
        {Column::kAzimuth, Formatted(FormatAzimuth, azimuth, 2, 0)},
        {Column::kRange, StrFormat("%3.3f", range.rangeKm)},
        {Column::kRangeRate, StrFormat("%3.3f", range.rangeRateKmPerSec)},
        {Column::kLongitude, Formatted(FormatLongitude, position.GetLongitudeDeg(), 2, true)},
        {Column::kLatitude, Formatted(FormatLatitude, position.GetLatitudeDeg(), 2, true)},
        {Column::kAltitude, StrFormat("%3.3f", position.GetAltitude() / 1000.0)},
        {Column::kEclipse, eclipse},
    };
    ASSERT_EQ(std::size(cells), static_cast<size_t>(TextualValuesRow::kColumns));
    for (const auto& cell : cells)
        EXPECT_EQ(TextualCellText(row, cell.column), cell.text) << "column " << cell.column;
    EXPECT_EQ(TextualCellText(row, TextualValuesRow::kColumns), "");
    EXPECT_EQ(row.revolution, iss->GetRevolutionNumber(kStart));
    EXPECT_EQ(row.inPass, pass.aosTime <= kStart && kStart < pass.losTime);

    // The instance holds the row's position and, for the next
    // recalculation, the pass.
    double latitude = 0.0;
    ASSERT_TRUE(instance->GetSelectionRange(nullptr, &latitude, nullptr, nullptr, nullptr));
    EXPECT_EQ(latitude, row.latitudeDeg);
    CachedPassInformation cached;
    SystemTime epoch{};
    iss->GetEpoch(epoch);
    EXPECT_TRUE(instance->GetCachedPass(context.center, kStart, cached, true, nullptr, epoch));
}

// Without a centre the sub-point is still shown; what needs the centre is
// not. A satellite that cannot propagate shows its identity only.
TEST(TextualRows, RowsWithoutACentreOrAPosition)
{
    CSharedPtr<Satellite> iss = Iss();
    CSharedPtr<SatelliteInstance> instance(new SatelliteInstance());
    TextualRowContext context = Graz();
    context.centerValid = false;
    TextualValuesRow row;
    row.satellite = true;
    ComputeTextualRow(*iss, *instance, context, row);
    EXPECT_FALSE(row.positionValid);
    EXPECT_FALSE(row.passValid);
    EXPECT_FALSE(row.rangeValid);
    for (int column : {Column::kLongitude, Column::kLatitude, Column::kAltitude})
        EXPECT_NE(TextualCellText(row, column), NoValue()) << column;
    for (int column : {Column::kAos, Column::kLos, Column::kAosAzimuth, Column::kLosAzimuth, Column::kMaxElevation,
                       Column::kContactTime, Column::kDuration, Column::kElevation, Column::kAzimuth, Column::kRange,
                       Column::kRangeRate, Column::kEclipse})
        EXPECT_EQ(TextualCellText(row, column), NoValue()) << column;

    // A very low, draggy orbit dated years before: SGP4 reports it decayed.
    OrbitMeanElementsMessage elements = iss->GetElements();
    elements.meanMotion = 16.3;
    elements.bstar = 0.5;
    elements.epochJulianDay -= 2000.0;
    CSharedPtr<Satellite> broken(Satellite::CreateFromElements(nullptr, 9, "BROKEN", elements, false));
    ASSERT_TRUE(broken);
    GeodeticPosition position;
    ASSERT_FALSE(broken->GetGeodeticPosition(kStart, position));
    TextualValuesRow empty;
    ComputeTextualRow(*broken, *instance, Graz(), empty);
    EXPECT_EQ(TextualCellText(empty, Column::kSatellite), "BROKEN");
    for (int column = Column::kAos; column < TextualValuesRow::kColumns; ++column)
        EXPECT_EQ(TextualCellText(empty, column), NoValue()) << column;
}

TEST(TextualRows, SortOrderOfEveryColumn)
{
    TextualValuesRow a, b, none;
    a.name = "alpha";
    b.name = "Beta";
    none.name = "ALPHA";
    a.satellite = b.satellite = true;
    a.number = 5;
    b.number = 7;
    a.positionValid = b.positionValid = true;
    a.elevationDeg = 10.0;
    b.elevationDeg = -3.0;
    a.rangeValid = b.rangeValid = true;
    a.rangeKm = 900.0;
    b.rangeKm = 1200.0;
    a.passValid = b.passValid = true;
    a.viewTime = b.viewTime = 100.0;
    a.aos = 100.2;
    a.los = 100.21;
    b.aos = 99.99; // in progress: 0.02 days to go
    b.los = 100.02;
    const struct Case {
        int column;
        const TextualValuesRow* x;
        const TextualValuesRow* y;
        int forward; // the order forward; reversed it is the opposite unless one lacks the value
        int reversed;
    } cases[] = {
        {Column::kSatellite, &a, &b, -1, 1},
        {Column::kSatellite, &a, &none, 0, 0}, // case does not count
        {Column::kCatalogNumber, &a, &b, -1, 1},
        {Column::kCatalogNumber, &a, &none, -1, -1}, // a value before none, both ways
        {Column::kElevation, &a, &b, 1, -1},
        {Column::kElevation, &none, &b, 1, 1},
        {Column::kRange, &a, &b, -1, 1},
        {Column::kAos, &a, &b, 1, -1},
        {Column::kContactTime, &a, &b, -1, 1},
        {Column::kDuration, &a, &b, 1, -1},
        {Column::kDuration, &none, &none, 0, 0},
        {TextualValuesRow::kColumns, &a, &b, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareTextualRows(*c.x, *c.y, c.column, false), c.forward) << "column " << c.column;
        EXPECT_EQ(CompareTextualRows(*c.x, *c.y, c.column, true), c.reversed) << "column " << c.column << " reversed";
    }
}

} // namespace
