// A view's satellite instance group: membership, look-up, satellites deleted
// from the catalogue, the document form, and the lifetime rules (a group read
// from a document holds no reference to itself and never removes a user's
// satellite group of the same name).

#include "model/core/ObjectId.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/objects/SatelliteGroup.h"
#include "model/instances/SatelliteInstanceGroup.h"
#include "model/core/Xml.h"

#include "satellite_test_support.h"

#include "instance_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives each test its own catalogue of three satellites, built from one set of elements, and a
// known default style. Groups under test are filled from catalog_, either through Find or by
// reading a document against it. The reference counts checked below rely on the catalogue holding
// exactly one reference to each satellite.
class InstanceGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const OrbitMeanElementsMessage elements = satellite_test::ElementsOf("ISS-LIKE");
        // Number 5 is there for the reading tests: a damaged or overflowing number would most
        // easily land on it, so a wrong reading shows up as an extra member.
        for (const uint32_t number : {5u, 25544u, 43013u}) {
            Satellite* satellite = Satellite::CreateFromElements(catalog_.GetRegistry(), number,
                                                                 "SAT " + std::to_string(number), elements, false);
            // A fatal failure here ends SetUp and gtest then skips the test body, so no test runs
            // on a half-filled catalogue. TearDown still runs.
            ASSERT_NE(satellite, nullptr);
            ASSERT_TRUE(catalog_.SetAt(number, satellite));
        }
        // A known default style, restored afterwards.
        CSharedPtr<SatelliteInstance> defaults(new SatelliteInstance());
        TrackableObjectInstance::Attributes attributes;
        attributes.color = 0x00FF00;
        attributes.shape = 2;
        attributes.display = true;
        // The label here and the shadow below are switched on so that a document which omits them
        // can be seen to give false and not this default.
        attributes.displayLabel = true;
        attributes.opaque = true;
        defaults->SetAttributes(attributes);
        SatelliteInstance::Style style;
        style.styleTracks = 2;
        style.shadow = true;
        style.footprint = true;
        style.elevationsText = "5";
        defaults->SetStyle(style);
        // The default instance is static and so outlives the fixture, which is why TearDown has to
        // replace it.
        SatelliteInstance::SetDefaultInstance(defaults);
    }
    void TearDown() override { SatelliteInstance::SetDefaultInstance({}); }

    // Returns a plain pointer that adds no reference, so calling it inside a GetRefCount check
    // does not change the count. For a number the catalogue does not know it records a failure and
    // the test goes on.
    Satellite* Find(uint32_t number)
    {
        Satellite* satellite = nullptr;
        EXPECT_TRUE(catalog_.Lookup(number, satellite)) << number;
        return satellite;
    }

    SatelliteCatalog catalog_;
};

TEST_F(InstanceGroupTest, MembershipAndLookup)
{
    CSharedPtr<SatelliteInstanceGroup> group(new SatelliteInstanceGroup());
    EXPECT_EQ(group->GetName(), "");
    // 25544 goes in before 5, so the expected {5, 25544} shows that numbers come back in ascending
    // order and not in order of insertion.
    EXPECT_TRUE(group->AddSatellite(25544, Find(25544)));
    EXPECT_TRUE(group->AddSatellite(5, Find(5)));
    EXPECT_FALSE(group->AddSatellite(7, nullptr));
    EXPECT_EQ(group->GetNumbers(), (std::vector<uint32_t>{5, 25544}));
    EXPECT_EQ(group->GetCount(), 2u);

    // Adding again keeps the instance and its style.
    CSharedPtr<SatelliteInstance> first = group->Lookup(MakeSatelliteId(25544));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetSatellite(), Find(25544));
    CSharedPtr<SatelliteInstance> other(new SatelliteInstance());
    // The number is already a member, so the call returns false. The next check compares the
    // pointers, which shows that the old instance was not replaced by an equal one.
    EXPECT_FALSE(group->AddSatelliteWithStyle(25544, Find(25544), other.Get()));
    EXPECT_EQ(group->Lookup(MakeSatelliteId(25544)), first);
    EXPECT_EQ(first->GetStyle(), SatelliteInstance::GetDefaultInstance()->GetStyle());

    // A style instance gives its style to a new member.
    SatelliteInstance::Style style;
    style.styleTracks = 9;
    // Commas, colons and spaces all separate values. 10, 20 and 30 become elevations, while 95 and
    // -5 are dropped without spoiling the rest. The text itself stays in the style as written.
    style.elevationsText = "10, 20:30 95 -5";
    other->SetStyle(style);
    ASSERT_TRUE(group->AddSatelliteWithStyle(43013, Find(43013), other.Get()));
    EXPECT_EQ(group->Lookup(MakeSatelliteId(43013))->GetStyle(), style);
    EXPECT_EQ(group->Lookup(MakeSatelliteId(43013))->GetElevations(), (std::vector<double>{10, 20, 30}));

    // Only satellite identifiers find instances; the sub-index is ignored.
    EXPECT_FALSE(group->Lookup(25544));
    EXPECT_FALSE(group->Lookup(MakeObserverId(25544)));
    EXPECT_FALSE(group->Lookup(MakeSPICEBodyId(25544)));
    EXPECT_FALSE(group->Lookup(kNoObjectId));
    EXPECT_EQ(group->Lookup(SetIdSubIndex(MakeSatelliteId(25544), 3)), first);

    group->SetAllSelected(true);
    group->ForEach([](uint32_t, SatelliteInstance& instance) { EXPECT_TRUE(instance.IsSelected()); });
    group->SetAllSelected(false);
    group->ForEach([](uint32_t, SatelliteInstance& instance) { EXPECT_FALSE(instance.IsSelected()); });

    int modified = 0;
    // The handler reports real changes only: removing 99, which is no member, leaves the count at
    // 0, and removing 25544 raises it to 1.
    group->SetModifiedHandler([&modified] { ++modified; });
    group->RemoveSatellite(99);
    EXPECT_EQ(modified, 0);
    group->RemoveSatellite(25544);
    EXPECT_EQ(modified, 1);
    EXPECT_TRUE(first->IsDeleted()) << "other holders drop it";
    EXPECT_FALSE(group->Contains(25544));

    group->MarkAllDeleted();
    EXPECT_EQ(group->GetCount(), 2u) << "marked, not removed";
    group->ForEach([](uint32_t, SatelliteInstance& instance) { EXPECT_TRUE(instance.IsDeleted()); });
}

TEST_F(InstanceGroupTest, DestroyingTheGroupMarksItsInstances)
{
    // Declared outside the inner block so that it outlives the group and the instance can still be
    // examined afterwards.
    CSharedPtr<SatelliteInstance> held;
    {
        CSharedPtr<SatelliteInstanceGroup> group(new SatelliteInstanceGroup("view"));
        ASSERT_TRUE(group->AddSatellite(5, Find(5)));
        held = group->Lookup(MakeSatelliteId(5));
    }
    EXPECT_TRUE(held->IsDeleted());
    EXPECT_EQ(held->GetSatellite(), Find(5)) << "the instance still holds its satellite";
    EXPECT_EQ(Find(5)->GetRefCount(), 2) << "catalogue and instance";
    held.Reset();
    EXPECT_EQ(Find(5)->GetRefCount(), 1) << "the instance let it go";
}

// Regression: a group read from a document took a reference to itself (so it
// was never destroyed) and its destruction removed the user's satellite group
// of the same name.
TEST_F(InstanceGroupTest, DocumentGroupHoldsNoSelfReferenceAndSparesTheUsersGroup)
{
    SatelliteGroupMap userGroups;
    CSharedPtr<SatelliteGroup> favourites = userGroups.GetOrCreate("Favourites");
    favourites->AddSatellite(5, Find(5));

    pugi::xml_document document;
    const pugi::xml_node element = Parse(document, "<SatelliteGroup Name=\"Favourites\"><ID5/></SatelliteGroup>");
    // Kept as a plain pointer at first, because a CSharedPtr would add its own reference and hide
    // whether the constructor had taken one.
    auto* group = new SatelliteInstanceGroup(element, catalog_);
    EXPECT_EQ(group->GetRefCount(), 0) << "no reference to itself";
    EXPECT_EQ(group->GetName(), "Favourites");
    EXPECT_EQ(group->GetCount(), 1u);
    // Taken while the group still exists. The deleted mark on this instance is the only sign of
    // the group's destruction that can be read after the group is gone.
    CSharedPtr<SatelliteInstance> instance = group->Lookup(MakeSatelliteId(5));
    CSharedPtr<SatelliteInstanceGroup> holder(group);
    // The count goes from 0 to 1 with holder and back to 0 here, which destroys the group. With a
    // reference to itself it would stop at 1 and the instance would stay unmarked. The plain
    // pointer must not be used after this line.
    holder.Reset(); // the only reference: the group ends here
    EXPECT_TRUE(instance->IsDeleted()) << "the group was destroyed";
    EXPECT_TRUE(userGroups.LookupShared("Favourites")) << "the user's group stays";
    EXPECT_EQ(userGroups.LookupShared("Favourites")->GetNumbers(), (std::vector<uint32_t>{5}));
}

TEST_F(InstanceGroupTest, DocumentReadingRules)
{
    pugi::xml_document document;
    // The lower-case root name is accepted. 4294967301 is 2^32 + 5, so cut to 32 bits it would
    // become 5, which the catalogue has. 99999 is a sound number but has no satellite in the
    // catalogue.
    const pugi::xml_node element = Parse(document,
                                         "<satellitegroup Name=\"Mine\">"
                                         "<ID25544 COLOR=\"255\" DISPLAY=\"0\"/>"
                                         "<ID25544 COLOR=\"1\"/>"  // the first of a number wins
                                         "<ID0/><X/><ID/><ID99999/>" // nothing for these
                                         "<ID4294967301/>"           // too large: does not wrap onto 5
                                         "<ab43013 SHAPE=\"4\"/>"    // the prefix is not checked
                                         "<!-- comment -->text"
                                         "</satellitegroup>");
    CSharedPtr<SatelliteInstanceGroup> group(new SatelliteInstanceGroup());
    ASSERT_TRUE(group->ReadXml(element, catalog_));
    EXPECT_EQ(group->GetName(), "Mine");
    EXPECT_EQ(group->GetNumbers(), (std::vector<uint32_t>{25544, 43013}));
    const CSharedPtr<SatelliteInstance> iss = group->Lookup(MakeSatelliteId(25544));
    EXPECT_EQ(iss->GetAttributes().color, 255u);
    EXPECT_TRUE(iss->GetAttributes().display) << "DISPLAY present, whatever its value";
    EXPECT_FALSE(iss->GetAttributes().displayLabel) << "absent: hidden whatever the default says";
    EXPECT_FALSE(iss->GetStyle().shadow) << "absent: no shadow whatever the default says";
    EXPECT_EQ(group->Lookup(MakeSatelliteId(43013))->GetAttributes().shape, 4);

    CSharedPtr<SatelliteInstanceGroup> other(new SatelliteInstanceGroup("kept"));
    pugi::xml_document wrong;
    // A root of another name is refused before anything is changed: the group keeps its name and
    // takes no member.
    EXPECT_FALSE(other->ReadXml(Parse(wrong, "<SatelliteGroups Name=\"x\"><ID5/></SatelliteGroups>"), catalog_));
    EXPECT_EQ(other->GetName(), "kept");
    EXPECT_EQ(other->GetCount(), 0u);
    pugi::xml_document unnamed;
    EXPECT_TRUE(other->ReadXml(Parse(unnamed, "<SatelliteGroup><ID5/></SatelliteGroup>"), catalog_));
    EXPECT_EQ(other->GetName(), "") << "a missing Name reads as empty";

    // A satellite deleted from the catalogue but still held elsewhere is not
    // taken.
    CSharedPtr<Satellite> held = catalog_.LookupShared(43013);
    ASSERT_TRUE(catalog_.Delete(43013));
    CSharedPtr<SatelliteInstanceGroup> later(new SatelliteInstanceGroup());
    later->ReadXml(element, catalog_);
    EXPECT_EQ(later->GetNumbers(), (std::vector<uint32_t>{25544}));
}

// Regression: the number of a document's "ID<n>" element was read by its
// leading digits, so a damaged or hand-edited "ID5.25544E04" showed
// satellite 5 and "ID5abc" too. Such an element is left out.
TEST_F(InstanceGroupTest, DocumentElementsWhoseNameIsNoWholeNumberAreLeftOut)
{
    pugi::xml_document document;
    const pugi::xml_node element =
        Parse(document, "<SatelliteGroup Name=\"Mine\"><ID5.25544E04/><ID5abc/><ID5E0/><ID5.9/><ID43013/>"
                        "</SatelliteGroup>");
    CSharedPtr<SatelliteInstanceGroup> group(new SatelliteInstanceGroup());
    ASSERT_TRUE(group->ReadXml(element, catalog_));
    EXPECT_EQ(group->GetNumbers(), (std::vector<uint32_t>{43013}));
}

TEST_F(InstanceGroupTest, DocumentRoundTrip)
{
    // Quotes, the ampersand and angle brackets must be escaped in the Name attribute, or the text
    // could not be loaded again.
    CSharedPtr<SatelliteInstanceGroup> group(new SatelliteInstanceGroup("Round \"trip\" & <more>"));
    ASSERT_TRUE(group->AddSatellite(5, Find(5)));
    ASSERT_TRUE(group->AddSatellite(25544, Find(25544)));
    CSharedPtr<SatelliteInstance> styled = group->Lookup(MakeSatelliteId(25544));
    TrackableObjectInstance::Attributes attributes;
    attributes.color = 0x123456;
    attributes.colorBackground = 0xFEDCBA;
    attributes.shape = 7;
    attributes.lineForward = 3;
    attributes.lineBackward = 4;
    attributes.unitTracks = 3;
    // One third has no finite decimal form, so this checks that enough digits are written to give
    // the value back.
    attributes.numTracksForward = 1.0 / 3.0;
    attributes.numTracksBackward = 2.5;
    attributes.opaque = true;
    // The reader takes a DISPLAY attribute as true whatever its value, so false survives the trip
    // only if the writer leaves the attribute out.
    attributes.display = false;
    attributes.displayLabel = true;
    styled->SetAttributes(attributes);
    SatelliteInstance::Style style;
    style.styleTracks = 3;
    style.lineFootprint = 2;
    style.footprint = true;
    style.shadow = false;
    style.elevationsText = "0,10:20";
    styled->SetStyle(style);

    pugi::xml_document document;
    group->WriteXml(document.append_child("View"));
    // Going through text, and not just the node tree, brings escaping and number formatting into
    // the test.
    const std::string text = XmlToString(document);
    pugi::xml_document reread;
    ASSERT_TRUE(LoadXmlText(text, reread));
    CSharedPtr<SatelliteInstanceGroup> read(
        new SatelliteInstanceGroup(DocumentElement(reread).first_child(), catalog_));
    EXPECT_EQ(read->GetName(), group->GetName());
    // Fatal on a mismatch, because the loop below dereferences a look-up in the reread group for
    // each number of the original.
    ASSERT_EQ(read->GetNumbers(), group->GetNumbers()) << text;
    group->ForEach([&](uint32_t number, SatelliteInstance& instance) {
        const CSharedPtr<SatelliteInstance> copy = read->Lookup(MakeSatelliteId(number));
        EXPECT_EQ(copy->GetAttributes(), instance.GetAttributes()) << number;
        EXPECT_EQ(copy->GetStyle(), instance.GetStyle()) << number;
        EXPECT_EQ(copy->GetSatellite(), instance.GetSatellite()) << number;
    });
}

TEST_F(InstanceGroupTest, DeletedSatelliteLeavesTheGroupAndTheDocument)
{
    CSharedPtr<SatelliteInstanceGroup> group(new SatelliteInstanceGroup());
    int modified = 0;
    group->SetModifiedHandler([&modified] { ++modified; });
    ASSERT_TRUE(group->AddSatellite(5, Find(5)));
    ASSERT_TRUE(group->AddSatellite(43013, Find(43013)));
    // Held so that the deleted satellite stays alive while the group is written; otherwise the
    // group would not meet a satellite that is deleted but still referenced.
    CSharedPtr<SatelliteInstance> instance = group->Lookup(MakeSatelliteId(43013));
    ASSERT_TRUE(catalog_.Delete(43013));

    pugi::xml_document document;
    group->WriteXml(document.append_child("View"));
    EXPECT_EQ(XmlToString(document).find("ID43013"), std::string::npos) << XmlToString(document);
    EXPECT_EQ(group->GetNumbers(), (std::vector<uint32_t>{5})) << "the look-up took it out";
    // Exactly one notification in all: the two additions gave none, and dropping the deleted
    // member gave one, although nobody called RemoveSatellite.
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(instance->GetSatellite(group.Get()), nullptr);
    // Releases the last reference to the satellite, so the catalogue look-up that follows must
    // come back empty.
    instance.Reset();
    EXPECT_FALSE(catalog_.LookupShared(43013)) << "nothing holds the deleted satellite any more";
}

} // namespace
