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
#include "model/objects/PassPart.h"
#include "model/objects/Satellite.h"
#include "model/search/PassSearch.h"
#include "model/search/Eclipse.h"

#include "passes_listing_support.h"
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

std::string DateText(double julianDate)
{
    std::string text;
    return FormatJulianDate(julianDate, text, false, false) ? text : "(no date)";
}

std::string DurationText(double days)
{
    std::string text;
    FormatDuration(days, text);
    return text;
}

// The pass columns of each kind of pass record: the part above the mask
// when there is one, else the pass; an end beyond the search shows no value,
// nor does anything worked out from it.
TEST(TextualRows, PassColumnsOfEachKindOfPassRecord)
{
    // A pass from 10.0 to 10.5 (azimuths 11 and 111, top 41) whose part above
    // a mask runs from 10.1 to 10.4 (azimuths 21 and 101, top 39); every
    // record seen at 10.05.
    constexpr double kJd = 2460000.0;
    PassInformation pass;
    pass.found = true;
    pass.aosTime = kJd + 10.0;
    pass.losTime = kJd + 10.5;
    pass.aosAzimuth = 11;
    pass.losAzimuth = 111;
    pass.culminationElevation = 41;
    pass.maskAosTime = kJd + 10.1;
    pass.maskLosTime = kJd + 10.4;
    pass.maskAosAzimuth = 21;
    pass.maskLosAzimuth = 101;
    pass.maskCulminationElevation = 39;
    const double t = kJd + 10.05;
    const std::string none = NoValue();
    struct Case {
        std::string name;
        PassInformation pass;
        bool inPass;
        // AoS, LoS, AoS azimuth, LoS azimuth, maximum elevation, contact time, duration
        std::vector<std::string> cells;
    };
    std::vector<Case> cases;
    cases.push_back({"no mask", pass, true,
                     {DateText(kJd + 10.0), DateText(kJd + 10.5), Formatted(FormatAzimuth, 11.0, 2, 0),
                      Formatted(FormatAzimuth, 111.0, 2, 0), Formatted(FormatElevation, 41.0, 0, 0),
                      DurationText(0.5), DurationText(0.45)}});
    PassInformation masked = pass;
    masked.aboveMask = true;
    cases.push_back({"above a mask", masked, false,
                     {DateText(kJd + 10.1), DateText(kJd + 10.4), Formatted(FormatAzimuth, 21.0, 2, 0),
                      Formatted(FormatAzimuth, 101.0, 2, 0), Formatted(FormatElevation, 39.0, 0, 0),
                      DurationText(0.3), DurationText(0.05)}});
    // A mask hides it all: the record keeps no part above one.
    PassInformation hidden = pass;
    hidden.maskAosTime = hidden.maskLosTime = 0;
    cases.push_back({"entirely below a mask", hidden, true, cases[0].cells});
    // In progress, up since before the search looked back.
    PassInformation openAtStart = pass;
    openAtStart.found = false;
    openAtStart.aosTime = 0;
    openAtStart.aosAzimuth = 0;
    cases.push_back({"open at the start", openAtStart, true,
                     {none, DateText(kJd + 10.5), none, Formatted(FormatAzimuth, 111.0, 2, 0), none, none,
                      DurationText(0.45)}});
    // Up until beyond the search.
    PassInformation setUnknown = pass;
    setUnknown.found = false;
    setUnknown.losTime = 0;
    setUnknown.losAzimuth = 0;
    cases.push_back({"set not known, in progress", setUnknown, true,
                     {DateText(kJd + 10.0), none, Formatted(FormatAzimuth, 11.0, 2, 0), none, none, none, none}});
    PassInformation setUnknownAhead = setUnknown;
    setUnknownAhead.aosTime = kJd + 10.2;
    cases.push_back({"set not known, ahead", setUnknownAhead, false,
                     {DateText(kJd + 10.2), none, Formatted(FormatAzimuth, 11.0, 2, 0), none, none, none,
                      DurationText(0.15)}});
    PassInformation noPass;
    noPass.aboveMask = true;
    noPass.maskAosTime = kJd + 10.1;
    cases.push_back({"no pass", noPass, false, {none, none, none, none, none, none, none}});

    const int columns[] = {Column::kAos,          Column::kLos,         Column::kAosAzimuth, Column::kLosAzimuth,
                           Column::kMaxElevation, Column::kContactTime, Column::kDuration};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextualValuesRow row;
        row.viewTime = t;
        SetTextualPass(c.pass, t, row);
        EXPECT_EQ(row.inPass, c.inPass);
        for (size_t k = 0; k < std::size(columns); ++k)
            EXPECT_EQ(TextualCellText(row, columns[k]), c.cells[k]) << "column " << columns[k];
    }
}

// A satellite drifting 0.3 degrees a day along the geostationary belt rises
// over 30 N 12.46 E some days after its epoch and stays up for about 530
// days: the search knows its rise only. Its row shows the rise, its azimuth
// and the time to it, as the passes tables show the rise; once risen, the
// row is in a pass.
TEST(TextualRows, APassKnownOnlyByItsRiseShowsItsRise)
{
    const CSharedPtr<Satellite> drifting = passes_test::MakeSlowlyDriftingSatellite();
    ASSERT_TRUE(drifting);
    TextualRowContext context;
    context.julianDate = drifting->GetEpochJulianDate();
    context.centerValid = true;
    context.center = passes_test::Position(12.46, 30.0, 0.0);
    context.refraction = false;
    PassInformation pass;
    ASSERT_TRUE(PassSearch(*drifting).FindPassFrom(context.center, context.julianDate, pass, false, nullptr));
    ASSERT_TRUE(SetIsUnknown(pass));
    ASSERT_GT(pass.aosTime, context.julianDate);

    const double epoch = context.julianDate;
    for (const double later : {0.0, 10.0}) {
        SCOPED_TRACE(later);
        // At the epoch, then ten days after the rise.
        context.julianDate = later == 0.0 ? epoch : pass.aosTime + later;
        CSharedPtr<SatelliteInstance> instance(new SatelliteInstance());
        TextualValuesRow row;
        ComputeTextualRow(*drifting, *instance, context, row);
        EXPECT_EQ(TextualCellText(row, Column::kAos), DateText(pass.aosTime));
        EXPECT_EQ(TextualCellText(row, Column::kAosAzimuth), Formatted(FormatAzimuth, pass.aosAzimuth, 2, 0));
        for (const int column : {Column::kLos, Column::kLosAzimuth, Column::kMaxElevation, Column::kContactTime})
            EXPECT_EQ(TextualCellText(row, column), NoValue()) << column;
        EXPECT_EQ(TextualCellText(row, Column::kDuration),
                  later == 0.0 ? DurationText(pass.aosTime - context.julianDate) : NoValue());
        EXPECT_EQ(row.inPass, later != 0.0);
        // Not kept: a search from a later time may find its set.
        CachedPassInformation cached;
        SystemTime setEpoch{};
        drifting->GetEpoch(setEpoch);
        EXPECT_FALSE(instance->GetCachedPass(context.center, context.julianDate, cached, false, nullptr, setEpoch));
    }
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
