// The size of a drawn footprint: on the cylindrical map (latitude linear in
// y) the shading's extent along the sub-satellite meridian is the
// footprint's diameter, 2 x the Earth-central angle from the satellite to its
// horizon, which is checked against the textbook figure for the satellite's
// altitude: acos(R cos e / (R + h)) - e, e the elevation of the horizon line
// (0 without refraction; with it, the line lies 34 arc-minutes below, the
// almanac's refraction at the horizon).

#include "map_layer_test_support.h"

#include "model/astro/GeodeticPosition.h"
#include "model/instances/SatelliteInstance.h"
#include "ui/MarkerShapes.h"
#include "views/framework/ViewServices.h"
#include "views/graphics/MapLayerGeometry.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace viewtest;

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;
// The textbook figure takes the Earth as a sphere of this equatorial radius. The difference from
// the ellipsoid is left to the tolerance of the final comparison.
constexpr double kEarthRadiusKm = 6378.137;
constexpr double kHorizonRefractionDeg = 34.0 / 60.0;

// The fixture's services, with the refraction setting of the case.
class RefractionServices final : public ViewServices {
public:
    // Forwards each call to the fixture's services except RefractionCorrection(), so a case
    // changes that one answer and nothing else. Only a reference is kept: inner must outlive this
    // object.
    explicit RefractionServices(ViewServices& inner) : inner_(inner) {}
    ObserverRegistry& Observers() override { return inner_.Observers(); }
    SatelliteCatalog* Satellites() override { return inner_.Satellites(); }
    SPICEBodyCatalog* Bodies() override { return inner_.Bodies(); }
    void SetModified() override { inner_.SetModified(); }
    bool DisplaysLocalTime() const override { return inner_.DisplaysLocalTime(); }
    double GlobalOffsetDays() const override { return inner_.GlobalOffsetDays(); }
    void ShowHelpPage(const QString& page) override { inner_.ShowHelpPage(page); }
    bool PlaceViewInFrame(ViewBase& view) override { return inner_.PlaceViewInFrame(view); }
    void ToggleTopLevel(ViewBase& view) override { inner_.ToggleTopLevel(view); }
    bool RefractionCorrection() const override { return refraction; }
    // Set before the services are installed and the view is made, so that no frame of the view is
    // drawn under the other setting.
    bool refraction = false;

private:
    ViewServices& inner_;
};

class FootprintMap final : public WorldMapView<map_projection::kCylindrical> {
public:
    QString GetViewClassName() const override { return QStringLiteral("FootprintMap"); }
    // Adds the satellite under the group lock, because the worker uses the same group. The inner
    // braces release the lock before the recalculation is requested, so the worker is not woken
    // while this thread still holds it.
    void Add(uint32_t number, Satellite* satellite, SatelliteInstance* style)
    {
        {
            std::lock_guard lock(HandOver().Worker().GroupLock());
            GetSatelliteGroup().AddSatelliteWithStyle(number, satellite, style);
        }
        HandOver().Worker().RequestRecalc();
    }
};

class MapFootprintSizeTest : public MapLayerFixture {
protected:
    void TearDown() override
    {
        // The services of a case are local to the loop body and are gone by now, also after a
        // failed ASSERT. The fixture's own must be back in place before the base class takes the
        // views down.
        SetViewServices(&services_);
        MapLayerFixture::TearDown();
    }
};

TEST_F(MapFootprintSizeTest, ShadedFootprintSpansTheHorizonAngleForTheAltitude)
{
    const struct {
        bool refraction;
        double horizonElevationDeg;
    } cases[] = {{false, 0.0}, {true, -kHorizonRefractionDeg}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refraction ? "with refraction" : "without refraction");
        RefractionServices services(services_);
        services.refraction = c.refraction;
        SetViewServices(&services);
        auto* view = new FootprintMap();
        MapSettings settings = view->EditedSettings();
        settings.lonLat = 0;
        view->SetEditedSettings(settings);
        Place(view, 1200, 700);
        // The bare and the shaded frame are compared pixel by pixel, so both must show the same
        // moment. With the clock running, anything that moves with time would count as footprint.
        view->Time().SetPaused(true, view->Time().GetViewJulianDate());
        const QImage bare = Settle(view)->image;

        CSharedPtr<SatelliteInstance> style = MarkerOnlyStyle();
        TrackableObjectInstance::Attributes attributes = style->GetAttributes();
        attributes.color = 0x00FF00;
        // Without a marker shape, and with the shadow turned on below, the pixels that change in
        // the satellite's column come from the shading.
        attributes.shape = ShapeNone;
        style->SetAttributes(attributes);
        SatelliteInstance::Style s = style->GetStyle();
        s.shadow = true;
        style->SetStyle(s);
        view->Add(5, Find(5), style.Get());
        const auto frame = Settle(view);
        const QImage& shaded = frame->image;

        GeodeticPosition position;
        // The position is taken at the date of the drawn frame, not at the present time, so it
        // belongs to the footprint in the image.
        ASSERT_TRUE(Find(5)->GetGeodeticPosition(frame->julianDate, position));
        const double h = position.GetAltitude() / 1000.0;
        const double e = c.horizonElevationDeg * kDeg;
        // For example, at h = 400 km without refraction this is acos(6378.137 / 6778.137), about
        // 19.8 degrees. With e = -34 arc-minutes it is about 20.4, nearly all of the gain coming
        // from subtracting the negative e.
        const double lambdaDeg = (std::acos(kEarthRadiusKm * std::cos(e) / (kEarthRadiusKm + h)) - e) / kDeg;
        // Beyond a pole the footprint would continue on the opposite meridian, and the rows in
        // this one column would no longer add up to its diameter.
        ASSERT_LT(std::fabs(position.GetLatitudeDeg()) + lambdaDeg, 89.0) << "the footprint must not reach a pole";

        // The shaded rows of the sub-satellite point's column.
        const map_layers::MapGeometry map{view->ProjectionKind(),
                                          {0, 0, double(shaded.width() - 1), double(shaded.height() - 1)},
                                          frame->renderedCenterLonDeg};
        const int x = int(std::lround(map.ProjectWrapped(position.GetLongitudeDeg(), position.GetLatitudeDeg()).x));
        int top = -1, bottom = -1;
        for (int y = 0; y < shaded.height(); ++y)
            if (shaded.pixel(x, y) != bare.pixel(x, y)) {
                // The top is fixed at the first changed row and the bottom moves to the last, so
                // unchanged rows in between do not shorten the extent.
                top = top < 0 ? y : top;
                bottom = y;
            }
        ASSERT_GE(top, 0) << "no footprint drawn";
        const double pixelsPerDegree = double(shaded.height() - 1) / 180.0;
        // The + 1 counts both end rows. In an image 700 rows high a degree is 699 / 180 = 3.88
        // rows, so the 400 km example expects about 154 rows without refraction and 158 with it.
        // The tolerance of 2 is small enough to tell the two settings apart.
        EXPECT_NEAR(bottom - top + 1, 2 * lambdaDeg * pixelsPerDegree, 2.0)
            << "altitude " << h << " km, horizon angle " << lambdaDeg << " degrees";
    }
}

} // namespace
