// The map's grid, its land and sea fills over the Earth images, the images'
// placement by the centre longitude, the shipped coastlines and images, and
// the Sun drawn as a body at its sub-solar point with the day under it.

#include "ephemeris_sun.h"
#include "map_layer_test_support.h"

#include "TestPaths.h"
#include "model/astro/GeodeticPosition.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/bodies/Sun.h"
#include "model/core/Paths.h"
#include "model/instances/SPICEBodyInstance.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/MapLayerGeometry.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/reference/ReferenceData.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"
#include "views/graphics/maps/robinson/RobinsonProjection.h"
#include "views/graphics/maps/sinusoidal/SinusoidalProjection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

using namespace viewtest;

namespace {

constexpr auto kCylindrical = map_projection::kCylindrical;

template <map_projection::Kind K>
class TestMap final : public WorldMapView<K> {
public:
    QString GetViewClassName() const override { return QStringLiteral("TestMap"); }
};

// A mask whose western hemisphere is land, and optional Earth images.
class FillServices final : public GraphicServices {
public:
    FillServices()
    {
        QImage mask(360, 180, QImage::Format_RGB32);
        mask.fill(Qt::black);
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width() / 2; ++x)
                mask.setPixel(x, y, qRgb(255, 255, 255));
        // The shipped mask is one bit deep.
        monochrome = mask.convertToFormat(QImage::Format_Mono);
    }
    QImage EarthDayImage() override { return day; }
    QImage EarthNightImage() override { return day; }
    QImage EarthMonochromeImage() override { return monochrome; }
    std::shared_ptr<const BoundaryPolylines> Boundaries(BoundarySet which) const override
    {
        return which == BoundarySet::CoastlinesAndLakes ? coastlines : nullptr;
    }

    QImage monochrome;
    QImage day;
    std::shared_ptr<const BoundaryPolylines> coastlines;
};

class MapBackgroundsTest : public MapLayerFixture {
protected:
    void SetUp() override
    {
        MapLayerFixture::SetUp();
        SetGraphicServices(&fills_);
    }
    static std::shared_ptr<const MapFrame> Redraw(ViewGdiplusMapProjection* view, const MapSettings& settings)
    {
        view->SetEditedSettings(settings);
        return Settle(view);
    }
    FillServices fills_;
};

// Images, day and night, terminator and grid off: a plain white map.
MapSettings Plain()
{
    MapSettings s;
    s.showImage = 0;
    s.dayNight = 0;
    s.terminator = 0;
    s.lonLat = 0;
    return s;
}

map_layers::Point At(const MapFrame& frame, map_projection::Kind kind, double lon, double lat)
{
    const map_layers::MapGeometry map{
        kind, {0, 0, double(frame.image.width() - 1), double(frame.image.height() - 1)}, frame.renderedCenterLonDeg};
    return map.ProjectWrapped(lon, lat);
}

QRgb Rgb(const QImage& image, map_layers::Point p)
{
    return image.pixel(int(p.x), int(p.y)) & 0xFFFFFF;
}

// The colour c blended over white with alpha a, as source-over gives it.
QRgb OverWhite(uint32_t colorRef, int alpha)
{
    const QColor c = ColorFromRef(colorRef);
    const auto blend = [alpha](int v) { return (v * alpha + 255 * (255 - alpha) + 127) / 255; };
    return qRgb(blend(c.red()), blend(c.green()), blend(c.blue()));
}

bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

TEST(EquirectangularSplit, ImageAndMapColumnsFollowTheCentre)
{
    struct Case {
        double center;
        int sourceSplit, targetSplit;
    };
    // A 2000-column image on a 1000-column map.
    const Case cases[] = {
        {0, 2000, 0},      // the image as it is
        {90, 500, 750},    // the map starts at 90 W, image column 500
        {-90, 1500, 250},  // the map starts at 90 E: image columns 1500.. first
        {180, 1000, 500},  {-180, 1000, 500}, {450, 500, 750}, // whole turns fall away
        {-450, 1500, 250}, {NAN, 0, 0},
    };
    for (const Case& c : cases) {
        const map_layers::EquirectangularSplit split = map_layers::SplitEquirectangular(2000, 1000, c.center);
        EXPECT_EQ(split.sourceSplit, c.sourceSplit) << c.center;
        EXPECT_EQ(split.targetSplit, c.targetSplit) << c.center;
    }
}

TEST_F(MapBackgroundsTest, GridLinesWithLonLatOnly)
{
    auto* view = Place(new TestMap<kCylindrical>(), 1200, 700);
    MapSettings s = Plain();
    s.lonLat = 1;
    s.colorLonLat = 0x0000FF; // red
    auto frame = Redraw(view, s);
    // A meridian at 30 E and the parallel at 30 N; between them, nothing.
    const map_layers::Point meridian = At(*frame, kCylindrical, 30, 10);
    const map_layers::Point parallel = At(*frame, kCylindrical, 10, 30);
    const map_layers::Point between = At(*frame, kCylindrical, 15, 15);
    const auto reddish = [](QRgb c) { return qRed(c) == 255 && qGreen(c) < 255 && qBlue(c) < 255; };
    EXPECT_TRUE(reddish(Rgb(frame->image, meridian))) << std::hex << Rgb(frame->image, meridian);
    EXPECT_TRUE(reddish(Rgb(frame->image, parallel))) << std::hex << Rgb(frame->image, parallel);
    EXPECT_EQ(Rgb(frame->image, between), 0xFFFFFFu);
    frame = Redraw(view, Plain());
    EXPECT_EQ(Rgb(frame->image, meridian), 0xFFFFFFu);
    EXPECT_EQ(Rgb(frame->image, parallel), 0xFFFFFFu);
}

// FILL_LAND tints the mask's land at the land alpha and leaves the sea; with
// FILL_SEAS the sea takes its own colour. The Earth image is missing: the
// fills go over the day colour.
TEST_F(MapBackgroundsTest, LandAndSeaFillsFollowTheMask)
{
    auto* view = Place(new TestMap<kCylindrical>(), 1200, 700);
    const int landAlpha = fills_.GetAlphaBlend(AlphaBlend::FillLand);
    const int seaAlpha = fills_.GetAlphaBlend(AlphaBlend::FillSeas);
    MapSettings s = Plain();
    s.showImage = 1;
    struct Case {
        bool land, seas;
        QRgb west, east;
    };
    const Case cases[] = {
        {false, false, 0xFFFFFF, 0xFFFFFF},
        {true, false, OverWhite(s.colorLand, landAlpha), 0xFFFFFF},
        {false, true, 0xFFFFFF, OverWhite(s.colorSeas, seaAlpha)},
        {true, true, OverWhite(s.colorLand, landAlpha), OverWhite(s.colorSeas, seaAlpha)},
    };
    for (const Case& c : cases) {
        s.fillLand = c.land;
        s.fillSeas = c.seas;
        const auto frame = Redraw(view, s);
        const QRgb west = Rgb(frame->image, At(*frame, kCylindrical, -90, 20));
        const QRgb east = Rgb(frame->image, At(*frame, kCylindrical, 90, -20));
        EXPECT_TRUE(Near(west, c.west, 2)) << c.land << c.seas << std::hex << " west " << west << " want " << c.west;
        EXPECT_TRUE(Near(east, c.east, 2)) << c.land << c.seas << std::hex << " east " << east << " want " << c.east;
    }
}

// The image follows the centre longitude on the plain and the
// pseudo-cylindrical maps: its land half stays west of 0 degrees.
TEST_F(MapBackgroundsTest, EarthImageFollowsTheCentreLongitude)
{
    // The mask as the day image: white west, black east.
    fills_.day = fills_.monochrome.convertToFormat(QImage::Format_ARGB32);
    auto* cylindrical = Place(new TestMap<kCylindrical>(), 1200, 700);
    auto* robinson = Place(new TestMap<map_projection::kRobinson>(), 1200, 700);
    MapSettings s = Plain();
    s.showImage = 1;
    ViewGdiplusMapProjection* views[] = {cylindrical, robinson};
    for (ViewGdiplusMapProjection* view : views) {
        SCOPED_TRACE(view->ProjectionKind()->name);
        for (double pan : {0.0, 100.0, 150.0}) {
            view->PanCenter(view->Time().GetViewJulianDate(), pan, 0, false);
            const auto frame = Redraw(view, s);
            for (double lon : {-170.0, -100.0, -10.0, 10.0, 100.0, 170.0}) {
                const QRgb c = Rgb(frame->image, At(*frame, view->ProjectionKind(), lon, 10));
                EXPECT_EQ(c, lon < 0 ? 0xFFFFFFu : 0u) << "centre " << frame->renderedCenterLonDeg << " lon " << lon;
            }
        }
    }
}

// The shipped data: on a 3600 x 1800 map with coastlines only, a coastline
// pixel beside the Cape of Good Hope, Europa Point and Cape Horn; with the
// images on, sea at (0, 0) and land at (20 E, 0); the mask's land tinted.
TEST_F(MapBackgroundsTest, ShippedCoastlinesAndImages)
{
    const std::string folder = std::string(SKYVANE_BINARY_DIR) + "/bin/";
    ReferenceData data(folder, [](const std::string& warning) { ADD_FAILURE() << warning; });
    data.LoadBoundaries();
    auto coast = std::make_shared<BoundaryPolylines>();
    for (const BoundaryPosition& p : data.Coastlines().Points())
        coast->emplace_back(p.longitude, p.latitude);
    ASSERT_GT(coast->size(), 1000u);
    fills_.coastlines = coast;
    auto* view = Place(new TestMap<kCylindrical>(), 3600, 1800);
    // The frame's borders and title take their share: grow it by them.
    QWidget* frameWindow = view->parentWidget();
    frameWindow->resize(frameWindow->size() + QSize(3600, 1800) - view->size());
    ASSERT_TRUE(PumpUntil([&] { return view->size() == QSize(3600, 1800); }));
    MapSettings s = Plain();
    s.coastlines = 1;
    s.colorBoundaries = 0x000000;
    auto frame = Redraw(view, s);
    struct Place {
        const char* name;
        double lon, lat;
    };
    const Place capes[] = {{"Cape of Good Hope", 18.4735, -34.3568},
                           {"Europa Point", -5.3469, 36.1097},
                           {"Cape Horn", -67.2733, -55.9800}};
    for (const Place& cape : capes) {
        const map_layers::Point p = At(*frame, kCylindrical, cape.lon, cape.lat);
        bool found = false;
        for (int dy = -2; dy <= 2 && !found; ++dy)
            for (int dx = -2; dx <= 2 && !found; ++dx)
                found = Rgb(frame->image, {p.x + dx, p.y + dy}) != 0xFFFFFFu;
        EXPECT_TRUE(found) << cape.name;
    }

    fills_.day = QImage(QString::fromStdString(folder + "Images/EarthDay.jpg"));
    ASSERT_FALSE(fills_.day.isNull());
    s = Plain();
    s.showImage = 1;
    frame = Redraw(view, s);
    const QRgb sea = Rgb(frame->image, At(*frame, kCylindrical, 0, 0));
    const QRgb land = Rgb(frame->image, At(*frame, kCylindrical, 20, 0));
    EXPECT_GT(qBlue(sea), qRed(sea)) << std::hex << sea;
    EXPECT_GT(qBlue(sea), qGreen(sea)) << std::hex << sea;
    EXPECT_GT(qGreen(land), qBlue(land)) << std::hex << land;

    // The shipped mask: FILL_LAND tints (20 E, 0) at the land alpha and
    // leaves the sea at (0, 0) as it was.
    fills_.monochrome = QImage(QString::fromStdString(folder + "Images/EarthMonochrome.bmp"));
    ASSERT_FALSE(fills_.monochrome.isNull());
    s = Plain();
    s.fillLand = 1;
    frame = Redraw(view, s);
    const QRgb tinted = Rgb(frame->image, At(*frame, kCylindrical, 20, 0));
    const QRgb untouched = Rgb(frame->image, At(*frame, kCylindrical, 0, 0));
    const QRgb wanted = OverWhite(s.colorLand, fills_.GetAlphaBlend(AlphaBlend::FillLand));
    EXPECT_TRUE(Near(tinted, wanted, 2)) << std::hex << tinted << " want " << wanted;
    EXPECT_EQ(untouched, 0xFFFFFFu) << std::hex << untouched;
}

// The Sun, added as a body, is marked at its sub-solar point; without a
// position for the date it is only not drawn, never removed.
TEST_F(MapBackgroundsTest, SunMarkedAtItsSubSolarPoint)
{
    ASSERT_TRUE(graphicstest::LoadProgramKernels());
    CSharedPtr<SPICEBodySun> sun(SPICEBodySun::Create());
    ASSERT_TRUE(sun);
    const CSharedPtr<SPICEBodyInstance> style = graphicstest::MarkerStyle(0x10F0E0);
    const QRgb wanted = qRgb(0xE0, 0xF0, 0x10);

    auto* view = Place(new TestMap<map_projection::kSinusoidal>(), 1200, 700);
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        ASSERT_TRUE(view->GetSPICEBodyGroup().AddBodyWithStyle(10, sun.Get(), style.Get()));
    }
    const auto frame = Redraw(view, Plain());
    GeodeticPosition position;
    ASSERT_TRUE(sun->GetGeodeticPosition(frame->julianDate, position));
    const map_layers::Point expected =
        At(*frame, map_projection::kSinusoidal, position.GetLongitudeDeg(), position.GetLatitudeDeg());
    double cx = 0, cy = 0;
    ASSERT_TRUE(Centroid(frame->image, wanted, cx, cy));
    EXPECT_NEAR(cx, expected.x, 1.0);
    EXPECT_NEAR(cy, expected.y, 1.0);
    ASSERT_EQ(frame->tooltips.size(), 1u);
    EXPECT_TRUE(frame->tooltips[0].rect.contains(int(expected.x), int(expected.y)));

    // Far outside the kernels' span: no position, no marker, still in the view.
    constexpr double kLongAgo = 1000000.5;
    GeodeticPosition none;
    if (sun->GetGeodeticPosition(kLongAgo, none))
        GTEST_SKIP() << "the kernels cover the year -2000";
    view->Time().SetPaused(true, kLongAgo);
    const auto later = Settle(view);
    EXPECT_TRUE(later->tooltips.empty());
    EXPECT_TRUE(later->invalidObjects.empty());
    std::lock_guard lock(view->HandOver().Worker().GroupLock());
    EXPECT_EQ(view->GetSPICEBodyGroup().GetCount(), 1u);
}

// With the Sun of the ephemeris (not one a test sets), the day and night
// shading puts the day under the Sun's marker and the night at its antipode.
// At 06:00 UTC the Sun stands over the Indian Ocean, far from both meridians
// where an east-west mirror would go unseen.
TEST_F(MapBackgroundsTest, DayUnderTheSunsMarkerAndNightAtItsAntipode)
{
    ASSERT_TRUE(graphicstest::LoadProgramKernels());
    services_.bodies = graphicstest::EphemerisBodies();
    SPICEBodySun* sun = services_.bodies->GetSun();
    ASSERT_NE(sun, nullptr);
    const CSharedPtr<SPICEBodyInstance> style = graphicstest::MarkerStyle(0x10F0E0);
    const QRgb marker = qRgb(0xE0, 0xF0, 0x10);

    auto* view = Place(new TestMap<kCylindrical>(), 1200, 600);
    constexpr double kMarch20At6 = 2460389.75; // 2024-03-20 06:00 UTC
    view->Time().SetPaused(true, kMarch20At6);
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        ASSERT_TRUE(view->GetSPICEBodyGroup().AddBodyWithStyle(10, sun, style.Get()));
    }
    MapSettings s = Plain();
    s.dayNight = 1;
    const auto frame = Redraw(view, s);
    GeodeticPosition position;
    ASSERT_TRUE(sun->GetGeodeticPosition(frame->julianDate, position));
    ASSERT_GT(position.GetLongitudeDeg(), 60.0);
    ASSERT_LT(position.GetLongitudeDeg(), 120.0);

    double cx = 0, cy = 0;
    ASSERT_TRUE(Centroid(frame->image, marker, cx, cy));
    // The marker covers the pixel under it: the ring just outside is lit.
    int radius = 0;
    for (int y = 0; y < frame->image.height(); ++y)
        for (int x = 0; x < frame->image.width(); ++x)
            if (Rgb(frame->image, {double(x), double(y)}) == marker)
                radius = std::max(radius, int(std::ceil(std::hypot(x - cx, y - cy))));
    ASSERT_LT(radius, 20);
    constexpr QRgb kDay = 0xFFFFFF, kNight = 0x808080;
    for (int i = 0; i < 8; ++i) {
        const double angle = i * std::numbers::pi / 4;
        const map_layers::Point p{cx + (radius + 4) * std::cos(angle), cy + (radius + 4) * std::sin(angle)};
        EXPECT_EQ(Rgb(frame->image, p), kDay) << "beside the marker, " << i * 45 << " degrees round";
    }
    const map_layers::Point antipode =
        At(*frame, kCylindrical, position.GetLongitudeDeg() + 180.0, -position.GetLatitudeDeg());
    EXPECT_EQ(Rgb(frame->image, antipode), kNight);
}
