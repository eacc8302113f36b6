// The observer database: ObsValues.xml, merging a document's observers, and
// what is written back.

#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "model/core/Xml.h"

#include "test_observer_support.h"

#include <gtest/gtest.h>

namespace {

using namespace observer_test;

// An observer's values copied out, so that two registries can be compared. The defaulted
// comparison is exact, including the doubles, and longitude and latitude are in radians.
struct Snapshot {
    uint32_t id;
    std::string name;
    std::string mask;
    double longitude;
    double latitude;
    double altitude;
    bool operator==(const Snapshot&) const = default;
};

// Lets googletest print a readable observer when two lists differ, in place of raw bytes.
std::ostream& operator<<(std::ostream& out, const Snapshot& s)
{
    return out << "ID" << s.id << " " << s.name << " [" << s.mask << "] " << s.longitude << " " << s.latitude << " "
               << s.altitude;
}

// Lists the observers in the order ForEach visits them; comparing two results therefore also
// compares that order.
std::vector<Snapshot> Contents(const ObserverDatabase& database)
{
    std::vector<Snapshot> out;
    database.ForEach([&](uint32_t id, Observer& observer) {
        const GeodeticPosition p = observer.GetPosition();
        // The key an observer is filed under and its own identifier must agree, also after a load
        // has replaced an entry.
        EXPECT_EQ(id, observer.GetId());
        out.push_back({id, observer.GetName(), observer.GetHorizonMaskName(), p.GetLongitude(), p.GetLatitude(),
                       p.GetAltitude()});
    });
    return out;
}

// Gives the identifiers in document order, so the tests using it check the order of writing as
// well as the selection.
std::vector<uint32_t> WrittenIds(const pugi::xml_document& document)
{
    std::vector<uint32_t> ids;
    for (const pugi::xml_node& child : DocumentElement(document).children())
        ids.push_back(ObserverIdFromElementName(child.name()));
    return ids;
}

class ObserverFile : public DataFolders {};

// Elements that cannot be read are skipped without stopping the load. When two elements share an
// identifier the later one wins, which is why 6 is "Second of two".
TEST_F(ObserverFile, LoadSkipsBadElementsAndLaterIdentifiersTakeTheEntry)
{
    InstallUserFixture("ObsValues.xml", ObserverDatabase::kFileName);
    ObserverRegistry registry;
    registry.Database().Load();
    EXPECT_EQ(registry.Database().GetIds(), (std::vector<uint32_t>{1, 2, 3, 6, 12, 4194303}));
    Observer* observer = nullptr;
    ASSERT_TRUE(registry.Database().Lookup(6, observer));
    EXPECT_EQ(observer->GetName(), "Second of two");
    ASSERT_TRUE(registry.Database().Lookup(2, observer));
    EXPECT_EQ(observer->GetName(), "Sydney & harbour");
    EXPECT_EQ(observer->GetHorizonMaskName(), "Harbour");
    EXPECT_EQ(observer->GetPosition().GetAltitude(), 58.25);
    ASSERT_TRUE(registry.Database().Lookup(3, observer));
    EXPECT_EQ(observer->GetPosition().GetAltitude(), 0.0);
    // The database's reference is the only one; looking an observer up through Lookup adds none.
    EXPECT_EQ(observer->GetRefCount(), 1);
}

TEST_F(ObserverFile, ShippedCopyIsReadOnlyWhileTheUserHasNone)
{
    // With no user file present, the load falls back to this shipped one.
    WriteFile(ShippedFile(ObserverDatabase::kFileName), R"(<Observers><ID4 NAME="Shipped" LON="1" LAT="2"/></Observers>)");
    {
        ObserverRegistry registry;
        registry.Database().Load();
        EXPECT_EQ(registry.Database().GetIds(), std::vector<uint32_t>{4});
    }
    // The root is called "Other" here and the file still loads, so the root's name is not checked.
    WriteFile(UserFile(ObserverDatabase::kFileName), R"(<Other><ID5 NAME="User" LON="1" LAT="2"/></Other>)");
    ObserverRegistry registry;
    registry.Database().Load();
    // Just 5, not 4 and 5: the user's file takes the place of the shipped one, and the two are not
    // merged.
    EXPECT_EQ(registry.Database().GetIds(), std::vector<uint32_t>{5});
    ASSERT_TRUE(registry.Database().Save());
    EXPECT_TRUE(std::filesystem::exists(UserFile(ObserverDatabase::kFileName)));
    EXPECT_NE(ReadFile(ShippedFile(ObserverDatabase::kFileName)).find("Shipped"), std::string::npos)
        << "the shipped copy is never written";
}

TEST_F(ObserverFile, MissingMalformedOrTruncatedFilesLeaveTheDatabaseAsItWas)
{
    const std::string valid = ReadFile(FixturePath("ObsValues.xml"));
    // The "binary" entry passes its length explicitly, since a string built from the literal alone
    // would end at the leading zero byte and repeat the "empty" case.
    std::vector<std::pair<std::string, std::string>> files = {
        {"empty", ""},
        {"binary", std::string("\0\1\2\3", 4)},
        {"two roots", R"(<Observers/><Observers/>)"},
        {"unterminated element", R"(<Observers><ID1 NAME="a" LON="1" LAT="2")"},
    };
    // Every cut must leave the root element open. The fixture therefore has to stay longer than
    // 200 characters: substr returns the whole text when the cut lies beyond its end, and that
    // would load normally.
    for (size_t cut : {size_t{5}, size_t{200}, valid.size() / 2, valid.size() - 2})
        files.emplace_back("truncated at " + std::to_string(cut), valid.substr(0, cut));
    for (const auto& [what, text] : files) {
        WriteFile(UserFile(ObserverDatabase::kFileName), text);
        // Each text gets a new registry with one observer in it, so a load that cleared the
        // database before parsing, or kept the elements ahead of the damage, would change the
        // list.
        ObserverRegistry registry;
        Observer::Create(registry, 100, "Kept", PositionDeg(1, 1));
        registry.Database().Load();
        EXPECT_EQ(registry.Database().GetIds(), std::vector<uint32_t>{100}) << what;
    }
}

TEST_F(ObserverFile, LoadSaveLoadKeepsObserversAndFilesReadBackByteIdentically)
{
    InstallUserFixture("ObsValues.xml", ObserverDatabase::kFileName);
    ObserverRegistry first;
    first.Database().Load();
    ASSERT_TRUE(first.Database().Save());
    const std::string saved = ReadFile(UserFile(ObserverDatabase::kFileName));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It also shows that ALT and MSK are written even when the mask name is empty.
    EXPECT_EQ(saved.rfind("<Observers><ID1 NAME=\"Greenwich\" LON=\"-0.0015\" LAT=\"51.4779\" ALT=\"46\" MSK=\"\"/>", 0),
              0u)
        << saved;

    ObserverRegistry second;
    second.Database().Load();
    // Observers are compared by value first; the byte comparison below then shows that a second
    // save changes nothing in the file. The fixture itself need not match the saved form.
    EXPECT_EQ(Contents(second.Database()), Contents(first.Database()));
    ASSERT_TRUE(second.Database().Save());
    EXPECT_EQ(ReadFile(UserFile(ObserverDatabase::kFileName)), saved);
}

TEST_F(ObserverFile, AnyNameSurvivesTheFile)
{
    // Each name strains one part of the writing or reading: a raw tab or line break in an
    // attribute is normally read back as a space, control characters are not allowed in XML 1.0,
    // and an empty name must still be written, because an element without NAME is refused.
    const std::vector<std::string> names = {"Tab\tand\nnew line", "Quotes \"'<&>", "\x01\x1f control",
                                            "Ume\xC3\xA5 \xE6\x9D\xB1\xE4\xBA\xAC", "  spaced  ", ""};
    {
        ObserverRegistry registry;
        // Identifiers start at 1, as Create refuses 0; the second loop uses the same shift to find
        // each name again.
        for (size_t i = 0; i < names.size(); ++i)
            Observer::Create(registry, static_cast<uint32_t>(i + 1), names[i], PositionDeg(1, 1));
        ASSERT_TRUE(registry.Database().Save());
    }
    ObserverRegistry registry;
    registry.Database().Load();
    ASSERT_EQ(registry.Database().GetCount(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        Observer* observer = nullptr;
        ASSERT_TRUE(registry.Database().Lookup(static_cast<uint32_t>(i + 1), observer));
        EXPECT_EQ(observer->GetName(), names[i]);
    }
}

// The file keeps every observer the user has, not only those a group or a
// view holds: one that sits in no group (its group file was lost, or it came
// from a document) must not vanish at the next save.
TEST_F(ObserverFile, ObserverInNoGroupAndNoViewSurvivesTheNextSave)
{
    InstallUserFixture("ObsValues.xml", ObserverDatabase::kFileName);
    InstallUserFixture("ObsGroups.xml", ObserverGroups::kFileName);
    {
        ObserverRegistry registry;
        // Loads the groups along with the observers, so the checks below describe an observer that
        // truly sits in none of them.
        registry.LoadAll();
        Observer* orphan = nullptr;
        ASSERT_TRUE(registry.Database().Lookup(3, orphan));
        // These two make sure the fixture still sets up the case: a single reference, the
        // database's, and no lock. If a group listed 3, the test would pass without showing
        // anything.
        EXPECT_EQ(orphan->GetRefCount(), 1);
        EXPECT_EQ(orphan->GetLockCount(), 0);
        ASSERT_TRUE(registry.Database().Save());
    }
    // Reads the saved file into a new registry, so only what was written can be found.
    ObserverRegistry registry;
    registry.Database().Load();
    EXPECT_TRUE(registry.Database().Contains(3));
    EXPECT_TRUE(registry.Database().Contains(6));
}

TEST_F(ObserverFile, DeletedObserversAreNotSaved)
{
    ObserverRegistry registry;
    Observer::Create(registry, 1, "Kept", PositionDeg(1, 1));
    Observer* deleted = Observer::Create(registry, 2, "Deleted, still in a view", PositionDeg(2, 2));
    // The view's reference keeps observer 2 in existence after MarkDeleted. Its absence from the
    // document must then come from WriteXml leaving it out, not from its being gone already.
    ObserverInstanceGroup view(registry);
    view.AddObserver(2, deleted);
    deleted->MarkDeleted();
    pugi::xml_document document;
    registry.Database().WriteXml(document);
    EXPECT_EQ(WrittenIds(document), std::vector<uint32_t>{1});
}

// A group's observer that no view holds may still be a view's centre: the
// document carries it, or a document opened elsewhere loses that centre.
TEST(ObserverDatabase, DocumentCarriesTheObserversViewsUseAndGroupsList)
{
    // One observer for each situation: held by a view, listed by a group, and neither.
    // WriteDocumentXml carries the first two and leaves out 3, whereas WriteXml, used for the
    // user's file, writes that kind too.
    ObserverRegistry registry;
    Observer* inView = Observer::Create(registry, 1, "View", PositionDeg(1, 1));
    Observer* inGroup = Observer::Create(registry, 2, "Group", PositionDeg(2, 2));
    Observer::Create(registry, 3, "Nothing", PositionDeg(3, 3));
    ObserverInstanceGroup view(registry);
    view.AddObserver(1, inView);
    CSharedPtr<ObserverGroup> group(new ObserverGroup(registry));
    group->AddObserver(2, inGroup);

    pugi::xml_document document;
    registry.Database().WriteDocumentXml(document);
    EXPECT_STREQ(DocumentElement(document).name(), "Observers");
    EXPECT_EQ(WrittenIds(document), (std::vector<uint32_t>{1, 2}));
}

// The view centre's case end to end: a document written here and opened in
// another program still has the group's observer.
TEST(ObserverDatabase, AGroupOnlyObserverArrivesWithTheDocument)
{
    // Declared outside the block because it must outlive the registry that fills it; by the time
    // it is merged, "here" and its observers are gone.
    pugi::xml_document document;
    {
        ObserverRegistry here;
        Observer* center = Observer::Create(here, 5, "Centre in a group", PositionDeg(5, 50, 500));
        CSharedPtr<ObserverGroup> group(new ObserverGroup(here));
        group->AddObserver(5, center);
        // Listing in a group adds no reference, so a count above 1 cannot serve as the test for
        // what a document needs.
        EXPECT_EQ(center->GetRefCount(), 1) << "no view holds it";
        here.Database().WriteDocumentXml(document);
    }
    ObserverRegistry elsewhere;
    // The receiving registry is empty, so 5 is free and the observer keeps its identifier.
    elsewhere.Database().MergeFromDocument(DocumentElement(document));
    Observer* arrived = nullptr;
    ASSERT_TRUE(elsewhere.Database().Lookup(5, arrived));
    EXPECT_EQ(arrived->GetName(), "Centre in a group");
    EXPECT_TRUE(arrived->IsAtPosition(PositionDeg(5, 50, 500)));
}

TEST(ObserverDatabase, FirstFreeIdentifier)
{
    ObserverRegistry registry;
    EXPECT_EQ(registry.Database().FindFreeId(), 1u);
    for (uint32_t id : {1u, 2u, 4u})
        Observer::Create(registry, id, "x", {});
    EXPECT_EQ(registry.Database().FindFreeId(), 3u);
    // The result is the lowest free identifier at or above the start, with 0 treated as 1. With 1,
    // 2 and 4 taken, starting at 4 gives 5. The top one Create accepts, 4194302, can still be
    // given out; starting beyond it returns 0 for none.
    const std::pair<uint32_t, uint32_t> fromCases[] = {{0, 3}, {1, 3}, {3, 3}, {4, 5}, {5, 5}, {4194302, 4194302},
                                                       {4194303, 0}};
    for (const auto& [from, want] : fromCases)
        EXPECT_EQ(registry.Database().FindFreeId(from), want) << "from " << from;
}

// --- Merging a document's observers -------------------------------------------

class ObserverMerge : public ::testing::Test {
protected:
    // Observers 1 to 7 are the user's own, each with its identifier as longitude, latitude and
    // altitude, so a test can restate one exactly or clash with it. The first free identifier is
    // 8.
    void SetUp() override
    {
        for (uint32_t id = 1; id <= 7; ++id)
            Observer::Create(registry_, id, "User " + std::to_string(id), PositionDeg(id, id, id));
    }

    // Parses and merges in one step. The document ends with this call, so what the tests look at
    // afterwards lives in the registry alone.
    void Merge(const std::string& xml)
    {
        pugi::xml_document document;
        ASSERT_TRUE(LoadXmlText(xml, document)) << xml;
        registry_.Database().MergeFromDocument(DocumentElement(document));
    }

    ObserverRegistry registry_;
};

TEST_F(ObserverMerge, SameObserverUnderItsIdentifierIsNotDuplicated)
{
    // Name and all three coordinates equal the user's observer 7. ALT has to be given: left out it
    // would read as 0, and the element would count as a different observer.
    Merge(R"(<Observers><ID7 NAME="User 7" LON="7" LAT="7" ALT="7"/></Observers>)");
    EXPECT_EQ(registry_.Database().GetCount(), 7u);
    EXPECT_EQ(registry_.IdRemap().GetCount(), 0u);
}

TEST_F(ObserverMerge, ClashTakesTheFirstFreeIdentifier)
{
    Merge(R"(<Observers>
        <ID7 NAME="Document 7" LON="70" LAT="7"/>
        <ID8 NAME="Document 8" LON="80" LAT="8"/>
        <ID20 NAME="Document 20" LON="20" LAT="20" MSK="Roof"/>
    </Observers>)");
    // 7 clashes and becomes 8; then the document's own 8 clashes with it and
    // becomes 9; 20 is free.
    EXPECT_EQ(registry_.Database().GetIds(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 20}));
    EXPECT_EQ(registry_.IdRemap().Translate(7), 8u);
    // The table translates the document's identifiers, not those already translated: 8 leads to 9,
    // and 7 leads to 8 without being carried on to 9.
    EXPECT_EQ(registry_.IdRemap().Translate(8), 9u);
    // An identifier that was kept translates to itself.
    EXPECT_EQ(registry_.IdRemap().Translate(20), 20u);
    Observer* observer = nullptr;
    ASSERT_TRUE(registry_.Database().Lookup(8, observer));
    EXPECT_EQ(observer->GetName(), "Document 7");
    // The observer must carry its new identifier itself, not just be filed under it.
    EXPECT_EQ(observer->GetId(), 8u);
    ASSERT_TRUE(registry_.Database().Lookup(7, observer));
    EXPECT_EQ(observer->GetName(), "User 7");
}

// Regression: each clash searched from identifier 1, so a document whose
// observers all claimed one identifier took time quadratic in their number.
// The identifiers given are those a search from 1 gives: the first free ones,
// in order, filling holes the document leaves.
TEST_F(ObserverMerge, ManyClashesTakeTheFreeIdentifiersInOrder)
{
    // This element comes first and 10 is free, so it keeps its identifier and leaves a hole at 8
    // and 9 for the clashes to fill.
    std::string xml = "<Observers><ID10 NAME=\"Own 10\" LON=\"1\" LAT=\"1\"/>";
    // Every clash has its own name, so none is taken for the user's observer 1 and dropped as the
    // same. The remainder by 360 keeps the longitude within the accepted range.
    for (int i = 0; i < 20000; ++i)
        xml += "<ID1 NAME=\"Clash " + std::to_string(i) + "\" LON=\"" + std::to_string(i % 360) + "\" LAT=\"2\"/>";
    Merge(xml + "</Observers>");
    ObserverDatabase& database = registry_.Database();
    ASSERT_EQ(database.GetCount(), 7u + 1u + 20000u);
    // 8, 9, then past the document's own 10.
    Observer* observer = nullptr;
    ASSERT_TRUE(database.Lookup(8, observer));
    EXPECT_EQ(observer->GetName(), "Clash 0");
    ASSERT_TRUE(database.Lookup(9, observer));
    EXPECT_EQ(observer->GetName(), "Clash 1");
    ASSERT_TRUE(database.Lookup(10, observer));
    EXPECT_EQ(observer->GetName(), "Own 10");
    ASSERT_TRUE(database.Lookup(11, observer));
    EXPECT_EQ(observer->GetName(), "Clash 2");
    // From the third clash on, number n gets n + 9: clash 2 gets 11 and clash 19999 gets 20008.
    // With 1 to 20008 all in use, the next free identifier is 20009.
    ASSERT_TRUE(database.Lookup(20008, observer));
    EXPECT_EQ(observer->GetName(), "Clash 19999");
    EXPECT_EQ(database.FindFreeId(), 20009u);
    // All clashes claimed identifier 1, and the table holds one translation for each, so a later
    // clash replaces the earlier.
    EXPECT_EQ(registry_.IdRemap().Translate(1), 20008u) << "the last clash's identifier";
}

TEST_F(ObserverMerge, UnreadableElementsChangeNothing)
{
    // The first element claims the taken identifier 7 but lacks LAT. It is refused before it can
    // count as a clash, so it neither gets a new identifier nor leaves a translation. Plain text
    // and elements with other names are passed over.
    Merge(R"(<Observers><ID7 NAME="No latitude" LON="1"/><ID0 NAME="x" LON="1" LAT="1"/>text<Other/></Observers>)");
    EXPECT_EQ(registry_.Database().GetCount(), 7u);
    Observer* observer = nullptr;
    ASSERT_TRUE(registry_.Database().Lookup(7, observer));
    EXPECT_EQ(observer->GetName(), "User 7");
    EXPECT_EQ(registry_.IdRemap().GetCount(), 0u);
}

} // namespace
