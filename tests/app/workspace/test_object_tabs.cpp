// The object tabs: Delete under the view's lock then a recalculation, B and
// I only for satellites and bodies, Control+C giving the SATELLITE text that
// another view takes by Paste.

#include "workspace_test_support.h"

#include "app/core/ClipboardMime.h"
#include "app/workspace/TabCtrlObjects.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

namespace {

using wstest::PumpUntil;
using wstest::TestView;

// The tests share one tab control that Tabs() fills in a fixed order, so they name a tab by its
// index instead of searching for it.
class ObjectTabsTest : public wstest::WorkspaceFixture {
protected:
    // Indexes follow the order of insertion: 0 is the satellite, 1 the observer, 2 the body and 3
    // a tab with id 0. The view's own list gets only the three real ids, so a removal can be
    // checked against it.
    TabCtrlObjects* Tabs(TestView* view)
    {
        auto* tabs = new TabCtrlObjects(view, view);
        tabs->AddObjectTab("ISS", MakeSatelliteId(25544));
        tabs->AddObjectTab("Home", MakeObserverId(3));
        tabs->AddObjectTab("Moon", MakeSPICEBodyId(301));
        tabs->AddObjectTab("none", 0);
        view->objects = {MakeSatelliteId(25544), MakeObserverId(3), MakeSPICEBodyId(301)};
        tabs->show();
        return tabs;
    }
};

TEST_F(ObjectTabsTest, DeleteOnAnObserverTabRemovesItUnderTheLockAndRecalculates)
{
    TestView* view = MakeView("tabs");
    TabCtrlObjects* tabs = Tabs(view);
    tabs->setCurrentIndex(1);
    // The count is taken before the key is sent, because the worker may raise it as soon as the
    // key is handled.
    const int before = view->recalcs;
    QTest::keyClick(tabs, Qt::Key_Delete);
    EXPECT_EQ(view->objects, (std::vector<ObjectId>{MakeSatelliteId(25544), MakeSPICEBodyId(301)}));
    // OnObjectRemoved sets this flag from a probe thread that tries the group lock during the
    // removal.
    EXPECT_TRUE(view->removedWhileLocked);
    // The worker counts recalculations on its own thread, so the test waits for the count to rise
    // instead of reading it once.
    EXPECT_TRUE(PumpUntil([&] { return view->recalcs > before; }));
}

TEST_F(ObjectTabsTest, BAndIActOnlyOnSatellitesAndBodies)
{
    TestView* view = MakeView("tabs");
    TabCtrlObjects* tabs = Tabs(view);
    struct Case {
        int tab;
        std::vector<ObjectId> want;
    } cases[] = {{0, {MakeSatelliteId(25544)}}, {1, {}}, {2, {MakeSPICEBodyId(301)}}, {3, {}}};
    for (const Case& c : cases) {
        // Both lists only grow in the view, so without clearing them tab 2 would still show the
        // satellite from tab 0.
        view->information.clear();
        view->nssdc.clear();
        tabs->setCurrentIndex(c.tab);
        QTest::keyClick(tabs, Qt::Key_B);
        QTest::keyClick(tabs, Qt::Key_I);
        EXPECT_EQ(view->information, c.want) << "tab " << c.tab;
        EXPECT_EQ(view->nssdc, c.want) << "tab " << c.tab;
    }
}

TEST_F(ObjectTabsTest, ControlCCopiesTheSatelliteWhichAnotherViewPastes)
{
    TestView* source = MakeView("source");
    TabCtrlObjects* tabs = Tabs(source);
    tabs->setCurrentIndex(0);
    // Emptied first, so that a satellite found afterwards can only have come from Control+C.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(tabs, Qt::Key_C, Qt::ControlModifier);
    const ClipboardData data = FromMimeData(QGuiApplication::clipboard()->mimeData());
    ASSERT_TRUE(data.Has(ClipboardFormat::Satellite));
    const auto payload = data.Get(ClipboardFormat::Satellite);
    // The number travels as UTF-16 text with the low byte first: five digits make ten bytes, and
    // no terminator follows.
    EXPECT_EQ(std::vector<uint8_t>(payload->begin(), payload->end()),
              (std::vector<uint8_t>{'2', 0, '5', 0, '5', 0, '4', 0, '4', 0}));

    TestView* target = MakeView("target");
    target->acceptsSatellites = true;
    ASSERT_TRUE(FrameOf(target)->IsCommandEnabled(command_id::kPaste));
    FrameOf(target)->ExecuteCommand(command_id::kPaste);
    // DropData turned the copied text back into the number, and it did so exactly once.
    EXPECT_EQ(target->pastedSatellites, std::vector<uint32_t>{25544});
    target->acceptsSatellites = false;
    // The test has not touched the clipboard since the first check, so the changed answer comes
    // from the view's capability.
    EXPECT_FALSE(FrameOf(target)->IsCommandEnabled(command_id::kPaste));
}

// These checks need neither an application nor a view, so they run without the fixture. Both ways
// of saying "no object", 0 and kNoObjectId, must give a null payload.
TEST(ObjectPayload, KindsAndNoObject)
{
    EXPECT_NE(ObjectPayload(MakeObserverId(4)), nullptr);
    EXPECT_NE(ObjectPayload(MakeSPICEBodyId(10)), nullptr);
    EXPECT_EQ(ObjectPayload(0), nullptr);
    EXPECT_EQ(ObjectPayload(kNoObjectId), nullptr);
}

} // namespace
