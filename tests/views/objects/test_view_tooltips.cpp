// The view's side of the tool-tip protocol: tools set at points, the text
// the frame asks of the view, tools of objects that are gone.

#include "objects_support.h"

#include <QHelpEvent>
#include <QToolTip>

namespace objtest {
namespace {

class ViewTooltips : public ObjectsFixture {
protected:
    void Hover(ObjectsView* view, const QPoint& point)
    {
        // sendEvent delivers the event before it returns and does not take ownership, so the event
        // can live on the stack and the tool tip can be checked right after Hover.
        QHelpEvent help(QEvent::ToolTip, point, view->mapToGlobal(point));
        QCoreApplication::sendEvent(view, &help);
    }
};

TEST_F(ViewTooltips, ToolAtAPointShowsTheObjectsText)
{
    AddObserver(2, "Graz", 15.44, 47.07);
    ObjectsView* view = MakeView();
    view->resize(400, 300);
    AddSatellite(*view, 7);
    AddObserverTo(*view, 2);
    std::string satelliteText;
    {
        // The text is formatted under the same lock that covers the change to the instance, so it
        // matches the values just set. The scope ends before the view is called again.
        std::lock_guard lock(view->InstanceGroupLock());
        auto instance = view->GetSatelliteGroup().Lookup(MakeSatelliteId(7));
        instance->SetSelectionRange(true, 12.5, -40.25, 400000.0, 10.0, 120.0);
        satelliteText = Find(7)->FormatTooltipAtInstance(*instance);
    }
    ASSERT_FALSE(satelliteText.empty());
    view->SetSatelliteToolTipAt(50, 60, 7);
    view->SetObserverToolTipAt(200, 100, 2);
    Drain();
    const auto& tools = FrameOf(view)->ToolTipTools();
    ASSERT_EQ(tools.count(MakeSatelliteId(7)), 1u);
    // The tool is a square of 10 pixels around its point: 50 - 5 = 45 and 60 - 5 = 55. Both hovers
    // below are off the exact point but inside their squares.
    EXPECT_EQ(tools.at(MakeSatelliteId(7)), QRect(45, 55, 10, 10));

    Hover(view, QPoint(52, 58));
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QString::fromStdString(satelliteText));
    Hover(view, QPoint(201, 99));
    Observer* observer = nullptr;
    ASSERT_TRUE(services_.observers.Database().Lookup(2, observer));
    EXPECT_EQ(QToolTip::text(), QString::fromStdString(observer->GetTooltipText()));
    // The tool tip is shared by the whole application, so one left open would carry over into the
    // next test.
    QToolTip::hideText();
}

TEST_F(ViewTooltips, ToolOfAGoneObjectIsRemovedAndShowsNothing)
{
    ObjectsView* view = MakeView();
    view->resize(400, 300);
    AddSatellite(*view, 9);
    view->SetSatelliteToolTipAt(30, 30, 9);
    Drain();
    ASSERT_EQ(FrameOf(view)->ToolTipTools().count(MakeSatelliteId(9)), 1u);
    // Deleted from the catalogue: the view's next look-up drops it.
    Find(9)->MarkDeleted();
    // Hidden first, so that the check after the hover cannot be met or spoilt by an older tool
    // tip.
    QToolTip::hideText();
    Hover(view, QPoint(30, 30));
    EXPECT_FALSE(QToolTip::isVisible());
    Drain();
    EXPECT_EQ(FrameOf(view)->ToolTipTools().count(MakeSatelliteId(9)), 0u);
    EXPECT_EQ(view->SatelliteCount(), 0u);
}

TEST_F(ViewTooltips, RemovedToolsLeaveTheFrame)
{
    AddObserver(1, "One");
    ObjectsView* view = MakeView();
    // Neither object is added to the view here; setting a tool is enough for it to reach the frame
    // once Drain has run.
    view->SetObserverToolTipAt(10, 10, 1);
    view->SetSPICEBodyToolTipAt(20, 20, 301);
    Drain();
    EXPECT_EQ(FrameOf(view)->ToolTipTools().size(), 2u);
    view->RemoveObserverToolTip(1);
    view->RemoveSPICEBodyToolTip(301);
    Drain();
    EXPECT_TRUE(FrameOf(view)->ToolTipTools().empty());
}

} // namespace
} // namespace objtest
