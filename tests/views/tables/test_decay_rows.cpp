// The decays view's rows as values: which satellites are listed for a span,
// the cell texts (the three forms of the decay epoch, the re-entry columns
// only where they apply), the colours, the sort order with empty re-entry
// cells last both ways, and the records that are refused.

#include "model/astro/DateTimeFormat.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/StringTable.h"
#include "model/elements/OrbitMeanElementsMessage.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"
#include "views/tables/DecayRows.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

namespace {

// Follows decay data from a satellite's fields to the table: BuildDecayRows filters the catalogue
// by span and copies values, FormatDecayCell and DecayRowBackground turn a row into text and
// colour, and SortDecayRows orders the rows. Tests that build rows use a fixture with a real
// catalogue, while those for cells, colours and sorting fill rows by hand. Ages are measured from
// this fixed moment, so results do not depend on the day of the run. The display time zone is
// shared by the whole process, so tests whose texts depend on it set it first, and the one that
// changes it sets UTC again.
const SystemTime kNow = MakeSystemTime(2024, 6, 15, 12, 0, 0);

// The time defaults to midnight. Dates are not checked here, which lets a test hand in month 13.
SystemTime Time(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return MakeSystemTime(year, month, day, hour, minute, second);
}

class DecayRowsTest : public ::testing::Test {
protected:
    // Another test in the same process may have left a different zone behind.
    DecayRowsTest() { SetDisplayTimeZone(kDisplayTimeZoneUtc); }

    // The decay fields are set on the satellite after the catalogue has taken its elements. A
    // default SystemTime stands for a missing date. The returned pointer lets a test add re-entry
    // values or change the satellite after rows were built.
    Satellite* Add(uint32_t number, const std::string& name, int precedence, const SystemTime& messageEpoch,
                   const SystemTime& decayEpoch)
    {
        OrbitMeanElementsMessageNameId record;
        record.noradCatId = static_cast<int32_t>(number);
        record.objectName = name;
        record.epoch = "2024-06-01T00:00:00.000000";
        record.meanMotion = 15.0;
        record.eccentricity = 0.001;
        record.UpdateEpochJulianDate();
        record.valid = true;
        EXPECT_TRUE(catalog_.UpdateFromElements(record, true, true));
        Satellite* satellite = nullptr;
        EXPECT_TRUE(catalog_.Lookup(number, satellite));
        satellite->SetDecayPrecedence(precedence);
        satellite->SetDecayMessageEpoch(messageEpoch);
        satellite->SetDecayEpoch(decayEpoch);
        return satellite;
    }
    // Returns the numbers in row order, so comparing the result checks the order as well as the
    // selection. On the way each entry's identifier is checked against its number.
    std::vector<uint32_t> Listed(int numDays, std::vector<DecayRejection>* rejected = nullptr) const
    {
        std::vector<uint32_t> numbers;
        const auto rows = BuildDecayRows(catalog_, numDays, kNow, rejected);
        for (const auto& entry : rows->entries) {
            EXPECT_EQ(entry.id, MakeSatelliteId(entry.row.number));
            numbers.push_back(entry.row.number);
        }
        return numbers;
    }

    SatelliteCatalog catalog_;
};

TEST_F(DecayRowsTest, DecayedObjectsOlderThanTheSpanAreLeftOutPredictionsNever)
{
    Add(1, "DECAYED RECENT", 1, Time(2024, 6, 1), Time(2024, 6, 1));
    Add(2, "DECAYED OLD", 2, Time(2024, 1, 1), Time(2024, 1, 1));
    Add(3, "PREDICTION OLD", 3, Time(2020, 1, 1), Time(2020, 1, 2));
    Add(4, "FIRST OLD", 4, Time(2019, 1, 1), Time(2019, 1, 2));
    // Precedence 0 means no decay record; this satellite is missing from each list below, even the
    // one with the largest span.
    Add(5, "NO RECORD", 0, SystemTime{}, SystemTime{});
    // For 30 days the cutoff is 2024-05-16 12:00:00. This message lies exactly on it and is kept,
    // while the next one is a second earlier and is dropped. Both have the same decay epoch, so it
    // is the message epoch that is compared.
    Add(6, "AT CUTOFF", 2, Time(2024, 5, 16, 12, 0, 0), Time(2024, 5, 16));
    Add(7, "JUST BEFORE", 2, Time(2024, 5, 16, 11, 59, 59), Time(2024, 5, 16));

    EXPECT_EQ(Listed(30), (std::vector<uint32_t>{1, 3, 4, 6}));
    // The cutoff moves to 2024-06-08 12:00, which also drops satellite 1; the old prediction and
    // the old first indication stay.
    EXPECT_EQ(Listed(7), (std::vector<uint32_t>{3, 4}));
    // Reaches back to 28 November 2023, so the decay of 1 January is inside.
    EXPECT_EQ(Listed(200), (std::vector<uint32_t>{1, 2, 3, 4, 6, 7}));
    // Spans from a document are not limited to the page's range; absurd ones
    // still give a cutoff.
    EXPECT_EQ(Listed(-5), (std::vector<uint32_t>{3, 4}));
    // The date this far back is beyond any calendar year a SystemTime can hold, so the cutoff must
    // be limited and not wrap round to a later date.
    EXPECT_EQ(Listed(2000000000), (std::vector<uint32_t>{1, 2, 3, 4, 6, 7}));
}

TEST_F(DecayRowsTest, RowsAreCopiesThatTheDownloaderCannotChangeAndRemovedSatellitesDrop)
{
    Satellite* satellite = Add(10, "COPY", 3, Time(2024, 6, 10), Time(2024, 6, 20, 3, 4, 5));
    const auto rows = BuildDecayRows(catalog_, 100, kNow);
    // Changes made after the rows were built must not show in them; the row keeps precedence 3 and
    // its first decay epoch.
    satellite->SetDecayPrecedence(1);
    satellite->SetDecayEpoch(Time(2024, 6, 12));
    // Stops the test here if the row is missing, because the next lines index it.
    ASSERT_EQ(rows->entries.size(), 1u);
    EXPECT_EQ(rows->entries[0].row.precedence, 3);
    EXPECT_EQ(FormatDecayCell(rows->entries[0].row, kDecayColumnDecayEpoch), "2024-06-20 03:04:05");
    EXPECT_FALSE(rows->HasRemoved());
    // The satellite pointer must not be used after this. The rows notice the removal without being
    // rebuilt.
    catalog_.Delete(10);
    EXPECT_TRUE(rows->HasRemoved());
    EXPECT_TRUE(std::static_pointer_cast<const DecayRows>(rows->WithoutRemoved())->entries.empty());
}

TEST(DecayCells, TextsFollowThePrecedenceAndTheReentryMessage)
{
    SetDisplayTimeZone(kDisplayTimeZoneUtc);
    DecayRow base;
    base.number = 48275;
    base.name = "CZ-5B R/B";
    base.messageEpoch = Time(2024, 6, 10, 8, 30, 15);
    base.decayEpoch = Time(2024, 6, 12, 14, 45, 0);
    base.tipMessageEpoch = Time(2024, 6, 11, 1, 2, 3);
    // Together with the message at 01:02:03 this makes the TIP message late. The row's own decay
    // epoch, 12 June, is later than both messages tried, so only a comparison with this field can
    // tell the cases apart.
    base.tipDecayEpoch = Time(2024, 6, 11, 0, 0, 0); // message after its re-entry
    base.tipLongitude = -33.5f;
    base.tipLatitude = 51.5f;
    base.tipWindowMinutes = 48;

    // One row variant and the texts expected from it; an empty text means that the column does not
    // apply.
    struct Case {
        const char* what;
        int precedence;
        // False moves the TIP message back to 10 June, before the TIP's re-entry.
        bool tipAfterDecay;
        const char* message;
        const char* decayEpoch;
        const char* longitude;
        const char* latitude;
        const char* window;
    };
    // The late TIP replaces the decay epoch for decayed objects and first indications, but not for
    // predictions. The re-entry columns need a prediction, or a decayed object with a late TIP; a
    // first indication leaves them empty either way.
    const Case cases[] = {
        // A prediction: its own decay epoch with time, the re-entry columns.
        {"prediction", 3, true, "Decay prediction", "2024-06-12 14:45:00", "33°30' W", "51°30' N", "48"},
        {"prediction, early TIP", 3, false, "Decay prediction", "2024-06-12 14:45:00", "33°30' W", "51°30' N", "48"},
        // Decayed with a TIP message after the re-entry: the TIP's epoch.
        {"decayed, late TIP", 2, true, "Decayed", "2024-06-11 00:00:00", "33°30' W", "51°30' N", "48"},
        {"decayed 1, late TIP", 1, true, "Decayed", "2024-06-11 00:00:00", "33°30' W", "51°30' N", "48"},
        // Otherwise the decay date alone, no re-entry values.
        {"decayed, early TIP", 2, false, "Decayed", "2024-06-12", "", "", ""},
        {"first indication", 4, true, "First indication", "2024-06-11 00:00:00", "", "", ""},
        {"first indication, early TIP", 4, false, "First indication", "2024-06-12", "", "", ""},
    };
    for (const Case& c : cases) {
        DecayRow row = base;
        row.precedence = c.precedence;
        if (!c.tipAfterDecay)
            row.tipMessageEpoch = Time(2024, 6, 10);
        EXPECT_EQ(FormatDecayCell(row, kDecayColumnSatellite), "CZ-5B R/B") << c.what;
        EXPECT_EQ(FormatDecayCell(row, kDecayColumnCatalogNumber), "48275") << c.what;
        EXPECT_EQ(FormatDecayCell(row, kDecayColumnMessage), c.message) << c.what;
        EXPECT_EQ(FormatDecayCell(row, kDecayColumnMessageEpoch), "2024-06-10 08:30:15") << c.what;
        EXPECT_EQ(FormatDecayCell(row, kDecayColumnDecayEpoch), c.decayEpoch) << c.what;
        EXPECT_EQ(FormatDecayCell(row, kDecayColumnLongitude), c.longitude) << c.what;
        EXPECT_EQ(FormatDecayCell(row, kDecayColumnLatitude), c.latitude) << c.what;
        EXPECT_EQ(FormatDecayCell(row, kDecayColumnWindow), c.window) << c.what;
    }

    DecayRow row = base;
    row.precedence = 3;
    // A window of 0 counts as not given and shows nothing rather than "0".
    row.tipWindowMinutes = 0;
    EXPECT_EQ(FormatDecayCell(row, kDecayColumnWindow), "");
    // FLT_MAX marks a missing coordinate. One missing coordinate empties both cells, although the
    // latitude is still 51.5.
    row.tipLongitude = FLT_MAX;
    EXPECT_EQ(FormatDecayCell(row, kDecayColumnLongitude), "");
    EXPECT_EQ(FormatDecayCell(row, kDecayColumnLatitude), "");
    row.precedence = 0;
    EXPECT_EQ(FormatDecayCell(row, kDecayColumnMessage), "");
    // The count is one past the last column, and an unknown column gives an empty text.
    EXPECT_EQ(FormatDecayCell(row, kDecayColumnCount), "");
    EXPECT_EQ(FormatDecayInfoTip(base), "CZ-5B R/B (48275)");
}

TEST(DecayCells, DatesWithTimeFollowTheDisplayZoneTheBareDecayDateStaysUtc)
{
    ::setenv("TZ", "Asia/Tokyo", 1); // UTC+9 all year
    ::tzset();
    // Comes after tzset, so the C library already knows the new zone when local times are
    // formatted.
    SetDisplayTimeZone(kDisplayTimeZoneLocal);
    DecayRow row;
    row.precedence = 2;
    row.messageEpoch = Time(2024, 6, 10, 20, 0, 0);
    row.decayEpoch = Time(2024, 6, 10, 20, 0, 0);
    // 20:00 UTC plus nine hours is 05:00 on the following day.
    EXPECT_EQ(FormatDecayCell(row, kDecayColumnMessageEpoch), "2024-06-11 05:00:00");
    // The same moment as the message epoch, yet the date does not move to the 11th: a date without
    // a time is not converted.
    EXPECT_EQ(FormatDecayCell(row, kDecayColumnDecayEpoch), "2024-06-10");
    // A prediction shows its decay epoch with the time, so the same field now follows the zone.
    row.precedence = 3;
    EXPECT_EQ(FormatDecayCell(row, kDecayColumnDecayEpoch), "2024-06-11 05:00:00");
    // Failed EXPECTs do not leave the test early, so the zone is put back for later tests even
    // then.
    SetDisplayTimeZone(kDisplayTimeZoneUtc);
    ::unsetenv("TZ");
    ::tzset();
}

TEST(DecayCells, DecayedRedPredictionsYellowLighterWhenSelected)
{
    DecayRow row;
    for (int precedence : {1, 2}) {
        row.precedence = precedence;
        // The lowest byte of a ColorRef is red, then green, then blue, so 0x0000FF is pure red.
        EXPECT_EQ(DecayRowBackground(row, false), std::optional<ColorRef>(0x0000FFu));
        // Selection raises only the blue byte, from 00 to 7F; the yellow of predictions is
        // lightened the same way.
        EXPECT_EQ(DecayRowBackground(row, true), std::optional<ColorRef>(0x7F00FFu));
    }
    row.precedence = 3;
    EXPECT_EQ(DecayRowBackground(row, false), std::optional<ColorRef>(0x00FFFFu));
    EXPECT_EQ(DecayRowBackground(row, true), std::optional<ColorRef>(0x7FFFFFu));
    for (int precedence : {0, 4}) {
        row.precedence = precedence;
        // No value means that the row has no colour of its own, selected or not.
        EXPECT_FALSE(DecayRowBackground(row, false).has_value());
        EXPECT_FALSE(DecayRowBackground(row, true).has_value());
    }
}

// The TIP message falls a day after its re-entry in each entry, so it always counts as late. The
// decay day is 30 minus the message day, which makes the two date columns sort in opposite orders:
// message day 5 gives decay day 25.
DecayRows::Entry Entry(uint32_t number, const std::string& name, int precedence, float longitude, float latitude,
                       int window, int messageDay)
{
    DecayRows::Entry entry;
    entry.row.number = number;
    entry.row.name = name;
    entry.row.precedence = precedence;
    entry.row.messageEpoch = Time(2024, 6, messageDay);
    entry.row.decayEpoch = Time(2024, 6, 30 - messageDay);
    entry.row.tipMessageEpoch = Time(2024, 6, 2);
    entry.row.tipDecayEpoch = Time(2024, 6, 1);
    entry.row.tipLongitude = longitude;
    entry.row.tipLatitude = latitude;
    entry.row.tipWindowMinutes = window;
    return entry;
}

// Takes the entries by value, so each sort starts from the same input order and cannot profit from
// the one before.
std::vector<uint32_t> SortedNumbers(std::vector<DecayRows::Entry> entries, int column, bool reverse)
{
    SortDecayRows(entries, column, reverse);
    std::vector<uint32_t> numbers;
    for (const auto& entry : entries)
        numbers.push_back(entry.row.number);
    return numbers;
}

TEST(DecaySort, RowsWithoutAReentryValueStayLastInBothDirections)
{
    const std::vector<DecayRows::Entry> entries = {
        Entry(30, "C", 3, 10.0f, -20.0f, 30, 5),
        Entry(10, "a", 4, 50.0f, 60.0f, 90, 3),   // first indication: no TIP columns
        Entry(20, "B", 3, -40.0f, 5.0f, 0, 7),     // no window
        Entry(40, "D", 3, FLT_MAX, FLT_MAX, 10, 1), // no location
        Entry(50, "E", 2, 100.0f, 80.0f, 60, 2),    // decayed with a late TIP
    };
    struct Case {
        int column;
        std::vector<uint32_t> ascending;
        std::vector<uint32_t> descending;
    };
    // For the window, 40, 30 and 50 hold 10, 30 and 60 minutes, while 10 and 20 show none and stay
    // at the end in both directions. The message column sorts by precedence, not by text: "Decay
    // prediction" would come before "Decayed", yet 50 is first. Its ties, 30, 20 and 40, keep
    // their input order both ways.
    const Case cases[] = {
        {kDecayColumnWindow, {40, 30, 50, 10, 20}, {50, 30, 40, 10, 20}},
        {kDecayColumnLatitude, {30, 20, 50, 10, 40}, {50, 20, 30, 10, 40}},
        {kDecayColumnLongitude, {20, 30, 50, 10, 40}, {50, 30, 20, 10, 40}},
        {kDecayColumnCatalogNumber, {10, 20, 30, 40, 50}, {50, 40, 30, 20, 10}},
        // Case-sensitive: capitals before small letters.
        {kDecayColumnSatellite, {20, 30, 40, 50, 10}, {10, 50, 40, 30, 20}},
        {kDecayColumnMessage, {50, 30, 20, 40, 10}, {10, 30, 20, 40, 50}},
        {kDecayColumnMessageEpoch, {40, 50, 10, 30, 20}, {20, 30, 10, 50, 40}},
        {kDecayColumnDecayEpoch, {20, 30, 10, 50, 40}, {40, 50, 10, 30, 20}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SortedNumbers(entries, c.column, false), c.ascending) << "column " << c.column;
        EXPECT_EQ(SortedNumbers(entries, c.column, true), c.descending) << "column " << c.column << " reversed";
    }
    // An unknown column makes rows compare equal.
    EXPECT_EQ(CompareDecayRows(entries[0].row, entries[1].row, kDecayColumnCount, false), 0);
}

TEST_F(DecayRowsTest, RecordsThatCannotBeShownAreRefusedWithTheirReason)
{
    Add(1, "GOOD", 3, Time(2024, 6, 1), Time(2024, 6, 20));
    // A missing message date is refused, not shown as an empty cell.
    Add(2, "NO MESSAGE DATE", 3, SystemTime{}, Time(2024, 6, 20));
    Add(3, "BAD MONTH", 2, Time(2024, 6, 1), Time(2024, 13, 40));
    Satellite* window = Add(4, "HUGE WINDOW", 3, Time(2024, 6, 1), Time(2024, 6, 20));
    window->SetReentryWindow(2147483647);
    Satellite* location = Add(5, "BAD LOCATION", 3, Time(2024, 6, 1), Time(2024, 6, 20));
    // The longitude comes first; 95 is out of range as a latitude.
    location->SetReentryPosition(10.0f, 95.0f);
    // Has no decay epoch of its own. It is listed because a decayed object with a late TIP shows
    // the TIP's epoch, so only the date that is shown has to be valid.
    Satellite* late = Add(6, "LATE TIP", 2, Time(2024, 6, 1), SystemTime{});
    late->SetReentryMessageEpoch(Time(2024, 6, 3));
    late->SetReentryEpoch(Time(2024, 6, 2)); // the cell shows this one: fine
    // A huge window where the re-entry columns do not apply is never shown.
    Satellite* hidden = Add(7, "HIDDEN WINDOW", 4, Time(2024, 6, 1), Time(2024, 6, 20));
    hidden->SetReentryWindow(2147483647);

    std::vector<DecayRejection> rejected;
    EXPECT_EQ(Listed(100, &rejected), (std::vector<uint32_t>{1, 6, 7}));
    // The indexes below rely on four refusals in number order, each with a single reason.
    ASSERT_EQ(rejected.size(), 4u);
    EXPECT_EQ(rejected[0].number, 2u);
    // Compared through the string table, so rewording a message does not break the test.
    EXPECT_EQ(rejected[0].reason, LoadStringText(IDS_DECAYS_BAD_MESSAGE_EPOCH));
    EXPECT_EQ(rejected[1].number, 3u);
    EXPECT_EQ(rejected[1].reason, LoadStringText(IDS_DECAYS_BAD_DECAY_EPOCH));
    EXPECT_EQ(rejected[2].number, 4u);
    EXPECT_EQ(rejected[2].reason, LoadStringText(IDS_DECAYS_BAD_TIP_WINDOW));
    EXPECT_EQ(rejected[3].number, 5u);
    EXPECT_EQ(rejected[3].reason, LoadStringText(IDS_DECAYS_BAD_TIP_LOCATION));
}

} // namespace
