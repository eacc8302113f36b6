// The satellite catalogue and SatGPValues.xml, the satellite groups and
// SatGroups.xml: reading rules, updates, deletion rules, the recent-launches
// group, and a 30,000-satellite load -> save -> load round trip.

#include "catalog_fixture.h"
#include "kept_reports.h"
#include "satellite_test_support.h"

#include "model/core/Numbers.h"
#include "model/core/Paths.h"
#include "model/objects/ReferenceCatalogs.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Xml.h"

#include "data_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folders_.emplace("catalog");
        root_ = folders_->Root();
    }
    void TearDown() override { folders_.reset(); }
    std::string Write(const std::string& name, const std::string& text)
    {
        const fs::path path = root_ / name;
        std::ofstream(path) << text;
        return path.string();
    }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::optional<ScopedDataFolders> folders_;
    fs::path root_;
};

const char* kIssOmm = R"(VRSN="0" OMM="1998-067A,2024-01-01T12:00:00.000000,15.4982,0.0006703,51.6416,247.463,130.536,325.029,999,43000,0.0001027,0.00016717,0")";

TEST_F(CatalogTest, CatalogueElementsAreReadByTheirRules)
{
    const std::string path = Write("cat.xml", std::string(R"(<Satellites>
        <ID25544 NAME="  ISS (ZARYA) " )") + kIssOmm + R"( XSEC="3" TYPE="1" LNCH="19981120" OWNR=" ISS " SITE="TYMSC"/>
        <ID0 NAME="ZERO" )" + kIssOmm + R"(/>
        <XY25545 NAME="WRONG PREFIX" )" + kIssOmm + R"(/>
        <ID25546 NAME="NO OMM" VRSN="0"/>
        <ID25547 NAME="XSEC ONLY" )" + kIssOmm + R"( XSEC="2"/>
        <ID25548 NAME="OUT OF RANGE" )" + kIssOmm + R"( XSEC="4" TYPE="5" DECY="20200230"/>
        <ID25549 NAME="MINE" VIRTUAL="0" )" + kIssOmm + R"( OWNR="US" DECY="20200101"/>
        <ID4194303 NAME="TOO BIG" )" + kIssOmm + R"(/>
        text between elements
      </Satellites>)");
    ReferenceCatalogs references;
    SatelliteCatalog catalog(&references);
    ASSERT_TRUE(catalog.LoadFrom(path));
    EXPECT_EQ(catalog.GetCount(), 4u);

    Satellite* iss = nullptr;
    ASSERT_TRUE(catalog.Lookup(25544, iss));
    EXPECT_EQ(iss->GetName(), "ISS (ZARYA)");
    EXPECT_FALSE(iss->IsUserDefined());
    EXPECT_EQ(iss->GetRadarCrossSectionClass(), 3);
    EXPECT_EQ(iss->GetObjectType(), 1);
    EXPECT_EQ(iss->GetLaunchDate().year, 1998);
    EXPECT_EQ(iss->GetOwner(), "ISS");
    EXPECT_EQ(iss->GetMeanMotion(), 15.4982);
    EXPECT_EQ(iss->GetRefCount(), 1) << "the catalogue's reference";

    Satellite* s = nullptr;
    for (uint32_t missing : {0u, 25545u, 25546u, 4194303u})
        EXPECT_FALSE(catalog.Lookup(missing, s)) << missing;
    ASSERT_TRUE(catalog.Lookup(25547, s));
    EXPECT_EQ(s->GetRadarCrossSectionClass(), 2);
    EXPECT_EQ(s->GetObjectType(), 0) << "no TYPE reads as unknown";
    ASSERT_TRUE(catalog.Lookup(25548, s));
    EXPECT_EQ(s->GetRadarCrossSectionClass(), 0);
    EXPECT_EQ(s->GetObjectType(), 0);
    ASSERT_TRUE(catalog.Lookup(25549, s));
    EXPECT_TRUE(s->IsUserDefined()) << "the attribute's presence alone";

    // Local box score: registered, not user-defined, with an owner.
    SATCATBoxScore local;
    references.GetBoxScore(local, false);
    SATCATOwnerCounts counts;
    ASSERT_TRUE(local.Lookup("All", counts));
    EXPECT_EQ(counts, (SATCATOwnerCounts{1, 0, 0, 0}));

    // Deleting a user-defined satellite leaves the local box score alone.
    EXPECT_TRUE(catalog.Delete(25549));
    EXPECT_TRUE(catalog.Delete(25544));
    references.GetBoxScore(local, false);
    ASSERT_TRUE(local.Lookup("All", counts));
    EXPECT_EQ(counts, (SATCATOwnerCounts{0, 0, 0, 0}));
    EXPECT_FALSE(catalog.Lookup(25544, s)) << "the last reference went: the entry too";
}

TEST_F(CatalogTest, MissingFilesLeaveTheCatalogueEmptyAndTheShippedCopyIsRead)
{
    SatelliteCatalog catalog;
    EXPECT_FALSE(catalog.Load());
    EXPECT_EQ(catalog.GetCount(), 0u);
    std::ofstream(root_ / "program" / "Data" / SatelliteCatalog::kFileName)
        << "<Satellites><ID5 NAME='FIVE' " << kIssOmm << "/></Satellites>";
    EXPECT_TRUE(catalog.Load());
    EXPECT_EQ(catalog.GetCount(), 1u);
    EXPECT_TRUE(catalog.Save());
    EXPECT_TRUE(fs::exists(root_ / "user" / SatelliteCatalog::kFileName)) << "saved to the user data folder";
    const std::string text = Read((root_ / "user" / SatelliteCatalog::kFileName).string());
    // Stamped with satellite 5: FNV-1a of the bytes 05 00 00 00.
    EXPECT_EQ(text.rfind("<Satellites CATALOG_STAMP=\"1-2d401a55eec16520\"><ID5 VRSN=\"0\" NAME=\"FIVE\"", 0), 0u)
        << text;
}

OrbitMeanElementsMessageNameId Named(const std::string& set, int32_t number, const std::string& name,
                                     const std::string& epoch = "")
{
    OrbitMeanElementsMessageNameId record;
    static_cast<OrbitMeanElementsMessage&>(record) = satellite_test::ElementsOf(set);
    record.noradCatId = number;
    record.objectName = name;
    if (!epoch.empty()) {
        record.epoch = epoch;
        record.UpdateEpochJulianDate();
    }
    return record;
}

TEST_F(CatalogTest, UpdatesRespectFreezeEpochsAndNames)
{
    SatelliteCatalog catalog;
    EXPECT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 25544, ""), true, false));
    CSharedPtr<Satellite> iss = catalog.LookupShared(25544);
    ASSERT_TRUE(iss);
    EXPECT_EQ(iss->GetName(), "25544") << "a new satellite without a name is named by its number";

    EXPECT_FALSE(catalog.UpdateFromElements(Named("ISS-LIKE", 25544, "SAME EPOCH"), true, false));
    EXPECT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 25544, "", "2024-01-02T00:00:00.000000"), true, false));
    EXPECT_EQ(iss->GetName(), "25544") << "no OBJECT_NAME keeps the current name";

    iss->SetFrozen(true);
    EXPECT_FALSE(catalog.UpdateFromElements(Named("ISS-LIKE", 25544, "DOWNLOAD", "2024-01-03T00:00:00.000000"), true,
                                            true));
    EXPECT_EQ(iss->GetEpochText(), "2024-01-02T00:00:00.000000");
    EXPECT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 25544, "REMOTE", "2023-01-01T00:00:00.000000"), false,
                                           true))
        << "the remote update ignores the freeze and forces";
    EXPECT_EQ(iss->GetName(), "REMOTE");

    EXPECT_FALSE(catalog.UpdateFromElements(Named("ISS-LIKE", 0, "ZERO"), true, true));
    EXPECT_FALSE(catalog.UpdateFromElements(Named("ISS-LIKE", -1, "NONE"), true, true));
    OrbitMeanElementsMessageNameId invalid = Named("ISS-LIKE", 7, "INVALID");
    invalid.valid = false;
    EXPECT_FALSE(catalog.UpdateFromElements(invalid, true, true));
    EXPECT_EQ(catalog.GetCount(), 1u);
}

TEST_F(CatalogTest, ANewElementSetForADeletedSatelliteStillHeldByAViewMakesANewOne)
{
    SatelliteCatalog catalog;
    ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 25544, "OLD"), true, false));
    CSharedPtr<Satellite> heldByView = catalog.LookupShared(25544);
    ASSERT_TRUE(catalog.Delete(25544));
    EXPECT_TRUE(heldByView->IsDeleted());
    ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 25544, "NEW"), true, false));
    CSharedPtr<Satellite> current = catalog.LookupShared(25544);
    ASSERT_TRUE(current);
    EXPECT_NE(current.Get(), heldByView.Get());
    EXPECT_FALSE(current->IsDeleted());
    heldByView.Reset(); // the old one goes; the new entry stays
    EXPECT_EQ(catalog.LookupShared(25544).Get(), current.Get());
}

TEST_F(CatalogTest, AWorkersHoldIsNoUserAndADeletedSatelliteGoesWithIt)
{
    SatelliteCatalog catalog;
    ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 25544, "OLD"), true, false));
    CSharedPtr<Satellite> view = catalog.LookupShared(25544);
    CHeldPtr<Satellite> worker = catalog.LookupHeld(25544);
    ASSERT_TRUE(worker);
    EXPECT_EQ(worker->GetUserCount(), 2) << "the catalogue and the view";
    ASSERT_TRUE(catalog.Delete(25544));
    view.Reset();
    Satellite* entry = nullptr;
    EXPECT_TRUE(catalog.Lookup(25544, entry)) << "the worker still reads it";
    EXPECT_EQ(entry, worker.Get());
    worker.Reset();
    EXPECT_FALSE(catalog.Lookup(25544, entry)) << "gone with the hold, out of the catalogue";
}

TEST_F(CatalogTest, DeleteUnwantedFollowsItsRulesInOrder)
{
    const double now = satellite_test::kEpoch + 100.0;
    struct Case {
        const char* name;
        int type;
        bool decayed;
        double epochAgeDays; // negative: epoch in the future
        bool userDefined;
    };
    const Case cases[] = {
        {"PAYLOAD", 1, false, 1, false},         // 1
        {"PAYLOAD DEB", 1, false, 1, false},     // 2 known type: stays
        {"SOMETHING DEB", 0, false, 1, false},   // 3 unknown type, name says debris
        {"SL-4 R/B", 0, false, 1, false},        // 4 unknown type, name says rocket body
        {"FRAGMENT", 3, false, 1, false},        // 5 debris by type
        {"STAGE", 2, false, 1, false},           // 6 rocket body by type
        {"DECAYED", 1, true, 1, false},          // 7
        {"STALE", 1, false, 40, false},          // 8
        {"STALE BUT MINE", 1, false, 40, true},  // 9
        {"FUTURE EPOCH", 1, false, -40, false},  // 10
        {"PLATFORM", 4, false, 1, false},        // 11
    };
    const struct {
        bool debris, rocketBodies, decayed, stale;
        std::vector<uint32_t> deleted;
    } rules[] = {
        {false, false, false, false, {}},
        {true, false, false, false, {3, 5}},
        {false, true, false, false, {4, 6}},
        {false, false, true, false, {7}},
        {false, false, false, true, {8}},
        {true, true, true, true, {3, 4, 5, 6, 7, 8}},
    };
    for (const auto& rule : rules) {
        SatelliteCatalog catalog;
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SystemTime epoch;
            JulianDateToSystemTime(epoch, now - c.epochAgeDays);
            OrbitMeanElementsMessageNameId record =
                Named("ISS-LIKE", static_cast<int32_t>(i + 1), c.name,
                      StrFormat("%04d-%02d-%02dT%02d:%02d:%09.6f", epoch.year, epoch.month, epoch.day, epoch.hour,
                                epoch.minute, epoch.second + epoch.milliseconds / 1000.0));
            ASSERT_TRUE(catalog.UpdateFromElements(record, true, false));
            CSharedPtr<Satellite> s = catalog.LookupShared(static_cast<uint32_t>(i + 1));
            s->SetObjectType(c.type);
            if (c.decayed)
                s->SetDecayDate(2020, 1, 1);
            s->SetUserDefined(c.userDefined);
        }
        const size_t count = catalog.DeleteUnwanted(rule.debris, rule.rocketBodies, rule.decayed, rule.stale, 30.0, now);
        EXPECT_EQ(count, rule.deleted.size());
        for (uint32_t number = 1; number <= std::size(cases); ++number) {
            const bool wantDeleted = std::find(rule.deleted.begin(), rule.deleted.end(), number) != rule.deleted.end();
            Satellite* s = nullptr;
            EXPECT_EQ(!catalog.Lookup(number, s), wantDeleted)
                << cases[number - 1].name << " with debris " << rule.debris << ", rocket bodies " << rule.rocketBodies
                << ", decayed " << rule.decayed << ", stale " << rule.stale;
        }
    }
}

TEST_F(CatalogTest, DeleteStaleKeepsElementSetsWithAnEpochInTheFuture)
{
    SatelliteCatalog catalog;
    ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 1, "FUTURE", "2024-06-01T00:00:00.000000"), true, false));
    // Half a year before its epoch, and a tiny stale age.
    EXPECT_EQ(catalog.DeleteUnwanted(false, false, false, true, 0.0, satellite_test::kEpoch), 0u);
    EXPECT_EQ(catalog.GetCount(), 1u);
}

TEST_F(CatalogTest, SaveLeavesOutSatellitesDeletedWhileAViewHoldsThem)
{
    SatelliteCatalog catalog;
    ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 1, "ONE"), true, false));
    ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 2, "TWO"), true, false));
    CSharedPtr<Satellite> held = catalog.LookupShared(2);
    ASSERT_TRUE(catalog.Delete(2));
    EXPECT_EQ(catalog.GetCount(), 2u) << "the held satellite keeps its entry";
    const std::string path = (root_ / "saved.xml").string();
    ASSERT_TRUE(catalog.SaveTo(path));
    SatelliteCatalog again;
    ASSERT_TRUE(again.LoadFrom(path));
    EXPECT_EQ(again.GetCount(), 1u);
}

TEST_F(CatalogTest, DestructionMarksEverySatelliteDeletedAndKeepsHeldOnesAlive)
{
    CSharedPtr<Satellite> held;
    {
        ReferenceCatalogs references;
        SatelliteCatalog catalog(&references);
        ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 1, "ONE"), true, false));
        held = catalog.LookupShared(1);
        EXPECT_EQ(held->GetRefCount(), 2);
    }
    EXPECT_TRUE(held->IsDeleted());
    EXPECT_EQ(held->GetRefCount(), 1);
    EXPECT_EQ(held->GetOwnerName(), "") << "the reference catalogues are gone: no lookup through them";
    double r[3];
    EXPECT_TRUE(held->GetPositionVelocity(satellite_test::kEpoch, r, nullptr));
}

// --- 30,000 satellites ------------------------------------------------------------

TEST_F(CatalogTest, ThirtyThousandSatellitesSurviveLoadSaveLoad)
{
    const auto generated = catalog_fixture::Generate(30000);
    const std::string first = (root_ / "first.xml").string();
    {
        SatelliteCatalog catalog;
        for (const auto& g : generated) {
            ASSERT_TRUE(catalog.UpdateFromElements(g.record, true, false));
            catalog_fixture::ApplyCatalogData(*catalog.LookupShared(g.record.noradCatId), g);
        }
        ASSERT_TRUE(catalog.SaveTo(first));
    }
    SatelliteCatalog loaded;
    ASSERT_TRUE(loaded.LoadFrom(first));
    ASSERT_EQ(loaded.GetCount(), generated.size());
    size_t mismatches = 0;
    for (const auto& g : generated) {
        CSharedPtr<Satellite> s = loaded.LookupShared(g.record.noradCatId);
        ASSERT_TRUE(s) << g.record.noradCatId;
        const OrbitMeanElementsMessage e = s->GetElements();
        const OrbitMeanElementsMessage& w = g.record;
        // Doubles: every digit in the file, the same values back.
        const std::pair<double, double> doubles[] = {
            {e.meanMotion, w.meanMotion},       {e.eccentricity, w.eccentricity},
            {e.inclination, w.inclination},     {e.raOfAscNode, w.raOfAscNode},
            {e.argOfPericenter, w.argOfPericenter}, {e.meanAnomaly, w.meanAnomaly},
            {e.bstar, w.bstar},                 {e.meanMotionDot, w.meanMotionDot},
            {e.meanMotionDdot, w.meanMotionDdot}, {e.epochJulianDay, w.epochJulianDay},
            {e.epochDayFraction, w.epochDayFraction}};
        for (const auto& [got, want] : doubles)
            if (got != want && ++mismatches < 10)
                ADD_FAILURE() << "satellite " << g.record.noradCatId << ": want " << FormatDoubleExact(want) << ", got "
                              << FormatDoubleExact(got) << ", difference " << got - want;
        const bool same = e.objectId == w.objectId && e.epoch == w.epoch && e.elementSetNo == w.elementSetNo &&
                          e.revAtEpoch == w.revAtEpoch && e.classificationType == w.classificationType &&
                          e.ephemerisType == w.ephemerisType && s->GetName() == g.record.objectName &&
                          s->GetOwner() == g.owner && s->GetLaunchSite() == g.site && s->GetObjectType() == g.type &&
                          s->GetRadarCrossSectionClass() == g.rcsClass && s->GetLaunchDate().year == g.launchYear &&
                          s->GetLaunchDate().month == g.launchMonth && s->GetLaunchDate().day == g.launchDay &&
                          s->GetDecayDate().year == g.decayYear && s->GetDecayDate().day == g.decayDay &&
                          s->IsUserDefined() == g.userDefined;
        if (!same && ++mismatches < 10)
            ADD_FAILURE() << "satellite " << g.record.noradCatId << ": texts, integers or catalogue data differ";
    }
    EXPECT_EQ(mismatches, 0u);

    // Saving what was loaded writes the same file, and loading it again gives
    // exactly the same values.
    const std::string second = (root_ / "second.xml").string();
    ASSERT_TRUE(loaded.SaveTo(second));
    EXPECT_TRUE(Read(first) == Read(second)) << "the second save differs from the first";
    SatelliteCatalog again;
    ASSERT_TRUE(again.LoadFrom(second));
    ASSERT_EQ(again.GetCount(), generated.size());
    size_t differing = 0;
    again.ForEach([&](uint32_t number, Satellite* s) {
        Satellite* before = nullptr;
        if (!loaded.Lookup(number, before) || !s->GetElements().HasSameElements(before->GetElements()))
            ++differing;
    });
    EXPECT_EQ(differing, 0u);

    // The two-line form carries what its columns hold: formatting the lines of
    // a parsed set gives the same lines again.
    size_t tleChecked = 0, tleMismatches = 0;
    again.ForEach([&](uint32_t number, Satellite* s) {
        if (number % 7 != 0 || number > 339999)
            return;
        const std::string line1 = s->FormatTwoLineElements(1), line2 = s->FormatTwoLineElements(2);
        OrbitMeanElementsMessage parsed;
        uint32_t parsedNumber = 0;
        if (line1.empty() || line2.empty() || !ParseTwoLineElements(line1, line2, parsed, parsedNumber)) {
            if (++tleMismatches < 5)
                ADD_FAILURE() << "satellite " << number << ": lines do not parse:\n" << line1 << "\n" << line2;
            return;
        }
        ++tleChecked;
        // Columns hold 8 decimals of mean motion, 4 of angles, 7 of
        // eccentricity: the parsed values lie within half a unit of the last
        // column (and a rounding step more for ties in the binary value).
        const auto within = [](double got, double want, double halfUnit) {
            return std::fabs(got - want) <= halfUnit * (1.0 + 1e-6);
        };
        // Formatting the parsed set and parsing it again is stable.
        const std::string again1 = FormatTwoLineElementLine(1, parsed, number);
        const std::string again2 = FormatTwoLineElementLine(2, parsed, number);
        OrbitMeanElementsMessage reparsed;
        uint32_t reparsedNumber = 0;
        const bool stable = ParseTwoLineElements(again1, again2, reparsed, reparsedNumber) &&
                            FormatTwoLineElementLine(1, reparsed, number) == again1 &&
                            FormatTwoLineElementLine(2, reparsed, number) == again2 && again2 == line2;
        if (parsedNumber != number || !stable || !within(parsed.meanMotion, s->GetMeanMotion(), 0.5e-8) ||
            !within(parsed.inclination, s->GetInclination(), 0.5e-4) ||
            !within(parsed.eccentricity, s->GetEccentricity(), 0.5e-7)) {
            if (++tleMismatches < 5)
                ADD_FAILURE() << "satellite " << number << ": two-line round trip differs:\n"
                              << line1 << "\n" << line2 << "\n" << again1 << "\n" << again2 << "\nmean motion "
                              << s->GetMeanMotion() << " inclination " << s->GetInclination() << " eccentricity "
                              << s->GetEccentricity();
        }
    });
    EXPECT_GT(tleChecked, 4000u);
    EXPECT_EQ(tleMismatches, 0u);
}

// --- Groups ---------------------------------------------------------------------------

TEST_F(CatalogTest, GroupsReadTheirMembersFromTheCatalogue)
{
    SatelliteCatalog catalog;
    ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 1, "ONE"), true, false));
    ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 2, "TWO"), true, false));
    const std::string path = Write("groups.xml", R"(<SatelliteGroups>
        <Group Name="Weather"><ID1/><ID25544/><ID0/><X/><AB2/></Group>
        <group Name="Twice"><ID1/></group>
        <GROUP Name="Twice"><ID2/></GROUP>
        <Group><ID1/></Group>
        <Other Name="NotAGroup"><ID1/></Other>
      </SatelliteGroups>)");
    SatelliteGroupMap groups;
    ASSERT_TRUE(groups.LoadFrom(path, catalog));
    EXPECT_EQ(groups.GetNames(), (std::vector<std::string>{"Satellites", "Twice", "Weather"}));
    SatelliteGroup* weather = nullptr;
    ASSERT_TRUE(groups.Lookup("Weather", weather));
    EXPECT_EQ(weather->GetNumbers(), (std::vector<uint32_t>{1, 2})) << "AB2 reads as 2; unknown numbers dropped";
    SatelliteGroup* twice = nullptr;
    ASSERT_TRUE(groups.Lookup("Twice", twice));
    EXPECT_EQ(twice->GetNumbers(), std::vector<uint32_t>{2}) << "the later group of a name wins";
    SatelliteGroup* all = nullptr;
    ASSERT_TRUE(groups.Lookup("Satellites", all));
    EXPECT_EQ(all->GetCount(), 0u);

    CSharedPtr<Satellite> one = catalog.LookupShared(1);
    EXPECT_EQ(one->GetLockCount(), 1) << "one group lock (Weather)";

    const std::string saved = (root_ / "saved.xml").string();
    ASSERT_TRUE(groups.SaveTo(saved));
    // Stamped with the catalogue's satellites 1 and 2: FNV-1a of their
    // numbers' bytes 01 00 00 00 02 00 00 00.
    EXPECT_EQ(Read(saved), "<SatelliteGroups CATALOG_STAMP=\"2-c9c28939c99668c6\"><Group Name=\"Satellites\"/>"
                           "<Group Name=\"Twice\"><ID2/></Group>"
                           "<Group Name=\"Weather\"><ID1/><ID2/></Group></SatelliteGroups>");

    SatelliteGroupMap empty;
    EXPECT_FALSE(empty.Load(catalog));
    EXPECT_EQ(empty.GetNames(), std::vector<std::string>{"Satellites"});
}

// SatGPValues.xml and SatGroups.xml are two files: a program that ends
// between their saves leaves a pair from two saves. Regression: nothing said
// so at the next start. Both files carry the stamp of the satellites
// they were written with; the groups' load compares it with the catalogue's
// file, warns, and keeps the whole catalogue and the members it holds. A
// satellite of the catalogue that no group holds then joins "Satellites", as
// a new satellite does, and one line says so: the save that was cut off had
// put it in a group. Regression: the satellites new in that save stayed in
// no group, and so in no list, for good. With files of one save a satellite
// in no group stays there.
TEST_F(CatalogTest, APairOfFilesFromTwoSavesIsFoundAtLoad)
{
    const fs::path user = root_ / "user";
    fs::create_directories(user);
    const std::string catalogPath = (user / SatelliteCatalog::kFileName).string();
    const std::string groupsPath = (user / SatelliteGroupMap::kFileName).string();
    const auto load = [&](SatelliteCatalog& catalog, SatelliteGroupMap& groups, std::vector<std::string>& reports) {
        const auto kept = std::make_shared<KeptReports>();
        AttachNotificationSink(kept);
        EXPECT_TRUE(catalog.LoadFrom(catalogPath));
        EXPECT_TRUE(groups.LoadFrom(groupsPath, catalog));
        AttachNotificationSink(nullptr);
        // Log lines only: the other notifications carry no text.
        for (const std::string& text : kept->Texts())
            if (!text.empty())
                reports.push_back(text);
    };
    const std::string warning = "SatGroups.xml and SatGPValues.xml come from two different saves (the program ended "
                                "between them); the groups were read against the satellites of SatGPValues.xml, and "
                                "both files are written again now.";
    const std::string joined = "Satellites of SatGPValues.xml that no group of SatGroups.xml held, since the two files "
                               "come from different saves, joined the group 'Satellites' as new satellites do (2; the "
                               "first is 3).";
    {
        // The first save: satellites 1 and 2, a group of both.
        SatelliteCatalog catalog;
        ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 1, "ONE"), true, false));
        ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 2, "TWO"), true, false));
        SatelliteGroupMap groups;
        groups.LoadFrom((root_ / "none.xml").string(), catalog);
        groups.GetOrCreate("Both")->AddSatellite(1, catalog.LookupShared(1).Get());
        groups.GetOrCreate("Both")->AddSatellite(2, catalog.LookupShared(2).Get());
        ASSERT_TRUE(catalog.SaveTo(catalogPath));
        ASSERT_TRUE(groups.SaveTo(groupsPath));
        EXPECT_NE(Read(catalogPath).find("<Satellites CATALOG_STAMP=\"2-c9c28939c99668c6\">"), std::string::npos);
        EXPECT_NE(Read(groupsPath).find("<SatelliteGroups CATALOG_STAMP=\"2-c9c28939c99668c6\">"), std::string::npos);
    }
    const std::string firstGroups = Read(groupsPath);
    {
        // A pair from one save loads without a word.
        SatelliteCatalog catalog;
        SatelliteGroupMap groups;
        std::vector<std::string> reports;
        load(catalog, groups, reports);
        EXPECT_TRUE(reports.empty()) << reports.front();
        // The second save adds satellites 3 and 4 to the group; the
        // program ends after the catalogue is written, before the groups
        // are.
        ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 3, "THREE"), true, false));
        ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 4, "FOUR"), true, false));
        groups.GetOrCreate("Both")->AddSatellite(3, catalog.LookupShared(3).Get());
        groups.GetOrCreate("Both")->AddSatellite(4, catalog.LookupShared(4).Get());
        ASSERT_TRUE(catalog.SaveTo(catalogPath));
    }
    ASSERT_EQ(Read(groupsPath), firstGroups);
    {
        SatelliteCatalog catalog;
        SatelliteGroupMap groups;
        std::vector<std::string> reports;
        load(catalog, groups, reports);
        EXPECT_EQ(reports, (std::vector<std::string>{warning, joined}));
        EXPECT_EQ(catalog.GetCount(), 4u) << "the catalogue is kept whole";
        SatelliteGroup* both = nullptr;
        ASSERT_TRUE(groups.Lookup("Both", both));
        EXPECT_EQ(both->GetNumbers(), (std::vector<uint32_t>{1, 2}));
        SatelliteGroup* root = nullptr;
        ASSERT_TRUE(groups.Lookup("Satellites", root));
        EXPECT_EQ(root->GetNumbers(), (std::vector<uint32_t>{3, 4})) << "in a list again";
        EXPECT_EQ(catalog.LookupShared(3)->GetLockCount(), 1) << "the group's lock";
        // The next save makes the pair one again; satellite 4 leaves every
        // group, as a user may take it out.
        ASSERT_TRUE(root->RemoveSatellite(4));
        ASSERT_TRUE(groups.SaveTo(groupsPath));
        ASSERT_TRUE(catalog.SaveTo(catalogPath));
    }
    {
        SatelliteCatalog catalog;
        SatelliteGroupMap groups;
        std::vector<std::string> reports;
        load(catalog, groups, reports);
        EXPECT_TRUE(reports.empty()) << reports.front();
        SatelliteGroup* root = nullptr;
        ASSERT_TRUE(groups.Lookup("Satellites", root));
        EXPECT_EQ(root->GetNumbers(), std::vector<uint32_t>{3}) << "a pair of one save joins nothing";
    }
    // Files written before the stamp (or by hand) are read without a check.
    Write("user/" + std::string(SatelliteGroupMap::kFileName), "<SatelliteGroups><Group Name=\"G\"><ID1/></Group></SatelliteGroups>");
    {
        SatelliteCatalog catalog;
        SatelliteGroupMap groups;
        std::vector<std::string> reports;
        load(catalog, groups, reports);
        EXPECT_TRUE(reports.empty()) << reports.front();
    }
}

// The user's SatGPValues.xml beside no SatGroups.xml of the same save: a
// first save cut off between the two files, the groups' file deleted, or a
// damaged one put aside. Regression: no group held the catalogue's
// satellites, so no list showed them, for good, and nothing was said. They
// join "Satellites" as new satellites do, one line says so, and the caller
// is told to write both files; that pair then loads without a word. The
// program's shipped copies, a pair of one save (a satellite the user took
// out of every group stays out) and an empty catalogue join nothing.
TEST_F(CatalogTest, ACatalogueBesideNoGroupsFileOfItsSaveIsMended)
{
    enum class UserGroups { None, Damaged, OneSave };
    struct Case {
        const char* what;
        bool userCatalogue; // else only the program's Data copy
        std::vector<uint32_t> satellites;
        UserGroups userGroups; // OneSave: "Satellites" holds 1 and 2
        bool shippedGroups;    // Data/SatGroups.xml: "Weather" holds 2
        std::vector<uint32_t> root;
        std::string joined; // "(count; the first is n)" of the line, "" for none
    };
    const Case cases[] = {
        {"groups' file missing", true, {1, 2, 3}, UserGroups::None, false, {1, 2, 3}, "(3; the first is 1)"},
        {"groups' file damaged", true, {1, 2, 3}, UserGroups::Damaged, false, {1, 2, 3}, "(3; the first is 1)"},
        {"shipped groups read for the missing ones", true, {1, 2, 3}, UserGroups::None, true, {1, 3},
         "(2; the first is 1)"},
        {"a pair of one save", true, {1, 2, 3}, UserGroups::OneSave, true, {1, 2}, ""},
        {"an empty catalogue", true, {}, UserGroups::None, false, {}, ""},
        {"a new profile's shipped pair", false, {1, 2, 3}, UserGroups::None, true, {}, ""},
        {"a shipped catalogue alone", false, {1, 2, 3}, UserGroups::None, false, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        folders_.emplace("mend");
        const fs::path user = folders_->Root() / "user";
        const fs::path data = folders_->Root() / "program" / "Data";
        {
            SatelliteCatalog catalog;
            for (uint32_t number : c.satellites)
                ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", static_cast<int32_t>(number), "SAT"), true,
                                                       false));
            ASSERT_TRUE(catalog.SaveTo(((c.userCatalogue ? user : data) / SatelliteCatalog::kFileName).string()));
            const fs::path groupsPath = user / SatelliteGroupMap::kFileName;
            if (c.userGroups == UserGroups::OneSave) {
                SatelliteGroupMap groups;
                groups.LoadFrom((folders_->Root() / "none.xml").string(), catalog);
                for (uint32_t number : {1u, 2u})
                    groups.GetOrCreate("Satellites")->AddSatellite(number, catalog.LookupShared(number).Get());
                ASSERT_TRUE(groups.SaveTo(groupsPath.string()));
            } else if (c.userGroups == UserGroups::Damaged) {
                std::ofstream(groupsPath) << "<SatelliteGroups><Group Name=\"Satellites\"><ID1/>";
            }
        }
        if (c.shippedGroups)
            std::ofstream(data / SatelliteGroupMap::kFileName)
                << "<SatelliteGroups><Group Name=\"Weather\"><ID2/></Group></SatelliteGroups>";
        const std::string line = "No SatGroups.xml of the same save was found beside SatGPValues.xml (it is missing or "
                                 "could not be read); the satellites of SatGPValues.xml that no group held joined the "
                                 "group 'Satellites' as new satellites do " +
                                 c.joined + ", and both files are written again now.";
        const auto load = [](SatelliteCatalog& catalog, SatelliteGroupMap& groups) {
            const auto kept = std::make_shared<KeptReports>();
            AttachNotificationSink(kept);
            catalog.Load();
            groups.Load(catalog);
            AttachNotificationSink(nullptr);
            std::vector<std::string> reports;
            for (const std::string& text : kept->Texts())
                if (!text.empty())
                    reports.push_back(text);
            return reports;
        };
        const auto rootOf = [](const SatelliteGroupMap& groups) {
            const CSharedPtr<SatelliteGroup> root = groups.LookupShared("Satellites");
            return root ? root->GetNumbers() : std::vector<uint32_t>{};
        };
        SatelliteCatalog catalog;
        SatelliteGroupMap groups;
        const std::vector<std::string> reports = load(catalog, groups);
        EXPECT_EQ(rootOf(groups), c.root);
        EXPECT_EQ(groups.MendedAtLoad(), !c.joined.empty());
        if (c.joined.empty()) {
            EXPECT_TRUE(reports.empty()) << reports.front();
            continue;
        }
        if (reports.empty()) {
            ADD_FAILURE() << "nothing said";
            continue;
        }
        EXPECT_EQ(reports.back(), line);
        EXPECT_EQ(reports.size(), c.userGroups == UserGroups::Damaged ? 2u : 1u) << "the store's own line, then ours";
        if (c.shippedGroups) {
            SatelliteGroup* weather = nullptr;
            ASSERT_TRUE(groups.Lookup("Weather", weather));
            EXPECT_EQ(weather->GetNumbers(), std::vector<uint32_t>{2});
        }
        // Written at once, as the program does: the pair is one save.
        ASSERT_TRUE(catalog.Save());
        ASSERT_TRUE(groups.Save());
        SatelliteCatalog again;
        SatelliteGroupMap againGroups;
        const std::vector<std::string> quiet = load(again, againGroups);
        EXPECT_TRUE(quiet.empty()) << quiet.front();
        EXPECT_FALSE(againGroups.MendedAtLoad());
        EXPECT_EQ(rootOf(againGroups), c.root);
    }
}

// Regression: a linked SatGPValues.xml was saved as a new file in the link's
// place and the linked file kept the old satellites. Both stores are written
// where their links point; the links stay, and the next load reads the new
// content through them. A link to nothing refuses the save with the reason.
TEST_F(CatalogTest, LinkedStoresAreSavedWhereTheLinksPoint)
{
    const fs::path shared = root_ / "shared";
    fs::create_directories(shared);
    const fs::path catalogLink = root_ / "user" / SatelliteCatalog::kFileName;
    const fs::path groupsLink = root_ / "user" / SatelliteGroupMap::kFileName;
    std::ofstream(shared / "satellites.xml") << "<Satellites/>";
    std::ofstream(shared / "groups.xml") << "<SatelliteGroups/>";
    fs::create_symlink("../shared/satellites.xml", catalogLink);
    fs::create_symlink(shared / "groups.xml", groupsLink);
    {
        SatelliteCatalog catalog;
        ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 7, "SEVEN"), true, false));
        SatelliteGroupMap groups;
        groups.Load(catalog);
        groups.GetOrCreate("Linked")->AddSatellite(7, catalog.LookupShared(7).Get());
        std::string reason;
        EXPECT_TRUE(catalog.Save(&reason)) << reason;
        EXPECT_TRUE(groups.Save(&reason)) << reason;
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(catalogLink)));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(groupsLink)));
    EXPECT_NE(Read((shared / "satellites.xml").string()).find("NAME=\"SEVEN\""), std::string::npos);
    EXPECT_NE(Read((shared / "groups.xml").string()).find("<Group Name=\"Linked\"><ID7/>"), std::string::npos);
    {
        SatelliteCatalog catalog;
        ASSERT_TRUE(catalog.Load());
        EXPECT_EQ(catalog.GetCount(), 1u);
        SatelliteGroupMap groups;
        ASSERT_TRUE(groups.Load(catalog));
        SatelliteGroup* linked = nullptr;
        ASSERT_TRUE(groups.Lookup("Linked", linked));
        EXPECT_EQ(linked->GetNumbers(), std::vector<uint32_t>{7});
    }
    // The link's end is gone (an unmounted disk): nothing is written.
    fs::remove(shared / "satellites.xml");
    SatelliteCatalog catalog;
    ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 8, "EIGHT"), true, false));
    std::string reason;
    EXPECT_FALSE(catalog.Save(&reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(catalogLink)));
    EXPECT_FALSE(fs::exists(shared / "satellites.xml"));
}

// Regression: a store that could not be saved (a full disk) said only that
// it failed. The reason comes back to the caller, to be logged with the path.
TEST_F(CatalogTest, AFailedStoreSaveSaysWhy)
{
    SatelliteCatalog catalog;
    ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 7, "SEVEN"), true, false));
    std::string reason;
    EXPECT_FALSE(catalog.SaveTo((root_ / "no" / "such" / "folder.xml").string(), &reason));
    EXPECT_EQ(reason, "No such file or directory");
    fs::create_directories(root_ / "taken" / "inside");
    EXPECT_FALSE(catalog.SaveTo((root_ / "taken").string(), &reason));
    EXPECT_EQ(reason, "Is a directory");
    SatelliteGroupMap groups;
    EXPECT_FALSE(groups.SaveTo((root_ / "taken").string(), &reason));
    EXPECT_EQ(reason, "Is a directory");
}

// Regression: a name of a megabyte in an element set became the satellite's
// name whole. Names keep at most the 25 characters of the sources' name
// fields, counted in characters, never cutting one in two.
TEST_F(CatalogTest, ReceivedNamesKeepTheLengthOfTheNameFields)
{
    SatelliteCatalog catalog;
    struct Case {
        std::string name;
        std::string kept;
    };
    const Case cases[] = {
        {std::string(1 << 20, 'X'), std::string(25, 'X')},
        {"ISS (ZARYA)", "ISS (ZARYA)"},
        {std::string(25, 'A'), std::string(25, 'A')},
        {std::string(26, 'A'), std::string(25, 'A')},
        // 24 ASCII letters and then two-byte characters: the 25th is kept whole.
        {std::string(24, 'A') + "\xC3\xA9\xC3\xA9", std::string(24, 'A') + "\xC3\xA9"},
    };
    uint32_t number = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        ++number;
        ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", number, c.name), true, false));
        EXPECT_EQ(catalog.LookupShared(number)->GetName(), c.kept);
        // A renaming update too.
        OrbitMeanElementsMessageNameId later = Named("ISS-LIKE", number, c.name);
        later.epoch = "2030-01-01T00:00:00.000000";
        later.UpdateEpochJulianDate();
        ASSERT_TRUE(catalog.UpdateFromElements(later, true, false));
        EXPECT_EQ(catalog.LookupShared(number)->GetName(), c.kept);
    }
}

TEST_F(CatalogTest, AGroupKeepsItsMembersAliveAfterTheCatalogueDeletesThem)
{
    SatelliteCatalog catalog;
    ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 1, "ONE"), true, false));
    SatelliteGroupMap groups;
    CSharedPtr<SatelliteGroup> group = groups.GetOrCreate("Mine");
    Satellite* one = nullptr;
    ASSERT_TRUE(catalog.Lookup(1, one));
    group->AddSatellite(1, one);
    group->AddSatellite(1, one);
    EXPECT_EQ(one->GetLockCount(), 1) << "a second add of a member takes no second lock";
    ASSERT_TRUE(catalog.Delete(1));
    EXPECT_EQ(one->GetRefCount(), 0);
    EXPECT_TRUE(one->IsDeleted());
    EXPECT_EQ(one->GetName(), "ONE") << "still alive through the group's lock";
    EXPECT_TRUE(group->RemoveSatellite(1));
    EXPECT_FALSE(group->RemoveSatellite(1));
    Satellite* gone = nullptr;
    EXPECT_FALSE(catalog.Lookup(1, gone)) << "destroyed with the last lock";
    EXPECT_TRUE(groups.Remove("Mine"));
    EXPECT_FALSE(groups.Remove("Mine"));
}

TEST_F(CatalogTest, RecentLaunchesHoldsTheLastThirtyDaysNotTheCalendarYear)
{
    SatelliteCatalog catalog;
    // "Today" is 2026-01-10 10:00 UTC.
    SystemTime today{};
    today.year = 2026;
    today.month = 1;
    today.day = 10;
    today.hour = 10;
    const double now = SystemTimeToJulianDate(today);
    const struct {
        int year, month, day;
        bool recent;
    } launches[] = {
        {2026, 1, 10, true},   // 1 today
        {2025, 12, 11, true},  // 2 30 days ago
        {2025, 12, 10, false}, // 3 31 days ago
        {2025, 12, 31, true},  // 4 last year, 10 days ago
        {2025, 6, 1, false},   // 5 last year, long ago
        {2026, 1, 11, false},  // 6 tomorrow (a bad date)
        {0, 0, 0, false},      // 7 unknown
    };
    for (size_t i = 0; i < std::size(launches); ++i) {
        ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", static_cast<int32_t>(i + 1), "S"), true, false));
        if (launches[i].year)
            catalog.LookupShared(static_cast<uint32_t>(i + 1))->SetLaunchDate(launches[i].year, launches[i].month,
                                                                              launches[i].day);
    }
    SatelliteGroupMap groups;
    CSharedPtr<SatelliteGroup> recent = groups.GetOrCreate(SatelliteGroup::kRecentLaunchesName);
    CSharedPtr<SatelliteGroup> lowerCase = groups.GetOrCreate("Last 30 days' launches");
    Satellite* five = nullptr;
    ASSERT_TRUE(catalog.Lookup(5, five));
    recent->AddSatellite(5, five);
    lowerCase->AddSatellite(5, five);
    groups.RefreshRecentLaunches(catalog, now);
    EXPECT_EQ(recent->GetNumbers(), (std::vector<uint32_t>{1, 2, 4}));
    EXPECT_EQ(lowerCase->GetNumbers(), std::vector<uint32_t>{5}) << "only the exact name is refreshed";

    // Next day: the 30-day-old launch leaves, nothing joins.
    groups.RefreshRecentLaunches(catalog, now + 1.0);
    EXPECT_EQ(recent->GetNumbers(), (std::vector<uint32_t>{1, 4, 6}));
    // A deleted satellite leaves at the next refresh.
    ASSERT_TRUE(catalog.Delete(4));
    groups.RefreshRecentLaunches(catalog, now + 1.0);
    EXPECT_EQ(recent->GetNumbers(), (std::vector<uint32_t>{1, 6}));
}

// The UTC instant as a Julian date.
double JulianDateOf(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    SystemTime time{};
    time.year = static_cast<uint16_t>(year);
    time.month = static_cast<uint16_t>(month);
    time.day = static_cast<uint16_t>(day);
    time.hour = static_cast<uint16_t>(hour);
    time.minute = static_cast<uint16_t>(minute);
    time.second = static_cast<uint16_t>(second);
    return SystemTimeToJulianDate(time);
}

// The ISS-like two-line set with another designator (columns 10-17, as
// "YYNNNPPP"), its checksum made again.
OrbitMeanElementsMessage ElementsWithDesignator(const std::string& designator)
{
    const satellite_test::TleCase& iss = satellite_test::TleCases().at("ISS-LIKE");
    std::string line1 = iss.line1.substr(0, 68);
    line1.replace(9, 8, (designator + "        ").substr(0, 8));
    line1 += static_cast<char>('0' + ComputeTwoLineChecksum(line1));
    OrbitMeanElementsMessage elements;
    uint32_t number = 0;
    EXPECT_TRUE(ParseTwoLineElements(line1, iss.line2, elements, number)) << line1;
    return elements;
}

// Adds satellite `number` read from two lines with the designator and, when
// given, the catalogue's launch date.
void AddLaunch(SatelliteCatalog& catalog, uint32_t number, const std::string& designator, int year = 0,
               int month = 0, int day = 0)
{
    OrbitMeanElementsMessageNameId record;
    static_cast<OrbitMeanElementsMessage&>(record) = ElementsWithDesignator(designator);
    record.noradCatId = static_cast<int32_t>(number);
    record.objectName = "S" + designator;
    ASSERT_TRUE(catalog.UpdateFromElements(record, true, false)) << designator;
    if (year)
        catalog.LookupShared(number)->SetLaunchDate(year, month, day);
}

std::vector<uint32_t> RecentAt(const SatelliteCatalog& catalog, SatelliteGroupMap& groups, double now)
{
    groups.RefreshRecentLaunches(catalog, now);
    return groups.LookupShared(SatelliteGroup::kRecentLaunchesName)->GetNumbers();
}

// Regression: without catalogue (SATCAT) data no satellite has a launch date,
// and the group stayed empty for everyone who updates from element sets
// alone. The designator's launch year then decides: this UTC year's launches.
TEST_F(CatalogTest, RecentLaunchesWithoutLaunchDatesAreTheLaunchesOfTheCurrentYear)
{
    SatelliteCatalog catalog;
    // Two-digit designator years: 57-99 are 1957-1999, 00-56 are 2000-2056.
    const char* designators[] = {"26001A", "26310BC", "25300A", "98067A", "57001A", "56001A", "00001A", "27001A"};
    for (uint32_t i = 0; i < std::size(designators); ++i)
        AddLaunch(catalog, i + 1, designators[i]);
    EXPECT_EQ(catalog.LookupShared(5)->GetLaunchYear(), 1957);
    EXPECT_EQ(catalog.LookupShared(6)->GetLaunchYear(), 2056);
    SatelliteGroupMap groups;
    groups.GetOrCreate(SatelliteGroup::kRecentLaunchesName);
    const struct {
        double now;
        std::vector<uint32_t> recent;
        const char* why;
    } cases[] = {
        {JulianDateOf(2026, 7, 1, 12), {1, 2}, "this year's two, not last year's nor a later year's"},
        {JulianDateOf(2026, 1, 1), {1, 2}, "from the year's first instant"},
        {JulianDateOf(2025, 12, 31, 23, 59, 59), {3}, "the last second of the year before"},
        {JulianDateOf(1957, 10, 4, 19, 28, 34), {5}, "1957 is the first year of two digits"},
        {JulianDateOf(2056, 3, 1), {6}, "2056 the last"},
        {JulianDateOf(2000, 2, 29), {7}, "00 is 2000"},
        {JulianDateOf(2030, 1, 1), {}, "none of 2030"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecentAt(catalog, groups, c.now), c.recent) << c.why;
}

// Regression twin: one update's refresh sees satellites with catalogue
// launch dates and satellites without; each is judged by what it has.
TEST_F(CatalogTest, RecentLaunchesJudgeEachSatelliteByTheDateItHas)
{
    SatelliteCatalog catalog;
    AddLaunch(catalog, 1, "26050A", 2026, 3, 1);  // 14 days back
    AddLaunch(catalog, 2, "26001A", 2026, 1, 5);  // 69 days back: the date narrows the year
    AddLaunch(catalog, 3, "26060A");              // no date, this year
    AddLaunch(catalog, 4, "25300A");              // no date, last year
    AddLaunch(catalog, 5, "98067A", 2026, 3, 10); // the date decides, not the designator
    AddLaunch(catalog, 6, "26070A", 2026, 3, 16); // tomorrow: a bad date
    SatelliteGroupMap groups;
    groups.GetOrCreate(SatelliteGroup::kRecentLaunchesName);
    EXPECT_EQ(RecentAt(catalog, groups, JulianDateOf(2026, 3, 15, 8)), (std::vector<uint32_t>{1, 3, 5}));
}

// On 1 January every launch of the year before that has no launch date
// leaves at the next update; one with a date stays for its 30 days.
TEST_F(CatalogTest, OnTheFirstOfJanuaryLastYearsLaunchesWithoutADateLeave)
{
    SatelliteCatalog catalog;
    AddLaunch(catalog, 1, "26001A");
    AddLaunch(catalog, 2, "26350A");
    AddLaunch(catalog, 3, "26351A", 2026, 12, 20);
    AddLaunch(catalog, 4, "26010A", 2026, 1, 20);
    SatelliteGroupMap groups;
    groups.GetOrCreate(SatelliteGroup::kRecentLaunchesName);
    EXPECT_EQ(RecentAt(catalog, groups, JulianDateOf(2026, 12, 31, 23, 59, 59)), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(RecentAt(catalog, groups, JulianDateOf(2027, 1, 1)), std::vector<uint32_t>{3});
    EXPECT_EQ(RecentAt(catalog, groups, JulianDateOf(2027, 1, 20)), std::vector<uint32_t>{})
        << "31 days after its launch";
}

} // namespace

namespace {

TEST_F(CatalogTest, ASatelliteRenumberedByTwoLinesStillLeavesItsEntry)
{
    SatelliteCatalog catalog;
    ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 25544, "ISS"), true, false));
    Satellite* s = nullptr;
    ASSERT_TRUE(catalog.Lookup(25544, s));
    const satellite_test::TleCase& other = satellite_test::TleCases().at("SUN-SYNC");
    ASSERT_TRUE(s->UpdateFromTwoLineElements("SSO", other.line1, other.line2, false));
    EXPECT_EQ(s->GetId(), 40004u);
    ASSERT_TRUE(catalog.Delete(25544));
    EXPECT_EQ(catalog.GetCount(), 0u) << "no entry may point to the destroyed satellite";
}

TEST_F(CatalogTest, ASatelliteRenumberedTwiceAndHeldElsewhereLeavesOnlyItsOwnEntry)
{
    // The destructor looks only under the numbers the satellite has had: the
    // one it was entered under, after two renumberings, and never another
    // satellite's entry under its current number.
    SatelliteCatalog catalog;
    ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 25544, "ISS"), true, false));
    ASSERT_TRUE(catalog.UpdateFromElements(Named("ISS-LIKE", 40004, "OTHER"), true, false));
    CSharedPtr<Satellite> held = catalog.LookupShared(25544); // a view keeps it
    const satellite_test::TleCase& sso = satellite_test::TleCases().at("SUN-SYNC");
    const satellite_test::TleCase& molniya = satellite_test::TleCases().at("MOLNIYA-LIKE");
    ASSERT_TRUE(held->UpdateFromTwoLineElements("MOLNIYA", molniya.line1, molniya.line2, false));
    ASSERT_TRUE(held->UpdateFromTwoLineElements("SSO", sso.line1, sso.line2, false));
    EXPECT_EQ(held->GetId(), 40004u) << "now the number of the other satellite";
    ASSERT_TRUE(catalog.Delete(25544));
    EXPECT_EQ(catalog.GetCount(), 2u) << "the deleted satellite's entry stays while the view holds it";
    held.Reset();
    EXPECT_EQ(catalog.GetCount(), 1u);
    CSharedPtr<Satellite> other = catalog.LookupShared(40004);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->GetName(), "OTHER");
}

TEST_F(CatalogTest, DuplicateAndUnreadableEntriesLeaveTheGoodOnes)
{
    // Every copy that cannot stay is destroyed during the load (the fault:
    // each destruction scanned the whole catalogue). What stays is one live
    // satellite per good number, and deleting them all empties the map.
    SatelliteCatalog source;
    for (int32_t number = 1; number <= 50; ++number)
        ASSERT_TRUE(source.UpdateFromElements(Named("ISS-LIKE", number, "GOOD " + std::to_string(number)), true,
                                              false));
    pugi::xml_document document;
    source.WriteXml(document);
    pugi::xml_node root = document.first_child();
    std::vector<pugi::xml_node> entries(root.children().begin(), root.children().end());
    for (const pugi::xml_node& entry : entries) {
        root.append_copy(entry);                     // a duplicate
        pugi::xml_node broken = root.append_copy(entry); // a duplicate that does not read
        broken.attribute("MEAN_MOTION").set_value("x");
        broken.attribute("EPOCH").set_value("x");
    }
    for (int number = 51; number <= 100; ++number) {
        pugi::xml_node broken = root.append_child(("ID" + std::to_string(number)).c_str());
        broken.append_attribute("NAME").set_value("BROKEN");
    }
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("skyvane_duplicates_" + std::to_string(::getpid()) + ".xml"))
                                 .string();
    ASSERT_TRUE(document.save_file(path.c_str()));
    SatelliteCatalog catalog;
    catalog.LoadFrom(path);
    std::filesystem::remove(path);
    EXPECT_EQ(catalog.GetCount(), 50u);
    for (uint32_t number = 1; number <= 50; ++number) {
        CSharedPtr<Satellite> s = catalog.LookupShared(number);
        ASSERT_TRUE(s) << number;
        EXPECT_EQ(s->GetName(), "GOOD " + std::to_string(number));
        EXPECT_TRUE(s->HasValidElements());
    }
    for (uint32_t number = 1; number <= 50; ++number)
        ASSERT_TRUE(catalog.Delete(number));
    EXPECT_EQ(catalog.GetCount(), 0u);
}

} // namespace
