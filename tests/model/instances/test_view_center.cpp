// View centres: the type rules, the fall-back to the fixed position when the
// object or observer is gone, the position at a date with the altitude rules,
// panning and altitude changes, and the document and registry forms.
// (Bodies need the SPICE kernels: their centres are tested under viewgroups/.)

#include "model/core/Formatting.h"
#include "model/observers/HorizonMask.h"
#include "model/core/ObjectId.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverGroup.h"
#include "model/observers/ObserverRegistry.h"
#include "model/core/ProfileStore.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/instances/ViewCenter.h"
#include "model/core/Xml.h"

#include "satellite_test_support.h"
#include "test_observer_support.h"

#include "model/core/Messages.h"
#include "model/core/Numbers.h"
#include "model/core/Notifications.h"

#include "instance_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Checks ViewCenter, the record of what a view is centred on: an object, a database observer, a
// named observer or a fixed position. Setters and readers fill the record, Resolve and GetPosition
// look its identifiers up in the catalogues passed as ViewCenterSources, and the fixed position is
// what remains when a lookup fails. GetPosition therefore has a side effect the tests lean on: for
// objects and database observers it stores its result as the fixed position. The later tests send
// records through XML and a profile store, where reading XML checks no identifiers but reading a
// profile does.
constexpr double kEpochJulianDate = 2460311.0; // 2024-01-01 12:00 UTC, the fixtures' epoch
constexpr uint32_t kIssNumber = 25544;

// Holds one satellite and one observer that can be looked up, and deleted, through sources_. A
// fatal failure in SetUp keeps the test body from running, so the tests use both without checking
// them again.
class ViewCenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        uint32_t number = 0;
        const OrbitMeanElementsMessage elements = satellite_test::ElementsOf("ISS-LIKE", &number);
        Satellite* satellite =
            Satellite::CreateFromElements(satellites_.GetRegistry(), kIssNumber, "ISS-LIKE", elements, false);
        ASSERT_NE(satellite, nullptr);
        ASSERT_TRUE(satellites_.SetAt(kIssNumber, satellite));
        observer_ = Observer::Create(observers_, 12, "Site", PositionDeg(-1.5, 52.25, 120));
        ASSERT_NE(observer_, nullptr);
        // A group keeps the observer until the test takes it out.
        group_ = new ObserverGroup(observers_);
        group_->AddObserver(12, observer_);
        // The middle entry is the body catalogue, left null here, so a centre on a body cannot be
        // found. The other pointers lead into this fixture's own members and are valid for as long
        // as it lives.
        sources_ = {&satellites_, nullptr, &observers_.Database()};
    }

    // Takes the observer out of its only group: it is marked deleted and
    // leaves the database.
    void DeleteObserver()
    {
        // No test reads observer_ after this call, because the hold the group had on the observer
        // has ended.
        group_->RemoveObserver(12);
        ASSERT_FALSE(observers_.Database().Contains(12));
    }

    GeodeticPosition SatellitePosition(double julianDate)
    {
        // Asks the satellite directly and not through a ViewCenter, which gives the tests an
        // independent value to compare with. The satellite must still be in the catalogue.
        GeodeticPosition position;
        EXPECT_TRUE(satellites_.LookupShared(kIssNumber)->GetGeodeticPosition(julianDate, position));
        return position;
    }

    SatelliteCatalog satellites_;
    ObserverRegistry observers_;
    Observer* observer_ = nullptr;
    // Built from observers_ and declared after it, so it is destroyed first, while the registry
    // still exists.
    CSharedPtr<ObserverGroup> group_;
    ViewCenterSources sources_;
};

TEST(ViewCenter, NewCentreAndCopy)
{
    const ViewCenter fresh;
    EXPECT_EQ(fresh.GetType(), ViewCenter::kFixedPosition);
    EXPECT_EQ(fresh.GetObjectId(), kNoObjectId);
    EXPECT_EQ(fresh.GetObserverId(), kNoObjectId);
    EXPECT_EQ(fresh.GetFixedPosition(), GeodeticPosition());
    EXPECT_EQ(fresh.GetObserverPosition(), GeodeticPosition());
    EXPECT_EQ(fresh.GetObserverName(), "");
    EXPECT_FALSE(fresh.IsAltitudeInUse());
    EXPECT_FALSE(fresh.IsAltitudeFromObject());
    EXPECT_EQ(fresh.GetFixedAltitudeKm(), 10000);

    ViewCenter source;
    // The order matters: SetObject comes after the observer and coordinate setters, so the type
    // ends as an object centre while the other fields stay filled and take part in the comparison.
    source.SetObserverPosition(10, 20, 30, "Dropped");
    source.SetFixedCoordinates(-5, 6, 7);
    source.SetObject(MakeSatelliteId(5));
    source.SetAltitudeSource(true, 1234);
    source.SetAltitudeInUse(true);
    ViewCenter copy;
    // The result is the destination itself, not a new record.
    EXPECT_EQ(&source.CopyTo(copy), &copy);
    EXPECT_EQ(copy, source) << "every field, the altitude-in-use flag included";
    EXPECT_TRUE(copy.IsAltitudeInUse());
}

// The types are 1, 2, 4 and 8, but they do not combine: 3 is refused even with both an object and
// an observer present. An index has to lie in 1 to 4194302, so 0 and 4194303 (0x3FFFFF, all 22
// index bits set) are refused.
TEST(ViewCenter, SetTypeAcceptsOnlyWhatTheCentreCanShow)
{
    struct Case {
        const char* what;
        ObjectId object;
        ObjectId observer;
        const char* name;
        int32_t requested;
        bool accepted;
    };
    const Case cases[] = {
        {"object index 1", MakeSatelliteId(1), kNoObjectId, "", 1, true},
        {"object index 4194302", MakeSPICEBodyId(4194302), kNoObjectId, "", 1, true},
        {"object index 0", MakeSatelliteId(0), kNoObjectId, "", 1, false},
        {"object index 4194303", MakeSatelliteId(4194303), kNoObjectId, "", 1, false},
        {"no object", kNoObjectId, kNoObjectId, "", 1, false},
        {"observer index 7", kNoObjectId, MakeObserverId(7), "", 2, true},
        {"observer index 0", kNoObjectId, MakeObserverId(0), "", 2, false},
        {"no observer", kNoObjectId, kNoObjectId, "", 2, false},
        {"named observer", kNoObjectId, kNoObjectId, "Somewhere", 8, true},
        {"named observer without name", kNoObjectId, kNoObjectId, "", 8, false},
        {"fixed", kNoObjectId, kNoObjectId, "", 4, true},
        {"zero", MakeSatelliteId(1), MakeObserverId(1), "x", 0, false},
        {"3", MakeSatelliteId(1), MakeObserverId(1), "x", 3, false},
        {"16", MakeSatelliteId(1), MakeObserverId(1), "x", 16, false},
        {"-1", MakeSatelliteId(1), MakeObserverId(1), "x", -1, false},
    };
    for (const Case& c : cases) {
        // The fields through the setters, then back to type 4.
        ViewCenter probe;
        // The name goes in before the identifier. SetObserver empties the name, so a row that
        // gives both keeps the identifier.
        if (*c.name)
            probe.SetObserverPosition(0, 0, 0, c.name);
        if (c.observer != kNoObjectId)
            probe.SetObserver(c.observer);
        probe.SetObject(c.object);
        // Puts the type back to 4 without clearing the object, observer or name. SetType then has
        // to judge by those fields and not by the current type.
        probe.SetFixedPosition(0, 0, 0);
        ASSERT_EQ(probe.GetType(), 4) << c.what;
        EXPECT_EQ(probe.SetType(c.requested), c.accepted) << c.what;
        // A refused request must leave the type at 4 and not at some half-changed value.
        EXPECT_EQ(probe.GetType(), c.accepted ? c.requested : 4) << c.what;
    }
}

TEST(ViewCenter, SettersNormaliseTheLongitudeAndSetTheType)
{
    ViewCenter center;
    center.SetObserver(MakeObserverId(3));
    // 190 degrees east is stored as 190 - 360 = -170. The identifier set just before must go,
    // since one record cannot name two observers.
    center.SetObserverPosition(190, 45, 100, "East of the line");
    EXPECT_EQ(center.GetType(), ViewCenter::kNamedObserver);
    EXPECT_NEAR(center.GetObserverPosition().GetLongitudeDeg(), -170, 1e-12);
    EXPECT_DOUBLE_EQ(center.GetObserverPosition().GetLatitudeDeg(), 45);
    EXPECT_EQ(center.GetObserverPosition().GetAltitude(), 100);
    EXPECT_EQ(center.GetObserverId(), kNoObjectId) << "a named observer has no database observer";

    // The reverse of the step above: choosing a database observer drops the name that was given by
    // hand.
    center.SetObserver(MakeObserverId(3));
    EXPECT_EQ(center.GetType(), ViewCenter::kDatabaseObserver);
    EXPECT_EQ(center.GetObserverName(), "") << "SetObserver empties the name";

    // -200 + 360 = 160. This setter changes the fall-back coordinates alone, which lets a test or
    // caller prepare them without losing the object or observer.
    center.SetFixedCoordinates(-200, 10, 5);
    EXPECT_EQ(center.GetType(), ViewCenter::kDatabaseObserver) << "coordinates alone keep the type";
    EXPECT_NEAR(center.GetFixedPosition().GetLongitudeDeg(), 160, 1e-12);
    // 370 - 360 = 10. Unlike SetFixedCoordinates, this one also makes the fixed position the
    // centre.
    center.SetFixedPosition(370, -10, 0);
    EXPECT_EQ(center.GetType(), ViewCenter::kFixedPosition);
    EXPECT_NEAR(center.GetFixedPosition().GetLongitudeDeg(), 10, 1e-12);

    center.SetAltitudeSource(true, 42);
    EXPECT_TRUE(center.IsAltitudeFromObject());
    EXPECT_EQ(center.GetFixedAltitudeKm(), 42);
}

// Resolve writes a usable copy to its first argument: the type is kept if the target can be found
// and otherwise becomes 4, with the stored fixed position as the centre. The flag says whether the
// caller can be centred on an object at all.
TEST_F(ViewCenterTest, ResolveFallsBackToTheFixedPosition)
{
    ViewCenter satellite;
    satellite.SetFixedCoordinates(3, 4, 0);
    satellite.SetObject(MakeSatelliteId(kIssNumber));
    ViewCenter out;
    satellite.Resolve(out, true, sources_);
    EXPECT_EQ(out.GetType(), 1);
    satellite.Resolve(out, false, sources_);
    EXPECT_EQ(out.GetType(), 4) << "objects not allowed";
    EXPECT_EQ(out.GetFixedPosition(), satellite.GetFixedPosition());

    ViewCenter unknown;
    unknown.SetObject(MakeSatelliteId(99999));
    unknown.Resolve(out, true, sources_);
    EXPECT_EQ(out.GetType(), 4) << "a satellite the catalogue lacks";

    ViewCenter body;
    // This is a valid identifier, but with a null body catalogue there is nothing to find it in.
    // It must fall back, not dereference the null.
    body.SetObject(MakeSPICEBodyId(10));
    body.Resolve(out, true, sources_);
    EXPECT_EQ(out.GetType(), 4) << "no body catalogue given";

    ViewCenter neither;
    neither.SetObject(5); // kind 00: not looked up
    // The top two bits of an identifier give its kind. 5 has neither the satellite's nor the
    // body's, so no catalogue is asked and the type passes through, though the flag below still
    // applies to it.
    neither.Resolve(out, true, sources_);
    EXPECT_EQ(out.GetType(), 1);
    neither.Resolve(out, false, sources_);
    EXPECT_EQ(out.GetType(), 4);

    ViewCenter observer;
    observer.SetObserver(MakeObserverId(12));
    // Objects are not allowed here, yet the observer is kept: the flag concerns objects and not
    // observers.
    observer.Resolve(out, false, sources_);
    EXPECT_EQ(out.GetType(), 2);

    // The record resolves in place as well.
    satellite.Resolve(satellite, true, sources_);
    EXPECT_EQ(satellite.GetType(), 1);
}

TEST_F(ViewCenterTest, DeletedObserverFallsBackWithTheLastComputedPosition)
{
    ViewCenter center;
    center.SetObserver(MakeObserverId(12));
    GeodeticPosition position;
    // This call is needed for what follows, because it stores the observer's position in the
    // centre before the observer goes away.
    ASSERT_TRUE(center.GetPosition(kEpochJulianDate, position, sources_));
    EXPECT_EQ(position, PositionDeg(-1.5, 52.25, 120));
    EXPECT_EQ(center.GetFixedPosition(), position) << "the result is kept as the fixed position";

    DeleteObserver();
    // The failure clears the caller's position but not the stored one, which is why the resolved
    // centre below still stands at the site.
    EXPECT_FALSE(center.GetPosition(kEpochJulianDate, position, sources_));
    EXPECT_EQ(position, GeodeticPosition()) << "cleared";
    ViewCenter resolved;
    center.Resolve(resolved, true, sources_);
    EXPECT_EQ(resolved.GetType(), 4);
    EXPECT_EQ(resolved.GetFixedPosition(), PositionDeg(-1.5, 52.25, 120));
}

TEST_F(ViewCenterTest, DeletedSatelliteFallsBack)
{
    ViewCenter center;
    center.SetObject(MakeSatelliteId(kIssNumber));
    GeodeticPosition position;
    ASSERT_TRUE(center.GetPosition(kEpochJulianDate, position, sources_));
    // A view still holds the satellite when the catalogue deletes it.
    CSharedPtr<Satellite> held = satellites_.LookupShared(kIssNumber);
    ASSERT_TRUE(satellites_.Delete(kIssNumber));
    // The held reference keeps the satellite object alive, but the catalogue decides: once deleted
    // there, the satellite is no longer found.
    EXPECT_FALSE(center.GetPosition(kEpochJulianDate + 0.01, position, sources_));
    ViewCenter resolved;
    center.Resolve(resolved, true, sources_);
    EXPECT_EQ(resolved.GetType(), 4);
    // The failed call above has not overwritten the position stored by the first one, so the view
    // stays where it last was.
    EXPECT_EQ(resolved.GetFixedPosition(), center.GetFixedPosition());
    EXPECT_EQ(resolved.GetFixedPosition().GetAltitude(), 0) << "altitude not in use";
}

// Altitudes are stored in metres and clamped in kilometres. A fixed altitude of 100 in use is
// raised to 250 km, 200000 is lowered to 100000, and with the flag off the stored 123 m comes back
// as 0.123 km.
TEST_F(ViewCenterTest, PositionOfFixedAndNamedCentresWithTheAltitudeClamp)
{
    struct Case {
        int32_t fixedKm;
        bool inUse;
        double wantKm;
    };
    // In use, the altitude is the fixed one clamped to 250..100000 km;
    // otherwise the stored altitude is returned as it is.
    const Case cases[] = {
        {100, true, 250}, {200000, true, 100000}, {250, true, 250}, {100000, true, 100000},
        {5000, true, 5000}, {-3, true, 250}, {100, false, 0.123},
    };
    for (const Case& c : cases) {
        for (const bool named : {false, true}) {
            ViewCenter center;
            if (named)
                center.SetObserverPosition(20, 30, 123, "n");
            else
                center.SetFixedPosition(20, 30, 123);
            center.SetAltitudeSource(false, c.fixedKm);
            center.SetAltitudeInUse(c.inUse);
            GeodeticPosition position;
            ASSERT_TRUE(center.GetPosition(kEpochJulianDate, position, sources_));
            EXPECT_NEAR(position.GetLongitudeDeg(), 20, 1e-12);
            EXPECT_NEAR(position.GetLatitudeDeg(), 30, 1e-12);
            EXPECT_DOUBLE_EQ(position.GetAltitudeKm(), c.wantKm) << c.fixedKm << " km, named " << named;
            // The clamp acts on the returned position and not on the record. A named centre does
            // not touch the fixed position either, so that stays at its initial 0, unlike with an
            // object or a database observer.
            EXPECT_EQ(center.GetFixedPosition().GetAltitude(), named ? 0 : 123) << "the stored position is kept";
        }
    }

    ViewCenter missing;
    missing.SetObserver(MakeObserverId(77));
    missing.SetAltitudeInUse(true);
    // Starts with values other than zero so that the clearing can be seen.
    GeodeticPosition position = PositionDeg(1, 2, 3);
    EXPECT_FALSE(missing.GetPosition(kEpochJulianDate, position, sources_));
    EXPECT_EQ(position.GetLongitude(), 0);
    // On failure the position is first cleared and then clamped, so its 0 km becomes 250. The
    // fixed altitude of 10000 km does not come into it.
    EXPECT_EQ(position.GetAltitudeKm(), 250) << "clamped whatever the result";

    ViewCenter unknownType;
    pugi::xml_document document;
    pugi::xml_node element = document.append_child("Center");
    // Type 3 has to come in through the document, since SetType refuses it and ReadXml does not
    // check. GetPosition is then the place that rejects it.
    element.append_attribute("CENTER_TYPE") = 3;
    unknownType.ReadXml(element);
    EXPECT_FALSE(unknownType.GetPosition(kEpochJulianDate, position, sources_));
}

// With the altitude not in use the result lies on the ground, whatever the source says. In use, it
// is either the object's own altitude or the fixed 3000 km, which the clamp leaves as it is.
TEST_F(ViewCenterTest, SatellitePositionWithEachAltitudeSource)
{
    struct Case {
        bool inUse;
        bool fromObject;
        const char* want; // "zero", "object", "fixed"
    };
    const Case cases[] = {
        {false, false, "zero"}, {false, true, "zero"}, {true, true, "object"}, {true, false, "fixed"}};
    const double t = kEpochJulianDate + 0.25;
    const GeodeticPosition truth = SatellitePosition(t);
    for (const Case& c : cases) {
        ViewCenter center;
        center.SetObject(MakeSatelliteId(kIssNumber));
        center.SetAltitudeSource(c.fromObject, 3000);
        center.SetAltitudeInUse(c.inUse);
        GeodeticPosition position;
        ASSERT_TRUE(center.GetPosition(t, position, sources_));
        // Compared exactly: the centre must pass on the satellite's own longitude and latitude for
        // the same date, without rounding.
        EXPECT_EQ(position.GetLongitude(), truth.GetLongitude());
        EXPECT_EQ(position.GetLatitude(), truth.GetLatitude());
        const std::string want = c.want;
        const double wantKm = want == "zero" ? 0.0 : want == "fixed" ? 3000.0 : truth.GetAltitudeKm();
        EXPECT_NEAR(position.GetAltitudeKm(), wantKm, 1e-9) << want;
        // The stored copy includes the altitude just chosen, so a later fall-back shows the same
        // view and not only the same ground point.
        EXPECT_EQ(center.GetFixedPosition(), position) << "kept as the fixed position";
        EXPECT_EQ(center.GetType(), 1);
    }
    // About 400 km: the clamp leaves the object's own altitude alone.
    EXPECT_GT(truth.GetAltitudeKm(), 250);
}

TEST_F(ViewCenterTest, PanContinuesFromTheObjectsLastPosition)
{
    const double t = kEpochJulianDate + 0.1;
    ViewCenter center;
    center.SetObject(MakeSatelliteId(kIssNumber));
    center.SetAltitudeSource(true, 10000);
    GeodeticPosition position;
    ASSERT_TRUE(center.GetPosition(t, position, sources_));

    // Panning turns an object centre into a fixed one, starting from the object's position at t.
    // The link to the object's altitude goes too, because a fixed centre has no object to take it
    // from.
    center.Pan(t, 1.0, -2.0, sources_);
    EXPECT_EQ(center.GetType(), 4);
    EXPECT_FALSE(center.IsAltitudeFromObject());
    GeodeticPosition want = position;
    want.AddLongitudeDeg(1.0);
    want.AddLatitudeDeg(-2.0);
    EXPECT_EQ(center.GetFixedPosition(), want);

    // Panning a fixed centre: longitude wraps, latitude stops at the pole.
    ViewCenter fixed;
    fixed.SetFixedPosition(179, 89, 0);
    // 179 + 2 = 181 wraps to -179, while 89 + 5 = 94 stops at 90 and does not carry over to the
    // far side of the pole.
    fixed.Pan(t, 2, 5, sources_);
    EXPECT_NEAR(fixed.GetFixedPosition().GetLongitudeDeg(), -179, 1e-9);
    EXPECT_DOUBLE_EQ(fixed.GetFixedPosition().GetLatitudeDeg(), 90);
    // From the pole, 90 - 200 = -110 stops at -90, so one large step cannot push the latitude out
    // of range.
    fixed.Pan(t, 0, -200, sources_);
    EXPECT_DOUBLE_EQ(fixed.GetFixedPosition().GetLatitudeDeg(), -90);

    // A named observer's position becomes the fixed one.
    ViewCenter named;
    named.SetObserverPosition(10, 20, 0, "Dropped");
    named.Pan(t, 1, 1, sources_);
    EXPECT_EQ(named.GetType(), 4);
    EXPECT_NEAR(named.GetFixedPosition().GetLongitudeDeg(), 11, 1e-9);
    EXPECT_NEAR(named.GetFixedPosition().GetLatitudeDeg(), 21, 1e-9);

    // An object that cannot be found leaves the fixed position where it was.
    ViewCenter lost;
    lost.SetFixedCoordinates(5, 5, 0);
    lost.SetObject(MakeSatelliteId(424242));
    lost.Pan(t, 1, 0, sources_);
    // The failed lookup does not cancel the pan: the centre still becomes fixed and moves from 5
    // to 6 degrees.
    EXPECT_EQ(lost.GetType(), 4);
    EXPECT_NEAR(lost.GetFixedPosition().GetLongitudeDeg(), 6, 1e-9);
}

TEST_F(ViewCenterTest, AdjustFixedAltitude)
{
    struct Case {
        int32_t startKm;
        int32_t changeKm;
        int32_t wantKm;
    };
    // A change whose result would be below 1 km or beyond a 32-bit integer is refused whole, not
    // clamped. 1000 - 999 = 1 is accepted, 1000 - 1000 = 0 is not, and 2147483000 + 1000 would
    // pass 2147483647.
    const Case cases[] = {{1000, 500, 1500}, {1000, -999, 1}, {1000, -1000, 1000}, {1000, -5000, 1000},
                          {2147483000, 1000, 2147483000}};
    for (const Case& c : cases) {
        ViewCenter center; // fixed: "from the object" has no object to ask
        center.SetAltitudeSource(true, c.startKm);
        center.AdjustFixedAltitude(kEpochJulianDate, c.changeKm, sources_);
        EXPECT_EQ(center.GetFixedAltitudeKm(), c.wantKm) << c.startKm << " + " << c.changeKm;
        // Holds for the refused rows as well: asking for a change is enough to move the source to
        // the fixed altitude.
        EXPECT_FALSE(center.IsAltitudeFromObject());
    }

    // From the object: its current altitude, rounded up to whole km, first.
    const double t = kEpochJulianDate + 0.3;
    ViewCenter center;
    center.SetObject(MakeSatelliteId(kIssNumber));
    center.SetAltitudeSource(true, 10000);
    center.AdjustFixedAltitude(t, 10, sources_);
    const double objectKm = SatellitePosition(t).GetAltitudeKm();
    // For example, an object at 412.3 km would start from 413 and end at 423 km.
    EXPECT_EQ(center.GetFixedAltitudeKm(), static_cast<int32_t>(std::ceil(objectKm)) + 10);
    // The fixed position keeps the object's altitude before rounding. Just the whole-kilometre
    // setting is rounded.
    EXPECT_NEAR(center.GetFixedPosition().GetAltitudeKm(), objectKm, 1e-9);
    EXPECT_FALSE(center.IsAltitudeFromObject());
    EXPECT_FALSE(center.IsAltitudeInUse()) << "the view's flag is left as it was";
}

TEST_F(ViewCenterTest, Description)
{
    // Starts with some text so that an emptied result differs from one left alone. An object
    // centre empties it.
    std::string text = "unchanged";
    ViewCenter object;
    object.SetObject(MakeSatelliteId(kIssNumber));
    object.GetDescription(text, true, sources_);
    EXPECT_EQ(text, "");

    ViewCenter fixed;
    fixed.SetFixedPosition(-0.0015, 51.4779, 0);
    fixed.GetDescription(text, true, sources_);
    // 0.0015 degrees is 5.4 seconds, and 0.4779 degrees is 28 minutes 40.44 seconds. The literal
    // is split after the degree sign because a hex escape would otherwise take in the digits that
    // follow it.
    EXPECT_EQ(text, "0\xC2\xB0" "00'05.40\" W, 51\xC2\xB0" "28'40.44\" N");

    ViewCenter named;
    named.SetObserverPosition(1, 2, 3, "Dropped city");
    named.GetDescription(text, true, sources_);
    EXPECT_EQ(text, "Dropped city");

    ViewCenter observer;
    observer.SetObserver(MakeObserverId(12));
    // The temporary pointer holds the new mask until the whole statement ends, so the mask is
    // alive throughout AddOrReplace.
    observers_.Masks().AddOrReplace("Roof", CSharedPtr<HorizonMask>(new HorizonMask(&observers_)).Get());
    observer_->SetHorizonMaskName("Roof", false);
    observer.GetDescription(text, true, sources_);
    EXPECT_EQ(text, "Site [Roof]");
    // The flag adds the mask's name in brackets, and without it the same observer gives the plain
    // name.
    observer.GetDescription(text, false, sources_);
    EXPECT_EQ(text, "Site");

    DeleteObserver();
    text = "kept";
    observer.GetDescription(text, true, sources_);
    EXPECT_EQ(text, "kept") << "an observer no longer in the database leaves the text";
}

// --- Document form ---------------------------------------------------------

std::vector<ViewCenter> SampleCenters()
{
    // One record for each kind of centre, with values that are hard to store. SetFixedCoordinates
    // is used where the object type has to be kept.
    std::vector<ViewCenter> centers(6);
    centers[0].SetFixedPosition(-122.419416, 37.774929, 52.5);
    centers[1].SetObject(MakeSatelliteId(kIssNumber));
    centers[1].SetFixedCoordinates(0.1, 0.2, 0.3);
    centers[1].SetAltitudeSource(true, 777);
    centers[2].SetObject(MakeSPICEBodyId(301));
    centers[2].SetFixedCoordinates(179.999999, -89.5, -10);
    centers[3].SetObserver(MakeObserverId(12));
    centers[3].SetObserverPosition(45.123456789, 12.3, 4, "Tokyo \xE6\x9D\xB1\xE4\xBA\xAC & <co>");
    // Needed again because SetObserverPosition drops the database observer and makes the centre a
    // named one. This puts the type back to 2.
    centers[3].SetObserver(MakeObserverId(12));
    // Thirds have no finite decimal form, so they come back equal only if enough digits are
    // written to restore the same double.
    centers[4].SetObserverPosition(1.0 / 3.0, -2.0 / 3.0, 1e-3, "Third");
    centers[5].SetObject(5); // neither kind: kept as it stands
    // A negative altitude is stored as given, since the limits apply when a position is computed
    // and not in this setter.
    centers[5].SetAltitudeSource(false, -7);
    return centers;
}

TEST_F(ViewCenterTest, DocumentRoundTripIsExact)
{
    // Goes through text and a second parse, so escaping and number formatting are tested along
    // with the attributes. The samples leave the altitude-in-use flag off, as the document form
    // does not carry it.
    for (const ViewCenter& center : SampleCenters()) {
        pugi::xml_document document;
        center.WriteXml(document.append_child("Center"));
        const std::string text = XmlToString(document);
        pugi::xml_document reread;
        ASSERT_TRUE(LoadXmlText(text, reread));
        ViewCenter read;
        // Stale values that reading has to replace. An attribute missing from the output would
        // leave a 9 or this name behind and break the comparison.
        read.SetObserverPosition(9, 9, 9, "stale");
        read.ReadXml(DocumentElement(reread));
        EXPECT_EQ(read, center) << text;
    }
}

TEST(ViewCenter, DocumentAttributesAsWritten)
{
    ViewCenter center;
    center.SetObject(MakeSPICEBodyId(10));
    center.SetFixedPosition(90, -45, 12.5);
    center.SetAltitudeSource(true, 500);
    center.SetAltitudeInUse(true);
    pugi::xml_document document;
    center.WriteXml(document.append_child("C"));
    // Identifiers are written as signed 32-bit numbers: body 10 is 0xC000000A, hence -1073741814,
    // and no observer is -1. The object is still written though the type is 4, and the
    // altitude-in-use flag set above does not appear.
    EXPECT_EQ(XmlToString(document),
              "<C CENTER_TYPE=\"4\" CENTER_TRACKABLE_OBJECT=\"-1073741814\" CENTER_OBSERVER=\"-1\" "
              "CENTER_OBSERVER_NAME=\"\" CENTER_OBSERVER_LONGITUDE=\"0\" CENTER_OBSERVER_LATITUDE=\"0\" "
              "CENTER_OBSERVER_ALTITUDE=\"0\" CENTER_LONGITUDE=\"90\" CENTER_LATITUDE=\"-45\" "
              "CENTER_ALTITUDE=\"12.5\" CENTER_ALTITUDE_FIXED_KM=\"500\" CENTER_ALTITUDE_SATELLITE=\"1\"/>");
}

TEST(ViewCenter, DocumentReadingRules)
{
    struct Case {
        const char* attributes;
        ObjectId wantObject;
        ObjectId wantObserver;
    };
    const ObjectId keptObject = MakeSatelliteId(1);
    const ObjectId keptObserver = MakeObserverId(2);
    // CENTER_SATELLITE holds a plain number that is turned into a satellite identifier. It counts
    // when CENTER_TRACKABLE_OBJECT is missing or damaged, and gives way when that one is readable.
    // In the observer row, 0x40400007 masked to its 22 index bits leaves 7. Spaces around a whole
    // number are accepted.
    const Case cases[] = {
        {"", keptObject, keptObserver},
        {"CENTER_SATELLITE=\"25544\"", MakeSatelliteId(25544), keptObserver},
        {"CENTER_TRACKABLE_OBJECT=\"-1073741814\" CENTER_SATELLITE=\"25544\"", MakeSPICEBodyId(10), keptObserver},
        {"CENTER_TRACKABLE_OBJECT=\"5\"", 5, keptObserver},
        {"CENTER_TRACKABLE_OBJECT=\"-1\"", kNoObjectId, keptObserver},
        {"CENTER_OBSERVER=\"7\"", keptObject, MakeObserverId(7)},
        // Only the index bits count; the observer kind is set.
        {"CENTER_OBSERVER=\"1077936135\"", keptObject, MakeObserverId(7)}, // 0x40400007
        {"CENTER_OBSERVER=\"-1\"", keptObject, kNoObjectId},
        // Regression: read by their leading digits, damaged values centred
        // the view on satellite 2 or observer 7. A value that is no whole
        // number keeps the field.
        {"CENTER_OBSERVER=\"junk\"", keptObject, keptObserver},
        {"CENTER_TRACKABLE_OBJECT=\"1073741826.5\"", keptObject, keptObserver},
        {"CENTER_TRACKABLE_OBJECT=\"1073741826abc\"", keptObject, keptObserver},
        {"CENTER_SATELLITE=\"2E0\"", keptObject, keptObserver},
        {"CENTER_TRACKABLE_OBJECT=\"1.07374E+09\" CENTER_SATELLITE=\"25544\"", MakeSatelliteId(25544), keptObserver},
        {"CENTER_OBSERVER=\"7.9\"", keptObject, keptObserver},
        {"CENTER_OBSERVER=\" 7 \"", keptObject, MakeObserverId(7)},
    };
    for (const Case& c : cases) {
        ViewCenter center;
        // Both identifiers start with known values, so a field that was kept can be told from one
        // reset to no object.
        center.SetObserver(keptObserver);
        center.SetObject(keptObject);
        pugi::xml_document document;
        ASSERT_TRUE(LoadXmlText(std::string("<C ") + c.attributes + " />", document));
        center.ReadXml(DocumentElement(document));
        EXPECT_EQ(center.GetObjectId(), c.wantObject) << c.attributes;
        EXPECT_EQ(center.GetObserverId(), c.wantObserver) << c.attributes;
    }

    // Missing attributes keep their fields, except the name, which is emptied.
    ViewCenter center;
    center.SetObserverPosition(10, 20, 30, "Named");
    center.SetFixedCoordinates(1, 2, 3);
    center.SetAltitudeSource(true, 99);
    const ViewCenter before = center;
    pugi::xml_document document;
    ASSERT_TRUE(LoadXmlText("<C CENTER_LATITUDE=\"-12.5\" />", document));
    center.ReadXml(DocumentElement(document));
    EXPECT_EQ(center.GetType(), before.GetType());
    // The type is still that of a named observer, so a document without the name attribute yields
    // a named centre with no name.
    EXPECT_EQ(center.GetObserverName(), "");
    EXPECT_EQ(center.GetObserverPosition(), before.GetObserverPosition());
    EXPECT_EQ(center.GetFixedPosition().GetLongitude(), before.GetFixedPosition().GetLongitude());
    EXPECT_DOUBLE_EQ(center.GetFixedPosition().GetLatitudeDeg(), -12.5);
    EXPECT_EQ(center.GetFixedPosition().GetAltitude(), 3);
    EXPECT_EQ(center.GetFixedAltitudeKm(), 99);
    EXPECT_TRUE(center.IsAltitudeFromObject());

    // No validation while reading: an impossible type is taken as it stands.
    ASSERT_TRUE(LoadXmlText("<C CENTER_TYPE=\"8\" CENTER_ALTITUDE_SATELLITE=\"0\" />", document));
    // SetType would refuse 8 here for want of a name. Reading accepts it and leaves the decision
    // to the moment the centre is used.
    center.ReadXml(DocumentElement(document));
    EXPECT_EQ(center.GetType(), 8);
    EXPECT_EQ(center.GetObserverName(), "");
    EXPECT_FALSE(center.IsAltitudeFromObject());
}

TEST_F(ViewCenterTest, DocumentCentreOfAVanishedObjectFallsBackAtUse)
{
    ViewCenter center;
    center.SetObject(MakeSatelliteId(kIssNumber));
    GeodeticPosition position;
    // Stores the satellite's position in the centre before it is written, so the document itself
    // carries the place to fall back to.
    ASSERT_TRUE(center.GetPosition(kEpochJulianDate, position, sources_));
    pugi::xml_document document;
    center.WriteXml(document.append_child("Center"));

    CSharedPtr<Satellite> held = satellites_.LookupShared(kIssNumber);
    ASSERT_TRUE(satellites_.Delete(kIssNumber));
    // Gives back the test's own reference, so that nothing here keeps the deleted satellite alive.
    held.Reset();
    ASSERT_FALSE(satellites_.LookupShared(kIssNumber));

    ViewCenter read;
    read.ReadXml(DocumentElement(document));
    // Reading does not consult the catalogue, so the vanished satellite's identifier and type come
    // back unchanged. Resolve makes the change afterwards, in its own copy.
    EXPECT_EQ(read, center) << "read as written";
    ViewCenter resolved;
    read.Resolve(resolved, true, sources_);
    EXPECT_EQ(resolved.GetType(), 4);
    EXPECT_EQ(resolved.GetFixedPosition(), position) << "the last position computed";
}

// Regression: NaN, 1e308 and infinite coordinates from documents and
// settings were kept, written back, and gave positions with NaN elevations
// that still reported success. Each position is refused whole with a
// warning, as observers are.
TEST_F(ViewCenterTest, UnusableStoredCoordinatesAreRefusedWithAWarning)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        const char* key;
        double value;
    };
    // The list holds finite values just out of range as well as NaN and infinity. A stored
    // longitude of 361 is refused, although the setters wrap 370 to 10: stored data is checked,
    // not normalised.
    const Case cases[] = {
        {"fixed longitude NaN", "CENTER_LONGITUDE", nan},
        {"fixed latitude 1e308", "CENTER_LATITUDE", 1e308},
        {"fixed latitude 90.5", "CENTER_LATITUDE", 90.5},
        {"fixed longitude 361", "CENTER_LONGITUDE", 361},
        {"fixed altitude -inf", "CENTER_ALTITUDE", -inf},
        {"fixed altitude 1e308", "CENTER_ALTITUDE", 1e308},
        {"observer longitude inf", "CENTER_OBSERVER_LONGITUDE", inf},
        {"observer latitude NaN", "CENTER_OBSERVER_LATITUDE", -nan},
        {"observer altitude NaN", "CENTER_OBSERVER_ALTITUDE", nan},
    };
    ViewCenter good;
    good.SetObserverPosition(10, 20, 30, "Named");
    // Called last so that the centre is a fixed one. GetPosition at the end of the loop then needs
    // no catalogue.
    good.SetFixedPosition(1, 2, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool fromProfile : {false, true}) {
            SCOPED_TRACE(fromProfile ? "settings" : "document");
            // A new sink for each read, so the count below belongs to that read alone.
            auto sink = std::make_shared<observer_test::RecordingSink>();
            ViewCenter read = good;
            if (fromProfile) {
                MemoryProfileStore profile;
                good.WriteProfile(profile, "S");
                // Spoils one number of a complete record, which leaves the other two coordinates
                // of that position usable. They must be refused along with it.
                profile.WriteBinaryDouble("S", c.key, c.value);
                // Attached after the writing, so that just the notices from reading are collected.
                AttachNotificationSink(sink);
                read.ReadProfile(profile, "S", sources_);
            } else {
                pugi::xml_document document;
                pugi::xml_node element = document.append_child("C");
                good.WriteXml(element);
                element.attribute(c.key).set_value(FormatDoubleExact(c.value).c_str());
                AttachNotificationSink(sink);
                read.ReadXml(element);
            }
            // The sink is shared state. It is detached before the first ASSERT below, which could
            // otherwise leave the test with the sink still attached.
            AttachNotificationSink(nullptr);
            // A document's centre keeps what it had; settings start from a
            // new centre's zeros.
            const bool observerKey = std::string(c.key).starts_with("CENTER_OBSERVER_");
            const GeodeticPosition kept;
            // With a bad CENTER_LATITUDE, for instance, a document leaves the fixed position at 1,
            // 2, 3 and settings give zeros. The observer position at 10, 20, 30 survives both.
            EXPECT_EQ(read.GetFixedPosition(), fromProfile && !observerKey ? kept : good.GetFixedPosition());
            EXPECT_EQ(read.GetObserverPosition(),
                      fromProfile && observerKey ? kept : good.GetObserverPosition());

            const std::vector<Notification> posted = sink->Take();
            // One warning for each refused position, not one for each coordinate.
            ASSERT_EQ(posted.size(), 1u);
            EXPECT_EQ(posted[0].message, UWM_LOG_MESSAGE);
            EXPECT_EQ(posted[0].lParam, static_cast<int64_t>(MessageSeverity::Warning));
            EXPECT_NE(posted[0].text.find("The view centre position"), std::string::npos) << posted[0].text;

            // What is written back and computed from it is the good position.
            pugi::xml_document written;
            read.WriteXml(written.append_child("C"));
            const std::string text = XmlToString(written);
            // The search is case-sensitive and the attribute names are in capitals, so a match
            // could come only from a value.
            EXPECT_EQ(text.find("nan"), std::string::npos) << text;
            EXPECT_EQ(text.find("inf"), std::string::npos) << text;
            GeodeticPosition position;
            ASSERT_TRUE(read.GetPosition(kEpochJulianDate, position, sources_));
            EXPECT_TRUE(std::isfinite(position.GetLongitude()) && std::isfinite(position.GetLatitude()) &&
                        std::isfinite(position.GetAltitude()));
        }
    }
}

// --- Registry form ---------------------------------------------------------

TEST_F(ViewCenterTest, ProfileRoundTripAndDefaults)
{
    MemoryProfileStore profile;
    ViewCenter empty;
    // Filled first to show that reading from an empty store resets every field and does not keep
    // what was there, as a document would.
    empty.SetObserverPosition(1, 2, 3, "x");
    empty.ReadProfile(profile, ViewCenter::kProfileSection, sources_);
    ViewCenter fresh;
    EXPECT_EQ(empty, fresh) << "the defaults of a new centre";

    for (const ViewCenter& center : SampleCenters()) {
        // Centres whose object or observer exists keep their type.
        if (center.GetType() == 1 && !IsSatelliteId(center.GetObjectId()))
            continue;
        // The body and the identifier 5 have been passed over above, as neither is a satellite the
        // catalogue can confirm. Each sample overwrites the one before in the same section, so a
        // key left unwritten would show up as the previous sample's value.
        center.WriteProfile(profile, "S");
        ViewCenter read;
        read.ReadProfile(profile, "S", sources_);
        EXPECT_EQ(read, center);
    }

    // The binary forms: 4-byte identifiers and 8-byte doubles.
    ViewCenter center;
    center.SetObject(MakeSatelliteId(kIssNumber));
    center.SetFixedCoordinates(-90, 0, 0);
    center.WriteProfile(profile, "B");
    // Bytes are stored lowest first: 25544 is 0x63C8, and the satellite kind in the top bits makes
    // it 0x400063C8. No observer is all ones.
    EXPECT_EQ(profile.GetBinary("B", "CENTER_TRACKABLE_OBJECT"),
              (std::vector<uint8_t>{0xC8, 0x63, 0x00, 0x40}));
    EXPECT_EQ(profile.GetBinary("B", "CENTER_OBSERVER"), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(profile.GetBinary("B", "CENTER_LONGITUDE"),
              (std::vector<uint8_t>{0, 0, 0, 0, 0, 0x80, 0x56, 0xC0})); // -90.0
    // The type and the fixed altitude are stored as plain integers, not as binary values.
    EXPECT_EQ(profile.GetInt("B", "CENTER_TYPE", 0), 1);
    EXPECT_EQ(profile.GetInt("B", "CENTER_ALTITUDE_FIXED_KM", 0), 10000);
}

TEST_F(ViewCenterTest, ProfileDropsWhatNoLongerExists)
{
    MemoryProfileStore profile;
    ViewCenter center;
    center.SetObject(MakeSatelliteId(31337));
    center.SetAltitudeSource(true, 10);
    center.WriteProfile(profile, "S");
    ViewCenter read;
    // Unlike reading a document, reading settings looks the object up at once. The lost satellite
    // turns the centre into a fixed one and ends the link to its altitude.
    read.ReadProfile(profile, "S", sources_);
    EXPECT_EQ(read.GetType(), 4);
    EXPECT_FALSE(read.IsAltitudeFromObject());
    EXPECT_EQ(read.GetObjectId(), MakeSatelliteId(31337)) << "the identifier stays for the record";

    // The same centre is used again, with its altitude link still set, so the next read shows that
    // an observer leaves the link alone.
    center.SetObserver(MakeObserverId(12));
    center.WriteProfile(profile, "O");
    read.ReadProfile(profile, "O", sources_);
    EXPECT_EQ(read.GetType(), 2);
    EXPECT_TRUE(read.IsAltitudeFromObject()) << "only a lost object clears it";
    DeleteObserver();
    // The stored record has not changed since the last read. The different type comes from the
    // observer having left the database.
    read.ReadProfile(profile, "O", sources_);
    EXPECT_EQ(read.GetType(), 4);

    // A binary value of the wrong size reads as the default.
    profile.WriteBinary("W", "CENTER_TRACKABLE_OBJECT", {1, 2, 3});
    // Four bytes where a double takes eight, and above it three where an identifier takes four.
    // Neither may be read in part.
    profile.WriteBinary("W", "CENTER_LATITUDE", {1, 2, 3, 4});
    profile.WriteInt("W", "CENTER_TYPE", 4);
    read.ReadProfile(profile, "W", sources_);
    // The record read into has been used before, so this also shows that the default replaces the
    // earlier identifier.
    EXPECT_EQ(read.GetObjectId(), kNoObjectId);
    EXPECT_EQ(read.GetFixedPosition().GetLatitude(), 0);
}

} // namespace
