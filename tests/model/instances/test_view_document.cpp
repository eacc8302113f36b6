// A view's part of the document: its satellite, body and observer groups and
// its centre, written to XML and read back into fresh objects, are the same;
// and a centre whose object left the catalogue in between reads back as
// written, then falls back to its last fixed position when resolved.

#include "model/core/ObjectId.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverGroup.h"
#include "model/observers/ObserverInstance.h"
#include "model/observers/ObserverRegistry.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/instances/SPICEBodyInstance.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/instances/SatelliteInstanceGroup.h"
#include "model/instances/ViewCenter.h"
#include "model/core/Xml.h"

#include "satellite_test_support.h"
#include "view_groups_support.h"

#include "instance_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr double kDocumentJulianDate = 2460311.25; // six hours after the fixtures' epoch

// What a view keeps of its objects, as the document stores it.
struct ViewObjects {
    // Inside the initialisers, the name bodies means the catalogue parameter, not the member of
    // the same name. The groups are given the registry and the catalogue, so both should outlive
    // this object.
    explicit ViewObjects(ObserverRegistry& registry, SPICEBodyCatalog& bodies)
        : satellites(new SatelliteInstanceGroup()), bodies(new SPICEBodyInstanceGroup(&bodies)),
          observers(new ObserverInstanceGroup(registry))
    {
    }

    // The order of the groups, with the centre last, is part of the text that the round-trip test
    // compares.
    void WriteXml(pugi::xml_node view)
    {
        satellites->WriteXml(view);
        bodies->WriteXml(view);
        observers->WriteXml(view);
        center.WriteXml(view.append_child("Center"));
    }

    // Offers every child to all three groups, so each group has to ignore elements of another
    // kind, the Center element included. Satellites are found through the catalogue passed in;
    // bodies and observers use what their groups got at construction. The centre is then read by
    // element name and needs no catalogue.
    void ReadXml(const pugi::xml_node& view, const SatelliteCatalog& catalog)
    {
        for (const pugi::xml_node& child : view.children()) {
            satellites->ReadXml(child, catalog);
            bodies->ReadXml(child);
            observers->ReadXml(child);
        }
        center.ReadXml(view.child("Center"));
    }

    CSharedPtr<SatelliteInstanceGroup> satellites;
    CSharedPtr<SPICEBodyInstanceGroup> bodies;
    CSharedPtr<ObserverInstanceGroup> observers;
    ViewCenter center;
};

// Holds one set of catalogues shared by the written and the reread view, so both can end up
// pointing at the very same objects. The registry is declared first and therefore destroyed after
// the group and the sources that depend on it.
class ViewDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        view_groups_test::LoadProgramKernels();
        bodies_.LoadBodies();
        const OrbitMeanElementsMessage iss = satellite_test::ElementsOf("ISS-LIKE");
        const OrbitMeanElementsMessage molniya = satellite_test::ElementsOf("MOLNIYA-LIKE");
        for (const auto& [number, elements] : {std::pair{25544u, iss}, std::pair{40000u, molniya}}) {
            // Each satellite is created in the catalogue's own registry and then entered in the
            // catalogue under the same number, since reading a view back finds it by that number.
            Satellite* satellite = Satellite::CreateFromElements(satellites_.GetRegistry(), number,
                                                                 "SAT " + std::to_string(number), elements, false);
            ASSERT_NE(satellite, nullptr);
            ASSERT_TRUE(satellites_.SetAt(number, satellite));
        }
        // This group keeps the observers in the registry's database independently of any view. A
        // test that wants an observer gone must remove it here as well as from its view.
        members_ = new ObserverGroup(registry_);
        for (const uint32_t id : {1u, 77u}) {
            // Observer 77 lands at longitude 115.5, latitude -19.25 and altitude 770. The id is
            // unsigned, so it is multiplied by a double before the sign is changed; negating it
            // first would wrap around.
            Observer* observer = Observer::Create(registry_, id, "Site " + std::to_string(id),
                                                  PositionDeg(id * 1.5, -(id * 0.25), id * 10.0));
            ASSERT_NE(observer, nullptr);
            members_->AddObserver(id, observer);
        }
        // The pointers go in the order satellites, bodies, observers, and refer to members of this
        // fixture.
        sources_ = {&satellites_, &bodies_, &registry_.Database()};
    }

    // A view with a little of everything, each instance styled its own way.
    void Fill(ViewObjects& view)
    {
        view.satellites->SetName("Satellites of the view");
        ASSERT_TRUE(view.satellites->AddSatellite(25544, FindSatellite(25544)));
        ASSERT_TRUE(view.satellites->AddSatellite(40000, FindSatellite(40000)));
        // Satellite 25544, body 10 and observer 1 keep their defaults while the others are
        // changed, so both cases pass through the document.
        TrackableObjectInstance::Attributes attributes;
        attributes.color = 0x3366FF;
        attributes.shape = 6;
        attributes.unitTracks = 2;
        attributes.numTracksForward = 90;
        // A fractional count shows that the value is not cut to a whole number on the way through
        // the text.
        attributes.numTracksBackward = 12.5;
        attributes.lineForward = 3;
        attributes.display = true;
        attributes.displayLabel = false;
        view.satellites->Lookup(MakeSatelliteId(40000))->SetAttributes(attributes);
        view.satellites->Lookup(MakeSatelliteId(40000))->SetStyle({3, 2, true, false, "10 20:5"});

        view.bodies->SetName("Bodies");
        ASSERT_TRUE(view.bodies->AddBody(10, bodies_.Lookup(10)));
        ASSERT_TRUE(view.bodies->AddBody(301, bodies_.Lookup(301)));
        // The same attributes object is reused: body 301 gets the satellite's shape and track
        // settings, with a new colour and the opaque flag on top.
        attributes.color = 0xC0C0C0;
        attributes.opaque = true;
        view.bodies->Lookup(MakeSPICEBodyId(301))->SetAttributes(attributes);

        view.observers->SetName("Observers");
        ASSERT_TRUE(view.observers->AddObserver(1, FindObserver(1)));
        ASSERT_TRUE(view.observers->AddObserver(77, FindObserver(77)));
        CSharedPtr<ObserverInstance> site;
        ASSERT_TRUE(view.observers->Lookup(site, MakeObserverId(77)));
        site->SetStyle({0x0000FF, 0x00FFFF, 4, true, true, false});
    }

    // Names and key lists are compared first, and a differing list ends the function there. The
    // callbacks below rely on that, because they dereference the looked-up satellite and body
    // copies without a check.
    static void ExpectSame(ViewObjects& read, ViewObjects& written)
    {
        EXPECT_EQ(read.satellites->GetName(), written.satellites->GetName());
        ASSERT_EQ(read.satellites->GetNumbers(), written.satellites->GetNumbers());
        written.satellites->ForEach([&](uint32_t number, SatelliteInstance& instance) {
            const CSharedPtr<SatelliteInstance> copy = read.satellites->Lookup(MakeSatelliteId(number));
            EXPECT_EQ(copy->GetAttributes(), instance.GetAttributes()) << number;
            EXPECT_EQ(copy->GetStyle(), instance.GetStyle()) << number;
            // Compares pointers: the reread instance must refer to the same catalogue object, not
            // to an equal one.
            EXPECT_EQ(copy->GetSatellite(), instance.GetSatellite()) << number;
        });
        EXPECT_EQ(read.bodies->GetName(), written.bodies->GetName());
        ASSERT_EQ(read.bodies->GetKeys(), written.bodies->GetKeys());
        written.bodies->ForEach([&](uint32_t key, SPICEBodyInstance& instance) {
            const CSharedPtr<SPICEBodyInstance> copy = read.bodies->Lookup(MakeSPICEBodyId(key));
            EXPECT_EQ(copy->GetAttributes(), instance.GetAttributes()) << key;
            EXPECT_EQ(copy->GetBody(), instance.GetBody()) << key;
        });
        EXPECT_EQ(read.observers->GetName(), written.observers->GetName());
        ASSERT_EQ(read.observers->GetIds(), written.observers->GetIds());
        written.observers->ForEach([&](uint32_t id, ObserverInstance& instance) {
            CSharedPtr<ObserverInstance> copy;
            // A failure here leaves only the callback, so the remaining observers are still
            // compared.
            ASSERT_TRUE(read.observers->Lookup(copy, MakeObserverId(id)));
            EXPECT_EQ(copy->GetStyle(), instance.GetStyle()) << id;
            EXPECT_EQ(copy->PeekObserver(), instance.PeekObserver()) << id;
        });
        EXPECT_EQ(read.center, written.center);
    }

    // Uses EXPECT rather than ASSERT because a function that returns a value can't contain the
    // plain return of an ASSERT.
    Satellite* FindSatellite(uint32_t number)
    {
        Satellite* satellite = nullptr;
        EXPECT_TRUE(satellites_.Lookup(number, satellite));
        return satellite;
    }
    Observer* FindObserver(uint32_t id)
    {
        Observer* observer = nullptr;
        EXPECT_TRUE(registry_.Database().Lookup(id, observer));
        return observer;
    }

    static std::string Text(const pugi::xml_document& document) { return XmlToString(document); }

    ObserverRegistry registry_;
    CSharedPtr<ObserverGroup> members_;
    SatelliteCatalog satellites_;
    SPICEBodyCatalog bodies_;
    ViewCenterSources sources_;
};

TEST_F(ViewDocumentTest, EveryKindOfCentreRoundTrips)
{
    // One centre for each way of setting it: satellite, body, observer, bare position and named
    // observer position. Only the first also carries an altitude source.
    std::vector<ViewCenter> centers(5);
    centers[0].SetObject(MakeSatelliteId(25544));
    centers[0].SetAltitudeSource(true, 1234);
    centers[1].SetObject(MakeSPICEBodyId(301));
    centers[2].SetObserver(MakeObserverId(77));
    centers[3].SetFixedPosition(-71.0589, 42.3601, 43);
    centers[4].SetObserverPosition(151.2093, -33.8688, 58, "Sydney");
    for (ViewCenter& center : centers) {
        // The last computed position goes into the document too.
        GeodeticPosition position;
        // Has to come before CopyTo, because computing the position stores it in the centre, and
        // the copy is what gets written.
        ASSERT_TRUE(center.GetPosition(kDocumentJulianDate, position, sources_));

        ViewObjects written(registry_, bodies_);
        Fill(written);
        center.CopyTo(written.center);
        pugi::xml_document document;
        written.WriteXml(document.append_child("View"));
        const std::string text = Text(document);

        pugi::xml_document reread;
        ASSERT_TRUE(LoadXmlText(text, reread));
        // Starts from empty groups, so whatever matches afterwards came from the text or was found
        // again through the catalogues.
        ViewObjects read(registry_, bodies_);
        read.ReadXml(DocumentElement(reread), satellites_);
        ExpectSame(read, written);

        // Written again, the text is the same.
        pugi::xml_document again;
        // Comparing the text also covers whatever is written but not checked by ExpectSame, and
        // the order of the elements.
        read.WriteXml(again.append_child("View"));
        EXPECT_EQ(Text(again), text);

        ViewCenter resolved;
        // With all sources still complete, Resolve must keep the kind of centre instead of falling
        // back to a fixed position.
        read.center.Resolve(resolved, true, sources_);
        EXPECT_EQ(resolved.GetType(), center.GetType()) << "everything it refers to still exists";
    }
}

TEST_F(ViewDocumentTest, CentreOfAVanishedSatelliteFallsBack)
{
    ViewObjects written(registry_, bodies_);
    Fill(written);
    written.center.SetObject(MakeSatelliteId(40000));
    GeodeticPosition last;
    // Stores the satellite's position in the centre, so the text below holds both the identifier
    // and the position to fall back on.
    ASSERT_TRUE(written.center.GetPosition(kDocumentJulianDate, last, sources_));
    pugi::xml_document document;
    written.WriteXml(document.append_child("View"));
    // The text is taken while the satellite still exists, so it goes on naming 40000 after the
    // deletion.
    const std::string text = Text(document);

    // The satellite leaves the catalogue and nothing holds it any more.
    written.satellites->RemoveSatellite(40000);
    // The view's instance is removed first, since it refers to the satellite too. The written
    // centre still names 40000, but only by identifier, which does not keep the satellite alive.
    ASSERT_TRUE(satellites_.Delete(40000));
    ASSERT_FALSE(satellites_.LookupShared(40000));

    pugi::xml_document reread;
    ASSERT_TRUE(LoadXmlText(text, reread));
    ViewObjects read(registry_, bodies_);
    read.ReadXml(DocumentElement(reread), satellites_);
    EXPECT_EQ(read.satellites->GetNumbers(), (std::vector<uint32_t>{25544})) << "the lost satellite is skipped";
    // Reading does not check that the object exists; the identifier survives until Resolve looks
    // it up.
    EXPECT_EQ(read.center, written.center) << "the centre reads as written";

    ViewCenter resolved;
    read.center.Resolve(resolved, true, sources_);
    EXPECT_EQ(resolved.GetType(), ViewCenter::kFixedPosition);
    EXPECT_EQ(resolved.GetFixedPosition(), last) << "the last position computed before the save";
    GeodeticPosition position;
    // A day later the position is unchanged, which a centre still following an orbit would not
    // give.
    EXPECT_TRUE(resolved.GetPosition(kDocumentJulianDate + 1, position, sources_));
    EXPECT_EQ(position, last);

    // Saved again, the view keeps the fixed centre and no trace of the satellite.
    resolved.CopyTo(read.center);
    pugi::xml_document again;
    read.WriteXml(again.append_child("View"));
    EXPECT_EQ(Text(again).find("ID40000"), std::string::npos);
    // Type 4 is how the document stores kFixedPosition.
    EXPECT_NE(Text(again).find("CENTER_TYPE=\"4\""), std::string::npos);
}

TEST_F(ViewDocumentTest, CentreOfAVanishedObserverFallsBack)
{
    ViewObjects written(registry_, bodies_);
    Fill(written);
    // Same course as for the satellite, but the observer is found through the registry's database.
    written.center.SetObserver(MakeObserverId(77));
    GeodeticPosition last;
    ASSERT_TRUE(written.center.GetPosition(kDocumentJulianDate, last, sources_));
    // Expected from the formula in SetUp: longitude 115.5, latitude -19.25, altitude 770.
    EXPECT_EQ(last, PositionDeg(77 * 1.5, -77 * 0.25, 770));
    pugi::xml_document document;
    written.WriteXml(document.append_child("View"));
    const std::string text = Text(document);

    // The observer leaves its last group and every view.
    written.observers->RemoveObserver(77);
    // Removing it from the view alone is not enough, as this group holds the observer as well.
    // Once both have let go, the database no longer contains 77, although the written centre still
    // names it.
    members_->RemoveObserver(77);
    ASSERT_FALSE(registry_.Database().Contains(77));

    pugi::xml_document reread;
    ASSERT_TRUE(LoadXmlText(text, reread));
    ViewObjects read(registry_, bodies_);
    read.ReadXml(DocumentElement(reread), satellites_);
    // The text lists observers 1 and 77, but the group looks them up in the registry while
    // reading, so only 1 comes back.
    EXPECT_EQ(read.observers->GetIds(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(read.center, written.center);
    ViewCenter resolved;
    read.center.Resolve(resolved, true, sources_);
    EXPECT_EQ(resolved.GetType(), ViewCenter::kFixedPosition);
    // The observer's coordinates outlive it because GetPosition had put them in the centre before
    // the view was written.
    EXPECT_EQ(resolved.GetFixedPosition(), last);
}

} // namespace
