// Satellite instances: style and its forms, the satellite's deletion, the
// eclipse cache and the close-approach summary.
#include "model/core/ProfileStore.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/instances/SatelliteInstance.h"
#include "satellite_test_support.h"
#include "test_near_kepler.h"

#include "instance_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using kepler::KeplerSatellite;
using kepler::Orbit;

namespace {

// Checks how a SatelliteInstance carries its style, its satellite and its cached results. Style
// values go out through a profile store, a document element or a byte stream and back into a
// second instance, with the elevation list rebuilt from its text on the way. A real catalogue and
// a recording group show a deletion reaching the instance. The eclipse and near-collision caches
// are filled from Kepler orbits whose event counts can be estimated by hand. The default instance
// and the default Sun are shared by the whole process, so the tests that depend on them set them
// first.
CSharedPtr<SatelliteInstance> Bare()
{
    return CSharedPtr<SatelliteInstance>(new SatelliteInstance());
}

// Spaces, commas and colons all separate values, and runs of them count as one. Values outside 0
// up to but not including 90 are dropped, so "10, 20:30 95 -5" gives 10, 20, 30. A list left with
// nothing becomes a single 0, so callers have at least one elevation to draw.
TEST(SatelliteInstanceStyle, ElevationsText)
{
    struct Case {
        const char* text;
        std::vector<double> list;
    } const cases[] = {
        {"10, 20:30 95 -5", {10, 20, 30}},
        {"", {0}},
        {"95", {0}},
        {"  5,,7::8  ", {5, 7, 8}},
        {"abc", {0}},       // no number reads 0, which is kept
        {"89.9 90", {89.9}}, // 90 is not below 90
        {"nan inf 1e1", {10}},
    };
    auto i = Bare();
    for (const Case& c : cases) {
        i->SetElevationsText(c.text);
        EXPECT_EQ(i->GetElevations(), c.list) << "'" << c.text << "'";
        // The text reads back exactly as given, even where some of its values were dropped from
        // the list.
        EXPECT_EQ(i->GetElevationsText(), c.text);
    }
}

TEST(SatelliteInstanceStyle, BareInstanceAndProfileDefaults)
{
    auto i = Bare();
    const SatelliteInstance::Style s = i->GetStyle();
    EXPECT_EQ(s.styleTracks, 1);
    EXPECT_EQ(s.lineFootprint, 1);
    EXPECT_FALSE(s.footprint);
    EXPECT_TRUE(s.shadow);
    EXPECT_EQ(i->GetElevations(), std::vector<double>{0.0});
    EXPECT_TRUE(i->IsEpochKeyed());
    EXPECT_EQ(i->GetSatellite(), nullptr);
    EXPECT_EQ(i->GetCatalogNumber(), 0u);

    // An empty store is not the same as no load: the loader's own fallback for styleTracks is 2,
    // while a bare instance has 1.
    MemoryProfileStore empty;
    i->LoadDefaults(empty, "DefaultSatellite");
    EXPECT_EQ(i->GetStyle().styleTracks, 2);
    EXPECT_TRUE(i->GetStyle().shadow);
    EXPECT_EQ(i->GetAttributes().color, 65280u);
    MemoryProfileStore store;
    SatelliteInstance::Style custom{3, 2, true, false, "10 20"};
    i->SetStyle(custom);
    i->SaveDefaults(store, "DefaultSatellite");
    // The flag is stored as the integer 0. The fallback of -1 tells a stored false from a key that
    // was not written.
    EXPECT_EQ(store.GetInt("DefaultSatellite", "SHADOW", -1), 0);
    auto back = Bare();
    back->LoadDefaults(store, "DefaultSatellite");
    EXPECT_EQ(back->GetStyle(), custom);
    EXPECT_EQ(back->GetElevations(), (std::vector<double>{10, 20}));
}

// A document element without SHADOW shows no shadow, whatever the default
// instance says.
TEST(SatelliteInstanceStyle, DocumentElementWithoutShadow)
{
    // The default instance gets values that differ from a bare one's, so each check below shows
    // whether a field came from the element or from the default.
    auto defaults = Bare();
    SatelliteInstance::Style d = defaults->GetStyle();
    d.shadow = true;
    d.footprint = true;
    d.styleTracks = 7;
    defaults->SetStyle(d);
    SatelliteInstance::SetDefaultInstance(defaults);
    auto sat = satellite_test::MakeSatellite("ISS-LIKE");
    pugi::xml_document doc;
    CSharedPtr<SatelliteInstance> i(
        new SatelliteInstance(sat.Get(), Element(doc, R"(<ID25544 DISPLAY="1" ELEVATIONS="15:25"/>)")));
    EXPECT_FALSE(i->GetStyle().shadow);
    EXPECT_FALSE(i->GetStyle().footprint);
    EXPECT_EQ(i->GetStyle().styleTracks, 7) << "absent numbers keep the default's";
    EXPECT_EQ(i->GetElevations(), (std::vector<double>{15, 25}));
    EXPECT_EQ(i->GetSatellite(), sat.Get());
    EXPECT_EQ(i->GetCatalogNumber(), 25544u);
    // A new instance without a style copies the default's.
    CSharedPtr<SatelliteInstance> j(new SatelliteInstance(sat.Get(), nullptr));
    EXPECT_EQ(j->GetStyle(), d);
    // Clears the shared default so that later tests do not inherit these values. The checks above
    // are EXPECTs, so a failed one still reaches this line.
    SatelliteInstance::SetDefaultInstance({});

    // Round trip through the document form.
    pugi::xml_node e = doc.append_child("ID25544");
    // The default instance is gone by now, so the 7 for styleTracks has to survive in the element
    // itself. A false shadow is written by leaving the attribute out, which matches how a missing
    // one is read.
    i->SaveXml(e);
    EXPECT_FALSE(e.attribute("SHADOW"));
    EXPECT_STREQ(e.attribute("ELEVATIONS").value(), "15:25");
    CSharedPtr<SatelliteInstance> k(new SatelliteInstance(sat.Get(), e));
    EXPECT_EQ(k->GetStyle(), i->GetStyle());
    EXPECT_EQ(k->GetAttributes(), i->GetAttributes());
}

TEST(SatelliteInstanceStyle, StreamRoundTripAndDamage)
{
    auto i = Bare();
    // The text mixes ASCII, a two-byte UTF-8 letter and a character outside the basic plane, so a
    // length counted in bytes or in characters would not match the UTF-16 units in the stream.
    i->SetStyle({5, 3, true, false, "12,\xC3\xA9 40 \xF0\x9F\x9B\xB0"});
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(i->WriteToStream(bytes));
    const size_t base = TrackableObjectInstance::kStreamRecordSize;
    // 10 UTF-16 units: "12,é 40 " is 8, the satellite emoji (a surrogate pair) 2.
    EXPECT_EQ(bytes.size(), base + 4 + 4 + 1 + 1 + 4 + 2 * 10);
    auto back = Bare();
    size_t offset = 0;
    ASSERT_TRUE(back->ReadFromStream(bytes, offset));
    EXPECT_EQ(offset, bytes.size());
    EXPECT_EQ(back->GetStyle(), i->GetStyle());
    // The letter and the emoji are not numbers, so each reads as 0. The list keeps the order of
    // the text and does not merge the two zeros.
    EXPECT_EQ(back->GetElevations(), (std::vector<double>{12, 0, 40, 0}));

    // Short after the base record: false, empty text, list rebuilt.
    for (size_t n = base; n < bytes.size(); ++n) {
        // After the base record come 34 bytes: two integers, two flags, the length and 20 bytes of
        // text. Every cut within them has to fail and also replace the earlier "33", so a partly
        // read instance does not keep a stale list.
        auto part = Bare();
        part->SetElevationsText("33");
        size_t at = 0;
        EXPECT_FALSE(part->ReadFromStream(std::span<const uint8_t>(bytes.data(), n), at)) << n;
        EXPECT_EQ(part->GetElevationsText(), "") << n;
        EXPECT_EQ(part->GetElevations(), std::vector<double>{0.0}) << n;
    }
    // A short base record reads nothing more and leaves the text.
    auto part = Bare();
    part->SetElevationsText("33");
    size_t at = 0;
    EXPECT_FALSE(part->ReadFromStream(std::span<const uint8_t>(bytes.data(), base - 1), at));
    EXPECT_EQ(part->GetElevationsText(), "33");
    // A negative length.
    std::vector<uint8_t> negative(bytes.begin(), bytes.begin() + base + 10);
    // The copied bytes stop just before the text length, so these four 0xFF bytes are read as a
    // length of -1.
    for (int k = 0; k < 4; ++k)
        negative.push_back(0xFF);
    at = 0;
    EXPECT_FALSE(back->ReadFromStream(negative, at));
    EXPECT_EQ(back->GetElevationsText(), "");
}

// Records the numbers it is asked to remove, so the tests can check both which satellite was
// reported and how often.
class FakeGroup : public SatelliteInstanceOwner {
public:
    void RemoveSatellite(uint32_t number) override { removed.push_back(number); }
    std::vector<uint32_t> removed;
};

// Deleting a satellite from the catalogue makes GetSatellite return none and
// removes the instance from its group.
TEST(SatelliteInstanceSatellite, DeletedSatelliteLeavesTheInstance)
{
    SatelliteCatalog catalog;
    OrbitMeanElementsMessageNameId record;
    // Assigning through the base reference copies the element fields alone. The number and name
    // are set afterwards so that this copy cannot overwrite them.
    static_cast<OrbitMeanElementsMessage&>(record) = satellite_test::ElementsOf("ISS-LIKE");
    record.noradCatId = 25544;
    record.objectName = "ISS";
    ASSERT_TRUE(catalog.UpdateFromElements(record, false, true));
    CSharedPtr<Satellite> sat = catalog.LookupShared(25544);
    ASSERT_TRUE(sat);
    CSharedPtr<SatelliteInstance> i(new SatelliteInstance(sat.Get(), nullptr));
    // Baseline taken once the catalogue, sat and the instance all hold the satellite. The local
    // sat keeps it alive after the deletion, so the count can still be read.
    const int32_t held = sat->GetRefCount();
    FakeGroup group;
    EXPECT_EQ(i->GetSatellite(&group), sat.Get());
    EXPECT_TRUE(group.removed.empty());
    ASSERT_TRUE(catalog.Delete(25544));
    // The instance notices the deletion when asked: this call drops its reference and tells the
    // group. The second call below finds nothing left to report.
    EXPECT_EQ(i->GetSatellite(&group), nullptr);
    EXPECT_EQ(group.removed, std::vector<uint32_t>{25544});
    EXPECT_EQ(sat->GetRefCount(), held - 2) << "the catalogue's and the instance's references given back";
    EXPECT_EQ(i->GetSatellite(&group), nullptr);
    EXPECT_EQ(group.removed.size(), 1u) << "removed once";
}

// --- Eclipses ---------------------------------------------------------------------------

TEST(SatelliteInstanceEclipses, UpdateAndRead)
{
    Orbit o;
    o.semiMajorAxisKm = 6778.0;
    auto sat = KeplerSatellite::Make(21, o);
    CSharedPtr<SatelliteInstance> i(new SatelliteInstance(sat.Get(), nullptr));
    // Without a default Sun, the call that passes none has nothing to compute a shadow from and
    // must fail.
    SetDefaultSunEphemeris(nullptr);
    EXPECT_FALSE(i->UpdateEclipses(o.epoch, *sat, 1.0)) << "no Sun";
    const double sunKm[3] = {149597870.7, 0.0, 0.0};
    SunEphemeris sun(SunEphemeris::Fixed(sunKm));
    EXPECT_TRUE(i->UpdateEclipses(o.epoch, *sat, 0.5, &sun));
    const int count = i->GetEclipseCount();
    // At 6778 km one revolution takes about 5550 s, so half a day holds about 7.8 of them, with
    // one shadow crossing each.
    EXPECT_GE(count, 7);
    EclipseInformation e;
    ASSERT_TRUE(i->GetEclipse(0, e));
    EXPECT_TRUE(e.valid);
    // Primed so that the false after the failed read must have been written by GetEclipse. An
    // index equal to the count is already out of range.
    e.valid = true;
    EXPECT_FALSE(i->GetEclipse(count, e));
    EXPECT_FALSE(e.valid);
    EXPECT_FALSE(i->GetEclipse(-1, e));
    // Asking for three more than half a day held makes the search run on past that span until the
    // count is met.
    EXPECT_TRUE(i->UpdateEclipsesByCount(o.epoch, *sat, count + 3, &sun));
    EXPECT_EQ(i->GetEclipseCount(), count + 3);
}

// --- Close approaches -----------------------------------------------------------------------

// Two partners on orbits crossing the own one at different times; a second
// search for the same partner replaces its records and the summary stays in
// time order.
TEST(SatelliteInstanceNearCollisions, MergeKeepsTimeOrder)
{
    Orbit own;
    own.semiMajorAxisKm = 7000.0;
    own.inclinationRad = 0.3;
    own.epoch = 2461041.0;
    const double n = own.MeanMotionRadPerSec();
    Orbit p1 = own, p2 = own;
    p1.inclinationRad = 1.0;
    // The partners differ from the own orbit in inclination and phase alone, so they share its
    // node line. Half a second behind at about 7.5 km/s puts this one some 3.8 km back when the
    // own satellite crosses the node.
    p1.meanAnomalyAtEpochRad = -n * 0.5;
    p2.inclinationRad = 1.4;
    p2.meanAnomalyAtEpochRad = -n * 0.9;
    auto a = KeplerSatellite::Make(100, own);
    auto b = KeplerSatellite::Make(200, p1);
    auto c = KeplerSatellite::Make(300, p2);
    CSharedPtr<SatelliteInstance> i(new SatelliteInstance(a.Get(), nullptr));
    const int32_t day = 2461041;
    EXPECT_TRUE(i->UpdateNearCollisions(*a, *b, day, 1));
    const int fromB = i->GetNearCollisionCount();
    // A revolution takes about 5830 s, which gives 14.8 a day and two node crossings in each, or
    // roughly 29 approaches.
    EXPECT_GT(fromB, 20);
    EXPECT_TRUE(i->UpdateNearCollisions(*a, *c, day, 1));
    const int both = i->GetNearCollisionCount();
    EXPECT_GT(both, fromB);
    auto ordered = [&] {
        const auto all = i->GetNearCollisions();
        for (size_t k = 1; k < all.size(); ++k)
            EXPECT_LE(all[k - 1].approach.timeJulianDate, all[k].approach.timeJulianDate) << k;
    };
    ordered();
    // The same partner and window give the same records, and the return value reports a change,
    // not success.
    EXPECT_FALSE(i->UpdateNearCollisions(*a, *b, day, 1)) << "nothing new";
    // The window moves a day: b's records are replaced by the new day's.
    EXPECT_TRUE(i->UpdateNearCollisions(*a, *b, day + 1, 1));
    ordered();
    int ofB = 0;
    for (const auto& s : i->GetNearCollisions()) {
        if (s.otherNumber == 200) {
            ++ofB;
            // One record left from the first day would fail here, so this proves replacement and
            // not just addition.
            EXPECT_GE(s.approach.timeJulianDate, day + 1.0);
        }
    }
    EXPECT_GT(ofB, 20);
    NearCollisionSummary r;
    // Filled with values that a failed lookup must clear, so a caller cannot mistake old contents
    // for a record.
    r.approach.found = true;
    r.otherNumber = 5;
    EXPECT_FALSE(i->LookupNearCollision(i->GetNearCollisionCount(), r));
    EXPECT_FALSE(r.approach.found);
    EXPECT_EQ(r.otherNumber, 0);
    ASSERT_TRUE(i->LookupNearCollision(0, r));
    EXPECT_TRUE(r.approach.found);
    // A satellite never approaches itself.
    EXPECT_FALSE(i->UpdateNearCollisions(*a, *a, day, 1));
}

} // namespace
