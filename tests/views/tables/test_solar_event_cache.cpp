// The solar event cache: the rows of a day with a rise and a set, polar
// night and day, the sample grid, separators, durations, the keys that
// rebuild it, clamps, texts, colours and the Time order. A scripted engine
// pins the rules; the program's Sun and kernels check the rows against the
// engine's own answers at real places (polar circle, pole, date line).
#include "views/tables/SolarEventCache.h"
#include "TestPaths.h"

#include "model/astro/TimeHelpers.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/core/Formatting.h"
#include "model/core/Paths.h"

#include "table_test_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// What the scripted engine answers for one UTC day. Fails differs from the two polar kinds in that
// neither polar flag is set.
enum class DayKind { RiseSet, NeverRises, NeverSets, Fails };

// Rise 06:13:27, transit 12:00:00, set 17:50:03 of each UTC day, or the
// polar kind of that day; elevation and azimuth are simple functions of the
// time, so that every row can be checked.
class ScriptedEngine final : public SolarEngine {
public:
    // Returns true only for a day with a rise and a set. Both polar kinds return false like a
    // failure does, so the caller has to read the flags to tell a polar day, which gets a row,
    // from a failed one, which gets none.
    bool RiseTransitSet(double julianDate, const GeodeticPosition&, bool, SunRiseTransitSet& r) override
    {
        ++riseCalls;
        // Clears what an earlier day left in the result; a stale polar flag would otherwise turn a
        // failed day into a polar one.
        r = SunRiseTransitSet{};
        // Julian days change at noon, so 0 h UTC lies at a fraction of .5. For 2451545.25, which
        // is 18 h, floor(2451545.75) - 0.5 gives 2451544.5, the midnight before it.
        const double day = std::floor(julianDate + 0.5) - 0.5;
        const DayKind kind = KindOf(day);
        // Set before the kind is looked at, so polar days carry a transit time as well, although
        // their rows must not include a transit.
        r.transitJulianDate = day + transitHours / 24.0;
        switch (kind) {
        case DayKind::RiseSet:
            r.riseJulianDate = day + riseHours / 24.0;
            r.setJulianDate = day + setHours / 24.0;
            return true;
        case DayKind::NeverRises:
            r.neverRises = true;
            return false;
        case DayKind::NeverSets:
            r.neverSets = true;
            return false;
        case DayKind::Fails:
            r.transitJulianDate = 0.0;
            return false;
        }
        return false;
    }
    bool LookAngles(double julianDate, const GeodeticPosition&, bool, double& elevation, double& azimuth) override
    {
        // Counted before the failure check, so that failed calls are part of the number compared
        // with the cache's own count.
        ++lookCalls;
        if (failLooks)
            return false;
        elevation = Elevation(julianDate);
        azimuth = Azimuth(julianDate);
        return true;
    }
    static double Elevation(double jd) { return 40.0 * std::sin((jd - std::floor(jd)) * 6.28); }
    // Runs from -170 at midnight to just under 170 and is 0 at noon. A transit row showing 180
    // therefore cannot have taken its azimuth from this engine.
    static double Azimuth(double jd) { return -170.0 + 340.0 * (jd + 0.5 - std::floor(jd + 0.5)); }

    // Compares with a tolerance of 1e-6 days, about 0.09 seconds, because both day starts are
    // computed values. A day that is not listed has a rise and a set.
    DayKind KindOf(double day) const
    {
        for (const auto& [start, kind] : kinds)
            if (std::fabs(start - day) < 1e-6)
                return kind;
        return DayKind::RiseSet;
    }

    // Each entry pairs a day's start at 0 h UTC with its kind. A start given at another time of
    // day would match nothing.
    std::vector<std::pair<double, DayKind>> kinds;
    // Rise and set do not fall on a whole minute, so the first sample has to be rounded up to the
    // grid and the last one has to stop short of the set.
    double riseHours = 6.0 + 13.0 / 60.0 + 27.0 / 3600.0;
    double transitHours = 12.0;
    double setHours = 17.0 + 50.0 / 60.0 + 3.0 / 3600.0;
    bool failLooks = false;
    int riseCalls = 0;
    int lookCalls = 0;
};

// Leaves refraction at its default, which the key test below finds to be on. The scripted engine
// ignores the observer, so the position matters only as a key of the cache.
SolarRequest Request(double jd, int interval, int days)
{
    SolarRequest request;
    request.julianDate = jd;
    request.intervalMinutes = interval;
    request.numDays = days;
    request.observer = GeodeticPosition(0.3, 0.7, 100.0);
    return request;
}

// The result holds pointers, not copies, so the table must still exist when they are read. Tests
// fetch the rows again after each new Compute.
std::vector<const SolarAzEl*> Rows(const SolarEventTable& table)
{
    std::vector<const SolarAzEl*> rows;
    for (uint32_t id : table.rowIds)
        rows.push_back(table.Event(id));
    return rows;
}

// A row id that resolves to no event becomes -1, so it shows up as a difference in the list
// instead of a null access.
std::vector<int> Codes(const SolarEventTable& table)
{
    std::vector<int> codes;
    for (const SolarAzEl* row : Rows(table))
        codes.push_back(row ? row->code : -1);
    return codes;
}

// Minutes of UTC clock time after 0 h.
double ClockMinutes(double jd)
{
    // Adding 0.5 moves the start of the day from noon to midnight. A fraction of .75 becomes .25,
    // which is 360 minutes or 06:00.
    return (jd + 0.5 - std::floor(jd + 0.5)) * 1440.0;
}

TEST(SolarEventCache, IntervalZeroGivesRiseTransitSetAndTheDayLength)
{
    ScriptedEngine engine;
    SolarPositionCache cache;
    // The view time is 07:12, after the sunrise. The sunrise row is expected all the same, since
    // rows cover the whole UTC day and do not start at the view time.
    ASSERT_TRUE(cache.Compute(Request(kDec21 + 0.3, 0, 1), engine));
    const SolarEventTable& table = *cache.Table();
    ASSERT_EQ(Codes(table), (std::vector<int>{kSolarSunrise, kSolarTransit, kSolarSunset}));
    const auto rows = Rows(table);
    EXPECT_DOUBLE_EQ(rows[0]->time, kDec21 + engine.riseHours / 24.0);
    EXPECT_DOUBLE_EQ(rows[0]->elevation, ScriptedEngine::Elevation(rows[0]->time));
    EXPECT_DOUBLE_EQ(rows[0]->azimuth, ScriptedEngine::Azimuth(rows[0]->time));
    EXPECT_DOUBLE_EQ(rows[1]->time, kDec21 + 0.5);
    EXPECT_DOUBLE_EQ(rows[1]->azimuth, 180.0) << "the transit's azimuth is due south";
    EXPECT_DOUBLE_EQ(rows[1]->elevation, ScriptedEngine::Elevation(rows[1]->time));
    EXPECT_DOUBLE_EQ(rows[2]->time, kDec21 + engine.setHours / 24.0);
    // The entry's day is the view time plus the day index.
    EXPECT_DOUBLE_EQ(table.days[0].GetDay(), kDec21 + 0.3);

    const SolarPositionCacheEntry* day = table.Day(table.rowIds[0]);
    ASSERT_NE(day, nullptr);
    std::string want;
    FormatDuration((engine.setHours - engine.riseHours) / 24.0, want);
    // Only the sunrise row shows the day length: 17:50:03 - 06:13:27 = 11:36:36. Transit and
    // sunset leave the cell empty.
    EXPECT_EQ(FormatSolarCell(kSolarColumnDuration, day, rows[0], false), want);
    EXPECT_EQ(want, "11:36:36");
    EXPECT_EQ(FormatSolarCell(kSolarColumnDuration, day, rows[1], false), "");
    EXPECT_EQ(FormatSolarCell(kSolarColumnDuration, day, rows[2], false), "");
}

// The grid step is the largest of 120, 60, 30, 15, 10, 5 dividing the interval.
TEST(SolarEventCache, GridStepOfEachInterval)
{
    // For 45 the candidates 120, 60 and 30 leave a remainder and 15 does not. For 7 none of them
    // divides, which leaves a step of one minute. The function takes 100000 as it is, and 10 is
    // the largest divisor there.
    const std::vector<std::pair<int, int>> cases = {{1, 1},   {5, 5},   {7, 1},    {10, 10}, {20, 10}, {45, 15},
                                                    {90, 30}, {60, 60}, {120, 120}, {100, 10}, {100000, 10}};
    for (const auto& [interval, step] : cases)
        EXPECT_EQ(SolarGridStepMinutes(interval), step) << interval << " minutes";
}

TEST(SolarEventCache, FortyFiveMinutesStartAtTheFirstQuarterHourAfterSunrise)
{
    ScriptedEngine engine;
    SolarPositionCache cache;
    ASSERT_TRUE(cache.Compute(Request(kDec21 + 0.3, 45, 1), engine));
    const auto rows = Rows(*cache.Table());
    // The checks below use the first, second and last row, so a table that is too short has to end
    // the test here.
    ASSERT_GE(rows.size(), 4u);
    EXPECT_EQ(rows.front()->code, kSolarSunrise);
    EXPECT_EQ(rows.back()->code, kSolarSunset);
    // 06:13:27 -> 06:15, then every 45 minutes while before 17:50:03.
    std::vector<double> samples;
    int transits = 0;
    double previous = rows.front()->time;
    // Skips the first and last row, already known to be sunrise and sunset. Anything between them
    // must be a sample or the one transit.
    for (size_t i = 1; i + 1 < rows.size(); ++i) {
        EXPECT_GE(rows[i]->time, previous) << "rows in time order";
        previous = rows[i]->time;
        if (rows[i]->code == kSolarSample)
            samples.push_back(ClockMinutes(rows[i]->time));
        else if (rows[i]->code == kSolarTransit)
            ++transits;
        else
            ADD_FAILURE() << "unexpected code " << rows[i]->code;
    }
    EXPECT_EQ(transits, 1);
    ASSERT_FALSE(samples.empty());
    EXPECT_NEAR(samples.front(), 6 * 60 + 15, 1e-4);
    for (size_t i = 1; i < samples.size(); ++i)
        EXPECT_NEAR(samples[i] - samples[i - 1], 45.0, 1e-4);
    // The samples run 06:15, 07:00 and so on to 17:30. The next would be 18:15, after the set, so
    // the two checks together say that the series neither overshoots nor ends early.
    EXPECT_LT(samples.back(), 17 * 60 + 50 + 3 / 60.0);
    EXPECT_GE(samples.back() + 45.0, 17 * 60 + 50 + 3 / 60.0);
    // Grid times print as the whole minute, never the second before it.
    std::string text, want;
    FormatJulianDate(rows[1]->time, text, false, false);
    // The expected text is made from a time half a millisecond after 06:15. A Julian date is a
    // large number with a rounded fraction, and one landing just below the minute could print as
    // 06:14:59.
    FormatJulianDate(kDec21 + (6 * 60 + 15) * kMinute + 0.0005 / 86400.0, want, false, false);
    EXPECT_EQ(text, want);
}

TEST(SolarEventCache, TransitFollowsTheSampleBeforeIt)
{
    ScriptedEngine engine;
    // 12:07 lies between the grid points 12:00 and 12:10, so the transit must be put between two
    // samples instead of sharing a time with one.
    engine.transitHours = 12.0 + 7.0 / 60.0;
    SolarPositionCache cache;
    ASSERT_TRUE(cache.Compute(Request(kDec21, 10, 1), engine));
    const auto rows = Rows(*cache.Table());
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i]->code != kSolarTransit)
            continue;
        ASSERT_GT(i, 0u);
        EXPECT_EQ(rows[i - 1]->code, kSolarSample);
        EXPECT_NEAR(ClockMinutes(rows[i - 1]->time), 12 * 60, 1e-4);
        EXPECT_EQ(rows[i + 1]->code, kSolarSample);
        EXPECT_NEAR(ClockMinutes(rows[i + 1]->time), 12 * 60 + 10, 1e-4);
        // Ends the test at the first transit found, so the failure below is reached only when
        // there is none.
        return;
    }
    ADD_FAILURE() << "no transit";
}

// A short day whose first grid point lies after the transit keeps its transit.
TEST(SolarEventCache, ShortDayKeepsItsTransitBeforeTheFirstSample)
{
    ScriptedEngine engine;
    // Rise 11:50, transit 11:57, set 12:05. The only point of the two-hour grid in between is
    // 12:00, so a transit placed only after some sample would be lost.
    engine.riseHours = 11.0 + 50.0 / 60.0;
    engine.transitHours = 11.95;
    engine.setHours = 12.0 + 5.0 / 60.0;
    SolarPositionCache cache;
    ASSERT_TRUE(cache.Compute(Request(kDec21, 120, 1), engine));
    EXPECT_EQ(Codes(*cache.Table()), (std::vector<int>{kSolarSunrise, kSolarTransit, kSolarSample, kSolarSunset}));
}

TEST(SolarEventCache, LaterDaysBeginWithAnEmptySeparator)
{
    ScriptedEngine engine;
    // The second and third day are polar. The view time below is not at midnight, so the kinds are
    // found only if the engine reduces each time to its day.
    engine.kinds = {{kDec21 + 1, DayKind::NeverRises}, {kDec21 + 2, DayKind::NeverSets}};
    SolarPositionCache cache;
    ASSERT_TRUE(cache.Compute(Request(kDec21 + 0.2, 0, 4), engine));
    const SolarEventTable& table = *cache.Table();
    EXPECT_EQ(Codes(table), (std::vector<int>{kSolarSunrise, kSolarTransit, kSolarSunset, kSolarSeparator,
                                              kSolarNeverRises, kSolarSeparator, kSolarNeverSets, kSolarSeparator,
                                              kSolarSunrise, kSolarTransit, kSolarSunset}));
    ASSERT_EQ(table.days.size(), 4u);
    for (uint32_t id : table.rowIds) {
        const SolarAzEl* row = table.Event(id);
        if (row->code != kSolarSeparator)
            continue;
        // Day indices count from 0 and the first day has no separator, so a separator's day is
        // always above 0.
        EXPECT_GT(SolarRowDay(id), 0u);
        EXPECT_EQ(SolarRowEvent(id), 0u) << "the separator opens its day";
        for (int column = 0; column < kSolarColumnCount; ++column)
            EXPECT_EQ(FormatSolarCell(column, table.Day(id), row, false), "") << "column " << column;
    }
    // Day 4's sunrise row still shows the day length: the separator carries the rise time.
    const uint32_t lastSunrise = table.rowIds[8];
    // The fourth day has index 3. Its sunrise is row 8, after three rows of the first day, two for
    // each polar day and its own separator.
    EXPECT_EQ(SolarRowDay(lastSunrise), 3u);
    EXPECT_EQ(FormatSolarCell(kSolarColumnDuration, table.Day(lastSunrise), table.Event(lastSunrise), false),
              "11:36:36");
}

TEST(SolarEventCache, NeverRisesShowsOneRowAtMidnightWithoutAngles)
{
    ScriptedEngine engine;
    engine.kinds = {{kDec21, DayKind::NeverRises}};
    SolarPositionCache cache;
    ASSERT_TRUE(cache.Compute(Request(kDec21 + 0.75, 10, 1), engine));
    const SolarEventTable& table = *cache.Table();
    ASSERT_EQ(Codes(table), std::vector<int>{kSolarNeverRises});
    const SolarAzEl* row = table.Event(table.rowIds[0]);
    EXPECT_DOUBLE_EQ(row->time, kDec21);
    // The row is made without asking for look angles, which is why elevation and azimuth show
    // dashes. The duration cell stays empty instead.
    EXPECT_EQ(engine.lookCalls, 0);
    const SolarPositionCacheEntry* day = table.Day(table.rowIds[0]);
    EXPECT_EQ(FormatSolarCell(kSolarColumnEvent, day, row, false), "Never rises");
    EXPECT_EQ(FormatSolarCell(kSolarColumnElevation, day, row, false), "---");
    EXPECT_EQ(FormatSolarCell(kSolarColumnAzimuth, day, row, false), "---");
    EXPECT_EQ(FormatSolarCell(kSolarColumnDuration, day, row, false), "");
}

TEST(SolarEventCache, NeverSetsShowsSamplesAroundTheClock)
{
    ScriptedEngine engine;
    engine.kinds = {{kJun21, DayKind::NeverSets}};
    SolarPositionCache cache;
    ASSERT_TRUE(cache.Compute(Request(kJun21 + 0.4, 45, 1), engine));
    const auto rows = Rows(*cache.Table());
    // 0:00, 0:45, ... 23:15: 32 rows.
    ASSERT_EQ(rows.size(), 32u);
    EXPECT_EQ(rows[0]->code, kSolarNeverSets);
    EXPECT_DOUBLE_EQ(rows[0]->time, kJun21);
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->code, kSolarSample);
        EXPECT_NEAR((rows[i]->time - kJun21) * 1440.0, 45.0 * i, 1e-4);
        EXPECT_DOUBLE_EQ(rows[i]->elevation, ScriptedEngine::Elevation(rows[i]->time));
    }
    EXPECT_LT(rows.back()->time, kJun21 + 1);

    // Interval 0: the "Never sets" row alone.
    ASSERT_TRUE(cache.Compute(Request(kJun21 + 0.4, 0, 1), engine));
    ASSERT_EQ(Codes(*cache.Table()), std::vector<int>{kSolarNeverSets});
    const SolarEventTable& table = *cache.Table();
    const SolarAzEl* row = table.Event(table.rowIds[0]);
    EXPECT_EQ(FormatSolarCell(kSolarColumnEvent, table.Day(table.rowIds[0]), row, false), "Never sets");
    // Unlike "Never rises", this row does have look angles, so its elevation is a real value and
    // not dashes.
    std::string elevation;
    FormatElevation(row->elevation, elevation, 2, 0);
    EXPECT_EQ(FormatSolarCell(kSolarColumnElevation, table.Day(table.rowIds[0]), row, false), elevation);
}

TEST(SolarEventCache, FailedLookAnglesAreSkipped)
{
    ScriptedEngine engine;
    engine.failLooks = true;
    engine.kinds = {{kDec21 + 1, DayKind::NeverRises}, {kDec21 + 2, DayKind::Fails}};
    SolarPositionCache cache;
    // Without look angles the first day loses all its rows, the transit included. The second keeps
    // its separator and polar row, and the third, which fails outright, has not even a separator.
    ASSERT_TRUE(cache.Compute(Request(kDec21, 10, 3), engine));
    // Only the never-rises row needs no angles; the failing day is empty.
    EXPECT_EQ(Codes(*cache.Table()), (std::vector<int>{kSolarSeparator, kSolarNeverRises}));
    // Days without rows keep their entry, so the index of an entry still equals its distance in
    // days from the first one.
    EXPECT_EQ(cache.GetEntryCount(), 3);
}

TEST(SolarEventCache, OnlyAChangedKeyRecomputes)
{
    ScriptedEngine engine;
    SolarPositionCache cache;
    const SolarRequest base = Request(kDec21 + 0.3, 10, 3);
    ASSERT_TRUE(cache.Compute(base, engine));
    const long calls = cache.EngineCalls();
    // The cache counts both kinds of engine call, and failed ones would count too.
    EXPECT_EQ(calls, engine.riseCalls + engine.lookCalls);
    const auto table = cache.Table();

    // The same day later on, the same keys: nothing computed.
    SolarRequest later = base;
    // 0.3 and 0.99 lie in the same UTC day. The key is the day's start and not the view time, so a
    // running clock does not rebuild the table until midnight.
    later.julianDate = kDec21 + 0.99;
    // False means that the table already fits the request and was left alone. The unchanged table
    // pointer below shows the same.
    EXPECT_FALSE(cache.Compute(later, engine));
    EXPECT_FALSE(cache.Compute(base, engine));
    EXPECT_EQ(cache.EngineCalls(), calls);
    EXPECT_EQ(cache.Table(), table);

    struct Change {
        const char* name;
        void (*apply)(SolarRequest&);
    };
    const Change changes[] = {
        {"next day", [](SolarRequest& r) { r.julianDate += 1.0; }},
        {"observer", [](SolarRequest& r) { r.observer.SetLatitudeDeg(10.0); }},
        {"altitude", [](SolarRequest& r) { r.observer.SetAltitude(5.0); }},
        {"interval", [](SolarRequest& r) { r.intervalMinutes = 15; }},
        {"days", [](SolarRequest& r) { r.numDays = 4; }},
        {"refraction", [](SolarRequest& r) { r.refraction = false; }},
    };
    // Each change alters one key of the base request. The changed request must compute once and
    // then be found unchanged.
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        SolarRequest request = base;
        change.apply(request);
        const long before = cache.EngineCalls();
        EXPECT_TRUE(cache.Compute(request, engine));
        EXPECT_GT(cache.EngineCalls(), before);
        EXPECT_FALSE(cache.Compute(request, engine));
        // Going back to the base computes again, because the cache holds the table of the last
        // request only. It also gives the next change the same starting point.
        ASSERT_TRUE(cache.Compute(base, engine));
    }
    EXPECT_DOUBLE_EQ(cache.GetFirstDay(), kDec21);
    EXPECT_DOUBLE_EQ(cache.GetIntervalDays(), 10.0 / 1440.0);
    EXPECT_EQ(cache.GetNumDays(), 3);
    EXPECT_TRUE(cache.GetRefraction());
    EXPECT_EQ(cache.GetObserverPosition(), base.observer);
}

TEST(SolarEventCache, DaysAreClampedAndOddIntervalsHandled)
{
    struct Case {
        int days, wantDays;
    };
    // The number of days is held between 1 and 255: 0 and -7 become 1, and 300 becomes 255. The
    // call count shows that the engine is asked for rise and set once a day, and not for days that
    // were cut off.
    for (const Case c : {Case{0, 1}, Case{-7, 1}, Case{1, 1}, Case{255, 255}, Case{300, 255}}) {
        ScriptedEngine engine;
        SolarPositionCache cache;
        ASSERT_TRUE(cache.Compute(Request(kDec21, 0, c.days), engine));
        EXPECT_EQ(cache.GetEntryCount(), c.wantDays) << c.days << " days";
        EXPECT_EQ(engine.riseCalls, c.wantDays);
    }
    EXPECT_EQ(SolarPositionCache::ClampIntervalMinutes(-5), 0);
    // This limit of 120 is not applied by Compute, as the huge interval further down shows. With
    // 120 a day would get several samples.
    EXPECT_EQ(SolarPositionCache::ClampIntervalMinutes(100000), 120);
    EXPECT_EQ(SolarPositionCache::ClampIntervalMinutes(45), 45);

    // A negative interval counts as none: rise, transit, set.
    ScriptedEngine engine;
    SolarPositionCache cache;
    ASSERT_TRUE(cache.Compute(Request(kDec21, -5, 1), engine));
    EXPECT_EQ(Codes(*cache.Table()), (std::vector<int>{kSolarSunrise, kSolarTransit, kSolarSunset}));
    // A huge one gives one sample a day.
    ASSERT_TRUE(cache.Compute(Request(kDec21, 100000, 2), engine));
    EXPECT_EQ(Codes(*cache.Table()),
              (std::vector<int>{kSolarSunrise, kSolarSample, kSolarTransit, kSolarSunset, kSolarSeparator,
                                kSolarSunrise, kSolarSample, kSolarTransit, kSolarSunset}));
    // A view time that is not a number gives an empty table, and no engine call.
    const long calls = cache.EngineCalls();
    // Compute still returns true, since the former table is replaced by an empty one.
    ASSERT_TRUE(cache.Compute(Request(std::nan(""), 10, 2), engine));
    EXPECT_EQ(cache.GetEntryCount(), 0);
    EXPECT_EQ(cache.EngineCalls(), calls);
}

TEST(SolarEventCache, AStoppedBuildIsRedone)
{
    ScriptedEngine engine;
    SolarPositionCache cache;
    int asked = 0;
    // The callback answers true from the third time it is asked, which stops the build. Compute
    // reports a change even so, because the table is now empty.
    ASSERT_TRUE(cache.Compute(Request(kDec21, 10, 5), engine, [&] { return ++asked > 2; }));
    EXPECT_EQ(cache.GetEntryCount(), 0);
    // The same request must compute again. If the stopped build had left its keys behind, this
    // call would return false and the table would stay empty.
    EXPECT_TRUE(cache.Compute(Request(kDec21, 10, 5), engine));
    EXPECT_EQ(cache.GetEntryCount(), 5);
}

TEST(SolarEventCache, EntryAndRowIdAccess)
{
    ScriptedEngine engine;
    SolarPositionCache cache;
    ASSERT_TRUE(cache.Compute(Request(kDec21, 0, 2), engine));
    SolarPositionCacheEntry entry;
    ASSERT_TRUE(cache.GetEntry(1, entry));
    // Four samples, since the separator of a later day counts as one: separator, sunrise, transit,
    // sunset. Index 1 is therefore the sunrise, and index 4 is already past the end.
    EXPECT_EQ(entry.GetSampleCount(), 4);
    EXPECT_EQ(entry.GetFirstSample().code, kSolarSeparator);
    EXPECT_EQ(entry.GetLastSample().code, kSolarSunset);
    SolarAzEl sample;
    EXPECT_TRUE(entry.GetSample(1, sample));
    EXPECT_EQ(sample.code, kSolarSunrise);
    EXPECT_FALSE(entry.GetSample(4, sample));
    EXPECT_FALSE(entry.GetSample(-1, sample));
    EXPECT_FALSE(cache.GetEntry(2, entry));
    EXPECT_FALSE(cache.GetEntry(-1, entry));

    // The day sits in the low 20 bits and the event above them. Compared as plain numbers, row ids
    // would sort by event before day.
    EXPECT_EQ(MakeSolarRowId(3, 7), (7u << 20) | 3u);
    const SolarEventTable& table = *cache.Table();
    EXPECT_EQ(table.Event(MakeSolarRowId(2, 0)), nullptr);
    EXPECT_EQ(table.Event(MakeSolarRowId(1, 9)), nullptr);
    // A row id that no longer resolves shows "---" but an empty duration.
    for (int column = 0; column < kSolarColumnCount; ++column)
        EXPECT_EQ(FormatSolarCell(column, nullptr, nullptr, false), column == kSolarColumnDuration ? "" : "---");
    cache.RemoveAllEntries();
    EXPECT_EQ(cache.GetEntryCount(), 0);
}

TEST(SolarEventCache, TextsAndColours)
{
    EXPECT_EQ(SolarColumnTitle(kSolarColumnTime), "Time");
    EXPECT_EQ(SolarColumnTitle(kSolarColumnEvent), "Event");
    EXPECT_EQ(SolarColumnTitle(kSolarColumnElevation), "Elevation (d:m:s)");
    EXPECT_EQ(SolarColumnTitle(kSolarColumnAzimuth), "Azimuth (d:m:s)");
    EXPECT_EQ(SolarColumnTitle(kSolarColumnDuration), "Duration (h:m:s)");

    SolarPositionCacheEntry day;
    const struct {
        int code;
        const char* event;
    } events[] = {{kSolarSunrise, "Sunrise"}, {kSolarTransit, "Transit"},       {kSolarSunset, "Sunset"},
                  {kSolarSample, ""},         {kSolarNeverRises, "Never rises"}, {kSolarNeverSets, "Never sets"}};
    for (const auto& e : events) {
        // The second value is the azimuth and the third the elevation. 12.25 degrees print as
        // 12:15:00, and the negative azimuth is brought into the full circle: -35.5 + 360 = 324.5,
        // or 324:30:00.
        const SolarAzEl row{e.code, -35.5, 12.25, kDec21 + 0.25};
        day.AddSample(row);
        EXPECT_EQ(FormatSolarCell(kSolarColumnEvent, &day, &row, false), e.event);
        std::string time;
        FormatJulianDate(row.time, time, false, false);
        EXPECT_EQ(FormatSolarCell(kSolarColumnTime, &day, &row, false), time);
        // The angles of a "Never rises" row are never printed, whatever values it holds, so this
        // code is left out here.
        if (e.code != kSolarNeverRises) {
            EXPECT_EQ(FormatSolarCell(kSolarColumnElevation, &day, &row, false), "12:15:00");
            EXPECT_EQ(FormatSolarCell(kSolarColumnAzimuth, &day, &row, false), "324:30:00");
        }
    }

    const struct {
        int code;
        bool special;
        uint32_t normal, selected;
    } colors[] = {{kSolarSunrise, true, 0x00FF00, 0x7FFF00}, {kSolarTransit, true, 0x00FFFF, 0x7FFFFF},
                   {kSolarSunset, true, 0x0000FF, 0x7F00FF},  {kSolarSample, false, 0, 0},
                   {kSolarNeverRises, false, 0, 0},           {kSolarNeverSets, false, 0, 0},
                   {kSolarSeparator, false, 0, 0}};
    for (const auto& c : colors) {
        // Starts from a colour that is not in the list, so a special row passes only if the call
        // really writes its colour.
        uint32_t color = 0x123456;
        EXPECT_EQ(SolarEventBackground(c.code, false, color), c.special) << c.code;
        if (c.special) {
            EXPECT_EQ(color, c.normal);
            EXPECT_TRUE(SolarEventBackground(c.code, true, color));
            EXPECT_EQ(color, c.selected);
        }
    }
}

TEST(SolarEventCache, OnlyTimeSortsByDayThenEvent)
{
    const std::vector<uint32_t> computed = {MakeSolarRowId(0, 0), MakeSolarRowId(0, 1), MakeSolarRowId(0, 2),
                                            MakeSolarRowId(1, 0), MakeSolarRowId(1, 1), MakeSolarRowId(2, 0)};
    std::vector<uint32_t> shuffled = {computed[4], computed[0], computed[5], computed[2], computed[3], computed[1]};

    std::vector<uint32_t> rows = shuffled;
    SortSolarRows(rows, kSolarColumnTime, false);
    EXPECT_EQ(rows, computed);
    SortSolarRows(rows, kSolarColumnTime, true);
    // Descending is the exact reverse, which holds because all row ids differ and no ties are left
    // to keep their order.
    EXPECT_EQ(rows, std::vector<uint32_t>(computed.rbegin(), computed.rend()));
    for (int column = kSolarColumnEvent; column < kSolarColumnCount; ++column) {
        EXPECT_FALSE(SolarColumnSorts(column));
        rows = shuffled;
        SortSolarRows(rows, column, false);
        EXPECT_EQ(rows, shuffled) << "column " << column << " keeps the order";
        EXPECT_EQ(CompareSolarRows(computed[0], computed[5], column, false), 0);
    }
    EXPECT_TRUE(SolarColumnSorts(kSolarColumnTime));
    // The last event of the first day comes before the first event of the second. As plain numbers
    // the ids would say the opposite, 2097152 against 1, so the day has to be compared first.
    EXPECT_LT(CompareSolarRows(computed[2], computed[3], kSolarColumnTime, false), 0);
    EXPECT_GT(CompareSolarRows(computed[2], computed[3], kSolarColumnTime, true), 0);
}

// ---- With the program's Sun --------------------------------------------------

class SolarWithSun : public ::testing::Test {
protected:
    // Runs once for all tests of the class, so the kernels are loaded a single time. The program
    // folder is set first because the kernels are found below it.
    static void SetUpTestSuite()
    {
        SetProgramFolder(std::string(SKYVANE_BINARY_DIR) + "/bin");
        loaded_ = LoadSpiceKernels();
        sun_ = SPICEBodySun::Create();
        // This reference is given back by the Release in TearDownTestSuite and keeps the Sun alive
        // while the tests' engines use it.
        sun_->AddRef();
    }
    static void TearDownTestSuite()
    {
        sun_->Release();
        sun_ = nullptr;
    }
    // A fatal failure here keeps the test body from running, so no test works with a Sun that has
    // no kernels.
    void SetUp() override { ASSERT_TRUE(loaded_) << "kernels under " << SKYVANE_BINARY_DIR << "/bin/SPICE"; }

    static GeodeticPosition Site(double latitudeDeg, double longitudeDeg)
    {
        GeodeticPosition site;
        site.SetLatitudeDeg(latitudeDeg);
        site.SetLongitudeDeg(longitudeDeg);
        return site;
    }

    static bool loaded_;
    static SPICEBodySun* sun_;
};

bool SolarWithSun::loaded_ = false;
SPICEBodySun* SolarWithSun::sun_ = nullptr;

TEST_F(SolarWithSun, RowsAreTheEnginesAnswers)
{
    SunSolarEngine engine(sun_);
    SolarPositionCache cache;
    SolarRequest request;
    request.julianDate = kDec21 + 0.4;
    request.observer = Site(48.2, 16.37); // Vienna
    request.intervalMinutes = 30;
    request.numDays = 2;
    ASSERT_TRUE(cache.Compute(request, engine));
    const SolarEventTable& table = *cache.Table();
    ASSERT_EQ(table.days.size(), 2u);
    // The engine's look angles come from a series of the site (the plain
    // call's answers within 1e-9 degrees).
    SunLookAngleSeries series(*sun_, request.observer, true);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        SunRiseTransitSet r;
        // Asks the Sun directly for the same day and site, past the cache, so the rows are
        // compared with an independent call. The day is the view time plus the index, as in the
        // entries.
        ASSERT_TRUE(sun_->ComputeRiseTransitSet(request.julianDate + i, request.observer, true, r));
        const SolarPositionCacheEntry& day = table.days[static_cast<size_t>(i)];
        int sunrises = 0, transits = 0, sunsets = 0, samples = 0;
        for (int e = 0; e < day.GetSampleCount(); ++e) {
            const SolarAzEl& row = *day.Sample(e);
            double elevation = 0, azimuth = 0, plainElevation = 0, plainAzimuth = 0;
            ASSERT_TRUE(series.AtJulianDate(row.time, elevation, azimuth));
            ASSERT_TRUE(
                sun_->GetLookAnglesFromSite(row.time, request.observer, true, plainElevation, plainAzimuth));
            EXPECT_NEAR(elevation, plainElevation, 1e-9);
            EXPECT_NEAR(azimuth, plainAzimuth, 1e-9);
            switch (row.code) {
            case kSolarSunrise:
                ++sunrises;
                EXPECT_DOUBLE_EQ(row.time, r.riseJulianDate);
                break;
            case kSolarTransit:
                ++transits;
                EXPECT_DOUBLE_EQ(row.time, r.transitJulianDate);
                EXPECT_DOUBLE_EQ(row.azimuth, 180.0);
                // The row holds due south instead of the computed azimuth, so the expected value
                // is replaced before the common comparison after the switch.
                azimuth = 180.0;
                break;
            case kSolarSunset:
                ++sunsets;
                EXPECT_DOUBLE_EQ(row.time, r.setJulianDate);
                break;
            case kSolarSample:
                ++samples;
                // A time a hair before the half hour would leave a remainder near 30 instead of 0.
                // The small amount added first moves it over the boundary.
                EXPECT_NEAR(std::fmod(ClockMinutes(row.time) + 1e-6, 30.0), 0.0, 1e-4) << "on the half hour";
                EXPECT_GT(row.time, r.riseJulianDate);
                EXPECT_LT(row.time, r.setJulianDate);
                break;
            case kSolarSeparator:
                EXPECT_EQ(i, 1);
                EXPECT_EQ(e, 0);
                break;
            default:
                ADD_FAILURE() << "code " << row.code;
            }
            // Applies to every row, the separator included: though it prints nothing, it carries
            // the look angles of its own time.
            EXPECT_DOUBLE_EQ(row.elevation, elevation);
            EXPECT_DOUBLE_EQ(row.azimuth, azimuth);
        }
        EXPECT_EQ(sunrises, 1);
        EXPECT_EQ(transits, 1);
        EXPECT_EQ(sunsets, 1);
        // About 8 h 20 min of daylight in Vienna at the solstice.
        EXPECT_GE(samples, 15);
        // About 500 minutes of daylight hold 16 or 17 half hours, depending on where the sunrise
        // falls, and the limits leave one more on each side.
        EXPECT_LE(samples, 18);
        double length = 0;
        ASSERT_TRUE(SolarDayLength(day, length));
        EXPECT_NEAR(length * 24.0, 8.3, 0.2);
    }
}

// Tromso (69.6 N) sees no sunrise in late December and no sunset in June.
TEST_F(SolarWithSun, PolarNightAndPolarDay)
{
    SunSolarEngine engine(sun_);
    SolarPositionCache cache;
    SolarRequest request;
    request.observer = Site(69.65, 18.96);
    request.intervalMinutes = 60;
    request.numDays = 1;
    request.julianDate = kDec21 + 0.5;
    ASSERT_TRUE(cache.Compute(request, engine));
    const SolarEventTable& night = *cache.Table();
    ASSERT_EQ(night.rowIds.size(), 1u);
    const SolarAzEl* row = night.Event(night.rowIds[0]);
    EXPECT_EQ(row->code, kSolarNeverRises);
    EXPECT_DOUBLE_EQ(row->time, kDec21);
    EXPECT_EQ(FormatSolarCell(kSolarColumnElevation, night.Day(night.rowIds[0]), row, false), "---");

    request.julianDate = kJun21 + 0.5;
    ASSERT_TRUE(cache.Compute(request, engine));
    const auto rows = Rows(*cache.Table());
    // One row an hour from 0:00 to 23:00, the first being the "Never sets" row itself.
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows[0]->code, kSolarNeverSets);
    EXPECT_DOUBLE_EQ(rows[0]->time, kJun21);
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i]->code, kSolarSample);
        EXPECT_NEAR((rows[i]->time - kJun21) * 24.0, static_cast<double>(i), 1e-6);
        EXPECT_GT(rows[i]->elevation, -1.0) << "the Sun stays up";
    }

    request.intervalMinutes = 0;
    ASSERT_TRUE(cache.Compute(request, engine));
    EXPECT_EQ(Codes(*cache.Table()), std::vector<int>{kSolarNeverSets});
}

// The poles and the date line: every day's rows lie in time order within two
// days of the view time, and the table is never empty.
TEST_F(SolarWithSun, PolesAndTheDateLine)
{
    SunSolarEngine engine(sun_);
    const struct {
        const char* name;
        double latitude, longitude, jd;
    } places[] = {{"north pole, December", 90.0, 0.0, kDec21}, {"north pole, June", 90.0, 0.0, kJun21},
                  {"south pole, December", -90.0, 0.0, kDec21}, {"date line east", 10.0, 180.0, kDec21 + 0.3},
                  {"date line west", 10.0, -180.0, kDec21 + 0.3}, {"date line at noon", -40.0, 179.99, kJun21 + 0.5}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        // A new cache for each place, so no table of the previous place can answer the request.
        SolarPositionCache cache;
        SolarRequest request;
        request.observer = Site(place.latitude, place.longitude);
        request.julianDate = place.jd;
        request.intervalMinutes = 60;
        request.numDays = 3;
        ASSERT_TRUE(cache.Compute(request, engine));
        const SolarEventTable& table = *cache.Table();
        EXPECT_EQ(table.days.size(), 3u);
        EXPECT_FALSE(table.rowIds.empty());
        for (const SolarPositionCacheEntry& day : table.days) {
            ASSERT_GT(day.GetSampleCount(), 0);
            for (int e = 1; e < day.GetSampleCount(); ++e)
                EXPECT_LE(day.Sample(e - 1)->time, day.Sample(e)->time);
            // The entry's day is a time of day, not midnight, so its first row may lie before it,
            // but by less than a day even where the longitude jumps from 180 to -180.
            EXPECT_LT(std::fabs(day.GetFirstSample().time - day.GetDay()), 1.0);
            EXPECT_TRUE(std::isfinite(day.GetLastSample().elevation));
        }
    }
}

} // namespace
