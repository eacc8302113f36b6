// The near-collision table: the records the worker collects from the
// instances, the cell texts, empty positions always last, the order of the
// positions and the clamps of the two settings; the view in a real child
// frame over a catalogue with constructed approaches among thousands of
// others.
#include "model/astro/TimeHelpers.h"
#include "model/objects/SatelliteCatalog.h"
#include "views/tables/NearCollisionRows.h"
#include "tests/app/event_pump.h"
#include "tests/app/support/workspace_fixture.h"
#include "tests/views/support/LocalTimeZone.h"
#include "ui/PrivateMessages.h"
#include "app/workspace/ChildFrame.h"
#include "app/workspace/MainClient.h"
#include "app/workspace/Workspace.h"
#include "app/workspace/WorkspaceHooks.h"
#include "model/core/Messages.h"
#include "model/core/Numbers.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/tables/TextualListCtrl.h"
#include "views/framework/tables/TextualServices.h"
#include "views/framework/ViewServices.h"
#include "views/tables/ViewNearCollisions.h"
#include "../../model/support/test_near_kepler.h"
#include "support/table_sections.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMainWindow>
#include <QPointer>
#include <QTabBar>
#include <QTemporaryDir>

#include <array>
#include <atomic>
#include <random>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using kepler::KeplerSatellite;
using kepler::Orbit;

namespace {

// Builds a filled record for the pure table tests. An empty name stands for a partner missing from
// the catalogue, since partnerKnown follows from it. The epoch is a day of January 2026 at a fixed
// time of day, so two records with the same epochDay have exactly equal epochs.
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
    // The numbers are chosen to show how one decimal is rounded: 12.06 must become 12.1, which
    // cutting off digits would not give, and 2.449 must become 2.4, which rounding first to 2.45
    // and then again would turn into 2.5.
    const NearCollisionRecord r = Record(25544, "ISS (ZARYA)", 2461041.75, 3.14159, 12.06, 2.449, 3);
    std::string time, epoch;
    FormatJulianDate(2461041.75, time, false, false);
    FormatSystemTime(r.summary.approach.otherEpoch, epoch, false, true, false);
    // The texts stand in the order of the column values, because the loop casts its index to the
    // column. A new column needs its text here too, or want[c] reads past the end.
    const std::vector<std::string> want = {"ISS (ZARYA)", "25544", time, "3.1", "12.1", epoch, "2.4"};
    for (int c = 0; c < kNearCollisionColumnCount; ++c)
        EXPECT_EQ(FormatNearCollisionCell(static_cast<NearCollisionColumn>(c), &r, false), want[c]) << c;
    // A partner missing from the catalogue: no name and no number.
    NearCollisionRecord unknown = r;
    // The name and number are still in the record; clearing the flag alone must turn both cells
    // into dashes, while the distance, which does not depend on the catalogue, stays readable.
    unknown.partnerKnown = false;
    EXPECT_EQ(FormatNearCollisionCell(NearCollisionColumn::Satellite, &unknown, false), "---");
    EXPECT_EQ(FormatNearCollisionCell(NearCollisionColumn::CatalogNumber, &unknown, false), "---");
    EXPECT_EQ(FormatNearCollisionCell(NearCollisionColumn::Distance, &unknown, false), "3.1");
    // An empty position.
    for (int c = 0; c < kNearCollisionColumnCount; ++c)
        EXPECT_EQ(FormatNearCollisionCell(static_cast<NearCollisionColumn>(c), nullptr, false), "---") << c;
    // A record that exists but holds no approach has to look like an empty position, although its
    // time field still has a value.
    NearCollisionRecord notFound = r;
    notFound.summary.approach.found = false;
    EXPECT_EQ(FormatNearCollisionCell(NearCollisionColumn::Time, &notFound, false), "---");
}

TEST(NearCollisionOrder, ThreeApproachesOfFiftyLeaveTheEmptyPositionsLastInBothDirections)
{
    // The three records are out of order in nearly every column, so an expected list such as {1,
    // 2, 0} names positions in this vector. For the time, 2461041.6 at position 1 comes first,
    // then .7 at 2, then .9 at 0.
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
            // Sorting returns indices into the records, filled up to the 50 rows of the table;
            // indices 3 to 49 have no record behind them.
            const auto order = SortNearCollisionPositions(records, 50, c.column, reversed);
            ASSERT_EQ(order.size(), 50u);
            // Reversing touches just the filled part: {1, 2, 0} becomes {0, 2, 1}, and index 3
            // still follows. Turning the whole order round would put 47 rows of dashes on top.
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
    // The empty name makes the partner of b unknown, and its epoch day equals that of a, so this
    // one record serves both the missing partner and the tie.
    const NearCollisionRecord b = Record(2, "", 2461041.7, 2.0, 2.0, 2.0, 1);
    EXPECT_EQ(CompareNearCollisions(NearCollisionColumn::Time, &a, nullptr, false), -1);
    EXPECT_EQ(CompareNearCollisions(NearCollisionColumn::Time, &a, nullptr, true), -1) << "filled first reversed too";
    // The mirror of the case above: swapping the arguments must swap the sign in the reversed
    // direction too, or the sort would get contradictory answers about the same two rows.
    EXPECT_EQ(CompareNearCollisions(NearCollisionColumn::Time, nullptr, &a, true), 1);
    EXPECT_EQ(CompareNearCollisions(NearCollisionColumn::Time, nullptr, nullptr, false), 0);
    // A partner not in the catalogue shows no name or number: last, in
    // both directions.
    for (const bool reversed : {false, true}) {
        EXPECT_EQ(CompareNearCollisions(NearCollisionColumn::Satellite, &a, &b, reversed), -1) << "partner unknown";
        EXPECT_EQ(CompareNearCollisions(NearCollisionColumn::CatalogNumber, &b, &a, reversed), 1) << "partner unknown";
    }
    // Two unknown partners tie. If each were sent behind the other, the comparison would not be a
    // valid ordering for a sort.
    EXPECT_EQ(CompareNearCollisions(NearCollisionColumn::Satellite, &b, &b, false), 0);
    EXPECT_EQ(CompareNearCollisions(NearCollisionColumn::Epoch, &a, &b, false), 0) << "same epoch";
    // The value 9 lies beyond the last column, 6; an unknown column leaves the rows tied instead
    // of ordering them by some other value.
    EXPECT_EQ(CompareNearCollisions(static_cast<NearCollisionColumn>(9), &a, &b, false), 0);
    // Every less-than or greater-than test against NaN is false, so a plain comparison would call
    // it equal to both 1.0 and 2.0 although these differ, and a sort could not rely on that. It
    // therefore needs a rule of its own, the same in both directions.
    NearCollisionRecord nan = a;
    nan.summary.approach.missDistanceKm = NAN;
    // A distance that is not a number shows none and sorts last.
    EXPECT_EQ(CompareNearCollisions(NearCollisionColumn::Distance, &nan, &b, false), 1) << "not a number";
    EXPECT_EQ(CompareNearCollisions(NearCollisionColumn::Distance, &nan, &b, true), 1) << "not a number";
    EXPECT_EQ(FormatNearCollisionCell(NearCollisionColumn::Distance, &nan, false), "---");
}

TEST(NearCollisionSettings, Clamps)
{
    // The interval is held to 1 to 30 days: zero and negative values rise to 1, and 90 falls to
    // 30. Both limits and a value between them pass or stay as given.
    for (const auto& [given, used] : std::vector<std::pair<int, int>>{{0, 1}, {-7, 1}, {7, 7}, {30, 30}, {90, 30}})
        EXPECT_EQ(ClampCalcIntervalDays(given), used) << given;
    // The number of rows is held to 1 to 255. INT32_MAX checks that the upper clamp works on the
    // full int, without first narrowing it to a smaller type.
    for (const auto& [given, used] :
         std::vector<std::pair<int, int>>{{0, 1}, {-7, 1}, {50, 50}, {255, 255}, {300, 255}, {INT32_MAX, 255}})
        EXPECT_EQ(ClampNumberToReport(given), used) << given;
}

TEST(NearCollisionCollect, RecordsWithPartnerNamesFromTheCatalogue)
{
    SatelliteCatalog catalog;
    OrbitMeanElementsMessageNameId record;
    // Assigns just the base part of the record, the orbital elements; the name belongs to the
    // derived type and is set separately below.
    static_cast<OrbitMeanElementsMessage&>(record) = KeplerSatellite::ElementsOf(Orbit{});
    record.noradCatId = 200;
    record.objectName = "PARTNER";
    ASSERT_TRUE(catalog.UpdateFromElements(record, false, true));
    // The satellite that owns the approaches is deliberately not put into the catalogue: its
    // number and id must come from the snapshot, and the catalogue is asked about the partners.
    auto own = KeplerSatellite::Make(100, Orbit{});
    ViewObjectSnapshot snapshot;
    ViewObjectSnapshot::Entry<SatelliteInstance, Satellite> entry;
    entry.id = MakeSatelliteId(100);
    entry.instance = CSharedPtr<SatelliteInstance>(new SatelliteInstance(own.Get(), nullptr));
    entry.object = CSharedPtr<Satellite>(own.Get());
    // The snapshot gets a copy of the entry, but both copies point to the same instance. That is
    // why the day stored below, and the later deletion mark, are seen through the snapshot and the
    // result.
    snapshot.satellites.push_back(entry);
    ScreenedPartnerApproach known, unknown;
    known.partner = 200;
    known.approach.found = true;
    known.approach.timeJulianDate = 2461041.2;
    unknown.partner = 999;
    unknown.approach.found = true;
    // Earlier than the known partner's approach, and both lie within the day beginning at 2461041
    // under which they are stored. The expected records follow that time order: 999 first, then
    // 200.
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
    // Find hands out the address of the element inside the result, not a copy, so the pointer is
    // good for as long as the result lives.
    EXPECT_EQ(result->Find(MakeSatelliteId(100)), &s);
    EXPECT_EQ(result->Find(MakeSatelliteId(5)), nullptr);
    // A removed instance leaves the published result.
    EXPECT_FALSE(result->HasRemoved());
    // Marking the instance is enough for a result already collected to notice, without collecting
    // again. WithoutRemoved then gives a result that lacks the satellite; it comes back as the
    // base type, hence the cast.
    entry.instance->MarkDeleted();
    EXPECT_TRUE(result->HasRemoved());
    EXPECT_TRUE(std::static_pointer_cast<const NearCollisionResult>(result->WithoutRemoved())->satellites.empty());
}

} // namespace

// ---- The view in a real child frame ------------------------------------------------------------

namespace {

using apptest::Drain;
using apptest::PumpUntil;

// Stands in for the application behind the views. It owns the catalogue and the observers the
// fixture works with, and passes frame requests on to the workspace. Calls that have no bearing on
// these tests do nothing.
class NearCollisionServices final : public ViewServices, public TextualServices {
public:
    ObserverRegistry& Observers() override { return observers; }
    SatelliteCatalog* Satellites() override { return &satellites; }
    SPICEBodyCatalog* Bodies() override { return nullptr; }
    void SetModified() override {}
    bool DisplaysLocalTime() const override { return local; }
    double GlobalOffsetDays() const override { return 0.0; }
    void ShowHelpPage(const QString&) override {}
    bool PlaceViewInFrame(ViewBase& view) override
    {
        workspace->CreateViewFrame(&view, view.IsTopLevel());
        return true;
    }
    void ToggleTopLevel(ViewBase& view) override { workspace->ToggleTopLevel(&view); }
    TextualListColors ListColors() const override { return {}; }
    void ShowObjectNssdcPage(ObjectId id) override { nssdc.push_back(id); }
    void ShowObjectInformation(ObjectId) override {}
    void ShowViewContextMenu(ViewBase&, const QPoint&) override {}
    void ShowObjectContextMenu(ViewBase&, ObjectId, const QPoint&) override {}
    void ReportWarning(const QString&) override {}

    ObserverRegistry observers;
    SatelliteCatalog satellites;
    // Null until SetUp has opened the workspace. The frame calls above dereference it without a
    // test, so a view can be placed through them only after that.
    Workspace* workspace = nullptr;
    std::vector<ObjectId> nssdc;
    // Atomic so that a test can switch the time display while another thread reads it.
    std::atomic<bool> local{false};
};

// In km^3/s^2. The mean motion in Elements and the angular rate in AddCrossingPair must use the
// same value, or the pair would not arrive at the crossing after the intended 600 s.
constexpr double kGmKm3 = 398600.8;
constexpr double kPi = 3.14159265358979323846;

// An element set whose epoch is now (to the minute), so that the view's
// window holds it.
OrbitMeanElementsMessageNameId Elements(uint32_t number, const std::string& name, double aKm, double e,
                                        double inclinationDeg, double raanDeg, double argPerigeeDeg,
                                        double meanAnomalyDeg, double epoch)
{
    OrbitMeanElementsMessageNameId m;
    m.valid = true;
    m.noradCatId = static_cast<int32_t>(number);
    m.objectName = name;
    // Kepler's third law gives radians per second, converted here to revolutions per day. A radius
    // of 7000 km gives about 0.001078 rad/s, or 14.82 revolutions a day.
    m.meanMotion = std::sqrt(kGmKm3 / (aKm * aKm * aKm)) * 86400.0 / (2.0 * kPi);
    m.eccentricity = e;
    m.inclination = inclinationDeg;
    m.raOfAscNode = raanDeg;
    m.argOfPericenter = argPerigeeDeg;
    // fmod keeps the sign of its argument, so two turns are added first; this serves angles down
    // to -720 degrees. For example, -50 becomes 670 and then 310.
    m.meanAnomaly = std::fmod(meanAnomalyDeg + 720.0, 360.0);
    m.bstar = 1e-5;
    // Julian days begin at noon, while the epoch is split at midnight, which is at .5. For
    // 2461041.75 the day is 2461041.5 and the fraction 0.25.
    m.epochJulianDay = std::floor(epoch - 0.5) + 0.5;
    m.epochDayFraction = epoch - m.epochJulianDay;
    SystemTime t;
    JulianDateToSystemTime(t, epoch);
    // The text carries whole seconds. Epochs on a full minute lose nothing by that; the small
    // shift of a lagging satellite survives in the day and fraction above.
    m.epoch = StrFormat("%04d-%02d-%02dT%02d:%02d:%02d.000000", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return m;
}

// Gives each test a workspace, a catalogue with two constructed pairs among many other objects,
// and a clock that moves only when the test moves it. Tests get their view from MakeView, which
// returns once the first result is there and the view is at rest, and compare its contents with
// the engine's own answer from Reference.
class NearCollisionViewTest : public apptest::WorkspaceWindowFixture<> {
protected:
    static constexpr uint32_t kA = 90001, kB = 90002, kC = 90003, kD = 90004;

    void SetUp() override
    {
        // Cuts the current time down to the full minute: a day has 1440 of them.
        epoch_ = std::floor(CurrentJulianDate() * 1440.0) / 1440.0;
        // A and B cross each other's orbit at the same moment, ten minutes
        // after the epoch (same radius and inclination, nodes 40 degrees
        // apart, so that both drift alike); C and D the same in polar orbits.
        AddCrossingPair(kA, "ALPHA", kB, "BRAVO", 7000.0, 53.0, 0.0, 40.0, 0.0);
        AddCrossingPair(kC, "CHARLIE", kD, "DELTA", 7600.0, 98.0, 120.0, 170.0, 0.0);
        // Three thousand in navigation and geostationary orbits, which no
        // band of the view's satellites reaches, and a few low ones.
        std::mt19937_64 rng(7);
        // The generator above has a fixed seed, so the random draws come out the same on each run,
        // while the epoch follows the current time.
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (uint32_t k = 0; k < 3000; ++k) {
            // Every hundredth object, 30 of the 3000, gets a low orbit between 6900 and 8200 km, a
            // range that includes the radii of both pairs, 7000 and 7600 km. The others alternate
            // between 26560 and 42164 km, each spread over 50 km.
            const double a = k % 100 == 0 ? 6900.0 + 1300.0 * u(rng) : (k % 2 ? 26560.0 : 42164.0) + 50.0 * u(rng);
            Add(Elements(100000 + k, "BACKGROUND", a, 0.001, 180.0 * u(rng), 360.0 * u(rng), 0.0, 360.0 * u(rng),
                         epoch_));
        }
        // The services are registered before the workspace opens, so that whatever it creates can
        // already ask for them. The pointer back to the workspace can be filled in only
        // afterwards.
        SetViewServices(&services_);
        SetTextualServices(&services_);
        OpenWorkspace(services_.observers, {1200, 800});
        services_.workspace = workspace_.get();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the workspace and its views go first, while the services are still
        // registered, so that a view closing down can still reach them.
        CloseWorkspace();
        SetTextualServices(nullptr);
        SetViewServices(nullptr);
    }
    // Two circular orbits whose planes cross; both reach the crossing 600 s
    // after the epoch, the second lagSeconds later.
    void AddCrossingPair(uint32_t first, const char* firstName, uint32_t second, const char* secondName, double aKm,
                         double inclinationDeg, double raanFirstDeg, double raanSecondDeg, double lagSeconds)
    {
        const double deg = kPi / 180.0;
        auto normal = [&](double raan) {
            const double i = inclinationDeg * deg, o = raan * deg;
            // The unit normal of the orbital plane, from inclination and ascending node.
            return std::array<double, 3>{std::sin(i) * std::sin(o), -std::sin(i) * std::cos(o), std::cos(i)};
        };
        const auto n1 = normal(raanFirstDeg), n2 = normal(raanSecondDeg);
        // The cross product of the normals points along the line both planes share, towards one of
        // the two crossings. The nodes must differ: equal planes give a zero vector and no
        // direction.
        const std::array<double, 3> d = {n1[1] * n2[2] - n1[2] * n2[1], n1[2] * n2[0] - n1[0] * n2[2],
                                         n1[0] * n2[1] - n1[1] * n2[0]};
        // The argument of latitude of the crossing in an orbit.
        auto latitudeArgument = [&](double raan, const std::array<double, 3>& n) {
            const double o = raan * deg;
            const std::array<double, 3> node = {std::cos(o), std::sin(o), 0.0};
            // The normal crossed with the node direction gives the direction in the plane 90
            // degrees ahead of the node. The angle of the crossing from the node is then an atan2
            // of two projections, for which d need not have unit length.
            const std::array<double, 3> q = {n[1] * node[2] - n[2] * node[1], n[2] * node[0] - n[0] * node[2],
                                             n[0] * node[1] - n[1] * node[0]};
            return std::atan2(d[0] * q[0] + d[1] * q[1] + d[2] * q[2], d[0] * node[0] + d[1] * node[1]);
        };
        const double rate = std::sqrt(kGmKm3 / (aKm * aKm * aKm)) / deg; // deg/s
        // For the first pair, nodes 0 and 40 degrees at inclination 53, the crossing lies about
        // 102.4 degrees past the node in the first orbit and 77.6 in the second.
        const double u1 = latitudeArgument(raanFirstDeg, n1) / deg, u2 = latitudeArgument(raanSecondDeg, n2) / deg;
        // With a circular orbit and the perigee at the node, the mean anomaly is the angle from
        // the node, so going back 600 s from the crossing is a subtraction. At 7000 km that is
        // about 37.1 degrees: the first satellite starts at 65.3, the second at 40.6.
        Add(Elements(first, firstName, aKm, 0.0, inclinationDeg, raanFirstDeg, 0.0, u1 - rate * 600.0, epoch_));
        // A lag sets the second satellite further back along its orbit. It also moves the epoch by
        // a millionth of a day, about 0.09 s, so that the set differs in epoch from one added
        // earlier without lag.
        Add(Elements(second, secondName, aKm, 0.0, inclinationDeg, raanSecondDeg, 0.0,
                     u2 - rate * (600.0 + lagSeconds), epoch_ + (lagSeconds ? 1e-6 : 0.0)));
    }
    // Also replaces the elements of a number already present. A failed assertion leaves just this
    // helper, so the caller carries on and the test is marked as failed.
    void Add(const OrbitMeanElementsMessageNameId& m) { ASSERT_TRUE(services_.satellites.UpdateFromElements(m, false, true)); }
    Satellite* Find(uint32_t number)
    {
        // Stays null, with a test failure recorded, when the number is not in the catalogue.
        Satellite* s = nullptr;
        EXPECT_TRUE(services_.satellites.Lookup(number, s));
        return s;
    }
    // A view with a fake clock (advanced by hand), one day of window and
    // two threads, with the satellites given, placed and shown.
    ViewNearCollisions* MakeView(std::vector<uint32_t> numbers, const pugi::xml_node* element = nullptr)
    {
        auto* view = new ViewNearCollisions(element);
        NearCollisionScreeningOptions options;
        // The lambda reads the fixture's clock, which is why clock_ is atomic: the test advances
        // it while the view's worker may be asking for the time.
        options.clockMs = [this] { return clock_.load(); };
        options.threads = 2;
        view->SetScreeningOptions(options);
        // With a document element the interval is the document's, and must not be overwritten
        // here.
        if (!element)
            view->SetCalcIntervalDays(1);
        for (uint32_t n : numbers) {
            // The worker reads the group under the same lock, so members are added while holding
            // it.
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
    // is shown: one, as each screens and the tests count the screenings.
    // Held, so that no later result can reuse its address.
    bool Recalculate(ViewNearCollisions* view)
    {
        const std::shared_ptr<const ViewResult> before = view->HandOver().CurrentResult();
        return apptest::PumpUntilRecalculatedOnce(*view) && view->HandOver().CurrentResult() != before;
    }
    QString Cell(ViewNearCollisions* view, int row, int column)
    {
        return view->List()->Model().data(view->List()->Model().index(row, column)).toString();
    }
    // Finds a satellite's tab by the object id kept as the tab's data, so it holds whatever the
    // tab's text or place; -1 when the satellite has no tab.
    int TabOf(ViewNearCollisions* view, uint32_t number)
    {
        for (int i = 0; i < view->Tabs()->count(); ++i)
            if (view->Tabs()->tabData(i).toUInt() == MakeSatelliteId(number))
                return i;
        return -1;
    }
    // The engine's approaches of a pair over the view's window.
    std::vector<NearCollisionInformation> Reference(uint32_t own, uint32_t other, double viewDate, int days)
    {
        NearCollisionsInfoList list;
        // Begins at the whole Julian day that holds the view's date, the same days the view
        // screens; another start would give a different list of approaches to compare with.
        const double start = std::floor(viewDate);
        FindCloseApproaches(*Find(own), *Find(other), start, start + days, list);
        return list.approaches;
    }

    double epoch_ = 0.0;
    std::atomic<uint64_t> clock_{1000000};
    NearCollisionServices services_;
};

TEST_F(NearCollisionViewTest, ListsTheConstructedApproachWithTheEnginesTimeAndDistance)
{
    ViewNearCollisions* view = MakeView({kA, kC});
    // A bare pointer into the result the view holds. It is good until the view publishes another,
    // so it has to be fetched again after a recalculation.
    const auto* result = dynamic_cast<const NearCollisionResult*>(view->HandOver().CurrentResult().get());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->screening.outcome, NearCollisionScreening::Outcome::Done);
    ASSERT_EQ(result->satellites.size(), 2u);
    for (const auto& [own, other] : {std::pair{kA, kB}, std::pair{kC, kD}}) {
        const auto want = Reference(own, other, result->julianDate, 1);
        ASSERT_FALSE(want.empty()) << own;
        const NearCollisionSatellite* s = result->Find(MakeSatelliteId(own));
        ASSERT_NE(s, nullptr);
        std::vector<NearCollisionInformation> got;
        // Satellites from the low background orbits may come near as well, so the records are
        // narrowed to the constructed partner before they are counted against the reference.
        for (const auto& r : s->records)
            if (r.summary.otherNumber == static_cast<int32_t>(other))
                got.push_back(r.summary.approach);
        ASSERT_EQ(got.size(), want.size()) << own;
        for (size_t k = 0; k < got.size(); ++k) {
            // The screen and the engine may differ slightly in their search: up to one second in
            // time and, after the change from kilometres to metres, ten metres in distance.
            EXPECT_LE(std::fabs(got[k].timeJulianDate - want[k].timeJulianDate) * 86400.0, 1.0);
            EXPECT_LE(std::fabs(got[k].missDistanceKm - want[k].missDistanceKm) * 1000.0, 10.0);
        }
    }
    // The tabs and the first tab's rows, by time: the partner, its number.
    EXPECT_EQ(view->Tabs()->count(), 2);
    EXPECT_EQ(view->Tabs()->tabText(0), QStringLiteral("ALPHA [90001]"));
    EXPECT_EQ(view->SelectedSatellite(), MakeSatelliteId(kA));
    EXPECT_EQ(view->List()->Model().rowCount(), 50);
    view->SetSortColumn(static_cast<int>(NearCollisionColumn::Time));
    EXPECT_EQ(Cell(view, 0, 0), QStringLiteral("BRAVO"));
    EXPECT_EQ(Cell(view, 0, 1), QStringLiteral("90002"));
    const auto want = Reference(kA, kB, result->julianDate, 1);
    EXPECT_EQ(Cell(view, 0, 3).toStdString(), StrFormat("%1.1f", want[0].missDistanceKm));
}

// The approaches' times and the partners' epochs in the computer's zone
// under local time, on screen and in the saved CSV.
class LocalTimeNearCollisions : public NearCollisionViewTest {};

TEST_F(LocalTimeNearCollisions, TimesAndEpochsFollowTheComputersZone)
{
    // Kathmandu is 5 hours 45 minutes ahead of UTC, so a correct shift changes the minutes as
    // well: 12:30 becomes 18:15. An offset of whole hours could not show that.
    localtime_test::KathmanduZone zone;
    ViewNearCollisions* view = MakeView({kA});
    view->SetSortColumn(static_cast<int>(NearCollisionColumn::Time));
    QTemporaryDir folder;
    const auto read = [&](bool local) {
        services_.local = local;
        localtime_test::KathmanduZone::ShowLocal(local);
        // The view is recalculated after the switch, so that cells and file are both read from a
        // result made under the new setting.
        EXPECT_TRUE(Recalculate(view));
        std::string cells;
        for (int row = 0; row < view->List()->Model().rowCount(); ++row)
            for (const NearCollisionColumn column : {NearCollisionColumn::Time, NearCollisionColumn::Epoch})
                cells += Cell(view, row, static_cast<int>(column)).toStdString() + "\n";
        const QString path = folder.filePath(local ? QStringLiteral("local.csv") : QStringLiteral("utc.csv"));
        EXPECT_TRUE(view->StartSaveTableCsv(path));
        // The file is written by a job that StartSaveTableCsv only starts; reading before it ends
        // could find a partial file.
        view->WaitForTableJob();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return std::make_pair(cells, file.readAll().toStdString());
    };
    const auto [utcCells, utcCsv] = read(false);
    const auto [localCells, localCsv] = read(true);
    int times = 0;
    // A shift of zero changes nothing and serves to count the times. Without the count, a table of
    // nothing but dashes would pass the comparisons below.
    localtime_test::ShiftTimes(utcCells, 0, &times);
    EXPECT_GE(times, 2) << "an approach's time and its partner's epoch";
    EXPECT_TRUE(localtime_test::IsKathmanduTimeOf(utcCells, localCells));
    EXPECT_TRUE(localtime_test::IsKathmanduTimeOf(utcCsv, localCsv));
}

TEST_F(NearCollisionViewTest, EmptyPositionsShowDashesAndStayLastInBothDirections)
{
    ViewNearCollisions* view = MakeView({kA});
    const auto* result = dynamic_cast<const NearCollisionResult*>(view->HandOver().CurrentResult().get());
    const int count = static_cast<int>(result->satellites[0].satellite.records.size());
    // Both kinds of row are needed: with no approaches, or with all 50 positions filled, the loop
    // below could not show that the empty ones stay last.
    ASSERT_GT(count, 0);
    ASSERT_LT(count, 50);
    for (int column = 0; column < kNearCollisionColumnCount; ++column) {
        for (int direction = 0; direction < 2; ++direction) {
            view->SetSortColumn(column); // the same column twice turns the direction
            for (int row = 0; row < 50; ++row) {
                // The time column tells a filled row from an empty one whichever column is sorted.
                const bool filled = Cell(view, row, 2) != QStringLiteral("---");
                EXPECT_EQ(filled, row < count) << "column " << column << " row " << row;
            }
        }
    }
}

// Every tab of a CSV file and of a print is that tab's own table: its rows
// as the table shows them when the tab is selected (the number to report,
// the empty positions' "---" rows last), in that order under the same sort.
TEST_F(NearCollisionViewTest, EveryTabIsSavedAndPrintedAsItsOwnTable)
{
    ViewNearCollisions* view = MakeView({kA, kC});
    ASSERT_EQ(view->Tabs()->count(), 2);
    for (const NearCollisionColumn column : {NearCollisionColumn::Time, NearCollisionColumn::Distance}) {
        view->SetSortColumn(static_cast<int>(column));
        // Choosing the column may have sorted it forwards or, if it was already chosen, turned it
        // round. A second choice is made only when the order is still forwards, so the test runs
        // in the reversed direction either way.
        if (!view->SortReverse())
            view->SetSortColumn(static_cast<int>(column));
        ASSERT_TRUE(view->SortReverse());
        std::vector<std::vector<std::string>> tabs;
        for (int tab = 0; tab < 2; ++tab) {
            view->Tabs()->setCurrentIndex(tab);
            Drain();
            tabs.push_back(tabletest::ShownCsvLines(*view));
            ASSERT_EQ(tabs.back().size(), 50u);
        }
        // If both tables were alike, writing the shown tab twice would go unnoticed.
        ASSERT_NE(tabs[0], tabs[1]);
        // Run once with each tab in front: what is saved and printed must not depend on which one
        // is selected.
        for (const int shown : {0, 1}) {
            SCOPED_TRACE("column " + std::to_string(static_cast<int>(column)) + ", tab " + std::to_string(shown));
            view->Tabs()->setCurrentIndex(shown);
            Drain();
            tabletest::ExpectSavedAndPrintedAs(*view, tabs);
        }
    }
}

TEST_F(NearCollisionViewTest, AViewWithoutSatellitesHasOneEmptyTabAndNothingToPrint)
{
    ViewNearCollisions* view = MakeView({});
    EXPECT_EQ(view->Tabs()->count(), 1);
    EXPECT_EQ(view->Tabs()->tabText(0), QString());
    EXPECT_EQ(view->SelectedSatellite(), kNoObjectId);
    EXPECT_EQ(view->List()->Model().rowCount(), 50);
    EXPECT_EQ(Cell(view, 0, 0), QStringLiteral("---"));
    EXPECT_EQ(Cell(view, 49, 6), QStringLiteral("---"));
    EXPECT_FALSE(view->Output().CanPrint());
    EXPECT_FALSE(view->Output().CanSave());
}

TEST_F(NearCollisionViewTest, TwoRecalculationsASecondApartScreenOnceAndAnAddedDayScreensAlone)
{
    ViewNearCollisions* view = MakeView({kA});
    EXPECT_EQ(view->LastScreening().daysScreened, 1);
    // One second after the first screen the view recalculates but must not screen again. The next
    // step brings the total to 2.5 s, which is enough.
    clock_ += 1000;
    ASSERT_TRUE(Recalculate(view));
    EXPECT_EQ(view->LastScreening().outcome, NearCollisionScreening::Outcome::NotDue);
    // Once the spacing has passed the view looks again by itself; nothing new.
    clock_ += 1500;
    ASSERT_TRUE(PumpUntil([&] { return view->LastScreening().outcome == NearCollisionScreening::Outcome::Done; }));
    // The window's one day was already screened and stored, so a screen that is due finds no work.
    EXPECT_EQ(view->LastScreening().daysToScreen, 0);
    // One day on: only the new day.
    clock_ += 2500;
    // The offset is in seconds, 86400 for one day. With a window of one day, the old day drops out
    // and one new day comes in.
    view->Time().AddTimeOffset(86400.0, true);
    ASSERT_TRUE(PumpUntil([&] { return view->LastScreening().daysScreened == 1; }));
    EXPECT_EQ(view->LastScreening().daysToScreen, 1);
}

TEST_F(NearCollisionViewTest, ATabChangeResortsAtOnceAndRemovingTheSelectedTabSelectsTheOneBefore)
{
    ViewNearCollisions* view = MakeView({kA, kB, kC});
    ASSERT_EQ(view->Tabs()->count(), 3);
    view->SetSortColumn(static_cast<int>(NearCollisionColumn::Time));
    EXPECT_EQ(Cell(view, 0, 0), QStringLiteral("BRAVO"));
    // Taken before the tab change. The cells are then read straight after it, without running the
    // event loop, so the new rows must come from the result already held.
    const long recalculations = view->HandOver().Worker().Recalculations();
    view->Tabs()->setCurrentIndex(TabOf(view, kC));
    EXPECT_EQ(Cell(view, 0, 0), QStringLiteral("DELTA")) << "no recalculation needed";
    EXPECT_EQ(view->HandOver().Worker().Recalculations(), recalculations);
    view->Tabs()->setCurrentIndex(TabOf(view, kB));
    EXPECT_EQ(Cell(view, 0, 0), QStringLiteral("ALPHA"));

    // The selected (middle) tab goes: the one before it is selected.
    ASSERT_TRUE(view->RemoveObject(MakeSatelliteId(kB), true));
    Drain();
    EXPECT_EQ(view->Tabs()->count(), 2);
    EXPECT_EQ(view->SelectedSatellite(), MakeSatelliteId(kA));
    // The first tab selected and removed: the next one.
    ASSERT_TRUE(view->RemoveObject(MakeSatelliteId(kA), true));
    Drain();
    EXPECT_EQ(view->SelectedSatellite(), MakeSatelliteId(kC));
    ASSERT_TRUE(view->RemoveObject(MakeSatelliteId(kC), true));
    Drain();
    EXPECT_EQ(view->Tabs()->count(), 1);
    EXPECT_EQ(view->SelectedSatellite(), kNoObjectId) << "the empty tab";
}

TEST_F(NearCollisionViewTest, ARedroppedSatelliteMovesItsTab)
{
    ViewNearCollisions* view = MakeView({kA, kB, kC});
    ASSERT_EQ(TabOf(view, kC), 2);
    EXPECT_TRUE(view->MoveObjectTab(MakeSatelliteId(kC), 0));
    EXPECT_EQ(TabOf(view, kC), 0);
    EXPECT_EQ(view->SelectedSatellite(), MakeSatelliteId(kC));
    // A move that cannot be made is refused with false: one satellite has no tab here, and index 7
    // does not exist among three tabs.
    EXPECT_FALSE(view->MoveObjectTab(MakeSatelliteId(kD), 0)) << "not in the view";
    EXPECT_FALSE(view->MoveObjectTab(MakeSatelliteId(kA), 7)) << "no such tab";
}

TEST_F(NearCollisionViewTest, DocumentsOpenWithClampedSettings)
{
    struct Case {
        const char* days;
        const char* number;
        // The fourth case has more digits than a 32-bit int can hold; it must end at the upper
        // limit, not wrap round to some other number. The last case lies inside both ranges and
        // passes unchanged.
        int wantDays, wantNumber;
    } const cases[] = {{"90", "300", 30, 255}, {"0", "0", 1, 1}, {"-4", "-9", 1, 1}, {"99999999999", "2147483647", 30, 255},
                       {"3", "12", 3, 12}};
    for (const Case& c : cases) {
        pugi::xml_document doc;
        auto element = doc.append_child("ViewNearCollisions");
        auto properties = element.append_child("Properties");
        properties.append_attribute("CALC_INTERVAL_DAYS") = c.days;
        properties.append_attribute("NUMBER_TO_REPORT") = c.number;
        ViewNearCollisions view(&element);
        EXPECT_EQ(view.CalcIntervalDays(), c.wantDays) << c.days;
        EXPECT_EQ(view.NumberToReport(), c.wantNumber) << c.number;
    }
    // Saved and read back.
    ViewNearCollisions view;
    view.SetCalcIntervalDays(12);
    view.SetNumberToReport(77);
    pugi::xml_document doc;
    view.SaveToXml(doc);
    const pugi::xml_node element = doc.first_child();
    ViewNearCollisions again(&element);
    EXPECT_EQ(again.CalcIntervalDays(), 12);
    EXPECT_EQ(again.NumberToReport(), 77);
}

TEST_F(NearCollisionViewTest, NewElementsForAPartnerChangeItsApproachAfterGpDataChanged)
{
    ViewNearCollisions* view = MakeView({kA});
    // Fetches the current result on each call, so the same lambda gives the distances before and
    // after the new elements.
    auto distances = [&] {
        std::vector<double> out;
        const auto* r = dynamic_cast<const NearCollisionResult*>(view->HandOver().CurrentResult().get());
        for (const auto& record : r->satellites[0].satellite.records)
            if (record.summary.otherNumber == static_cast<int32_t>(kB))
                out.push_back(record.summary.approach.missDistanceKm);
        return out;
    };
    const auto before = distances();
    ASSERT_FALSE(before.empty());
    // B's new element set: 0.8 s late at the crossing.
    AddCrossingPair(kA, "ALPHA", kB, "BRAVO", 7000.0, 53.0, 0.0, 40.0, 0.8);
    // Moves past the spacing between screens; otherwise the recalculation asked for by the message
    // would not be due to screen.
    clock_ += 2500;
    view->HandOver().Target()->Post(UWM_GP_DATA_CHANGED, 0, 0);
    // At about 7.5 km/s a delay of 0.8 s leaves B some 6 km behind at the crossing, so a change of
    // more than 0.5 km in the first distance shows that the new elements were used.
    ASSERT_TRUE(PumpUntil([&] {
        const auto now = distances();
        return !now.empty() && std::fabs(now.front() - before.front()) > 0.5;
    }));
    const auto* result = dynamic_cast<const NearCollisionResult*>(view->HandOver().CurrentResult().get());
    // Find reads the catalogue again, so this reference is computed from B's new elements.
    const auto want = Reference(kA, kB, result->julianDate, 1);
    const auto got = distances();
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k)
        EXPECT_LE(std::fabs(got[k] - want[k].missDistanceKm) * 1000.0, 10.0);
}

TEST_F(NearCollisionViewTest, ClosingInTheMiddleOfAScreenEndsTheWorker)
{
    // The probe holds the screen until the view is told to stop: the close
    // happens while the screen runs, and the cancel test then ends it.
    std::atomic<bool> entered{false}, sawStop{false};
    // Not made by MakeView, which waits for a first result: here the probe holds the worker before
    // there is one.
    auto* view = new ViewNearCollisions();
    NearCollisionScreeningOptions options;
    options.clockMs = [this] { return clock_.load(); };
    options.threads = 2;
    view->SetScreeningOptions(options);
    view->SetCalcIntervalDays(30);
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        view->GetSatelliteGroup().AddSatellite(kA, Find(kA));
    }
    std::atomic<int> calls{0};
    // Set before the view is placed, so that the count starts with the worker's first question.
    // The probe refers to variables of this test, so the worker must have ended before the test
    // returns.
    view->SetCancelProbe([view, &entered, &sawStop, &calls] {
        // The fourth question comes from inside the screen of the first day.
        if (++calls != 4)
            return;
        entered = true;
        // Blocks the worker's thread until the view is told to stop. Questions after the fourth
        // return at once, so the worker can then run to its end.
        view->HandOver().Worker().StopEvent().Wait();
        sawStop = true;
    });
    workspace_->CreateViewFrame(view, false, view->GetViewClassName());
    // Closing before the probe is reached would end the view outside a screen, which is not the
    // case wanted here.
    ASSERT_TRUE(PumpUntil([&] { return entered.load(); }));
    EXPECT_TRUE(PumpUntil([&] { return view->Time().BuildTitleText().contains(QStringLiteral("screening day")); }))
        << view->Time().BuildTitleText().toStdString();
    // The guarded pointer turns null when the widget is destroyed, so the wait below can watch for
    // that without touching a deleted object.
    QPointer<QWidget> frame = FrameOf(view)->FrameWidget();
    frame->close();
    EXPECT_TRUE(PumpUntil([&] { return frame.isNull(); })) << "the frame is destroyed";
    EXPECT_TRUE(sawStop.load()) << "the cancel test was reached";
}

} // namespace
