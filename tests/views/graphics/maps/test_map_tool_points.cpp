// The tool tips of a drawn frame reach the view's frame as one set per
// frame, however many objects it drew: 30,000 satellites are one message,
// not one per moved marker; the set replaces the one before (a satellite
// taken out loses its tool).

#include "map_layer_test_support.h"
#include "worker_test_support.h"

#include "app/workspace/ChildFrame.h"
#include "model/instances/SatelliteInstance.h"
#include "ui/AppMessages.h"
#include "ui/PrivateMessages.h"
#include "views/framework/objects/ViewTooltips.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"

#include <QTest>

#include <gtest/gtest.h>

#include <map>

using namespace viewtest;

namespace {

// Counts the frames the window took over.
class CountingMap final : public WorldMapView<map_projection::kCylindrical> {
public:
    QString GetViewClassName() const override { return QStringLiteral("CountingMap"); }
    int results = 0;

protected:
    void OnResult() override
    {
        ++results;
        WorldMapView::OnResult();
    }
};

// Counts the private messages a widget receives, by number.
class MessageCounter final : public QObject {
public:
    std::map<uint32_t, int> counts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == PrivateMessageEvent::EventType())
            ++counts[static_cast<PrivateMessageEvent*>(event)->Message()];
        return QObject::eventFilter(watched, event);
    }
};

class MapToolPointsTest : public MapLayerFixture {
protected:
    void SetUp() override
    {
        MapLayerFixture::SetUp();
        worker_test::FillCatalog(services_.satellites, kCatalogueFirst, kCatalogueCount);
    }
};

} // namespace

TEST_F(MapToolPointsTest, ThirtyThousandSatellitesAreOneHandOverPerFrame)
{
    auto* view = Place(new CountingMap(), 1200, 700);
    QWidget* frameWidget = FrameOf(view)->FrameWidget();
    MessageCounter counter;
    frameWidget->installEventFilter(&counter);

    const CSharedPtr<SatelliteInstance> style = MarkerOnlyStyle();
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        for (uint32_t n = kCatalogueFirst; n < kCatalogueFirst + kCatalogueCount; ++n)
            ASSERT_TRUE(view->GetSatelliteGroup().AddSatelliteWithStyle(n, Find(n), style.Get()));
    }
    const int resultsBefore = view->results;
    // A pan moves every marker.
    QTest::keyClick(view, Qt::Key_Left);
    auto frame = Settle(view);
    ASSERT_EQ(frame->tooltips.size(), size_t(kCatalogueCount));
    Drain();
    const int frames = view->results - resultsBefore;
    EXPECT_EQ(counter.counts[UWM_SET_TOOLTIP_POINT], 0);
    EXPECT_GE(counter.counts[UWM_SET_TOOLTIP_POINTS], 1);
    EXPECT_LE(counter.counts[UWM_SET_TOOLTIP_POINTS], frames) << "one hand-over at most per frame";

    // Every drawn satellite has its 10 by 10 tool round its marker.
    const auto& tools = FrameOf(view)->ToolTipTools();
    EXPECT_EQ(tools.size(), size_t(kCatalogueCount));
    for (const MapFrame::TooltipArea& area : frame->tooltips) {
        const auto tool = tools.find(area.id);
        ASSERT_NE(tool, tools.end()) << area.id;
        const QPoint c = area.rect.center();
        ASSERT_EQ(tool->second, QRect(c.x() - 5, c.y() - 5, 10, 10)) << area.id;
    }

    // A frame without a satellite takes its tool away in its one message.
    counter.counts.clear();
    const int resultsBeforeRemoval = view->results;
    ASSERT_TRUE(view->RemoveObject(MakeSatelliteId(kCatalogueFirst + 7)));
    frame = Settle(view);
    Drain();
    EXPECT_LE(counter.counts[UWM_SET_TOOLTIP_POINTS], view->results - resultsBeforeRemoval);
    EXPECT_EQ(frame->tooltips.size(), size_t(kCatalogueCount - 1));
    EXPECT_EQ(counter.counts[UWM_SET_TOOLTIP_POINT], 0);
    EXPECT_EQ(FrameOf(view)->ToolTipTools().count(MakeSatelliteId(kCatalogueFirst + 7)), 0u);
    EXPECT_EQ(FrameOf(view)->ToolTipTools().size(), size_t(kCatalogueCount - 1));
}

// The frame's side: ids the new set lacks go, the others take the new
// point's rectangle; tools that came another way stay.
TEST(ToolPointSets, ReplaceThePreviousSet)
{
    std::map<uint32_t, QRect> tools{{99, QRect(0, 0, 3, 3)}};
    const ToolPointSet first{{{1, QPoint(10, 10)}, {2, QPoint(20, 20)}, {3, QPoint(30, 30)}}};
    ApplyToolPointSet(tools, nullptr, first);
    EXPECT_EQ(tools.size(), 4u);
    EXPECT_EQ(tools.at(2), QRect(15, 15, 10, 10));
    const ToolPointSet second{{{2, QPoint(21, 22)}, {4, QPoint(40, 40)}}};
    ApplyToolPointSet(tools, &first, second);
    EXPECT_EQ(tools.size(), 3u);
    EXPECT_EQ(tools.count(1), 0u);
    EXPECT_EQ(tools.count(3), 0u);
    EXPECT_EQ(tools.at(2), QRect(16, 17, 10, 10));
    EXPECT_EQ(tools.at(4), QRect(35, 35, 10, 10));
    EXPECT_EQ(tools.at(99), QRect(0, 0, 3, 3));
}
