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
