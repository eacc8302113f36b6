// Solar-system body instances and a view's group of them: references given
// back through the catalogue, bodies marked deleted, the document form.
// (No positions are computed: the kernels are not needed here.)

#include "model/core/ObjectId.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/instances/SPICEBodyInstance.h"
#include "model/core/Xml.h"

#include "instance_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks how body instances and their groups hold references to bodies, and how a group is read
// from and written to a document. Before each test the fixture loads its own catalogue and
// installs a static default instance, from which instances made without a template take their
// attributes. Groups are filled by AddBody or ReadXml and searched by object ids that carry the
// kind. Reference counts are compared before and after instances end, so holders must be reset
// before a count is read.
TrackableObjectInstance::Attributes DefaultAttributes()
{
    TrackableObjectInstance::Attributes attributes;
    attributes.color = 65280;
    attributes.colorBackground = 0xFF00FF;
    attributes.shape = 2;
    attributes.unitTracks = 1;
    attributes.lineForward = 1;
    attributes.lineBackward = 2;
    attributes.numTracksForward = 0.5;
    attributes.numTracksBackward = 0.5;
    // With these flags true, a reader that fell back to the default for a missing attribute would
    // give true where DocumentReadingRules expects false.
    attributes.display = true;
    attributes.displayLabel = true;
    attributes.opaque = true;
    return attributes;
}

class BodyInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The catalogue must be loaded before Body() can find anything.
        catalog_.LoadBodies();
        CSharedPtr<SPICEBodyInstance> defaults(new SPICEBodyInstance());
        defaults->SetAttributes(DefaultAttributes());
        SPICEBodyInstance::SetDefaultInstance(defaults);
    }
    // The default instance is static and would outlast the fixture, so it is cleared here; this
    // runs even after an ASSERT has ended the test body early.
    void TearDown() override { SPICEBodyInstance::SetDefaultInstance({}); }

    SPICEBody* Body(uint32_t key) { return catalog_.Lookup(key); }

    // As a fixture member it outlives the locals of a test body, so groups and instances built on
    // &catalog_ end before it does.
    SPICEBodyCatalog catalog_;
};

TEST_F(BodyInstanceTest, InstancesGiveTheirReferenceBackThroughTheCatalogue)
{
    SPICEBody* moon = Body(301);
    ASSERT_NE(moon, nullptr);
    // The one reference is the catalogue's own: Lookup hands out a plain pointer and adds none.
    EXPECT_EQ(moon->GetRefCount(), 1);
    {
        CSharedPtr<SPICEBodyInstance> instance(new SPICEBodyInstance(&catalog_, moon, nullptr));
        EXPECT_EQ(moon->GetRefCount(), 2);
        EXPECT_EQ(instance->GetBody(), moon);
        EXPECT_EQ(instance->GetBodyKey(), 301u);
        EXPECT_EQ(instance->GetAttributes(), DefaultAttributes()) << "the default instance's attributes";
        EXPECT_FALSE(instance->IsEpochKeyed());
    }
    EXPECT_EQ(moon->GetRefCount(), 1);

    // A body the catalogue does not list is released directly.
    CSharedPtr<SPICEBody> loose(new SPICEBody(*FindSPICEBodyRow(4)));
    {
        // loose owns the first reference and the instance adds the second, which must come back
        // although the catalogue has no entry for this object.
        CSharedPtr<SPICEBodyInstance> instance(new SPICEBodyInstance(&catalog_, loose.Get(), nullptr));
        EXPECT_EQ(loose->GetRefCount(), 2);
    }
    EXPECT_EQ(loose->GetRefCount(), 1);

    // A template gives its attributes.
    CSharedPtr<SPICEBodyInstance> model(new SPICEBodyInstance());
    // Colour and shape differ from the default instance's, so the comparison below fails if the
    // template is ignored.
    TrackableObjectInstance::Attributes attributes;
    attributes.color = 0x0000FF;
    attributes.shape = 9;
    model->SetAttributes(attributes);
    CSharedPtr<SPICEBodyInstance> styled(new SPICEBodyInstance(&catalog_, moon, model.Get()));
    EXPECT_EQ(styled->GetAttributes(), attributes);
    EXPECT_EQ(CSharedPtr<SPICEBodyInstance>(new SPICEBodyInstance())->GetBody(), nullptr);
}

TEST_F(BodyInstanceTest, GroupMembershipAndLookup)
{
    CSharedPtr<SPICEBodyInstanceGroup> group(new SPICEBodyInstanceGroup(&catalog_));
    EXPECT_TRUE(group->AddBody(10, Body(10)));
    EXPECT_TRUE(group->AddBody(301, Body(301)));
    // A key already in the group is refused, and so is a null body; neither changes the key list
    // checked next.
    EXPECT_FALSE(group->AddBody(301, Body(301)));
    EXPECT_FALSE(group->AddBody(7, nullptr));
    EXPECT_EQ(group->GetKeys(), (std::vector<uint32_t>{10, 301}));
    EXPECT_TRUE(group->Lookup(MakeSPICEBodyId(301)));
    // The id carries the kind as well as the number: 301 as a satellite, as an observer or as a
    // bare number does not find body 301.
    EXPECT_FALSE(group->Lookup(MakeSatelliteId(301)));
    EXPECT_FALSE(group->Lookup(MakeObserverId(301)));
    EXPECT_FALSE(group->Lookup(301));
    EXPECT_FALSE(group->Lookup(MakeSPICEBodyId(4)));

    group->SetAllSelected(true);
    EXPECT_TRUE(group->Lookup(MakeSPICEBodyId(10))->IsSelected());
    int modified = 0;
    // Installed after the adds, so the count covers the removals alone: removing the absent 4
    // reports nothing, removing 10 reports once.
    group->SetModifiedHandler([&modified] { ++modified; });
    // This reference keeps the instance alive after RemoveBody, so that its deleted mark can still
    // be read.
    CSharedPtr<SPICEBodyInstance> sun = group->Lookup(MakeSPICEBodyId(10));
    EXPECT_FALSE(group->RemoveBody(4));
    EXPECT_TRUE(group->RemoveBody(10));
    EXPECT_EQ(modified, 1);
    EXPECT_TRUE(sun->IsDeleted());
    EXPECT_EQ(group->GetCount(), 1u);

    CSharedPtr<SPICEBodyInstance> moon = group->Lookup(MakeSPICEBodyId(301));
    group.Reset();
    EXPECT_TRUE(moon->IsDeleted()) << "the group's end marks its instances";
    // Each instance holds a reference to its body, so both must go before the counts can fall back
    // to the catalogue's one.
    moon.Reset();
    sun.Reset();
    // This also shows that the refused second AddBody of 301 kept no reference.
    EXPECT_EQ(Body(301)->GetRefCount(), 1);
    EXPECT_EQ(Body(10)->GetRefCount(), 1);
}

TEST_F(BodyInstanceTest, DocumentReadingRules)
{
    pugi::xml_document document;
    // Keys come from the digits after the first two characters, whatever those are, so xx301 gives
    // 301. The number 4294967306 is 2^32 + 10: cut to 32 bits it would pass for the Sun.
    const pugi::xml_node element = Parse(document,
                                         "<spicebodygroup Name=\"Bodies\">"
                                         "<ID10 COLOR=\"65535\"/>"       // the Sun
                                         "<ID10 COLOR=\"1\"/>"           // the first wins
                                         "<ID399 DISPLAY=\"1\"/>"        // not in the body table
                                         "<ID0/><I/><ID/><ID4294967306/>" // nothing for these
                                         "<xx301 DISPLAY=\"0\" SHAPE=\"5\"/>"
                                         "</spicebodygroup>");
    CSharedPtr<SPICEBodyInstanceGroup> group(new SPICEBodyInstanceGroup(&catalog_));
    ASSERT_TRUE(group->ReadXml(element));
    EXPECT_EQ(group->GetName(), "Bodies");
    EXPECT_EQ(group->GetKeys(), (std::vector<uint32_t>{10, 301}));
    const CSharedPtr<SPICEBodyInstance> sun = group->Lookup(MakeSPICEBodyId(10));
    EXPECT_EQ(sun->GetBody(), Body(10));
    EXPECT_EQ(sun->GetAttributes().color, 65535u);
    EXPECT_FALSE(sun->GetAttributes().display) << "without DISPLAY hidden, whatever the default says";
    EXPECT_FALSE(sun->GetAttributes().opaque);
    EXPECT_EQ(sun->GetAttributes().shape, 2) << "missing numbers keep the default's";
    const CSharedPtr<SPICEBodyInstance> moon = group->Lookup(MakeSPICEBodyId(301));
    EXPECT_TRUE(moon->GetAttributes().display) << "DISPLAY=\"0\" is present";
    EXPECT_EQ(moon->GetAttributes().shape, 5);

    CSharedPtr<SPICEBodyInstanceGroup> other(new SPICEBodyInstanceGroup(&catalog_));
    other->SetName("kept");
    pugi::xml_document wrong;
    // The element name is checked before anything is taken over, so a refused document leaves the
    // name and the members as they were.
    EXPECT_FALSE(other->ReadXml(Parse(wrong, "<SatelliteGroup Name=\"x\"><ID10/></SatelliteGroup>")));
    EXPECT_EQ(other->GetName(), "kept");
    EXPECT_EQ(other->GetCount(), 0u);

    CSharedPtr<SPICEBodyInstanceGroup> noCatalog(new SPICEBodyInstanceGroup(nullptr));
    EXPECT_TRUE(noCatalog->ReadXml(element));
    EXPECT_EQ(noCatalog->GetCount(), 0u) << "no catalogue, no bodies";
}

TEST_F(BodyInstanceTest, DocumentRoundTrip)
{
    CSharedPtr<SPICEBodyInstanceGroup> group(new SPICEBodyInstanceGroup(&catalog_));
    group->SetName("Sky & <sea>");
    ASSERT_TRUE(group->AddBody(10, Body(10)));
    ASSERT_TRUE(group->AddBody(5, Body(5)));
    TrackableObjectInstance::Attributes attributes = DefaultAttributes();
    // One third has no finite decimal form, so the exact comparison at the end holds only if the
    // text carries enough digits.
    attributes.numTracksForward = 1.0 / 3.0;
    attributes.unitTracks = 4;
    // A false display must be left out when writing, since the reader takes the mere presence of
    // DISPLAY as true.
    attributes.display = false;
    attributes.opaque = false;
    group->Lookup(MakeSPICEBodyId(5))->SetAttributes(attributes);

    pugi::xml_document document;
    group->WriteXml(document.append_child("View"));
    const std::string text = XmlToString(document);
    pugi::xml_document reread;
    ASSERT_TRUE(LoadXmlText(text, reread));
    CSharedPtr<SPICEBodyInstanceGroup> read(new SPICEBodyInstanceGroup(&catalog_));
    // The group was written beneath View, so its element is the first child of the document
    // element.
    ASSERT_TRUE(read->ReadXml(DocumentElement(reread).first_child()));
    EXPECT_EQ(read->GetName(), group->GetName());
    // Equal keys are required before the loop, which dereferences the result of each Lookup in the
    // reread group.
    ASSERT_EQ(read->GetKeys(), group->GetKeys()) << text;
    group->ForEach([&](uint32_t key, SPICEBodyInstance& instance) {
        EXPECT_EQ(read->Lookup(MakeSPICEBodyId(key))->GetAttributes(), instance.GetAttributes()) << key;
    });
}

TEST_F(BodyInstanceTest, DeletedBodyLeavesTheGroupAndTheDocument)
{
    // A body of our own, listed in the catalogue, that can be marked deleted
    // without touching the shared rows.
    SPICEBody* comet = new SPICEBody(SPICEBodyRow{-5, 61045, 1.0, "", ""});
    // The catalogue takes over the reference from new, so comet stays valid here as long as the
    // catalogue keeps it.
    catalog_.Add(comet->GetId(), comet);
    // A negative id is stored as its magnitude with bit 21 set: 2097152 + 5 = 2097157.
    ASSERT_EQ(comet->GetId(), 2097157u);

    CSharedPtr<SPICEBodyInstanceGroup> group(new SPICEBodyInstanceGroup(&catalog_));
    int modified = 0;
    // Installed before the adds, yet the final count is 1: adding a body does not call the
    // handler, dropping the deleted one does.
    group->SetModifiedHandler([&modified] { ++modified; });
    ASSERT_TRUE(group->AddBody(10, Body(10)));
    ASSERT_TRUE(group->AddBody(comet->GetId(), comet));
    CSharedPtr<SPICEBodyInstance> instance = group->Lookup(MakeSPICEBodyId(comet->GetId()));
    EXPECT_EQ(comet->GetRefCount(), 2);

    comet->MarkDeleted();
    pugi::xml_document document;
    group->WriteXml(document.append_child("View"));
    EXPECT_EQ(XmlToString(document).find("ID2097157"), std::string::npos) << "left out of the document";
    EXPECT_EQ(group->GetCount(), 2u) << "writing changes nothing";

    bool removed = false;
    // Asking for the body with the group at hand is what notices the mark: the instance leaves the
    // group, gives its reference back and reports this through removed.
    EXPECT_EQ(instance->GetBody(group.Get(), &removed), nullptr);
    EXPECT_TRUE(removed);
    EXPECT_EQ(group->GetKeys(), (std::vector<uint32_t>{10}));
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(comet->GetRefCount(), 1) << "given back; the catalogue keeps its own";
    // removed is still true from the first call, so this also shows that the call writes false
    // when nothing is left to remove.
    EXPECT_EQ(instance->GetBody(group.Get(), &removed), nullptr);
    EXPECT_FALSE(removed) << "only once";
}

} // namespace
