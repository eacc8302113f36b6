// Object instances: attributes and their document, profile and stream forms,
// the cached position and pass, pass lists per observer and the tracks.
#include "model/core/ProfileStore.h"
#include "model/objects/Satellite.h"
#include "model/instances/SatelliteInstance.h"
#include "model/instances/TrackableObjectInstance.h"
#include "model/core/Xml.h"
#include "model/search/PassSearch.h"
#include "satellite_test_support.h"
#include "test_near_kepler.h"

#include "instance_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Attributes = TrackableObjectInstance::Attributes;

// The returned pointer is the only owner. CopyAttributesFrom depends on this when it expects a
// reference count of 1.
CSharedPtr<TrackableObjectInstance> NewInstance()
{
    return CSharedPtr<TrackableObjectInstance>(new TrackableObjectInstance());
}

TEST(InstanceAttributes, NewInstance)
{
    auto i = NewInstance();
    const Attributes a = i->GetAttributes();
    EXPECT_EQ(a.color, 0xFFFFFFu);
    EXPECT_EQ(a.colorBackground, 0xFFFFFFu);
    EXPECT_EQ(a.shape, 1);
    EXPECT_TRUE(a.display);
    EXPECT_TRUE(a.displayLabel);
    EXPECT_FALSE(a.opaque);
    EXPECT_EQ(a.numTracksForward, 0.0);
    EXPECT_EQ(a.numTracksBackward, 0.0);
    EXPECT_FALSE(i->IsSelected());
    EXPECT_FALSE(i->IsEpochKeyed());
    // The value 5 is a marker: a getter that has no position to give must return false and leave
    // its outputs alone. The null arguments also show that a caller may ask for just some of the
    // values.
    double lon = 5.0;
    EXPECT_FALSE(i->GetSelectionRange(&lon, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(lon, 5.0);
    PassInformation p;
    EXPECT_FALSE(i->GetPass(1, 0, p));
    GeodeticPosition g;
    EXPECT_FALSE(i->GetTrackPosition(true, 0, g));
}

TEST(InstanceAttributes, TrackUnits)
{
    // The period passed in is 0.0625 days, or 90 minutes. Unit 0 gives no length at all, 1 the
    // period, 2 a minute (1/1440 day), 3 an hour and 4 a day. Codes outside that range, here 5 and
    // -1, fall back to the period.
    struct Case {
        int32_t unit;
        double days;
    } const cases[] = {{0, 0.0}, {1, 0.0625}, {2, 0.0006944444444444445}, {3, 1.0 / 24.0}, {4, 1.0}, {5, 0.0625},
                       {-1, 0.0625}};
    for (const Case& c : cases)
        EXPECT_EQ(TrackableObjectInstance::GetTrackUnitDays(c.unit, 0.0625), c.days) << "unit " << c.unit;
}

// DISPLAY="0" still shows the object: presence alone sets the flag.
TEST(InstanceAttributes, XmlFlagsByPresenceNumbersWhenPresent)
{
    // The nodes of pugixml are handles into their document, so the document has to live as long as
    // an element from it is being read.
    pugi::xml_document doc;
    auto i = NewInstance();
    i->ReadXml(Element(doc, R"(<ID1 DISPLAY="0" COLOR="255" SHAPE="3" NUMTRACKSFORWARD="1.5e0" UNITTRACKS="2"/>)"));
    // Flags and numbers treat a missing attribute differently: DISPLAYLABEL was true and is now
    // cleared, while COLORBACKGROUND keeps the value from the constructor.
    Attributes a = i->GetAttributes();
    EXPECT_TRUE(a.display);
    EXPECT_FALSE(a.displayLabel) << "absent: cleared";
    EXPECT_FALSE(a.opaque);
    EXPECT_EQ(a.color, 255u);
    EXPECT_EQ(a.shape, 3);
    EXPECT_EQ(a.colorBackground, 0xFFFFFFu) << "absent: unchanged";
    EXPECT_EQ(a.numTracksForward, 1.5);
    EXPECT_EQ(a.unitTracks, 2);
    // Numbers read like the C conversions with a 32-bit long; no DISPLAY hides.
    i->ReadXml(Element(doc, R"(<ID1 COLOR="12abc" SHAPE="x" LINEFORWARD="99999999999" LINEBACKWARD="-99999999999" NUMTRACKSBACKWARD="2.25xyz"/>)"));
    // Text after the digits is ignored, so "12abc" gives 12 and "2.25xyz" gives 2.25. Text without
    // digits gives 0, so SHAPE goes from 3 to 0 and does not keep its old value. Integers beyond
    // 32 bits stop at the limits and do not wrap.
    a = i->GetAttributes();
    EXPECT_FALSE(a.display);
    EXPECT_EQ(a.color, 12u);
    EXPECT_EQ(a.shape, 0);
    EXPECT_EQ(a.lineForward, INT32_MAX);
    EXPECT_EQ(a.lineBackward, INT32_MIN);
    EXPECT_EQ(a.numTracksBackward, 2.25);
}

TEST(InstanceAttributes, XmlWritesInOrderAndReadsBack)
{
    auto i = NewInstance();
    Attributes a;
    a.color = 0x123456;
    a.colorBackground = 0xABCDEF;
    a.shape = 4;
    a.lineForward = 2;
    a.lineBackward = 3;
    a.unitTracks = 3;
    // Neither 0.1 nor 1/3 has an exact binary form. The exact comparison at the end passes only if
    // the writer puts out enough digits to restore the same double.
    a.numTracksForward = 0.1;
    a.numTracksBackward = 1.0 / 3.0;
    a.opaque = true;
    // A flag that is false must not be written at all, since the reader takes the mere presence of
    // DISPLAY as true. Writing DISPLAY="0" would bring a hidden object back as visible.
    a.display = false;
    a.displayLabel = true;
    i->SetAttributes(a);
    pugi::xml_document doc;
    pugi::xml_node e = doc.append_child("ID7");
    i->WriteXml(e);
    std::vector<std::string> names;
    for (const pugi::xml_attribute& at : e.attributes())
        names.push_back(at.name());
    // DISPLAY is missing from the list because the flag is false here, while the true flags
    // DISPLAYLABEL and OPAQUE each have their place.
    const std::vector<std::string> order = {"DISPLAYLABEL", "COLOR", "SHAPE", "COLORBACKGROUND", "OPAQUE",
                                            "NUMTRACKSFORWARD", "NUMTRACKSBACKWARD", "UNITTRACKS", "LINEFORWARD",
                                            "LINEBACKWARD"};
    EXPECT_EQ(names, order);
    auto back = NewInstance();
    back->ReadXml(e);
    EXPECT_EQ(back->GetAttributes(), a);
}

TEST(InstanceAttributes, ProfileDefaultsAndRoundTrip)
{
    // With nothing stored, the defaults of the reader apply, and they are not those of a new
    // instance: the colour becomes 65280 (0x00FF00) in place of 0xFFFFFF and the shape 2 in place
    // of 1.
    MemoryProfileStore empty;
    auto i = NewInstance();
    i->ReadProfileDefaults(empty, "DefaultSatellite");
    Attributes a = i->GetAttributes();
    EXPECT_EQ(a.color, 65280u);
    EXPECT_EQ(a.shape, 2);
    EXPECT_TRUE(a.display);
    EXPECT_TRUE(a.displayLabel);
    EXPECT_EQ(a.colorBackground, 0xFF00FFu);
    EXPECT_FALSE(a.opaque);
    EXPECT_EQ(a.unitTracks, 1);
    EXPECT_EQ(a.lineForward, 1);
    EXPECT_EQ(a.lineBackward, 2);
    EXPECT_EQ(a.numTracksForward, 0.5);
    EXPECT_EQ(a.numTracksBackward, 0.5);

    MemoryProfileStore store;
    store.WriteInt("S", "DISPLAY", 0);
    store.WriteInt("S", "OPAQUE", 0);
    store.WriteString("S", "FORWARD", "2.5");
    // The flag is set before reading so that the effect of the stored zero can be seen. DISPLAY is
    // cleared by its zero in the same call, so the two flags follow different rules.
    a.opaque = true;
    i->SetAttributes(a);
    i->ReadProfileDefaults(store, "S");
    a = i->GetAttributes();
    EXPECT_FALSE(a.display);
    EXPECT_TRUE(a.opaque) << "a zero OPAQUE leaves the flag as it was";
    EXPECT_EQ(a.numTracksForward, 2.5);

    i->WriteProfileDefaults(store, "T");
    // Track counts are stored as text with six decimals. The round trip below is exact because 2.5
    // and 0.5 fit into that form; a value such as 1/3 would come back rounded.
    EXPECT_EQ(store.GetString("T", "FORWARD", ""), "2.500000");
    // The new instance starts out not opaque, so the comparison also shows that a set OPAQUE flag
    // is written and read back as set.
    auto back = NewInstance();
    back->ReadProfileDefaults(store, "T");
    EXPECT_EQ(back->GetAttributes(), i->GetAttributes());
}

TEST(InstanceAttributes, StreamRecordAndShortReads)
{
    auto i = NewInstance();
    Attributes a;
    a.color = 0x010203;
    // The negative shape here and the negative track count below have to come back unchanged: the
    // stream form carries the values without checking their range.
    a.shape = -7;
    a.display = false;
    a.colorBackground = 0x0A0B0C;
    a.opaque = true;
    a.unitTracks = 4;
    a.lineForward = 5;
    a.lineBackward = 6;
    a.numTracksForward = 1.25;
    a.numTracksBackward = -2.5;
    i->SetAttributes(a);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(i->WriteToStream(bytes));
    ASSERT_EQ(bytes.size(), TrackableObjectInstance::kStreamRecordSize);
    // The colour 0x010203 puts its lowest byte, 0x03, first. Colour and shape take four bytes
    // each, which places the first flag at offset 8.
    EXPECT_EQ(bytes[0], 0x03) << "little-endian COLOR first";
    EXPECT_EQ(bytes[8], 0) << "DISPLAY";
    EXPECT_EQ(bytes[9], 1) << "DISPLAYLABEL";
    auto back = NewInstance();
    // The offset is both input and output: reading starts there and moves it past the record, so
    // that a caller can go on with what follows.
    size_t offset = 0;
    ASSERT_TRUE(back->ReadFromStream(bytes, offset));
    EXPECT_EQ(offset, bytes.size());
    EXPECT_EQ(back->GetAttributes(), a);
    // Every shorter record fails; the fields before the cut are taken.
    for (size_t n = 0; n < bytes.size(); ++n) {
        auto part = NewInstance();
        size_t at = 0;
        EXPECT_FALSE(part->ReadFromStream(std::span<const uint8_t>(bytes.data(), n), at)) << n << " bytes";
        // The colour fills the first four bytes, so from a length of 4 on it has been taken even
        // though the call as a whole fails. A caller must not treat a failed read as having
        // changed nothing.
        if (n >= 4) {
            EXPECT_EQ(part->GetAttributes().color, a.color) << n;
        }
    }
    // The start lies five bytes past the end. An unsigned size minus offset would wrap to a huge
    // remainder here, so the position has to be compared before any length is worked out.
    size_t beyond = bytes.size() + 5;
    EXPECT_FALSE(back->ReadFromStream(bytes, beyond));
}

TEST(InstanceAttributes, CopyAttributesFrom)
{
    auto a = NewInstance();
    auto b = NewInstance();
    Attributes x;
    x.color = 77;
    x.numTracksBackward = 3.0;
    a->SetAttributes(x);
    b->CopyAttributesFrom(*a);
    EXPECT_EQ(b->GetAttributes(), x);
    // Copying an instance onto itself must leave the values as they are.
    b->CopyAttributesFrom(*b);
    EXPECT_EQ(b->GetAttributes(), x);
    // The copy takes values only and keeps no reference to its source.
    EXPECT_EQ(a->GetRefCount(), 1);
}

// --- Latest position, cached position and pass ---------------------------------------

TEST(InstanceCache, SelectionRangeAndCurrentPosition)
{
    auto i = NewInstance();
    i->SetSelectionRange(true, 10.0, -20.0, 400000.0, 35.0, 120.0);
    double lon = 0, lat = 0, alt = 0, el = 0, az = 0;
    ASSERT_TRUE(i->GetSelectionRange(&lon, &lat, &alt, &el, &az));
    EXPECT_EQ(lon, 10.0);
    EXPECT_EQ(lat, -20.0);
    EXPECT_EQ(alt, 400000.0);
    EXPECT_EQ(el, 35.0);
    EXPECT_EQ(az, 120.0);
    // Each output may be null on its own, so a caller that wants just the elevation need not
    // supply the others.
    EXPECT_TRUE(i->GetSelectionRange(nullptr, nullptr, nullptr, &el, nullptr));
    GeodeticPosition g;
    ASSERT_TRUE(i->GetCurrentPositionVector(g, el, az));
    // The position went in as degrees and comes back through a GeodeticPosition, so the conversion
    // may cost the last digits and the comparison allows for that.
    EXPECT_NEAR(g.GetLongitudeDeg(), 10.0, 1e-12);
    EXPECT_NEAR(g.GetLatitudeDeg(), -20.0, 1e-12);
    // Setting the range as invalid withdraws the earlier position as well. The new numbers 1 to 5
    // must not be handed out either, so the marker in lon stays at -1.
    i->SetSelectionRange(false, 1, 2, 3, 4, 5);
    lon = -1;
    EXPECT_FALSE(i->GetSelectionRange(&lon, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(lon, -1.0);
}

TEST(InstanceCache, CachedPositionNeedsExactDateAndObserver)
{
    auto i = NewInstance();
    CachedPositionRecord r;
    r.valid = true;
    r.julianDate = 2460311.25;
    r.observer = GeodeticPosition(0.1, 0.2, 3.0);
    r.range.rangeKm = 1234.0;
    r.epoch.year = 2024;
    i->SetCachedPosition(r);
    CachedPositionRecord out;
    SystemTime otherEpoch;
    // The record was computed for 2024 and the question names 2023. An instance that is not
    // epoch-keyed ignores the difference, so the position is still given.
    otherEpoch.year = 2023;
    EXPECT_TRUE(i->GetCachedPosition(r.observer, r.julianDate, out, otherEpoch)) << "not epoch-keyed";
    EXPECT_EQ(out.range.rangeKm, 1234.0);
    // nextafter gives the very next double after the stored date. Even that misses, so dates are
    // compared exactly and without a tolerance.
    EXPECT_FALSE(i->GetCachedPosition(r.observer, std::nextafter(r.julianDate, 3e6), out, r.epoch));
    // Only the third coordinate differs, 3.5 against 3.0, which is enough to make it another
    // observer.
    EXPECT_FALSE(i->GetCachedPosition(GeodeticPosition(0.1, 0.2, 3.5), r.julianDate, out, r.epoch));
    r.valid = false;
    // An invalid record replaces the valid one and does not get ignored, which gives callers a way
    // to empty the cache.
    i->SetCachedPosition(r);
    EXPECT_FALSE(i->GetCachedPosition(r.observer, r.julianDate, out, r.epoch));
}

// The times are ordered as search start 10.0, AOS 10.2, mask AOS 10.22, mask LOS 10.28, LOS 10.3.
// The mask times are filled in even when aboveMask is false, so a lookup that used them wrongly
// would give another answer at 10.3.
CachedPassInformation CachedPass(bool aboveMask)
{
    CachedPassInformation c;
    c.valid = true;
    c.refraction = true;
    c.observer = GeodeticPosition(0.5, 0.6, 100.0);
    c.pass.found = true;
    c.pass.searchStart = 10.0;
    c.pass.aosTime = 10.2;
    c.pass.losTime = 10.3;
    c.pass.aboveMask = aboveMask;
    c.pass.maskAosTime = 10.22;
    c.pass.maskLosTime = 10.28;
    return c;
}

TEST(InstanceCache, CachedPassWindow)
{
    // Both ends of the window count as inside, as the rows at 10.0, 10.3 and 10.28 show. At 10.29
    // the pass above the mask is over although the satellite sets only at 10.3.
    struct Case {
        bool aboveMask;
        double t;
        bool answers;
    } const cases[] = {
        {false, 10.0, true},  {false, 10.3, true},   {false, 10.31, false}, // from the search start to the LOS
        {false, 9.99, false}, {false, 10.25, true},                         // before the start: [AOS, LOS]
        {true, 10.28, true},  {true, 10.29, false},                         // the mask LOS ends it
        {true, 9.5, false},
    };
    for (const Case& c : cases) {
        auto i = NewInstance();
        const CachedPassInformation record = CachedPass(c.aboveMask);
        i->SetCachedPass(record);
        CachedPassInformation out;
        // These instances are not epoch-keyed, so the empty SystemTime has no influence on the
        // answer.
        EXPECT_EQ(i->GetCachedPass(record.observer, c.t, out, true, nullptr, SystemTime{}), c.answers)
            << "above mask " << c.aboveMask << " t " << c.t;
    }
    // A pass cached before its search start answers only inside [AOS, LOS].
    auto i = NewInstance();
    CachedPassInformation early = CachedPass(false);
    // The search start now lies within the pass, between AOS 10.2 and LOS 10.3. The time 10.21 is
    // before the search start but inside the pass and is answered; 10.19 is before both and is
    // not.
    early.pass.searchStart = 10.25;
    i->SetCachedPass(early);
    CachedPassInformation out;
    EXPECT_TRUE(i->GetCachedPass(early.observer, 10.21, out, true, nullptr, SystemTime{}));
    EXPECT_FALSE(i->GetCachedPass(early.observer, 10.19, out, true, nullptr, SystemTime{}));
    EXPECT_FALSE(i->GetCachedPass(early.observer, 10.21, out, false, nullptr, SystemTime{})) << "refraction";
    EXPECT_FALSE(i->GetCachedPass(GeodeticPosition(), 10.21, out, true, nullptr, SystemTime{})) << "observer";
}

TEST(InstanceCache, CachedPassMaskMustMatch)
{
    auto i = NewInstance();
    CachedPassInformation noMask = CachedPass(false);
    i->SetCachedPass(noMask);
    // Each entry pairs an azimuth with an elevation. This list is a separate object from the copy
    // in the cached record, so the match further down rests on the contents and not on the
    // address.
    const HorizonMaskEntryList mask{{0.0f, 5.0f}, {180.0f, 10.0f}};
    CachedPassInformation out;
    EXPECT_TRUE(i->GetCachedPass(noMask.observer, 10.1, out, true, nullptr, SystemTime{}));
    EXPECT_FALSE(i->GetCachedPass(noMask.observer, 10.1, out, true, &mask, SystemTime{}))
        << "computed without a mask, asked with one";
    CachedPassInformation withMask = noMask;
    // Only the entries change while observer, refraction and times stay the same, so the different
    // answers below come from the mask alone.
    withMask.maskEntries = mask;
    i->SetCachedPass(withMask);
    EXPECT_FALSE(i->GetCachedPass(noMask.observer, 10.1, out, true, nullptr, SystemTime{}))
        << "cached entries, no mask given";
    EXPECT_TRUE(i->GetCachedPass(noMask.observer, 10.1, out, true, &mask, SystemTime{}));
    EXPECT_EQ(out.maskEntries.size(), 2u);
    HorizonMaskEntryList other = mask;
    // One elevation that differs by a single degree is enough to refuse the cached pass.
    other[1].elevation = 11.0f;
    EXPECT_FALSE(i->GetCachedPass(noMask.observer, 10.1, out, true, &other, SystemTime{}));
}

// --- Pass lists --------------------------------------------------------------------------

class InstancePasses : public ::testing::Test {
protected:
    // Every test starts with an instance that has no pass lists, so the first update for an
    // observer id has to create one.
    void SetUp() override
    {
        satellite_ = satellite_test::MakeSatellite("ISS-LIKE");
        ASSERT_TRUE(satellite_);
        instance_ = NewInstance();
    }
    // Times are Julian dates in days. The spans and small offsets in these tests are fractions of
    // a day as well.
    static constexpr double kStart = 2460311.0;
    const GeodeticPosition observer_ = satellite_test::Observer(-0.1, 51.5, 20.0);
    CSharedPtr<Satellite> satellite_;
    CSharedPtr<TrackableObjectInstance> instance_;
};

// The list holds exactly the passes of consecutive searches, each starting
// just after the last one's LOS.
TEST_F(InstancePasses, SpanListMatchesConsecutiveSearches)
{
    // The result tells whether the list changed, not whether the call succeeded. The first call
    // fills the list and returns true; the repeated one below returns false.
    EXPECT_TRUE(instance_->UpdatePassesForSpan(kStart, 1, observer_, *satellite_, 1.0, false, {}));
    const size_t count = instance_->GetPassCount(1);
    ASSERT_GE(count, 3u);
    double s = kStart;
    for (size_t k = 0; k < count; ++k) {
        PassInformation want{}, got{};
        // Each search runs afresh on the same satellite, and its times are compared exactly. This
        // works only if the list starts its searches at the very same instants.
        ASSERT_TRUE(PassSearch(*satellite_).FindPassFrom(observer_, s, want, false, {}));
        ASSERT_TRUE(instance_->GetPass(1, static_cast<int>(k), got));
        EXPECT_EQ(got.aosTime, want.aosTime) << k;
        EXPECT_EQ(got.losTime, want.losTime) << k;
        // The gap of 5e-5 days is 4.32 seconds. It has to match the step the list itself takes
        // after a LOS, so the two must be changed together.
        s = want.losTime + 5e-5;
    }
    PassInformation last{};
    ASSERT_TRUE(instance_->GetPass(1, static_cast<int>(count) - 1, last));
    EXPECT_GE(last.losTime, kStart + 1.0) << "the list reaches the end of the span";
    // Asking again for a shorter span changes nothing.
    EXPECT_FALSE(instance_->UpdatePassesForSpan(kStart, 1, observer_, *satellite_, 0.5, false, {}));
    // Out of range: false, found and above-mask cleared.
    PassInformation out{};
    // Both flags are set beforehand so that the clearing can be seen. A caller that ignores the
    // result then still does not take an old pass for a found one.
    out.found = true;
    out.aboveMask = true;
    EXPECT_FALSE(instance_->GetPass(1, -1, out));
    EXPECT_FALSE(out.found);
    EXPECT_FALSE(out.aboveMask);
    EXPECT_FALSE(instance_->GetPass(1, static_cast<int>(count), out));
    EXPECT_FALSE(instance_->GetPass(2, 0, out)) << "no list for that observer";
}

TEST_F(InstancePasses, EndedPassesLeaveAndEarlierTimeRefills)
{
    instance_->UpdatePassesForSpan(kStart, 1, observer_, *satellite_, 1.0, false, {});
    PassInformation first{};
    ASSERT_TRUE(instance_->GetPass(1, 0, first));
    const size_t before = instance_->GetPassCount(1);
    // The new time is 8.64 seconds after the first LOS, and the span of 0.2 days ends well inside
    // the day already covered. Nothing has to be added, so the count drops by exactly one, and
    // this removal alone counts as a change.
    EXPECT_TRUE(instance_->UpdatePassesForSpan(first.losTime + 1e-4, 1, observer_, *satellite_, 0.2, false, {}));
    PassInformation head{};
    ASSERT_TRUE(instance_->GetPass(1, 0, head));
    EXPECT_GT(head.aosTime, first.losTime) << "the ended pass left";
    EXPECT_EQ(instance_->GetPassCount(1), before - 1);
    // Earlier than the list's start: emptied and refilled from there.
    EXPECT_TRUE(instance_->UpdatePassesForSpan(kStart - 0.5, 1, observer_, *satellite_, 0.3, false, {}));
    PassesInfoList list;
    ASSERT_TRUE(instance_->GetPassList(1, list));
    // The start of the list is the time that was asked for and not the AOS of its first pass.
    EXPECT_EQ(list.GetStart(), kStart - 0.5);
    ASSERT_GT(list.GetCount(), 0u);
    // A head that rises before kStart proves that the search began at the earlier time and did not
    // just keep the old passes.
    EXPECT_LT(list.GetHead().aosTime, kStart);
}

TEST_F(InstancePasses, ContextChangesEmptyTheList)
{
    // The updates below keep the same start and span, for which an unchanged context would return
    // false. Each true therefore comes from the one condition that was altered.
    instance_->UpdatePassesForSpan(kStart, 1, observer_, *satellite_, 1.0, false, {});
    PassesInfoList list;
    ASSERT_TRUE(instance_->GetPassList(1, list));
    EXPECT_FALSE(list.GetRefraction());
    // Refraction.
    EXPECT_TRUE(instance_->UpdatePassesForSpan(kStart, 1, observer_, *satellite_, 1.0, true, {}));
    ASSERT_TRUE(instance_->GetPassList(1, list));
    EXPECT_TRUE(list.GetRefraction());
    // A mask.
    CSharedPtr<HorizonMask> mask(new HorizonMask(nullptr, {{0.0f, 20.0f}, {360.0f, 20.0f}}));
    EXPECT_TRUE(instance_->UpdatePassesForSpan(kStart, 1, observer_, *satellite_, 1.0, true, mask));
    ASSERT_TRUE(instance_->GetPassList(1, list));
    EXPECT_EQ(list.GetMaskEntries().size(), 2u);
    // The same mask asked for again is no change, so the list is kept and not searched anew.
    EXPECT_FALSE(instance_->UpdatePassesForSpan(kStart, 1, observer_, *satellite_, 1.0, true, mask));
    // Taking the mask away must empty the list just as adding it did, because passes found with it
    // need not fit an open horizon.
    EXPECT_TRUE(instance_->UpdatePassesForSpan(kStart, 1, observer_, *satellite_, 1.0, true, {})) << "mask gone";
    // Observer position.
    const GeodeticPosition moved = satellite_test::Observer(2.0, 48.8, 35.0);
    EXPECT_TRUE(instance_->UpdatePassesForSpan(kStart, 1, moved, *satellite_, 1.0, true, {}));
    // A new element set empties the pass list at the next update.
    const size_t count = instance_->GetPassCount(1);
    OrbitMeanElementsMessage e = satellite_->GetElements();
    // Shifting the mean anomaly moves the satellite along its orbit, so passes computed before no
    // longer fit, although observer, refraction and mask are unchanged.
    e.meanAnomaly += 30.0;
    ASSERT_TRUE(satellite_->UpdateFromElements(satellite_->GetName(), e, true));
    EXPECT_TRUE(instance_->UpdatePassesForSpan(kStart, 1, moved, *satellite_, 1.0, true, {}));
    ASSERT_TRUE(instance_->GetPassList(1, list));
    // The list remembers the elements it was computed with, which is how it can notice at the next
    // update that the satellite has new ones.
    EXPECT_TRUE(SameMeanElements(list.GetMeanElements(), satellite_->GetMeanElements()));
    PassInformation p{}, q{};
    ASSERT_TRUE(list.GetPass(0, p));
    // A direct search from the same start serves as the reference: equal AOS times show that no
    // pass of the old elements was left at the head.
    ASSERT_TRUE(PassSearch(*satellite_).FindPassFrom(moved, kStart, q, true, {}));
    EXPECT_EQ(p.aosTime, q.aosTime) << "searched again with the new elements";
    EXPECT_GT(count, 0u);
}

TEST_F(InstancePasses, ByCount)
{
    EXPECT_TRUE(instance_->UpdatePassesByCount(kStart, 3, observer_, *satellite_, 4, false, {}));
    EXPECT_EQ(instance_->GetPassCount(3), 4u);
    EXPECT_FALSE(instance_->UpdatePassesByCount(kStart, 3, observer_, *satellite_, 4, false, {}));
    // Asking for more passes than are held extends the list from 4 to 6 and reports a change.
    EXPECT_TRUE(instance_->UpdatePassesByCount(kStart, 3, observer_, *satellite_, 6, false, {}));
    EXPECT_EQ(instance_->GetPassCount(3), 6u);
    for (int k = 0; k + 1 < 6; ++k) {
        PassInformation a{}, b{};
        ASSERT_TRUE(instance_->GetPass(3, k, a));
        ASSERT_TRUE(instance_->GetPass(3, k + 1, b));
        // The passes are in time order and do not overlap: each one ends before the next begins.
        EXPECT_LT(a.losTime, b.aosTime);
    }
    // A negative count asks for nothing and is no change; it must not be turned into a huge
    // unsigned number.
    EXPECT_FALSE(instance_->UpdatePassesByCount(kStart, 3, observer_, *satellite_, -1, false, {}));
    // A satellite that cannot propagate gives an empty list and no hang.
    auto bad = satellite_test::MakeSatellite("ZERO-MEAN-MOTION");
    ASSERT_TRUE(bad);
    // The large count here and the span of 1e9 days below can never be reached by this satellite,
    // so both loops have to end as soon as a search finds nothing.
    instance_->UpdatePassesByCount(kStart, 4, observer_, *bad, 1000000, false, {});
    EXPECT_EQ(instance_->GetPassCount(4), 0u);
    instance_->UpdatePassesForSpan(kStart, 5, observer_, *bad, 1e9, false, {});
    EXPECT_EQ(instance_->GetPassCount(5), 0u);
}

// A satellite that counts its pass searches: each asks first whether the
// orbit can be seen from the observer.
class CountingSatellite : public Satellite {
public:
    CountingSatellite(const std::string& name, const OrbitMeanElementsMessage& elements)
        : Satellite(nullptr, 1, name, elements, false)
    {
    }
    // The call is passed on unchanged, so the search finds what it would find for a plain
    // satellite. The count equals the number of searches only as long as each search asks this
    // question exactly once.
    bool CanBeVisibleFrom(const GeodeticPosition& observer, bool& geosynchronous) override
    {
        ++searches;
        return Satellite::CanBeVisibleFrom(observer, geosynchronous);
    }
    int searches = 0;
};

// Satellites made from the same name have the same elements, so their passes can be compared with
// those of a plain satellite.
CSharedPtr<CountingSatellite> MakeCountingSatellite(const std::string& name)
{
    return CSharedPtr<CountingSatellite>(new CountingSatellite(name, satellite_test::ElementsOf(name)));
}

// Regression: the by-count list compared its length before and after, so an
// ended pass replaced by a new one counted as no change; the pruned list was
// thrown away, the ended passes stayed and the same search ran at every call.
TEST_F(InstancePasses, ByCountEndedPassesLeaveAndEachSearchRunsOnce)
{
    auto counting = MakeCountingSatellite("ISS-LIKE");
    constexpr int kCount = 5;
    ASSERT_TRUE(instance_->UpdatePassesByCount(kStart, 7, observer_, *counting, kCount, true, {}));
    PassesInfoList first;
    ASSERT_TRUE(instance_->GetPassList(7, first));
    ASSERT_EQ(first.GetCount(), static_cast<size_t>(kCount));
    // Five passes cost five searches: there is no extra one to find out that the list is full.
    EXPECT_EQ(counting->searches, kCount);

    // Recalculations before the first pass ends search nothing.
    PassInformation head{};
    ASSERT_TRUE(first.GetPass(0, head));
    // The first pass has just begun at its own AOS and has not ended, so nothing is dropped and no
    // search is needed.
    EXPECT_FALSE(instance_->UpdatePassesByCount(head.aosTime, 7, observer_, *counting, kCount, true, {}));
    EXPECT_EQ(counting->searches, kCount);

    struct Step {
        const char* name;
        double afterLosDays; // past the LOS of the list's first pass
    } const steps[] = {{"an hour", 1.0 / 24.0}, {"a day", 1.0}};
    for (const Step& step : steps) {
        PassesInfoList before;
        // The list is fetched anew in each step because the step before has moved it on. The day
        // of the second step is counted from the LOS of the pass that is first by then.
        ASSERT_TRUE(instance_->GetPassList(7, before));
        ASSERT_TRUE(before.GetPass(0, head));
        const double t = head.losTime + step.afterLosDays;
        const int searches = counting->searches;
        // Ended passes are dropped and as many new ones found, so the length is 5 before and
        // after. The result must be true all the same, which a comparison of lengths alone would
        // miss.
        EXPECT_TRUE(instance_->UpdatePassesByCount(t, 7, observer_, *counting, kCount, true, {})) << step.name;
        PassesInfoList after;
        ASSERT_TRUE(instance_->GetPassList(7, after));
        ASSERT_EQ(after.GetCount(), static_cast<size_t>(kCount)) << step.name;
        for (size_t k = 0; k < after.GetCount(); ++k) {
            PassInformation pass{};
            ASSERT_TRUE(after.GetPass(static_cast<int>(k), pass));
            // A pass counts as ended only when the time is later than its LOS, so one that ends
            // exactly at the view time may stay.
            EXPECT_FALSE(t > pass.losTime) << step.name << ": pass " << k << " ended "
                                           << (t - pass.losTime) * 86400.0 << " s before the view time";
        }
        // One search per pass that joined; the same time again searches nothing.
        const int joined = counting->searches - searches;
        EXPECT_GT(joined, 0) << step.name;
        EXPECT_FALSE(instance_->UpdatePassesByCount(t, 7, observer_, *counting, kCount, true, {})) << step.name;
        // A view that is redrawn 0.864 seconds later must not set off a new search either.
        EXPECT_FALSE(instance_->UpdatePassesByCount(t + 1e-5, 7, observer_, *counting, kCount, true, {}))
            << step.name;
        EXPECT_EQ(counting->searches - searches, joined) << step.name;
    }
}

// An object that never rises is searched once per element set and place,
// then again only once the view time has moved on.
TEST_F(InstancePasses, ByCountSearchThatFoundNothingIsNotRepeated)
{
    const GeodeticPosition north = satellite_test::Observer(10.0, 70.0, 0.0);
    auto low = MakeCountingSatellite("LOW-INCLINATION");
    // Creating the list counts as a change although no pass was found and it stays empty.
    EXPECT_TRUE(instance_->UpdatePassesByCount(kStart, 8, north, *low, 3, false, {})) << "a new list";
    EXPECT_EQ(instance_->GetPassCount(8), 0u);
    const int searches = low->searches;
    EXPECT_GE(searches, 1);
    // The time moves on by one second per call, up to ten seconds. The short list alone must not
    // trigger a search, or each redraw of a view would repeat one that just found nothing.
    for (int k = 1; k <= 10; ++k)
        EXPECT_FALSE(instance_->UpdatePassesByCount(kStart + k / 86400.0, 8, north, *low, 3, false, {}));
    EXPECT_EQ(low->searches, searches);
    // Half a day later the earlier failure no longer stands for the new time, so exactly one more
    // search is made.
    instance_->UpdatePassesByCount(kStart + 0.5, 8, north, *low, 3, false, {});
    EXPECT_EQ(low->searches, searches + 1) << "searched again later";
    // The time is the same as in the call before and only refraction differs. A failed search is
    // remembered for its own context only.
    instance_->UpdatePassesByCount(kStart + 0.5, 8, north, *low, 3, true, {});
    EXPECT_EQ(low->searches, searches + 2) << "a new context searches again";
    EXPECT_EQ(instance_->GetPassCount(8), 0u);
}

// The pass at a view's time: searched once, then answered from the cache
// while the time stays inside the pass's window and the context holds; each
// change of context (refraction, observer, mask, element set) or a time past
// the pass searches again and stores the new pass.
TEST_F(InstancePasses, CachedOrSearchedPassSearchesOncePerContext)
{
    auto counting = MakeCountingSatellite("ISS-LIKE");
    // Satellite instances key their cache on the element set's epoch.
    CSharedPtr<TrackableObjectInstance> instance(new SatelliteInstance());
    CachedPassInformation record;
    ASSERT_TRUE(instance->GetOrFindPass(*counting, observer_, kStart, true, {}, nullptr, record));
    ASSERT_TRUE(record.valid);
    ASSERT_TRUE(record.pass.found);
    EXPECT_EQ(counting->searches, 1);
    PassInformation direct;
    // The reference search uses a satellite of its own, so it does not raise the count of the one
    // under test. The temporary lives until the end of the full expression, which covers the whole
    // search.
    ASSERT_TRUE(PassSearch(*satellite_test::MakeSatellite("ISS-LIKE")).FindPassFrom(observer_, kStart, direct, true,
                                                                                  nullptr));
    EXPECT_EQ(record.pass.aosTime, direct.aosTime);
    EXPECT_EQ(record.pass.losTime, direct.losTime);
    EXPECT_EQ(record.pass.culminationElevation, direct.culminationElevation);
    // The record is overwritten by each later call, so the first pass is kept as a copy to derive
    // the times of the steps from.
    const PassInformation first = record.pass;

    const CSharedPtr<HorizonMask> mask(new HorizonMask(nullptr, {{0.0f, 5.0f}, {360.0f, 5.0f}}));
    // GetOrFindPass takes the mask and its entries as two arguments, and the loop below hands over
    // both or neither, so that they describe the same horizon.
    const HorizonMaskEntryList entries = mask->GetEntries();
    const GeodeticPosition moved = satellite_test::Observer(2.0, 48.8, 35.0);
    // The rows depend on their order, because each one meets the pass that the row before left in
    // the cache. The expected searches are a running total that goes up only where the context or
    // the pass changes and stays the same on a repeat.
    struct Step {
        const char* name;
        double t;
        bool refraction;
        const GeodeticPosition* observer;
        bool masked;
        // The total begins at 1 for the search made before the loop. Taking the mask away raises
        // it from 4 to 5 although the same question was answered two steps earlier, so only the
        // latest pass is held and not one per context.
        int searches; // after the step
    } const steps[] = {
        {"the same time", kStart, true, &observer_, false, 1},
        {"inside the window", (first.aosTime + first.losTime) / 2.0, true, &observer_, false, 1},
        {"at LOS", first.losTime, true, &observer_, false, 1},
        {"refraction off", kStart, false, &observer_, false, 2},
        {"refraction off again", kStart, false, &observer_, false, 2},
        {"another observer", kStart, false, &moved, false, 3},
        {"with a mask", kStart, false, &moved, true, 4},
        {"with the mask again", kStart, false, &moved, true, 4},
        {"without the mask", kStart, false, &moved, false, 5},
        {"after the pass", first.losTime + 0.01, true, &observer_, false, 6},
    };
    for (const Step& step : steps) {
        const bool found = instance->GetOrFindPass(*counting, *step.observer, step.t, step.refraction,
                                                   step.masked ? mask : CSharedPtr<HorizonMask>(),
                                                   step.masked ? &entries : nullptr, record);
        EXPECT_TRUE(found) << step.name;
        EXPECT_EQ(counting->searches, step.searches) << step.name;
        EXPECT_TRUE(record.valid && record.pass.found) << step.name;
        // The pass handed out must not be over at the time asked for. For a pass above the mask
        // the end is the mask LOS, which can come before the true LOS.
        EXPECT_FALSE(step.t > (record.pass.aboveMask ? record.pass.maskLosTime : record.pass.losTime)) << step.name;
        // The record carries the entries it was computed with, and none without a mask, so that
        // the next lookup has something to compare.
        EXPECT_EQ(record.maskEntries.size(), step.masked ? entries.size() : 0u) << step.name;
    }

    // A new element set searches again.
    OrbitMeanElementsMessage e = counting->GetElements();
    e.meanAnomaly += 30.0;
    // The epoch is moved together with the anomaly because it is the key by which a satellite
    // instance recognises another element set.
    e.epochDayFraction += 1e-3;
    ASSERT_TRUE(counting->UpdateFromElements(counting->GetName(), e, true));
    const int before = counting->searches;
    // Time, observer, refraction and the missing mask are those of the last step above, which
    // would be answered from the cache. Only the new element set can cause this search.
    ASSERT_TRUE(instance->GetOrFindPass(*counting, observer_, first.losTime + 0.01, true, {}, nullptr, record));
    EXPECT_EQ(counting->searches, before + 1) << "new element set";
}

// No pass to find: false, the record marked invalid and the cached pass of
// before kept.
TEST_F(InstancePasses, CachedOrSearchedPassWithoutAPassKeepsTheCache)
{
    auto counting = MakeCountingSatellite("ISS-LIKE");
    auto low = MakeCountingSatellite("LOW-INCLINATION");
    const GeodeticPosition north = satellite_test::Observer(10.0, 70.0, 0.0);
    CSharedPtr<TrackableObjectInstance> instance(new SatelliteInstance());
    CachedPassInformation record;
    ASSERT_TRUE(instance->GetOrFindPass(*counting, observer_, kStart, false, {}, nullptr, record));
    // The copy is needed because the failing call below gets the same record as its output and
    // marks it invalid.
    const CachedPassInformation kept = record;
    EXPECT_FALSE(instance->GetOrFindPass(*low, north, kStart, false, {}, nullptr, record));
    EXPECT_FALSE(record.valid);
    CachedPassInformation again;
    SystemTime epoch{};
    // The cache of a SatelliteInstance is keyed on the epoch, so the lookup has to name that of
    // the satellite whose pass was stored and not that of the one searched last.
    counting->GetEpoch(epoch);
    ASSERT_TRUE(instance->GetCachedPass(observer_, kStart, again, false, nullptr, epoch));
    EXPECT_EQ(again.pass.aosTime, kept.pass.aosTime);
}

// --- Tracks ---------------------------------------------------------------------------------------

TEST(InstanceTracks, HalfAnOrbitAheadOnTheGrid)
{
    kepler::Orbit o;
    o.semiMajorAxisKm = 7000.0;
    o.inclinationRad = 0.8;
    auto sat = kepler::KeplerSatellite::Make(3, o);
    auto i = NewInstance();
    Attributes a = i->GetAttributes();
    // With the period as unit, 0.5 tracks means half an orbit. An orbit of 7000 km takes about
    // 5,830 seconds, so the track covers about 0.034 days.
    a.unitTracks = TrackableObjectInstance::kTrackUnitPeriod;
    a.numTracksForward = 0.5;
    i->SetAttributes(a);
    const double period = sat->GetPeriodDays();
    const double t = o.epoch + 0.1;
    const double step = 1e-3;
    const double to = t + a.numTracksForward * i->GetTrackUnitDays(period);
    i->UpdateTrackPositions(*sat, t, to, step, true);
    PositionsInfoList track = i->GetTrack(true);
    // The count is rounded down: about 33.7 steps of 86.4 seconds fit into the window, which gives
    // 33 samples. The first lies one step after t and not at t itself.
    ASSERT_EQ(track.GetCount(), static_cast<size_t>((to - t) / step));
    EXPECT_EQ(track.GetFirstTime(), t + step);
    // Compares each stored sample with a position computed directly for its grid time. It is run
    // again after the window has moved, so a sample kept under the wrong time would show as a
    // difference in longitude or latitude.
    auto check = [&](const PositionsInfoList& list) {
        for (int k = 0; k < static_cast<int>(list.GetCount()); ++k) {
            GeodeticPosition got, want;
            ASSERT_TRUE(list.GetPosition(k, got));
            ASSERT_TRUE(sat->GetGeodeticPosition(list.GetFirstTime() + k * list.GetStep(), want));
            // 1e-6 rad: a few units in the last place of a Julian date move
            // a low satellite's longitude by 1e-7 rad.
            ASSERT_NEAR(got.GetLongitude(), want.GetLongitude(), 1e-6) << k << " (rad)";
            ASSERT_NEAR(got.GetLatitude(), want.GetLatitude(), 1e-6) << k << " (rad)";
        }
    };
    check(track);
    // The same window again (a frame drawn a moment later) hands over the
    // stored track as it is: the same revision, nothing computed.
    sat->ResetCalls();
    // The window ends about 33.7 steps after t. Moved by 0.2 it reaches 33.9, still short of step
    // 34, and step 1 is still inside at the front. The same samples fit, so there is nothing to
    // compute.
    const PositionsInfoList again = i->UpdateTrackPositions(*sat, t + 0.2 * step, to + 0.2 * step, step, true);
    EXPECT_EQ(sat->Calls(), 0u);
    EXPECT_EQ(again.Revision(), track.Revision());
    EXPECT_EQ(i->GetTrack(true).Revision(), track.Revision());
    EXPECT_EQ(again.GetCount(), track.GetCount());
    const double lastTime = track.GetFirstTime() + (track.GetCount() - 1) * step;
    // Together these two lines say that the track fills its window: the last sample is not past
    // the end, and one more step would be.
    EXPECT_LE(lastTime, to + 1e-9);
    EXPECT_GT(lastTime + step, to);

    // Moving the window by 10.5 steps keeps the stored samples on the grid
    // and computes only the new ones.
    sat->ResetCalls();
    i->UpdateTrackPositions(*sat, t + 10.5 * step, to + 10.5 * step, step, true);
    // The local track is still the copy from before the move, so its revision can be compared with
    // that of the new one.
    const uint64_t before = track.Revision();
    track = i->GetTrack(true);
    EXPECT_NE(track.Revision(), before) << "a moved window is a new track";
    // The window now holds steps 11 to 44 of the old grid. Steps 11 to 33 are already stored, so
    // about 11 positions have to be computed.
    EXPECT_LE(sat->Calls(), 12u) << "only the samples at the new end";
    // The window starts at step 10.5, but the first sample is at step 11: the grid stays where it
    // was and is not laid anew from the start of the window.
    EXPECT_NEAR(track.GetFirstTime(), t + 11 * step, 1e-8) << "days";
    check(track);
    // The backward list is separate.
    i->UpdateTrackPositions(*sat, t - 0.01, t, step, false);
    // The expected count repeats the subtraction as the class sees it. The quotient is very close
    // to 10, and rounding at the size of a Julian date can put it on either side, so a literal 10
    // would be fragile.
    EXPECT_EQ(i->GetTrack(false).GetCount(), static_cast<size_t>((t - (t - 0.01)) / step));
    // A new step or new elements rebuild; bad input empties.
    i->UpdateTrackPositions(*sat, t, to, 2 * step, true);
    EXPECT_EQ(i->GetTrack(true).GetStep(), 2 * step);
    check(i->GetTrack(true));
    OrbitMeanElementsMessage changed = kepler::KeplerSatellite::ElementsOf(o);
    // Only the drag term changes, while the orbit itself is as before. Any difference in the mean
    // elements has to discard the stored samples.
    changed.bstar = 1e-5;
    ASSERT_TRUE(sat->UpdateFromElements(sat->GetName(), changed, true));
    sat->ResetCalls();
    i->UpdateTrackPositions(*sat, t, to, 2 * step, true);
    EXPECT_GE(sat->Calls(), i->GetTrack(true).GetCount()) << "every sample computed again";
    EXPECT_TRUE(SameMeanElements(i->GetTrack(true).GetMeanElements(), sat->GetMeanElements()));
    // A step of zero would never get from one end of the window to the other, so the track is
    // emptied. The old samples must not stay behind either.
    i->UpdateTrackPositions(*sat, t, to, 0.0, true);
    EXPECT_EQ(i->GetTrack(true).GetCount(), 0u);
    // This would ask for 1e13 samples. The request has to be turned down before any memory is set
    // aside for it.
    i->UpdateTrackPositions(*sat, t, t + 1e9, 1e-4, true);
    EXPECT_EQ(i->GetTrack(true).GetCount(), 0u);
    // Comparisons with NaN are false, so a check that only looks for bad order or size could let
    // this start time through.
    i->UpdateTrackPositions(*sat, NAN, to, step, true);
    EXPECT_EQ(i->GetTrack(true).GetCount(), 0u);
}

} // namespace
