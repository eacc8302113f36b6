#pragma once
// A radar placed in a real child frame of the shell, waited for until its
// first frame has the window's size, with the status texts recorded.

#include "view_base_support.h"

#include "views/graphics/GraphicServices.h"
#include "views/graphics/radar/ViewRadar.h"

#include "model/instances/SatelliteInstance.h"

#include <vector>

namespace viewtest {

// A satellite style: a square marker of the colour without label or tracks.
inline CSharedPtr<SatelliteInstance> MarkerStyle(uint32_t color, int unitTracks)
{
    CSharedPtr<SatelliteInstance> style(new SatelliteInstance());
    TrackableObjectInstance::Attributes attributes = style->GetAttributes();
    attributes.color = color;
    attributes.displayLabel = false;
    attributes.shape = 1;
    attributes.unitTracks = unitTracks;
    attributes.lineForward = 0;
    attributes.lineBackward = 0;
    style->SetAttributes(attributes);
    return style;
}

// The opaque colour of a COLORREF.
inline QRgb Rgb(uint32_t colorRef)
{
    return qRgb(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

class StatusCapture final : public GraphicServices {
public:
    void SetStatusText(const QString& text) override { texts.push_back(text); }
    std::vector<QString> texts;
};

class RadarViewFixture : public ViewFixture {
protected:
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
    template <class Radar>
    Radar* Place(Radar* view, int width, int height)
    {
        workspace_->CreateViewFrame(view, false, QStringLiteral("Radar"));
        view->parentWidget()->resize(width, height);
        Drain();
        EXPECT_TRUE(PumpUntil([&] {
            auto f = view->CurrentFrame();
            return f && !f->image.isNull() && f->image.size() == view->size();
        }));
        return view;
    }
    ViewRadar* Place(int width, int height) { return Place(new ViewRadar(), width, height); }
    StatusCapture graphics_;
};

} // namespace viewtest
