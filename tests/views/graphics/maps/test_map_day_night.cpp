// Day and night on the world maps with the Earth images off: day white,
// night grey, split along the terminator of a given sub-solar point at the
// equinox and both solstices; the terminator line alone with DAY_NIGHT off;
// and only the day background without a Sun.

#include "map_layer_test_support.h"

#include "model/astro/Geometry.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/MapLayerGeometry.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"
#include "views/graphics/maps/robinson/RobinsonProjection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numbers>
#include <string>

using namespace viewtest;

namespace {

constexpr double kRad = std::numbers::pi / 180.0;

// A map whose sub-solar point the test sets (or takes away).
template <map_projection::Kind K>
class SunMap final : public WorldMapView<K> {
public:
    QString GetViewClassName() const override { return QStringLiteral("SunMap"); }

    std::atomic<bool> hasSun{true};
    std::atomic<double> sunLon{0}, sunLat{0};

protected:
    bool SubSolarPoint(double, double& lonDeg, double& latDeg) const override
    {
        if (!hasSun)
            return false;
        lonDeg = sunLon;
        latDeg = sunLat;
        return true;
    }
};

class DayNightTest : public MapLayerFixture {
protected:
    template <class View>
    View* Place(View* view)
    {
        return MapLayerFixture::Place(view, 1500, 800);
    }
    // Applies the settings and waits for a frame drawn with them.
    static std::shared_ptr<const MapFrame> Redraw(ViewGdiplusMapProjection* view, const MapSettings& settings)
    {
        view->SetEditedSettings(settings);
        return Settle(view);
    }
};

QRgb Pixel(const QImage& image, map_layers::Point p)
{
    return image.pixel(int(p.x), int(p.y)) & 0xFFFFFF;
}

map_layers::MapGeometry Geometry(const MapFrame& frame, map_projection::Kind kind)
{
    return {kind, {0, 0, double(frame.image.width()), double(frame.image.height())}, frame.renderedCenterLonDeg};
}

MapSettings PlainSettings()
{
    MapSettings s;
    s.showImage = 0;
    s.lonLat = 0;
    s.terminator = 0;
    s.dayNight = 1;
    return s;
}

} // namespace

// Ten points 1 degree inside each side of the terminator take the colour of
// their side; at the June solstice the north pole is in polar day.
TEST_F(DayNightTest, PointsBesideTheTerminatorTakeTheirSidesColour)
{
    constexpr auto kKind = map_projection::kCylindrical;
    auto* view = Place(new SunMap<kKind>());
    struct Season {
        const char* name;
        double lon, lat;
    };
    const Season seasons[] = {{"March equinox", 30, 0.2}, {"June solstice", -100, 23.44}, {"December solstice", 150, -23.44}};
    for (const Season& season : seasons) {
        SCOPED_TRACE(season.name);
        view->sunLon = season.lon;
        view->sunLat = season.lat;
        const auto frame = Redraw(view, PlainSettings());
        const map_layers::MapGeometry map = Geometry(*frame, kKind);
        for (int i = 0; i < 10; ++i) {
            const double bearing = (i + 0.5) * 2 * std::numbers::pi / 10;
            for (const auto& [distance, color] : {std::pair{89.0, 0xFFFFFFu}, std::pair{91.0, 0x808080u}}) {
                double lon = 0, lat = 0;
                SphericalDestination(season.lon * kRad, season.lat * kRad, distance * kRad, bearing, lon, lat);
                EXPECT_EQ(Pixel(frame->image, map.ProjectWrapped(lon / kRad, lat / kRad)), color)
                    << "bearing " << bearing << " distance " << distance;
            }
        }
        if (season.lat > 1) {
            EXPECT_EQ(Pixel(frame->image, map.ProjectWrapped(season.lon + 180, 80)), 0xFFFFFFu);
            EXPECT_EQ(Pixel(frame->image, map.ProjectWrapped(season.lon, -80)), 0x808080u);
        }
    }
}

TEST_F(DayNightTest, TerminatorAloneAndNoSun)
{
    constexpr auto kKind = map_projection::kRobinson;
    auto* view = Place(new SunMap<kKind>());
    view->sunLon = 40;
    view->sunLat = 10;
    MapSettings s = PlainSettings();
    s.dayNight = 0;
    s.terminator = 1;
    s.colorTerminator = 0x0000FF; // red
    auto frame = Redraw(view, s);
    map_layers::MapGeometry map = Geometry(*frame, kKind);
    int onLine = 0;
    for (int i = 0; i < 10; ++i) {
        const double bearing = (i + 0.5) * 2 * std::numbers::pi / 10;
        double lon = 0, lat = 0;
        SphericalDestination(40 * kRad, 10 * kRad, 90 * kRad, bearing, lon, lat);
        const map_layers::Point p = map.ProjectWrapped(lon / kRad, lat / kRad);
        bool red = false;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                const QColor c = QColor::fromRgb(frame->image.pixel(int(p.x) + dx, int(p.y) + dy));
                red = red || (c.red() == 255 && c.green() < 250); // red at the terminator alpha
            }
        onLine += red;
        // Away from the line the map stays day white: no night with DAY_NIGHT off.
        SphericalDestination(40 * kRad, 10 * kRad, 95 * kRad, bearing, lon, lat);
        EXPECT_EQ(Pixel(frame->image, map.ProjectWrapped(lon / kRad, lat / kRad)), 0xFFFFFFu) << bearing;
    }
    EXPECT_EQ(onLine, 10);

    // Without a Sun: the day background only, no line, day and night on.
    view->hasSun = false;
    s.dayNight = 1;
    frame = Redraw(view, s);
    map = Geometry(*frame, kKind);
    for (double lon = -170; lon <= 170; lon += 20)
        for (double lat = -80; lat <= 80; lat += 20)
            EXPECT_EQ(Pixel(frame->image, map.ProjectWrapped(lon, lat)), 0xFFFFFFu) << lon << ", " << lat;
}
