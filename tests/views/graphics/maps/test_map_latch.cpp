// The window never waits for the map's worker: with the worker held inside a
// frame of 30,000 satellites, panning, hovering and painting return at once;
// released, the worker publishes the full frame and then the panned one.

#include "map_layer_test_support.h"
#include "worker_test_support.h"

#include "model/instances/SatelliteInstance.h"
#include "views/framework/worker/ViewEvent.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

using namespace viewtest;

namespace {

constexpr uint32_t kFirst = kCatalogueFirst;
constexpr uint32_t kCount = kCatalogueCount;

// A map whose next frame waits inside its satellites layer until released.
class HeldMap final : public WorldMapView<map_projection::kCylindrical>, public NextFrameHold {
public:
    QString GetViewClassName() const override { return QStringLiteral("HeldMap"); }

protected:
    void DrawSatellites(QPainter& painter, const QRect& rect, const QPainterPath& outline,
                        const MapDrawing& drawing) override
    {
        WaitIfHeld();
        WorldMapView::DrawSatellites(painter, rect, outline, drawing);
    }
};

class StatusServices final : public GraphicServices {
public:
    void SetStatusText(const QString& text) override
    {
        ++statusTexts;
        last = text;
    }
    int statusTexts = 0;
    QString last;
};

class MapLatchTest : public MapLayerFixture {
protected:
    void SetUp() override
    {
        MapLayerFixture::SetUp();
        SetGraphicServices(&status_);
        worker_test::FillCatalog(services_.satellites, kFirst, kCount);
    }
    StatusServices status_;
};

// Releases the worker however the test ends, so the view can stop it.
struct ReleaseOnExit {
    HeldMap* view;
    ~ReleaseOnExit() { view->Release(); }
};

} // namespace

TEST_F(MapLatchTest, WindowAnswersWhileTheWorkerDrawsThirtyThousandSatellites)
{
    auto* view = Place(new HeldMap(), 1200, 700);
    ReleaseOnExit release{view};
    const CSharedPtr<SatelliteInstance> style = MarkerOnlyStyle();

    view->HoldNext();
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        for (uint32_t n = kFirst; n < kFirst + kCount; ++n)
            ASSERT_TRUE(view->GetSatelliteGroup().AddSatelliteWithStyle(n, Find(n), style.Get()));
    }
    view->HandOver().Worker().RequestRecalc();
    ASSERT_TRUE(PumpUntil([&] { return view->Entered().IsSet(); }));
    const auto before = view->CurrentFrame();
    const double centerBefore = view->CenterPosition().GetLongitudeDeg();

    // The worker holds its frame; every one of these returns without it.
    QTest::keyClick(view, Qt::Key_Left);
    const int statusBefore = status_.statusTexts;
    QTest::mouseMove(view, QPoint(600, 350));
    view->repaint();
    Drain();
    EXPECT_TRUE(view->Held());
    EXPECT_EQ(view->CurrentFrame(), before) << "nothing is published while the worker is held";
    EXPECT_GT(status_.statusTexts, statusBefore) << "hovering answered from the frame at hand";
    {
        // The group lock is free while the worker draws.
        std::unique_lock lock(view->HandOver().Worker().GroupLock(), std::try_to_lock);
        EXPECT_TRUE(lock.owns_lock());
    }

    view->Release();
    // The held frame carries every satellite; a later one the panned centre.
    ASSERT_TRUE(PumpUntil([&] {
        const auto f = view->CurrentFrame();
        return f && f != before && f->tooltips.size() == kCount;
    }));
    ASSERT_TRUE(PumpUntil([&] {
        const auto f = view->CurrentFrame();
        return f && std::abs(f->renderedCenterLonDeg - (centerBefore + 1.0)) < 1e-9;
    })) << view->CurrentFrame()->renderedCenterLonDeg;
    const auto frame = Settle(view);
    EXPECT_EQ(frame->tooltips.size(), size_t(kCount));
    EXPECT_TRUE(frame->invalidObjects.empty());
}
