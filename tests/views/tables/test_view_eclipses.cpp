// The eclipses table: the rows the worker computes from the satellites'
// eclipse caches, the cell texts with their "---" rules, the comparisons and
// the count's clamp; the view in a real child frame: rows per satellite,
// the count, sorting, Delete, documents, the own page, printing and CSV.
#include "support/table_view_support.h"

#include "tests/app/event_pump.h"
#include "tests/app/support/workspace_fixture.h"
#include "app/workspace/ChildFrame.h"
#include "app/workspace/MainClient.h"
#include "app/workspace/Workspace.h"
#include "app/workspace/WorkspaceHooks.h"
#include "model/astro/TimeHelpers.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/framework/tables/TextualServices.h"
#include "views/framework/ViewServices.h"
#include "views/tables/ViewEclipses.h"
#include "model/core/Numbers.h"
#include "model/instances/SatelliteInstance.h"
#include "model/search/Eclipse.h"
#include "views/tables/EclipseRows.h"
#include "views/tables/ViewEclipsesSummary.h"
#include "../../model/support/test_near_kepler.h"

#include "table_test_values.h"

#include <gtest/gtest.h>

#include <map>

#include <QFile>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPrinter>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using kepler::KeplerSatellite;
using kepler::Orbit;

namespace {

// Used as the Sun's distance on the +x axis, in kilometres, by both fixtures, so the Earth's
// shadow lies along -x.
constexpr double kAuKm = 149597870.7;

// The third argument of FormatJulianDate() is the rounding flag: false here, so the seconds are
// cut and not rounded. A failed conversion is recorded with EXPECT_TRUE because the ASSERT macros
// return without a value and can't be used in a function that returns one.
std::string Date(double jd)
{
    std::string text;
    EXPECT_TRUE(FormatJulianDate(jd, text, false, false));
    return text;
}

// Takes a length in days, as the eclipse fields hold it. Expected cells go through the same
// formatter, so the tests pin which value lands in which column, not the spelling of a duration.
std::string Duration(double days)
{
    std::string text;
    FormatDuration(days, text);
    return text;
}

// The first four times are Julian dates, while sunlitAfter is a length in days. Passing -1.0 for
// the umbra pair means the eclipse has no umbra, and -1.0 for sunlitAfter means no following
// eclipse is known.
EclipseRow Row(const std::string& name, double entry, double exit, double umbraStart, double umbraEnd,
               double sunlitAfter)
{
    EclipseRow row;
    row.name = name;
    row.satelliteExists = true;
    row.eclipse.valid = true;
    row.eclipse.entry = entry;
    row.eclipse.exit = exit;
    row.eclipse.umbraStart = umbraStart;
    row.eclipse.umbraEnd = umbraEnd;
    row.eclipse.sunlitAfter = sunlitAfter;
    return row;
}

// The position in the result is the numeric value of the EclipseColumn, so cells[8] in the tests
// is the Eclipsed percentage. Reordering the enum shifts the indexes the tests use.
std::vector<std::string> Cells(const EclipseRow& row)
{
    std::vector<std::string> cells;
    for (int c = 0; c < kEclipseColumnCount; ++c)
        cells.push_back(FormatEclipseCell(static_cast<EclipseColumn>(c), row, false));
    return cells;
}

TEST(EclipseCells, EveryColumnAndItsDashes)
{
    // A Julian date ending in .5 is a midnight, here the start of 1 January 2026, so the minutes
    // added below read directly as clock times.
    const double t = 2461041.5;
    // 35 minutes of shadow (30 of umbra), then 65 of sunlight.
    const EclipseRow full = Row("ISS", t, t + 35 * kMinute, t + 2 * kMinute, t + 32 * kMinute, 65 * kMinute);
    // The percentages are taken over the whole cycle of shadow plus sunlight: 35 / (35 + 65) gives
    // 35.00, and the umbral part 30 / (35 + 65) gives 30.00.
    EXPECT_EQ(Cells(full),
              (std::vector<std::string>{"ISS", Date(t), Date(t + 2 * kMinute), Date(t + 32 * kMinute),
                                        Date(t + 35 * kMinute), Duration(35 * kMinute), Duration(30 * kMinute),
                                        Duration(65 * kMinute), "35.00", "30.00"}));
    // Never in the umbra.
    const EclipseRow noUmbra = Row("A", t, t + 35 * kMinute, -1.0, -1.0, 65 * kMinute);
    // The missing umbra blanks both umbra times, the umbral duration and the umbral percentage.
    // Column 8 stays at 35.00 because it needs just the entry, the exit and the sunlight after.
    const auto cells = Cells(noUmbra);
    EXPECT_EQ(cells[2], "---");
    EXPECT_EQ(cells[3], "---");
    EXPECT_EQ(cells[6], "---");
    EXPECT_EQ(cells[9], "---");
    EXPECT_EQ(cells[8], "35.00");
    // The last eclipse found: no successor yet.
    const EclipseRow last = Row("A", t, t + 35 * kMinute, t + 2 * kMinute, t + 32 * kMinute, -1.0);
    // Without the sunlit time the length of the cycle is unknown, so both percentages go blank
    // along with column 7. The umbral duration in column 6 depends on the umbra times alone and
    // stays.
    const auto lastCells = Cells(last);
    EXPECT_EQ(lastCells[7], "---");
    EXPECT_EQ(lastCells[8], "---");
    EXPECT_EQ(lastCells[9], "---");
    EXPECT_EQ(lastCells[6], Duration(30 * kMinute));
    // No record and no satellite.
    EclipseRow empty;
    // The eclipse is left as default-constructed, which counts as no record. The name still shows
    // because it depends on satelliteExists and not on the eclipse.
    empty.satelliteExists = true;
    empty.name = "B";
    EXPECT_EQ(Cells(empty), (std::vector<std::string>{"B", "---", "---", "---", "---", "---", "---", "---", "---",
                                                       "---"}));
    // The row still carries the name "ISS", so the dashes prove that satelliteExists decides the
    // name cell, not an empty string.
    EclipseRow gone = full;
    gone.satelliteExists = false;
    EXPECT_EQ(Cells(gone)[0], "---");
}

TEST(EclipseCells, TimesAreNotRoundedToTheSecond)
{
    // Places the entry 10.6 seconds after midnight: cutting gives second 10 and rounding gives 11,
    // so the two formats must differ.
    const double t = 2461041.5 + 10.6 / 86400.0;
    EclipseRow row = Row("A", t, t + kMinute, -1.0, -1.0, -1.0);
    std::string rounded;
    FormatJulianDate(t, rounded, true, false);
    // The first check compares with the cut text. The second makes sure the rounded text really is
    // different, since otherwise the first would prove nothing.
    EXPECT_EQ(FormatEclipseCell(EclipseColumn::Enter, row, false), Date(t));
    EXPECT_NE(FormatEclipseCell(EclipseColumn::Enter, row, false), rounded) << "10.6 s shows as 10, not 11";
}

TEST(EclipseCompare, KeysNamesAndDirection)
{
    const double t = 2461041.5;
    // Chosen so that the columns disagree about the order. Row a enters a day earlier but lasts 30
    // minutes against 20, while its umbra lasts half a minute against one.
    const EclipseRow a = Row("alpha", t, t + 30 * kMinute, t + 5 * kMinute, t + 5.5 * kMinute, 60 * kMinute);
    const EclipseRow b = Row("Beta", t + 1.0, t + 1.0 + 20 * kMinute, t + 1.0, t + 1.0 + kMinute, 70 * kMinute);
    // The percentages follow from the rows above: 30 / 90 = 33.33 against 20 / 90 = 22.22 puts a
    // after b, and the umbral 0.5 / 90 = 0.56 against 1 / 90 = 1.11 puts it before.
    struct Case {
        EclipseColumn column;
        int expected; // a against b
    } const cases[] = {
        {EclipseColumn::Satellite, -1},   {EclipseColumn::Enter, -1},          {EclipseColumn::Leave, -1},
        {EclipseColumn::Duration, 1},     {EclipseColumn::EnterUmbra, -1},     {EclipseColumn::LeaveUmbra, -1},
        {EclipseColumn::UmbralDuration, -1}, {EclipseColumn::InterEclipse, -1}, {EclipseColumn::Eclipsed, 1},
        {EclipseColumn::UmbralEclipsed, -1},
    };
    // Swapping the rows or reversing the direction must flip the sign, and a row must equal
    // itself. A sort needs these properties to give a consistent order.
    for (const Case& c : cases) {
        EXPECT_EQ(CompareEclipseRows(c.column, a, b, false), c.expected) << static_cast<int>(c.column);
        EXPECT_EQ(CompareEclipseRows(c.column, b, a, false), -c.expected) << static_cast<int>(c.column);
        EXPECT_EQ(CompareEclipseRows(c.column, a, b, true), -c.expected) << static_cast<int>(c.column);
        EXPECT_EQ(CompareEclipseRows(c.column, a, a, false), 0);
    }
    // Names without regard to case; rows of one satellite are equal.
    EclipseRow upper = a;
    upper.name = "ALPHA";
    // The entry moves by five days so that a comparison which fell back to the time would no
    // longer return 0. Equal rows matter because the table keeps their previous order.
    upper.eclipse.entry += 5.0;
    EXPECT_EQ(CompareEclipseRows(EclipseColumn::Satellite, a, upper, false), 0);
    // A row whose cell shows no value (no satellite for the name, no
    // eclipse, no umbra, a key that is not a number) sorts after every row with one in both
    // directions, and such rows are equal among themselves.
    EclipseRow gone = a;
    gone.satelliteExists = false;
    EclipseRow none = a;
    none.eclipse.valid = false;
    // Every ordered comparison with NaN is false, so without a rule of its own such a key would
    // look equal to all the others and break the ordering.
    EclipseRow nan = a;
    nan.eclipse.entry = NAN;
    const EclipseRow noUmbra = Row("alpha", t, t + 30 * kMinute, -1.0, -1.0, 60 * kMinute);
    // The expected values don't change with the direction: the flag reverses rows that have a
    // value, but never lifts an empty one above them. The last check pairs a missing eclipse with
    // a NaN entry, two different reasons for having no value.
    for (const bool reversed : {false, true}) {
        EXPECT_EQ(CompareEclipseRows(EclipseColumn::Satellite, b, gone, reversed), -1);
        EXPECT_EQ(CompareEclipseRows(EclipseColumn::Enter, none, b, reversed), 1);
        EXPECT_EQ(CompareEclipseRows(EclipseColumn::Enter, nan, b, reversed), 1);
        EXPECT_EQ(CompareEclipseRows(EclipseColumn::EnterUmbra, b, noUmbra, reversed), -1);
        EXPECT_EQ(CompareEclipseRows(EclipseColumn::Enter, none, nan, reversed), 0);
    }
    // The valid columns are 0 to 9, so 12 names none of them. The comparison answers "equal" and a
    // sort on it would leave the rows as they are.
    EXPECT_EQ(CompareEclipseRows(static_cast<EclipseColumn>(12), a, b, false), 0);
}

// Values inside the range pass unchanged, while 0 and negatives become 1 and anything above 255
// becomes 255. The pairs 255 and 256 test the upper edge, and INT32_MAX the largest input.
TEST(EclipseCount, ClampedToOneTo255)
{
    for (const auto& [given, used] : std::vector<std::pair<int, int>>{
             {0, 1}, {-3, 1}, {1, 1}, {50, 50}, {255, 255}, {256, 255}, {300, 255}, {INT32_MAX, 255}})
        EXPECT_EQ(ClampEclipseCount(given), used) << given;
}

// Satellites on circular equatorial orbits with the Sun fixed along +x:
// one eclipse per orbit behind the Earth.
struct EclipseScene : ::testing::Test {
    // The tests pass this on as a plain pointer with sun.get(), so the fixture is what keeps the
    // ephemeris alive during the computations.
    std::shared_ptr<SunEphemeris> sun;
    // Kept beside the snapshot so that a test can mark a satellite deleted while the snapshot
    // still lists it.
    std::vector<CSharedPtr<KeplerSatellite>> satellites;
    ViewObjectSnapshot snapshot;

    void SetUp() override
    {
        const double p[3] = {kAuKm, 0.0, 0.0};
        sun = std::make_shared<SunEphemeris>(SunEphemeris::Fixed(p));
        for (uint32_t k = 0; k < 2; ++k) {
            Orbit o;
            // Radii of 7000 and 7500 km give the two satellites different periods, so their
            // eclipses don't coincide.
            o.semiMajorAxisKm = 7000.0 + 500.0 * k;
            auto satellite = KeplerSatellite::Make(100 + k, o);
            satellites.push_back(satellite);
            // An entry joins three things: the id that the row ids are built from, the instance
            // that holds the eclipse cache, and the object that supplies the name.
            ViewObjectSnapshot::Entry<SatelliteInstance, Satellite> entry;
            entry.id = MakeSatelliteId(100 + k);
            entry.instance = CSharedPtr<SatelliteInstance>(new SatelliteInstance(satellite.Get(), nullptr));
            entry.object = CSharedPtr<Satellite>(satellite.Get());
            snapshot.satellites.push_back(entry);
        }
    }
};

TEST_F(EclipseScene, RowsCopyTheCacheAtTheCommittedCount)
{
    bool changed = false;
    // The empty braces stand for no stop callback, and the previous rows are left out, so
    // everything is built from nothing and must be reported as changed. Two satellites at five
    // eclipses each make the 10 rows.
    auto rows = ComputeEclipseRows(snapshot, kepler::kEpoch, 5, {}, sun.get(), &changed);
    EXPECT_TRUE(changed);
    ASSERT_EQ(rows->entries.size(), 10u);
    for (size_t k = 0; k < rows->entries.size(); ++k) {
        const auto& entry = rows->entries[k];
        // Rows are grouped by satellite in snapshot order. Index 7, for example, is satellite 7 /
        // 5 = 1 with sub-index 7 % 5 = 2.
        const auto& s = snapshot.satellites[k / 5];
        EXPECT_EQ(entry.row.subIndex, static_cast<int>(k % 5));
        EXPECT_EQ(GetIdSubIndex(entry.id), k % 5);
        // A row id is the satellite's id with the eclipse's sub-index packed in. Clearing the
        // sub-index must give back the plain satellite id, which lets a row be traced to its
        // satellite.
        EXPECT_EQ(ClearIdSubIndex(entry.id), s.id);
        EclipseInformation cached;
        ASSERT_TRUE(s.instance->GetEclipse(static_cast<int>(k % 5), cached));
        EXPECT_TRUE(entry.row.eclipse.valid);
        // Exact equality is intended: the rows are copies of the cached eclipses, so no rounding
        // may come between them.
        EXPECT_EQ(entry.row.eclipse.entry, cached.entry);
        EXPECT_EQ(entry.row.eclipse.exit, cached.exit);
        EXPECT_EQ(entry.row.name, s.object->GetName());
    }
    // Raising the count adds the sub-indexes 5-7; lowering leaves 0-1.
    rows = ComputeEclipseRows(snapshot, kepler::kEpoch, 8, {}, sun.get());
    EXPECT_EQ(rows->entries.size(), 16u);
    // With eight rows per satellite, index 7 is still the first satellite's last row. At a count
    // of five it belonged to the second.
    EXPECT_EQ(rows->entries[7].row.subIndex, 7);
    EXPECT_TRUE(rows->entries[7].row.eclipse.valid);
    rows = ComputeEclipseRows(snapshot, kepler::kEpoch, 2, {}, sun.get());
    EXPECT_EQ(rows->entries.size(), 4u);
}

TEST_F(EclipseScene, PassingTheFirstExitMovesEveryRowUpOneEclipse)
{
    auto before = ComputeEclipseRows(snapshot, kepler::kEpoch, 4, {}, sun.get());
    const double firstExit = before->entries[0].row.eclipse.exit;
    // The same instances are used again, so this exercises a cache that moves on, not a fresh
    // search. One minute after the exit the first eclipse is over and drops out.
    auto after = ComputeEclipseRows(snapshot, firstExit + kMinute, 4, {}, sun.get());
    for (int k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(after->entries[k].row.eclipse.entry, before->entries[k + 1].row.eclipse.entry) << k;
}

// The eclipses table and the eclipses summary keep their own caches, on
// their own instances and from their own view times; the same eclipse still
// shows the same seconds in the table's cells and the summary's tooltip.
TEST_F(EclipseScene, TheTableAndTheSummaryShowTheSameEclipseAtTheSameSeconds)
{
    // New instances are built over the same satellites, so the orbits match but the two caches
    // share nothing.
    ViewObjectSnapshot other;
    for (const auto& entry : snapshot.satellites) {
        auto copy = entry;
        copy.instance = CSharedPtr<SatelliteInstance>(new SatelliteInstance(entry.object.Get(), nullptr));
        other.satellites.push_back(copy);
    }
    // The offsets carry fractions of a second so that the two searches start at different points
    // within a second. A result that depended on its start time would then show different seconds.
    for (double offsetSeconds : {3.7, 0.3, 29.05, 1234.5}) {
        SCOPED_TRACE(testing::Message() << "summary " << offsetSeconds << " s after the table");
        const auto table = ComputeEclipseRows(snapshot, kepler::kEpoch, 6, {}, sun.get());
        const auto summary =
            ComputeEclipsesSummaryRows(other, kepler::kEpoch + offsetSeconds / 86400.0, 8, {}, sun.get());
        ASSERT_EQ(summary->entries.size(), 2u);
        int compared = 0;
        for (const auto& s : summary->entries) {
            for (const EclipseInformation& e : s.row.eclipses) {
                // A row matches when it belongs to the same satellite and enters within a minute.
                // Successive eclipses are about one orbit apart, some 97 minutes at 7000 km, so
                // the tolerance can't pick a neighbour.
                const auto same = std::find_if(table->entries.begin(), table->entries.end(), [&](const auto& t) {
                    return ClearIdSubIndex(t.id) == s.id && std::fabs(t.row.eclipse.entry - e.entry) < kMinute;
                });
                // The two tables may cover different spans of time, so an eclipse found in just
                // one of them is passed over and not counted as an error.
                if (same == table->entries.end())
                    continue;
                ++compared;
                const EclipseRow& row = same->row;
                // The minute's tolerance served to find the pair; the times themselves must be
                // identical. Seconds are cut, so even a tiny difference could show as another
                // second.
                EXPECT_EQ(row.eclipse.entry, e.entry);
                EXPECT_EQ(row.eclipse.exit, e.exit);
                const QString tip = EclipseToolTip(row.name, e, false);
                EXPECT_EQ(tip, EclipseToolTip(row.name, row.eclipse, false));
                for (EclipseColumn column :
                     {EclipseColumn::Enter, EclipseColumn::EnterUmbra, EclipseColumn::LeaveUmbra, EclipseColumn::Leave}) {
                    const std::string cell = FormatEclipseCell(column, row, false);
                    // The leading ": " ties the cell text to the place right after a label, so a
                    // match in the middle of another value doesn't count.
                    EXPECT_TRUE(tip.contains(QString::fromStdString(": " + cell)))
                        << "cell " << cell << " not in the tooltip " << tip.toStdString();
                }
            }
        }
        // Guards the loops above: if nothing matched, their checks would never run and the test
        // would pass without comparing anything.
        EXPECT_GE(compared, 4);
    }
}

TEST_F(EclipseScene, StopEndsBetweenSatellites)
{
    // The callback answers false the first time and true the second. Three complete rows show that
    // it is asked once before each satellite and not between eclipses.
    int asked = 0;
    auto rows = ComputeEclipseRows(snapshot, kepler::kEpoch, 3, [&] { return ++asked > 1; }, sun.get());
    EXPECT_EQ(rows->entries.size(), 3u) << "the first satellite only";
}

TEST_F(EclipseScene, ADeletedSatelliteHasNoRows)
{
    // The snapshot still holds the satellite and its instance, so the computation itself has to
    // notice the mark. Three rows remain, all from the first satellite.
    satellites[1]->MarkDeleted();
    auto rows = ComputeEclipseRows(snapshot, kepler::kEpoch, 3, {}, sun.get());
    EXPECT_EQ(rows->entries.size(), 3u);
}

// With nothing new to search the last rows come back themselves; anything
// that changes a row (the count, a passed exit, the satellites) builds new
// ones, equal to those computed from nothing.
TEST_F(EclipseScene, UnchangedCachesHandBackTheLastRows)
{
    // One second as a fraction of a day. Later steps move the time on by it, a small advance that
    // by itself passes no further exit.
    const double second = 1.0 / 86400.0;
    auto first = ComputeEclipseRows(snapshot, kepler::kEpoch, 4, {}, sun.get());
    // Starts as true so that the later EXPECT_FALSE proves the call wrote the flag.
    bool changed = true;
    auto again = ComputeEclipseRows(snapshot, kepler::kEpoch + second, 4, {}, sun.get(), &changed, first);
    EXPECT_FALSE(changed);
    EXPECT_EQ(again.get(), first.get()) << "nothing copied";
    // Another count.
    auto five = ComputeEclipseRows(snapshot, kepler::kEpoch + 2 * second, 5, {}, sun.get(), nullptr, again);
    // The previous rows were passed in but hold four per satellite, so they can't serve for five.
    // Comparing addresses is sound because both results are still held.
    EXPECT_NE(five.get(), again.get());
    EXPECT_EQ(five->entries.size(), 10u);
    // The first exit passed: every row of the first satellite moves up.
    const double exit = five->entries[0].row.eclipse.exit;
    // The time is now just past the first satellite's first exit, which forces a new result even
    // though the count and the satellites are unchanged.
    auto later = ComputeEclipseRows(snapshot, exit + second, 5, {}, sun.get(), &changed, five);
    EXPECT_TRUE(changed);
    EXPECT_NE(later.get(), five.get());
    EXPECT_DOUBLE_EQ(later->entries[0].row.eclipse.entry, five->entries[1].row.eclipse.entry);
    // One satellite fewer in the snapshot, or in another order.
    ViewObjectSnapshot one = snapshot;
    // The copy shares its instances with the full snapshot, so the caches are already filled. What
    // differs is the set of satellites, and the previous rows must be refused for that alone.
    one.satellites.pop_back();
    auto fewer = ComputeEclipseRows(one, exit + 2 * second, 5, {}, sun.get(), nullptr, later);
    EXPECT_NE(fewer.get(), later.get());
    EXPECT_EQ(fewer->entries.size(), 5u);
    ViewObjectSnapshot swapped = snapshot;
    // The same two satellites in the other order: the number of rows agrees with the previous
    // result, so the check must look at the order too. Number 101 now comes first.
    std::swap(swapped.satellites[0], swapped.satellites[1]);
    auto reordered = ComputeEclipseRows(swapped, exit + 3 * second, 5, {}, sun.get(), nullptr, later);
    EXPECT_NE(reordered.get(), later.get());
    EXPECT_EQ(reordered->entries[0].row.catalogNumber, 101u);
    // A deleted satellite gives no rows.
    satellites[1]->MarkDeleted();
    // Uses the unchanged snapshot, which still lists both satellites, so the mark is the sole
    // difference from the previous rows.
    auto gone = ComputeEclipseRows(snapshot, exit + 4 * second, 5, {}, sun.get(), nullptr, later);
    EXPECT_NE(gone.get(), later.get());
    EXPECT_EQ(gone->entries.size(), 5u);
}

// ---- The view in a real child frame ------------------------------------------------------------

using apptest::Drain;
using apptest::PumpUntil;

// Implements both service interfaces for the view tests. The catalog, the registry and the frame
// placing are real, while the calls these tests don't need do nothing or return neutral values.
class Services final : public ViewServices, public TextualServices {
public:
    ObserverRegistry& Observers() override { return observers; }
    SatelliteCatalog* Satellites() override { return &satellites; }
    SPICEBodyCatalog* Bodies() override { return nullptr; }
    void SetModified() override {}
    bool DisplaysLocalTime() const override { return false; }
    double GlobalOffsetDays() const override { return 0.0; }
    void ShowHelpPage(const QString&) override {}
    bool PlaceViewInFrame(ViewBase& view) override
    {
        workspace->CreateViewFrame(&view, view.IsTopLevel());
        return true;
    }
    void ToggleTopLevel(ViewBase& view) override { workspace->ToggleTopLevel(&view); }
    TextualListColors ListColors() const override { return {}; }
    void ShowObjectNssdcPage(ObjectId) override {}
    void ShowObjectInformation(ObjectId) override {}
    void ShowViewContextMenu(ViewBase&, const QPoint&) override {}
    void ShowObjectContextMenu(ViewBase&, ObjectId, const QPoint&) override {}
    void ReportWarning(const QString&) override {}

    ObserverRegistry observers;
    SatelliteCatalog satellites;
    // Not owned, and null until SetUp() has opened the workspace. PlaceViewInFrame() and
    // ToggleTopLevel() use it without a check, so they must not be called earlier.
    Workspace* workspace = nullptr;
};

// Low orbits near the equator (an eclipse every orbit) with the Sun fixed.
class EclipseViewTest : public apptest::WorkspaceWindowFixture<> {
protected:
    // The Sun and the satellites are prepared first, then the services are registered, and the
    // workspace opens last, so a view made afterwards finds all of them in place.
    void SetUp() override
    {
        const double p[3] = {kAuKm, 0.0, 0.0};
        // The views take no ephemeris argument as ComputeEclipseRows() does, so the default is
        // replaced for the whole process. TearDown() has to put it back.
        SetDefaultSunEphemeris(std::make_shared<SunEphemeris>(SunEphemeris::Fixed(p)));
        const double epoch = tabletest::CurrentMinute();
        // The catalog order differs from the alphabetical one, so a table sorted by name can't
        // look right just because it kept the order of insertion.
        const char* names[] = {"zulu", "Alpha", "mike"};
        for (uint32_t k = 0; k < 3; ++k)
            ASSERT_TRUE(tabletest::AddLowOrbit(services_.satellites, epoch, 70001 + k, names[k], 6878.0 + 200.0 * k,
                                               5.0 + k, 30.0 * k, 50.0 * k));
        SetViewServices(&services_);
        SetTextualServices(&services_);
        OpenWorkspace(services_.observers, {1400, 800});
        services_.workspace = workspace_.get();
    }
    void TearDown() override
    {
        // The workspace goes first, while the services its views use are still registered.
        // Clearing the services before that would leave closing views without them.
        CloseWorkspace();
        SetTextualServices(nullptr);
        SetViewServices(nullptr);
        SetDefaultSunEphemeris(nullptr);
    }
    Satellite* Find(uint32_t number)
    {
        Satellite* s = nullptr;
        EXPECT_TRUE(services_.satellites.Lookup(number, s));
        return s;
    }
    // Builds a view, fills its group and waits for its first result, so the tests can read rows at
    // once. The workspace's frame takes the view over and no test deletes it. Without an element
    // the count starts at 50.
    ViewEclipses* MakeView(std::vector<uint32_t> numbers, const pugi::xml_node* element = nullptr)
    {
        auto* view = new ViewEclipses(element);
        for (uint32_t n : numbers) {
            // The worker reads the same group, so each addition is made under the group lock. The
            // lock ends with the iteration and is not held while the event loop runs below.
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            view->GetSatelliteGroup().AddSatellite(n, Find(n));
        }
        workspace_->CreateViewFrame(view, false, view->GetViewClassName());
        EXPECT_TRUE(PumpUntil([&] { return view->HandOver().CurrentResult() != nullptr; }));
        // What the frame's placing asked for is done too.
        EXPECT_TRUE(apptest::PumpUntilSettled(*view));
        return view;
    }
    // The result of a recalculation begun after the caller's last change
    // is shown. Held, so that no later result can reuse its address.
    bool Recalculate(ViewEclipses* view)
    {
        const std::shared_ptr<const ViewResult> before = view->HandOver().CurrentResult();
        // Two conditions must hold: a recalculation has finished and the result is a different
        // object. Use it after a change that must alter the rows, since unchanged caches may hand
        // back the previous ones.
        return apptest::PumpUntilRecalculated(*view) && view->HandOver().CurrentResult() != before;
    }
    // Reads through the model, so row is the position in the current sort order, not a fixed
    // satellite or eclipse.
    static QString Cell(ViewEclipses* view, int row, int column)
    {
        return view->List()->Model().data(view->List()->Model().index(row, column)).toString();
    }
    // The column as the sort column, ascending.
    static void SortAscending(ViewEclipses* view, EclipseColumn column)
    {
        // Choosing the column that is already the sort column flips the direction. If the first
        // call ends up reversed, a second one flips it back, so the result is ascending whatever
        // the state before.
        view->SetSortColumn(static_cast<int>(column));
        if (view->SortReverse())
            view->SetSortColumn(static_cast<int>(column));
    }
    static int Rows(ViewEclipses* view) { return view->List()->Model().rowCount(); }
    // Sub-indexes of one satellite's rows, sorted.
    static std::vector<int> SubIndexes(ViewEclipses* view, uint32_t number)
    {
        // The index part of a row id is the satellite's catalog number. The list is sorted at the
        // end so that the answer doesn't depend on how the table is sorted.
        std::vector<int> out;
        for (int row = 0; row < Rows(view); ++row) {
            const ObjectId id = view->List()->Model().RowId(row);
            if (GetIdIndex(id) == number)
                out.push_back(static_cast<int>(GetIdSubIndex(id)));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Half-open: Range(0, 50) gives 0 to 49, the sub-indexes expected for a count of 50.
    static std::vector<int> Range(int from, int to)
    {
        std::vector<int> out;
        for (int k = from; k < to; ++k)
            out.push_back(k);
        return out;
    }

    // Registered by address in SetUp(), so it has to stay alive until TearDown() has cleared both
    // registrations.
    Services services_;
    // Holds the CSV and PDF files of the output test; Qt removes the directory together with the
    // object.
    QTemporaryDir temp_;
};

TEST_F(EclipseViewTest, EveryCellIsTheInstancesEclipseInTheTablesFormats)
{
    ViewEclipses* view = MakeView({70001, 70002});
    ASSERT_EQ(Rows(view), 100);
    // The shared pointers are taken inside the locked block and outlive it, so the loop can read
    // the eclipses after the lock has been released.
    CSharedPtr<SatelliteInstance> instances[2];
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        const ViewObjectSnapshot snapshot = view->Groups().TakeSnapshot();
        ASSERT_EQ(snapshot.satellites.size(), 2u);
        instances[0] = snapshot.satellites[0].instance;
        instances[1] = snapshot.satellites[1].instance;
    }
    for (int row = 0; row < Rows(view); ++row) {
        const ObjectId id = view->List()->Model().RowId(row);
        const int k = GetIdIndex(id) == 70001 ? 0 : 1;
        EclipseInformation e;
        // The expected values come from the very instances the view's worker filled, found through
        // the row id. The check therefore holds whatever time the view is at and however the table
        // is sorted.
        ASSERT_TRUE(instances[k]->GetEclipse(static_cast<int>(GetIdSubIndex(id)), e)) << row;
        EXPECT_EQ(Cell(view, row, 0).toStdString(), k == 0 ? "zulu" : "Alpha");
        EXPECT_EQ(Cell(view, row, 1).toStdString(), Date(e.entry));
        EXPECT_EQ(Cell(view, row, 4).toStdString(), Date(e.exit));
        EXPECT_EQ(Cell(view, row, 5).toStdString(), Duration(e.exit - e.entry));
        if (e.umbraStart != -1.0) {
            EXPECT_EQ(Cell(view, row, 2).toStdString(), Date(e.umbraStart));
            EXPECT_EQ(Cell(view, row, 3).toStdString(), Date(e.umbraEnd));
        }
        // The last eclipse of a satellite may lack the sunlit time. Both branches then follow the
        // cell rules: shadow over shadow plus sunlight, or dashes.
        if (e.sunlitAfter != -1.0) {
            EXPECT_EQ(Cell(view, row, 7).toStdString(), Duration(e.sunlitAfter));
            EXPECT_EQ(Cell(view, row, 8).toStdString(),
                      StrFormat("%2.2f", 100.0 * (e.exit - e.entry) / (e.exit - e.entry + e.sunlitAfter)));
        } else {
            EXPECT_EQ(Cell(view, row, 8).toStdString(), "---");
        }
    }
    EXPECT_EQ(view->GetColumnHeading(2), QStringLiteral("Enter umbra"));
    EXPECT_EQ(view->HelpTopic(), QStringLiteral("ViewsEclipses.htm"));
}

TEST_F(EclipseViewTest, TheCountAddsAndRemovesRowsPerSatellite)
{
    ViewEclipses* view = MakeView({70001, 70002});
    // The default of 50 is confirmed first, so the steps to 60 and to 10 test one growth and one
    // reduction.
    EXPECT_EQ(SubIndexes(view, 70001), Range(0, 50));
    view->SetEclipseCount(60);
    ASSERT_TRUE(Recalculate(view));
    EXPECT_EQ(Rows(view), 120);
    EXPECT_EQ(SubIndexes(view, 70001), Range(0, 60));
    EXPECT_EQ(SubIndexes(view, 70002), Range(0, 60));
    view->SetEclipseCount(10);
    ASSERT_TRUE(Recalculate(view));
    EXPECT_EQ(SubIndexes(view, 70001), Range(0, 10));
    EXPECT_EQ(SubIndexes(view, 70002), Range(0, 10));
}

TEST_F(EclipseViewTest, SortingBySatelliteTwiceReversesAndKeepsEqualRowsInOrder)
{
    ViewEclipses* view = MakeView({70001, 70002, 70003});
    view->SetEclipseCount(3);
    ASSERT_TRUE(Recalculate(view));
    // Sorting by entry and then by name shows that the second sort is stable: each satellite's
    // three rows must still be in entry order, which is also the order of their sub-indexes.
    SortAscending(view, EclipseColumn::Enter);
    SortAscending(view, EclipseColumn::Satellite);
    std::vector<std::string> names;
    std::vector<ObjectId> ids;
    for (int row = 0; row < Rows(view); ++row) {
        names.push_back(Cell(view, row, 0).toStdString());
        ids.push_back(view->List()->Model().RowId(row));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "Alpha", "Alpha", "mike", "mike", "mike", "zulu", "zulu",
                                               "zulu"}));
    // Within one satellite the rows keep the order they had (by entry).
    for (int row = 0; row + 1 < Rows(view); ++row)
        if (names[row] == names[row + 1]) {
            EXPECT_LT(GetIdSubIndex(ids[row]), GetIdSubIndex(ids[row + 1]));
        }
    // Choosing Satellite again reverses the names, so zulu takes row 0 and Alpha the last of the
    // nine rows.
    view->SetSortColumn(static_cast<int>(EclipseColumn::Satellite));
    EXPECT_EQ(Cell(view, 0, 0), QStringLiteral("zulu"));
    EXPECT_EQ(Cell(view, 8, 0), QStringLiteral("Alpha"));
    // Reversing must turn the comparison around and not the finished list, which would also have
    // turned the rows within a satellite.
    EXPECT_LT(GetIdSubIndex(view->List()->Model().RowId(0)), GetIdSubIndex(view->List()->Model().RowId(1)))
        << "equal rows keep their order when reversed";
}

TEST_F(EclipseViewTest, SortedByEnterTheRowsAreInEnterOrderWithoutEclipsesLast)
{
    // A satellite in the plane of the terminator (polar, its nodes 90
    // degrees from the Sun's direction) never enters the shadow: its rows
    // show "---" between the rows of two that do.
    ASSERT_TRUE(tabletest::AddLowOrbit(services_.satellites, tabletest::CurrentMinute(), 70009, "never", 8000.0,
                                       90.0, 90.0, 0.0));
    ViewEclipses* view = MakeView({70001, 70009, 70002});
    // The satellite without eclipses still gets its 50 rows, so three satellites make 150.
    ASSERT_EQ(Rows(view), 150);
    std::map<uint32_t, CSharedPtr<SatelliteInstance>> instances;
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        // The range is a member of a temporary snapshot, and binding to it keeps the whole
        // snapshot alive until the loop ends.
        for (const auto& entry : view->Groups().TakeSnapshot().satellites)
            instances[GetIdIndex(entry.id)] = entry.instance;
    }
    for (const bool reverse : {false, true}) {
        SortAscending(view, EclipseColumn::Enter);
        if (reverse)
            view->SetSortColumn(static_cast<int>(EclipseColumn::Enter));
        ASSERT_EQ(view->SortReverse(), reverse);
        int withEclipse = 0;
        // Starts at the infinity that any first entry satisfies, so the first row needs no special
        // case.
        double previous = reverse ? INFINITY : -INFINITY;
        // Doubles as a flag: it stays 0 until a row without an eclipse appears. A later row that
        // has one then fails the check for 0 below.
        ObjectId previousEmpty = 0;
        for (int row = 0; row < Rows(view); ++row) {
            const ObjectId id = view->List()->Model().RowId(row);
            EclipseInformation e;
            const bool found = instances[GetIdIndex(id)]->GetEclipse(static_cast<int>(GetIdSubIndex(id)), e) && e.valid;
            if (!found) {
                EXPECT_EQ(Cell(view, row, 1), QStringLiteral("---")) << row;
                // The empty rows are equal to the comparison, so they must keep ascending ids in
                // both directions, even while the rows above them are reversed.
                EXPECT_GT(id, previousEmpty) << "rows without an eclipse in row-id order, row " << row;
                previousEmpty = id;
                continue;
            }
            EXPECT_EQ(previousEmpty, 0u) << "row " << row << " with an eclipse below one without";
            EXPECT_TRUE(reverse ? e.entry <= previous : e.entry >= previous) << "row " << row << " reverse " << reverse;
            previous = e.entry;
            ++withEclipse;
        }
        // Two satellites with 50 eclipses each. Counting them ensures that the order was really
        // tested and the rows weren't all empty.
        EXPECT_EQ(withEclipse, 100) << "reverse " << reverse;
    }
}

TEST_F(EclipseViewTest, PassingTheFirstExitMovesTheRowsUp)
{
    ViewEclipses* view = MakeView({70001});
    view->SetEclipseCount(5);
    ASSERT_TRUE(Recalculate(view));
    SortAscending(view, EclipseColumn::Enter);
    const QString second = Cell(view, 1, 1);
    // The exact exit time is needed, which the cell text can't give, so the result is read as the
    // table's own type.
    const auto& entry = static_cast<const EclipseRowsResult&>(*view->HandOver().CurrentResult()).entries;
    double firstExit = 0.0;
    // Looks for sub-index 0 by value instead of relying on the order of the entries.
    for (const auto& e : entry)
        if (e.row.subIndex == 0)
            firstExit = e.row.eclipse.exit;
    // Converts days to seconds and goes one minute past the exit. An exit 0.02 days ahead gives
    // 1728 + 60 = 1788 seconds.
    const double ahead = (firstExit - view->Time().ViewJulianDate()) * 86400.0 + 60.0;
    view->Time().AddTimeOffset(ahead, true);
    // The recalculation runs on its own after the time change, so the test waits until the text of
    // the former second row has reached the top.
    ASSERT_TRUE(PumpUntil([&] { return Cell(view, 0, 1) == second; }));
}

TEST_F(EclipseViewTest, DocumentsOpenWithClampedCounts)
{
    struct Case {
        const char* count;
        int want;
    } const cases[] = {{"300", 255}, {"0", 1}, {"-5", 1}, {"60", 60}};
    // Reading the document needs no frame or worker, so a plain view on the stack is enough to
    // test how the count is clamped.
    for (const Case& c : cases) {
        pugi::xml_document doc;
        auto element = doc.append_child("ViewEclipses");
        element.append_child("Properties").append_attribute("TIME_NUM_INTERVALS") = c.count;
        ViewEclipses view(&element);
        EXPECT_EQ(view.EclipseCount(), c.want) << c.count;
    }
    pugi::xml_document doc;
    auto element = doc.append_child("ViewEclipses");
    element.append_child("Properties").append_attribute("TIME_NUM_INTERVALS") = "300";
    // The same through a real frame: the clamped count must also reach the worker, giving 255 rows
    // for the one satellite.
    ViewEclipses* view = MakeView({70001}, &element);
    EXPECT_EQ(Rows(view), 255);
    // Saved as read.
    pugi::xml_document saved;
    // Saving writes the count in use, so the document's 300 comes back as 255.
    view->SaveToXml(saved);
    EXPECT_EQ(saved.first_child().child("Properties").attribute("TIME_NUM_INTERVALS").as_int(), 255);
}

TEST_F(EclipseViewTest, DeleteWithRowsOfTwoSatellitesRemovesBoth)
{
    ViewEclipses* view = MakeView({70001, 70002, 70003});
    SortAscending(view, EclipseColumn::Enter);
    TextualListCtrl* list = view->List();
    // -1 means not found yet, so the loop keeps the first row of each of the two satellites.
    int a = -1, b = -1;
    for (int row = 0; row < Rows(view); ++row) {
        const uint32_t n = GetIdIndex(list->Model().RowId(row));
        if (n == 70001 && a < 0)
            a = row;
        if (n == 70003 && b < 0)
            b = row;
    }
    // Select without Clear adds to the selection, so after the second call both rows are selected
    // across all columns.
    list->selectionModel()->select(list->Model().index(a, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list->selectionModel()->select(list->Model().index(b, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    // One selected row is enough to remove its whole satellite: of 150 rows, the 50 of the
    // satellite that wasn't selected remain.
    ASSERT_TRUE(PumpUntil([&] { return Rows(view) == 50; }));
    EXPECT_EQ(SubIndexes(view, 70002), Range(0, 50));
    std::lock_guard lock(view->HandOver().Worker().GroupLock());
    EXPECT_EQ(view->Groups().TakeSnapshot().satellites.size(), 1u);
}

TEST_F(EclipseViewTest, WithoutSatellitesNoRowsAndNothingToPrintOrSave)
{
    // An empty group still produces a result, which MakeView() waits for. Zero rows is therefore
    // the finished answer and not a table still being computed.
    ViewEclipses* view = MakeView({});
    EXPECT_EQ(Rows(view), 0);
    EXPECT_FALSE(view->Output().CanPrint());
    EXPECT_FALSE(view->Output().CanSave());
}

TEST_F(EclipseViewTest, TheOwnPageSetsTheCount)
{
    ViewEclipses* view = MakeView({70001});
    auto* page = static_cast<ViewEclipsesPP*>(view->GetOwnPage());
    ASSERT_NE(page, nullptr);
    page->Initialize();
    EXPECT_EQ(page->CountEdit()->value(), 50);
    // The control found by its id must be the same widget as the one CountEdit() returns.
    EXPECT_EQ(page->Control<QSpinBox>(ViewEclipsesPP::kCountEditId), page->CountEdit());
    // The limits of the field agree with ClampEclipseCount(), so a value entered here isn't
    // altered afterwards.
    EXPECT_EQ(page->CountEdit()->maximum(), 255);
    EXPECT_EQ(page->CountEdit()->minimum(), 1);
    // Editing marks the page as modified, and ApplyToView() is what carries the 7 over to the
    // view. The rows follow once the worker has recalculated.
    page->CountEdit()->setValue(7);
    EXPECT_TRUE(page->IsModified());
    EXPECT_TRUE(page->ApplyToView());
    EXPECT_EQ(view->EclipseCount(), 7);
    ASSERT_TRUE(PumpUntil([&] { return Rows(view) == 7; }));
}

TEST_F(EclipseViewTest, PrintsAndSavesTheTableInTheOrderShown)
{
    ViewEclipses* view = MakeView({70001, 70002});
    view->SetEclipseCount(2);
    ASSERT_TRUE(Recalculate(view));
    SortAscending(view, EclipseColumn::Satellite);
    ASSERT_TRUE(view->Output().CanPrint());
    // Starts as false so that the true expected below must have been written by CanSave().
    bool text = false;
    EXPECT_TRUE(view->Output().CanSave(&text));
    EXPECT_TRUE(text) << "the save asks for a CSV file";

    const QString csvPath = temp_.filePath(QStringLiteral("eclipses.csv"));
    ASSERT_TRUE(view->StartSaveTableCsv(csvPath));
    // The job has to be finished before the file is opened, or the test could read an incomplete
    // table.
    view->WaitForTableJob();
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Lines end with CR LF. Skipping empty parts drops the piece after the last line end, leaving
    // one header and 2 x 2 rows, five lines in all.
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Satellite,Enter,Enter umbra,Leave umbra,Leave,"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Alpha,")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("zulu,")));
    EXPECT_TRUE(lines[1].contains(Cell(view, 0, 1))) << "the entry as shown";

    // The job draws on this printer through a plain pointer, so it must stay alive until
    // WaitForTableJob() returns.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = temp_.filePath(QStringLiteral("eclipses.pdf"));
    printer->setOutputFileName(pdf);
    ASSERT_TRUE(view->StartPrintTable(printer.get()));
    view->WaitForTableJob();
    EXPECT_EQ(printer->docName(), QStringLiteral("Eclipses"));
    QProcess process;
    // pdftotext has to be installed where the test runs. -layout keeps the columns of the page and
    // the final "-" sends the text to standard output.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const std::string printed = process.readAllStandardOutput().toStdString();
    EXPECT_NE(printed.find("Enter umbra"), std::string::npos) << printed;
    // find() returns the first occurrence of each name, which is enough to compare the order
    // because the rows of one satellite stand together.
    const size_t alpha = printed.find("Alpha"), zulu = printed.find("zulu");
    ASSERT_NE(alpha, std::string::npos);
    ASSERT_NE(zulu, std::string::npos);
    EXPECT_LT(alpha, zulu) << "the order shown";
}

} // namespace
