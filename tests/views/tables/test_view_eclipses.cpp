// The eclipses table: the rows the worker computes from the satellites'
// eclipse caches, the cell texts with their "---" rules, the comparisons and
// the count's clamp.
#include "model/astro/TimeHelpers.h"
#include "model/core/Numbers.h"
#include "model/instances/SatelliteInstance.h"
#include "model/search/Eclipse.h"
#include "views/tables/EclipseRows.h"
#include "../../model/support/test_near_kepler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using kepler::KeplerSatellite;
using kepler::Orbit;

namespace {

constexpr double kMinute = 1.0 / 1440.0;
constexpr double kAuKm = 149597870.7;

std::string Date(double jd)
{
    std::string text;
    EXPECT_TRUE(FormatJulianDate(jd, text, false, false));
    return text;
}

std::string Duration(double days)
{
    std::string text;
    FormatDuration(days, text);
    return text;
}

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

std::vector<std::string> Cells(const EclipseRow& row)
{
    std::vector<std::string> cells;
    for (int c = 0; c < kEclipseColumnCount; ++c)
        cells.push_back(FormatEclipseCell(static_cast<EclipseColumn>(c), row, false));
    return cells;
}

TEST(EclipseCells, EveryColumnAndItsDashes)
{
    const double t = 2461041.5;
    // 35 minutes of shadow (30 of umbra), then 65 of sunlight.
    const EclipseRow full = Row("ISS", t, t + 35 * kMinute, t + 2 * kMinute, t + 32 * kMinute, 65 * kMinute);
    EXPECT_EQ(Cells(full),
              (std::vector<std::string>{"ISS", Date(t), Date(t + 2 * kMinute), Date(t + 32 * kMinute),
                                        Date(t + 35 * kMinute), Duration(35 * kMinute), Duration(30 * kMinute),
                                        Duration(65 * kMinute), "35.00", "30.00"}));
    // Never in the umbra.
    const EclipseRow noUmbra = Row("A", t, t + 35 * kMinute, -1.0, -1.0, 65 * kMinute);
    const auto cells = Cells(noUmbra);
    EXPECT_EQ(cells[2], "---");
    EXPECT_EQ(cells[3], "---");
    EXPECT_EQ(cells[6], "---");
    EXPECT_EQ(cells[9], "---");
    EXPECT_EQ(cells[8], "35.00");
    // The last eclipse found: no successor yet.
    const EclipseRow last = Row("A", t, t + 35 * kMinute, t + 2 * kMinute, t + 32 * kMinute, -1.0);
    const auto lastCells = Cells(last);
    EXPECT_EQ(lastCells[7], "---");
    EXPECT_EQ(lastCells[8], "---");
    EXPECT_EQ(lastCells[9], "---");
    EXPECT_EQ(lastCells[6], Duration(30 * kMinute));
    // No record and no satellite.
    EclipseRow empty;
    empty.satelliteExists = true;
    empty.name = "B";
    EXPECT_EQ(Cells(empty), (std::vector<std::string>{"B", "---", "---", "---", "---", "---", "---", "---", "---",
                                                       "---"}));
    EclipseRow gone = full;
    gone.satelliteExists = false;
    EXPECT_EQ(Cells(gone)[0], "---");
}

TEST(EclipseCells, TimesAreNotRoundedToTheSecond)
{
    const double t = 2461041.5 + 10.6 / 86400.0;
    EclipseRow row = Row("A", t, t + kMinute, -1.0, -1.0, -1.0);
    std::string rounded;
    FormatJulianDate(t, rounded, true, false);
    EXPECT_EQ(FormatEclipseCell(EclipseColumn::Enter, row, false), Date(t));
    EXPECT_NE(FormatEclipseCell(EclipseColumn::Enter, row, false), rounded) << "10.6 s shows as 10, not 11";
}

TEST(EclipseCompare, KeysNamesAndDirection)
{
    const double t = 2461041.5;
    const EclipseRow a = Row("alpha", t, t + 30 * kMinute, -1.0, -1.0, 60 * kMinute);
    const EclipseRow b = Row("Beta", t + 1.0, t + 1.0 + 20 * kMinute, t + 1.0, t + 1.0 + kMinute, 70 * kMinute);
    struct Case {
        EclipseColumn column;
        int expected; // a against b
    } const cases[] = {
        {EclipseColumn::Satellite, -1},   {EclipseColumn::Enter, -1},          {EclipseColumn::Leave, -1},
        {EclipseColumn::Duration, 1},     {EclipseColumn::EnterUmbra, -1},     {EclipseColumn::LeaveUmbra, -1},
        {EclipseColumn::UmbralDuration, -1}, {EclipseColumn::InterEclipse, -1}, {EclipseColumn::Eclipsed, 1},
        {EclipseColumn::UmbralEclipsed, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareEclipseRows(c.column, a, b, false), c.expected) << static_cast<int>(c.column);
        EXPECT_EQ(CompareEclipseRows(c.column, b, a, false), -c.expected) << static_cast<int>(c.column);
        EXPECT_EQ(CompareEclipseRows(c.column, a, b, true), -c.expected) << static_cast<int>(c.column);
        EXPECT_EQ(CompareEclipseRows(c.column, a, a, false), 0);
    }
    // Names without regard to case; rows of one satellite are equal.
    EclipseRow upper = a;
    upper.name = "ALPHA";
    upper.eclipse.entry += 5.0;
    EXPECT_EQ(CompareEclipseRows(EclipseColumn::Satellite, a, upper, false), 0);
    // A row without satellite or without eclipse is equal to anything.
    EclipseRow gone = a;
    gone.satelliteExists = false;
    EXPECT_EQ(CompareEclipseRows(EclipseColumn::Enter, gone, b, false), 0);
    EclipseRow none = a;
    none.eclipse.valid = false;
    EXPECT_EQ(CompareEclipseRows(EclipseColumn::Enter, none, b, false), 0);
    EXPECT_EQ(CompareEclipseRows(static_cast<EclipseColumn>(12), a, b, false), 0);
    // A key that is not a number sorts as larger.
    EclipseRow nan = a;
    nan.eclipse.entry = NAN;
    EXPECT_EQ(CompareEclipseRows(EclipseColumn::Enter, nan, b, false), 1);
}

TEST(EclipseCount, ClampedToOneTo255)
{
    for (const auto& [given, used] : std::vector<std::pair<int, int>>{
             {0, 1}, {-3, 1}, {1, 1}, {50, 50}, {255, 255}, {256, 255}, {300, 255}, {INT32_MAX, 255}})
        EXPECT_EQ(ClampEclipseCount(given), used) << given;
}

// Satellites on circular equatorial orbits with the Sun fixed along +x:
// one eclipse per orbit behind the Earth.
struct EclipseScene : ::testing::Test {
    std::shared_ptr<SunEphemeris> sun;
    std::vector<CSharedPtr<KeplerSatellite>> satellites;
    ViewObjectSnapshot snapshot;

    void SetUp() override
    {
        const double p[3] = {kAuKm, 0.0, 0.0};
        sun = std::make_shared<SunEphemeris>(SunEphemeris::Fixed(p));
        for (uint32_t k = 0; k < 2; ++k) {
            Orbit o;
            o.semiMajorAxisKm = 7000.0 + 500.0 * k;
            auto satellite = KeplerSatellite::Make(100 + k, o);
            satellites.push_back(satellite);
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
    auto rows = ComputeEclipseRows(snapshot, kepler::kEpoch, 5, {}, sun.get(), &changed);
    EXPECT_TRUE(changed);
    ASSERT_EQ(rows->entries.size(), 10u);
    for (size_t k = 0; k < rows->entries.size(); ++k) {
        const auto& entry = rows->entries[k];
        const auto& s = snapshot.satellites[k / 5];
        EXPECT_EQ(entry.row.subIndex, static_cast<int>(k % 5));
        EXPECT_EQ(GetIdSubIndex(entry.id), k % 5);
        EXPECT_EQ(ClearIdSubIndex(entry.id), s.id);
        EclipseInformation cached;
        ASSERT_TRUE(s.instance->GetEclipse(static_cast<int>(k % 5), cached));
        EXPECT_TRUE(entry.row.eclipse.valid);
        EXPECT_EQ(entry.row.eclipse.entry, cached.entry);
        EXPECT_EQ(entry.row.eclipse.exit, cached.exit);
        EXPECT_EQ(entry.row.name, s.object->GetName());
    }
    // Raising the count adds the sub-indexes 5-7; lowering leaves 0-1.
    rows = ComputeEclipseRows(snapshot, kepler::kEpoch, 8, {}, sun.get());
    EXPECT_EQ(rows->entries.size(), 16u);
    EXPECT_EQ(rows->entries[7].row.subIndex, 7);
    EXPECT_TRUE(rows->entries[7].row.eclipse.valid);
    rows = ComputeEclipseRows(snapshot, kepler::kEpoch, 2, {}, sun.get());
    EXPECT_EQ(rows->entries.size(), 4u);
}

TEST_F(EclipseScene, PassingTheFirstExitMovesEveryRowUpOneEclipse)
{
    auto before = ComputeEclipseRows(snapshot, kepler::kEpoch, 4, {}, sun.get());
    const double firstExit = before->entries[0].row.eclipse.exit;
    auto after = ComputeEclipseRows(snapshot, firstExit + kMinute, 4, {}, sun.get());
    for (int k = 0; k < 3; ++k)
        EXPECT_DOUBLE_EQ(after->entries[k].row.eclipse.entry, before->entries[k + 1].row.eclipse.entry) << k;
}

TEST_F(EclipseScene, StopEndsBetweenSatellites)
{
    int asked = 0;
    auto rows = ComputeEclipseRows(snapshot, kepler::kEpoch, 3, [&] { return ++asked > 1; }, sun.get());
    EXPECT_EQ(rows->entries.size(), 3u) << "the first satellite only";
}

TEST_F(EclipseScene, ADeletedSatelliteHasNoRows)
{
    satellites[1]->MarkDeleted();
    auto rows = ComputeEclipseRows(snapshot, kepler::kEpoch, 3, {}, sun.get());
    EXPECT_EQ(rows->entries.size(), 3u);
}

} // namespace
