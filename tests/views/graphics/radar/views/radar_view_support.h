#pragma once
// A radar placed in a real child frame of the shell, waited for until its
// first frame has the window's size, with the status texts recorded.

#include "map_layer_test_support.h"
#include "view_base_support.h"

#include "views/graphics/GraphicServices.h"
#include "views/graphics/radar/ViewRadar.h"

#include "model/instances/SatelliteInstance.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"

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

// Whether a pixel leans to a colour over black (antialiased lines and text
// blend): its channels high where the colour's are, low where they are not.
inline bool LeansTo(QRgb pixel, QRgb color)
{
    const auto near = [](int got, int want) { return want >= 128 ? got >= 96 : got <= 48; };
    return near(qRed(pixel), qRed(color)) && near(qGreen(pixel), qGreen(color)) &&
           near(qBlue(pixel), qBlue(color));
}

// Observer 7 "Site" of the database at a place, with the mask of that name
// (none when empty).
inline void AddSite(ObserverRegistry& registry, double lonDeg, double latDeg, const char* maskName = "")
{
    GeodeticPosition site;
    site.SetLongitudeDeg(lonDeg);
    site.SetLatitudeDeg(latDeg);
    Observer* observer = Observer::Create(registry, 7, "Site", site);
    ASSERT_NE(observer, nullptr);
    registry.Database().SetAt(7, observer);
    if (*maskName)
        observer->SetHorizonMaskName(maskName, false);
}

// Centres a view on the site.
template <class View>
void CenterOnSite(View* view)
{
    std::lock_guard lock(view->HandOver().Worker().GroupLock());
    view->EditedCenter().SetObserver(MakeObserverId(7));
    ASSERT_TRUE(view->EditedCenter().SetType(ViewCenter::kDatabaseObserver));
}

class StatusCapture final : public GraphicServices {
public:
    void SetStatusText(const QString& text) override { texts.push_back(text); }
    std::vector<QString> texts;
};

class RadarViewFixture : public GraphicViewFixture<StatusCapture> {
protected:
    RadarViewFixture() : GraphicViewFixture(QStringLiteral("Radar")) {}
    using GraphicViewFixture::Place;
    ViewRadar* Place(int width, int height) { return Place(new ViewRadar(), width, height); }
};

} // namespace viewtest
