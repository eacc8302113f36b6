// Copy and Paste of a view's objects: the payloads are the engine's records,
// and a paste into another view gives the same display attributes.

#include "objects_support.h"

#include "model/core/ClipboardBytes.h"
#include "views/framework/objects/ViewObjectMessages.h"

#include <QMenu>
#include <QTest>

namespace objtest {
namespace {

// Sets up views through the fixture, puts objects or text on the clipboard and pastes, then
// compares groups, counts and payload bytes. The bigger tests copy from a source view into a
// target view, so what arrives can only have come by way of the clipboard. Instances live in
// groups guarded by the lock of the view's worker, and the tests hold that lock while they read or
// change an instance and release it before the copy and paste calls. The last tests go in through
// the frame's commands and through key presses instead of calling the paste directly.
class ViewClipboard : public ObjectsFixture {};

// Builds the payload a copied instance should have: the 32-bit index first, then the instance's
// own stream. For satellite 7 that is the number 7 followed by what WriteToStream puts out. A
// failed write is reported but does not stop the test, so the comparison in the caller still runs.
template <class Instance>
std::vector<uint8_t> Record(uint32_t index, const Instance& instance)
{
    std::vector<uint8_t> bytes;
    ByteWriter(bytes).PutUInt32(index);
    EXPECT_TRUE(instance.WriteToStream(bytes));
    return bytes;
}

// A format that is not on the clipboard comes back as an empty vector, so a comparison with Record
// fails cleanly instead of dereferencing an empty payload.
std::vector<uint8_t> Bytes(const ClipboardData& data, ClipboardFormat format)
{
    const auto payload = data.Get(format);
    return payload ? std::vector<uint8_t>(payload->begin(), payload->end()) : std::vector<uint8_t>{};
}

TEST_F(ViewClipboard, CopiedObjectsPasteWithTheirAttributes)
{
    AddObserver(3, "Three");
    ObjectsView* source = MakeView();
    ObjectsView* target = MakeView();
    AddSatellite(*source, 7);
    AddBodyTo(*source, 301);
    AddObserverTo(*source, 3);
    {
        // The braces end this lock before the first copy, so CopyObjectToClipboard runs without
        // the test holding it.
        std::lock_guard lock(source->HandOver().Worker().GroupLock());
        auto satellite = source->GetSatelliteGroup().Lookup(MakeSatelliteId(7));
        // The local is a copy of the attributes. Nothing reaches the instance until SetAttributes
        // hands it back, and the fields not named here keep their values.
        auto a = satellite->GetAttributes();
        a.color = 0x0000FF;
        a.lineForward = 3;
        a.numTracksForward = 2.5;
        satellite->SetAttributes(a);
        auto style = satellite->GetStyle();
        style.footprint = true;
        style.elevationsText = "10,20";
        satellite->SetStyle(style);
        auto body = source->GetSPICEBodyGroup().Lookup(MakeSPICEBodyId(301));
        auto b = body->GetAttributes();
        b.color = 0x00FF00;
        b.shape = 6;
        body->SetAttributes(b);
        CSharedPtr<ObserverInstance> observer;
        ASSERT_TRUE(source->GetObserverGroup().Lookup(observer, MakeObserverId(3)));
        auto o = observer->GetStyle();
        o.color = 0xABCDEF;
        o.shape = 9;
        o.opaque = true;
        observer->SetStyle(o);
    }

    // Satellite.
    ASSERT_TRUE(source->Objects().CopyObjectToClipboard(MakeSatelliteId(7)));
    {
        std::lock_guard lock(source->HandOver().Worker().GroupLock());
        // The expected bytes are built from the live instance in the source group, so they include
        // the colour, line and style changes made above.
        EXPECT_EQ(Bytes(ClipboardContents(), ClipboardFormat::SatelliteInstance),
                  Record(7, *source->GetSatelliteGroup().Lookup(MakeSatelliteId(7))));
    }
    // Each kind is pasted before the next one is copied, so a failure points at one kind of
    // payload.
    EXPECT_TRUE(target->Objects().PasteFromClipboard());
    // Body.
    ASSERT_TRUE(source->Objects().CopyObjectToClipboard(MakeSPICEBodyId(301)));
    {
        std::lock_guard lock(source->HandOver().Worker().GroupLock());
        // Binding to this type makes Record deduce TrackableObjectInstance, so WriteToStream is
        // called through that interface.
        const TrackableObjectInstance& body = *source->GetSPICEBodyGroup().Lookup(MakeSPICEBodyId(301));
        EXPECT_EQ(Bytes(ClipboardContents(), ClipboardFormat::SpiceBodyInstance), Record(301, body));
    }
    EXPECT_TRUE(target->Objects().PasteFromClipboard());
    // Observer.
    ASSERT_TRUE(source->Objects().CopyObjectToClipboard(MakeObserverId(3)));
    {
        std::lock_guard lock(source->HandOver().Worker().GroupLock());
        CSharedPtr<ObserverInstance> observer;
        ASSERT_TRUE(source->GetObserverGroup().Lookup(observer, MakeObserverId(3)));
        EXPECT_EQ(Bytes(ClipboardContents(), ClipboardFormat::ObserverInstance), Record(3, *observer));
    }
    EXPECT_TRUE(target->Objects().PasteFromClipboard());

    // Both locks stay held to the end of the test, because instances of the two groups are
    // compared side by side from here on.
    std::lock_guard sourceLock(source->HandOver().Worker().GroupLock());
    std::lock_guard targetLock(target->HandOver().Worker().GroupLock());
    auto s1 = source->GetSatelliteGroup().Lookup(MakeSatelliteId(7));
    auto s2 = target->GetSatelliteGroup().Lookup(MakeSatelliteId(7));
    // A paste that added nothing has to stop here, since the next lines dereference the pointer.
    ASSERT_TRUE(s2);
    EXPECT_EQ(s2->GetAttributes(), s1->GetAttributes());
    EXPECT_EQ(s2->GetStyle(), s1->GetStyle());
    auto b2 = target->GetSPICEBodyGroup().Lookup(MakeSPICEBodyId(301));
    ASSERT_TRUE(b2);
    EXPECT_EQ(b2->GetAttributes(), source->GetSPICEBodyGroup().Lookup(MakeSPICEBodyId(301))->GetAttributes());
    CSharedPtr<ObserverInstance> o1, o2;
    ASSERT_TRUE(source->GetObserverGroup().Lookup(o1, MakeObserverId(3)));
    ASSERT_TRUE(target->GetObserverGroup().Lookup(o2, MakeObserverId(3)));
    EXPECT_EQ(o2->GetStyle(), o1->GetStyle());
}

TEST_F(ViewClipboard, CatalogueSatelliteOutsideTheViewCopiesAsItsNumber)
{
    ObjectsView* view = MakeView();
    // Satellite 9 is never added to this view, so there is no instance to write as a record and
    // the copy falls back to the number as text.
    ASSERT_TRUE(view->Objects().CopyObjectToClipboard(MakeSatelliteId(9)));
    const ClipboardData data = ClipboardContents();
    EXPECT_FALSE(data.Has(ClipboardFormat::SatelliteInstance));
    EXPECT_EQ(ParseIdentifierText(*data.Get(ClipboardFormat::Satellite), 1), (std::vector<uint32_t>{9}));
    // Unknown objects copy nothing and leave the clipboard alone.
    EXPECT_FALSE(view->Objects().CopyObjectToClipboard(MakeSatelliteId(999)));
    EXPECT_FALSE(view->Objects().CopyObjectToClipboard(MakeObserverId(5)));
    EXPECT_FALSE(view->Objects().CopyObjectToClipboard(kNoObjectId));
    // The clipboard is read again because data was taken before the refused copies and could not
    // show that one of them had changed it.
    EXPECT_EQ(ParseIdentifierText(*ClipboardContents().Get(ClipboardFormat::Satellite), 1),
              (std::vector<uint32_t>{9}));
}

TEST_F(ViewClipboard, NearCollisionCopyPutsTheNumberAsText)
{
    ObjectsView* view = MakeView();
    ViewObjectLaunchers launchers;
    // Stands in for the user at the menu: it returns the item carrying kCopyNumber as the chosen
    // one. A null result means nothing was chosen.
    launchers.trackMenu = [](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* action : menu.actions())
            if (action->data().toInt() == command_id::kCopyNumber)
                return action;
        return nullptr;
    };
    SetViewObjectLaunchers(launchers);
    view->Objects().ShowNearCollisionContextMenu(MakeSatelliteId(25544), QPoint(3, 3));
    const ClipboardData data = ClipboardContents();
    const auto payload = data.Get(ClipboardFormat::Satellite);
    ASSERT_TRUE(payload);
    const std::u16string expected = u"25544";
    // The text is two bytes a character, low byte first, with no terminator: the five digits take
    // 10 bytes, and the leading '2' is 0x32 followed by 0.
    ASSERT_EQ(payload->size(), expected.size() * 2);
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ((*payload)[2 * i], static_cast<uint8_t>(expected[i]));
        EXPECT_EQ((*payload)[2 * i + 1], 0);
    }
}

TEST_F(ViewClipboard, CopySatellitesAndObserversOfTheView)
{
    AddObserver(1, "One");
    AddObserver(2, "Two");
    ObjectsView* source = MakeView();
    ObjectsView* target = MakeView();
    // With nothing in the view both copies report failure, and the same calls by command succeed
    // once it has objects.
    EXPECT_FALSE(source->Objects().CopySatellitesToClipboard());
    EXPECT_FALSE(source->Objects().CopyObserversToClipboard());
    AddSatellite(*source, 1);
    AddSatellite(*source, 2);
    AddBodyTo(*source, 10);
    AddObserverTo(*source, 1);
    AddObserverTo(*source, 2);
    ASSERT_TRUE(source->OnCommand(command_id::kCopySatellites));
    EXPECT_TRUE(target->Objects().PasteFromClipboard());
    EXPECT_EQ(target->SatelliteCount(), 2u);
    // The body travels with the satellites: one kCopySatellites and one paste bring over
    // satellites 1 and 2 and body 10 together.
    EXPECT_EQ(target->BodyCount(), 1u);
    ASSERT_TRUE(source->OnCommand(command_id::kCopyObservers));
    EXPECT_TRUE(target->Objects().PasteFromClipboard());
    EXPECT_EQ(target->ObserverCount(), 2u);
}

TEST_F(ViewClipboard, TheFramesPasteReachesTheView)
{
    ObjectsView* view = MakeView();
    SetClipboardData(SatelliteText("14,15"));
    ASSERT_TRUE(FrameOf(view)->IsCommandEnabled(command_id::kPaste));
    EXPECT_TRUE(FrameOf(view)->ExecuteCommand(command_id::kPaste));
    EXPECT_EQ(view->SatelliteCount(), 2u);
    view->Restate([](ViewCapabilities& c) { c.acceptsSatellites = c.acceptsBodies = false; });
    // Fresh satellite text goes on the clipboard before the check, so a disabled Paste follows
    // from the changed capabilities and not from an empty clipboard.
    SetClipboardData(SatelliteText("16"));
    EXPECT_FALSE(FrameOf(view)->IsCommandEnabled(command_id::kPaste));
}

// Regression: Ctrl+V was bound only in a floating frame's menu, so a view in
// the main window's workspace ignored the key its menu shows.
TEST_F(ViewClipboard, PasteKeysReachADockedView)
{
    // The cases run in order on one view, so the counts build up: 14 and 15 give 2, 16 gives 3,
    // and 16 once more stays at 3 because it is already shown.
    struct Case {
        const char* name;
        QKeySequence keys;
        const char* numbers;
        size_t satellites;
    } const cases[] = {
        {"Ctrl+V", QKeySequence::Paste, "14,15", 2},
        {"Shift+Insert", QKeySequence(Qt::SHIFT | Qt::Key_Insert), "16", 3},
        {"Ctrl+V again: nothing new", QKeySequence(Qt::CTRL | Qt::Key_V), "16", 3},
    };
    ObjectsView* view = MakeView();
    for (const Case& c : cases) {
        SetClipboardData(SatelliteText(c.numbers));
        QTest::keySequence(view, c.keys);
        Drain();
        EXPECT_EQ(view->SatelliteCount(), c.satellites) << c.name;
    }
    // A view that takes no satellites is left alone.
    view->Restate([](ViewCapabilities& c) { c.acceptsSatellites = c.acceptsBodies = false; });
    // 17 has not been pasted before, so a view that still took satellites would go to 4.
    SetClipboardData(SatelliteText("17"));
    QTest::keySequence(view, QKeySequence::Paste);
    Drain();
    EXPECT_EQ(view->SatelliteCount(), 3u);
}

} // namespace
} // namespace objtest
