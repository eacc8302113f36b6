// The horizon-mask collection: HrznMasks.xml, documents, and lookups by name.

#include "model/observers/HorizonMaskCollection.h"
#include "model/core/Messages.h"
#include "model/observers/ObserverRegistry.h"
#include "model/core/Xml.h"

#include "test_observer_support.h"

#include <gtest/gtest.h>

namespace {

using namespace observer_test;

// A failed lookup is recorded as a non-fatal failure and yields an empty list, so the calling test
// goes on to its own comparison instead of dereferencing a null mask.
HorizonMaskEntryList EntriesOf(const HorizonMasks& masks, const std::string& name)
{
    CSharedPtr<HorizonMask> mask;
    EXPECT_TRUE(masks.Lookup(name, mask)) << name;
    return mask ? mask->GetEntries() : HorizonMaskEntryList{};
}

class HorizonMaskFile : public DataFolders {};

TEST_F(HorizonMaskFile, LoadSkipsBadMasksAndLaterNamesReplaceEarlierOnes)
{
    InstallUserFixture("HrznMasks.xml", HorizonMasks::kFileName);
    ObserverRegistry registry;
    registry.Masks().Load();
    // The expected names are in byte order, where capitals come before small letters; that puts
    // "roof" after "Twice" instead of next to "Roof".
    EXPECT_EQ(MaskNames(registry.Masks()), (std::vector<std::string>{"Harbour", "Mixed", "Roof", "Twice", "roof"}))
        << "names differing only in case are two masks";
    EXPECT_TRUE(EntryListsEqual(EntriesOf(registry.Masks(), "Twice"), {{2, 2}, {3, 3}}));
    // The entry at azimuth 360 is followed by one at 0.1, so a mask's entries need not be in
    // ascending azimuth.
    EXPECT_TRUE(EntryListsEqual(EntriesOf(registry.Masks(), "Mixed"), {{10, 79.5f}, {20, 5}, {360, 0}, {0.1f, 0.3f}}));
    EXPECT_TRUE(EntryListsEqual(EntriesOf(registry.Masks(), "Roof"), {{0, 10}, {90, 20.5f}, {180, 5}, {360, 30}}));
}

TEST_F(HorizonMaskFile, ShippedCopyIsReadOnlyWhileTheUserHasNone)
{
    WriteFile(ShippedFile(HorizonMasks::kFileName),
              R"(<HorizonMasks><HorizonMask NAME="Shipped"><Entry AZ="1" ALT="1"/></HorizonMask></HorizonMasks>)");
    {
        // This registry lives in its own block, so the second half starts from a fresh collection
        // and cannot see "Shipped" left over from the first load.
        ObserverRegistry registry;
        registry.Masks().Load();
        EXPECT_EQ(MaskNames(registry.Masks()), std::vector<std::string>{"Shipped"});
    }
    // The shipped file is still in place here. Finding "User" alone shows that the user's file is
    // read instead of the shipped one and that the two are not merged.
    WriteFile(UserFile(HorizonMasks::kFileName),
              R"(<Anything><HorizonMask NAME="User"><Entry AZ="1" ALT="1"/></HorizonMask></Anything>)");
    ObserverRegistry registry;
    registry.Masks().Load();
    EXPECT_EQ(MaskNames(registry.Masks()), std::vector<std::string>{"User"}) << "root name is not checked";
}

TEST_F(HorizonMaskFile, MissingMalformedOrTruncatedFilesLeaveTheCollectionAsItWas)
{
    const std::string valid = ReadFile(FixturePath("HrznMasks.xml"));
    std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""},
        {"not XML", "HorizonMask NAME=Roof"},
        {"unclosed attribute", R"(<HorizonMasks><HorizonMask NAME="Roof><Entry AZ="1" ALT="1"/></HorizonMasks>)"},
        {"mismatched tags", R"(<HorizonMasks><HorizonMask NAME="A"><Entry AZ="1" ALT="1"/></Mask></HorizonMasks>)"},
    };
    // The cuts run from a single character to a text only three characters short. In the last case
    // nearly all the mask data is there, yet none of it may reach the collection.
    for (size_t cut : {size_t{1}, size_t{40}, valid.size() / 2, valid.size() - 3})
        files.emplace_back("truncated at " + std::to_string(cut), valid.substr(0, cut));

    for (const auto& [what, text] : files) {
        // The file is written anew on each pass, because loading a damaged store can move it
        // aside.
        WriteFile(UserFile(HorizonMasks::kFileName), text);
        ObserverRegistry registry;
        // A mask is put in before the load so that a collection left alone can be told from one
        // that was emptied: both would otherwise have no names.
        CSharedPtr<HorizonMask> kept(new HorizonMask(&registry, {{1, 1}}));
        registry.Masks().AddOrReplace("Kept", kept.Get());
        registry.Masks().Load();
        EXPECT_EQ(MaskNames(registry.Masks()), std::vector<std::string>{"Kept"}) << what;
    }
    // The last load may already have moved the file away; remove then just returns false, so this
    // works either way.
    std::filesystem::remove(UserFile(HorizonMasks::kFileName));
    ObserverRegistry registry;
    registry.Masks().Load();
    EXPECT_EQ(registry.Masks().GetCount(), 0u) << "no file at all";
}

TEST_F(HorizonMaskFile, LoadSaveLoadKeepsMasksAndFilesReadBackByteIdentically)
{
    InstallUserFixture("HrznMasks.xml", HorizonMasks::kFileName);
    ObserverRegistry first;
    first.Masks().Load();
    ASSERT_TRUE(first.Masks().Save());
    const std::string saved = ReadFile(UserFile(HorizonMasks::kFileName));
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" test that doesn't scan the rest of the text.
    EXPECT_EQ(saved.rfind("<HorizonMasks><HorizonMask NAME=\"Harbour\"><Entry AZ=\"45.5\" ALT=\"12.25\"/>", 0), 0u)
        << "no declaration, no indentation, name order: " << saved;

    ObserverRegistry second;
    second.Masks().Load();
    // This has to be a fatal check: the loop below looks up each name in both collections and
    // dereferences the results without testing them.
    ASSERT_EQ(MaskNames(second.Masks()), MaskNames(first.Masks()));
    for (const std::string& name : MaskNames(first.Masks())) {
        EXPECT_TRUE(EntryListsEqual(EntriesOf(first.Masks(), name), EntriesOf(second.Masks(), name))) << name;
        CSharedPtr<HorizonMask> a, b;
        first.Masks().Lookup(name, a);
        second.Masks().Lookup(name, b);
        // The regions are compared as well as the entries, so the form each mask derives from its
        // entries must also survive the round trip.
        IntegerRegion ra, rb;
        a->CopyRegion(ra);
        b->CopyRegion(rb);
        EXPECT_EQ(ra, rb) << name;
    }
    ASSERT_TRUE(second.Masks().Save());
    EXPECT_EQ(ReadFile(UserFile(HorizonMasks::kFileName)), saved);
}

// Observers read at start-up are their masks' users, so that renaming or
// deleting a mask in the editor reaches them as it reaches observers whose
// mask was chosen in the editor.
TEST_F(HorizonMaskFile, ObserversLoadedAtStartUpAreTheirMasksUsers)
{
    InstallUserFixture("ObsValues.xml", ObserverDatabase::kFileName);
    InstallUserFixture("ObsGroups.xml", ObserverGroups::kFileName);
    InstallUserFixture("HrznMasks.xml", HorizonMasks::kFileName);
    ObserverRegistry registry;
    registry.LoadAll();
    CSharedPtr<HorizonMask> roof, harbour;
    ASSERT_TRUE(registry.Masks().Lookup("Roof", roof));
    ASSERT_TRUE(registry.Masks().Lookup("Harbour", harbour));
    // Users are recorded by observer identifier: observer 12 has "Roof" and observer 2 has
    // "Harbour".
    EXPECT_EQ(roof->GetUsers(), std::set<uint32_t>{12});
    EXPECT_EQ(harbour->GetUsers(), std::set<uint32_t>{2});

    // The mask is filed under its new name before the old name is removed, so the collection holds
    // it throughout. Observer 12 must then report the new name and still point to the same mask
    // object.
    roof->Rename("Roof top");
    registry.Masks().AddOrReplace("Roof top", roof.Get());
    registry.Masks().Remove("Roof");
    CSharedPtr<Observer> observer = registry.Database().LookupRef(12);
    EXPECT_EQ(observer->GetHorizonMaskName(), "Roof top");
    EXPECT_EQ(observer->GetHorizonMask(), roof);

    registry.Masks().Remove("Harbour");
    // The test's own reference is dropped too, so neither it nor the collection keeps the mask
    // alive when observer 2's mask name is checked.
    harbour.Reset();
    EXPECT_EQ(registry.Database().LookupRef(2)->GetHorizonMaskName(), "");
}

TEST_F(HorizonMaskFile, LookupAndRemove)
{
    ObserverRegistry registry;
    CSharedPtr<HorizonMask> mask(new HorizonMask(&registry, {{1, 1}}));
    registry.Masks().AddOrReplace("A", mask.Get());
    CSharedPtr<HorizonMask> found;
    EXPECT_FALSE(registry.Masks().Lookup("a", found));
    EXPECT_FALSE(found);
    EXPECT_TRUE(registry.Masks().Lookup("A", found));
    EXPECT_EQ(found, mask);
    registry.Masks().Remove("missing");
    registry.Masks().Remove("A");
    EXPECT_FALSE(registry.Masks().Contains("A"));
    // Before the removal there were three references: mask, found and the collection's. Removing
    // "A" gives up exactly the collection's, which leaves two.
    EXPECT_EQ(mask->GetRefCount(), 2) << "ours and the lookup's";
}

TEST_F(HorizonMaskFile, LockedIterationLetsItsOwnerLookUp)
{
    ObserverRegistry registry;
    // Each temporary pointer is gone at the end of its statement, so the masks survive only
    // through the reference the collection takes. The names go in as b, a, c to show that
    // iteration sorts them.
    for (const char* name : {"b", "a", "c"})
        registry.Masks().AddOrReplace(name, CSharedPtr<HorizonMask>(new HorizonMask(&registry, {})).Get());
    HorizonMasks::Position position;
    // The collection stays locked from here until EndIteration, so the two calls must be paired.
    // The Lookup inside the loop runs on the same thread and would hang if the lock were not
    // recursive.
    registry.Masks().BeginIteration(position);
    std::string name;
    CSharedPtr<HorizonMask> mask;
    std::vector<std::string> names;
    while (registry.Masks().GetNextAssoc(position, name, mask)) {
        CSharedPtr<HorizonMask> again;
        EXPECT_TRUE(registry.Masks().Lookup(name, again)) << "re-entrant for the owner";
        names.push_back(name);
    }
    registry.Masks().EndIteration();
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
}

// --- Documents ---------------------------------------------------------------

class HorizonMaskDocument : public ::testing::Test {
protected:
    void SetUp() override { AttachNotificationSink(sink_); }
    void TearDown() override { AttachNotificationSink(nullptr); }

    // Taking the notifications also empties the sink, so each call counts only the posts since the
    // previous one; other messages are discarded along the way.
    size_t MasksLoadedPosts()
    {
        size_t count = 0;
        for (const Notification& n : sink_->Take())
            count += n.message == UWM_HORIZON_MASKS_LOADED ? 1 : 0;
        return count;
    }

    std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
};

TEST_F(HorizonMaskDocument, MergeKeepsTheUsersOwnMaskAndAnnouncesNewOnes)
{
    ObserverRegistry registry;
    registry.Masks().AddOrReplace("Roof", CSharedPtr<HorizonMask>(new HorizonMask(&registry, {{1, 1}})).Get());
    pugi::xml_document document;
    // "Roof" clashes with the user's mask, "ROOF" is new because case matters, "Broken" has an
    // azimuth of 500, and Junk is not a mask. Only "ROOF" is added.
    ASSERT_TRUE(LoadXmlText(R"(<HorizonMasks>
        <HorizonMask NAME="Roof"><Entry AZ="5" ALT="5"/></HorizonMask>
        <HorizonMask NAME="ROOF"><Entry AZ="6" ALT="6"/></HorizonMask>
        <HorizonMask NAME="Broken"><Entry AZ="500" ALT="6"/></HorizonMask>
        <Junk/>
    </HorizonMasks>)",
                            document));
    registry.Masks().MergeFromDocument(DocumentElement(document));
    EXPECT_EQ(MaskNames(registry.Masks()), (std::vector<std::string>{"ROOF", "Roof"}));
    EXPECT_TRUE(EntryListsEqual(EntriesOf(registry.Masks(), "Roof"), {{1, 1}})) << "the user's mask wins";
    EXPECT_EQ(MasksLoadedPosts(), 1u);

    ASSERT_TRUE(LoadXmlText("<HorizonMasks/>", document));
    registry.Masks().MergeFromDocument(DocumentElement(document));
    EXPECT_EQ(MasksLoadedPosts(), 0u) << "an element without children posts nothing";
}

TEST_F(HorizonMaskDocument, WritesOnlyTheMasksThatViewsNeed)
{
    ObserverRegistry registry;
    // Each mask stands for one case: "Used" belongs to an observer in a view, "Unused" to one in a
    // plain group only, "Centre" is passed in by the caller, and "Shared" is both in a view and
    // passed in, yet must be written once.
    for (const char* name : {"Used", "Unused", "Centre", "Shared"})
        registry.Masks().AddOrReplace(name, CSharedPtr<HorizonMask>(new HorizonMask(&registry, {{1, 1}})).Get());
    Observer* inView = Observer::Create(registry, 1, "In a view", PositionDeg(1, 1));
    Observer* groupOnly = Observer::Create(registry, 2, "Only in a group", PositionDeg(2, 2));
    Observer* alsoInView = Observer::Create(registry, 3, "Also in a view", PositionDeg(3, 3));
    inView->SetHorizonMaskName("Used", true);
    groupOnly->SetHorizonMaskName("Unused", true);
    alsoInView->SetHorizonMaskName("Shared", true);
    // Membership of this group is what makes an observer count as being in a view; the
    // ObserverGroup below does not, so observer 2's mask is left out.
    ObserverInstanceGroup view(registry);
    view.AddObserver(1, inView);
    view.AddObserver(3, alsoInView);
    CSharedPtr<ObserverGroup> group(new ObserverGroup(registry));
    group->AddObserver(2, groupOnly);

    HorizonMasks::MaskMap centered;
    // Indexing the map creates an empty pointer under the name, and Lookup fills it in place.
    registry.Masks().Lookup("Centre", centered["Centre"]);
    registry.Masks().Lookup("Shared", centered["Shared"]);

    pugi::xml_document document;
    registry.Masks().WriteDocumentXml(document, centered);
    const pugi::xml_node element = DocumentElement(document);
    EXPECT_STREQ(element.name(), "HorizonMasks");
    std::vector<std::string> written;
    for (const pugi::xml_node& child : element.children())
        written.push_back(child.attribute("NAME").value());
    EXPECT_EQ(written, (std::vector<std::string>{"Centre", "Shared", "Used"}));
}

} // namespace
