// How long an observer lives: references from view instances, locks from
// groups, giving references back through the database, the deleted mark, and
// the identifier remap while a document is read. Built to run clean under
// AddressSanitizer: every destruction is observed through a probe, never by
// touching a destroyed object.

#include "model/core/ObjectId.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "model/core/Xml.h"

#include "test_observer_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace observer_test;

// An observer in no group lives as long as some view instance refers to it. The count of 3 is the
// database and two instances; the optionals let the test end a view at a chosen point. When the
// last instance goes, only the database's reference is left, and the database gives that up too
// and drops the entry.
TEST(ObserverLifetime, ViewOnlyObserverEndsWhenTheLastInstanceGoes)
{
    ObserverRegistry registry;
    bool destroyed = false;
    Observer* observer = AddProbe(registry, 5, destroyed);
    std::optional<ObserverInstanceGroup> viewA(std::in_place, registry);
    std::optional<ObserverInstanceGroup> viewB(std::in_place, registry);
    viewA->AddObserver(5, observer);
    viewB->AddObserver(5, observer);
    EXPECT_EQ(observer->GetRefCount(), 3);

    viewA.reset();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(observer->GetRefCount(), 2);
    viewB->RemoveObserver(5);
    EXPECT_TRUE(destroyed);
    // From here on the observer pointer dangles, so the test asks by identifier.
    EXPECT_FALSE(registry.Database().Contains(5));
}

// Destroying the view's group marks the instance deleted but cannot destroy it while the handle
// exists. The instance keeps its reference to the observer, so GetObserver still returns it: the
// mark is on the instance, not on the observer.
TEST(ObserverLifetime, InstanceKeptByAWorkerOutlivesItsGroup)
{
    ObserverRegistry registry;
    bool destroyed = false;
    Observer* observer = AddProbe(registry, 5, destroyed);
    CSharedPtr<ObserverInstance> held;
    {
        ObserverInstanceGroup view(registry);
        view.AddObserver(5, observer);
        ASSERT_TRUE(view.Lookup(held, MakeObserverId(5)));
    }
    EXPECT_TRUE(held->IsDeleted()) << "the view's group marks what it lets go";
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(held->GetObserver(), observer);
    held.Reset();
    EXPECT_TRUE(destroyed);
}

// The counterpart of the view-only case: the count also falls back to the database's 1, but the
// group's lock keeps the entry. The observer is not marked deleted, since no group has dropped it.
TEST(ObserverLifetime, GroupMemberOutlivesItsViews)
{
    ObserverRegistry registry;
    bool destroyed = false;
    Observer* observer = AddProbe(registry, 5, destroyed);
    CSharedPtr<ObserverGroup> group(new ObserverGroup(registry));
    group->AddObserver(5, observer);
    {
        ObserverInstanceGroup view(registry);
        view.AddObserver(5, observer);
    }
    EXPECT_FALSE(destroyed);
    EXPECT_TRUE(registry.Database().Contains(5));
    EXPECT_EQ(observer->GetRefCount(), 1);
    EXPECT_FALSE(observer->IsDeleted());
}

// Locks go from 2 to 1 to 0. Only the step to 0 marks the observer deleted, and as no view refers
// to it, the same call destroys it. The mark itself can therefore be seen only where something
// else still holds the observer, as in the next test.
TEST(ObserverLifetime, LeavingTheLastGroupMarksDeletedAndEndsAnUnusedObserver)
{
    ObserverRegistry registry;
    bool destroyed = false;
    Observer* observer = AddProbe(registry, 5, destroyed);
    CSharedPtr<ObserverGroup> home(new ObserverGroup(registry)), work(new ObserverGroup(registry));
    home->AddObserver(5, observer);
    work->AddObserver(5, observer);

    home->RemoveObserver(5);
    EXPECT_FALSE(destroyed);
    EXPECT_FALSE(observer->IsDeleted()) << "another group still lists it";

    work->RemoveObserver(5);
    EXPECT_TRUE(destroyed) << "only the database held it";
    EXPECT_FALSE(registry.Database().Contains(5));
}

// Deleting happens in two steps. Leaving the last group only marks the observer; each view gives
// its reference back when it next asks an instance for the observer. Observer 6 stays in the group
// and must come through untouched.
TEST(ObserverLifetime, ViewsDropADeletedObserverAtTheirNextLookup)
{
    ObserverRegistry registry;
    int modified = 0;
    registry.SetModifiedHandler([&] { ++modified; });
    bool destroyed = false;
    Observer* observer = AddProbe(registry, 5, destroyed);
    Observer* other = Observer::Create(registry, 6, "Other", PositionDeg(6, 6));
    CSharedPtr<ObserverGroup> group(new ObserverGroup(registry));
    group->AddObserver(5, observer);
    group->AddObserver(6, other);
    ObserverInstanceGroup view(registry);
    view.AddObserver(5, observer);
    view.AddObserver(6, other);
    ObserverInstanceGroup secondView(registry);
    secondView.AddObserver(5, observer);

    group->RemoveObserver(5); // the editor deletes it
    EXPECT_TRUE(observer->IsDeleted());
    EXPECT_FALSE(destroyed) << "views still hold it";

    // A document save leaves it out without touching the view's group.
    pugi::xml_document document;
    // Saving skips the marked observer but does not clean up, so the view still counts two
    // instances.
    view.WriteXml(document);
    EXPECT_EQ(XmlToString(document).find("<ID5"), std::string::npos);
    EXPECT_EQ(view.GetCount(), 2u);

    CSharedPtr<ObserverInstance> instance;
    ASSERT_TRUE(view.Lookup(instance, MakeObserverId(5)));
    bool removed = false;
    // Passing the view lets GetObserver remove the instance from it when the observer turns out to
    // be deleted. It then returns null and reports the removal through the flag.
    EXPECT_EQ(instance->GetObserver(&view, &removed), nullptr);
    EXPECT_TRUE(removed);
    EXPECT_EQ(view.GetCount(), 1u);
    // The handler has been in place since before the first add, so a total of 1 means that adding,
    // leaving the group and saving reported nothing.
    EXPECT_EQ(modified, 1);
    EXPECT_FALSE(destroyed) << "the second view still holds it";
    // The flag is still true from the call before, so this also shows that GetObserver resets it
    // when there is nothing to remove.
    EXPECT_EQ(instance->GetObserver(&view, &removed), nullptr);
    EXPECT_FALSE(removed) << "given back once only";
    instance.Reset();

    // The second view has not looked since the deletion and still lists the instance. Its
    // reference is the last one besides the database's.
    ASSERT_TRUE(secondView.Lookup(instance, MakeObserverId(5)));
    EXPECT_EQ(instance->GetObserver(&secondView, &removed), nullptr);
    instance.Reset();
    EXPECT_TRUE(destroyed);
    EXPECT_FALSE(registry.Database().Contains(5));
    EXPECT_TRUE(registry.Database().Contains(6));
}

// Here the last holder is a plain reference from LookupRef, with no view involved. The count falls
// from 2 to 1, the database's own, and letting go of that handle has to be enough to end a deleted
// observer.
TEST(ObserverLifetime, DeletedObserverEndsWhenALookupLetsGoLast)
{
    ObserverRegistry registry;
    bool destroyed = false;
    Observer* observer = AddProbe(registry, 5, destroyed);
    CSharedPtr<ObserverGroup> group(new ObserverGroup(registry));
    group->AddObserver(5, observer);
    CSharedPtr<Observer> lookup = registry.Database().LookupRef(5); // a worker's
    group->RemoveObserver(5);
    EXPECT_FALSE(destroyed);
    lookup.Reset();
    EXPECT_TRUE(destroyed) << "a deleted observer must not stay listed once nothing holds it";
    EXPECT_FALSE(registry.Database().Contains(5));
}

// Three members for three outcomes when a group goes: a has no other holder and ends, b keeps the
// lock of the other group, and c loses its only lock but is still used by a view, so it is marked
// and stays until the view lets go.
TEST(ObserverLifetime, RemovingAGroupDropsTheLocksOfAllItsMembers)
{
    ObserverRegistry registry;
    bool onlyHere = false, alsoElsewhere = false, inView = false;
    Observer* a = AddProbe(registry, 1, onlyHere);
    Observer* b = AddProbe(registry, 2, alsoElsewhere);
    Observer* c = AddProbe(registry, 3, inView);
    CSharedPtr<ObserverGroup> group(new ObserverGroup(registry)), other(new ObserverGroup(registry));
    for (Observer* o : {a, b, c})
        group->AddObserver(o->GetId(), o);
    other->AddObserver(2, b);
    registry.Groups().Add("G", group.Get());
    ObserverInstanceGroup view(registry);
    view.AddObserver(3, c);

    // Removing the name releases the table's reference only. The locks are dropped when the group
    // itself is destroyed, which the handle delays until it is reset.
    EXPECT_TRUE(registry.Groups().Remove("G"));
    EXPECT_FALSE(onlyHere) << "the editor still holds the group";
    group.Reset();
    EXPECT_TRUE(onlyHere);
    EXPECT_FALSE(alsoElsewhere);
    EXPECT_FALSE(b->IsDeleted());
    EXPECT_FALSE(inView);
    EXPECT_TRUE(c->IsDeleted());
    view.RemoveObserver(3);
    EXPECT_TRUE(inView);
}

// Two observers can have the same identifier for a while: the one listed and a displaced one that
// a view still uses. Giving back must go by the object and not by the identifier, or removing 5
// from the view would take a reference from "New" and leave "Old" alive.
TEST(ObserverLifetime, GivingBackAnUnlistedObserverReleasesOnlyIt)
{
    ObserverRegistry registry;
    bool oldDestroyed = false, newDestroyed = false;
    Observer* old = AddProbe(registry, 5, oldDestroyed, "Old");
    ObserverInstanceGroup view(registry);
    view.AddObserver(5, old);
    // A later element of the same identifier takes the entry.
    AddProbe(registry, 5, newDestroyed, "New");
    EXPECT_FALSE(oldDestroyed) << "the view still holds the displaced observer";
    view.RemoveObserver(5);
    EXPECT_TRUE(oldDestroyed);
    EXPECT_FALSE(newDestroyed);
    CSharedPtr<Observer> listed = registry.Database().LookupRef(5);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->GetName(), "New");
    // The database and the handle listed. A lower count would mean that the view's release had hit
    // the wrong observer.
    EXPECT_EQ(listed->GetRefCount(), 2);
}

// AddRef brings the count to 2 and the release takes it back to 1, where the lock of the group
// keeps the observer. The result 0 does not mean that it was destroyed: the same value comes back
// for a living observer and for an unknown identifier.
TEST(ObserverLifetime, ReleaseByIdentifierWhileAGroupListsIt)
{
    ObserverRegistry registry;
    bool destroyed = false;
    Observer* observer = AddProbe(registry, 5, destroyed);
    CSharedPtr<ObserverGroup> group(new ObserverGroup(registry));
    group->AddObserver(5, observer);
    observer->AddRef();
    EXPECT_EQ(registry.Database().ReleaseObserver(5), 0);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(registry.Database().ReleaseObserver(99), 0) << "unknown identifiers do nothing";
    // With the extra reference already given back, the end of the group drops the last lock and
    // the observer goes with it.
    group.Reset();
    EXPECT_TRUE(destroyed);
}

TEST(ObserverLifetime, ShutdownReleasesEverythingTheRegistryHolds)
{
    // The flags stand outside the block because the probes set them while the registry goes away,
    // and they are read after that.
    bool grouped = false, plain = false;
    {
        ObserverRegistry registry;
        Observer* a = AddProbe(registry, 1, grouped);
        AddProbe(registry, 2, plain);
        a->SetHorizonMaskName("Roof", false);
        registry.Masks().AddOrReplace("Roof", CSharedPtr<HorizonMask>(new HorizonMask(&registry, {{1, 1}})).Get());
        // This handle is destroyed before the registry, so at the end the group, the mask and both
        // observers are held by the registry's tables alone.
        CSharedPtr<ObserverGroup> group(new ObserverGroup(registry));
        group->AddObserver(1, a);
        registry.Groups().Add("G", group.Get());
    }
    EXPECT_TRUE(grouped);
    EXPECT_TRUE(plain);
}

// --- A document's observers and the views that use them ------------------------

class DocumentRead : public ::testing::Test {
protected:
    // The user's own observers 1 to 7, each locked by the group "Observers", so they stay even
    // when no view uses them. The name and position made from the identifier matter: the
    // document's ID3 repeats them and its ID7 does not. The table keeps the group after the local
    // handle ends.
    void SetUp() override
    {
        CSharedPtr<ObserverGroup> all(new ObserverGroup(registry_));
        for (uint32_t id = 1; id <= 7; ++id) {
            Observer* o = Observer::Create(registry_, id, "User " + std::to_string(id), PositionDeg(id, id));
            all->AddObserver(id, o);
        }
        registry_.Groups().Add("Observers", all.Get());
    }

    // What the document reader does: observers, masks, then the views, and the
    // remap emptied at the end.
    void ReadDocument(const char* text, std::vector<ObserverInstanceGroup*> views)
    {
        pugi::xml_document document;
        ASSERT_TRUE(LoadXmlText(text, document));
        const pugi::xml_node root = DocumentElement(document);
        // The observers must be merged before the views are read: the merge records which
        // identifiers were renumbered, and reading a view translates through that record.
        registry_.Database().MergeFromDocument(root.child("Observers"));
        registry_.Masks().MergeFromDocument(root.child("HorizonMasks"));
        size_t index = 0;
        // Views are matched to the caller's groups by position, and elements beyond the end of the
        // vector are ignored.
        for (const pugi::xml_node& element : root.child("Views").children()) {
            if (index < views.size())
                views[index++]->ReadXml(element.child("ObserverGroup"));
        }
        // Left in place, the entry from 7 to 8 would also redirect the user's own observer 7 in
        // everything read later.
        registry_.IdRemap().RemoveAll();
    }

    ObserverRegistry registry_;
};

// One observer for each outcome of a merge: 3 equals the user's and is shared, 7 differs from the
// user's and gets a new number, 40 is free and keeps its own. The first view also lists 99, which
// exists nowhere, and 7 a second time with another color.
constexpr const char* kDocument = R"(<Skyvane VERSION="1" FORMAT="1">
  <Observers>
    <ID3 NAME="User 3" LON="3" LAT="3"/>
    <ID7 NAME="Field site" LON="70" LAT="-7" ALT="120" MSK="Ridge"/>
    <ID40 NAME="New site" LON="40" LAT="4"/>
  </Observers>
  <HorizonMasks><HorizonMask NAME="Ridge"><Entry AZ="90" ALT="12"/></HorizonMask></HorizonMasks>
  <Views>
    <View><ObserverGroup Name="Map"><ID7 DISPLAY="1" COLOR="255"/><ID3/><ID99/><ID7 COLOR="1"/><ID40/></ObserverGroup></View>
    <View><ObserverGroup Name="Radar"><ID7/></ObserverGroup></View>
  </Views>
</Skyvane>)";

// Identifiers 1 to 7 are taken, so the document's 7 becomes 8, and both views must follow. Of the
// five elements in the first view three remain: 99 is unknown and the second ID7 finds its
// identifier already present.
TEST_F(DocumentRead, ClashingObserverIsRenumberedAndTheViewsFollow)
{
    ObserverInstanceGroup map(registry_), radar(registry_);
    ReadDocument(kDocument, {&map, &radar});

    EXPECT_EQ(registry_.IdRemap().GetCount(), 0u) << "emptied once the document is read";
    EXPECT_EQ(map.GetName(), "Map");
    EXPECT_EQ(map.GetIds(), (std::vector<uint32_t>{3, 8, 40}));
    EXPECT_EQ(radar.GetIds(), std::vector<uint32_t>{8});

    CSharedPtr<ObserverInstance> instance;
    ASSERT_TRUE(map.Lookup(instance, MakeObserverId(8)));
    Observer* field = instance->GetObserver(&map);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetName(), "Field site");
    EXPECT_EQ(field->GetId(), 8u);
    EXPECT_EQ(instance->GetStyle().color, 255u) << "the first element of an identifier wins";
    EXPECT_TRUE(instance->GetStyle().display);
    ASSERT_TRUE(map.Lookup(instance, MakeObserverId(3)));
    Observer* user3 = nullptr;
    // Comparing pointers shows that no second copy of observer 3 was made.
    ASSERT_TRUE(registry_.Database().Lookup(3, user3));
    EXPECT_EQ(instance->GetObserver(), user3) << "the same observer means ours";

    CSharedPtr<HorizonMask> ridge = field->GetHorizonMask();
    ASSERT_TRUE(ridge);
    // The mask's users are kept by identifier, so they must show the new 8 and not the 7 of the
    // document.
    EXPECT_EQ(ridge->GetUsers(), std::set<uint32_t>{8});

    // Saving the document writes the renumbered identifiers.
    pugi::xml_document saved;
    map.WriteXml(saved);
    // ID3 and ID40 had no attributes, so the default numbers 65280, 2 and 16711935 are written out
    // for them. ID8 keeps its own display flag and color.
    EXPECT_EQ(XmlToString(saved), "<ObserverGroup Name=\"Map\"><ID3 COLOR=\"65280\" SHAPE=\"2\" COLORBACKGROUND="
                                  "\"16711935\"/><ID8 DISPLAY=\"1\" COLOR=\"255\" SHAPE=\"2\" COLORBACKGROUND="
                                  "\"16711935\"/><ID40 COLOR=\"65280\" SHAPE=\"2\" COLORBACKGROUND=\"16711935\"/>"
                                  "</ObserverGroup>");
    instance.Reset();
    ridge.Reset();
}

// Observer 8 is used by both views and 40 by the first one only. No group lists either, so each
// ends with its last view, while the locks keep the user's seven.
TEST_F(DocumentRead, DocumentObserversEndWithTheirViewsAndTheUsersStay)
{
    std::optional<ObserverInstanceGroup> map(std::in_place, registry_), radar(std::in_place, registry_);
    ReadDocument(kDocument, {&*map, &*radar});
    ASSERT_TRUE(registry_.Database().Contains(8));
    map.reset();
    EXPECT_TRUE(registry_.Database().Contains(8)) << "the radar view still uses it";
    EXPECT_FALSE(registry_.Database().Contains(40)) << "only the map used it, no group lists it";
    // The handle keeps the mask available so that its users can be checked after the observer has
    // gone.
    CSharedPtr<HorizonMask> ridge;
    ASSERT_TRUE(registry_.Masks().Lookup("Ridge", ridge));
    radar.reset();
    EXPECT_FALSE(registry_.Database().Contains(8));
    EXPECT_EQ(ridge->GetUserCount(), 0u) << "a destroyed observer leaves its mask's users";
    EXPECT_EQ(registry_.Database().GetIds(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7}));
}

// Observer 8 is still in the database, held by the views above, so a leftover remap entry would
// show up as the name "Field site" instead of "User 7". The lower-case element name is accepted as
// well.
TEST_F(DocumentRead, RemapAppliesOnlyWhileTheDocumentIsRead)
{
    ObserverInstanceGroup map(registry_), radar(registry_);
    ReadDocument(kDocument, {&map, &radar});
    // A view group read later, outside any document, means observer 7 itself.
    pugi::xml_document later;
    ASSERT_TRUE(LoadXmlText(R"(<observergroup Name="Later"><ID7/></observergroup>)", later));
    ObserverInstanceGroup view(registry_);
    ASSERT_TRUE(view.ReadXml(DocumentElement(later)));
    CSharedPtr<ObserverInstance> instance;
    ASSERT_TRUE(view.Lookup(instance, MakeObserverId(7)));
    EXPECT_EQ(instance->GetObserver()->GetName(), "User 7");
}

} // namespace
