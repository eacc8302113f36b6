// Clipboard and drag-and-drop formats that carry no view instance: the format
// names, the identifier texts (SATELLITE, OBSERVER, SPICE_BODY), the observer
// instance records and the city records (OBSERVER_DATABASE). Layouts are
// checked against hand-built blobs in tests/data/clipboard; damaged blobs
// must give a bounded, clean result.

#include "model/core/ClipboardBytes.h"
#include "TestPaths.h"
#include "model/core/Messages.h"
#include "model/core/Notifications.h"
#include "model/instances/ClipboardFormats.h"
#include "model/core/ObjectId.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverGroup.h"
#include "model/observers/ObserverInstance.h"
#include "model/observers/ObserverRegistry.h"

#include "clipboard_test_support.h"
#include "test_observer_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <mutex>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks clipboard payloads byte by byte in both directions: identifier lists as UTF-16 text,
// observer styles as fixed-size records, and cities as a count followed by records of varying
// length. Writers put a payload into a ClipboardData under its format, and readers turn it back
// into ids, styles or entries. Expected bytes come from hex fixtures or are built with ByteWriter,
// so a mistake shared by writer and reader still shows. Warnings are caught by attaching a
// recording notification sink around a single read. The later tests cut, miscount or randomise
// payloads and check that results stay within what the bytes can hold.
Bytes Utf16Bytes(std::u16string_view text)
{
    Bytes bytes;
    ByteWriter(bytes).PutUtf16(text);
    return bytes;
}

TEST(ClipboardFormats, NamesAndMimeTypes)
{
    const char* const expected[] = {"SATELLITE",          "OBSERVER",          "SPICE_BODY",
                                    "SATELLITE_INSTANCE", "TRACKABLE_INSTANCE", "OBSERVER_INSTANCE",
                                    "SPICE_BODY_INSTANCE", "OBSERVER_DATABASE", "HORIZON_MASK"};
    ASSERT_EQ(kClipboardFormatNames.size(), 9u);
    // The enumerator's value is the index into both name tables, so reordering the formats breaks
    // this loop.
    for (size_t i = 0; i < 9; ++i) {
        const auto format = static_cast<ClipboardFormat>(i);
        EXPECT_STREQ(ClipboardFormatName(format), expected[i]) << "registration order";
        const std::string mime = ClipboardMimeType(format);
        EXPECT_EQ(mime, std::string("application/x-skyvane-") + expected[i]);
        EXPECT_EQ(ClipboardFormatFromMimeType(mime), format);
        std::string lower = mime;
        // The cast to unsigned char matters because tolower is undefined for negative values,
        // which a plain char may hold.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(ClipboardFormatFromMimeType(lower), format) << "MIME types ignore case";
    }
    EXPECT_FALSE(ClipboardFormatFromMimeType("text/plain"));
    // The whole name must match: the bare prefix and a known name with one more letter are both
    // refused.
    EXPECT_FALSE(ClipboardFormatFromMimeType("application/x-skyvane-"));
    EXPECT_FALSE(ClipboardFormatFromMimeType("application/x-skyvane-SATELLITEX"));
}

TEST(ClipboardFormats, DataHoldsOnePayloadPerRegisteredFormat)
{
    ClipboardData data;
    EXPECT_TRUE(data.IsEmpty());
    EXPECT_FALSE(data.Has(ClipboardFormat::Satellite));
    EXPECT_FALSE(data.Get(ClipboardFormat::Satellite));
    EXPECT_TRUE(data.Put(ClipboardFormat::Satellite, {1, 2}));
    // A second Put for the same format replaces the payload instead of appending to it, so {3} is
    // left and not {1, 2, 3}.
    EXPECT_TRUE(data.Put(ClipboardFormat::Satellite, {3}));
    ASSERT_TRUE(data.Get(ClipboardFormat::Satellite));
    EXPECT_EQ(Bytes(data.Get(ClipboardFormat::Satellite)->begin(), data.Get(ClipboardFormat::Satellite)->end()),
              Bytes{3});
    EXPECT_TRUE(data.Put(ClipboardFormat::Observer, {}));
    EXPECT_TRUE(data.Has(ClipboardFormat::Observer)) << "an empty payload is still offered";
    // Both formats must be removed: the empty Observer payload alone would keep the data from
    // being empty.
    data.Remove(ClipboardFormat::Satellite);
    data.Remove(ClipboardFormat::Observer);
    EXPECT_TRUE(data.IsEmpty());

    // A format whose registration failed takes nothing, and writers say so.
    data.SetRegistered(ClipboardFormat::Satellite, false);
    EXPECT_FALSE(data.IsRegistered(ClipboardFormat::Satellite));
    EXPECT_FALSE(data.Put(ClipboardFormat::Satellite, {1}));
    EXPECT_FALSE(PutSatelliteTextOnDataSource(data, "1"));
    const ObserverDatabaseEntry city{"x", "", "", "", 1, 2, 3};
    data.SetRegistered(ClipboardFormat::ObserverDatabase, false);
    // The braces make a one-element view of city, so the refusal comes from the unregistered
    // format and not from an empty list.
    EXPECT_FALSE(PutObserverDatabaseEntriesOnDataSource(data, {&city, 1}));
    EXPECT_TRUE(data.IsEmpty());
}

// --- Identifier texts --------------------------------------------------------

TEST(ClipboardFormats, TextWritersPutUtf16WithoutTerminator)
{
    ClipboardData data;
    EXPECT_TRUE(PutSatelliteTextOnDataSource(data, "25544,,0,4194304,42"));
    const auto payload = data.Get(ClipboardFormat::Satellite);
    ASSERT_TRUE(payload);
    // The exact byte comparison would fail on a length prefix, a byte order mark or a closing zero
    // unit.
    EXPECT_EQ(Bytes(payload->begin(), payload->end()), ReadHexFixture("satellite_text.hex"));

    EXPECT_TRUE(PutObserverTextOnDataSource(data, "7,"));
    EXPECT_TRUE(PutSpiceBodyTextOnDataSource(data, "10,301"));
    const auto observer = data.Get(ClipboardFormat::Observer);
    // Each unit is stored low byte first, and the trailing comma is passed through as given.
    EXPECT_EQ(Bytes(observer->begin(), observer->end()), (Bytes{'7', 0, ',', 0}));
    const auto body = data.Get(ClipboardFormat::SpiceBody);
    EXPECT_EQ(Bytes(body->begin(), body->end()), Utf16Bytes(u"10,301"));

    // Beyond ASCII: one unit below U+10000, a surrogate pair above.
    EXPECT_TRUE(PutTextOnDataSource(data, ClipboardFormat::Satellite, "\xC3\xA9\xF0\x9F\x9B\xB0"));
    const auto wide = data.Get(ClipboardFormat::Satellite);
    EXPECT_EQ(Bytes(wide->begin(), wide->end()), (Bytes{0xE9, 0x00, 0x3D, 0xD8, 0xF0, 0xDE}));

    ClipboardData empty;
    EXPECT_FALSE(PutSatelliteTextOnDataSource(empty, ""));
    EXPECT_TRUE(empty.IsEmpty()) << "an empty text offers nothing";
}

TEST(ClipboardFormats, IdentifierTextsAreReadWhole)
{
    // One text is read with both minimums, and the two expected lists differ only in whether 0 is
    // kept.
    struct Case {
        std::u16string text;
        std::vector<uint32_t> satellites; // minimum 1
        std::vector<uint32_t> observers;  // minimum 0
    };
    // In the first row the empty piece is skipped, 0 passes only with minimum 0, and 4194304 is
    // one above the largest identifier, 4194303. The row with an embedded zero gives its length,
    // 5, because construction from a pointer would stop at the zero; its first piece is then 5, a
    // zero unit and 6, which is no number, so 7 alone is left.
    const Case cases[] = {
        {u"25544,,0,4194304,42", {25544, 42}, {25544, 0, 42}},
        {u"0", {}, {0}},
        {u"1,2,3", {1, 2, 3}, {1, 2, 3}},
        {u"3,2,3", {3, 2, 3}, {3, 2, 3}}, // order and repeats kept
        {u"4194303,4194302", {4194303, 4194302}, {4194303, 4194302}},
        {u" 7,\t8 ", {7, 8}, {7, 8}},    // white space around a number skipped
        // Every other piece is no identifier: read by their leading digits
        // these named satellites 9, 12, 13, 2 and 1.
        {u"+9", {}, {}},
        {u"12abc,13 14", {}, {}},
        {u"2.5544E+04,2E0,1e308,25544.9", {}, {}},
        {u"abc", {}, {}},
        {u" ", {}, {}},
        {u"-1,-0,-4294967295", {}, {}},
        {u"99999999999999999999,4294967296,4294967295", {}, {}},
        {u",,,", {}, {}},
        {u"", {}, {}},
        {u"0x10", {}, {}},
        {std::u16string(u"5\0" u"6,7", 5), {7}, {7}},
        {u"\uFF11", {}, {}}, // full-width digit: not a digit here
    };
    for (const Case& c : cases) {
        const Bytes payload = Utf16Bytes(c.text);
        EXPECT_EQ(ParseIdentifierText(payload, 1), c.satellites) << Utf16ToUtf8(c.text);
        EXPECT_EQ(ParseIdentifierText(payload, 0), c.observers) << Utf16ToUtf8(c.text);
    }

    // The stray byte is the digit 3, so a reader that used it would give 423 instead of 42.
    Bytes odd = Utf16Bytes(u"42");
    odd.push_back('3');
    EXPECT_EQ(ParseIdentifierText(odd, 1), (std::vector<uint32_t>{42})) << "an odd last byte is ignored";
    EXPECT_EQ(ParseIdentifierText(ReadHexFixture("satellite_text.hex"), 1), (std::vector<uint32_t>{25544, 42}));
}

TEST(ClipboardFormats, TextRoundTripForEachKind)
{
    ClipboardData data;
    ASSERT_TRUE(PutObserverTextOnDataSource(data, "0,12,4194303"));
    // The largest identifier, 4194303, must survive the trip as well as 0.
    EXPECT_EQ(GetObserversFromData(data), (std::vector<uint32_t>{0, 12, 4194303}));
    // The trailing comma ends the list with an empty piece, which must not turn into an
    // identifier.
    ASSERT_TRUE(PutSatelliteTextOnDataSource(data, "25544,43013,"));
    ASSERT_TRUE(PutSpiceBodyTextOnDataSource(data, "10,301,2097157"));
    EXPECT_EQ(GetSatellitesFromData(data), (std::vector<uint32_t>{25544, 43013}));
    EXPECT_EQ(GetSPICEBodiesFromData(data), (std::vector<uint32_t>{10, 301, 2097157}))
        << "a negative NAIF id's key has bit 21 set";
    // Satellites and bodies read 0 as nothing, observers as an identifier.
    ASSERT_TRUE(PutSatelliteTextOnDataSource(data, "0"));
    ASSERT_TRUE(PutSpiceBodyTextOnDataSource(data, "0"));
    ASSERT_TRUE(PutObserverTextOnDataSource(data, "0"));
    EXPECT_TRUE(GetSatellitesFromData(data).empty());
    EXPECT_TRUE(GetSPICEBodiesFromData(data).empty());
    EXPECT_EQ(GetObserversFromData(data), (std::vector<uint32_t>{0}));
}

// --- Observer instance records -----------------------------------------------

class ObserverClipboardTest : public ::testing::Test {
protected:
    // The default style is set before any instance exists, and the observers are entered through
    // members_, which the fixture holds for the whole test.
    void SetUp() override
    {
        registry_.DefaultInstance().SetStyle(ObserverInstance::kProfileDefaults);
        members_ = new ObserverGroup(registry_);
        for (const uint32_t id : {3u, 12u, 4194302u}) {
            Observer* observer = Observer::Create(registry_, id, "Site " + std::to_string(id), observer_test::PositionDeg(id, 1));
            // A fatal failure in SetUp keeps the test body from running, so the tests can rely on
            // the three observers.
            ASSERT_NE(observer, nullptr);
            members_->AddObserver(id, observer);
        }
    }

    // A missing id records a failure and returns null; it does not end the calling test.
    Observer* Find(uint32_t id)
    {
        Observer* observer = nullptr;
        EXPECT_TRUE(registry_.Database().Lookup(id, observer));
        return observer;
    }

    // Declared before members_ and therefore destroyed after it, since the group is built on this
    // registry.
    ObserverRegistry registry_;
    CSharedPtr<ObserverGroup> members_;
};

TEST_F(ObserverClipboardTest, GroupRoundTripAndLayout)
{
    CSharedPtr<ObserverInstanceGroup> view(new ObserverInstanceGroup(registry_));
    ClipboardData data;
    EXPECT_FALSE(PutObserverInstancesOnDataSource(data, *view)) << "an empty group offers nothing";
    EXPECT_TRUE(data.IsEmpty());

    // Added as 12, 3, 4194302, so the ascending order checked below is the group's and not the
    // order of insertion.
    ASSERT_TRUE(view->AddObserver(12, Find(12)));
    ASSERT_TRUE(view->AddObserver(3, Find(3)));
    ASSERT_TRUE(view->AddObserver(4194302, Find(4194302)));
    CSharedPtr<ObserverInstance> twelve;
    ASSERT_TRUE(view->Lookup(twelve, MakeObserverId(12)));
    twelve->SetStyle({0x00FF00, 0xFF00FF, 2, true, true, false});
    CSharedPtr<ObserverInstance> three;
    ASSERT_TRUE(view->Lookup(three, MakeObserverId(3)));
    // Unequal flags and a colour unlike the background make a swapped field visible in the bytes.
    three->SetStyle({0xFFFFFF, 0, 5, false, true, true});

    ASSERT_TRUE(PutObserverInstancesOnDataSource(data, *view));
    const auto payload = data.Get(ClipboardFormat::ObserverInstance);
    ASSERT_TRUE(payload);
    // A record is a 4-byte identifier followed by the style. The 19 bytes taken below are one
    // whole record, which makes 57 for three.
    ASSERT_EQ(payload->size(), 3 * (4 + ObserverInstance::kStreamRecordSize));
    // Identifier order; the first record by hand.
    const Bytes first(payload->begin(), payload->begin() + 19);
    // The bytes are identifier 3, colour FFFFFF, shape 5, three flag bytes and the background 0.
    // The style's first flag, the false one, is stored last of the three, hence 1, 1, 0.
    EXPECT_EQ(first, (Bytes{3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0, 5, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(GetObserversFromData(data), (std::vector<uint32_t>{3, 12, 4194302}));

    const auto records = ObserverInstanceGroup::ParseDragData(*payload);
    ASSERT_EQ(records.size(), 3u);
    // Records come in identifier order, so index 0 belongs to observer 3 although 12 was added
    // first.
    EXPECT_EQ(records[0].second, three->GetStyle());
    EXPECT_EQ(records[1].second, twelve->GetStyle());
}

TEST(ClipboardFormats, ObserverInstanceRecordsFromAHandBuiltBlob)
{
    const Bytes blob = ReadHexFixture("observer_instance_records.hex");
    // The blob lists 12 before 3 and the reader keeps that order; sorting is done by the writing
    // group, not by the reader.
    EXPECT_EQ(GetObserversFromData(With(ClipboardFormat::ObserverInstance, blob)), (std::vector<uint32_t>{12, 3}));
    const auto records = ObserverInstanceGroup::ParseDragData(blob);
    ASSERT_EQ(records.size(), 2u);
    const ObserverInstance::Style want{0x00FF00, 0xFF00FF, 2, true, true, false};
    EXPECT_EQ(records[0].second, want);
}

TEST(ClipboardFormats, ObserverTextWinsOverRecords)
{
    ClipboardData data;
    ASSERT_TRUE(data.Put(ClipboardFormat::ObserverInstance, ReadHexFixture("observer_instance_records.hex")));
    // The text names observer 0, which the records do not contain, so the result shows which
    // payload was read.
    ASSERT_TRUE(PutObserverTextOnDataSource(data, "0"));
    EXPECT_EQ(GetObserversFromData(data), (std::vector<uint32_t>{0}));
    // An offered but unreadable text does not fall back to the records.
    ASSERT_TRUE(data.Put(ClipboardFormat::Observer, {}));
    EXPECT_TRUE(GetObserversFromData(data).empty());
}

// --- City records --------------------------------------------------------------

const std::vector<ObserverDatabaseEntry>& TwoCities()
{
    // Static, so the returned reference stays valid after the call. Country, region and
    // subdivision are left empty because the payload does not carry them and a reread entry would
    // otherwise compare unequal.
    static const std::vector<ObserverDatabaseEntry> cities = {
        {"Z\xC3\xBCrich", "", "", "", 8.5417, 47.3769, 408},
        {"\xE6\x9D\xB1\xE4\xBA\xAC", "", "", "", 139.6917, 35.6895, 40},
    };
    return cities;
}

TEST(ClipboardFormats, CityRecordsLayoutAndRoundTrip)
{
    // Writing and reading are each checked against the same fixture, so neither can hide a layout
    // error in the other.
    EXPECT_EQ(BuildObserverDatabasePayload(TwoCities()), ReadHexFixture("observer_database_two_cities.hex"));
    EXPECT_EQ(ParseObserverDatabasePayload(ReadHexFixture("observer_database_two_cities.hex")), TwoCities());

    std::vector<ObserverDatabaseEntry> cities = TwoCities();
    // The position limits themselves are accepted: longitude -180 and latitude -90 are valid.
    cities.push_back({"", "", "", "", -180, -90, -400}); // an empty name
    // The elevations at the ends an observer may have (beyond them a city is
    // refused, see UnusableCityPositionsAreRefused).
    cities.push_back({"Emoji \xF0\x9F\x9B\xB0", "", "", "", 1e-300, -0.0, 100000});
    // C3 opens a two-byte sequence that is cut off, so the name changes on the way to UTF-16.
    cities.push_back({"Lone \xC3", "", "", "", 0, 0, -12000}); // malformed UTF-8
    ClipboardData data;
    ASSERT_TRUE(PutObserverDatabaseEntriesOnDataSource(data, cities));
    std::vector<ObserverDatabaseEntry> read = GetObserverDatabaseEntriesFromData(data);
    // The replacement character comes back as its own three bytes, so the expected name must be
    // adjusted before the comparison.
    cities.back().name = "Lone \xEF\xBF\xBD"; // U+FFFD
    EXPECT_EQ(read, cities);

    // The further names are not carried.
    const std::vector<ObserverDatabaseEntry> full = {{"Bern", "Switzerland", "Bern", "Bern-Mittelland", 7.44, 46.95, 540}};
    ASSERT_TRUE(PutObserverDatabaseEntriesOnDataSource(data, full));
    read = GetObserverDatabaseEntriesFromData(data);
    // The size is required before indexing, since an empty result would make read[0] invalid.
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, "Bern");
    EXPECT_EQ(read[0].country, "");
    EXPECT_EQ(read[0].region, "");
    EXPECT_EQ(read[0].subdivision, "");

    ClipboardData none;
    // No cities means no payload at all, not a payload with count 0.
    EXPECT_FALSE(PutObserverDatabaseEntriesOnDataSource(none, {}));
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(GetObserverDatabaseEntriesFromData(none).empty());
    // Only this format is read for cities.
    ASSERT_TRUE(PutObserverTextOnDataSource(none, "1"));
    EXPECT_TRUE(GetObserverDatabaseEntriesFromData(none).empty());
}

// One city record by hand: name length, name, longitude, latitude, elevation.
Bytes City(int32_t length, std::u16string_view name, double longitude, double latitude, int32_t elevation)
{
    // The length is passed separately from the name so that a test can make the two disagree. The
    // fixed fields take 4 + 8 + 8 + 4 = 24 bytes and each name unit adds 2, so a city named A
    // takes 26.
    Bytes bytes;
    ByteWriter writer(bytes);
    writer.PutInt32(length);
    writer.PutUtf16(name);
    writer.PutDouble(longitude);
    writer.PutDouble(latitude);
    writer.PutInt32(elevation);
    return bytes;
}

// The count is signed and unrelated to what follows it, which lets the cases claim too many, too
// few or a negative number of cities.
Bytes Count(int32_t count)
{
    Bytes bytes;
    ByteWriter(bytes).PutInt32(count);
    return bytes;
}

// Regression: a count beyond the payload must not size the result, and only
// the cities actually read come back.
TEST(ClipboardFormats, CityCountIsBoundedByThePayload)
{
    struct Case {
        const char* what;
        Bytes payload;
        size_t want;
    };
    const Bytes a = City(1, u"A", 1, 2, 3);
    const Bytes b = City(1, u"B", 4, 5, 6);
    // The count is only an upper limit and reading stops at the first city that does not fit. A
    // name length of 1000 needs 2000 bytes where 22 are left, so the city before it is kept alone.
    // INT32_MAX units would need twice that many bytes, which overflows 32 bits. The city without
    // its last byte has 25 of 26 and is dropped whole.
    const Case cases[] = {
        {"count 0", Count(0), 0},
        {"count 0 with a city after it", Join({Count(0), a}), 0},
        {"negative count", Join({Count(-1), a}), 0},
        {"no count", {}, 0},
        {"three bytes of count", {1, 0, 0}, 0},
        {"count 2, two cities", Join({Count(2), a, b}), 2},
        {"count 1, two cities", Join({Count(1), a, b}), 1},
        {"count 2, one city", Join({Count(2), a}), 1},
        {"count INT32_MAX, two cities", Join({Count(INT32_MAX), a, b}), 2},
        {"name length negative", Join({Count(2), a, City(-1, u"", 0, 0, 0)}), 1},
        {"name length beyond the payload", Join({Count(2), a, City(1000, u"B", 4, 5, 6)}), 1},
        // The name swallows two bytes of the longitude; the elevation is then short.
        {"name length one unit too long", Join({Count(2), a, City(2, u"B", 4, 5, 6)}), 1},
        {"name length INT32_MAX", Join({Count(1), City(INT32_MAX, u"", 0, 0, 0)}), 0},
        {"city without elevation", Join({Count(1), Bytes(a.begin(), a.end() - 1)}), 0},
    };
    for (const Case& c : cases) {
        const auto entries = ParseObserverDatabasePayload(c.payload);
        EXPECT_EQ(entries.size(), c.want) << c.what;
        // No record is shorter than 24 bytes, so the payload bounds the capacity. Two cities
        // behind a count take 4 + 52 = 56 bytes, which allows at most 56 / 24 + 1 = 3 entries even
        // when the count says INT32_MAX.
        EXPECT_LE(entries.capacity(), c.payload.size() / 24 + 1) << c.what << ": no allocation beyond the payload";
    }
    const auto entries = ParseObserverDatabasePayload(Join({Count(1), a}));
    ASSERT_EQ(entries.size(), 1u);
    // The cases above compare sizes only; this checks that the fields land in the right places.
    EXPECT_EQ(entries[0], (ObserverDatabaseEntry{"A", "", "", "", 1, 2, 3}));
}

// Regression: the pasted or dropped texts "SATELLITE", "OBSERVER" and
// "SPICE_BODY" were read by each piece's leading digits, so a list copied
// from a spreadsheet ("2.5544E+04") added satellite 2 to the view. Such
// pieces are left out, the good ones kept, and one warning says how many and
// which came first.
TEST(ClipboardFormats, PiecesThatAreNotWholeNumbersAreLeftOutWithAWarning)
{
    // Keeps each posted notification for inspection. Post locks the mutex, while the checks read
    // posted without it after the sink has been detached.
    struct Recorder : NotificationSink {
        void Post(Notification notification) override
        {
            std::lock_guard guard(mutex);
            posted.push_back(std::move(notification));
        }
        std::mutex mutex;
        std::vector<Notification> posted;
    };
    // refused is the number expected in the warning and first is the piece it quotes; 0 means that
    // no warning may appear.
    struct Case {
        std::u16string text;
        std::vector<uint32_t> satellites;
        int refused;
        const char* first;
    };
    // In the second row, 25544 and 694 are kept, the latter despite its spaces, and the seven
    // pieces between them are refused. The quoted piece keeps its leading space because it is
    // shown as found, not trimmed. Empty pieces are not counted as refused.
    const Case cases[] = {
        {u"2.5544E+04", {}, 1, "2.5544E+04"},
        {u"25544, 2.5544e4,1e308,2E0,25544abc,25544.9,+25544,-1, 694 ", {25544, 694}, 7, " 2.5544e4"},
        {u"4194304,0,42", {42}, 0, ""}, // whole numbers out of range: passed over silently
        {u"4294967296,42", {42}, 1, "4294967296"}, // beyond 32 bits: no number
        {u"25544", {25544}, 0, ""},
        {u",,", {}, 0, ""},
    };
    for (const Case& c : cases) {
        // Satellites and bodies share the minimum of 1, so one expected list serves both.
        for (const ClipboardFormat format : {ClipboardFormat::Satellite, ClipboardFormat::SpiceBody}) {
            ClipboardData data;
            ASSERT_TRUE(data.Put(format, Utf16Bytes(c.text)));
            // A new recorder for each read keeps an earlier warning out of the count.
            auto recorder = std::make_shared<Recorder>();
            AttachNotificationSink(recorder);
            const std::vector<uint32_t> ids =
                format == ClipboardFormat::Satellite ? GetSatellitesFromData(data) : GetSPICEBodiesFromData(data);
            // Detached before the checks, because a failing ASSERT returns at once and would leave
            // the recorder attached for later tests.
            AttachNotificationSink(nullptr);
            EXPECT_EQ(ids, c.satellites) << Utf16ToUtf8(c.text);
            // One read gives one warning however many pieces it refuses.
            ASSERT_EQ(recorder->posted.size(), c.refused > 0 ? 1u : 0u) << Utf16ToUtf8(c.text);
            if (c.refused > 0) {
                EXPECT_EQ(recorder->posted[0].lParam, static_cast<int64_t>(MessageSeverity::Warning));
                EXPECT_EQ(recorder->posted[0].text,
                          "Entries of the pasted or dropped list that are not whole numbers in digits were left out (" +
                              std::to_string(c.refused) + "; the first is '" + c.first + "').");
            }
        }
    }
    // Observer ids start at 0.
    ClipboardData observers;
    // Here 0 is kept and 2E0 is left out whole; reading its leading digit would have added
    // observer 2.
    ASSERT_TRUE(observers.Put(ClipboardFormat::Observer, Utf16Bytes(u"0,2E0,3")));
    EXPECT_EQ(GetObserversFromData(observers), (std::vector<uint32_t>{0, 3}));
}

// Regression: cities at positions no observer can take were kept. Each is
// left out with a warning naming it, and the cities after it still arrive.
TEST(ClipboardFormats, CitiesAtUnusablePositionsAreRefused)
{
    // Collects the warnings of a single parse in the same way as the recorder in the test above.
    struct Recorder : NotificationSink {
        void Post(Notification notification) override
        {
            std::lock_guard guard(mutex);
            posted.push_back(std::move(notification));
        }
        std::mutex mutex;
        std::vector<Notification> posted;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The elevation defaults to an acceptable 10, so the position rows fail on longitude or
    // latitude alone.
    struct Case {
        const char* what;
        double longitude;
        double latitude;
        int32_t elevation = 10;
    };
    // Comparisons with NaN are false, so a check that only asks whether a value lies below the
    // minimum or above the maximum would let NaN through. The last rows lie one metre outside the
    // accepted elevations, -12000 and 100000, or at the ends of the integer range.
    const Case cases[] = {
        {"longitude NaN", nan, 1},        {"latitude NaN", 1, -nan},
        {"longitude infinite", inf, 1},   {"latitude infinite", 1, -inf},
        {"longitude 1e308", 1e308, 1},    {"longitude 361", 361, 1},
        {"latitude 90.5", 1, 90.5},       {"latitude -1e300", 1, -1e300},
        // The observer store refuses these at the next load, and the city's
        // group membership would go with it.
        {"elevation INT32_MAX", 1, 1, INT32_MAX}, {"elevation INT32_MIN", 1, 1, INT32_MIN},
        {"elevation 100001", 1, 1, 100001},       {"elevation -12001", 1, 1, -12001},
    };
    // Placed after the bad city in the payload, so it arrives only if the reader has consumed the
    // refused record completely before going on.
    const Bytes good = City(4, u"Good", 8.5, 47.4, 408);
    for (const Case& c : cases) {
        auto recorder = std::make_shared<Recorder>();
        AttachNotificationSink(recorder);
        const auto entries =
            ParseObserverDatabasePayload(Join({Count(2), City(3, u"Bad", c.longitude, c.latitude, c.elevation), good}));
        AttachNotificationSink(nullptr);
        ASSERT_EQ(entries.size(), 1u) << c.what;
        EXPECT_EQ(entries[0].name, "Good") << c.what;
        // Exactly one warning is expected, so the good city must not cause another.
        ASSERT_EQ(recorder->posted.size(), 1u) << c.what;
        EXPECT_EQ(recorder->posted[0].message, UWM_LOG_MESSAGE);
        EXPECT_EQ(recorder->posted[0].lParam, static_cast<int64_t>(MessageSeverity::Warning));
        // The warning has to name the city, since the user has no other way to tell which one was
        // left out.
        EXPECT_NE(recorder->posted[0].text.find("City 'Bad'"), std::string::npos) << recorder->posted[0].text;
    }
}

// --- Damaged payloads --------------------------------------------------------

// Every prefix of a valid payload reads as a prefix of the full result.
TEST_F(ObserverClipboardTest, TruncatedPayloadsGiveAPrefix)
{
    const Bytes cities = ReadHexFixture("observer_database_two_cities.hex");
    const auto allCities = ParseObserverDatabasePayload(cities);
    const Bytes records = ReadHexFixture("observer_instance_records.hex");
    const auto allRecords = GetObserversFromData(With(ClipboardFormat::ObserverInstance, records));
    const Bytes text = ReadHexFixture("satellite_text.hex");
    // The upper end is included so that each payload is also read once in full; shorter payloads
    // drop out through the length checks.
    for (size_t length = 0; length <= std::max({cities.size(), records.size(), text.size()}); ++length) {
        if (length <= cities.size()) {
            const auto some = ParseObserverDatabasePayload({cities.data(), length});
            // This must be an ASSERT: std::equal below walks allCities for as many elements as
            // some has and would run past its end.
            ASSERT_LE(some.size(), allCities.size());
            EXPECT_TRUE(std::equal(some.begin(), some.end(), allCities.begin())) << length;
        }
        if (length <= records.size()) {
            // With records is a copy of the first length bytes, because the payload handed to a
            // ClipboardData is an owned vector.
            const auto some =
                GetObserversFromData(With(ClipboardFormat::ObserverInstance, Bytes(records.begin(), records.begin() + length)));
            ASSERT_LE(some.size(), allRecords.size());
            EXPECT_TRUE(std::equal(some.begin(), some.end(), allRecords.begin())) << length;
        }
        if (length <= text.size()) {
            // A cut text reads as what it holds whole: bounded, never a crash.
            const auto some = ParseIdentifierText({text.data(), length}, 1);
            EXPECT_LE(some.size(), 2u) << length;
        }
    }
}

TEST(ClipboardFormats, RandomBlobsGiveBoundedResults)
{
    // A fixed seed gives the same blobs on each run, so a failing round can be repeated.
    std::mt19937 random(20261212);
    for (int round = 0; round < 3000; ++round) {
        // Lengths run from 0 to 199, so empty blobs and blobs shorter than a count are included.
        Bytes blob(random() % 200);
        for (uint8_t& byte : blob)
            byte = static_cast<uint8_t>(random());
        // Make some blobs look like the real thing at the start.
        if (round % 3 == 0 && blob.size() >= 4) {
            const int32_t count = static_cast<int32_t>(random() % 5);
            std::memcpy(blob.data(), &count, 4);
        }
        // Bytes 4 to 7 hold the first city's name length. A value of 0 to 7 fits many of these
        // blobs, so the fields after the name are read too.
        if (round % 5 == 0 && blob.size() >= 8) {
            const int32_t length = static_cast<int32_t>(random() % 8);
            std::memcpy(blob.data() + 4, &length, 4);
        }
        const auto cities = ParseObserverDatabasePayload(blob);
        // A city takes at least 24 bytes, the size of a record with an empty name.
        EXPECT_LE(cities.size(), blob.size() / 24);
        const auto ids = ParseIdentifierText(blob, 0);
        // An identifier needs a digit and, between two of them, a comma. Ten bytes are five units,
        // enough for 1,2,3, and 10 / 2 / 2 + 1 = 3.
        EXPECT_LE(ids.size(), blob.size() / 2 / 2 + 1);
        for (const uint32_t id : ids)
            EXPECT_LE(id, kMaxClipboardId);
        ClipboardData data = With(ClipboardFormat::ObserverInstance, blob);
        const auto observers = GetObserversFromData(data);
        // Each record takes 19 bytes, and a shorter rest gives no observer.
        EXPECT_LE(observers.size(), blob.size() / 19);
        for (const uint32_t id : observers) {
            // Unlike the observer text, the records do not yield identifier 0.
            EXPECT_GE(id, 1u);
            EXPECT_LE(id, kMaxClipboardId);
        }
    }
}

// TRACKABLE_INSTANCE and HORIZON_MASK are registered, but nothing writes or
// reads them: data offering only those gives nothing to any reader.
TEST(ClipboardFormats, RegisteredOnlyFormatsAreNotRead)
{
    for (const ClipboardFormat format : {ClipboardFormat::TrackableInstance, ClipboardFormat::HorizonMask}) {
        ClipboardData data;
        ASSERT_TRUE(data.IsRegistered(format));
        // The bytes would mean something to the readers if the format were ignored: they start as
        // a payload with one city. That part is 30 bytes long, so the text after it stays aligned
        // to two-byte units and its pieces 2 and 3 would read as identifiers.
        Bytes payload = Join({Count(1), City(1, u"A", 1, 2, 3)});
        const Bytes text = Utf16Bytes(u"1,2,3");
        payload.insert(payload.end(), text.begin(), text.end());
        ASSERT_TRUE(data.Put(format, payload));
        EXPECT_TRUE(GetObserversFromData(data).empty()) << ClipboardFormatName(format);
        EXPECT_TRUE(GetSatellitesFromData(data).empty()) << ClipboardFormatName(format);
        EXPECT_TRUE(GetSPICEBodiesFromData(data).empty()) << ClipboardFormatName(format);
        EXPECT_TRUE(GetObserverDatabaseEntriesFromData(data).empty()) << ClipboardFormatName(format);
    }
}

TEST(ClipboardBytes, Utf8AndUtf16)
{
    // back differs from utf8 only for malformed input, where the conversion cannot be undone.
    struct Case {
        std::string utf8;
        std::u16string utf16;
        std::string back; // what UTF-8 the UTF-16 gives back
    };
    // Malformed input gives one U+FFFD per byte, not one per sequence: the overlong pair gives
    // two, the encoded surrogate three, and the cut sequence E6 9D two after the intact a.
    const Case cases[] = {
        {"", u"", ""},
        {"abc", u"abc", "abc"},
        {"\xC3\xBC", u"\u00FC", "\xC3\xBC"},
        {"\xE6\x9D\xB1", u"\u6771", "\xE6\x9D\xB1"},
        {"\xF0\x9F\x9B\xB0", u"\U0001F6F0", "\xF0\x9F\x9B\xB0"},
        {"\xFF", u"\uFFFD", "\xEF\xBF\xBD"},                  // invalid byte
        {"\xC0\xAF", u"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // encoded surrogate
        {"a\xE6\x9D", u"a\uFFFD\uFFFD", "a\xEF\xBF\xBD\xEF\xBF\xBD"},               // cut short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.back) << c.utf8;
    }
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD") << "lone high surrogate";
    // The x shows that a lone surrogate is replaced by itself and does not swallow the unit after
    // it.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00)) + u"x"), "\xEF\xBF\xBDx") << "lone low surrogate";

    Bytes bytes;
    ByteWriter writer(bytes);
    writer.PutInt32(-2);
    writer.PutDouble(-90.0);
    writer.PutByte(7);
    // Numbers are stored low byte first: -2 is FFFFFFFE and -90.0 is C056800000000000, so with the
    // single byte 7 the buffer holds 4 + 8 + 1 = 13 bytes.
    EXPECT_EQ(bytes, (Bytes{0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0x80, 0x56, 0xC0, 7}));
    ByteReader reader(bytes);
    int32_t i = 0;
    double d = 0;
    uint8_t b = 0;
    // The reads must follow the order of the writes, since the buffer carries no field marks.
    ASSERT_TRUE(reader.ReadInt32(i) && reader.ReadDouble(d) && reader.ReadByte(b));
    EXPECT_EQ(i, -2);
    EXPECT_EQ(d, -90.0);
    EXPECT_EQ(b, 7);
    // All 13 bytes are used up, so even a one-byte read fails.
    EXPECT_FALSE(reader.ReadByte(b));
    reader.SetOffset(10);
    EXPECT_FALSE(reader.ReadInt32(i)) << "three bytes left";
    EXPECT_EQ(reader.Offset(), 10u) << "a failed read does not move";
    std::u16string text;
    // Two units need four bytes and three are left, so this fails; the one-unit read after it
    // succeeds from the same offset.
    EXPECT_FALSE(reader.ReadUtf16(2, text));
    EXPECT_TRUE(reader.ReadUtf16(1, text));
    // An offset beyond the end is accepted and leaves nothing to read. Plain unsigned subtraction
    // of 1000 from 13 would wrap to a huge remainder and let reads run past the buffer.
    reader.SetOffset(1000);
    EXPECT_EQ(reader.Remaining(), 0u);
}

} // namespace
