// The passes view: the pass caches and rows of a snapshot, the cell texts
// against the engine's pass lists, the order of the rows and the count's
// clamp.

#include "passes_listing_support.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/Formatting.h"
#include "views/tables/PassRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <iterator>
#include <mutex>
#include <thread>

using namespace passes_test;

namespace {

// Mid-latitude: the ISS-like and Molniya-like orbits pass, the 20-degree
// orbit never rises.

std::string Expected(double value, int column)
{
    // Each value column goes through one library formatter, the two times and the two azimuths
    // sharing theirs. The name column and any unknown number fall to the default and give an empty
    // text, so this helper serves the value columns only.
    std::string text;
    switch (column) {
    case kPassColumnAos:
    case kPassColumnLos:
        FormatJulianDate(value, text, false, false);
        break;
    case kPassColumnAosAzimuth:
    case kPassColumnLosAzimuth:
        FormatAzimuth(value, text, 2, 0);
        break;
    case kPassColumnMaxElevation:
        FormatElevation(value, text, 0, 0);
        break;
    case kPassColumnDuration:
        FormatDuration(value, text);
        break;
    default:
        break;
    }
    return text;
}

// Holds only for rows whose pass has both a rise and a set known. For a pass known by one end
// only, the tests compare the known cells one by one with Expected and look for dashes in the
// others.
void ExpectRowShowsPass(const PassRow& row, const PassInformation& pass)
{
    // One flag switches all the cells together. When the pass clears the horizon mask, times,
    // azimuths and greatest elevation come from the mask fields; otherwise they come from the
    // plain horizon fields. Mixing the two would pair a rise over the mask with a set at the
    // horizon.
    const bool mask = pass.aboveMask;
    const double aos = mask ? pass.maskAosTime : pass.aosTime;
    const double los = mask ? pass.maskLosTime : pass.losTime;
    EXPECT_EQ(PassCellText(row, kPassColumnAos, false), Expected(aos, kPassColumnAos));
    EXPECT_EQ(PassCellText(row, kPassColumnLos, false), Expected(los, kPassColumnLos));
    EXPECT_EQ(PassCellText(row, kPassColumnAosAzimuth, false),
              Expected(mask ? pass.maskAosAzimuth : pass.aosAzimuth, kPassColumnAosAzimuth));
    EXPECT_EQ(PassCellText(row, kPassColumnLosAzimuth, false),
              Expected(mask ? pass.maskLosAzimuth : pass.losAzimuth, kPassColumnLosAzimuth));
    EXPECT_EQ(PassCellText(row, kPassColumnMaxElevation, false),
              Expected(mask ? pass.maskCulminationElevation : pass.culminationElevation, kPassColumnMaxElevation));
    // The pass information is not asked for a duration: it is the set minus the rise, in days
    // because both are Julian dates. Ten minutes are about 0.00694. Taking the same aos and los as
    // above keeps it in step with the mask.
    EXPECT_EQ(PassCellText(row, kPassColumnDuration, false), Expected(los - aos, kPassColumnDuration));
}

// GoogleTest constructs a new fixture object for every test, so each starts with its own builder
// and no test sees the observers, satellites or pass lists of another.
class PassRowsTest : public ::testing::Test {
protected:
    SnapshotBuilder builder_;
};

// count passes at the epoch, rows of the observer's one tab.
PassesRequest ZurichTabRequest(ObjectId observer, int count)
{
    PassesRequest request;
    // The tests using this request fill the caches at kEpoch too, so the request and the lists it
    // reads speak of the same time.
    request.julianDate = kEpoch;
    request.count = count;
    request.tabs.tabs = {{observer, "Zurich"}};
    return request;
}

TEST_F(PassRowsTest, OneObserverAndTwoSatellitesGiveFiftyRowsEachInSnapshotOrder)
{
    const ObjectId observer = builder_.AddObserver(1, "Zurich", kZurich);
    const ObjectId iss = builder_.AddSatellite("ISS-LIKE");
    const ObjectId molniya = builder_.AddSatellite("MOLNIYA-LIKE");
    // The return value tells whether any list changed. The first call has empty lists to fill and
    // answers true, which is what gives the false of the second call its meaning.
    EXPECT_TRUE(UpdatePassCaches(builder_.snapshot, kEpoch, 50, true));
    // Nothing new to search for at the same time: the lists stay.
    EXPECT_FALSE(UpdatePassCaches(builder_.snapshot, kEpoch, 50, true));

    const PassRows built = BuildPassRows(builder_.snapshot, observer, false, 50);
    const std::vector<PassRow>& rows = built.rows;
    ASSERT_EQ(rows.size(), 100u);
    for (int i = 0; i < 100; ++i) {
        const ObjectId object = i < 50 ? iss : molniya;
        // Rows run satellite by satellite, and the pass number within the satellite is the
        // sub-index of the row's id. Row 73 is therefore the Molniya-like satellite with sub-index
        // 23.
        EXPECT_EQ(rows[i].id, SetIdSubIndex(object, static_cast<uint32_t>(i % 50))) << i;
        EXPECT_EQ(rows[i].name, i < 50 ? "ISS-LIKE" : "MOLNIYA-LIKE");
        EXPECT_TRUE(rows[i].hasPass) << i;
    }
}

TEST_F(PassRowsTest, EveryCellEqualsTheEnginePassListFormatted)
{
    const ObjectId observer = builder_.AddObserver(1, "Zurich", kZurich);
    builder_.AddSatellite("ISS-LIKE");
    builder_.AddSatellite("MOLNIYA-LIKE");
    UpdatePassCaches(builder_.snapshot, kEpoch, 50, false);
    const PassRows built = BuildPassRows(builder_.snapshot, observer, false, 50);
    const std::vector<PassRow>& rows = built.rows;
    // An assertion that ends the test, because the loops below index rows up to 99 without another
    // check.
    ASSERT_EQ(rows.size(), 100u);
    for (int s = 0; s < 2; ++s) {
        PassesInfoList list;
        // The list is looked up by the observer's number, the 1 given to AddObserver, and not by
        // the ObjectId that call returned. BuildPassRows takes the ObjectId.
        ASSERT_TRUE(builder_.snapshot.satellites[s].instance->GetPassList(1, list));
        const std::vector<PassInformation> passes = list.GetPasses();
        ASSERT_GE(passes.size(), 50u);
        for (int i = 0; i < 50; ++i) {
            SCOPED_TRACE(testing::Message() << "satellite " << s << " pass " << i);
            // Satellite s owns the fifty rows from s * 50 on, so pass 7 of the second satellite is
            // row 57. The list may hold more passes than the fifty asked for; the rows are its
            // first ones.
            ExpectRowShowsPass(rows[s * 50 + i], passes[i]);
        }
    }
}

// Regression: the sky plot asks for the pass at its time (from inside the
// pass once it has begun, through the instance's pass at that time), the
// passes table for the passes after the previous one; the same pass showed
// times a second or two apart. Both paths give the table's texts.
TEST_F(PassRowsTest, TheSkyPlotsPassAtItsTimeHasTheTablesTimes)
{
    const ObjectId observer = builder_.AddObserver(1, "Zurich", kZurich);
    builder_.AddSatellite("ISS-LIKE");
    UpdatePassCaches(builder_.snapshot, kEpoch, 6, false);
    const PassRows built = BuildPassRows(builder_.snapshot, observer, false, 6);
    const std::vector<PassRow>& rows = built.rows;
    ASSERT_EQ(rows.size(), 6u);
    TrackableObject& object = *builder_.snapshot.satellites[0].object;
    PassesInfoList list;
    ASSERT_TRUE(builder_.snapshot.satellites[0].instance->GetPassList(1, list));
    const std::vector<PassInformation> passes = list.GetPasses();
    ASSERT_EQ(passes.size(), 6u);
    for (size_t i = 0; i < passes.size(); ++i) {
        const PassInformation& listed = passes[i];
        // Just after the rise, in the middle and just before the set: for a pass of ten minutes
        // that is 30 seconds, 5 minutes and 9.5 minutes after its rise. In all three the search
        // starts while the object is already up.
        for (const double fraction : {0.05, 0.5, 0.95}) {
            SCOPED_TRACE(testing::Message() << "pass " << i << ", at " << fraction << " of it");
            const double date = listed.aosTime + fraction * (listed.losTime - listed.aosTime);
            CachedPassInformation record;
            // A new instance for each date has no pass list yet, so the answer has to come from a
            // search starting at that date. The snapshot's own instance already holds the listed
            // passes and could answer from them.
            const CSharedPtr<TrackableObjectInstance> fresh(
                new SatelliteInstance(builder_.snapshot.satellites[0].object.Get(), nullptr));
            ASSERT_TRUE(fresh->GetOrFindPass(object, kZurich, date, false, CSharedPtr<HorizonMask>(), nullptr, record));
            // The dates are compared exactly, not only as texts. Two searches ending a fraction of
            // a second apart could still round to the same text at one date and to different texts
            // at another.
            EXPECT_EQ(record.pass.aosTime, listed.aosTime);
            EXPECT_EQ(record.pass.losTime, listed.losTime);
            EXPECT_EQ(Expected(record.pass.aosTime, kPassColumnAos), PassCellText(rows[i], kPassColumnAos, false));
            EXPECT_EQ(Expected(record.pass.losTime, kPassColumnLos), PassCellText(rows[i], kPassColumnLos, false));
            EXPECT_EQ(Expected(record.pass.aosAzimuth, kPassColumnAosAzimuth),
                      PassCellText(rows[i], kPassColumnAosAzimuth, false));
        }
    }
}

TEST_F(PassRowsTest, AnObjectThatNeverRisesShowsDashesButItsName)
{
    const ObjectId observer = builder_.AddObserver(1, "Zurich", kZurich);
    builder_.AddSatellite("LOW-INCLINATION");
    UpdatePassCaches(builder_.snapshot, kEpoch, 5, false);
    const PassRows built = BuildPassRows(builder_.snapshot, observer, false, 5);
    const std::vector<PassRow>& rows = built.rows;
    // The row count follows the count asked for, not the passes found: a satellite without passes
    // still fills its five rows.
    ASSERT_EQ(rows.size(), 5u);
    for (const PassRow& row : rows) {
        EXPECT_FALSE(row.hasPass);
        EXPECT_EQ(PassCellText(row, kPassColumnName, false), "LOW-INCLINATION");
        // The loop relies on the numbering of the columns: the name lies below kPassColumnAos, and
        // the value columns run from there up to kPassColumnCount. A new column placed in that
        // range is checked here as well.
        for (int column = kPassColumnAos; column < kPassColumnCount; ++column)
            EXPECT_EQ(PassCellText(row, column, false), "---") << column;
    }
}

// A satellite drifting 0.3 degrees a day along the geostationary belt rises
// over 30 N 12.46 E some days after its epoch and stays up for about 530
// days: the search knows its rise only. Its row shows the rise and dashes for
// the rest, and sorts among the passes in the columns it has a value for.
TEST_F(PassRowsTest, APassKnownOnlyByItsRiseShowsItsRise)
{
    const CSharedPtr<Satellite> drifting = MakeSlowlyDriftingSatellite();
    ASSERT_TRUE(drifting);
    const uint32_t number = drifting->GetId();
    const double epoch = drifting->GetEpochJulianDate();
    const ObjectId observer = builder_.AddObserver(1, "Sahara", Position(12.46, 30.0, 0.0));
    // The entry is put together by hand because this satellite does not come from the builder's
    // named cases. The instance is made over the same object that the entry holds, so both
    // describe one satellite.
    builder_.snapshot.satellites.push_back(
        {MakeSatelliteId(number), CSharedPtr<SatelliteInstance>(new SatelliteInstance(drifting.Get(), nullptr)),
         drifting});
    // The search starts at the satellite's own epoch instead of kEpoch, since the rise some days
    // later is what the test is about.
    ASSERT_TRUE(UpdatePassCaches(builder_.snapshot, epoch, 3, false));

    PassesInfoList list;
    ASSERT_TRUE(builder_.snapshot.satellites[0].instance->GetPassList(1, list));
    const std::vector<PassInformation> passes = list.GetPasses();
    // Three passes were asked for and one is found, so the list is shorter than the three rows
    // made from it further down.
    ASSERT_EQ(passes.size(), 1u);
    ASSERT_TRUE(IsOpenPass(passes[0]));
    const PassRows built = BuildPassRows(builder_.snapshot, observer, false, 3);
    const std::vector<PassRow>& rows = built.rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0].hasPass);
    EXPECT_TRUE(rows[0].aosKnown);
    EXPECT_FALSE(rows[0].losKnown);
    EXPECT_EQ(PassCellText(rows[0], kPassColumnName, false), "DRIFTING");
    // ExpectRowShowsPass cannot be used here: it would format the unknown set and the duration
    // derived from it, while the row shows dashes for those.
    EXPECT_EQ(PassCellText(rows[0], kPassColumnAos, false), Expected(passes[0].aosTime, kPassColumnAos));
    EXPECT_EQ(PassCellText(rows[0], kPassColumnAosAzimuth, false),
              Expected(passes[0].aosAzimuth, kPassColumnAosAzimuth));
    for (const int column : {kPassColumnLos, kPassColumnLosAzimuth, kPassColumnMaxElevation, kPassColumnDuration})
        EXPECT_EQ(PassCellText(rows[0], column, false), "---") << column;
    // Nothing is searched after a pass that does not end.
    for (size_t i = 1; i < rows.size(); ++i) {
        EXPECT_FALSE(rows[i].hasPass) << i;
        EXPECT_EQ(PassCellText(rows[i], kPassColumnAos, false), "---") << i;
    }

    // Among whole passes: ordered by its rise, after them where it has no
    // value, before the rows without a pass in either direction.
    PassRow earlier, later, missing;
    earlier.hasPass = later.hasPass = earlier.valid = later.valid = true;
    // The made-up rows stand one day before and one day after the drifting one. Both set two days
    // after its rise, which gives durations of three days and one day, so each has a value in the
    // columns where the drifting row has none.
    earlier.aos = rows[0].aos - 1.0;
    later.aos = rows[0].aos + 1.0;
    earlier.aosAzimuth = rows[0].aosAzimuth - 1.0;
    later.aosAzimuth = rows[0].aosAzimuth + 1.0;
    earlier.los = later.los = rows[0].aos + 2.0;
    for (const bool reverse : {false, true}) {
        for (const int column : {kPassColumnAos, kPassColumnAosAzimuth}) {
            // Between two known values the direction flips the sign: the earlier row gives -1
            // ascending and 1 in reverse. Against a row without a pass the result stays negative
            // both ways, so reversing never lifts the empty rows to the top.
            EXPECT_EQ(ComparePassRows(earlier, rows[0], column, reverse), reverse ? 1 : -1) << column;
            EXPECT_EQ(ComparePassRows(rows[0], later, column, reverse), reverse ? 1 : -1) << column;
            EXPECT_LT(ComparePassRows(rows[0], missing, column, reverse), 0) << column;
        }
        for (const int column : {kPassColumnLos, kPassColumnDuration}) {
            EXPECT_LT(ComparePassRows(later, rows[0], column, reverse), 0) << column;
            EXPECT_LT(ComparePassRows(rows[0], missing, column, reverse), 0) << column;
        }
    }
}

TEST_F(PassRowsTest, WithAHorizonMaskTheCellsAreTheMaskCrossings)
{
    // The observer refers to its mask by name, so the mask is put in the snapshot first.
    builder_.AddFlatMask("Trees", 10.0f);
    const ObjectId observer = builder_.AddObserver(1, "Zurich", kZurich, "Trees");
    builder_.AddSatellite("ISS-LIKE");
    UpdatePassCaches(builder_.snapshot, kEpoch, 10, false);
    const PassRows built = BuildPassRows(builder_.snapshot, observer, false, 10);
    const std::vector<PassRow>& rows = built.rows;
    ASSERT_EQ(rows.size(), 10u);
    PassesInfoList list;
    ASSERT_TRUE(builder_.snapshot.satellites[0].instance->GetPassList(1, list));
    const std::vector<PassInformation> passes = list.GetPasses();
    ASSERT_GE(passes.size(), 10u);
    int masked = 0;
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        ExpectRowShowsPass(rows[i], passes[i]);
        // A pass that stays below the mask never crosses it, and its row holds the plain horizon
        // times. The elevation at those is not 10 degrees, so such passes are left out of the
        // check.
        if (passes[i].aboveMask) {
            ++masked;
            // AoS and LoS are where the object crosses the 10-degree mask.
            Satellite& satellite = *builder_.snapshot.satellites[0].object;
            // The elevation is computed afresh from the satellite at the row's own times, so this
            // does not lean on the elevations stored with the pass. The tolerance of 0.2 degrees
            // leaves room for the precision of the crossing search.
            for (const double t : {rows[i].aos, rows[i].los}) {
                double elevation = 0, azimuth = 0;
                ASSERT_TRUE(satellite.GetLookAngles(t, kZurich, elevation, azimuth, false));
                EXPECT_NEAR(elevation, 10.0, 0.2) << "degrees at " << t;
            }
            EXPECT_GE(rows[i].maxElevation, 10.0);
        }
    }
    // Without this the test would also succeed if no pass cleared the mask and the crossing check
    // never ran.
    EXPECT_GT(masked, 0);
}

TEST_F(PassRowsTest, SatellitesOnTheHeaderGiveTheObserversPassesAsRows)
{
    builder_.AddFlatMask("Roof", 5.0f);
    const ObjectId first = builder_.AddObserver(1, "Zurich", kZurich, "Roof");
    const ObjectId second = builder_.AddObserver(2, "Quito", Position(-78.5, -0.2, 2800.0));
    const ObjectId iss = builder_.AddSatellite("ISS-LIKE");
    UpdatePassCaches(builder_.snapshot, kEpoch, 50, false);
    // With the flag true the roles are swapped: the satellite is the header and each observer
    // contributes fifty rows, in snapshot order. Two observers give the hundred rows expected
    // below.
    const PassRows built = BuildPassRows(builder_.snapshot, iss, true, 50);
    const std::vector<PassRow>& rows = built.rows;
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows[0].id, first);
    // An observer with a mask carries the mask's name in brackets after its own; one without a
    // mask, like the second, shows its name alone.
    EXPECT_EQ(rows[0].name, "Zurich [Roof]");
    // Row 50 is the second observer's first pass. Sub-index 0 leaves an id as it is, so it equals
    // the plain observer id, while the last row carries sub-index 49.
    EXPECT_EQ(rows[50].id, second);
    EXPECT_EQ(rows[99].id, SetIdSubIndex(second, 49));
    EXPECT_EQ(rows[50].name, "Quito");
    // A header object that is not in the snapshot gives no rows.
    EXPECT_TRUE(BuildPassRows(builder_.snapshot, MakeSatelliteId(99999), true, 50).rows.empty());
    EXPECT_TRUE(BuildPassRows(builder_.snapshot, MakeObserverId(7), false, 50).rows.empty());
    // An observer as header with satellites on the header is not a header.
    EXPECT_TRUE(BuildPassRows(builder_.snapshot, first, true, 50).rows.empty());
}

TEST_F(PassRowsTest, TheComputationStopsBeforeTheNextObject)
{
    builder_.AddObserver(1, "Zurich", kZurich);
    builder_.AddSatellite("ISS-LIKE");
    builder_.AddSatellite("MOLNIYA-LIKE");
    int asked = 0;
    // The stop is asked once before each satellite. The first ask makes the counter 1 and answers
    // false, so the first satellite is searched in full; the second makes it 2 and answers true,
    // so the other keeps an empty list.
    UpdatePassCaches(builder_.snapshot, kEpoch, 3, false, [&] { return ++asked > 1; });
    EXPECT_EQ(builder_.snapshot.satellites[0].instance->GetPassCount(1), 3u);
    EXPECT_EQ(builder_.snapshot.satellites[1].instance->GetPassCount(1), 0u);
}

// The searches spread over several threads give every satellite exactly the
// lists one thread gives, for every observer.
TEST_F(PassRowsTest, TheSearchOverSeveralThreadsGivesTheListsOfOneThread)
{
    builder_.AddObserver(1, "Zurich", kZurich);
    builder_.AddObserver(2, "Quito", Position(-78.5, -0.2, 2800.0));
    // The six orbits take turns: satellite 8 is again a SUN-SYNC, with number 1008. Each orbit
    // occurs sixteen times, so quick and slow searches, and some that find nothing, are mixed
    // among the threads.
    const char* cases[] = {"ISS-LIKE", "MOLNIYA-LIKE", "SUN-SYNC", "LOW-INCLINATION", "GEO-LIKE", "DECAYING"};
    constexpr uint32_t kSatellites = 96;
    for (uint32_t n = 0; n < kSatellites; ++n)
        builder_.AddSatellite(cases[n % std::size(cases)], 1000 + n);
    // A precondition, not a property under test: with a single search thread the comparison below
    // would hold trivially, so the test fails with a message instead of passing without having
    // tested anything.
    ASSERT_GT(PassSearchThreads(kSatellites), 1u) << "the machine gives this process one core only";
    UpdatePassCaches(builder_.snapshot, kEpoch, 4, true);
    for (const auto& entry : builder_.snapshot.satellites) {
        for (const auto& observer : builder_.snapshot.observers) {
            // The reference is a new instance for each satellite and observer, searched directly
            // on the test's own thread with the same time, count, flag and mask as the threaded
            // run. Any difference then comes from how the work was spread.
            CSharedPtr<TrackableObjectInstance> alone(new TrackableObjectInstance());
            alone->UpdatePassesByCount(kEpoch, observer.object->GetId(), observer.object->GetPosition(), *entry.object,
                                       4, true, observer.object->GetHorizonMask());
            PassesInfoList want, got;
            alone->GetPassList(observer.object->GetId(), want);
            ASSERT_TRUE(entry.instance->GetPassList(observer.object->GetId(), got)) << entry.id;
            // Equal counts are asserted first because the loop indexes both lists up to the wanted
            // count. The times are then compared exactly: the same search must give the same
            // doubles on whichever thread it runs.
            ASSERT_EQ(got.GetCount(), want.GetCount()) << entry.id;
            for (size_t k = 0; k < want.GetCount(); ++k) {
                EXPECT_EQ(got.GetPasses()[k].aosTime, want.GetPasses()[k].aosTime) << entry.id << " pass " << k;
                EXPECT_EQ(got.GetPasses()[k].losTime, want.GetPasses()[k].losTime) << entry.id << " pass " << k;
            }
        }
    }
}

// A long search shows its rows as they come: the first partial result has
// every row, some of them with their passes already, and the final result
// has them all.
TEST_F(PassRowsTest, ALongSearchPublishesTheRowsSoFar)
{
    const ObjectId observer = builder_.AddObserver(1, "Zurich", kZurich);
    constexpr uint32_t kSatellites = 64;
    for (uint32_t n = 0; n < kSatellites; ++n)
        builder_.AddSatellite("ISS-LIKE", 2000 + n);
    PassesRequest request;
    request.julianDate = kEpoch;
    request.count = 3;
    // The search can run on several threads, so the callback takes a lock before it touches the
    // counter and the vector.
    std::mutex mutex;
    std::vector<std::shared_ptr<PassesResult>> partials;
    int alive = 0;
    // Each object takes a while, so that the search outlasts a report.
    const auto slow = [] {
        // The stop question doubles as a brake. On one thread 64 satellites at 20 milliseconds
        // take 1.28 seconds, on eight about 160 milliseconds. Fewer satellites or a shorter sleep
        // could let the search end before its first report.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return false;
    };
    const auto result = ComputePasses(builder_.snapshot, request, slow, [&](std::shared_ptr<PassesResult> partial) {
        std::lock_guard lock(mutex);
        // Counts every report, also those that carry no rows. A null partial only says that the
        // search is still going on.
        ++alive;
        if (partial)
            partials.push_back(std::move(partial));
    });
    ASSERT_TRUE(result);
    // From here the counter and the vector are read without the lock. That holds as long as no
    // report arrives after ComputePasses has returned.
    ASSERT_GE(alive, 1);
    ASSERT_FALSE(partials.empty());
    const auto rowsWithAPass = [](const PassesResult& r) {
        return std::count_if(r.rows.begin(), r.rows.end(), [](const PassRow& row) { return row.hasPass; });
    };
    const PassesResult& first = *partials.front();
    // The request names no tab, so the header of the rows is the snapshot's only observer.
    EXPECT_EQ(first.RowsHeader(), observer);
    EXPECT_EQ(first.rows.size(), size_t{kSatellites} * 3);
    EXPECT_GT(rowsWithAPass(first), 0);
    // Together with the line above this places the first report strictly inside the search: all
    // 192 rows are there, more than none have their pass and fewer than all do. Only the final
    // result has 192 passes.
    EXPECT_LT(rowsWithAPass(first), static_cast<long>(kSatellites) * 3);
    EXPECT_EQ(rowsWithAPass(*result), static_cast<long>(kSatellites) * 3);
}

TEST_F(PassRowsTest, ASlowRecalculationThatChangesNoListPublishesNoRows)
{
    builder_.AddObserver(1, "Zurich", kZurich);
    for (uint32_t n = 0; n < 64; ++n)
        builder_.AddSatellite("ISS-LIKE", 2000 + n);
    PassesRequest request;
    request.julianDate = kEpoch;
    request.count = 3;
    // This first run fills the lists, without a stop or a report callback. The run under test
    // repeats the same request, so it finds every list already complete.
    ASSERT_TRUE(ComputePasses(builder_.snapshot, request));
    // The same time again, each object slow: the window is told to move its
    // clock on, but no rows (the same ones, or fewer) replace those shown.
    std::mutex mutex;
    int alive = 0;
    int withRows = 0;
    const auto slow = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return false;
    };
    ComputePasses(builder_.snapshot, request, slow, [&](std::shared_ptr<PassesResult> partial) {
        std::lock_guard lock(mutex);
        ++alive;
        if (partial)
            ++withRows;
    });
    // At least one report must come, or the zero below would say nothing: it has to mean reports
    // without rows, not an absence of reports.
    EXPECT_GE(alive, 1);
    EXPECT_EQ(withRows, 0);
}

// A view being closed stops its worker: the rows of a whole catalogue must
// not be made and sorted to the end first.
TEST_F(PassRowsTest, AStopAnsweredWhileRowsAreMadeEndsThemAtOnce)
{
    const ObjectId observer = builder_.AddObserver(1, "Zurich", kZurich);
    for (const char* name : {"ISS-LIKE", "MOLNIYA-LIKE", "LOW-INCLINATION", "ISS-LIKE", "MOLNIYA-LIKE"})
        builder_.AddSatellite(name);
    UpdatePassCaches(builder_.snapshot, kEpoch, 10, false);
    PassesRequest request = ZurichTabRequest(observer, 10);
    const struct {
        int stopAtAsk; // the ask that first answers true; 0: never
        int sortColumn;
    } cases[] = {{1, -1}, {2, -1}, {1, kPassColumnAos}, {2, kPassColumnAos}, {3, kPassColumnAos}, {0, kPassColumnAos}};
    for (const auto& c : cases) {
        int asks = 0;
        // In the case that never stops, the first condition ends the expression before the counter
        // moves. Otherwise the answer stays true once given: with 2 the asks are answered false,
        // true, true, and so on.
        const auto stop = [&] { return c.stopAtAsk != 0 && ++asks >= c.stopAtAsk; };
        request.sortColumn = c.sortColumn;
        const std::shared_ptr<PassesResult> result = PassesResultFromCaches(builder_.snapshot, request, stop);
        if (c.stopAtAsk == 0) {
            ASSERT_TRUE(result);
            EXPECT_EQ(result->rows.size(), 50u);
            continue;
        }
        // A stopped run gives a null result and not the rows made so far, so a caller cannot take
        // a cut-off list for a complete one.
        EXPECT_FALSE(result) << c.stopAtAsk << " " << c.sortColumn;
        // No further step once told: at most the look that follows the rows.
        EXPECT_LE(asks, c.stopAtAsk + 1) << c.stopAtAsk << " " << c.sortColumn;
    }

    PassRows built = BuildPassRows(builder_.snapshot, observer, false, 10);
    std::vector<PassRow>& rows = built.rows;
    // A copy of the order the rows were made in. A sort that is told to stop returns false and has
    // to leave the rows in just this order, neither half sorted nor short of any.
    const std::vector<PassRow> made = rows;
    EXPECT_FALSE(SortPassRows(rows, kPassColumnAos, false, [] { return true; }));
    ASSERT_EQ(rows.size(), made.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].id, made[i].id) << i;
    EXPECT_TRUE(BuildPassRows(builder_.snapshot, observer, false, 10, [] { return true; }).rows.empty());
}

TEST_F(PassRowsTest, SortingByAosPutsRowsWithAPassFirstInBothDirections)
{
    const ObjectId observer = builder_.AddObserver(1, "Zurich", kZurich);
    // The satellite without passes is added first, so its twenty rows stand at the top before the
    // sort, and the comparison has to move them to the end in both directions.
    builder_.AddSatellite("LOW-INCLINATION");
    builder_.AddSatellite("ISS-LIKE");
    builder_.AddSatellite("MOLNIYA-LIKE");
    UpdatePassCaches(builder_.snapshot, kEpoch, 20, false);
    PassRows built = BuildPassRows(builder_.snapshot, observer, false, 20);
    std::vector<PassRow>& rows = built.rows;
    for (const bool reverse : {false, true}) {
        std::stable_sort(rows.begin(), rows.end(), [&](const PassRow& a, const PassRow& b) {
            return ComparePassRows(a, b, kPassColumnAos, reverse) < 0;
        });
        const auto firstWithout = std::find_if(rows.begin(), rows.end(), [](const PassRow& r) { return !r.hasPass; });
        ASSERT_EQ(rows.end() - firstWithout, 20) << reverse;
        EXPECT_TRUE(std::all_of(firstWithout, rows.end(), [](const PassRow& r) { return !r.hasPass; }));
        // The loop ends at the last neighbours that both have a pass. It must not reach the rows
        // behind them, which have no rise to compare.
        for (auto it = rows.begin(); it + 1 < firstWithout; ++it)
            EXPECT_TRUE(reverse ? it->aos >= (it + 1)->aos : it->aos <= (it + 1)->aos);
    }
}

TEST_F(PassRowsTest, EveryValueColumnOrdersByItsValue)
{
    const ObjectId observer = builder_.AddObserver(1, "Zurich", kZurich);
    builder_.AddSatellite("ISS-LIKE");
    builder_.AddSatellite("MOLNIYA-LIKE");
    UpdatePassCaches(builder_.snapshot, kEpoch, 10, false);
    PassRows built = BuildPassRows(builder_.snapshot, observer, false, 10);
    std::vector<PassRow>& rows = built.rows;
    // Each column is paired with a function that reads the value it should order by. The duration
    // is no field of the row and is worked out from its two times.
    const struct {
        int column;
        double (*value)(const PassRow&);
    } cases[] = {
        {kPassColumnLos, [](const PassRow& r) { return r.los; }},
        {kPassColumnAosAzimuth, [](const PassRow& r) { return r.aosAzimuth; }},
        {kPassColumnLosAzimuth, [](const PassRow& r) { return r.losAzimuth; }},
        {kPassColumnMaxElevation, [](const PassRow& r) { return r.maxElevation; }},
        {kPassColumnDuration, [](const PassRow& r) { return r.los - r.aos; }},
    };
    for (const auto& c : cases) {
        std::stable_sort(rows.begin(), rows.end(),
                         [&](const PassRow& a, const PassRow& b) { return ComparePassRows(a, b, c.column, false) < 0; });
        // Neighbours may be equal, hence less or equal. Writing i + 1 < size rather than
        // subtracting from the unsigned size keeps the loop from wrapping round when there are no
        // rows. Both satellites have passes for all their rows, so no empty row disturbs the
        // order.
        for (size_t i = 0; i + 1 < rows.size(); ++i)
            EXPECT_LE(c.value(rows[i]), c.value(rows[i + 1])) << c.column << " row " << i;
    }
}

TEST(PassRowOrder, NameSortedTwiceReversesAndComparesOrdinally)
{
    std::vector<PassRow> rows(4);
    // Two spellings in two cases tell an ordinal comparison from one that ignores case: capital
    // letters have the lower codes, so Beta comes before alpha. None of these rows has a pass, and
    // the name column still reverses completely.
    rows[0].name = "beta";
    rows[1].name = "Alpha";
    rows[2].name = "alpha";
    rows[3].name = "Beta";
    auto sortBy = [&](bool reverse) {
        std::stable_sort(rows.begin(), rows.end(), [&](const PassRow& a, const PassRow& b) {
            return ComparePassRows(a, b, kPassColumnName, reverse) < 0;
        });
        std::vector<std::string> names;
        for (const PassRow& row : rows)
            names.push_back(std::string(row.name));
        return names;
    };
    EXPECT_EQ(sortBy(false), (std::vector<std::string>{"Alpha", "Beta", "alpha", "beta"}));
    EXPECT_EQ(sortBy(true), (std::vector<std::string>{"beta", "alpha", "Beta", "Alpha"}));
}

TEST(PassRowOrder, APassWithoutAValidDescriptionSortsBetweenValidAndMissing)
{
    PassRow valid, invalid, missing;
    valid.hasPass = valid.valid = true;
    // The three rows stand for three ranks: a pass with a valid description, a pass without one,
    // and no pass at all. A row's default state is the last.
    invalid.hasPass = true;
    for (const bool reverse : {false, true}) {
        EXPECT_LT(ComparePassRows(valid, invalid, kPassColumnAos, reverse), 0);
        EXPECT_LT(ComparePassRows(invalid, missing, kPassColumnAos, reverse), 0);
        EXPECT_EQ(ComparePassRows(missing, missing, kPassColumnAos, reverse), 0);
        // Two rows of the same low rank compare as equal whatever the column and direction, so a
        // stable sort keeps them in the order they were made.
        EXPECT_EQ(ComparePassRows(invalid, invalid, kPassColumnDuration, reverse), 0);
    }
    EXPECT_EQ(PassCellText(invalid, kPassColumnAos, false), "---");
}

// A pass in progress whose rise lies beyond the search (GORIZONT 27 from
// Tokyo at its epoch, up for more than 400 days): its row shows its set and
// dashes for the rest, and the passes after it follow.
TEST_F(PassRowsTest, APassKnownOnlyByItsSetShowsItsSetAndThePassesAfterIt)
{
    const CSharedPtr<Satellite> gorizont = LoadGeosynchronous2013("GORIZONT 27");
    ASSERT_TRUE(gorizont);
    const ObjectId observer = builder_.AddObserver(1, "Tokyo", Position(139.7, 35.7, 0.0));
    builder_.snapshot.satellites.push_back(
        {MakeSatelliteId(gorizont->GetId()),
         CSharedPtr<SatelliteInstance>(new SatelliteInstance(gorizont.Get(), nullptr)), gorizont});
    ASSERT_TRUE(UpdatePassCaches(builder_.snapshot, gorizont->GetEpochJulianDate(), 3, false));
    PassesInfoList list;
    ASSERT_TRUE(builder_.snapshot.satellites[0].instance->GetPassList(1, list));
    const std::vector<PassInformation> passes = list.GetPasses();
    // The pass in progress counts as one of the three asked for, so two whole passes follow it.
    ASSERT_EQ(passes.size(), 3u);
    ASSERT_TRUE(RiseIsUnknown(passes[0]));
    const PassRows built = BuildPassRows(builder_.snapshot, observer, false, 3);
    const std::vector<PassRow>& rows = built.rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0].aosKnown);
    EXPECT_TRUE(rows[0].losKnown);
    EXPECT_EQ(PassCellText(rows[0], kPassColumnName, false), "GORIZONT 27");
    EXPECT_EQ(PassCellText(rows[0], kPassColumnLos, false), Expected(passes[0].losTime, kPassColumnLos));
    EXPECT_EQ(PassCellText(rows[0], kPassColumnLosAzimuth, false),
              Expected(passes[0].losAzimuth, kPassColumnLosAzimuth));
    for (const int column : {kPassColumnAos, kPassColumnAosAzimuth, kPassColumnMaxElevation, kPassColumnDuration})
        EXPECT_EQ(PassCellText(rows[0], column, false), "---") << column;
    for (size_t i = 1; i < rows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "pass " << i);
        // Asserted before the comparison because ExpectRowShowsPass needs both ends of the pass to
        // be known.
        ASSERT_TRUE(rows[i].valid);
        EXPECT_GT(passes[i].aosTime, passes[0].losTime);
        ExpectRowShowsPass(rows[i], passes[i]);
    }
    // Sorted by AoS the pass without one follows those with one; by LoS it
    // comes first.
    std::vector<PassRow> byAos = rows;
    SortPassRows(byAos, kPassColumnAos, false);
    EXPECT_FALSE(byAos.back().aosKnown);
    std::vector<PassRow> byLos = rows;
    // The other two passes rise only after this one has set, so its set is the earliest of the
    // three and puts it in front.
    SortPassRows(byLos, kPassColumnLos, false);
    EXPECT_FALSE(byLos.front().aosKnown);
}

// The worker's sort is the comparison's stable sort, for every column and
// direction: rows of equal values (and the rows without a valid pass) keep
// the order they were made in.
TEST(PassRowOrder, TheWorkersSortIsTheStableSortOfTheComparison)
{
    // Rows hold views of their names.
    std::vector<std::string> names;
    // All names are added before any row takes a view of one. A vector that grows moves its
    // strings, and short ones keep their characters inside the string object, so views taken
    // earlier would be left dangling.
    for (int k = 0; k < 13; ++k)
        names.push_back("SAT " + std::to_string(k));
    std::vector<PassRow> made;
    for (uint32_t i = 0; i < 400; ++i) {
        PassRow row;
        // Seven rows to a satellite, each with its own id: row 16 is satellite 3 with sub-index 2.
        // Unique ids let the comparison below tell which of several tied rows ended up where.
        row.id = SetIdSubIndex(MakeSatelliteId(1 + i / 7), i % 7);
        row.name = names[i % 13];
        // The remainders mix every state a row can have. Row 11 has no pass; rows 34, 51, 85 and
        // 102 have one without a valid description, of which 34 knows only its rise, 51 only its
        // set, 85 neither and 102 both.
        row.hasPass = i % 11 != 0;
        row.valid = row.hasPass && i % 17 != 0;
        row.aosKnown = row.valid || (row.hasPass && i % 2 == 0);
        row.losKnown = row.valid || (row.hasPass && i % 3 == 0);
        // Few distinct values: many ties.
        row.aos = 2460000.0 + (i * 37 % 23) / 24.0;
        // Rises fall on 23 different hours of a day and sets follow zero to four minutes later,
        // 1440 being the minutes in a day. With 400 rows each value recurs many times, which is
        // what shows whether a sort is stable.
        row.los = row.aos + (i % 5) / 1440.0;
        row.aosAzimuth = (i * 53 % 9) * 40.0;
        row.losAzimuth = (i * 29 % 8) * 45.0;
        row.maxElevation = (i * 31 % 6) * 15.0;
        made.push_back(row);
    }
    for (int column = 0; column < kPassColumnCount; ++column)
        for (const bool reverse : {false, true}) {
            // Both sorts start from a fresh copy of the same made order. Starting from the last
            // sorted order would change how ties are broken and hide a difference between the two.
            std::vector<PassRow> want = made;
            std::stable_sort(want.begin(), want.end(), [&](const PassRow& a, const PassRow& b) {
                return ComparePassRows(a, b, column, reverse) < 0;
            });
            std::vector<PassRow> got = made;
            SortPassRows(got, column, reverse);
            ASSERT_EQ(got.size(), want.size());
            for (size_t r = 0; r < got.size(); ++r) {
                ASSERT_EQ(got[r].id, want[r].id) << "column " << column << " reverse " << reverse << " row " << r;
                // Whole rows move, not their ids alone.
                ASSERT_EQ(got[r].name, want[r].name) << r;
                ASSERT_EQ(got[r].aos, want[r].aos) << r;
                ASSERT_EQ(got[r].maxElevation, want[r].maxElevation) << r;
            }
        }
    // A value that is not a number sorts as a pass without a valid
    // description, and the sort stays a strict order.
    std::vector<PassRow> odd(3);
    for (PassRow& row : odd)
        row.hasPass = row.valid = true;
    odd[0].id = 1;
    // NaN is neither less nor greater than any number, so comparing it directly would make it seem
    // equal to everything and break the strict weak ordering that std::stable_sort requires.
    // Ranking it below the numbers gives 2, 1, 3: the number, the NaN, the missing pass.
    odd[0].aos = std::nan("");
    odd[1].id = 2;
    odd[1].aos = 5.0;
    odd[2].id = 3;
    odd[2].hasPass = false;
    SortPassRows(odd, kPassColumnAos, false);
    EXPECT_EQ((std::vector<ObjectId>{odd[0].id, odd[1].id, odd[2].id}), (std::vector<ObjectId>{2, 1, 3}));
}

// A view's results pass their row storage on: the next result's rows are
// made in the storage of the result let go of, the same rows as in a new
// one; a spare far larger than the rows wanted is let go of.
TEST_F(PassRowsTest, ResultsMakeTheirRowsInTheStorageOfTheResultLetGo)
{
    const ObjectId observer = builder_.AddObserver(1, "Zurich", kZurich);
    for (const char* name : {"ISS-LIKE", "MOLNIYA-LIKE", "LOW-INCLINATION", "ISS-LIKE"})
        builder_.AddSatellite(name);
    UpdatePassCaches(builder_.snapshot, kEpoch, 20, false);
    PassesRequest request = ZurichTabRequest(observer, 20);
    request.sortColumn = kPassColumnAos;
    // Made without a pool, this result is the reference for the rows built later in reused
    // storage.
    const std::shared_ptr<const PassesResult> fresh = PassesResultFromCaches(builder_.snapshot, request);
    ASSERT_TRUE(fresh);
    ASSERT_EQ(fresh->rows.size(), 80u);

    request.rowPool = std::make_shared<RowStoragePool<PassRow>>();
    std::shared_ptr<PassesResult> first = PassesResultFromCaches(builder_.snapshot, request);
    ASSERT_TRUE(first);
    // The addresses are kept only to be compared. Once the result is let go of they belong to the
    // pool, and the test never reads through them.
    const PassRow* storage = first->rows.data();
    const ObjectId* idStorage = first->rowIds.data();
    EXPECT_EQ(request.rowPool->SpareCapacity(), 0u);
    // Releasing the last reference is what hands the storage back: the pool has nothing to spare
    // while the result lives and room for at least eighty rows afterwards.
    first.reset();
    EXPECT_GE(request.rowPool->SpareCapacity(), 80u);
    // LoS comes first so that the reused storage has held another order before the AoS result, the
    // one compared with the reference, is made in it. Each result is released at the end of its
    // turn, which frees the storage for the next.
    for (const int sortColumn : {kPassColumnLos, kPassColumnAos}) {
        request.sortColumn = sortColumn;
        const std::shared_ptr<PassesResult> next = PassesResultFromCaches(builder_.snapshot, request);
        ASSERT_TRUE(next);
        EXPECT_EQ(next->rows.data(), storage);
        EXPECT_EQ(next->rowIds.data(), idStorage);
        EXPECT_EQ(request.rowPool->SpareCapacity(), 0u);
        if (sortColumn == kPassColumnAos) {
            ASSERT_EQ(next->rows.size(), fresh->rows.size());
            EXPECT_EQ(next->rowIds, fresh->rowIds);
            for (size_t r = 0; r < next->rows.size(); ++r)
                EXPECT_EQ(next->rows[r].los, fresh->rows[r].los) << r;
        }
    }
    EXPECT_GE(request.rowPool->SpareCapacity(), 80u);
    // Four rows a satellite: the spare of eighty is more than twice that.
    request.count = 4;
    const std::shared_ptr<PassesResult> fewer = PassesResultFromCaches(builder_.snapshot, request);
    ASSERT_TRUE(fewer);
    EXPECT_EQ(fewer->rows.size(), 16u);
    EXPECT_LT(fewer->rows.capacity(), 80u);
}

TEST(PassCount, ClampsToOneTo255)
{
    // The input is a long long so that huge entries reach the clamp whole. The low 32 bits of 1LL
    // << 40 are all zero: narrowed to int first, it would become 0 and be shown as 1 instead of
    // 255.
    const struct {
        long long given;
        int shown;
    } cases[] = {{0, 1}, {-1, 1}, {1, 1}, {50, 50}, {255, 255}, {256, 255}, {999, 255}, {1LL << 40, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(ClampIntervalCount(c.given), c.shown) << c.given;
}

} // namespace
