// Observer groups and ObsGroups.xml.

#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "model/core/Xml.h"

#include "test_observer_support.h"

#include <gtest/gtest.h>

namespace {

using namespace observer_test;

// Copies the table into a sorted map, so a test can compare every group and its members in one
// EXPECT_EQ, whatever order ForEach visits them in.
std::map<std::string, std::vector<uint32_t>> Groups(const ObserverGroups& groups)
{
    std::map<std::string, std::vector<uint32_t>> out;
    groups.ForEach([&](const std::string& name, ObserverGroup& group) { out[name] = group.GetIds(); });
    return out;
}

// Base of the tests that go through files in the user folder. Each test puts the files there
// first, because the registry reads them only when Load is called.
class ObserverGroupFile : public DataFolders {
protected:
    void LoadFixtures(ObserverRegistry& registry)
    {
        // The database has to come first: reading the groups looks each identifier up in it and
        // drops the ones it does not list. Loaded the other way round, the groups would come out
        // empty.
        registry.Database().Load();
        registry.Groups().Load();
    }
};

TEST_F(ObserverGroupFile, LoadReadsGroupsOfKnownObservers)
{
    InstallUserFixture("ObsValues.xml", ObserverDatabase::kFileName);
    InstallUserFixture("ObsGroups.xml", ObserverGroups::kFileName);
    ObserverRegistry registry;
    LoadFixtures(registry);
    const std::map<std::string, std::vector<uint32_t>> expected = {
        {"Home", {1, 2}},                   // ID99 is not in the database
        {"Lower case element", {1, 12}},    // "group" is read as a group
        {"Observers", {4194303}},           // the file's own "Observers" is used as read
    };
    EXPECT_EQ(Groups(registry.Groups()), expected);
    // Observer 1 is listed in "Home" and in "Lower case element", which makes two locks. The
    // single reference is the database's own.
    Observer* observer = nullptr;
    ASSERT_TRUE(registry.Database().Lookup(1, observer));
    EXPECT_EQ(observer->GetLockCount(), 2) << "one lock per group";
    EXPECT_EQ(observer->GetRefCount(), 1) << "groups take no references";
}

TEST_F(ObserverGroupFile, LoadSaveLoadKeepsGroupsAndFilesReadBackByteIdentically)
{
    InstallUserFixture("ObsValues.xml", ObserverDatabase::kFileName);
    InstallUserFixture("ObsGroups.xml", ObserverGroups::kFileName);
    ObserverRegistry first;
    LoadFixtures(first);
    ASSERT_TRUE(first.Groups().Save());
    // The exact text pins what a save normalises: groups in name order, the lower-case element
    // written as Group, and no trace of ID99, which was dropped on loading.
    const std::string saved = ReadFile(UserFile(ObserverGroups::kFileName));
    EXPECT_EQ(saved, "<ObserverGroups><Group Name=\"Home\"><ID1/><ID2/></Group>"
                     "<Group Name=\"Lower case element\"><ID1/><ID12/></Group>"
                     "<Group Name=\"Observers\"><ID4194303/></Group></ObserverGroups>");

    // LoadFixtures installs nothing, so this registry reads the groups as the first one saved
    // them, not the fixture.
    ObserverRegistry second;
    LoadFixtures(second);
    EXPECT_EQ(Groups(second.Groups()), Groups(first.Groups()));
    ASSERT_TRUE(second.Groups().Save());
    EXPECT_EQ(ReadFile(UserFile(ObserverGroups::kFileName)), saved);
}

TEST_F(ObserverGroupFile, DefaultGroupIsAlwaysThere)
{
    const std::string valid = ReadFile(FixturePath("ObsGroups.xml"));
    // Each pair is a label for failure messages and the file's content; nullopt stands for a file
    // that does not exist.
    const std::vector<std::pair<std::string, std::optional<std::string>>> files = {
        {"no file", std::nullopt},
        {"no group called Observers", R"(<ObserverGroups><Group Name="Only"/></ObserverGroups>)"},
        {"malformed", R"(<ObserverGroups><Group Name="Only"></ObserverGroups>)"},
        {"truncated", valid.substr(0, valid.size() / 2)},
        {"empty root", "<ObserverGroups/>"},
    };
    // The cases share one user folder, so each must overwrite or remove what the one before it
    // left.
    for (const auto& [what, text] : files) {
        if (text)
            WriteFile(UserFile(ObserverGroups::kFileName), *text);
        else
            std::filesystem::remove(UserFile(ObserverGroups::kFileName));
        // A new registry for each case, or the default group of an earlier case would satisfy the
        // lookup.
        ObserverRegistry registry;
        registry.Groups().Load();
        CSharedPtr<ObserverGroup> group;
        ASSERT_TRUE(registry.Groups().Lookup("Observers", group)) << what;
        EXPECT_EQ(group->GetCount(), 0u) << what;
    }
}

// If the second "A" replaced the first, observer 1 would lose its only lock, be marked deleted and
// end, since only the database refers to it. The single lock afterwards shows that both elements
// went into one group.
TEST_F(ObserverGroupFile, RepeatedGroupNameKeepsTheMembersOfBoth)
{
    ObserverRegistry registry;
    Observer::Create(registry, 1, "One", PositionDeg(1, 1));
    Observer::Create(registry, 2, "Two", PositionDeg(2, 2));
    WriteFile(UserFile(ObserverGroups::kFileName),
              R"(<ObserverGroups><Group Name="A"><ID1/></Group><Group Name="A"><ID2/></Group></ObserverGroups>)");
    registry.Groups().Load();
    EXPECT_EQ(Groups(registry.Groups())["A"], (std::vector<uint32_t>{1, 2}));
    Observer* one = nullptr;
    ASSERT_TRUE(registry.Database().Lookup(1, one));
    EXPECT_FALSE(one->IsDeleted());
    EXPECT_EQ(one->GetLockCount(), 1);
}

// The group does not keep a reference, only a lock. The database's reference alone does not keep
// an observer whose last lock goes, so neither observer nor found may be used once
// RemoveObserver(5) has run.
TEST(ObserverGroup, MembershipAndLocks)
{
    ObserverRegistry registry;
    Observer* observer = Observer::Create(registry, 5, "x", {});
    CSharedPtr<ObserverGroup> group(new ObserverGroup(registry));
    group->AddObserver(5, observer);
    group->AddObserver(5, observer);
    EXPECT_EQ(observer->GetLockCount(), 1) << "adding a member twice locks once";
    Observer* found = nullptr;
    EXPECT_TRUE(group->Lookup(5, found));
    EXPECT_EQ(found, observer);
    EXPECT_FALSE(group->RemoveObserver(6));
    EXPECT_TRUE(group->RemoveObserver(5));
    EXPECT_FALSE(group->Contains(5));
}

// The element name is matched without regard to case. XY2 is the only source of 2, so the letters
// before the number need not be ID. ID has no number, ID0 and ID9 match no observer, and the text
// is skipped; 3 is listed once although two elements carry it.
TEST(ObserverGroup, ReadXmlRules)
{
    ObserverRegistry registry;
    for (uint32_t id : {1u, 2u, 3u})
        Observer::Create(registry, id, "x", PositionDeg(id, 0));
    pugi::xml_document document;
    ASSERT_TRUE(LoadXmlText(R"(<GROUP Name="ignored here"><ID1/><XY2/><ID/><I3/><ID0/><ID9/>text<ID3 extra="1"/></GROUP>)",
                            document));
    CSharedPtr<ObserverGroup> group(new ObserverGroup(registry));
    ASSERT_TRUE(group->ReadXml(DocumentElement(document)));
    EXPECT_EQ(group->GetIds(), (std::vector<uint32_t>{1, 2, 3}));

    // Groups is refused although it begins with Group, and its ID1 is not taken even though
    // observer 1 exists.
    ASSERT_TRUE(LoadXmlText(R"(<Groups><ID1/></Groups>)", document));
    CSharedPtr<ObserverGroup> other(new ObserverGroup(registry));
    EXPECT_FALSE(other->ReadXml(DocumentElement(document)));
    EXPECT_EQ(other->GetCount(), 0u);
}

TEST(ObserverGroups, AddReplaceAndRemove)
{
    ObserverRegistry registry;
    Observer* observer = Observer::Create(registry, 1, "x", {});
    CSharedPtr<ObserverGroup> first(new ObserverGroup(registry)), second(new ObserverGroup(registry));
    first->AddObserver(1, observer);
    registry.Groups().Add("G", first.Get());
    // Adding under a name in use replaces the group, unlike a repeated name in the file, which
    // merges. The count of first goes from 2 back to 1, the test's own handle.
    registry.Groups().Add("G", second.Get());
    EXPECT_EQ(first->GetRefCount(), 1) << "the replaced group was released by the table";
    CSharedPtr<ObserverGroup> found;
    EXPECT_TRUE(registry.Groups().Lookup("G", found));
    EXPECT_EQ(found, second);
    EXPECT_FALSE(registry.Groups().Lookup("g", found)) << "case-sensitive names";
    EXPECT_TRUE(registry.Groups().Remove("G"));
    EXPECT_FALSE(registry.Groups().Remove("G"));
    // The table can be empty here because Load, which supplies the "Observers" group, was not
    // called.
    EXPECT_EQ(registry.Groups().GetCount(), 0u);
}

} // namespace
