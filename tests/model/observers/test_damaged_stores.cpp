// A damaged store must never cost the intact ones anything: over the five
// stores (satellites, satellite groups, observers, observer groups, horizon
// masks), a file cut in half or holding a NUL byte loads as empty, is moved
// aside with an error naming both files, and the next save keeps every group
// membership that the damaged catalogue could not deliver. Putting the moved
// file back restores everything.

#include "model/core/Notifications.h"
#include "model/core/Paths.h"
#include "model/core/Xml.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"

#include "catalog_fixture.h"
#include "test_observer_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace {

using namespace observer_test;

const char* const kStationsGroup = "Stations";
const char* const kHomeGroup = "Home";
const std::vector<uint32_t> kSatellites = {1, 2, 3};
const std::vector<uint32_t> kObservers = {1, 2};

// What the program holds after loading the five stores in start-up order.
struct Program {
    SatelliteCatalog catalog;
    SatelliteGroupMap satelliteGroups;
    ObserverRegistry observers;

    void Load()
    {
        catalog.Load();
        satelliteGroups.Load(catalog);
        observers.LoadAll();
    }
    void SaveAll()
    {
        ASSERT_TRUE(catalog.Save());
        ASSERT_TRUE(satelliteGroups.Save());
        ASSERT_TRUE(observers.Database().Save());
        ASSERT_TRUE(observers.Groups().Save());
        ASSERT_TRUE(observers.Masks().Save());
    }
    std::vector<uint32_t> SatelliteGroupMembers()
    {
        const CSharedPtr<SatelliteGroup> group = satelliteGroups.LookupShared(kStationsGroup);
        return group ? group->GetNumbers() : std::vector<uint32_t>{};
    }
    std::vector<uint32_t> ObserverGroupMembers()
    {
        CSharedPtr<ObserverGroup> group;
        return observers.Groups().Lookup(kHomeGroup, group) ? group->GetIds() : std::vector<uint32_t>{};
    }
};

// Every store with content: three satellites in one group, two observers in
// one group, one of them behind a horizon mask.
void WriteIntactStores()
{
    Program program;
    program.Load(); // no files yet: the default groups
    for (const catalog_fixture::GeneratedSatellite& g : catalog_fixture::Generate(kSatellites.size()))
        ASSERT_TRUE(program.catalog.UpdateFromElements(g.record, false, true));
    const CSharedPtr<SatelliteGroup> stations = program.satelliteGroups.GetOrCreate(kStationsGroup);
    for (uint32_t number : kSatellites) {
        Satellite* satellite = nullptr;
        ASSERT_TRUE(program.catalog.Lookup(number, satellite));
        stations->AddSatellite(number, satellite);
    }
    program.observers.Masks().AddOrReplace(
        "Roof", CSharedPtr<HorizonMask>(new HorizonMask(&program.observers, {{0, 5}, {180, 10}})).Get());
    CSharedPtr<ObserverGroup> home(new ObserverGroup(program.observers));
    for (uint32_t id : kObservers) {
        Observer* observer = Observer::Create(program.observers, id, "Site " + std::to_string(id),
                                              PositionDeg(id, 40 + id, 100));
        ASSERT_NE(observer, nullptr);
        home->AddObserver(id, observer);
    }
    Observer* first = nullptr;
    ASSERT_TRUE(program.observers.Database().Lookup(1, first));
    first->SetHorizonMaskName("Roof", true);
    program.observers.Groups().Add(kHomeGroup, home.Get());
    program.SaveAll();
}

class RecordingErrors : public NotificationSink {
public:
    void Post(Notification notification) override
    {
        std::lock_guard guard(mutex_);
        if (notification.message == UWM_LOG_MESSAGE)
            posted_.push_back(std::move(notification));
    }
    std::vector<Notification> Take()
    {
        std::lock_guard guard(mutex_);
        return std::exchange(posted_, {});
    }

private:
    std::mutex mutex_;
    std::vector<Notification> posted_;
};

class DamagedStores : public RecordedDataFolders<RecordingErrors> {
protected:
    std::vector<std::filesystem::path> DamagedCopies(const std::string& name) const
    {
        static const std::regex stamp(R"(\.damaged-\d{8}T\d{6}Z(-\d+)?)");
        std::vector<std::filesystem::path> copies;
        for (const auto& entry : std::filesystem::directory_iterator(root_ / "user")) {
            const std::string file = entry.path().filename().string();
            if (file.rfind(name, 0) == 0 && std::regex_match(file.substr(name.size()), stamp))
                copies.push_back(entry.path());
        }
        return copies;
    }
};

const char* const kStores[] = {SatelliteCatalog::kFileName, SatelliteGroupMap::kFileName, ObserverDatabase::kFileName,
                               ObserverGroups::kFileName, HorizonMasks::kFileName};

TEST_F(DamagedStores, ADamagedStoreIsMovedAsideAndCostsTheOthersNothing)
{
    struct Damage {
        const char* what;
        std::string (*apply)(const std::string& whole);
    };
    const Damage damages[] = {
        {"cut in half", [](const std::string& whole) { return whole.substr(0, whole.size() / 2); }},
        {"one NUL byte", [](const std::string& whole) {
             std::string bytes = whole;
             bytes[bytes.size() / 2] = '\0';
             return bytes;
         }},
    };
    for (const char* store : kStores) {
        for (const Damage& damage : damages) {
            SCOPED_TRACE(std::string(store) + ", " + damage.what);
            std::filesystem::remove_all(root_ / "user");
            std::filesystem::create_directories(root_ / "user");
            WriteIntactStores();
            std::map<std::string, std::string> intact;
            for (const char* name : kStores)
                intact[name] = ReadFile(UserFile(name));
            const std::string damaged = damage.apply(intact[store]);
            WriteFile(UserFile(store), damaged);
            sink_->Take();

            {
                Program program;
                program.Load();
                // Moved aside whole, with one error naming both files.
                EXPECT_FALSE(std::filesystem::exists(UserFile(store)));
                const std::vector<std::filesystem::path> copies = DamagedCopies(store);
                ASSERT_EQ(copies.size(), 1u);
                EXPECT_EQ(ReadFile(copies[0]), damaged);
                const std::vector<Notification> posted = sink_->Take();
                // Without their groups the satellites join "Satellites", with
                // a warning of their own.
                const bool groupsLost = std::string(store) == SatelliteGroupMap::kFileName;
                ASSERT_EQ(posted.size(), groupsLost ? 2u : 1u);
                if (groupsLost) {
                    EXPECT_EQ(posted[1].lParam, static_cast<int64_t>(MessageSeverity::Warning));
                    const CSharedPtr<SatelliteGroup> root = program.satelliteGroups.LookupShared("Satellites");
                    ASSERT_TRUE(root);
                    EXPECT_EQ(root->GetNumbers(), kSatellites);
                }
                EXPECT_EQ(posted[0].lParam, static_cast<int64_t>(MessageSeverity::Error));
                EXPECT_NE(posted[0].text.find(UserFile(store).string()), std::string::npos) << posted[0].text;
                EXPECT_NE(posted[0].text.find(copies[0].string()), std::string::npos) << posted[0].text;

                // The other stores loaded in full.
                const bool satellitesLost = std::string(store) == SatelliteCatalog::kFileName;
                const bool observersLost = std::string(store) == ObserverDatabase::kFileName;
                EXPECT_EQ(program.catalog.GetCount(), satellitesLost ? 0u : kSatellites.size());
                EXPECT_EQ(program.observers.Database().GetCount(), observersLost ? 0u : kObservers.size());
                if (std::string(store) != SatelliteGroupMap::kFileName && !satellitesLost) {
                    EXPECT_EQ(program.SatelliteGroupMembers(), kSatellites);
                }
                if (std::string(store) != ObserverGroups::kFileName && !observersLost) {
                    EXPECT_EQ(program.ObserverGroupMembers(), kObservers);
                }
                if (observersLost) { // no new observer takes an identifier of the lost ones
                    EXPECT_EQ(program.observers.Database().FindFreeId(), 3u);
                }

                program.SaveAll();
                EXPECT_EQ(ReadFile(copies[0]), damaged) << "the save left the moved file alone";
                // Groups still name the members a damaged catalogue failed to
                // deliver; untouched stores are written back as they were.
                for (const char* name : kStores) {
                    if (name != store) {
                        EXPECT_EQ(ReadFile(UserFile(name)), intact[name]) << name;
                    }
                }
                EXPECT_TRUE(sink_->Take().empty());
            }

            // Putting the moved file back restores everything.
            WriteFile(UserFile(store), intact[store]);
            Program restored;
            restored.Load();
            EXPECT_EQ(restored.catalog.GetCount(), kSatellites.size());
            EXPECT_EQ(restored.SatelliteGroupMembers(), kSatellites);
            EXPECT_EQ(restored.observers.Database().GetCount(), kObservers.size());
            EXPECT_EQ(restored.ObserverGroupMembers(), kObservers);
            EXPECT_TRUE(restored.observers.Masks().Contains("Roof"));
            EXPECT_TRUE(sink_->Take().empty());
        }
    }
}

// A member the damaged catalogue could not deliver stays listed until the user
// removes it (or it comes back); adding it again resolves it.
TEST_F(DamagedStores, UnresolvedMembersFollowTheUsersChanges)
{
    WriteIntactStores();
    WriteFile(UserFile(SatelliteCatalog::kFileName), "<Satellites><ID1");
    WriteFile(UserFile(ObserverDatabase::kFileName), "<Observers><ID1");
    Program program;
    program.Load();
    const CSharedPtr<SatelliteGroup> stations = program.satelliteGroups.LookupShared(kStationsGroup);
    ASSERT_TRUE(stations);
    EXPECT_EQ(stations->GetCount(), 0u);
    EXPECT_EQ(stations->GetUnresolvedNumbers(), kSatellites);
    stations->RemoveSatellite(2);
    EXPECT_EQ(stations->GetUnresolvedNumbers(), (std::vector<uint32_t>{1, 3}));

    CSharedPtr<ObserverGroup> home;
    ASSERT_TRUE(program.observers.Groups().Lookup(kHomeGroup, home));
    EXPECT_EQ(home->GetUnresolvedIds(), kObservers);
    home->RemoveObserver(1);
    EXPECT_EQ(home->GetUnresolvedIds(), std::vector<uint32_t>{2});
    program.SaveAll();

    pugi::xml_document satellites;
    ASSERT_EQ(LoadXmlStore(UserFile(SatelliteGroupMap::kFileName).string(), satellites), XmlStoreState::Loaded);
    std::vector<std::string> listed;
    for (const pugi::xml_node& child : DocumentElement(satellites).find_child_by_attribute("Name", kStationsGroup).children())
        listed.push_back(child.name());
    EXPECT_EQ(listed, (std::vector<std::string>{"ID1", "ID3"}));

    pugi::xml_document observers;
    ASSERT_EQ(LoadXmlStore(UserFile(ObserverGroups::kFileName).string(), observers), XmlStoreState::Loaded);
    listed.clear();
    for (const pugi::xml_node& child : DocumentElement(observers).find_child_by_attribute("Name", kHomeGroup).children())
        listed.push_back(child.name());
    EXPECT_EQ(listed, std::vector<std::string>{"ID2"});
}

// With an intact catalogue a group member the catalogue lacks is dropped, as
// before: only a damaged catalogue keeps them.
TEST_F(DamagedStores, AnIntactCatalogueStillDropsMembersItLacks)
{
    WriteIntactStores();
    WriteFile(UserFile(SatelliteCatalog::kFileName), "<Satellites/>");
    Program program;
    program.Load();
    const CSharedPtr<SatelliteGroup> stations = program.satelliteGroups.LookupShared(kStationsGroup);
    ASSERT_TRUE(stations);
    EXPECT_EQ(stations->GetCount(), 0u);
    EXPECT_TRUE(stations->GetUnresolvedNumbers().empty());
    EXPECT_TRUE(sink_->Take().empty());
}

// The program's shipped copy is read when the user has none; a damaged one is
// reported but stays where it is: saves go to the user folder.
TEST_F(DamagedStores, ADamagedShippedCopyIsReportedAndLeftInPlace)
{
    for (const char* store : kStores) {
        SCOPED_TRACE(store);
        std::filesystem::remove_all(root_ / "user");
        std::filesystem::create_directories(root_ / "user");
        WriteFile(ShippedFile(store), "<Broken><ID1");
        sink_->Take();
        Program program;
        program.Load();
        EXPECT_EQ(ReadFile(ShippedFile(store)), "<Broken><ID1");
        const std::vector<Notification> posted = sink_->Take();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].lParam, static_cast<int64_t>(MessageSeverity::Error));
        EXPECT_NE(posted[0].text.find(ShippedFile(store).string()), std::string::npos) << posted[0].text;
        EXPECT_NE(posted[0].text.find(UserFile(store).string()), std::string::npos) << posted[0].text;
        program.SaveAll();
        EXPECT_TRUE(std::filesystem::exists(UserFile(store)));
        EXPECT_EQ(ReadFile(ShippedFile(store)), "<Broken><ID1");
        std::filesystem::remove(ShippedFile(store));
    }
}

} // namespace
