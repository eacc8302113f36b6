// A paste of thousands of satellites goes into the view batch by batch, the
// window's event loop turning in between: the whole paste arrives in order,
// one added notice per batch, and a view closed meanwhile takes no more.

#include "objects_support.h"
#include "worker_test_support.h"

#include "model/core/StringIds.h"
#include "app/workspace/ChildFrame.h"
#include "model/instances/SatelliteInstanceGroup.h"
#include "views/framework/objects/ViewObjectMessages.h"

#include <QPointer>
#include <QTest>
#include <QTimer>

#include <pugixml.hpp>

#include <numeric>
#include <sstream>

namespace objtest {
namespace {

// Pastes up to this many satellites with a key press and watches the view fill while the event
// loop turns. The fixture extends the catalogue, builds number lists as text and as vectors, and
// gathers the added notices a view has posted. Joining the numbers of those notices in posting
// order shows whether the paste came through whole, in order and without repeats. The tests cover
// one long paste, two overlapping ones, a paste cut off by the object limit and one cut off by
// closing the view.
constexpr uint32_t kPasted = 3000;

class ViewDropBatches : public ObjectsFixture {
protected:
    void SetUp() override
    {
        ObjectsFixture::SetUp();
        // Starts at 61 and adds 3000 - 60 = 2,940 satellites, so the last number is 3000 and the
        // pastes below find what they name.
        worker_test::FillCatalog(services_.satellites, 61, kPasted - 60);
    }

    // A view without a limit (the test view takes 1,000 objects).
    ObjectsView* MakeOpenView()
    {
        ObjectsView* view = MakeView();
        view->Restate([](ViewCapabilities& c) { c.objectLimit = 0; });
        return view;
    }

    // Both ends are included: 1 and 3 give "1,2,3". The comma goes in front of each number but the
    // first, so there is none at the end.
    static std::string NumbersText(uint32_t first, uint32_t last)
    {
        std::string text;
        for (uint32_t number = first; number <= last; ++number)
            text += (text.empty() ? "" : ",") + std::to_string(number);
        return text;
    }

    // Both ends are included, so 1 to 50 gives 50 numbers. The size is worked out in unsigned
    // arithmetic, so last must not lie below first.
    static std::vector<uint32_t> Range(uint32_t first, uint32_t last)
    {
        std::vector<uint32_t> numbers(last - first + 1);
        std::iota(numbers.begin(), numbers.end(), first);
        return numbers;
    }

    // The pointers lead into view.posted, so use them before the view posts anything more and
    // while it still exists.
    static std::vector<const Posted*> Notices(const ObjectsView& view)
    {
        std::vector<const Posted*> notices;
        for (const Posted& p : view.posted)
            if (p.message == UWM_SATELLITES_ADDED)
                notices.push_back(&p);
        return notices;
    }

    // The view's satellite group as the document saves it.
    static std::string SavedGroup(ObjectsView& view)
    {
        pugi::xml_document document;
        view.SaveToXml(document);
        // The search goes through the whole document tree and takes the first node of that name,
        // so the group's depth in the saved file does not matter.
        const pugi::xml_node group =
            document.find_node([](const pugi::xml_node& node) { return std::string(node.name()) == "SatelliteGroup"; });
        std::ostringstream out;
        group.print(out);
        return out.str();
    }

    // Pastes with Ctrl+V and counts, on a timer of its own, the turns of the
    // event loop until the paste is whole.
    struct Turns {
        int ticks = 0;
        std::vector<size_t> countsSeen;
    };
    Turns PasteAndWait(ObjectsView* view, const ClipboardData& data, size_t expected)
    {
        Turns turns;
        QTimer ticker;
        // A zero interval fires whenever the event loop comes round, so a tick during the paste
        // shows that the loop was not blocked.
        ticker.setInterval(0);
        // The lambda refers to locals of this method. The ticker is declared after turns and so is
        // destroyed before it.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++turns.ticks;
            turns.countsSeen.push_back(view->SatelliteCount());
        });
        ticker.start();
        SetClipboardData(data);
        QTest::keySequence(view, QKeySequence::Paste);
        EXPECT_TRUE(PumpUntil([&] { return view->SatelliteCount() == expected; })) << view->SatelliteCount();
        ticker.stop();
        // Delivers what is still queued once the count is reached, so the notice of the last batch
        // is in view.posted when the caller looks.
        Drain();
        return turns;
    }
};

// Numbers as text and instance records (a copy from another view) alike.
TEST_F(ViewDropBatches, AThousandsPasteArrivesWholeInOrderWithANoticePerBatch)
{
    ObjectsView* source = MakeOpenView();
    for (uint32_t number = 1; number <= kPasted; ++number)
        AddSatellite(*source, number);
    ClipboardData records;
    {
        std::lock_guard lock(source->HandOver().Worker().GroupLock());
        ASSERT_TRUE(source->GetSatelliteGroup().PutOnDataSource(records));
    }
    struct Case {
        const char* name;
        ClipboardData data;
    } const cases[] = {{"numbers", SatelliteText(NumbersText(1, kPasted))}, {"records", records}};
    // The source was filled one satellite at a time, and its saved form is the yardstick: a
    // batched paste must leave a group that saves to the same text.
    const std::string expectedDocument = SavedGroup(*source);

    for (const Case& c : cases) {
        ObjectsView* view = MakeOpenView();
        const int modifiedBefore = services_.modified;
        const Turns turns = PasteAndWait(view, c.data, kPasted);

        // The loop turned while the paste was under way.
        EXPECT_TRUE(std::any_of(turns.countsSeen.begin(), turns.countsSeen.end(),
                                [](size_t count) { return count > 0 && count < kPasted; }))
            << c.name;
        const std::vector<const Posted*> notices = Notices(*view);
        EXPECT_GT(notices.size(), 1u) << c.name;
        std::vector<uint32_t> all;
        for (const Posted* notice : notices) {
            ASSERT_FALSE(notice->numbers.empty()) << c.name;
            // A notice carries its first number in wParam and its size in lParam, so a batch of 1
            // to 100 would have 1 and 100.
            EXPECT_EQ(notice->wParam, notice->numbers.front()) << c.name;
            EXPECT_EQ(static_cast<size_t>(notice->lParam), notice->numbers.size()) << c.name;
            all.insert(all.end(), notice->numbers.begin(), notice->numbers.end());
        }
        // Comparing the joined list with 1 to 3000 rules out gaps, repeats and batches out of
        // order at once. On failure the message gives just the length of the list.
        EXPECT_TRUE(all == Range(1, kPasted)) << c.name << ": " << all.size() << " numbers";
        EXPECT_GT(services_.modified, modifiedBefore) << c.name;
        EXPECT_TRUE(SavedGroup(*view) == expectedDocument) << c.name << ": the saved group differs";
    }
}

TEST_F(ViewDropBatches, ASecondPasteWaitsForTheFirst)
{
    ObjectsView* view = MakeOpenView();
    SetClipboardData(SatelliteText(NumbersText(1, 2000)));
    QTest::keySequence(view, QKeySequence::Paste);
    EXPECT_LT(view->SatelliteCount(), 2000u) << "the rest comes on later turns";
    // Overlaps the first paste in 1990 to 2000. Those eleven are already shown when their turn
    // comes and must not be noticed again, so the joined notices still read 1 to 3000.
    SetClipboardData(SatelliteText(NumbersText(1990, kPasted)));
    QTest::keySequence(view, QKeySequence::Paste);
    ASSERT_TRUE(PumpUntil([&] { return view->SatelliteCount() == kPasted; }));
    Drain();
    std::vector<uint32_t> all;
    for (const Posted* notice : Notices(*view))
        all.insert(all.end(), notice->numbers.begin(), notice->numbers.end());
    EXPECT_TRUE(all == Range(1, kPasted)) << all.size() << " numbers";
}

TEST_F(ViewDropBatches, TheLimitStopsAPasteWithOneWarning)
{
    ObjectsView* view = MakeView();
    view->Restate([](ViewCapabilities& c) { c.objectLimit = 50; });
    sink_->Clear();
    SetClipboardData(SatelliteText(NumbersText(1, kPasted)));
    QTest::keySequence(view, QKeySequence::Paste);
    // A fixed number of turns, because the test is after what does not happen: no further
    // satellites and no second warning once the limit is reached.
    for (int i = 0; i < 20; ++i)
        Drain();
    EXPECT_EQ(view->SatelliteCount(), 50u);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_EQ(Warnings().front(), StringText(IDS_VIEW_SATELLITE_LIMIT));
    const std::vector<const Posted*> notices = Notices(*view);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices.front()->numbers, Range(1, 50));
}

// Closing the view (or the document with it) mid-paste: the closing view
// takes no more, nothing goes to another view, nothing crashes.
TEST_F(ViewDropBatches, ClosingTheViewMidPasteStopsIt)
{
    ObjectsView* other = MakeOpenView();
    ObjectsView* view = MakeOpenView();
    SetClipboardData(SatelliteText(NumbersText(1, kPasted)));
    QTest::keySequence(view, QKeySequence::Paste);
    const size_t first = view->SatelliteCount();
    // The close below tests something only if the paste has begun and is not yet finished.
    ASSERT_GT(first, 0u);
    ASSERT_LT(first, static_cast<size_t>(kPasted));

    // A QPointer turns null when its object is deleted, so the loops below can notice the deletion
    // without touching a dead frame or view.
    QPointer<QWidget> frame = FrameOf(view)->FrameWidget();
    QPointer<ObjectsView> watched = view;
    frame->close();
    // Draining may delete the view, so watched is checked before each round reads from view.
    for (int i = 0; i < 20 && watched; ++i) {
        EXPECT_EQ(view->SatelliteCount(), first) << "nothing more after the close";
        Drain();
    }
    EXPECT_TRUE(PumpUntil([&] { return frame.isNull(); }));
    // Gives any batch still queued after the frame has gone a chance to run, so that a stray one
    // would show up in the other view.
    for (int i = 0; i < 10; ++i)
        Drain();
    EXPECT_EQ(other->SatelliteCount(), 0u);
    EXPECT_TRUE(Notices(*other).empty());
}

} // namespace
} // namespace objtest
