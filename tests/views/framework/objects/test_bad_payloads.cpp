// Damaged payloads of every format, dropped and pasted: nothing crashes and
// nothing is added unless the payload reads cleanly.

#include "objects_support.h"

#include "ui/CenterForm.h"
#include "model/core/ClipboardBytes.h"
#include "model/instances/SatelliteInstanceGroup.h"

#include <QLineEdit>

#include <cmath>
#include <random>

namespace objtest {
namespace {

class BadPayloads : public ObjectsFixture {
protected:
    // One zero here shows that none of the three groups took anything. Each count locks on its
    // own, so the sum is not a single snapshot.
    size_t Objects(ObjectsView& view) { return view.SatelliteCount() + view.BodyCount() + view.ObserverCount(); }
};

// RandomBlob walks this table by round number, while the tests choose the route or field by
// whether the round is even. With nine entries, an odd number, each format meets both: Satellite
// is dropped in round 0 and pasted in round 9. An even number of entries would tie each format to
// one route.
constexpr ClipboardFormat kFormats[] = {
    ClipboardFormat::Satellite,         ClipboardFormat::Observer,         ClipboardFormat::SpiceBody,
    ClipboardFormat::SatelliteInstance, ClipboardFormat::TrackableInstance, ClipboardFormat::ObserverInstance,
    ClipboardFormat::SpiceBodyInstance, ClipboardFormat::ObserverDatabase, ClipboardFormat::HorizonMask,
};

// Widens ASCII text to UTF-16 with the low byte first and no terminator: "-3" becomes 2D 00 33 00.
std::vector<uint8_t> Utf16(const std::string& text)
{
    std::vector<uint8_t> bytes;
    for (char c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(0);
    }
    return bytes;
}

TEST_F(BadPayloads, TableOfDamagedPayloadsAddsNothing)
{
    // Makes id 1 a known observer, so the three bytes 1, 0, 0 below would add it if a reader took
    // them for a whole number.
    AddObserver(1, "One");
    // A whole satellite record, to cut.
    SatelliteInstanceGroup group;
    // Satellite 3 is in the catalogue, so a record cut from this one is refused for its damage and
    // not for an unknown number.
    ASSERT_TRUE(group.AddSatellite(3, Find(3)));
    std::vector<uint8_t> record;
    ASSERT_TRUE(group.BuildDragData(record));
    // Cities: a count far beyond the bytes, a negative name length.
    std::vector<uint8_t> hugeCount;
    // The payload is just these four bytes, yet announces 2147483647 cities. A reader that
    // reserved memory or looped by the count would fail here.
    ByteWriter(hugeCount).PutInt32(0x7FFFFFFF);
    std::vector<uint8_t> negativeName;
    // One city whose name has length -5, which turns into a huge size if it is converted to
    // unsigned unchecked.
    ByteWriter(negativeName).PutInt32(1);
    ByteWriter(negativeName).PutInt32(-5);
    std::vector<uint8_t> nanCity;
    {
        // One city with the one-letter name X and a NaN as the first of its two doubles.
        // Comparisons with NaN are false, so a range test written as "below or above the limits"
        // would let it through.
        ByteWriter writer(nanCity);
        writer.PutInt32(1);
        writer.PutInt32(1);
        writer.PutUtf16(u"X");
        writer.PutDouble(std::numeric_limits<double>::quiet_NaN());
        writer.PutDouble(10.0);
        writer.PutInt32(0);
    }
    struct Case {
        const char* name;
        ClipboardFormat format;
        std::vector<uint8_t> payload;
    };
    // The text cases fail by content: 99999999999, for one, does not fit in 32 bits. The short
    // record lacks just its last byte. The trackable case carries the undamaged satellite record,
    // so only its format sets it apart from the drop that succeeds at the end.
    const std::vector<Case> cases = {
        {"empty satellite text", ClipboardFormat::Satellite, {}},
        {"odd byte", ClipboardFormat::Satellite, {'1'}},
        {"negative number", ClipboardFormat::Satellite, Utf16("-3")},
        {"beyond the id range", ClipboardFormat::Satellite, Utf16("4194304,99999999999")},
        {"not a number", ClipboardFormat::Observer, Utf16("abc")},
        {"body zero", ClipboardFormat::SpiceBody, Utf16("0")},
        {"short record", ClipboardFormat::SatelliteInstance,
         std::vector<uint8_t>(record.begin(), record.begin() + static_cast<long>(record.size() - 1))},
        {"index only", ClipboardFormat::SatelliteInstance, std::vector<uint8_t>(record.begin(), record.begin() + 4)},
        {"three bytes", ClipboardFormat::ObserverInstance, {1, 0, 0}},
        {"short body record", ClipboardFormat::SpiceBodyInstance, {10, 0, 0, 0, 1, 2}},
        {"huge city count", ClipboardFormat::ObserverDatabase, hugeCount},
        {"negative name length", ClipboardFormat::ObserverDatabase, negativeName},
        {"city at no position", ClipboardFormat::ObserverDatabase, nanCity},
        {"horizon mask", ClipboardFormat::HorizonMask, {1, 2, 3, 4}},
        {"trackable instance", ClipboardFormat::TrackableInstance, record},
    };
    ObjectsView* view = MakeView();
    for (const Case& c : cases) {
        ClipboardData data;
        ASSERT_TRUE(data.Put(c.format, c.payload));
        // The result is ignored on purpose: a target may accept or refuse a damaged drop, as long
        // as nothing is added. The same data then goes through the clipboard, the second way in.
        DragAndDrop(view, data, QPoint(3, 3));
        SetClipboardData(data);
        view->Objects().PasteFromClipboard();
        // The view is shared by all cases, so once one adds an object the later ones report
        // failures too; the first name printed is the one to look at.
        EXPECT_EQ(Objects(*view), 0u) << c.name;
    }
    // The whole record does read.
    ClipboardData whole;
    whole.Put(ClipboardFormat::SatelliteInstance, record);
    // The counterpart to the table: the same view takes the intact record, so the zeros above do
    // not come from a view that refuses everything.
    EXPECT_TRUE(DragAndDrop(view, whole, QPoint(3, 3)));
    EXPECT_EQ(view->SatelliteCount(), 1u);
}

TEST_F(BadPayloads, OversizedPayloadsReadOnlyWhatIsThere)
{
    ObjectsView* view = MakeView();
    // A long list whose only known satellites are 5 and 6.
    std::string text(200000, ',');
    // The 200000 commas before this are empty entries to skip, and the 50000 nines after it
    // overflow any integer type. Only 5 and 6 remain, which gives the count of 2.
    text += "5,6,";
    text += std::string(50000, '9');
    EXPECT_TRUE(DragAndDrop(view, SatelliteText(text), QPoint(1, 1)));
    EXPECT_EQ(view->SatelliteCount(), 2u);
    // Records followed by megabytes of noise: the records before it count.
    SatelliteInstanceGroup group;
    ASSERT_TRUE(group.AddSatellite(8, Find(8)));
    std::vector<uint8_t> payload;
    ASSERT_TRUE(group.BuildDragData(payload));
    // Appends 4 MiB of 0xFF behind one whole record. Four such bytes read as an unsigned number
    // give 4294967295, far above the 60 catalogue satellites.
    payload.resize(payload.size() + 4 * 1024 * 1024, 0xFF);
    ClipboardData data;
    data.Put(ClipboardFormat::SatelliteInstance, payload);
    EXPECT_TRUE(DragAndDrop(view, data, QPoint(1, 1)));
    // Satellites 5 and 6 from the first drop plus 8 from this one.
    EXPECT_EQ(view->SatelliteCount(), 3u);
}

// Round k's blob: random bytes, up to maxLength of them, in the formats in turn.
ClipboardData RandomBlob(std::mt19937& random, int round, int maxLength)
{
    // Both bounds are included, so empty payloads occur as well.
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<uint8_t> payload(static_cast<size_t>(length(random)));
    for (uint8_t& b : payload)
        b = static_cast<uint8_t>(byte(random));
    ClipboardData data;
    data.Put(kFormats[static_cast<size_t>(round) % std::size(kFormats)], std::move(payload));
    return data;
}

TEST_F(BadPayloads, RandomBlobsOfEveryFormatNeverCrash)
{
    AddObserver(1, "One");
    ObjectsView* view = MakeView();
    // The fixed seed makes a failing round repeatable. The standard fixes the generator's sequence
    // but not the distributions' results, so another standard library may produce other blobs.
    std::mt19937 random(20261213);
    for (int round = 0; round < 3000; ++round) {
        const ClipboardData data = RandomBlob(random, round, 96);
        if (round % 2 == 0) {
            DragAndDrop(view, data, QPoint(2, 2));
        } else {
            SetClipboardData(data);
            view->Objects().PasteFromClipboard();
        }
        // Whatever a blob added must be an object of the catalogues.
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        // The lock is held to the end of the round and must be free again before the next drop,
        // which takes it too. The groups are not emptied between rounds, so objects added earlier
        // are checked again.
        for (uint32_t number : view->GetSatelliteGroup().GetNumbers())
            ASSERT_TRUE(number >= 1 && number <= 60) << number;
        for (uint32_t key : view->GetSPICEBodyGroup().GetKeys())
            ASSERT_NE(services_.bodies.Lookup(key), nullptr) << key;
        for (uint32_t id : view->GetObserverGroup().GetIds())
            ASSERT_TRUE(services_.observers.Database().Contains(id)) << id;
    }
}

TEST_F(BadPayloads, RandomBlobsOnTheCentreFieldsCentreOnlyOnKnownObjects)
{
    AddObserver(1, "One");
    ObjectsView* view = MakeView();
    view->SetCenterKinds(15);
    ViewPropertyPage* page = view->MakeCenterPage();
    const CenterControls controls = FindCenterControls(*page);
    ASSERT_NE(controls.objectName, nullptr);
    ASSERT_NE(controls.observerName, nullptr);
    std::mt19937 random(20261214);
    for (int round = 0; round < 1800; ++round) {
        const ClipboardData data = RandomBlob(random, round, 64);
        // Over 18 rounds each of the nine formats reaches both fields, so 1800 rounds give each
        // pairing 100 blobs.
        QLineEdit* field = round % 2 == 0 ? controls.objectName : controls.observerName;
        DragAndDrop(field, data, field->rect().center());
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        const ViewCenter& center = view->EditedCenter();
        // Only centres that refer to something are checked. A refused blob leaves the centre of an
        // earlier round in place, which must still pass.
        if (center.GetType() == ViewCenter::kTrackableObject) {
            const ObjectId id = center.GetObjectId();
            ASSERT_TRUE((IsSatelliteId(id) && GetIdIndex(id) >= 1 && GetIdIndex(id) <= 60) ||
                        (IsSPICEBodyId(id) && services_.bodies.Lookup(GetIdIndex(id))))
                << id;
        } else if (center.GetType() == ViewCenter::kDatabaseObserver) {
            // Observer 1 is the only one in the database, so no other id can be right.
            ASSERT_EQ(center.GetObserverId(), MakeObserverId(1));
        } else if (center.GetType() == ViewCenter::kNamedObserver) {
            // A city that read cleanly: a usable position.
            const GeodeticPosition& position = center.GetObserverPosition();
            ASSERT_TRUE(std::isfinite(position.GetLongitudeDeg()) && std::isfinite(position.GetLatitudeDeg()));
        }
    }
}

} // namespace
} // namespace objtest
