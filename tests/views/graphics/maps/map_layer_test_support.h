#pragma once
// The fixture of the map layer tests: a map in a child frame of a given size
// and frames that are known to be drawn with the latest change (SettleFrames);
// what the tests of every drawn view share (the plots' too): the centroid of
// a colour.

#include "view_base_support.h"

#include "model/instances/SatelliteInstance.h"
#include "views/graphics/GraphicServices.h"
#include "views/framework/worker/ViewEvent.h"
#include "views/graphics/ViewGdiplusMapProjection.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QToolTip>

#include <gtest/gtest.h>

#include <atomic>
#include <utility>

namespace viewtest {

// The centroid of the pixels of exactly one colour; false when none has it.
inline bool Centroid(const QImage& image, QRgb color, double& cx, double& cy)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF)) {
                sx += x;
                sy += y;
                ++n;
            }
    if (n == 0)
        return false;
    cx = sx / n;
    cy = sy / n;
    return true;
}

// What a user sees resting the pointer on a drawn view's point: Qt's
// tool-tip request there, then the view's wait; the tip's text (empty when
// none showed).
inline QString HoverForToolTip(QWidget& view, const QPoint& point)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, point, view.mapToGlobal(point));
    QCoreApplication::sendEvent(&view, &help);
    if (!PumpUntil([] { return QToolTip::isVisible(); }))
        return {};
    const QString text = QToolTip::text();
    QToolTip::hideText();
    return text;
}

// The full catalogue's size in the tests of its frames: numbers from
// kCatalogueFirst on, one element set (worker_test::FillCatalog).
constexpr uint32_t kCatalogueFirst = 1000;
constexpr uint32_t kCatalogueCount = 30000;

// A style of the marker alone: no label, footprint outline or shading.
inline CSharedPtr<SatelliteInstance> MarkerOnlyStyle()
{
    CSharedPtr<SatelliteInstance> style(new SatelliteInstance());
    TrackableObjectInstance::Attributes attributes = style->GetAttributes();
    attributes.displayLabel = false;
    style->SetAttributes(attributes);
    SatelliteInstance::Style s = style->GetStyle();
    s.shadow = false;
    s.footprint = false;
    style->SetStyle(s);
    return style;
}

// A drawn view's next frame held at one point of its drawing (where the view
// calls WaitIfHeld on its worker) until released.
class NextFrameHold {
public:
    void HoldNext() { hold_ = true; }
    void Release() { latch_.Set(); }
    bool Held() const { return entered_.IsSet() && !latch_.IsSet(); }
    const ViewEvent& Entered() const { return entered_; }

protected:
    void WaitIfHeld()
    {
        if (hold_.exchange(false)) {
            entered_.Set();
            latch_.Wait();
        }
    }

private:
    std::atomic<bool> hold_{false};
    ViewEvent entered_{ViewEvent::Reset::Manual, false};
    ViewEvent latch_{ViewEvent::Reset::Manual, false};
};

// A drawn view's fixture: the test's graphic services installed, and views
// placed in a child frame of a given size, pumped until their first frame.
template <class Services>
class GraphicViewFixture : public ViewFixture {
protected:
    explicit GraphicViewFixture(QString frameTitle) : frameTitle_(std::move(frameTitle)) {}
    void SetUp() override
    {
        ViewFixture::SetUp();
        SetGraphicServices(&graphics_);
    }
    void TearDown() override
    {
        ViewFixture::TearDown();
        SetGraphicServices(nullptr);
    }

    template <class View>
    View* Place(View* view, int width, int height)
    {
        workspace_->CreateViewFrame(view, false, frameTitle_);
        view->parentWidget()->resize(width, height);
        Drain();
        EXPECT_TRUE(PumpUntil([&] {
            auto f = view->CurrentFrame();
            return f && !f->image.isNull() && f->image.size() == view->size();
        }));
        return view;
    }

    Services graphics_;

private:
    QString frameTitle_;
};

class MapLayerFixture : public GraphicViewFixture<GraphicServices> {
protected:
    MapLayerFixture() : GraphicViewFixture(QStringLiteral("Map")) {}
    static std::shared_ptr<const MapFrame> Settle(ViewGdiplusMapProjection* view) { return SettleFrames(view); }
};

} // namespace viewtest
