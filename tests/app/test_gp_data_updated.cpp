// The reaction to new element sets: the deletion switches, the recent-launch
// group, the receivers before the views, both files saved (or an error naming
// the file) off the user-interface thread, and a burst of notifications
// handled once.

#include "app_test_support.h"
#include "catalog_fixture.h"
#include "event_pump.h"
#include "model/core/AtomicFile.h"
#include "model/core/Notifications.h"
#include "model/objects/SatelliteGroup.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

using apptest::Args;
using apptest::DrainEvents;
using apptest::FrameEvent;
using apptest::TestFolders;
using apptest::TestFrameFactory;

namespace fs = std::filesystem;

// The file's inode (0 when it does not exist): a save replaces the file.
ino_t InodeOf(const fs::path& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The UTC calendar date and EPOCH text daysAgo days before now.
SystemTime DaysAgo(int daysAgo)
{
    const std::time_t when = std::time(nullptr) - static_cast<std::time_t>(daysAgo) * 86400;
    std::tm tm{};
    gmtime_r(&when, &tm);
    return MakeSystemTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string EpochText(const SystemTime& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.000000", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

struct Population {
    int number;
    const char* name;
    int type;          // 0 unknown, 1 payload, 2 rocket body, 3 debris
    bool decayed;      // has a decay date
    int epochDaysAgo;
    bool userDefined;
    int launchDaysAgo; // 0: launched in 2000
};

// Each satellite stands for one rule.
const Population kPopulation[] = {
    {1, "SAT ONE", 3, false, 1, false, 0},       // debris by type
    {2, "SAT TWO", 2, false, 1, false, 0},       // rocket body by type
    {3, "FENGYUN 1C DEB", 0, false, 1, false, 0}, // debris by name
    {4, "CZ-4 R/B", 0, false, 1, false, 0},       // rocket body by name
    {5, "DECAYED", 1, true, 1, false, 0},         // known decayed
    {6, "OLD ELEMENTS", 1, false, 200, false, 0}, // stale
    {7, "MY OWN OLD", 1, false, 200, true, 5},    // stale but user-defined; launched 5 days ago
    {8, "FRESH PAYLOAD", 1, false, 1, false, 0},  // always kept
};

class GPDataUpdatedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(app_.InitInstance(Args({"-nosplash"})), std::nullopt);
        frame_ = factory_.last;
        DrainEvents();
        frame_->events.clear();
    }
    void TearDown() override { app_.ExitInstance(); }

    // (Re)makes the population: deleted satellites come back as new ones.
    void Populate()
    {
        const auto generated = catalog_fixture::Generate(std::size(kPopulation));
        for (size_t i = 0; i < std::size(kPopulation); ++i) {
            const Population& p = kPopulation[i];
            OrbitMeanElementsMessageNameId record = generated[i].record;
            record.noradCatId = p.number;
            record.objectName = p.name;
            record.epoch = EpochText(DaysAgo(p.epochDaysAgo));
            record.UpdateDerivedFields();
            ASSERT_TRUE(app_.Satellites().UpdateFromElements(record, false, true));
            CSharedPtr<Satellite> satellite = app_.Satellites().LookupShared(static_cast<uint32_t>(p.number));
            ASSERT_TRUE(satellite);
            satellite->SetObjectType(p.type);
            satellite->SetUserDefined(p.userDefined);
            if (p.decayed)
                satellite->SetDecayDate(2020, 5, 1);
            if (p.launchDaysAgo)
                satellite->SetLaunchDate(DaysAgo(p.launchDaysAgo));
            else
                satellite->SetLaunchDate(2000, 1, 1);
        }
    }

    std::set<int> Remaining() const
    {
        std::set<int> numbers;
        const_cast<CSkyvaneApp&>(app_).Satellites().ForEach([&](uint32_t number, Satellite* satellite) {
            if (!satellite->IsDeleted())
                numbers.insert(static_cast<int>(number));
        });
        return numbers;
    }

    TestFolders folders_{"gpdata"};
    TestFrameFactory factory_;
    CSkyvaneApp app_;
    apptest::TestFrame* frame_ = nullptr;
};

TEST_F(GPDataUpdatedTest, DeletionSwitchesDeleteWhatTheyName)
{
    struct Case {
        const char* name;
        bool debris, rocket, decayed, stale;
        std::set<int> remaining;
    } cases[] = {
        {"all off", false, false, false, false, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"debris", true, false, false, false, {2, 4, 5, 6, 7, 8}},
        {"rocket bodies", false, true, false, false, {1, 3, 5, 6, 7, 8}},
        {"known decayed", false, false, true, false, {1, 2, 3, 4, 6, 7, 8}},
        {"stale, user-defined kept", false, false, false, true, {1, 2, 3, 4, 5, 7, 8}},
        {"all on", true, true, true, true, {7, 8}},
    };
    for (const Case& c : cases) {
        Populate();
        TleUpdateSettings& settings = app_.TleUpdate();
        settings.deleteDebris = c.debris;
        settings.deleteRocketBody = c.rocket;
        settings.deleteKnownDecayed = c.decayed;
        settings.deleteDecays = c.stale;
        settings.decayLimitDays = 100;
        app_.OnGPDataUpdated(0, 0);
        EXPECT_EQ(Remaining(), c.remaining) << c.name;
    }
}

TEST_F(GPDataUpdatedTest, AllOffDeletesNothingButTellsTheReceiversInOrderThenTheViewsAndSavesBoth)
{
    Populate();
    app_.TleUpdate() = TleUpdateSettings{};
    for (const int which : {CSkyvaneApp::kSatelliteListBar, CSkyvaneApp::kSatelliteEditor,
                            CSkyvaneApp::kSatelliteInformation})
        app_.SetGPDataReceiver(static_cast<CSkyvaneApp::GPDataReceiver>(which), [this, which](WParam w, LParam l) {
            frame_->events.push_back({FrameEvent::Receiver, static_cast<uint32_t>(w), which, std::to_string(l)});
        });
    app_.OnGPDataUpdated(7, 9);
    app_.WaitForSatelliteFilesSaved();
    ASSERT_EQ(frame_->events.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(frame_->events[static_cast<size_t>(i)].kind, FrameEvent::Receiver);
        EXPECT_EQ(frame_->events[static_cast<size_t>(i)].value, i) << "editor, information, list bar";
        EXPECT_EQ(frame_->events[static_cast<size_t>(i)].message, 7u) << "parameters passed on";
        EXPECT_EQ(frame_->events[static_cast<size_t>(i)].text, "9");
    }
    EXPECT_EQ(frame_->events[3].kind, FrameEvent::ViewPost);
    EXPECT_EQ(frame_->events[3].message, UWM_GP_DATA_CHANGED);
    EXPECT_EQ(Remaining().size(), std::size(kPopulation));
    EXPECT_TRUE(std::filesystem::exists(folders_.User() / "SatGroups.xml"));
    EXPECT_TRUE(std::filesystem::exists(folders_.User() / "SatGPValues.xml"));
    SatelliteCatalog reread;
    ASSERT_TRUE(reread.LoadFrom((folders_.User() / "SatGPValues.xml").string()));
    EXPECT_EQ(reread.GetCount(), std::size(kPopulation));
    // Both files carry the stamp of satellites 1 to 8 (FNV-1a of their
    // numbers' bytes), so that a start after a save cut off between the two
    // sees it.
    const std::string stamp = "CATALOG_STAMP=\"8-6489bd86fccf7bad\"";
    for (const char* name : {"SatGPValues.xml", "SatGroups.xml"}) {
        std::string text;
        ASSERT_TRUE(ReadRegularFile((folders_.User() / name).string(), 1 << 30, text).Ok());
        EXPECT_NE(text.substr(0, 80).find(stamp), std::string::npos) << name << ": " << text.substr(0, 80);
    }
}

TEST_F(GPDataUpdatedTest, RecentLaunchesAreRebuiltUnlessTheCelestrakGroupsSetThem)
{
    struct Case {
        int source;
        bool membership;
        bool rebuild;
        bool rebuilt;
    } cases[] = {{0, true, true, false}, {0, false, true, true}, {5, true, true, true}, {2, true, true, true},
                 {5, true, false, false}};
    for (const Case& c : cases) {
        Populate();
        CSharedPtr<SatelliteGroup> group = app_.SatelliteGroups().GetOrCreate(SatelliteGroup::kRecentLaunchesName);
        for (const uint32_t number : group->GetNumbers())
            group->RemoveSatellite(number);
        Satellite* old = nullptr;
        ASSERT_TRUE(app_.Satellites().Lookup(8, old));
        group->AddSatellite(8, old); // launched in 2000: not recent
        app_.TleUpdate() = TleUpdateSettings{};
        app_.TleUpdate().source = c.source;
        app_.TleUpdate().updateGroupMembership = c.membership;
        app_.TleUpdate().deleteUpdateRecentLaunches = c.rebuild;
        app_.OnGPDataUpdated(0, 0);
        const std::vector<uint32_t> want = c.rebuilt ? std::vector<uint32_t>{7} : std::vector<uint32_t>{8};
        EXPECT_EQ(group->GetNumbers(), want) << "source " << c.source << " membership " << c.membership;
    }
}

// Regression: a Space-Track update without catalogue (SATCAT) data gives no
// launch dates, and the rebuilt group stayed empty. This year's designators
// fill it.
TEST_F(GPDataUpdatedTest, ASpaceTrackUpdateWithoutLaunchDatesFillsRecentLaunchesByDesignator)
{
    const int year = DaysAgo(0).year;
    const auto generated = catalog_fixture::Generate(3);
    const std::string designators[] = {std::to_string(year) + "-001A", std::to_string(year - 1) + "-300B",
                                       std::to_string(year) + "-042C"};
    for (int i = 0; i < 3; ++i) {
        OrbitMeanElementsMessageNameId record = generated[static_cast<size_t>(i)].record;
        record.noradCatId = 70001 + i;
        record.objectName = "LAUNCH " + std::to_string(i);
        record.objectId = designators[i];
        record.UpdateDerivedFields();
        ASSERT_TRUE(app_.Satellites().UpdateFromElements(record, false, true));
        ASSERT_EQ(app_.Satellites().LookupShared(static_cast<uint32_t>(70001 + i))->GetLaunchDate().year, 0);
    }
    CSharedPtr<SatelliteGroup> group = app_.SatelliteGroups().GetOrCreate(SatelliteGroup::kRecentLaunchesName);
    app_.TleUpdate() = TleUpdateSettings{};
    app_.TleUpdate().source = 5; // Space-Track
    app_.TleUpdate().deleteUpdateRecentLaunches = true;
    app_.OnGPDataUpdated(0, 0);
    EXPECT_EQ(group->GetNumbers(), (std::vector<uint32_t>{70001, 70003}));
}

TEST_F(GPDataUpdatedTest, AThousandNotificationsFromWorkersAreHandledOnce)
{
    Populate();
    int handled = 0;
    app_.SetGPDataReceiver(CSkyvaneApp::kSatelliteListBar, [&](WParam, LParam) { ++handled; });
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([] {
            for (int i = 0; i < 250; ++i)
                PostGPDataChanged();
        });
    for (std::thread& worker : workers)
        worker.join();
    DrainEvents();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(frame_->ViewPosts(UWM_GP_DATA_CHANGED), 1);
    // Later notifications get their own reaction.
    PostGPDataChanged();
    DrainEvents();
    EXPECT_EQ(handled, 2);
}

TEST_F(GPDataUpdatedTest, AFailedSaveIsAnErrorNamingTheFileAndWhy)
{
    Populate();
    // A folder in a file's place cannot be replaced by the save.
    std::filesystem::create_directories(folders_.User() / "SatGroups.xml" / "blocked");
    std::filesystem::create_directories(folders_.User() / "SatGPValues.xml" / "blocked");
    app_.OnGPDataUpdated(0, 0);
    app_.WaitForSatelliteFilesSaved();
    DrainEvents();
    const std::string user = folders_.User().string() + "/";
    // What failed and why, catalogue first (the order of the save).
    const std::string left = ". The file on disk was left as it was.";
    EXPECT_EQ(frame_->LogLines(),
              (std::vector<std::string>{"'" + user + "SatGPValues.xml' could not be saved: Is a directory" + left,
                                        "'" + user + "SatGroups.xml' could not be saved: Is a directory" + left}));
    for (const FrameEvent& e : frame_->events)
        if (e.kind == FrameEvent::Log) {
            EXPECT_EQ(e.value, static_cast<int64_t>(MessageSeverity::Error));
        }
}

TEST_F(GPDataUpdatedTest, AnUpdateOf30000SetsIsSavedWhileTheEventLoopKeepsTurning)
{
    const fs::path file = folders_.User() / "SatGPValues.xml";
    auto generated = catalog_fixture::Generate(30000);
    for (const auto& g : generated)
        ASSERT_TRUE(app_.Satellites().UpdateFromElements(g.record, false, true));
    app_.TleUpdate() = TleUpdateSettings{};
    app_.OnGPDataUpdated(0, 0);
    app_.WaitForSatelliteFilesSaved();
    const ino_t before = InodeOf(file);
    ASSERT_NE(before, 0u);

    // Every set a month newer, as an update brings them.
    for (auto& g : generated) {
        g.record.epoch.replace(0, 7, "2024-01");
        g.record.UpdateDerivedFields();
        ASSERT_TRUE(app_.Satellites().UpdateFromElements(g.record, false, true));
    }
    bool reacted = false;
    bool replaced = false;
    int ticksWhileSaving = 0;
    app_.SetGPDataReceiver(CSkyvaneApp::kSatelliteListBar, [&](WParam, LParam) { reacted = true; });
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        replaced = InodeOf(file) != before;
        if (reacted && !replaced)
            ++ticksWhileSaving;
    });
    timer.start();
    PostGPDataChanged();
    ASSERT_TRUE(apptest::PumpUntil([&] { return replaced; }, 60000)) << "the catalogue was never saved";
    timer.stop();
    app_.WaitForSatelliteFilesSaved();
    EXPECT_GE(ticksWhileSaving, 1) << "the timer stood still while the catalogue was written";

    SatelliteCatalog reread;
    ASSERT_TRUE(reread.LoadFrom(file.string()));
    ASSERT_EQ(reread.GetCount(), generated.size());
    for (size_t i : {size_t{0}, generated.size() / 2, generated.size() - 1}) {
        const auto& record = generated[i].record;
        CSharedPtr<Satellite> satellite = reread.LookupShared(static_cast<uint32_t>(record.noradCatId));
        ASSERT_TRUE(satellite) << record.noradCatId;
        EXPECT_EQ(satellite->GetEpochText(), record.epoch) << record.noradCatId;
    }
}

TEST_F(GPDataUpdatedTest, WithoutAMainFrameNothingHappens)
{
    TestFolders folders("gpdata-noframe");
    TestFrameFactory factory;
    factory.refuse = true;
    CSkyvaneApp app;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(app.InitInstance(Args({"-nosplash"})).has_value());
    testing::internal::GetCapturedStderr();
    app.TleUpdate().deleteDebris = true;
    app.OnGPDataUpdated(0, 0);
    EXPECT_FALSE(std::filesystem::exists(folders.User() / "SatGPValues.xml"));
    app.ExitInstance();
}

// Element sets that brought new satellites a moment before the end: the
// reaction asked for never runs, since the event loop has ended, and the
// exit writes the groups with the catalogue, so the satellites that joined
// "Satellites" are in it at the next start. Pins the fault where the exit
// wrote only the catalogue (the command server's last batch) or nothing
// (a reaction still queued), and the new satellites stayed in no group.
TEST(GPDataAtExit, ANewSatelliteWhoseReactionNeverRanIsSavedInItsGroup)
{
    const auto generated = catalog_fixture::Generate(5);
    TestFolders folders("gpdata-exit");
    TestFrameFactory factory;
    {
        CSkyvaneApp app;
        ASSERT_EQ(app.InitInstance(Args({"-nosplash"})), std::nullopt);
        DrainEvents();
        for (size_t i = 0; i < 3; ++i)
            ASSERT_TRUE(ApplyReceivedElementSet(app.Satellites(), &app.SatelliteGroups(), generated[i].record, false,
                                                true));
        app.OnGPDataUpdated(0, 0);
        app.WaitForSatelliteFilesSaved();
        // Two new ones, and the end before the event loop turns again.
        for (size_t i = 3; i < 5; ++i)
            ASSERT_TRUE(ApplyReceivedElementSet(app.Satellites(), &app.SatelliteGroups(), generated[i].record, false,
                                                true));
        app.PostGPDataChanged();
        app.ExitInstance();
    }
    const apptest::SatelliteFiles files = apptest::ReadSatelliteFiles(folders.User());
    EXPECT_EQ(files.rootMembers, (std::set<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(files.catalogStamp.empty());
    EXPECT_EQ(files.groupsStamp, files.catalogStamp) << "the two files of one save";
}

// A pair of files from two saves (a program ended between them): the start
// puts the satellites no group holds into "Satellites", as new ones, and
// writes both files again at once, so the next start finds one save.
TEST(GPDataAtStart, APairFromTwoSavesIsMendedAndWrittenAgain)
{
    const auto generated = catalog_fixture::Generate(4);
    TestFolders folders("gpdata-start");
    {
        SatelliteCatalog catalog;
        SatelliteGroupMap groups;
        groups.LoadFrom((folders.Root() / "none.xml").string(), catalog);
        for (size_t i = 0; i < 2; ++i)
            ASSERT_TRUE(ApplyReceivedElementSet(catalog, &groups, generated[i].record, false, true));
        ASSERT_TRUE(groups.SaveTo((folders.User() / SatelliteGroupMap::kFileName).string()));
        for (size_t i = 2; i < 4; ++i)
            ASSERT_TRUE(ApplyReceivedElementSet(catalog, &groups, generated[i].record, false, true));
        ASSERT_TRUE(catalog.SaveTo((folders.User() / SatelliteCatalog::kFileName).string()));
    }
    const apptest::SatelliteFiles before = apptest::ReadSatelliteFiles(folders.User());
    ASSERT_NE(before.groupsStamp, before.catalogStamp);
    ASSERT_EQ(before.rootMembers, (std::set<int>{1, 2}));
    TestFrameFactory factory;
    CSkyvaneApp app;
    ASSERT_EQ(app.InitInstance(Args({"-nosplash"})), std::nullopt);
    app.WaitForSatelliteFilesSaved();
    const CSharedPtr<SatelliteGroup> root = app.SatelliteGroups().LookupShared("Satellites");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetNumbers(), (std::vector<uint32_t>{1, 2, 3, 4}));
    const apptest::SatelliteFiles after = apptest::ReadSatelliteFiles(folders.User());
    EXPECT_EQ(after.rootMembers, (std::set<int>{1, 2, 3, 4}));
    EXPECT_EQ(after.groupsStamp, after.catalogStamp);
    EXPECT_EQ(after.catalogStamp, before.catalogStamp);
    app.ExitInstance();
}

// The start of a profile whose SatGPValues.xml has no SatGroups.xml of the
// same save beside it: a first import killed as the catalogue was renamed
// into place, the groups' file deleted, or a damaged one put aside.
// Regression: "Satellites" stayed empty at every start and nothing was said.
// The satellites join it, one line says so, both files are written at once,
// and the next start is quiet and writes nothing. A pair of one save keeps
// a satellite the user took out of every group out, and writes nothing.
TEST(GPDataAtStart, ACatalogueWithoutItsGroupsFileIsMendedAndWrittenAgain)
{
    enum class Groups { Missing, Damaged, OneSave };
    const struct {
        const char* what;
        Groups groups;
        std::set<int> root;
    } cases[] = {
        {"groups' file missing", Groups::Missing, {1, 2, 3, 4}},
        {"groups' file damaged", Groups::Damaged, {1, 2, 3, 4}},
        {"a pair of one save, satellite 4 in no group", Groups::OneSave, {1, 2, 3}},
    };
    const auto generated = catalog_fixture::Generate(4);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFolders folders("gpdata-nogroups");
        const fs::path catalogPath = folders.User() / SatelliteCatalog::kFileName;
        const fs::path groupsPath = folders.User() / SatelliteGroupMap::kFileName;
        {
            SatelliteCatalog catalog;
            SatelliteGroupMap groups;
            groups.LoadFrom((folders.Root() / "none.xml").string(), catalog);
            for (const auto& set : generated)
                ASSERT_TRUE(ApplyReceivedElementSet(catalog, &groups, set.record, false, true));
            ASSERT_TRUE(catalog.SaveTo(catalogPath.string()));
            if (c.groups == Groups::OneSave) {
                ASSERT_TRUE(groups.LookupShared("Satellites")->RemoveSatellite(4));
                ASSERT_TRUE(groups.SaveTo(groupsPath.string()));
            } else if (c.groups == Groups::Damaged) {
                std::ofstream(groupsPath) << "<SatelliteGroups><Group Name=\"Satellites\">";
            }
        }
        const auto mendLines = [](const apptest::TestFrame& frame) {
            int lines = 0;
            for (const std::string& line : frame.LogLines())
                lines += line.find("No SatGroups.xml of the same save was found beside SatGPValues.xml") !=
                         std::string::npos;
            return lines;
        };
        const bool mended = c.groups != Groups::OneSave;
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start == 0 ? "first start" : "next start");
            const ino_t catalogBefore = InodeOf(catalogPath);
            const ino_t groupsBefore = InodeOf(groupsPath);
            TestFrameFactory factory;
            CSkyvaneApp app;
            ASSERT_EQ(app.InitInstance(Args({"-nosplash"})), std::nullopt);
            app.WaitForSatelliteFilesSaved();
            DrainEvents();
            const CSharedPtr<SatelliteGroup> root = app.SatelliteGroups().LookupShared("Satellites");
            ASSERT_TRUE(root);
            const std::vector<uint32_t> numbers = root->GetNumbers();
            EXPECT_EQ(std::set<int>(numbers.begin(), numbers.end()), c.root);
            const apptest::SatelliteFiles files = apptest::ReadSatelliteFiles(folders.User());
            EXPECT_EQ(files.rootMembers, c.root);
            EXPECT_FALSE(files.catalogStamp.empty());
            EXPECT_EQ(files.groupsStamp, files.catalogStamp) << "one save";
            const bool writes = mended && start == 0;
            EXPECT_EQ(mendLines(*factory.last), writes ? 1 : 0);
            EXPECT_EQ(InodeOf(catalogPath) != catalogBefore, writes) << "the catalogue written at once";
            EXPECT_EQ(InodeOf(groupsPath) != groupsBefore, writes) << "the groups written at once";
            app.ExitInstance();
        }
        if (c.groups == Groups::Damaged) {
            int putAside = 0;
            for (const auto& entry : fs::directory_iterator(folders.User()))
                putAside += entry.path().filename().string().rfind("SatGroups.xml.damaged-", 0) == 0;
            EXPECT_EQ(putAside, 1) << "the damaged file kept for recovery";
        }
    }
}

} // namespace
