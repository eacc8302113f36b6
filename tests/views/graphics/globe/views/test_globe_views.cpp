// The OpenGL globe in real child frames, its frames read back as images on
// Mesa's software renderer: the camera and the markers, the read-out under
// the pointer, day and night, zooming and panning with wheel, keys and
// drags, and bad settings from documents.

#include "ephemeris_sun.h"
#include "view_base_support.h"

#include "TestPaths.h"

#include "model/astro/GeodeticPosition.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/bodies/SPICEBodyKernels.h"
#include "model/bodies/Sun.h"
#include "model/core/Paths.h"
#include "model/core/Numbers.h"
#include "model/instances/SatelliteInstance.h"
#include "model/objects/Satellite.h"
#include "model/core/Xml.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/globe/GlobeMath.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/graphics/globe/ViewSphericalOpenGL.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <optional>
#include <cstdlib>

using namespace viewtest;

namespace {

class StatusText final : public GraphicServices {
public:
    void SetStatusText(const QString& text) override { last = text; }
    QImage EarthDayImage() override { return day; }
    QImage EarthNightImage() override { return day; }
    QString last;
    QImage day;  // none unless a test sets one
};

class TestGlobe final : public ViewSphericalOpenGL {
public:
    using ViewSphericalOpenGL::ViewSphericalOpenGL;
    // The worker calls this class's Compute: it ends before this part goes.
    ~TestGlobe() override { HandOver().Worker().Stop(); }
    using ViewSphericalBase::OnHover;
    using ViewSphericalBase::ChangeViewAngle;
    void SendKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        keyPressEvent(&event);
    }
    void SendWheel(int delta)
    {
        QWheelEvent event(QPointF(10, 10), mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        wheelEvent(&event);
    }
    void SendMove(QPoint point, Qt::MouseButtons buttons)
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(point), mapToGlobal(QPointF(point)), Qt::NoButton, buttons,
                          Qt::NoModifier);
        mouseMoveEvent(&event);
    }
    void SetCenter(double lonDeg, double latDeg, int altitudeKm)
    {
        {
            std::lock_guard lock(HandOver().Worker().GroupLock());
            EditedCenter().SetFixedPosition(lonDeg, latDeg, 0);
            EditedCenter().SetAltitudeSource(false, altitudeKm);
            EditedCenter().SetAltitudeInUse(true);
        }
        HandOver().Worker().RequestRecalc();
    }
    bool AddSatellite(uint32_t number, Satellite* satellite, SatelliteInstance* style)
    {
        bool added = false;
        {
            std::lock_guard lock(HandOver().Worker().GroupLock());
            added = GetSatelliteGroup().AddSatelliteWithStyle(number, satellite, style);
        }
        HandOver().Worker().RequestRecalc();
        return added;
    }
    void CenterOnObject(ObjectId id)
    {
        {
            std::lock_guard lock(HandOver().Worker().GroupLock());
            EditedCenter().SetObject(id);
            EditedCenter().SetAltitudeSource(false, 10000);
            EditedCenter().SetAltitudeInUse(true);
        }
        HandOver().Worker().RequestRecalc();
    }
    // While held, the worker waits inside its frame.
    std::atomic<bool> hold{false}, holding{false};
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override
    {
        while (hold.load() && !HandOver().Worker().StopRequested()) {
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        holding = false;
        return ViewSphericalOpenGL::Compute(snapshot);
    }
    // The land mask of the fills (none unless a test sets one).
    QImage mask;
    QImage LandMaskImage() const override { return mask; }
    // The Sun where the test puts it (none when not set), or the
    // ephemeris's as the program has it.
    std::optional<std::pair<double, double>> sun;
    bool ephemerisSun = false;
    bool SubSolarPoint(double julianDate, double& lonDeg, double& latDeg) const override
    {
        if (ephemerisSun)
            return ViewSphericalOpenGL::SubSolarPoint(julianDate, lonDeg, latDeg);
        if (!sun)
            return false;
        lonDeg = sun->first, latDeg = sun->second;
        return true;
    }
    GeodeticPosition EditedCenterFixed()
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        return EditedCenter().GetFixedPosition();
    }
    int EditedCenterType()
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        return EditedCenter().GetType();
    }
};

class GlobeViewTest : public ViewFixture {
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
    TestGlobe* Place(TestGlobe* view, int width = 800, int height = 600)
    {
        workspace_->CreateViewFrame(view, false, QStringLiteral("Globe"));
        view->parentWidget()->resize(width + 40, height + 60);
        Drain();
        EXPECT_TRUE(PumpUntil([&] {
            auto f = view->CurrentFrame();
            return f && !f->image.isNull() && f->image.size() == view->size();
        }));
        return view;
    }
    static std::shared_ptr<const GlobeFrame> Settle(TestGlobe* view) { return SettleFrames(view); }
    // The plain globe of the camera tests: no images, no day and night, no grid.
    static void Plain(TestGlobe* view, uint32_t day)
    {
        GlobeSettings s = view->EditedGlobeSettings();
        s.showImage = false;
        s.dayNight = false;
        s.lonLat = false;
        s.terminator = false;
        s.colorDay = day;
        s.colorBackground = 0x000000;
        view->SetEditedGlobeSettings(s);
    }
    // Only the day (white) and the night (grey) are drawn.
    static void DayAndNightOnly(TestGlobe* view)
    {
        GlobeSettings s = view->EditedGlobeSettings();
        s.showImage = false;
        s.dayNight = true;
        s.lonLat = false;
        s.terminator = false;
        s.colorDay = 0xFFFFFF;
        s.colorNight = 0x808080;
        view->SetEditedGlobeSettings(s);
    }

    StatusText graphics_;
};

bool Centroid(const QImage& image, QRgb color, double& cx, double& cy)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF))
                sx += x, sy += y, ++n;
    if (n == 0)
        return false;
    cx = sx / n, cy = sy / n;
    return true;
}

} // namespace

TEST_F(GlobeViewTest, TheCentrePixelHasTheDayColourAndSymbolsSitWhereTheCameraPutsThem)
{
    TestGlobe* view = Place(new TestGlobe());
    view->ChangeViewAngle(33); // a new globe fits its angle to the window
    view->SetCenter(0, 0, 10000);
    Plain(view, 0x3060C0);  // 0x00BBGGRR
    QString reply;
    ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("ADD|SYMBOL|S||1|10|00FF00||10|20|1000|0"), reply))
        << reply.toStdString();
    ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("ADD|SYMBOL|H||1|10|FF00FF||180|0|500|0"), reply));
    const auto frame = Settle(view);
    ASSERT_TRUE(frame->matrices.valid);
    const QImage& image = frame->image;
    if (const char* dump = std::getenv("GLOBE_TEST_DUMP"))
        image.save(QString::fromLocal8Bit(dump));
    EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2) & 0xFFFFFF, 0xC06030u);
    // The corners are space.
    EXPECT_EQ(image.pixel(1, 1) & 0xFFFFFF, 0u);

    // The camera written out: 10000 km above (0, 0), 33 degrees, north up.
    globe::Matrix projection = globe::Multiply(
        globe::Perspective(33, double(image.width()) / image.height(), 125, 200 * globe::kRadiusKm),
        globe::LookAt({0, 0, globe::kRadiusKm + 10000}, {0, 0, 0}, {0, 1, 0}));
    globe::Vec3 w;
    ASSERT_TRUE(globe::Project(globe::GlobeVertexDeg(10, 20, 1000), globe::Identity(), projection,
                               {0, 0, image.width(), image.height()}, w));
    double cx = 0, cy = 0;
    ASSERT_TRUE(Centroid(image, qRgb(0, 255, 0), cx, cy));
    EXPECT_NEAR(cx, w.x, 1.0);
    EXPECT_NEAR(cy, image.height() - w.y, 1.0);
    // Behind the Earth: nothing.
    EXPECT_FALSE(Centroid(image, qRgb(255, 0, 255), cx, cy));
}

TEST_F(GlobeViewTest, TheReadOutWaitsForAPictureAndFindsTheCentre)
{
    auto* early = new TestGlobe();
    // Before any frame the matrices are zeros: no unprojection, "- -".
    EXPECT_EQ(early->SurfaceText(QPoint(5, 5)), QStringLiteral("- -"));
    TestGlobe* view = Place(early);
    view->SetCenter(30, 20, 36000);
    const auto frame = Settle(view);
    const QPoint middle(frame->image.width() / 2, frame->image.height() / 2);
    // 36000 km away the disc is smaller than the window: a corner is space.
    EXPECT_EQ(view->SurfaceText(QPoint(2, 2)), QStringLiteral("- -"));
    const QString center = view->SurfaceText(middle);
    EXPECT_NE(center, QStringLiteral("- -"));
    EXPECT_TRUE(center.contains(QStringLiteral("30")) && center.contains(QStringLiteral("20")))
        << center.toStdString();
    view->OnHover(middle);
    EXPECT_EQ(graphics_.last, center);
}

TEST_F(GlobeViewTest, WheelAndShiftArrowsZoomWithinTheirLimits)
{
    TestGlobe* view = Place(new TestGlobe());
    struct Step {
        int startAngle;
        int wheel;          // 0: no wheel
        int key;            // 0: no key
        int expected;
    };
    const Step steps[] = {
        {33, 240, 0, 31}, {100, -120, 0, 100}, {33, 60, 0, 33},
        {1, 0, Qt::Key_Up, 1}, {100, 0, Qt::Key_Down, 100}, {50, 0, Qt::Key_Up, 49}, {50, 0, Qt::Key_Down, 51},
    };
    for (const Step& s : steps) {
        GlobeSettings settings = view->EditedGlobeSettings();
        settings.viewAngle = s.startAngle;
        view->SetEditedGlobeSettings(settings);
        Settle(view);
        PumpUntil([] { return false; }, 50);
        view->HandOver().Worker().RecalcEvent().ResetEvent();
        const int frames = view->FramesDrawn();
        if (s.wheel)
            view->SendWheel(s.wheel);
        else
            view->SendKey(s.key, Qt::ShiftModifier);
        EXPECT_EQ(view->EditedGlobeSettings().viewAngle, s.expected) << s.startAngle << " " << s.wheel;
        // A change asks for a frame; no change asks for none.
        if (s.expected != s.startAngle) {
            EXPECT_TRUE(PumpUntil([&] { return view->FramesDrawn() > frames; })) << s.startAngle;
        } else {
            EXPECT_FALSE(view->HandOver().Worker().RecalcEvent().IsSet()) << s.startAngle << " " << s.wheel;
            PumpUntil([] { return false; }, 50);
            EXPECT_EQ(view->FramesDrawn(), frames) << s.startAngle << " " << s.wheel;
        }
    }
}

TEST_F(GlobeViewTest, DraggingPansTheCentre)
{
    TestGlobe* view = Place(new TestGlobe());
    view->SetCenter(0, 0, 10000);
    Settle(view);
    view->SendMove(QPoint(100, 100), Qt::LeftButton);
    view->SendMove(QPoint(110, 100), Qt::LeftButton);
    EXPECT_NEAR(view->EditedCenterFixed().GetLongitudeDeg(), -5.0, 1e-9);
    view->SendMove(QPoint(110, 110), Qt::LeftButton);
    EXPECT_NEAR(view->EditedCenterFixed().GetLatitudeDeg(), 5.0, 1e-9);
    EXPECT_EQ(view->EditedCenterType(), 4);
    // Arrows: Left adds a degree of longitude, Up takes one of latitude.
    view->SendKey(Qt::Key_Left);
    view->SendKey(Qt::Key_Up);
    EXPECT_NEAR(view->EditedCenterFixed().GetLongitudeDeg(), -4.0, 1e-9);
    EXPECT_NEAR(view->EditedCenterFixed().GetLatitudeDeg(), 4.0, 1e-9);
}

TEST_F(GlobeViewTest, BadDocumentValuesOpenAndDraw)
{
    pugi::xml_document doc;
    pugi::xml_node element = doc.append_child("ViewSpherical");
    pugi::xml_node properties = element.append_child("Properties");
    properties.append_attribute("VIEW_ANGLE") = "not a number";
    properties.append_attribute("COLOR_DAY") = "99999999999999999999";
    properties.append_attribute("SHOW_IMAGE") = "garbage";
    properties.append_attribute("FILL_LAND") = "1";
    TestGlobe* view = Place(new TestGlobe(&element));
    const auto frame = Settle(view);
    EXPECT_FALSE(frame->image.isNull());
    EXPECT_TRUE(frame->matrices.valid);

    // Without VIEW_ANGLE the angle stays 33.
    pugi::xml_document plain;
    pugi::xml_node bare = plain.append_child("ViewSpherical");
    bare.append_child("Properties").append_attribute("SHOW_IMAGE") = "0";
    auto* second = new TestGlobe(&bare);
    EXPECT_EQ(second->EditedGlobeSettings().viewAngle, 33);
    EXPECT_FALSE(second->EditedGlobeSettings().showImage);
    delete second;
}

TEST_F(GlobeViewTest, AResizeRebuildsTheLabelFontAtTheNewWidth)
{
    TestGlobe* view = Place(new TestGlobe(), 400, 300);
    Settle(view);
    const int builds = view->FontBuilds();
    const int small = view->LabelFontPointSize();
    view->parentWidget()->resize(1640, 1000);
    EXPECT_TRUE(PumpUntil([&] {
        auto f = view->CurrentFrame();
        return f && f->image.size() == view->size();
    }));
    Settle(view);
    EXPECT_GT(view->FontBuilds(), builds);
    EXPECT_GT(view->LabelFontPointSize(), small);
}

TEST_F(GlobeViewTest, TextsSitAtTheirFractionsAndNamesDrawInFull)
{
    TestGlobe* view = Place(new TestGlobe());
    view->SetCenter(0, 0, 10000);
    Plain(view, 0x3060C0);
    QString reply;
    // Centred both ways at x 0.5, y 0.1: 10 % of the height below the top.
    ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("ADD|TEXT|T|MMMMMM|0000FF||0.5|0.1|CENTER|CENTER"), reply))
        << reply.toStdString();
    auto frame = Settle(view);
    double cx = 0, cy = 0;
    ASSERT_TRUE(Centroid(frame->image, qRgb(0, 0, 255), cx, cy));
    // The ink lies between the baseline and the capitals' height, a few
    // pixels above the middle of the block.
    EXPECT_NEAR(cx, frame->image.width() / 2.0, 4.0);
    EXPECT_NEAR(cy, frame->image.height() * 0.1, 7.0);

    // A name of letters outside ASCII still draws.
    ASSERT_TRUE(view->ExecuteCommand(QStringLiteral("DEL|TEXT|T"), reply));
    ASSERT_TRUE(view->ExecuteCommand(
        QString::fromUtf8("ADD|TEXT|U|\xCE\xA9\xCE\xA9\xCE\xA9|0000FF||0.5|0.5|CENTER|CENTER"), reply));
    frame = Settle(view);
    ASSERT_TRUE(Centroid(frame->image, qRgb(0, 0, 255), cx, cy));
    EXPECT_NEAR(cx, frame->image.width() / 2.0, 4.0);
    EXPECT_NEAR(cy, frame->image.height() / 2.0, 7.0);
}

TEST_F(GlobeViewTest, DayAndNightSplitAtTheTerminator)
{
    auto* view = new TestGlobe();
    view->sun = std::pair{0.0, 0.0};  // the terminator is the meridians 90 E and 90 W
    Place(view);
    view->SetCenter(90, 0, 10000);
    DayAndNightOnly(view);
    auto frame = Settle(view);
    const QImage& image = frame->image;
    const auto pixel = [&](double lon, double lat) {
        globe::Vec3 w;
        EXPECT_TRUE(globe::ProjectGeodetic(frame->matrices, lon, lat, 0, w));
        return image.pixel(RoundToInt(w.x), image.height() - 1 - RoundToInt(w.y)) & 0xFFFFFF;
    };
    for (double lat : {-20.0, -10.0, 0.0, 10.0, 20.0}) {
        EXPECT_EQ(pixel(88, lat), 0xFFFFFFu) << lat;
        EXPECT_EQ(pixel(92, lat), 0x808080u) << lat;
    }

    // The terminator line is drawn with day and night off.
    GlobeSettings s = view->EditedGlobeSettings();
    s.dayNight = false;
    s.terminator = true;
    s.colorTerminator = 0x0000FF;  // red
    view->SetEditedGlobeSettings(s);
    frame = Settle(view);
    if (const char* dump = std::getenv("GLOBE_TEST_DUMP"))
        frame->image.save(QString::fromLocal8Bit(dump));
    // Along the meridian 90 E (the line's chords and the globe's facets meet
    // unevenly, so not every pixel of it shows).
    int red = 0;
    for (double lat : {-20.0, -10.0, -5.0, 5.0, 10.0, 20.0}) {
        globe::Vec3 w;
        ASSERT_TRUE(globe::ProjectGeodetic(frame->matrices, 90, lat, 0.1, w));
        bool here = false;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QColor c = frame->image.pixelColor(RoundToInt(w.x) + dx,
                                                         frame->image.height() - 1 - RoundToInt(w.y) + dy);
                here = here || c.red() > c.blue() + 30;  // red at the terminator's alpha over white
            }
        red += here ? 1 : 0;
    }
    EXPECT_GE(red, 4);
}

TEST_F(GlobeViewTest, ThePageClampsTheAngleAndFollowsItsBoxes)
{
    TestGlobe* view = Place(new TestGlobe());
    view->ChangeViewAngle(33); // a new globe fits its angle to the window
    ViewPropertyPage* page = view->GetOwnPage();
    ASSERT_NE(page, nullptr);
    page->Initialize();
    auto* angle = page->Control<QLineEdit>(1085);
    ASSERT_NE(angle, nullptr);
    EXPECT_EQ(angle->text(), QStringLiteral("33"));
    for (const auto& [typed, applied] : {std::pair{"0", 1}, std::pair{"250", 100}, std::pair{"45", 45}}) {
        angle->setText(QString::fromLatin1(typed));
        EXPECT_TRUE(view->ApplyPropertyPage(*page));
        EXPECT_EQ(view->EditedGlobeSettings().viewAngle, applied) << typed;
    }
    // The day and night swatches only while the image is off; the fill
    // swatches with their boxes.
    auto* image = page->Control<QCheckBox>(1055);
    auto* land = page->Control<QCheckBox>(1054);
    ASSERT_TRUE(image && land);
    image->setChecked(true);
    EXPECT_FALSE(page->Control<QWidget>(1157)->isEnabled());
    image->setChecked(false);
    EXPECT_TRUE(page->Control<QWidget>(1157)->isEnabled());
    land->setChecked(true);
    EXPECT_TRUE(page->Control<QWidget>(1158)->isEnabled());
    land->setChecked(false);
    EXPECT_FALSE(page->Control<QWidget>(1158)->isEnabled());
    // The wheel's angle reaches the page's edit.
    view->SendWheel(120);
    EXPECT_EQ(angle->text(), QString::number(view->EditedGlobeSettings().viewAngle));
}

TEST_F(GlobeViewTest, FilledLandIsTintedAndSeasKeepTheImage)
{
    graphics_.day = QImage(720, 360, QImage::Format_RGB32);
    graphics_.day.fill(qRgb(0x20, 0x40, 0x80));
    auto* view = new TestGlobe();
    // Land west of Greenwich, sea east of it.
    view->mask = QImage(720, 360, QImage::Format_RGB32);
    view->mask.fill(Qt::black);
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 360; ++x)
            view->mask.setPixel(x, y, 0xFFFFFFFF);
    Place(view);
    view->SetCenter(0, 0, 10000);
    GlobeSettings s = view->EditedGlobeSettings();
    s.showImage = true;
    s.dayNight = false;
    s.lonLat = false;
    s.terminator = false;
    s.fillLand = true;
    s.fillSeas = false;
    s.colorLand = 0x008000;  // green
    view->SetEditedGlobeSettings(s);
    const auto frame = Settle(view);
    const auto pixel = [&](double lon, double lat) {
        globe::Vec3 w;
        EXPECT_TRUE(globe::ProjectGeodetic(frame->matrices, lon, lat, 0, w));
        return frame->image.pixelColor(RoundToInt(w.x), frame->image.height() - 1 - RoundToInt(w.y));
    };
    // Land: the image under green at the land alpha (85 of 255).
    const int a = graphics_.GetAlphaBlend(AlphaBlend::FillLand);
    const QColor land = pixel(-20, 5);
    EXPECT_NEAR(land.red(), 0x20 * (255 - a) / 255.0, 3);
    EXPECT_NEAR(land.green(), (0x40 * (255 - a) + 0x80 * a) / 255.0, 3);
    EXPECT_NEAR(land.blue(), 0x80 * (255 - a) / 255.0, 3);
    // Sea: the image.
    const QColor sea = pixel(20, 5);
    EXPECT_NEAR(sea.red(), 0x20, 2);
    EXPECT_NEAR(sea.green(), 0x40, 2);
    EXPECT_NEAR(sea.blue(), 0x80, 2);
}

TEST_F(GlobeViewTest, HoverWheelAndKeysReturnWhileTheWorkerIsBusy)
{
    TestGlobe* view = Place(new TestGlobe());
    view->SetCenter(0, 0, 10000);
    Settle(view);
    view->hold = true;
    view->HandOver().Worker().RequestRecalc();
    ASSERT_TRUE(PumpUntil([&] { return view->holding.load(); }));
    const QPoint middle(view->width() / 2, view->height() / 2);
    // The read-out picks with the last frame's matrices.
    EXPECT_NE(view->SurfaceText(middle), QStringLiteral("- -"));
    const int angle = view->EditedGlobeSettings().viewAngle;
    view->SendWheel(120);
    EXPECT_EQ(view->EditedGlobeSettings().viewAngle, angle - 1);
    view->SendKey(Qt::Key_Right);
    EXPECT_NEAR(view->EditedCenterFixed().GetLongitudeDeg(), -1.0, 1e-9);
    EXPECT_TRUE(view->holding.load());
    view->hold = false;
    EXPECT_TRUE(PumpUntil([&] { return !view->holding.load(); }));
}

TEST_F(GlobeViewTest, SatellitesInFrontAreDrawnAndThoseBehindOnlyKeepTheirTooltips)
{
    TestGlobe* view = Place(new TestGlobe());
    Plain(view, 0x3060C0);
    CSharedPtr<SatelliteInstance> style(new SatelliteInstance());
    TrackableObjectInstance::Attributes a = style->GetAttributes();
    a.color = 0x00FF00;  // green
    a.displayLabel = false;
    a.shape = 1;
    style->SetAttributes(a);
    SatelliteInstance::Style st = style->GetStyle();
    st.styleTracks = 2;  // the marker at the satellite's altitude, no ground marker
    st.shadow = false;
    st.footprint = false;
    style->SetStyle(st);
    ASSERT_TRUE(view->AddSatellite(5, Find(5), style.Get()));

    // The camera above the satellite's sub-point: the marker at the
    // satellite's projected point.
    GeodeticPosition position;
    const double jd = view->Time().GetViewJulianDate();
    ASSERT_TRUE(Find(5)->GetGeodeticPosition(jd, position));
    view->Time().SetPaused(true, jd);
    view->SetCenter(position.GetLongitudeDeg() + 20, position.GetLatitudeDeg() / 2, 10000);
    auto frame = Settle(view);
    ASSERT_TRUE(Find(5)->GetGeodeticPosition(frame->julianDate, position));
    globe::Vec3 w;
    ASSERT_TRUE(globe::ProjectGeodetic(frame->matrices, position.GetLongitudeDeg(), position.GetLatitudeDeg(),
                                       position.GetAltitude() / 1000.0, w));
    double cx = 0, cy = 0;
    ASSERT_TRUE(Centroid(frame->image, qRgb(0, 255, 0), cx, cy));
    EXPECT_NEAR(cx, w.x, 1.0);
    EXPECT_NEAR(cy, frame->image.height() - w.y, 1.0);
    ASSERT_EQ(frame->tooltips.size(), 1u);
    EXPECT_EQ(frame->tooltips[0].id, MakeSatelliteId(5));
    // The view's frame gets the point's tool, handed over as the frame's set.
    ViewFrame* viewFrame = FrameOf(view);
    ASSERT_NE(viewFrame, nullptr);
    const QPoint tip = frame->tooltips[0].rect.center();
    EXPECT_TRUE(PumpUntil([&] {
        const auto& tools = viewFrame->ToolTipTools();
        const auto at = tools.find(MakeSatelliteId(5));
        return at != tools.end() && at->second == QRect(tip.x() - 5, tip.y() - 5, 10, 10);
    }));

    // From the other side of the Earth: nothing drawn, the tooltip kept.
    view->SetCenter(position.GetLongitudeDeg() + 180, -position.GetLatitudeDeg(), 10000);
    frame = Settle(view);
    EXPECT_FALSE(Centroid(frame->image, qRgb(0, 255, 0), cx, cy));
    ASSERT_EQ(frame->tooltips.size(), 1u);
    EXPECT_EQ(frame->tooltips[0].id, MakeSatelliteId(5));

    // A centre on the satellite becomes a fixed position at the first pan.
    view->CenterOnObject(MakeSatelliteId(5));
    EXPECT_EQ(view->EditedCenterType(), 1);
    view->SendKey(Qt::Key_Left);
    EXPECT_EQ(view->EditedCenterType(), 4);
}

// With the Sun of the ephemeris (not one a test sets) the day is under it:
// at 06:00 UTC on the March equinox the Sun stands over the Indian Ocean,
// far from both meridians where an east-west mirror would go unseen. The
// globe centred on the Sun's ground point is lit there, centred on its
// antipode dark there.
TEST_F(GlobeViewTest, TheEphemerisSunLightsItsGroundPointAndLeavesItsAntipodeDark)
{
    ASSERT_TRUE(graphicstest::LoadProgramKernels());
    services_.bodies = graphicstest::EphemerisBodies();
    SPICEBodySun* sun = services_.bodies->GetSun();
    ASSERT_NE(sun, nullptr);
    constexpr double kMarch20At6 = 2460389.75; // 2024-03-20 06:00 UTC
    GeodeticPosition ground;
    ASSERT_TRUE(sun->GetGeodeticPosition(kMarch20At6, ground));
    ASSERT_GT(ground.GetLongitudeDeg(), 60.0);
    ASSERT_LT(ground.GetLongitudeDeg(), 120.0);

    auto* view = new TestGlobe();
    view->ephemerisSun = true;
    view->Time().SetPaused(true, kMarch20At6);
    Place(view);
    DayAndNightOnly(view);
    const struct {
        const char* what;
        double lon, lat;
        QRgb color;
    } centres[] = {
        {"the Sun's ground point", ground.GetLongitudeDeg(), ground.GetLatitudeDeg(), 0xFFFFFF},
        {"its antipode", ground.GetLongitudeDeg() - 180.0, -ground.GetLatitudeDeg(), 0x808080},
    };
    for (const auto& c : centres) {
        SCOPED_TRACE(c.what);
        view->SetCenter(c.lon, c.lat, 10000);
        const auto frame = Settle(view);
        ASSERT_DOUBLE_EQ(frame->julianDate, kMarch20At6);
        globe::Vec3 w;
        ASSERT_TRUE(globe::ProjectGeodetic(frame->matrices, c.lon, c.lat, 0, w));
        const QImage& image = frame->image;
        EXPECT_EQ(image.pixel(RoundToInt(w.x), image.height() - 1 - RoundToInt(w.y)) & 0xFFFFFF, c.color);
    }
}
