// The satellites layer: the marker sits on the projected sub-satellite point
// on every map, and a satellite whose elements fail at the view time is
// removed once, with its warning, and the next frame draws without it.

#include "map_layer_test_support.h"
#include "worker_test_support.h"

#include "TestPaths.h"
#include "app/workspace/ChildFrame.h"
#include "model/astro/GeodeticPosition.h"
#include "model/core/Notifications.h"
#include "model/core/Numbers.h"
#include "model/elements/TwoLineElements.h"
#include "model/instances/SatelliteInstance.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverInstance.h"
#include "ui/MarkerShapes.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/MapLayerGeometry.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/cylindrical/CylindricalProjection.h"
#include "views/graphics/maps/elliptical/EllipticalProjection.h"
#include "views/graphics/maps/robinson/RobinsonProjection.h"
#include "views/graphics/maps/sinusoidal/SinusoidalProjection.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

template <map_projection::Kind K>
class SatelliteMap final : public WorldMapView<K> {
public:
    QString GetViewClassName() const override { return QStringLiteral("SatelliteMap"); }
    bool Add(uint32_t number, Satellite* satellite, SatelliteInstance* style)
    {
        bool added = false;
        {
            std::lock_guard lock(this->HandOver().Worker().GroupLock());
            added = this->GetSatelliteGroup().AddSatelliteWithStyle(number, satellite, style);
        }
        this->HandOver().Worker().RequestRecalc();
        return added;
    }
    size_t SatelliteCount()
    {
        std::lock_guard lock(this->HandOver().Worker().GroupLock());
        return this->GetSatelliteGroup().GetNumbers().size();
    }
};

class MapSatellitesTest : public MapLayerFixture {
protected:
    template <class View>
    View* Place(View* view)
    {
        // These tests read every pixel that is not day white as the layer's
        // own: the grid stays off.
        MapSettings settings = view->EditedSettings();
        settings.lonLat = 0;
        view->SetEditedSettings(settings);
        return MapLayerFixture::Place(view, 1200, 700);
    }
};

// A marker in a colour nothing else uses: no footprint, no label.
CSharedPtr<SatelliteInstance> MarkerStyle(uint32_t color)
{
    CSharedPtr<SatelliteInstance> style = MarkerOnlyStyle();
    TrackableObjectInstance::Attributes attributes = style->GetAttributes();
    attributes.color = color;
    attributes.shape = 1;
    style->SetAttributes(attributes);
    return style;
}

// Keeps the texts posted while it is attached; the previous sink returns after.
class CapturedTexts final : public NotificationSink {
public:
    void Post(Notification notification) override
    {
        std::lock_guard lock(mutex_);
        texts_.push_back(notification.text);
    }
    size_t Count(const std::string& text) const
    {
        std::lock_guard lock(mutex_);
        return size_t(std::count(texts_.begin(), texts_.end(), text));
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

} // namespace

TEST_F(MapSatellitesTest, MarkerSitsOnTheProjectedSubSatellitePoint)
{
    constexpr uint32_t kColor = 0x10F0E0; // 0x00BBGGRR: an odd teal
    const QRgb wanted = qRgb(0xE0, 0xF0, 0x10);
    auto* cylindrical = Place(new SatelliteMap<map_projection::kCylindrical>());
    auto* robinson = Place(new SatelliteMap<map_projection::kRobinson>());
    const CSharedPtr<SatelliteInstance> style = MarkerStyle(kColor);
    ViewGdiplusMapProjection* views[] = {cylindrical, robinson};
    ASSERT_TRUE(cylindrical->Add(5, Find(5), style.Get()));
    ASSERT_TRUE(robinson->Add(5, Find(5), style.Get()));
    for (ViewGdiplusMapProjection* view : views) {
        SCOPED_TRACE(view == cylindrical ? "cylindrical" : "Robinson");
        const auto frame = Settle(view);
        GeodeticPosition position;
        ASSERT_TRUE(Find(5)->GetGeodeticPosition(frame->julianDate, position));
        const map_layers::MapGeometry map{view->ProjectionKind(),
                                          {0, 0, double(frame->image.width() - 1), double(frame->image.height() - 1)},
                                          frame->renderedCenterLonDeg};
        const map_layers::Point expected = map.ProjectWrapped(position.GetLongitudeDeg(), position.GetLatitudeDeg());
        double cx = 0, cy = 0;
        ASSERT_TRUE(Centroid(frame->image, wanted, cx, cy));
        EXPECT_NEAR(cx, expected.x, 1.0);
        EXPECT_NEAR(cy, expected.y, 1.0);
        ASSERT_EQ(frame->tooltips.size(), 1u);
        EXPECT_TRUE(frame->tooltips[0].rect.contains(int(expected.x), int(expected.y)));
    }
}

// Each drawn satellite has a tool tip on its marker in the view's frame; one
// taken out of the view loses it.
TEST_F(MapSatellitesTest, DrawnSatellitesHaveToolTipsInTheFrame)
{
    auto* view = Place(new SatelliteMap<map_projection::kCylindrical>());
    const CSharedPtr<SatelliteInstance> style = MarkerStyle(0x10F0E0);
    ASSERT_TRUE(view->Add(5, Find(5), style.Get()));
    const auto frame = Settle(view);
    ASSERT_EQ(frame->tooltips.size(), 1u);
    Drain();
    const auto& tools = FrameOf(view)->ToolTipTools();
    ASSERT_EQ(tools.count(MakeSatelliteId(5)), 1u);
    EXPECT_TRUE(tools.at(MakeSatelliteId(5)).contains(frame->tooltips[0].rect.center()));

    ASSERT_TRUE(view->RemoveObject(MakeSatelliteId(5)));
    Settle(view);
    Drain();
    EXPECT_EQ(FrameOf(view)->ToolTipTools().count(MakeSatelliteId(5)), 0u);
}

// The sets the map oracle (map_oracle.py) recomputes independently: the
// ISS-like and the geostationary one, at the same three times after their
// epoch, on every projection at centre longitudes 0 and 150. The oracle
// holds the map core's pixel of each position to 1 pixel of its own; here
// the marker's centroid is held to 1 pixel of that pixel.
TEST_F(MapSatellitesTest, MarkersOfTheOracleSetsOnEveryProjectionAndCentre)
{
    std::ifstream in(std::string(SKYVANE_TEST_DATA_DIR) + "/satellites/pass_cases.tle");
    ASSERT_TRUE(in) << SKYVANE_TEST_DATA_DIR;
    std::map<std::string, std::pair<std::string, std::string>> sets;
    std::string name, line1, line;
    for (int state = 0; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        if (state == 0)
            name = line;
        else if (state == 1)
            line1 = line;
        else
            sets[name] = {line1, line};
        state = (state + 1) % 3;
    }
    const QRgb wanted = qRgb(0xE0, 0xF0, 0x10);
    const CSharedPtr<SatelliteInstance> style = MarkerStyle(0x10F0E0);
    ViewGdiplusMapProjection* views[] = {Place(new SatelliteMap<map_projection::kCylindrical>()),
                                         Place(new SatelliteMap<map_projection::kElliptical>()),
                                         Place(new SatelliteMap<map_projection::kRobinson>()),
                                         Place(new SatelliteMap<map_projection::kSinusoidal>())};
    uint32_t number = 900;
    for (const char* setName : {"ISS-LIKE", "GEO-LIKE"}) {
        ASSERT_TRUE(sets.count(setName)) << setName;
        OrbitMeanElementsMessage elements;
        uint32_t parsed = 0;
        ASSERT_TRUE(ParseTwoLineElements(sets[setName].first, sets[setName].second, elements, parsed));
        Satellite* satellite =
            Satellite::CreateFromElements(services_.satellites.GetRegistry(), ++number, setName, elements, false);
        ASSERT_NE(satellite, nullptr);
        ASSERT_TRUE(services_.satellites.SetAt(number, satellite));
        const double epoch = elements.epochJulianDay + elements.epochDayFraction;
        for (ViewGdiplusMapProjection* view : views) {
            auto* map = static_cast<SatelliteMap<map_projection::kCylindrical>*>(view);
            {
                std::lock_guard lock(view->HandOver().Worker().GroupLock());
                view->GetSatelliteGroup().RemoveSatellite(number - 1); // the other set's
            }
            ASSERT_TRUE(map->Add(number, satellite, style.Get()));
            for (double offset : {0.0, 0.31, 1.77}) {
                view->Time().SetPaused(false);
                view->Time().SetPaused(true, epoch + offset);
                for (double center : {0.0, 150.0}) {
                    const double now = Settle(view)->renderedCenterLonDeg;
                    view->PanCenter(epoch + offset, center - now, 0, true);
                    const auto frame = Settle(view);
                    SCOPED_TRACE(std::string(setName) + " kind " + view->ProjectionKind()->name +
                                 " +" + std::to_string(offset) + " d, centre " + std::to_string(center));
                    ASSERT_NEAR(frame->renderedCenterLonDeg, center, 1e-9);
                    ASSERT_NEAR(frame->julianDate, epoch + offset, 1e-9);
                    GeodeticPosition position;
                    ASSERT_TRUE(satellite->GetGeodeticPosition(frame->julianDate, position));
                    const map_layers::MapGeometry geometry{
                        view->ProjectionKind(),
                        {0, 0, double(frame->image.width() - 1), double(frame->image.height() - 1)},
                        frame->renderedCenterLonDeg};
                    const map_layers::Point expected =
                        geometry.ProjectWrapped(position.GetLongitudeDeg(), position.GetLatitudeDeg());
                    double cx = 0, cy = 0;
                    ASSERT_TRUE(Centroid(frame->image, wanted, cx, cy));
                    EXPECT_NEAR(cx, expected.x, 1.0);
                    EXPECT_NEAR(cy, expected.y, 1.0);
                }
            }
        }
    }
}

TEST_F(MapSatellitesTest, SatelliteFailingAtTheViewTimeIsRemovedOnce)
{
    // Heavy drag: years after its epoch the orbit has long decayed.
    OrbitMeanElementsMessage elements;
    uint32_t parsed = 0;
    ASSERT_TRUE(ParseTwoLineElements("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                                     "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537",
                                     elements, parsed));
    elements.bstar = 0.9;
    Satellite* decayed =
        Satellite::CreateFromElements(services_.satellites.GetRegistry(), 99, "DECAYED", elements, false);
    ASSERT_NE(decayed, nullptr);
    ASSERT_TRUE(services_.satellites.SetAt(99, decayed));

    const std::shared_ptr<NotificationSink> previous = AttachedNotificationSink();
    const auto captured = std::make_shared<CapturedTexts>();
    AttachNotificationSink(captured);
    auto* view = Place(new SatelliteMap<map_projection::kCylindrical>());
    const CSharedPtr<SatelliteInstance> style = MarkerStyle(0x0000FF);
    ASSERT_TRUE(view->Add(5, Find(5), style.Get()));
    ASSERT_TRUE(view->Add(99, decayed, style.Get()));
    GeodeticPosition probe;
    const bool fails = !decayed->GetGeodeticPosition(view->Time().GetViewJulianDate(), probe) ||
                       !std::isfinite(probe.GetAltitude()) || probe.GetAltitude() < 0;
    ASSERT_TRUE(fails) << "the elements still propagate; the test needs a failing set";

    ASSERT_TRUE(PumpUntil([&] { return view->SatelliteCount() == 1; }));
    const auto frame = Settle(view);
    EXPECT_TRUE(frame->invalidObjects.empty());
    ASSERT_EQ(frame->tooltips.size(), 1u);
    Settle(view);
    AttachNotificationSink(previous);
    EXPECT_EQ(captured->Count("Removed invalid satellite: 99 (DECAYED)."), 1u);
}

// A user line from (170, 0) to (-170, 0) takes the short way over the date
// line: its pixels lie beside both edges and none in the middle of the map.
TEST_F(MapSatellitesTest, UserLineTakesTheShortWayOverTheDateLine)
{
    auto* view = Place(new SatelliteMap<map_projection::kCylindrical>());
    QString reply;
    ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("ADD|LINE|L|FF0000|170|0|0|-170|0|0"), reply)) << reply.toStdString();
    const auto frame = Settle(view);
    const QImage& image = frame->image;
    const int w = image.width() - 1;
    const int equator = RoundToInt((image.height() - 1) / 2.0);
    // No Earth image and no Sun: everything but the line is day white.
    int drawn = 0;
    for (int y = equator - 2; y <= equator + 2; ++y)
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                continue;
            ++drawn;
            EXPECT_TRUE(x <= w / 36 + 2 || x >= w - w / 36 - 2) << x;
        }
    EXPECT_GT(drawn, w / 36);
}

// An observer at Sydney: its marker's centroid on the projected position on
// every map.
TEST_F(MapSatellitesTest, ObserverMarkerSitsAtSydney)
{
    const GeodeticPosition sydney(151.2093 * std::numbers::pi / 180, -33.8688 * std::numbers::pi / 180, 0);
    CSharedPtr<Observer> observer = Observer::CreateShared(services_.observers, 77, "Sydney", sydney);
    CSharedPtr<ObserverInstance> style(new ObserverInstance(services_.observers, observer.Get(), nullptr));
    ObserverInstance::Style s = style->GetStyle();
    s.color = 0x10F0E0;
    s.display = true;
    s.displayLabel = false;
    s.shape = 2;
    style->SetStyle(s);
    const QRgb wanted = qRgb(0xE0, 0xF0, 0x10);
    ViewGdiplusMapProjection* views[] = {Place(new SatelliteMap<map_projection::kCylindrical>()),
                                         Place(new SatelliteMap<map_projection::kElliptical>()),
                                         Place(new SatelliteMap<map_projection::kRobinson>()),
                                         Place(new SatelliteMap<map_projection::kSinusoidal>())};
    for (ViewGdiplusMapProjection* view : views) {
        SCOPED_TRACE(view->ProjectionKind()->name);
        {
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            ASSERT_TRUE(view->GetObserverGroup().AddObserver(77, observer.Get(), style.Get()));
        }
        const auto frame = Settle(view);
        const map_layers::MapGeometry map{view->ProjectionKind(),
                                          {0, 0, double(frame->image.width() - 1), double(frame->image.height() - 1)},
                                          frame->renderedCenterLonDeg};
        const map_layers::Point expected = map.ProjectWrapped(151.2093, -33.8688);
        double cx = 0, cy = 0;
        ASSERT_TRUE(Centroid(frame->image, wanted, cx, cy));
        EXPECT_NEAR(cx, expected.x, 1.0);
        EXPECT_NEAR(cy, expected.y, 1.0);
    }
}

// One orbit of forward track in the satellite's colour: it spans the map's
// width, in pieces that never jump across it.
TEST_F(MapSatellitesTest, ForwardTrackOfOneOrbit)
{
    auto* view = Place(new SatelliteMap<map_projection::kCylindrical>());
    CSharedPtr<SatelliteInstance> style = MarkerStyle(0x10F0E0);
    TrackableObjectInstance::Attributes attributes = style->GetAttributes();
    attributes.unitTracks = TrackableObjectInstance::kTrackUnitPeriod;
    attributes.numTracksForward = 1;
    attributes.lineForward = 1;
    style->SetAttributes(attributes);
    ASSERT_TRUE(view->Add(5, Find(5), style.Get()));
    const auto frame = Settle(view);
    const QImage& image = frame->image;
    int columns = 0;
    for (int x = 0; x < image.width(); ++x) {
        bool any = false;
        for (int y = 0; y < image.height() && !any; ++y)
            any = (image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
        columns += any;
    }
    // A low orbit runs over 340 degrees of longitude in one period.
    EXPECT_GT(columns, image.width() * 8 / 10);
}

namespace {

// count satellites of the fixture's element set at spread places (each its
// own mean anomaly and node), numbered from first, in the catalogue.
void AddSpreadSatellites(SatelliteCatalog& catalog, uint32_t first, uint32_t count)
{
    OrbitMeanElementsMessage elements;
    uint32_t parsed = 0;
    ASSERT_TRUE(ParseTwoLineElements("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                                     "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537",
                                     elements, parsed));
    for (uint32_t n = 0; n < count; ++n) {
        elements.meanAnomaly = std::fmod(n * 0.618033988749 * 360.0, 360.0);
        elements.raOfAscNode = std::fmod(n * 0.754877666247 * 360.0, 360.0);
        Satellite* satellite = Satellite::CreateFromElements(catalog.GetRegistry(), first + n,
                                                             "SAT " + std::to_string(first + n), elements, false);
        ASSERT_NE(satellite, nullptr);
        ASSERT_TRUE(catalog.SetAt(first + n, satellite));
    }
}

// Footprint shading in a colour of its own, no marker, label or outline.
CSharedPtr<SatelliteInstance> ShadingStyle(uint32_t color)
{
    CSharedPtr<SatelliteInstance> style = MarkerOnlyStyle();
    TrackableObjectInstance::Attributes attributes = style->GetAttributes();
    attributes.color = color;
    attributes.shape = ShapeNone;
    style->SetAttributes(attributes);
    SatelliteInstance::Style s = style->GetStyle();
    s.shadow = true;
    style->SetStyle(s);
    return style;
}

// The pixel with the footprint colour blended once over it, as the
// painter's fill blends.
QRgb BlendedOnce(QRgb pixel, const QColor& color)
{
    QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
    one.setPixel(0, 0, pixel);
    QPainter painter(&one);
    painter.fillRect(one.rect(), color);
    painter.end();
    return one.pixel(0, 0);
}

} // namespace

// Footprints of one colour are shaded as their union, blended once: thirty
// satellites at one place shade their footprint as one does, and a thousand
// spread over the map leave the Earth seen through one layer of shading
// everywhere (stacked, they turned the map solid green).
TEST_F(MapSatellitesTest, CrowdedFootprintsAreShadedOnce)
{
    constexpr uint32_t kColor = 0x00FF00;
    auto* view = Place(new SatelliteMap<map_projection::kCylindrical>());
    view->Time().SetPaused(true, view->Time().GetViewJulianDate());
    const QImage bare = Settle(view)->image;
    const QColor shade = ColorFromRef(kColor, graphics_.GetAlphaBlend(AlphaBlend::Footprints));
    const CSharedPtr<SatelliteInstance> style = ShadingStyle(kColor);

    ASSERT_TRUE(view->Add(1, Find(1), style.Get()));
    const QImage one = Settle(view)->image;
    for (uint32_t n = 2; n <= 30; ++n)
        ASSERT_TRUE(view->Add(n, Find(n), style.Get()));
    EXPECT_EQ(Settle(view)->image, one) << "thirty footprints in one place shade as one";

    for (uint32_t n = 1; n <= 30; ++n)
        view->RemoveObject(MakeSatelliteId(n));
    AddSpreadSatellites(services_.satellites, 1000, 1000);
    for (uint32_t n = 1000; n < 2000; ++n)
        ASSERT_TRUE(view->Add(n, Find(n), style.Get()));
    const auto frame = Settle(view);
    ASSERT_EQ(view->SatelliteCount(), 1000u);
    const QImage& crowd = frame->image;
    int once = 0, beyond = 0;
    for (int y = 0; y < crowd.height(); ++y)
        for (int x = 0; x < crowd.width(); ++x) {
            const QRgb before = bare.pixel(x, y), after = crowd.pixel(x, y), full = BlendedOnce(before, shade);
            once += after == full;
            // Never further from the bare map than one full blend.
            const auto further = [&](int (*channel)(QRgb)) {
                return std::abs(channel(after) - channel(before)) > std::abs(channel(full) - channel(before)) + 1;
            };
            beyond += further(qRed) || further(qGreen) || further(qBlue);
        }
    EXPECT_GT(once, crowd.width() * crowd.height() / 2);
    EXPECT_EQ(beyond, 0);
}

// A label that would overlap one drawn before it is left out: two
// satellites at one place draw the first one's label only, the picture of
// the first alone; one elsewhere keeps its own.
TEST_F(MapSatellitesTest, LabelsThatWouldOverlapAreLeftOut)
{
    auto* view = Place(new SatelliteMap<map_projection::kCylindrical>());
    view->Time().SetPaused(true, view->Time().GetViewJulianDate());
    CSharedPtr<SatelliteInstance> style = MarkerStyle(0x10F0E0);
    TrackableObjectInstance::Attributes attributes = style->GetAttributes();
    attributes.displayLabel = true;
    style->SetAttributes(attributes);
    ASSERT_TRUE(view->Add(1, Find(1), style.Get()));
    const auto first = Settle(view);
    ASSERT_TRUE(view->Add(2, Find(2), style.Get()));
    const auto both = Settle(view);
    EXPECT_EQ(both->image, first->image) << "the second label is not drawn over the first";
    EXPECT_EQ(both->tooltips.size(), 2u) << "both markers keep their tool tips";

    AddSpreadSatellites(services_.satellites, 3000, 2);
    // The second spread satellite stands far from the first ones.
    ASSERT_TRUE(view->Add(3001, Find(3001), style.Get()));
    const auto three = Settle(view);
    int changed = 0;
    for (int y = 0; y < three->image.height(); ++y)
        for (int x = 0; x < three->image.width(); ++x)
            changed += three->image.pixel(x, y) != both->image.pixel(x, y);
    EXPECT_GT(changed, 40) << "a marker and a label elsewhere";
}

// A map keeps its tracks' projected samples from frame to frame: after each
// change (a moment later, a date past new samples, a pan, a new size) its
// frame is the picture a drawing without them makes of the same state (a
// saved image's, drawn from the same instances at the same date).
TEST_F(MapSatellitesTest, KeptTracksDrawWhatADrawingWithoutThemDraws)
{
    AddSpreadSatellites(services_.satellites, 1000, 40);
    CSharedPtr<SatelliteInstance> style = MarkerStyle(0x20A040);
    TrackableObjectInstance::Attributes attributes = style->GetAttributes();
    attributes.unitTracks = TrackableObjectInstance::kTrackUnitPeriod;
    attributes.numTracksForward = attributes.numTracksBackward = 0.5;
    attributes.lineForward = 1;
    attributes.lineBackward = 2;
    style->SetAttributes(attributes);
    auto* view = Place(new SatelliteMap<map_projection::kRobinson>());
    for (uint32_t n = 1000; n < 1040; ++n)
        ASSERT_TRUE(view->Add(n, Find(n), style.Get()));
    const double start = view->Time().GetViewJulianDate();
    struct Step {
        const char* what;
        double seconds;
        double pan;
        QSize size;
    };
    const Step steps[] = {
        {"the first frame", 0, 0, {1200, 700}},
        {"a moment later", 2, 0, {1200, 700}},
        {"past new samples", 150, 0, {1200, 700}},
        {"panned", 150, 40, {1200, 700}},
        {"resized", 150, 0, {900, 520}},
        {"later again", 400, 0, {900, 520}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const double date = start + step.seconds / 86400.0;
        view->Time().SetPaused(false);
        view->Time().SetPaused(true, date);
        if (step.pan != 0)
            view->PanCenter(date, step.pan, 0, true);
        if (view->size() != step.size) {
            view->parentWidget()->resize(view->parentWidget()->size() - view->size() + step.size);
            ASSERT_TRUE(PumpUntil([&] { return view->size() == step.size; }));
        }
        const auto kept = Settle(view);
        ASSERT_EQ(kept->image.size(), step.size);
        ASSERT_EQ(kept->julianDate, date);
        QImage drawn(step.size, QImage::Format_ARGB32_Premultiplied);
        view->RenderToBitmap(drawn, SaveImageOptions{});
        EXPECT_TRUE(drawn == kept->image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}
