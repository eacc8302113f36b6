// The radar sky plot in a real child frame, its frames read as the published
// images: the status text at the centre and beyond 2R, the shading outside
// the horizon circle, the alt/az grid, the arrows, and the document keys.

#include "map_layer_test_support.h"
#include "radar_view_support.h"
#include "view_base_support.h"

#include "model/astro/Geometry.h"
#include "model/astro/TimeHelpers.h"
#include "model/instances/SatelliteInstance.h"
#include "model/observers/HorizonMask.h"
#include "model/observers/HorizonMaskCollection.h"
#include "model/observers/Observer.h"
#include "ui/AppMessages.h"
#include "ui/PrivateMessages.h"
#include "views/framework/ViewServices.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/radar/RadarGeometry.h"
#include "views/graphics/radar/ViewRadar.h"

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace viewtest;

namespace {

class RadarViewTest : public RadarViewFixture {};

// A day after the ISS-like set's epoch.
constexpr double kDate = 2454731.0;

} // namespace

// The centre reads elevation 90 and azimuth 0; a corner of a wide window,
// beyond 2R, changes nothing.
TEST_F(RadarViewTest, StatusAtTheCentreAndNothingBeyondTwiceTheRadius)
{
    ViewRadar* view = Place(900, 300);
    const int w = view->width(), h = view->height();
    graphics_.texts.clear();
    QTest::mouseMove(view, QPoint(w / 2, h / 2));
    Drain();
    ASSERT_FALSE(graphics_.texts.empty());
    double elevation = 0, azimuth = 0;
    radar_plot::UnprojectPoint(w / 2, h / 2, w, h, elevation, azimuth);
    EXPECT_EQ(graphics_.texts.back(), QString::asprintf("Alt: %3.2f Az: %3.2f", elevation, azimuth));
    if (w % 2 == 0 && h % 2 == 0) {
        EXPECT_EQ(graphics_.texts.back(), QStringLiteral("Alt: 90.00 Az: 0.00"));
    }
    const size_t seen = graphics_.texts.size();
    QTest::mouseMove(view, QPoint(1, 1));
    Drain();
    EXPECT_EQ(graphics_.texts.size(), seen);
    EXPECT_TRUE(view->StatusTextAt(QPoint(1, 1)).isEmpty());
}

// Without a centre observer's mask everything outside the horizon circle is
// shaded; the alt/az grid crosses the middle; the background lies between.
TEST_F(RadarViewTest, ShadingOutsideTheHorizonAndTheGrid)
{
    ViewRadar* view = Place(700, 600);
    RadarSettings settings;
    settings.colors.horizonMask = 0x0000FF;
    settings.colors.altAzGrid = 0x00FF00;
    settings.colors.background = 0x000000;
    view->SetEditedSettings(settings);
    const auto frame = SettleFrames(view);
    const QImage& image = frame->image;
    const int w = image.width(), h = image.height();
    const double r = radar_plot::HorizonRadius(w, h);
    EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, Rgb(0x0000FF) & 0xFFFFFF);
    EXPECT_EQ(image.pixel(w - 3, h - 3) & 0xFFFFFF, Rgb(0x0000FF) & 0xFFFFFF);
    // Inside the horizon, off the grid lines: the background.
    const QPoint inside(int(w / 2 + r * 0.2), int(h / 2 - r * 0.55));
    EXPECT_EQ(image.pixel(inside) & 0xFFFFFF, 0u);
    // The north-south line runs through the middle.
    int grid = 0;
    for (int y = int(h / 2 - r / 2); y < int(h / 2 + r / 2); ++y)
        for (int dx = -1; dx <= 1; ++dx)
            grid += qGreen(image.pixel(w / 2 + dx, y)) > 128;
    EXPECT_GT(grid, int(r / 2));
}

TEST_F(RadarViewTest, ArrowsMoveTheCentreADegree)
{
    ViewRadar* view = Place(500, 400);
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        view->EditedCenter().SetFixedPosition(5, 50, 0);
    }
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Down);
    std::lock_guard lock(view->HandOver().Worker().GroupLock());
    EXPECT_NEAR(view->EditedCenter().GetFixedPosition().GetLongitudeDeg(), 6, 1e-9);
    EXPECT_NEAR(view->EditedCenter().GetFixedPosition().GetLatitudeDeg(), 51, 1e-9);
}

// An observer centre turns into a fixed position a degree from the
// observer's place.
TEST_F(RadarViewTest, ArrowsTurnAnObserverCentreIntoAPosition)
{
    AddSite(services_.observers, 8.5, 47.4);
    ViewRadar* view = Place(500, 400);
    CenterOnSite(view);
    SettleFrames(view);
    QTest::keyClick(view, Qt::Key_Right);
    QTest::keyClick(view, Qt::Key_Up);
    std::lock_guard lock(view->HandOver().Worker().GroupLock());
    EXPECT_EQ(view->EditedCenter().GetType(), ViewCenter::kFixedPosition);
    EXPECT_NEAR(view->EditedCenter().GetFixedPosition().GetLongitudeDeg(), 7.5, 1e-9);
    EXPECT_NEAR(view->EditedCenter().GetFixedPosition().GetLatitudeDeg(), 46.4, 1e-9);
}

// The title names the centre the plot computes for, as the tracking view's
// does: the position of a new plot (the default centre) and an observer.
TEST_F(RadarViewTest, TitleNamesTheCentre)
{
    AddSite(services_.observers, 8.5, 47.4);
    ViewRadar* view = Place(500, 400);
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        view->EditedCenter().SetFixedPosition(0, 0, 0);
    }
    SettleFrames(view);
    std::string position;
    {
        ViewCenter center;
        center.SetFixedPosition(0, 0, 0);
        center.GetDescription(position, true, view->CenterSources());
    }
    ASSERT_FALSE(position.empty());
    const QString positionTail = QStringLiteral(" - ") + QString::fromStdString(position);
    EXPECT_TRUE(view->Time().BuildTitleText().endsWith(positionTail)) << view->Time().BuildTitleText().toStdString();

    CenterOnSite(view);
    SettleFrames(view);
    EXPECT_TRUE(view->Time().BuildTitleText().endsWith(QStringLiteral(" - Site")))
        << view->Time().BuildTitleText().toStdString();
}

// The document keeps the settings; unreadable values open with the defaults.
TEST_F(RadarViewTest, DocumentRoundTripAndUnreadableValues)
{
    RadarSettings settings;
    settings.options.showStars = true;
    settings.limitingMagnitude = 4;
    settings.colors.stars = 0xC0FFEE;
    pugi::xml_document document;
    {
        ViewRadar view;
        view.SetEditedSettings(settings);
        view.SaveToXml(document);
    }
    pugi::xml_node element = document.child("ViewRadar");
    ASSERT_TRUE(element);
    {
        ViewRadar read(&element);
        EXPECT_EQ(read.EditedSettings(), settings);
        EXPECT_EQ(read.GetTitlePrefix(), QStringLiteral("Radar"));
        EXPECT_EQ(read.HelpTopic(), QStringLiteral("ViewsRadar.htm"));
        EXPECT_EQ(read.CenterKinds(), 14);
    }
    pugi::xml_node properties = element.child("Properties");
    properties.attribute("COLOR_STARS").set_value("bright");
    properties.attribute("LIMITING_MAGNITUDE").set_value("many");
    ViewRadar reread(&element);
    EXPECT_EQ(reread.EditedSettings().colors.stars, RadarColors().stars);
    EXPECT_EQ(reread.EditedSettings().limitingMagnitude, 6);
}

// Tracks mode: the marker's centroid on the projected look angles from the
// centre; next-pass mode with UNITTRACKS 0 draws nothing and registers no
// tooltip area.
TEST_F(RadarViewTest, ObjectMarkerAndNextPassWithoutTrackUnits)
{
    ViewRadar* view = Place(700, 600);
    view->Time().SetPaused(true, kDate);
    GeodeticPosition sub;
    ASSERT_TRUE(Find(5)->GetGeodeticPosition(kDate, sub));
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        view->EditedCenter().SetFixedPosition(sub.GetLongitudeDeg() + 8, sub.GetLatitudeDeg() - 5, 0);
    }
    RadarSettings settings;
    settings.options.showNextPassOnly = false;
    settings.options.showAltAzGrid = false;
    settings.colors.horizonMask = 0x000000;
    view->SetEditedSettings(settings);
    constexpr uint32_t kMarker = 0x10F0E0;
    const CSharedPtr<SatelliteInstance> style = MarkerStyle(kMarker, 1);
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        ASSERT_TRUE(view->GetSatelliteGroup().AddSatelliteWithStyle(5, Find(5), style.Get()));
    }
    auto frame = SettleFrames(view);
    ASSERT_DOUBLE_EQ(frame->julianDate, kDate);
    const GeodeticPosition center = view->CenterPosition();
    double elevation = 0, azimuth = 0;
    ComputeLookAngles(center, sub, elevation, azimuth, false);
    ASSERT_GT(elevation, 0);
    const radar_plot::Point want =
        radar_plot::ProjectAltAz(elevation, azimuth, frame->image.width(), frame->image.height());
    double cx = 0, cy = 0;
    ASSERT_TRUE(Centroid(frame->image, Rgb(kMarker), cx, cy));
    EXPECT_NEAR(cx, want.x, 1.0);
    EXPECT_NEAR(cy, want.y, 1.0);
    EXPECT_EQ(frame->tooltips.size(), 1u);

    settings.options.showNextPassOnly = true;
    view->SetEditedSettings(settings);
    TrackableObjectInstance::Attributes attributes = style->GetAttributes();
    CSharedPtr<SatelliteInstance> instance;
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        instance = view->GetSatelliteGroup().Lookup(MakeSatelliteId(5));
    }
    ASSERT_TRUE(instance);
    attributes.unitTracks = 0;
    instance->SetAttributes(attributes);
    frame = SettleFrames(view);
    EXPECT_TRUE(frame->tooltips.empty());
    EXPECT_FALSE(Centroid(frame->image, Rgb(kMarker), cx, cy));
}

// Next-pass mode: the tooltip ends with the contact time LOS - AOS and the
// time to AOS, both through FormatDuration, from the pass the frame cached.
TEST_F(RadarViewTest, NextPassTooltipEndsWithContactAndWaitingTimes)
{
    ViewRadar* view = Place(600, 600);
    view->Time().SetPaused(true, kDate);
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        view->EditedCenter().SetFixedPosition(8.5, 47.4, 0);
    }
    RadarSettings settings;
    settings.options.showNextPassOnly = true;
    view->SetEditedSettings(settings);
    const CSharedPtr<SatelliteInstance> style = MarkerStyle(0x10F0E0, 1);
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        ASSERT_TRUE(view->GetSatelliteGroup().AddSatelliteWithStyle(5, Find(5), style.Get()));
    }
    SettleFrames(view);
    CSharedPtr<SatelliteInstance> instance;
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        instance = view->GetSatelliteGroup().Lookup(MakeSatelliteId(5));
    }
    ASSERT_TRUE(instance);
    CachedPassInformation record;
    ASSERT_TRUE(instance->GetOrFindPass(*Find(5), view->CenterPosition(), kDate,
                                        CurrentViewServices().RefractionCorrection(), {}, nullptr, record));
    const double aos = record.pass.aosTime, los = record.pass.losTime;
    std::string contact, waiting;
    FormatDuration(los - aos, contact);
    FormatDuration(aos > kDate ? aos - kDate : los - kDate, waiting);
    const QString text = view->FormatObjectTooltip(MakeSatelliteId(5));
    EXPECT_TRUE(text.startsWith(QStringLiteral("SAT 5\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\nElevation: "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QString::fromStdString("\nContact time (h:m:s): " + contact + "\nDuration (h:m:s): " +
                                                     waiting)))
        << text.toStdString();
    EXPECT_TRUE(view->FormatObjectTooltip(MakeSatelliteId(6)).isEmpty());
}

// A mask of (90, 10) and (270, 20) on the centre observer: the shading
// follows the interpolated elevation (pixels just below it shaded, just
// above not, at azimuths 120 and 300); an edit of the mask followed by the
// mask notification redraws with the new line.
TEST_F(RadarViewTest, MaskCurveAndItsNotification)
{
    ObserverRegistry& registry = services_.observers;
    CSharedPtr<HorizonMask> mask(new HorizonMask(&registry, {{90, 10}, {270, 20}}));
    registry.Masks().AddOrReplace("Hill", mask.Get());
    AddSite(registry, 8.5, 47.4, "Hill");

    ViewRadar* view = Place(700, 700);
    RadarSettings settings;
    settings.options.showAltAzGrid = false;
    settings.colors.horizonMask = 0x0000FF;
    view->SetEditedSettings(settings);
    CenterOnSite(view);
    auto frame = SettleFrames(view);
    const auto shaded = [&](double elevation, double azimuth) {
        const radar_plot::Point p =
            radar_plot::ProjectAltAz(elevation, azimuth, frame->image.width(), frame->image.height());
        return (frame->image.pixel(int(std::lround(p.x)), int(std::lround(p.y))) & 0xFFFFFF) ==
               (Rgb(0x0000FF) & 0xFFFFFF);
    };
    const double at120 = 10 + 10.0 * 30 / 180, at300 = 20 - 10.0 * 30 / 180;
    EXPECT_TRUE(shaded(at120 - 2, 120));
    EXPECT_FALSE(shaded(at120 + 2, 120));
    EXPECT_TRUE(shaded(at300 - 2, 300));
    EXPECT_FALSE(shaded(at300 + 2, 300));

    mask->SetEntries({{90, 40}, {270, 40}});
    const auto old = view->CurrentFrame();
    PostPrivateMessage(view, UWM_HORIZON_MASK_CHANGED, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return view->CurrentFrame() != old; }));
    frame = view->CurrentFrame();
    EXPECT_TRUE(shaded(at120 + 2, 120));
    EXPECT_TRUE(shaded(30, 300));
    EXPECT_FALSE(shaded(45, 300));
}
