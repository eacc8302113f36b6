// The radar's objects layer in a real child frame, read as the published
// image: the ISS-like marker against python3-sgp4's look angles, the next
// pass ahead and in progress, a track broken near the nadir, and a satellite
// that cannot be propagated.

#include "map_layer_test_support.h"
#include "radar_view_support.h"
#include "view_base_support.h"

#include "TestPaths.h"
#include "model/astro/Geometry.h"
#include "model/instances/SatelliteInstance.h"
#include "views/graphics/radar/RadarGeometry.h"
#include "views/graphics/radar/ViewRadar.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace viewtest;

namespace {

class RadarObjectsTest : public RadarViewFixture {};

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
        std::lock_guard lock(view->InstanceGroupLock());
        view->EditedCenter().SetFixedPosition(lon, lat, 0);
    }
    RadarSettings settings;
    settings.options.showNextPassOnly = false;
    settings.options.showAltAzGrid = false;
    settings.colors.horizonMask = 0x000000;
    view->SetEditedSettings(settings);
    const CSharedPtr<SatelliteInstance> style = MarkerStyle(kMarker, 1);
    {
        std::lock_guard lock(view->InstanceGroupLock());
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
int Tinted(const QImage& image, QRgb colour, const radar_plot::Point& around, int half)
{
    const auto near = [](int got, int want) { return want >= 128 ? got >= 96 : got <= 48; };
    int n = 0;
    for (int y = int(around.y) - half; y <= int(around.y) + half; ++y)
        for (int x = int(around.x) - half; x <= int(around.x) + half; ++x) {
            if (!image.rect().contains(x, y))
                continue;
            const QRgb p = image.pixel(x, y);
            n += near(qRed(p), qRed(colour)) && near(qGreen(p), qGreen(colour)) && near(qBlue(p), qBlue(colour));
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
            std::lock_guard lock(view_->InstanceGroupLock());
            view_->EditedCenter().SetFixedPosition(8.5, 47.4, 0);
        }
        RadarSettings settings;
        settings.options.showNextPassOnly = true;
        settings.options.showAltAzGrid = false;
        settings.colors.horizonMask = 0x000000;
        view_->SetEditedSettings(settings);
        const CSharedPtr<SatelliteInstance> style = MarkerStyle(kMarker, 1);
        {
            std::lock_guard lock(view_->InstanceGroupLock());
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
        if (!c.flown)
            EXPECT_EQ(Tinted(image, Rgb(kMarker), Horizon(pass_.aosAzimuth, image), 3), 0) << "no AOS marker";
        const radar_plot::Point ahead = At(date + 0.3 * (pass_.losTime - pass_.aosTime), image);
        const radar_plot::Point behind = At(date - 0.3 * (pass_.losTime - pass_.aosTime), image);
        EXPECT_EQ(Tinted(image, Rgb(kMarker), ahead, 2) > 0, c.toCome);
        EXPECT_EQ(Tinted(image, Rgb(kMarker), behind, 2) > 0, c.flown);
    }
}
