// The instance formats of satellites and bodies (SATELLITE_INSTANCE,
// SPICE_BODY_INSTANCE): group -> payload -> identifiers and styles, the byte
// layout against hand-built blobs in tests/data/clipboard, the text formats'
// precedence, and damaged payloads.

#include "model/core/ClipboardBytes.h"
#include "TestPaths.h"
#include "model/instances/ClipboardFormats.h"
#include "model/core/ObjectId.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/instances/SPICEBodyInstance.h"
#include "model/objects/Satellite.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/instances/SatelliteInstanceGroup.h"

#include "satellite_test_support.h"

#include "clipboard_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Attributes = TrackableObjectInstance::Attributes;

// The two records of satellite_instance_records.hex.
Attributes IssAttributes()
{
    // The forward and backward line styles (1 and 2) and track counts (0.5 and 0.25) differ, as do
    // the two colours, so a codec that swaps one of these pairs fails the comparison with the
    // fixture bytes.
    Attributes a;
    a.color = 0x0000FF;
    a.shape = 3;
    a.display = true;
    a.displayLabel = false;
    a.colorBackground = 0x00FF00;
    a.opaque = true;
    a.unitTracks = 1;
    a.lineForward = 1;
    a.lineBackward = 2;
    a.numTracksForward = 0.5;
    a.numTracksBackward = 0.25;
    return a;
}
// The last member is text. SatelliteRecordsLayout expects it back both as this string and parsed
// into the elevations 10 and 20.
SatelliteInstance::Style IssStyle() { return {2, 1, true, false, "10,20"}; }

// The two records of body_instance_records.hex.
Attributes SunAttributes()
{
    // The two label and visibility flags, opaque and numTracksBackward stay at their defaults
    // here. The record still has to carry them, because the whole struct is compared after
    // reading.
    Attributes a;
    a.color = 0x00FFFF;
    a.shape = 4;
    a.colorBackground = 0;
    a.unitTracks = 4;
    a.lineForward = 1;
    a.lineBackward = 1;
    a.numTracksForward = 1.5;
    return a;
}
Attributes MoonAttributes()
{
    // These flags are the reverse of those in IssAttributes: hidden, but with a label. An exchange
    // of the two flag bytes therefore shows up in either record.
    Attributes a;
    a.color = 0xC0C0C0;
    a.shape = 2;
    a.display = false;
    a.displayLabel = true;
    a.colorBackground = 0xFFFFFF;
    a.opaque = true;
    a.unitTracks = 3;
    a.lineForward = 2;
    a.lineBackward = 0;
    a.numTracksForward = 6;
    a.numTracksBackward = 2;
    return a;
}

// GoogleTest builds a new fixture object for each test, so a body that one test adds to bodies_ is
// not there for the next one.
class ClipboardInstancesTest : public ::testing::Test {
protected:
    // The three satellites share one name and one element set, so only the catalog number tells
    // them apart. A fatal failure in here makes GoogleTest skip the test body, which may then
    // count on finding all three.
    void SetUp() override
    {
        const OrbitMeanElementsMessage elements = satellite_test::ElementsOf("ISS-LIKE");
        for (const uint32_t number : {5u, 25544u, 43013u}) {
            Satellite* satellite =
                Satellite::CreateFromElements(satellites_.GetRegistry(), number, "S", elements, false);
            ASSERT_NE(satellite, nullptr);
            ASSERT_TRUE(satellites_.SetAt(number, satellite));
        }
        bodies_.LoadBodies();
    }

    // ASSERT macros need a void function, so a missing number is only recorded with EXPECT. The
    // caller then goes on with whatever pointer the lookup left, which starts as null.
    Satellite* Find(uint32_t number)
    {
        Satellite* satellite = nullptr;
        EXPECT_TRUE(satellites_.Lookup(number, satellite));
        return satellite;
    }

    SatelliteCatalog satellites_;
    SPICEBodyCatalog bodies_;
};

// Writer and reader are each compared with the same hand-built bytes and not just with each other.
// An error made alike in both would cancel out in a round trip, but not here.
TEST_F(ClipboardInstancesTest, SatelliteRecordsLayout)
{
    // Writer: the group of the fixture's two satellites writes the fixture.
    CSharedPtr<SatelliteInstanceGroup> group(new SatelliteInstanceGroup());
    CSharedPtr<SatelliteInstance> iss(new SatelliteInstance());
    iss->SetAttributes(IssAttributes());
    iss->SetStyle(IssStyle());
    ASSERT_TRUE(group->AddSatelliteWithStyle(25544, Find(25544), iss.Get()));
    // No attributes are set on this instance, so its record has to hold the defaults. The reader
    // half relies on that when it compares the second record with Attributes().
    CSharedPtr<SatelliteInstance> plain(new SatelliteInstance());
    // Both flags are the reverse of those in IssStyle, and the empty text makes this the shortest
    // form of a satellite record, with a text length of zero.
    plain->SetStyle({1, 1, false, true, ""});
    ASSERT_TRUE(group->AddSatelliteWithStyle(43013, Find(43013), plain.Get()));
    ClipboardData data;
    ASSERT_TRUE(group->PutOnDataSource(data));
    const auto payload = data.Get(ClipboardFormat::SatelliteInstance);
    ASSERT_TRUE(payload);
    const Bytes fixture = ReadHexFixture("satellite_instance_records.hex");
    EXPECT_EQ(Bytes(payload->begin(), payload->end()), fixture);

    // Reader: numbers in payload order, and each record's style.
    EXPECT_EQ(GetSatellitesFromData(With(ClipboardFormat::SatelliteInstance, fixture)),
              (std::vector<uint32_t>{25544, 43013}));
    // GetSatellitesFromData gives numbers only, so the styles are checked through the parser
    // itself, which returns pairs of number and instance.
    const auto records = SatelliteInstanceGroup::ParseDragData(fixture);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].second->GetAttributes(), IssAttributes());
    EXPECT_EQ(records[0].second->GetStyle(), IssStyle());
    EXPECT_EQ(records[0].second->GetElevations(), (std::vector<double>{10, 20}));
    EXPECT_EQ(records[1].second->GetAttributes(), Attributes());
    EXPECT_EQ(records[0].second->GetSatellite(), nullptr) << "records carry styles, not satellites";
}

TEST_F(ClipboardInstancesTest, BodyRecordsLayout)
{
    CSharedPtr<SPICEBodyInstanceGroup> group(new SPICEBodyInstanceGroup(&bodies_));
    CSharedPtr<SPICEBodyInstance> sun(new SPICEBodyInstance());
    sun->SetAttributes(SunAttributes());
    CSharedPtr<SPICEBodyInstance> moon(new SPICEBodyInstance());
    moon->SetAttributes(MoonAttributes());
    // The Moon (301) goes in before the Sun (10), while the fixture has 10 first. The bytes match
    // only if the group writes in ascending key order and not in the order of insertion.
    ASSERT_TRUE(group->AddBodyWithStyle(301, bodies_.Lookup(301), moon.Get()));
    ASSERT_TRUE(group->AddBodyWithStyle(10, bodies_.Lookup(10), sun.Get()));
    ClipboardData data;
    ASSERT_TRUE(group->PutOnDataSource(data));
    const Bytes fixture = ReadHexFixture("body_instance_records.hex");
    const auto payload = data.Get(ClipboardFormat::SpiceBodyInstance);
    ASSERT_TRUE(payload);
    EXPECT_EQ(Bytes(payload->begin(), payload->end()), fixture) << "key order";

    EXPECT_EQ(GetSPICEBodiesFromData(With(ClipboardFormat::SpiceBodyInstance, fixture)),
              (std::vector<uint32_t>{10, 301}));
    const auto records = SPICEBodyInstanceGroup::ParseDragData(fixture);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].second->GetAttributes(), SunAttributes());
    EXPECT_EQ(records[1].second->GetAttributes(), MoonAttributes());
}

TEST_F(ClipboardInstancesTest, GroupRoundTripForEveryKind)
{
    // The numbers go in as 43013, 5, 25544 and are expected back as 5, 25544, 43013, so the
    // satellite group sorts by number too.
    CSharedPtr<SatelliteInstanceGroup> satellites(new SatelliteInstanceGroup());
    for (const uint32_t number : {43013u, 5u, 25544u})
        ASSERT_TRUE(satellites->AddSatellite(number, Find(number)));
    ClipboardData data;
    ASSERT_TRUE(satellites->PutOnDataSource(data));
    EXPECT_EQ(GetSatellitesFromData(data), (std::vector<uint32_t>{5, 25544, 43013}));

    // A body with a negative NAIF id travels by its key.
    SPICEBody* probe = new SPICEBody(SPICEBodyRow{-5, 61045, 1.0, "", ""});
    // The id -5 cannot be an unsigned key as it stands. Its key is 2097157, which is 2097152 (2 to
    // the power 21) plus 5. The loop below still reads the id through probe, so the object has to
    // outlive this call.
    bodies_.Add(probe->GetId(), probe);
    CSharedPtr<SPICEBodyInstanceGroup> bodies(new SPICEBodyInstanceGroup(&bodies_));
    for (const uint32_t key : {10u, 301u, probe->GetId()})
        ASSERT_TRUE(bodies->AddBody(key, bodies_.Lookup(key)));
    // This goes onto the data source that already holds the satellites. Putting one format must
    // leave the other in place, which the second satellite check below confirms.
    ASSERT_TRUE(bodies->PutOnDataSource(data));
    EXPECT_EQ(GetSPICEBodiesFromData(data), (std::vector<uint32_t>{10, 301, 2097157}));
    // Both kinds on one data source, each in its own format.
    EXPECT_EQ(GetSatellitesFromData(data), (std::vector<uint32_t>{5, 25544, 43013}));

    // Empty groups offer nothing.
    ClipboardData empty;
    CSharedPtr<SatelliteInstanceGroup> noSatellites(new SatelliteInstanceGroup());
    CSharedPtr<SPICEBodyInstanceGroup> noBodies(new SPICEBodyInstanceGroup(&bodies_));
    EXPECT_FALSE(noSatellites->PutOnDataSource(empty));
    EXPECT_FALSE(noBodies->PutOnDataSource(empty));
    EXPECT_TRUE(empty.IsEmpty());
    // The buffer starts with three bytes so that a change can be seen: with nothing to write,
    // BuildDragData returns false and neither clears the output nor appends to it.
    Bytes untouched{1, 2, 3};
    EXPECT_FALSE(noSatellites->BuildDragData(untouched));
    EXPECT_EQ(untouched, (Bytes{1, 2, 3}));

    // An unregistered format takes nothing.
    ClipboardData unregistered;
    // The groups are the filled ones from above, so a false result can come only from the missing
    // registration and not from an empty group.
    unregistered.SetRegistered(ClipboardFormat::SatelliteInstance, false);
    unregistered.SetRegistered(ClipboardFormat::SpiceBodyInstance, false);
    EXPECT_FALSE(satellites->PutOnDataSource(unregistered));
    EXPECT_FALSE(bodies->PutOnDataSource(unregistered));
    EXPECT_TRUE(unregistered.IsEmpty());
}

TEST_F(ClipboardInstancesTest, TextFormatsWinOverRecords)
{
    ClipboardData data;
    ASSERT_TRUE(data.Put(ClipboardFormat::SatelliteInstance, ReadHexFixture("satellite_instance_records.hex")));
    ASSERT_TRUE(data.Put(ClipboardFormat::SpiceBodyInstance, ReadHexFixture("body_instance_records.hex")));
    // Of the five fields only 25544 and 42 survive. The empty field, 0 and 4194304 (0x400000, one
    // above the largest number kept) are dropped one by one without ending the list, and the order
    // of the text is kept.
    ASSERT_TRUE(PutSatelliteTextOnDataSource(data, "25544,,0,4194304,42"));
    ASSERT_TRUE(PutSpiceBodyTextOnDataSource(data, "499,0"));
    EXPECT_EQ(GetSatellitesFromData(data), (std::vector<uint32_t>{25544, 42}));
    EXPECT_EQ(GetSPICEBodiesFromData(data), (std::vector<uint32_t>{499}));
    // With the text formats gone, the same data source answers from the records, so they were
    // passed over before and not lost.
    data.Remove(ClipboardFormat::Satellite);
    data.Remove(ClipboardFormat::SpiceBody);
    EXPECT_EQ(GetSatellitesFromData(data), (std::vector<uint32_t>{25544, 43013}));
    EXPECT_EQ(GetSPICEBodiesFromData(data), (std::vector<uint32_t>{10, 301}));
}

// Builds one satellite record by hand: a 4-byte number, 43 bytes of attributes, then 14 bytes of
// style and text length, then the text. The length counts UTF-16 units and is passed apart from
// the text, so a test can make the two disagree.
Bytes SatelliteRecord(uint32_t number, int32_t elevationsLength, std::u16string_view units)
{
    Bytes bytes;
    ByteWriter writer(bytes);
    writer.PutUInt32(number);
    CSharedPtr<SatelliteInstance> instance(new SatelliteInstance());
    // The qualified name calls the base class writer even if the derived class overrides it. Only
    // the attribute part is wanted here, because the style fields are written by hand below.
    instance->TrackableObjectInstance::WriteToStream(bytes);
    writer.PutInt32(2);
    writer.PutInt32(1);
    writer.PutByte(0);
    writer.PutByte(1);
    writer.PutInt32(elevationsLength);
    writer.PutUtf16(units);
    return bytes;
}

// Two kinds of damage are told apart. A number out of range costs only its own record, since the
// next one can still be located. A bad length or a cut ends the reading, and the records before it
// are kept.
TEST_F(ClipboardInstancesTest, DamagedSatelliteRecords)
{
    struct Case {
        const char* what;
        Bytes payload;
        std::vector<uint32_t> want;
    };
    // This record is the valid neighbour in most cases. Where it also follows the damage, as after
    // the length of -1, its absence from the result shows that reading stopped there.
    const Bytes good = SatelliteRecord(5, 2, u"10");
    const Case cases[] = {
        {"two good records", Join({good, SatelliteRecord(6, 0, u"")}), {5, 6}},
        {"number 0 is dropped, reading goes on", Join({SatelliteRecord(0, 0, u""), good}), {5}},
        {"number 0x400000 is dropped", Join({SatelliteRecord(0x400000, 0, u""), good}), {5}},
        {"largest number kept", SatelliteRecord(0x3FFFFF, 0, u""), {0x3FFFFF}},
        {"negative text length ends the reading", Join({good, SatelliteRecord(6, -1, u""), good}), {5}},
        {"text longer than the rest", Join({good, SatelliteRecord(6, 3, u"10")}), {5}},
        {"huge text length", Join({good, SatelliteRecord(6, INT32_MAX, u"1")}), {5}},
        {"three bytes of a number", Join({good, Bytes{7, 0, 0}}), {5}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetSatellitesFromData(With(ClipboardFormat::SatelliteInstance, c.payload)), c.want) << c.what;
}

// Every prefix of a valid payload reads as a prefix of the full result.
TEST_F(ClipboardInstancesTest, TruncatedPayloadsGiveAPrefix)
{
    for (const auto& [format, fixture] :
         {std::pair{ClipboardFormat::SatelliteInstance, std::string("satellite_instance_records.hex")},
          std::pair{ClipboardFormat::SpiceBodyInstance, std::string("body_instance_records.hex")}}) {
        const Bytes full = ReadHexFixture(fixture);
        const ClipboardFormat kind = format; // a structured binding cannot be captured before clang 16
        const auto read = [&](const Bytes& payload) {
            // The cut payload is the only format on this data source, so no text format can answer
            // in its place.
            const ClipboardData data = With(kind, payload);
            return kind == ClipboardFormat::SatelliteInstance ? GetSatellitesFromData(data)
                                                              : GetSPICEBodiesFromData(data);
        };
        const std::vector<uint32_t> all = read(full);
        ASSERT_EQ(all.size(), 2u) << fixture;
        // The full length is left out, so at least one byte is missing from the last record each
        // time.
        for (size_t length = 0; length < full.size(); ++length) {
            const std::vector<uint32_t> some = read(Bytes(full.begin(), full.begin() + length));
            // This has to be fatal: std::equal walks the shorter list and reads the same number of
            // elements from the full one, so it needs the full list to be the longer.
            ASSERT_LT(some.size(), all.size()) << fixture << " cut at " << length;
            EXPECT_TRUE(std::equal(some.begin(), some.end(), all.begin())) << fixture << " cut at " << length;
        }
    }
}

TEST_F(ClipboardInstancesTest, RandomBlobsGiveBoundedResults)
{
    // The seed is fixed and the output of mt19937 is set by the C++ standard, so a failing round
    // comes back on the next run.
    std::mt19937 random(15072026);
    for (int round = 0; round < 3000; ++round) {
        // Sizes run from 0 to 299 bytes, so empty blobs and blobs shorter than one record occur as
        // well.
        Bytes blob(random() % 300);
        for (uint8_t& byte : blob)
            byte = static_cast<uint8_t>(random());
        // Some blobs start like the real thing.
        if (round % 2 == 0 && blob.size() > 70) {
            // The text length comes out between -2 and 5, which mixes negative, zero and plausible
            // values. The head has no text and takes 61 bytes, so it fits into a blob of more than
            // 70.
            const Bytes head = SatelliteRecord(25544, static_cast<int32_t>(random() % 8) - 2, u"");
            std::copy(head.begin(), head.end(), blob.begin());
        }
        const auto satellites = GetSatellitesFromData(With(ClipboardFormat::SatelliteInstance, blob));
        // A satellite record needs at least 4 + 43 + 14 = 61 bytes, so the largest blob of 299
        // bytes can give no more than 4 numbers. A higher count would mean that bytes were read
        // twice or past the end.
        EXPECT_LE(satellites.size(), blob.size() / (4 + 43 + 14));
        const auto bodies = GetSPICEBodiesFromData(With(ClipboardFormat::SpiceBodyInstance, blob));
        // Body records have no style part and need 47 bytes, which allows at most 6 in 299 bytes.
        EXPECT_LE(bodies.size(), blob.size() / (4 + 43));
        for (const auto& ids : {satellites, bodies}) {
            for (const uint32_t id : ids) {
                // Random numbers are mostly far out of range, so this checks that the filter for 0
                // and for too large values holds for both kinds.
                EXPECT_GE(id, 1u);
                EXPECT_LE(id, kMaxClipboardId);
            }
        }
    }
}

} // namespace
