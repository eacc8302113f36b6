// The listing view: step times, the rows of a snapshot against the engine's
// look angles, range and sub-point, the cell texts, the row order and the
// settings' document keys with their mends.

#include "passes_listing_support.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/Formatting.h"
#include "model/core/Numbers.h"
#include "model/core/Xml.h"
#include "views/tables/ListingRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace passes_test;

namespace {

// Julian date of 2024-01-01 plus hours, minutes and seconds UTC.
double At(int hour, int minute, double second)
{
    // Julian days begin at noon, so midnight carries the .5: At(0, 0, 0) is 2460310.5, At(10, 17,
    // 42) about 2460310.92896 and At(12, 0, 0) exactly 2460311.0.
    return 2460310.5 + (hour + minute / 60.0 + second / 3600.0) / 24.0;
}

// Hours, minutes and seconds UTC of a Julian date, to the millisecond.
std::string Clock(double julianDate)
{
    // A double of this size resolves about 40 microseconds, so rounding to milliseconds removes
    // that noise. The remainder is taken twice because % keeps the sign: 2460310.0 gives -43200000
    // ms, which becomes 43200000, shown as 12:00:00.000. The date itself is lost.
    const long long ms = (std::llround((julianDate - 2460310.5) * 86400000.0) % 86400000 + 86400000) % 86400000;
    const long long s = ms / 1000;
    return StrFormat("%02lld:%02lld:%02lld.%03lld", (s / 3600) % 24, (s / 60) % 60, s % 60, ms % 1000);
}

TEST(ListingSteps, TenMinuteStepsFromTenSeventeenFortyTwoTruncateToTheMinute)
{
    ListingSettings settings;
    const double start = At(10, 17, 42);
    const char* want[] = {"10:17:00.000", "10:27:00.000", "10:37:00.000", "10:47:00.000", "10:57:00.000",
                          "11:07:00.000"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Clock(settings.StepTime(start, i)), want[i]) << i;
}

TEST(ListingSteps, EachUnitTruncatesToItsOwnWholeUnit)
{
    const double start = At(10, 17, 42.6);
    const struct {
        int unit;
        double length;
        int step;
        // In the 1.5 hour row, step 1 is expected at 11:00 and not 11:30: later steps land on a
        // whole unit too, not just the first.
        const char* want;
    } cases[] = {
        {kListingSeconds, 30, 0, "10:17:42.000"},
        {kListingSeconds, 30, 1, "10:18:12.000"},
        {kListingMinutes, 1, 3, "10:20:00.000"},
        {kListingHours, 1, 0, "10:00:00.000"},
        {kListingHours, 1.5, 1, "11:00:00.000"},
        {kListingHours, 2, 2, "14:00:00.000"},
        // Whole days of the Julian date begin at 12:00 UTC: the last noon
        // before 10:17 is the day before's.
        {kListingDays, 1, 0, "12:00:00.000"},
        {kListingDays, 1, 1, "12:00:00.000"},
    };
    for (const auto& c : cases) {
        ListingSettings settings;
        settings.unit = c.unit;
        settings.length = c.length;
        EXPECT_EQ(Clock(settings.StepTime(start, c.step)), c.want) << c.unit << " x" << c.length << " #" << c.step;
    }
    // Clock drops the date, so both day rows above read 12:00 and cannot tell one day from the
    // next. The full Julian dates are compared here instead.
    ListingSettings days;
    days.unit = kListingDays;
    days.length = 1;
    // 10:17 on January 1 is about 2460310.929, whose whole part is noon of December 31, 2460310.0;
    // step 1 adds one day.
    EXPECT_DOUBLE_EQ(days.StepTime(start, 0), 2460310.0);
    EXPECT_DOUBLE_EQ(days.StepTime(start, 1), 2460311.0);
    // After noon the same day's noon is the start.
    EXPECT_DOUBLE_EQ(days.StepTime(At(15, 0, 0), 0), 2460311.0);
}

TEST(ListingSteps, AViewTimeExactlyOnAMinuteStaysOnThatMinute)
{
    ListingSettings settings;
    // Minute boundaries whose Julian date is not exact in binary.
    for (int minute = 0; minute < 60; ++minute) {
        // Dividing by 60 and 24 can leave such a date a hair below the minute it names, and
        // cutting it off plainly would then land on the minute before.
        const double start = At(10, minute, 0);
        EXPECT_EQ(Clock(settings.StepTime(start, 0)), StrFormat("10:%02d:00.000", minute));
        EXPECT_EQ(Clock(settings.StepTime(start, 6)), StrFormat("11:%02d:00.000", minute));
    }
}

TEST(ListingSettingsDocument, MissingKeysKeepTheDefaultsAndValuesRoundTrip)
{
    pugi::xml_document document;
    pugi::xml_node properties = document.append_child("Properties");
    ListingSettings read;
    read.Read(properties);
    EXPECT_EQ(read.unit, kListingMinutes);
    EXPECT_EQ(read.length, 10.0);
    EXPECT_EQ(read.count, 100);
    EXPECT_FALSE(read.satellitesOnHeader);

    ListingSettings written;
    written.unit = kListingHours;
    written.length = 0.1;
    written.count = 7;
    written.satellitesOnHeader = true;
    written.Write(properties);
    EXPECT_STREQ(properties.attribute("TIME_TYPE_INTERVAL").value(), "2");
    EXPECT_STREQ(properties.attribute("TIME_NUM_INTERVALS").value(), "7");
    EXPECT_STREQ(properties.attribute("SATELLITE_ON_HEADER").value(), "1");
    read.Read(properties);
    EXPECT_EQ(read.unit, kListingHours);
    // 0.1 has no exact binary form and is compared without tolerance, so the written text needs
    // enough digits to give back the identical double.
    EXPECT_EQ(read.length, 0.1);
    EXPECT_EQ(read.count, 7);
    EXPECT_TRUE(read.satellitesOnHeader);
}

TEST(ListingSettingsDocument, BadValuesAreMended)
{
    // Units outside 0 to 3 or unreadable become 1. A length that is zero, not finite or too large
    // for a double becomes 10, while -5 is kept. A readable count is held within 1 to 255, so 300
    // gives 255 and -1 gives 1; one that is no number, empty or too long becomes 100.
    const struct {
        const char* unit;
        const char* length;
        const char* count;
        int wantUnit;
        double wantLength;
        int wantCount;
    } cases[] = {
        {"0", "nan", "0", 0, 10.0, 1},
        {"3", "inf", "300", 3, 10.0, 255},
        {"4", "-inf", "-1", 1, 10.0, 1},
        {"-1", "0", "text", 1, 10.0, 100},
        {"minutes", "1e400", "", 1, 10.0, 100},
        {"2", "-5", "255", 2, -5.0, 255},
        {"1", "2.5", "99999999999999999999", 1, 2.5, 100},
    };
    for (const auto& c : cases) {
        pugi::xml_document document;
        pugi::xml_node properties = document.append_child("Properties");
        properties.append_attribute("TIME_TYPE_INTERVAL") = c.unit;
        properties.append_attribute("TIME_LENGTH_INTERVAL") = c.length;
        properties.append_attribute("TIME_NUM_INTERVALS") = c.count;
        ListingSettings settings;
        settings.Read(properties);
        EXPECT_EQ(settings.unit, c.wantUnit) << c.unit;
        EXPECT_EQ(settings.length, c.wantLength) << c.length;
        EXPECT_EQ(settings.count, c.wantCount) << c.count;
        // 254 is the last step at the largest count, 255, so the farthest time a mended listing
        // can reach must still be a finite date.
        EXPECT_TRUE(std::isfinite(settings.StepTime(kEpoch, 254)));
    }
}

TEST(ListingSettingsPage, TheIntervalTextMustBeAFiniteNumberOtherThanZero)
{
    // The whole text has to be the number: 1,5 is refused rather than read as 1. 1e999 is refused
    // because it overflows a double.
    const struct {
        const char* text;
        bool accepted;
        double value;
    } cases[] = {{"10", true, 10.0},   {"2.5", true, 2.5}, {"-3", true, -3.0}, {"0", false, 7.0},
                 {"0.0", false, 7.0},  {"nan", false, 7.0}, {"inf", false, 7.0}, {"-inf", false, 7.0},
                 {"", false, 7.0},     {"1e999", false, 7.0}, {"abc", false, 7.0}, {"1,5", false, 7.0}};
    for (const auto& c : cases) {
        // 7 is in none of the texts, so finding it unchanged after a refusal shows that the
        // caller's value was left alone.
        double value = 7.0;
        EXPECT_EQ(ParseListingLength(c.text, value), c.accepted) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

class ListingRowsTest : public ::testing::Test {
protected:
    SnapshotBuilder builder_;
};

TEST_F(ListingRowsTest, EveryCellEqualsTheEngineAtTheStepTime)
{
    const ObjectId observer = builder_.AddObserver(1, "Zurich", kZurich);
    const ObjectId iss = builder_.AddSatellite("ISS-LIKE");
    builder_.AddSatellite("MOLNIYA-LIKE");
    ListingSettings settings;
    settings.count = 30;
    const double start = kEpoch + 0.1234567;
    // With an observer as the subject the rows are the satellites, thirty steps of the first and
    // then thirty of the second, hence 60 rows.
    const std::vector<ListingRow> rows = BuildListingRows(builder_.snapshot, observer, settings, start, true);
    ASSERT_EQ(rows.size(), 60u);
    int above = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        SCOPED_TRACE(r);
        const ListingRow& row = rows[r];
        // Row 31 is step 1 of the second satellite: 31 % 30 is 1 and 31 / 30 is 1. The division
        // relies on the rows following the order of the snapshot's satellites.
        const int step = static_cast<int>(r % 30);
        Satellite& satellite = *builder_.snapshot.satellites[r / 30].object;
        EXPECT_EQ(row.id, SetIdSubIndex(MakeSatelliteId(satellite.GetId()), static_cast<uint32_t>(step)));
        const double t = settings.StepTime(start, step);
        EXPECT_EQ(row.time, t);
        double elevation = 0, azimuth = 0;
        GeodeticPosition position;
        ASSERT_TRUE(satellite.GetLookAnglesAndPosition(t, kZurich, elevation, azimuth, position, true));
        RangeInformation range;
        ASSERT_TRUE(satellite.GetRangeRate(t, kZurich, range));
        std::string text;
        EXPECT_EQ(ListingCellText(row, kListingColumnName, false), satellite.GetName());
        FormatJulianDate(t, text, true, false);
        EXPECT_EQ(ListingCellText(row, kListingColumnTime, false), text);
        FormatElevation(elevation, text, 2, 0);
        EXPECT_EQ(ListingCellText(row, kListingColumnElevation, false), text);
        FormatAzimuth(azimuth, text, 2, 0);
        EXPECT_EQ(ListingCellText(row, kListingColumnAzimuth, false), text);
        EXPECT_EQ(ListingCellText(row, kListingColumnRange, false), StrFormat("%3.1f", range.rangeKm));
        EXPECT_EQ(ListingCellText(row, kListingColumnRangeRate, false), StrFormat("%3.3f", range.rangeRateKmPerSec));
        FormatLongitude(position.GetLongitudeDeg(), text, 2, true);
        EXPECT_EQ(ListingCellText(row, kListingColumnLongitude, false), text);
        EXPECT_TRUE(text.back() == 'E' || text.back() == 'W') << text;
        FormatLatitude(position.GetLatitudeDeg(), text, 2, true);
        EXPECT_EQ(ListingCellText(row, kListingColumnLatitude, false), text);
        EXPECT_EQ(ListingCellText(row, kListingColumnAltitude, false), StrFormat("%3.1f", position.GetAltitudeKm()));
        EXPECT_EQ(row.AboveHorizon(), elevation > 0.0);
        above += row.AboveHorizon();
    }
    // The Molniya-like orbit's apogee stands over the north for hours.
    EXPECT_GT(above, 0);
    EXPECT_LT(above, 60);
    (void)iss;
}

TEST_F(ListingRowsTest, SatellitesOnTheHeaderGiveTheObserversStepsAsRows)
{
    const ObjectId zurich = builder_.AddObserver(1, "Zurich", kZurich);
    const ObjectId quito = builder_.AddObserver(2, "Quito", Position(-78.5, -0.2, 2800.0));
    const ObjectId iss = builder_.AddSatellite("ISS-LIKE");
    ListingSettings settings;
    settings.count = 4;
    settings.satellitesOnHeader = true;
    // The subject is now a satellite, so the rows are the observers: two observers with four steps
    // each make 8.
    const std::vector<ListingRow> rows = BuildListingRows(builder_.snapshot, iss, settings, kEpoch, false);
    ASSERT_EQ(rows.size(), 8u);
    // Step 0 leaves the id as it was, so the first row's id equals the observer's own. Row 7 is
    // step 3 of the second observer, as 7 / 4 is 1 and 7 % 4 is 3.
    EXPECT_EQ(rows[0].id, zurich);
    EXPECT_EQ(rows[0].name, "Zurich");
    EXPECT_EQ(rows[7].id, SetIdSubIndex(quito, 3));
    // The same pair computed the other way round gives the same values.
    settings.satellitesOnHeader = false;
    const std::vector<ListingRow> other = BuildListingRows(builder_.snapshot, zurich, settings, kEpoch, false);
    ASSERT_EQ(other.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(other[i].elevation, rows[i].elevation);
    EXPECT_TRUE(BuildListingRows(builder_.snapshot, MakeObserverId(9), settings, kEpoch, false).empty());
}

TEST(ListingCells, ValuesThatCouldNotBeComputedShowDashes)
{
    ListingRow row;
    row.name = "X";
    row.time = kEpoch;
    // A fresh row has nothing marked as computed. The loop relies on the computed columns standing
    // together from the elevation to the end.
    for (int column = kListingColumnElevation; column < kListingColumnCount; ++column)
        EXPECT_EQ(ListingCellText(row, column, false), "---") << column;
    EXPECT_EQ(ListingCellText(row, kListingColumnName, false), "X");
    EXPECT_NE(ListingCellText(row, kListingColumnTime, false), "---");
    EXPECT_FALSE(row.AboveHorizon());
    row.lookValid = true;
    row.elevation = -0.5;
    // The look angles and the range are valid independently: setting lookValid brings the
    // elevation into view and leaves the range dashed.
    EXPECT_EQ(ListingCellText(row, kListingColumnRange, false), "---");
    // Half a degree is 30 minutes of arc. The whole degrees are 0, so the minus sign must not be
    // lost with them or the value would read as above the horizon.
    EXPECT_EQ(ListingCellText(row, kListingColumnElevation, false), "-0:30:00");
    EXPECT_FALSE(row.AboveHorizon());
}

TEST(ListingOrder, TimeDescendingListsTheLastStepFirstWithNamesAscendingWithinAStep)
{
    std::vector<ListingRow> rows;
    for (const char* name : {"beta", "Alpha", "gamma"})
        for (uint32_t step = 0; step < 3; ++step) {
            ListingRow row;
            // The first letters all differ, so their codes serve as distinct satellite ids. The
            // rows get no time, so the order by time has to come from the step in the id.
            row.id = SetIdSubIndex(MakeSatelliteId(static_cast<uint32_t>(name[0])), step);
            row.name = name;
            rows.push_back(row);
        }
    auto sorted = [&](int column, bool reverse) {
        std::vector<ListingRow> copy = rows;
        // The stable sort leaves rows that compare as 0 in insertion order. The direction goes
        // into the comparison because turning the finished list round would also reverse the names
        // within a step.
        std::stable_sort(copy.begin(), copy.end(), [&](const ListingRow& a, const ListingRow& b) {
            return CompareListingRows(a, b, column, reverse) < 0;
        });
        std::vector<std::string> out;
        for (const ListingRow& row : copy)
            out.push_back(StrFormat("%u%s", GetIdSubIndex(row.id), row.name.c_str()));
        return out;
    };
    EXPECT_EQ(sorted(kListingColumnTime, true),
              (std::vector<std::string>{"2Alpha", "2beta", "2gamma", "1Alpha", "1beta", "1gamma", "0Alpha", "0beta",
                                        "0gamma"}));
    EXPECT_EQ(sorted(kListingColumnTime, false),
              (std::vector<std::string>{"0Alpha", "0beta", "0gamma", "1Alpha", "1beta", "1gamma", "2Alpha", "2beta",
                                        "2gamma"}));
    // Names without regard to case; steps keep their order inside a name.
    EXPECT_EQ(sorted(kListingColumnName, false),
              (std::vector<std::string>{"0Alpha", "1Alpha", "2Alpha", "0beta", "1beta", "2beta", "0gamma", "1gamma",
                                        "2gamma"}));
    // The other columns leave the order as it is.
    std::vector<std::string> unsorted;
    for (const ListingRow& row : rows)
        unsorted.push_back(StrFormat("%u%s", GetIdSubIndex(row.id), row.name.c_str()));
    // These columns have to compare as ties in both directions; the rows then stay beta, Alpha,
    // gamma, each with steps 0 to 2.
    for (int column = kListingColumnElevation; column < kListingColumnCount; ++column)
        for (const bool reverse : {false, true})
            EXPECT_EQ(sorted(column, reverse), unsorted) << column;
}

} // namespace
