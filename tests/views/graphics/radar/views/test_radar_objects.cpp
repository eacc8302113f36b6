// The radar's objects layer in a real child frame, read as the published
// image: the ISS-like marker against python3-sgp4's look angles, the next
// pass ahead and in progress, a track broken near the nadir, and a satellite
// that cannot be propagated.

#include "map_layer_test_support.h"
#include "output_test_support.h"
#include "radar_view_support.h"
#include "view_base_support.h"
#include "tests/views/support/LocalTimeZone.h"

#include "TestPaths.h"
#include "model/astro/Geometry.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Notifications.h"
#include "model/elements/TwoLineElements.h"
#include "model/instances/SatelliteInstance.h"
#include "views/graphics/radar/RadarGeometry.h"
#include "views/framework/objects/ViewTooltips.h"
#include "views/graphics/radar/ViewRadar.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

class RadarObjectsTest : public RadarViewFixture {
protected:
    // Only the objects layer, on black.
    static RadarSettings ObjectsOnly(bool nextPass)
    {
        RadarSettings settings;
        settings.options.showNextPassOnly = nextPass;
        settings.options.showAltAzGrid = false;
        settings.colors.horizonMask = 0x000000;
        return settings;
    }
};


// The worker tests' set (every satellite of the fixture's catalogue).
const char* const kLine1 = "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927";
const char* const kLine2 = "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537";
// A day after the set's epoch.
constexpr double kDate = 2454731.0;
constexpr uint32_t kMarker = 0x10F0E0;

// python3-sgp4's elevation and azimuth (degrees, no refraction) of the set
// from a site at a date.
bool OracleLookAngles(double lonDeg, double latDeg, double altitudeM, double julianDate, double& elevation,
                      double& azimuth, std::string& why)
{
    QProcess process;
    const QString script = QString::fromUtf8(SKYVANE_SOURCE_DIR) +
                           QStringLiteral("/tests/views/graphics/radar/views/sgp4_look_angles.py");
    process.start(QStringLiteral("/usr/bin/python3"),
                  {script, QString::fromLatin1(kLine1), QString::fromLatin1(kLine2), QString::number(lonDeg, 'f', 9),
                   QString::number(latDeg, 'f', 9), QString::number(altitudeM, 'f', 3),
                   QString::number(julianDate, 'f', 9)});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        why = process.readAllStandardError().toStdString();
        return false;
    }
    const QStringList parts = QString::fromUtf8(process.readAllStandardOutput()).split(' ', Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return false;
    elevation = parts[0].toDouble();
    azimuth = parts[1].toDouble();
    return true;
}

} // namespace

// Tracks mode: the marker's centroid lies within a pixel of the point
// projected from python3-sgp4's look angles.
TEST_F(RadarObjectsTest, MarkerOnTheOracleLookAngles)
{
    ViewRadar* view = Place(700, 600);
    view->Time().SetPaused(true, kDate);
    // A site some hundreds of kilometres off the sub-satellite point.
    GeodeticPosition sub;
    ASSERT_TRUE(Find(5)->GetGeodeticPosition(kDate, sub));
    const double lon = std::round(sub.GetLongitudeDeg()) + 8, lat = std::round(sub.GetLatitudeDeg()) - 5;
    double elevation = 0, azimuth = 0;
    std::string why;
    if (!OracleLookAngles(lon, lat, 0, kDate, elevation, azimuth, why))
        GTEST_SKIP() << "python3-sgp4 oracle not available: " << why;
    ASSERT_GT(elevation, 10);
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        view->EditedCenter().SetFixedPosition(lon, lat, 0);
    }
    view->SetEditedSettings(ObjectsOnly(false));
    const CSharedPtr<SatelliteInstance> style = MarkerStyle(kMarker, 1);
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        ASSERT_TRUE(view->GetSatelliteGroup().AddSatelliteWithStyle(5, Find(5), style.Get()));
    }
    const auto frame = SettleFrames(view);
    ASSERT_DOUBLE_EQ(frame->julianDate, kDate);
    const radar_plot::Point want =
        radar_plot::ProjectAltAz(elevation, azimuth, frame->image.width(), frame->image.height());
    double cx = 0, cy = 0;
    ASSERT_TRUE(Centroid(frame->image, Rgb(kMarker), cx, cy));
    EXPECT_NEAR(cx, want.x, 1.0) << "want " << want.x << " got " << cx << " difference " << cx - want.x << " px";
    EXPECT_NEAR(cy, want.y, 1.0) << "want " << want.y << " got " << cy << " difference " << cy - want.y << " px";
}

namespace {

// Pixels leaning to a colour over black (antialiased lines blend) within a
// box of half-side around a point.
int Tinted(const QImage& image, QRgb color, const radar_plot::Point& around, int half)
{
    int n = 0;
    for (int y = int(around.y) - half; y <= int(around.y) + half; ++y)
        for (int x = int(around.x) - half; x <= int(around.x) + half; ++x) {
            n += image.rect().contains(x, y) && LeansTo(image.pixel(x, y), color);
        }
    return n;
}

class RadarNextPassTest : public RadarObjectsTest {
protected:
    // Satellite 5 over a fixed centre in next-pass mode at kDate, every
    // other layer off; its pass as the frame cached it.
    void SetUp() override
    {
        RadarObjectsTest::SetUp();
        view_ = Place(700, 700);
        view_->Time().SetPaused(true, kDate);
        {
            std::lock_guard lock(view_->HandOver().Worker().GroupLock());
            view_->EditedCenter().SetFixedPosition(8.5, 47.4, 0);
        }
        view_->SetEditedSettings(ObjectsOnly(true));
        const CSharedPtr<SatelliteInstance> style = MarkerStyle(kMarker, 1);
        {
            std::lock_guard lock(view_->HandOver().Worker().GroupLock());
            ASSERT_TRUE(view_->GetSatelliteGroup().AddSatelliteWithStyle(5, Find(5), style.Get()));
            instance_ = view_->GetSatelliteGroup().Lookup(MakeSatelliteId(5));
        }
        ASSERT_TRUE(instance_);
        SettleFrames(view_);
        CachedPassInformation record;
        ASSERT_TRUE(instance_->GetOrFindPass(*Find(5), view_->CenterPosition(), kDate,
                                             CurrentViewServices().RefractionCorrection(), {}, nullptr, record));
        pass_ = record.pass;
        ASSERT_GT(pass_.aosTime, kDate) << "the first pass lies ahead";
    }
    void Style(int forward, int backward, bool label)
    {
        TrackableObjectInstance::Attributes attributes = instance_->GetAttributes();
        attributes.lineForward = forward;
        attributes.lineBackward = backward;
        attributes.displayLabel = label;
        instance_->SetAttributes(attributes);
    }
    // Where the program puts the satellite at a date.
    radar_plot::Point At(double julianDate, const QImage& image)
    {
        GeodeticPosition position;
        EXPECT_TRUE(Find(5)->GetGeodeticPosition(julianDate, position));
        double elevation = 0, azimuth = 0;
        ComputeLookAngles(view_->CenterPosition(), position, elevation, azimuth,
                          CurrentViewServices().RefractionCorrection());
        return radar_plot::ProjectAltAz(elevation, azimuth, image.width(), image.height());
    }
    radar_plot::Point Horizon(double azimuth, const QImage& image)
    {
        return radar_plot::ProjectAltAz(0, azimuth, image.width(), image.height());
    }

    ViewRadar* view_ = nullptr;
    CSharedPtr<SatelliteInstance> instance_;
    PassInformation pass_{};
};

} // namespace

// A pass ahead: markers at its LOS and AOS points on the horizon joined by
// the track, the label beside the AOS marker only; a frame from the cache
// shows the same picture, and a change of colour shows at once.
TEST_F(RadarNextPassTest, PassAheadShowsBothEndsJoinedWithTheLabelAtAos)
{
    Style(1, 0, false);
    auto frame = SettleFrames(view_);
    const QImage plain = frame->image;
    const radar_plot::Point aos = Horizon(pass_.aosAzimuth, plain), los = Horizon(pass_.losAzimuth, plain);
    EXPECT_GE(Tinted(plain, Rgb(kMarker), aos, 3), 3) << "AOS marker";
    EXPECT_GE(Tinted(plain, Rgb(kMarker), los, 3), 3) << "LOS marker";
    for (double f : {0.25, 0.5, 0.75}) {
        SCOPED_TRACE(f);
        EXPECT_GT(Tinted(plain, Rgb(kMarker), At(pass_.aosTime + f * (pass_.losTime - pass_.aosTime), plain), 2), 0)
            << "the track between them";
    }
    ASSERT_EQ(frame->tooltips.size(), 1u);
    EXPECT_NEAR(frame->tooltips[0].rect.center().x(), aos.x, 1.5) << "the tooltip area at the AOS marker";
    EXPECT_NEAR(frame->tooltips[0].rect.center().y(), aos.y, 1.5);

    // Drawn again from the cached pass and track: the same picture.
    EXPECT_EQ(SettleFrames(view_)->image, plain);

    Style(1, 0, true);
    frame = SettleFrames(view_);
    int changed = 0, far = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (frame->image.pixel(x, y) != plain.pixel(x, y)) {
                ++changed;
                far += std::hypot(x - aos.x, y - aos.y) > 120;
            }
    EXPECT_GT(changed, 10) << "the label is drawn";
    EXPECT_EQ(far, 0) << "the label stands beside the AOS marker";

    constexpr uint32_t kOther = 0xF01010;
    TrackableObjectInstance::Attributes attributes = instance_->GetAttributes();
    attributes.color = kOther;
    attributes.displayLabel = false;
    instance_->SetAttributes(attributes);
    frame = SettleFrames(view_);
    const radar_plot::Point middle = At((pass_.aosTime + pass_.losTime) / 2, frame->image);
    EXPECT_GT(Tinted(frame->image, Rgb(kOther), middle, 2), 0) << "the cached track takes the new colour";
    EXPECT_EQ(Tinted(frame->image, Rgb(kMarker), middle, 2), 0);
}

// During the pass the marker follows the satellite and the track splits:
// the part still to come in the forward style, the part flown in the
// backward style.
TEST_F(RadarNextPassTest, DuringThePassTheMarkerFollowsAndTheTrackSplits)
{
    const double date = pass_.aosTime + 0.5 * (pass_.losTime - pass_.aosTime);
    view_->Time().SetPaused(false);
    view_->Time().SetPaused(true, date);
    struct Case {
        const char* what;
        int forward, backward;
        bool toCome, flown;
    };
    const Case cases[] = {
        {"forward only", 1, 0, true, false},
        {"backward only", 0, 1, false, true},
        {"both", 1, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Style(c.forward, c.backward, false);
        const auto frame = SettleFrames(view_);
        ASSERT_DOUBLE_EQ(frame->julianDate, date);
        const QImage& image = frame->image;
        const radar_plot::Point now = At(date, image);
        EXPECT_GE(Tinted(image, Rgb(kMarker), now, 3), 3) << "the marker where the satellite is";
        if (!c.flown) {
            EXPECT_EQ(Tinted(image, Rgb(kMarker), Horizon(pass_.aosAzimuth, image), 3), 0) << "no AOS marker";
        }
        const radar_plot::Point ahead = At(date + 0.3 * (pass_.losTime - pass_.aosTime), image);
        const radar_plot::Point behind = At(date - 0.3 * (pass_.losTime - pass_.aosTime), image);
        EXPECT_EQ(Tinted(image, Rgb(kMarker), ahead, 2) > 0, c.toCome);
        EXPECT_EQ(Tinted(image, Rgb(kMarker), behind, 2) > 0, c.flown);
    }
}

// During the pass the tooltip ends with the contact time and the time to
// LOS.
TEST_F(RadarNextPassTest, TooltipDuringThePassCountsToLos)
{
    const double date = pass_.aosTime + 0.25 * (pass_.losTime - pass_.aosTime);
    view_->Time().SetPaused(false);
    view_->Time().SetPaused(true, date);
    ASSERT_DOUBLE_EQ(SettleFrames(view_)->julianDate, date);
    std::string contact, remaining;
    FormatDuration(pass_.losTime - pass_.aosTime, contact);
    FormatDuration(pass_.losTime - date, remaining);
    const QString text = view_->FormatObjectTooltip(MakeSatelliteId(5));
    EXPECT_TRUE(text.endsWith(QString::fromStdString("\nContact time (h:m:s): " + contact +
                                                     "\nDuration (h:m:s): " + remaining)))
        << text.toStdString();
}

// The tooltip's AOS and LOS in the computer's zone under local time.
class LocalTimeRadar : public RadarNextPassTest {};

TEST_F(LocalTimeRadar, TheTooltipsAosAndLosFollowTheComputersZone)
{
    localtime_test::KathmanduZone zone;
    const auto tip = [&](bool local) {
        services_.local = local;
        localtime_test::KathmanduZone::ShowLocal(local);
        return view_->FormatObjectTooltip(MakeSatelliteId(5)).toStdString();
    };
    const std::string utc = tip(false);
    int times = 0;
    localtime_test::ShiftTimes(utc, 0, &times);
    EXPECT_EQ(times, 2) << utc;
    EXPECT_TRUE(localtime_test::IsKathmanduTimeOf(utc, tip(true)));
}

// Through the real hover path: Qt's tool-tip request over the marker's tool,
// then the wait, shows the radar's own text: the object's, its elevation and
// azimuth, and in next-pass mode the pass with its contact time.
TEST_F(RadarNextPassTest, HoveringTheMarkerShowsTheRadarsOwnTip)
{
    Style(1, 0, false);
    const auto frame = SettleFrames(view_);
    ASSERT_EQ(frame->tooltips.size(), 1u);
    const QPoint at = frame->tooltips[0].rect.center();
    const QString shown = HoverForToolTip(*view_, at);
    EXPECT_EQ(shown, ViewToolTipText(view_->FormatObjectTooltip(MakeSatelliteId(5))));
    for (const char* part : {"Elevation: ", "Azimuth: ", "AoS: ", "LoS: ", "Contact time (h:m:s): ",
                             "Duration (h:m:s): "})
        EXPECT_TRUE(shown.contains(QLatin1String(part))) << part << " in " << shown.toStdString();
    std::string contact;
    FormatDuration(pass_.losTime - pass_.aosTime, contact);
    EXPECT_TRUE(shown.contains(QString::fromStdString("Contact time (h:m:s): " + contact))) << shown.toStdString();
}

namespace {

// The site on the far side of the WGS-84 ellipsoid whose straight-down
// direction passes through a position (longitude and latitude in degrees):
// the foot of the normal through the position on the other side of the
// Earth, found by bisection in the position's meridian plane.
bool FarFoot(const GeodeticPosition& position, double& lonDeg, double& latDeg)
{
    constexpr double a = 6378.137, f = 1.0 / 298.257223563, e2 = f * (2 - f);
    const double phi = position.GetLatitude(), h = position.GetAltitude() / 1000.0;
    const double n = a / std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
    // The position in its meridian plane: p towards its longitude, z north.
    const double ps = (n + h) * std::cos(phi), zs = (n * (1 - e2) + h) * std::sin(phi);
    // Cross product of (S - Q) with Q's inward normal, Q at latitude q on the
    // opposite meridian.
    const auto miss = [&](double q) {
        const double nq = a / std::sqrt(1 - e2 * std::sin(q) * std::sin(q));
        const double qp = -nq * std::cos(q), qz = nq * (1 - e2) * std::sin(q);
        return (ps - qp) * -std::sin(q) - (zs - qz) * std::cos(q);
    };
    double lo = -phi - 0.05, hi = -phi + 0.05;
    if (miss(lo) * miss(hi) > 0)
        return false;
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (miss(lo) * miss(mid) <= 0 ? hi : lo) = mid;
    }
    latDeg = (lo + hi) / 2 * 180 / M_PI;
    lonDeg = position.GetLongitudeDeg() + 180;
    return true;
}

} // namespace

// Seen from beneath the satellite half a track step after the view's date,
// the two samples around that instant lie on opposite sides of the nadir,
// which the projection spreads over the circle of radius 2R: joined, they
// would cross the sky through the zenith. The track is broken there
// instead, so nothing lies inside the horizon, while the track is drawn
// where it shows.
TEST_F(RadarObjectsTest, TrackThroughTheNadirIsBroken)
{
    ViewRadar* view = Place(1000, 400);
    view->Time().SetPaused(true, kDate);
    // The samples after the date lie a track step apart (ISS-like: 0.0001
    // days, the least step).
    constexpr double kStep = 0.0001;
    GeodeticPosition between;
    ASSERT_TRUE(Find(5)->GetGeodeticPosition(kDate + kStep / 2, between));
    double lon = 0, lat = 0;
    ASSERT_TRUE(FarFoot(between, lon, lat));
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        view->EditedCenter().SetFixedPosition(lon, lat, 0);
    }
    {
        GeodeticPosition before, after;
        ASSERT_TRUE(Find(5)->GetGeodeticPosition(kDate, before));
        ASSERT_TRUE(Find(5)->GetGeodeticPosition(kDate + kStep, after));
        double elBefore = 0, azBefore = 0, elAfter = 0, azAfter = 0;
        GeodeticPosition site;
        site.SetLongitudeDeg(lon);
        site.SetLatitudeDeg(lat);
        ComputeLookAngles(site, before, elBefore, azBefore, false);
        ComputeLookAngles(site, after, elAfter, azAfter, false);
        ASSERT_LT(elBefore, -85);
        ASSERT_LT(elAfter, -85);
        const double turn = std::fabs(std::remainder(azAfter - azBefore, 360.0));
        ASSERT_GT(turn, 150) << "the samples straddle the nadir";
    }
    view->SetEditedSettings(ObjectsOnly(false));
    const CSharedPtr<SatelliteInstance> style = MarkerStyle(kMarker, TrackableObjectInstance::kTrackUnitMinute);
    TrackableObjectInstance::Attributes attributes = style->GetAttributes();
    attributes.lineForward = 1;
    attributes.lineBackward = 1;
    attributes.numTracksForward = 20;
    attributes.numTracksBackward = 20;
    style->SetAttributes(attributes);
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        ASSERT_TRUE(view->GetSatelliteGroup().AddSatelliteWithStyle(5, Find(5), style.Get()));
    }
    const auto frame = SettleFrames(view);
    const QImage& image = frame->image;
    const int w = image.width(), h = image.height();
    const double r = radar_plot::HorizonRadius(w, h);
    int inside = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            inside += std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0) < r && qGreen(image.pixel(x, y)) > 32;
    EXPECT_EQ(inside, 0) << "no line across the sky";

    // Where the track shows, away from the nadir and the edges, it is drawn.
    int expected = 0, found = 0;
    const GeodeticPosition center = view->CenterPosition();
    for (int minute = -20; minute <= 20; ++minute) {
        GeodeticPosition position;
        ASSERT_TRUE(Find(5)->GetGeodeticPosition(kDate + minute / 1440.0, position));
        double elevation = 0, azimuth = 0;
        ComputeLookAngles(center, position, elevation, azimuth, CurrentViewServices().RefractionCorrection());
        ASSERT_LT(elevation, 0) << "the satellite stays below this horizon";
        const radar_plot::Point p = radar_plot::ProjectAltAz(elevation, azimuth, w, h);
        if (elevation > -80 && p.x > 4 && p.x < w - 4 && p.y > 4 && p.y < h - 4) {
            ++expected;
            found += Tinted(image, Rgb(kMarker), p, 2) > 0;
        }
    }
    EXPECT_GE(expected, 3) << "the scene shows some of the track";
    EXPECT_EQ(found, expected);
}

// A set that SGP4 cannot carry to the view's date: the satellite is removed
// from the view with "Removed invalid satellite: %d." once.
TEST_F(RadarObjectsTest, SatelliteFailingAtTheViewTimeIsRemovedOnce)
{
    // Heavy drag: a day after its epoch the orbit has decayed.
    OrbitMeanElementsMessage elements;
    uint32_t parsed = 0;
    ASSERT_TRUE(ParseTwoLineElements(kLine1, kLine2, elements, parsed));
    elements.bstar = 0.9;
    Satellite* decayed =
        Satellite::CreateFromElements(services_.satellites.GetRegistry(), 99, "DECAYED", elements, false);
    ASSERT_NE(decayed, nullptr);
    ASSERT_TRUE(services_.satellites.SetAt(99, decayed));
    GeodeticPosition probe;
    const bool fails = !decayed->GetGeodeticPosition(kDate, probe) || !std::isfinite(probe.GetAltitude());
    ASSERT_TRUE(fails) << "the elements still propagate; the test needs a failing set";

    const std::shared_ptr<NotificationSink> previous = AttachedNotificationSink();
    const auto captured = std::make_shared<outputtest::CapturedTexts>();
    AttachNotificationSink(captured);
    for (bool nextPass : {false, true}) {
        SCOPED_TRACE(nextPass ? "next pass" : "tracks");
        ViewRadar* view = Place(500, 500);
        view->Time().SetPaused(true, kDate);
        RadarSettings settings;
        settings.options.showNextPassOnly = nextPass;
        view->SetEditedSettings(settings);
        const CSharedPtr<SatelliteInstance> style = MarkerStyle(kMarker, 1);
        {
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            ASSERT_TRUE(view->GetSatelliteGroup().AddSatelliteWithStyle(5, Find(5), style.Get()));
            ASSERT_TRUE(view->GetSatelliteGroup().AddSatelliteWithStyle(99, decayed, style.Get()));
        }
        view->HandOver().Worker().RequestRecalc();
        ASSERT_TRUE(PumpUntil([&] {
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            return !view->GetSatelliteGroup().Lookup(MakeSatelliteId(99));
        }));
        SettleFrames(view);
        SettleFrames(view);
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        EXPECT_TRUE(view->GetSatelliteGroup().Lookup(MakeSatelliteId(5))) << "the good one stays";
    }
    AttachNotificationSink(previous);
    EXPECT_EQ(captured->Count("Removed invalid satellite: 99."), 2u) << "once for each view";
}

// A hidden satellite draws nothing and gives its tooltip area up, in both
// modes; shown again it is back.
TEST_F(RadarObjectsTest, HiddenSatelliteHasNoMarkerNorTooltip)
{
    ViewRadar* view = Place(600, 600);
    view->Time().SetPaused(true, kDate);
    GeodeticPosition sub;
    ASSERT_TRUE(Find(5)->GetGeodeticPosition(kDate, sub));
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        view->EditedCenter().SetFixedPosition(sub.GetLongitudeDeg() + 8, sub.GetLatitudeDeg() - 5, 0);
    }
    CSharedPtr<SatelliteInstance> instance;
    {
        const CSharedPtr<SatelliteInstance> style = MarkerStyle(kMarker, 1);
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        ASSERT_TRUE(view->GetSatelliteGroup().AddSatelliteWithStyle(5, Find(5), style.Get()));
        instance = view->GetSatelliteGroup().Lookup(MakeSatelliteId(5));
    }
    ASSERT_TRUE(instance);
    for (bool nextPass : {false, true}) {
        SCOPED_TRACE(nextPass ? "next pass" : "tracks");
        view->SetEditedSettings(ObjectsOnly(nextPass));
        for (bool display : {false, true}) {
            TrackableObjectInstance::Attributes attributes = instance->GetAttributes();
            attributes.display = display;
            instance->SetAttributes(attributes);
            const auto frame = SettleFrames(view);
            double cx = 0, cy = 0;
            EXPECT_EQ(Centroid(frame->image, Rgb(kMarker), cx, cy), display);
            EXPECT_EQ(frame->tooltips.size(), display ? 1u : 0u);
        }
    }
}

// The kept track of a pass ahead belongs to its centre: a new centre draws
// the new pass's track, not the old one.
TEST_F(RadarNextPassTest, KeptTrackFollowsTheCentre)
{
    Style(1, 0, false);
    auto frame = SettleFrames(view_);
    const radar_plot::Point oldMiddle = At((pass_.aosTime + pass_.losTime) / 2, frame->image);
    ASSERT_GT(Tinted(frame->image, Rgb(kMarker), oldMiddle, 2), 0);
    {
        std::lock_guard lock(view_->HandOver().Worker().GroupLock());
        view_->EditedCenter().SetFixedPosition(-100, 30, 0);
    }
    frame = SettleFrames(view_);
    CachedPassInformation record;
    ASSERT_TRUE(instance_->GetOrFindPass(*Find(5), view_->CenterPosition(), kDate,
                                         CurrentViewServices().RefractionCorrection(), {}, nullptr, record));
    ASSERT_GT(record.pass.aosTime, kDate);
    const radar_plot::Point newMiddle = At((record.pass.aosTime + record.pass.losTime) / 2, frame->image);
    EXPECT_GT(Tinted(frame->image, Rgb(kMarker), newMiddle, 2), 0) << "the new pass's track";
    if (std::hypot(newMiddle.x - oldMiddle.x, newMiddle.y - oldMiddle.y) > 20) {
        EXPECT_EQ(Tinted(frame->image, Rgb(kMarker), oldMiddle, 2), 0) << "nothing of the old one";
    }
}

// A pass in progress drawn frame after frame, the date moving on by one
// sampling step, several, none and back: each frame moves the kept pixels
// by the samples new to the window and draws the picture a view that keeps
// nothing draws at that date. The dates lie on the grid of the samples
// from the pass's AOS (which the frames of the pass ahead sampled and the
// tracks in progress go on with), as a view that starts at the date
// samples them: off that grid the two draw the same track through other
// sample times.
TEST_F(RadarNextPassTest, TracksInProgressFrameAfterFrameAreAFreshViewsTracks)
{
    Style(1, 1, false);
    const double step = std::max(0.0001, (1 - Find(5)->GetEccentricity()) * Find(5)->GetPeriodDays() * 0.0005);
    double date = pass_.aosTime + step * std::round(0.4 * (pass_.losTime - pass_.aosTime) / step);
    const auto fresh = [&](double at) {
        ViewRadar* other = Place(700, 700);
        other->Time().SetPaused(true, at);
        {
            std::lock_guard lock(other->HandOver().Worker().GroupLock());
            other->EditedCenter().SetFixedPosition(8.5, 47.4, 0);
        }
        other->SetEditedSettings(ObjectsOnly(true));
        {
            std::lock_guard lock(other->HandOver().Worker().GroupLock());
            EXPECT_TRUE(other->GetSatelliteGroup().AddSatelliteWithStyle(5, Find(5), instance_.Get()));
        }
        return SettleFrames(other)->image;
    };
    for (int steps : {0, 1, 5, 0, 12, -3, -9}) {
        SCOPED_TRACE(steps);
        date += steps * step;
        view_->Time().SetPaused(false);
        view_->Time().SetPaused(true, date);
        const auto frame = SettleFrames(view_);
        ASSERT_DOUBLE_EQ(frame->julianDate, date);
        const QImage expected = fresh(date);
        int differ = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                differ += frame->image.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differ, 0);
    }
}

// Tracks mode, an orbit forward (solid) and back (dashed) that runs below
// the horizon and off the picture, frame after frame with the date moving
// on by sampling steps (one, several, none, across a good part of the
// orbit) and back: each frame draws the picture a view that keeps nothing
// draws at that date, pixel for pixel; the frames keep a point for each
// pixel on the picture and a few for each run off it, and nothing in the
// instance.
TEST_F(RadarObjectsTest, TracksFrameAfterFrameAreAFreshViewsTracks)
{
    const CSharedPtr<SatelliteInstance> style = MarkerStyle(kMarker, 1);
    TrackableObjectInstance::Attributes attributes = style->GetAttributes();
    attributes.lineForward = 1;
    attributes.lineBackward = 2;
    attributes.numTracksForward = attributes.numTracksBackward = 1;
    style->SetAttributes(attributes);
    const double step = std::max(0.0001, (1 - Find(5)->GetEccentricity()) * Find(5)->GetPeriodDays() * 0.0005);
    const auto placed = [&](double at) {
        ViewRadar* view = Place(500, 400);
        view->Time().SetPaused(true, at);
        {
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            view->EditedCenter().SetFixedPosition(8.5, 47.4, 0);
        }
        view->SetEditedSettings(ObjectsOnly(false));
        {
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            EXPECT_TRUE(view->GetSatelliteGroup().AddSatelliteWithStyle(5, Find(5), style.Get()));
        }
        return view;
    };
    double date = kDate;
    ViewRadar* view = placed(date);
    for (int steps : {0, 1, 5, 0, 12, 400, 3, -3, -9, -250}) {
        SCOPED_TRACE(steps);
        date += steps * step;
        view->Time().SetPaused(false);
        view->Time().SetPaused(true, date);
        const auto frame = SettleFrames(view);
        ASSERT_DOUBLE_EQ(frame->julianDate, date);
        ViewRadar* fresh = placed(date);
        const QImage expected = SettleFrames(fresh)->image;
        fresh->parentWidget()->close();
        Drain();
        int differ = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                differ += frame->image.pixel(x, y) != expected.pixel(x, y);
        EXPECT_EQ(differ, 0);
        const ViewRadar::KeptTracks kept = view->KeptTrackTotals();
        EXPECT_EQ(kept.tracks, 2u);
        EXPECT_GT(kept.samples, 1200u) << "two orbits";
        EXPECT_LT(kept.points, kept.samples / 3) << "a point a pixel on the picture, a few off it";
        const CSharedPtr<SatelliteInstance> instance = view->GetSatelliteGroup().Lookup(MakeSatelliteId(5));
        ASSERT_TRUE(instance);
        EXPECT_EQ(instance->GetTrack(true).GetCount() + instance->GetTrack(false).GetCount(), 0u);
    }
}

// A window frame keeps no samples in the instance: of a pass ahead it keeps
// the pixels, of a pass in progress the pixels of its two tracks (each
// standing for its samples), and the tracks of a pass that ended go with
// it, not hours later when the next one begins.
TEST_F(RadarNextPassTest, WindowFramesKeepTheTracksPixelsNotTheirSamples)
{
    Style(1, 1, false);
    const auto at = [&](double date) {
        view_->Time().SetPaused(false);
        view_->Time().SetPaused(true, date);
        const auto frame = SettleFrames(view_);
        EXPECT_DOUBLE_EQ(frame->julianDate, date);
        EXPECT_EQ(instance_->GetTrack(true).GetCount(), 0u);
        EXPECT_EQ(instance_->GetTrack(false).GetCount(), 0u);
        return view_->KeptTrackTotals();
    };
    ViewRadar::KeptTracks kept = at(kDate);
    EXPECT_EQ(kept.tracks, 0u) << "the pass ahead";
    EXPECT_GT(kept.aheadPixels, 1u) << "the pass ahead";
    kept = at((pass_.aosTime + pass_.losTime) / 2);
    EXPECT_EQ(kept.tracks, 2u) << "in progress";
    EXPECT_GT(kept.samples, 20u) << "in progress";
    EXPECT_GT(kept.points, 2u) << "in progress";
    EXPECT_LE(kept.points, kept.samples) << "in progress";
    EXPECT_EQ(kept.aheadPixels, 0u) << "in progress";
    kept = at(pass_.losTime + 2.0 / 1440);
    EXPECT_EQ(kept.tracks, 0u) << "after the pass";
}
