// The near-collision table: the records the worker collects from the
// instances, the cell texts, empty positions always last, the order of the
// positions and the clamps of the two settings.
#include "model/astro/TimeHelpers.h"
#include "model/objects/SatelliteCatalog.h"
#include "views/tables/NearCollisionRows.h"
#include "../../model/support/test_near_kepler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using kepler::KeplerSatellite;
using kepler::Orbit;

namespace {

NearCollisionRecord Record(uint32_t partner, const std::string& name, double time, double distance, double speed,
                           double age, int epochDay)
{
    NearCollisionRecord r;
    r.partnerKnown = !name.empty();
    r.partnerName = name;
    r.summary.otherNumber = static_cast<int32_t>(partner);
    r.summary.approach.found = true;
    r.summary.approach.timeJulianDate = time;
    r.summary.approach.missDistanceKm = distance;
    r.summary.approach.relativeSpeedKmPerSec = speed;
    r.summary.approach.combinedElementAgeDays = age;
    r.summary.approach.otherEpoch = MakeSystemTime(2026, 1, epochDay, 12, 30, 15, 700);
    return r;
}

TEST(NearCollisionCells, EveryColumnAndItsDashes)
{
    const NearCollisionRecord r = Record(25544, "ISS (ZARYA)", 2461041.75, 3.14159, 12.06, 2.449, 3);
    std::string time, epoch;
    FormatJulianDate(2461041.75, time, false, false);
    FormatSystemTime(r.summary.approach.otherEpoch, epoch, false, true, false);
    const std::vector<std::string> want = {"ISS (ZARYA)", "25544", time, "3.1", "12.1", epoch, "2.4"};
    for (int c = 0; c < kNearCollisionColumnCount; ++c)
        EXPECT_EQ(FormatNearCollisionCell(static_cast<NearCollisionColumn>(c), &r, false), want[c]) << c;
    // A partner missing from the catalogue: no name and no number.
    NearCollisionRecord unknown = r;
    unknown.partnerKnown = false;
    EXPECT_EQ(FormatNearCollisionCell(NearCollisionColumn::Satellite, &unknown, false), "---");
    EXPECT_EQ(FormatNearCollisionCell(NearCollisionColumn::CatalogNumber, &unknown, false), "---");
    EXPECT_EQ(FormatNearCollisionCell(NearCollisionColumn::Distance, &unknown, false), "3.1");
    // An empty position.
    for (int c = 0; c < kNearCollisionColumnCount; ++c)
        EXPECT_EQ(FormatNearCollisionCell(static_cast<NearCollisionColumn>(c), nullptr, false), "---") << c;
    NearCollisionRecord notFound = r;
    notFound.summary.approach.found = false;
    EXPECT_EQ(FormatNearCollisionCell(NearCollisionColumn::Time, &notFound, false), "---");
}

TEST(NearCollisionOrder, ThreeApproachesOfFiftyLeaveTheEmptyPositionsLastInBothDirections)
{
    const std::vector<NearCollisionRecord> records = {
        Record(300, "gamma", 2461041.9, 1.0, 9.0, 1.0, 3),
        Record(100, "Alpha", 2461041.6, 7.0, 3.0, 2.0, 1),
        Record(200, "beta", 2461041.7, 4.0, 14.0, 3.0, 2),
    };
    struct Case {
        NearCollisionColumn column;
        std::vector<int> ascending; // the first three positions
    } const cases[] = {
        {NearCollisionColumn::Satellite, {1, 2, 0}}, {NearCollisionColumn::CatalogNumber, {1, 2, 0}},
        {NearCollisionColumn::Time, {1, 2, 0}},      {NearCollisionColumn::Distance, {0, 2, 1}},
        {NearCollisionColumn::Velocity, {1, 0, 2}},  {NearCollisionColumn::Epoch, {1, 2, 0}},
        {NearCollisionColumn::Age, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        for (bool reversed : {false, true}) {
            const auto order = SortNearCollisionPositions(records, 50, c.column, reversed);
            ASSERT_EQ(order.size(), 50u);
            std::vector<int> want = c.ascending;
            if (reversed)
                std::reverse(want.begin(), want.end());
            EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 3), want)
                << static_cast<int>(c.column) << (reversed ? " reversed" : "");
            for (size_t k = 3; k < order.size(); ++k)
                EXPECT_EQ(order[k], static_cast<int>(k)) << "empty positions stay last, in order";
        }
    }
}

TEST(NearCollisionOrder, CompareRules)
{
    const NearCollisionRecord a = Record(1, "a", 2461041.6, 1.0, 1.0, 1.0, 1);
    const NearCollisionRecord b = Record(2, "", 2461041.7, 2.0, 2.0, 2.0, 1);
    EXPECT_EQ(CompareNearCollisions(NearCollisionColumn::Time, &a, nullptr, false), -1);
    EXPECT_EQ(CompareNearCollisions(NearCollisionColumn::Time, &a, nullptr, true), -1) << "filled first reversed too";
    EXPECT_EQ(CompareNearCollisions(NearCollisionColumn::Time, nullptr, &a, true), 1);
    EXPECT_EQ(CompareNearCollisions(NearCollisionColumn::Time, nullptr, nullptr, false), 0);
    EXPECT_EQ(CompareNearCollisions(NearCollisionColumn::Satellite, &a, &b, false), 0) << "partner unknown";
    EXPECT_EQ(CompareNearCollisions(NearCollisionColumn::Epoch, &a, &b, false), 0) << "same epoch";
    EXPECT_EQ(CompareNearCollisions(static_cast<NearCollisionColumn>(9), &a, &b, false), 0);
    NearCollisionRecord nan = a;
    nan.summary.approach.missDistanceKm = NAN;
    EXPECT_EQ(CompareNearCollisions(NearCollisionColumn::Distance, &nan, &b, false), 0) << "not comparable";
}

TEST(NearCollisionSettings, Clamps)
{
    for (const auto& [given, used] : std::vector<std::pair<int, int>>{{0, 1}, {-7, 1}, {7, 7}, {30, 30}, {90, 30}})
        EXPECT_EQ(ClampCalcIntervalDays(given), used) << given;
    for (const auto& [given, used] :
         std::vector<std::pair<int, int>>{{0, 1}, {-7, 1}, {50, 50}, {255, 255}, {300, 255}, {INT32_MAX, 255}})
        EXPECT_EQ(ClampNumberToReport(given), used) << given;
}

TEST(NearCollisionCollect, RecordsWithPartnerNamesFromTheCatalogue)
{
    SatelliteCatalog catalog;
    OrbitMeanElementsMessageNameId record;
    static_cast<OrbitMeanElementsMessage&>(record) = KeplerSatellite::ElementsOf(Orbit{});
    record.noradCatId = 200;
    record.objectName = "PARTNER";
    ASSERT_TRUE(catalog.UpdateFromElements(record, false, true));
    auto own = KeplerSatellite::Make(100, Orbit{});
    ViewObjectSnapshot snapshot;
    ViewObjectSnapshot::Entry<SatelliteInstance, Satellite> entry;
    entry.id = MakeSatelliteId(100);
    entry.instance = CSharedPtr<SatelliteInstance>(new SatelliteInstance(own.Get(), nullptr));
    entry.object = CSharedPtr<Satellite>(own.Get());
    snapshot.satellites.push_back(entry);
    ScreenedPartnerApproach known, unknown;
    known.partner = 200;
    known.approach.found = true;
    known.approach.timeJulianDate = 2461041.2;
    unknown.partner = 999;
    unknown.approach.found = true;
    unknown.approach.timeJulianDate = 2461041.1;
    entry.instance->StoreScreenedDay(2461041, own->GetMeanElements(), {unknown, known});
    const auto result = CollectNearCollisions(snapshot, &catalog);
    ASSERT_EQ(result->satellites.size(), 1u);
    const auto& s = result->satellites[0].satellite;
    EXPECT_EQ(s.catalogNumber, 100u);
    EXPECT_EQ(s.id, MakeSatelliteId(100));
    ASSERT_EQ(s.records.size(), 2u);
    EXPECT_FALSE(s.records[0].partnerKnown);
    EXPECT_TRUE(s.records[1].partnerKnown);
    EXPECT_EQ(s.records[1].partnerName, "PARTNER");
    EXPECT_EQ(result->Find(MakeSatelliteId(100)), &s);
    EXPECT_EQ(result->Find(MakeSatelliteId(5)), nullptr);
    // A removed instance leaves the published result.
    EXPECT_FALSE(result->HasRemoved());
    entry.instance->MarkDeleted();
    EXPECT_TRUE(result->HasRemoved());
    EXPECT_TRUE(std::static_pointer_cast<const NearCollisionResult>(result->WithoutRemoved())->satellites.empty());
}

} // namespace
