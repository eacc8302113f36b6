// Labels, the legend and the label font size, drawn into images as the
// worker draws; and one look at each map over the shipped day image (the
// pictures are written to the test's folder for a person to see).

#include "map_layer_test_support.h"
#include "registered_maps_test_support.h"
#include "view_base_support.h"

#include "TestPaths.h"
#include "model/astro/DateTimeFormat.h"
#include "model/core/ProfileStore.h"
#include "model/elements/TwoLineElements.h"
#include "model/instances/SatelliteInstance.h"
#include "views/framework/ViewServices.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/cylindrical/CylindricalMap.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <time.h>

using namespace viewtest;

namespace {

class LabelTest : public ::testing::Test {
protected:
    LabelTest() : image_(400, 200, QImage::Format_ARGB32_Premultiplied) { image_.fill(Qt::black); }

    QRectF Label(int x, int y, int marker, int vertical, int horizontal)
    {
        QPainter painter(&image_);
        return view_.DrawLabel(painter, QStringLiteral("Label"), Qt::white, Qt::darkGray, true, marker, x, y,
                               image_.rect(), vertical, horizontal);
    }

    ViewCylindrical view_;
    QImage image_;
};

TEST_F(LabelTest, AutomaticPlacementAtTheEdges)
{
    const int s = 5;
    // Middle: centred horizontally, below the marker.
    QRectF box = Label(200, 100, s, kPlaceAutomatic, kPlaceAutomatic);
    EXPECT_NEAR(box.center().x(), 200, 0.5);
    EXPECT_NEAR(box.top(), 100 + s + 1, 1e-9);
    // Left edge: the centred box would cross it, so the text begins at the anchor.
    box = Label(2, 100, s, kPlaceAutomatic, kPlaceAutomatic);
    EXPECT_NEAR(box.left(), 2, 1e-9);
    // Right edge: no room on the right either, so the text ends at the anchor.
    box = Label(398, 100, s, kPlaceAutomatic, kPlaceAutomatic);
    EXPECT_NEAR(box.right(), 398, 1e-9);
    // Bottom edge: above the marker, its bottom s pixels over the anchor.
    box = Label(200, 198, s, kPlaceAutomatic, kPlaceAutomatic);
    EXPECT_NEAR(box.bottom(), 198 - s, 1e-9);
    // Near with marker size 0 (user texts): top one pixel below the anchor.
    box = Label(200, 50, 0, kPlaceNear, kPlaceNear);
    EXPECT_NEAR(box.top(), 51, 1e-9);
    EXPECT_NEAR(box.left(), 200, 1e-9);
    // Centred both ways.
    box = Label(200, 50, 0, kPlaceCentered, kPlaceCentered);
    EXPECT_NEAR(box.center().y(), 50, 1e-9);
    // An empty text draws nothing.
    QPainter painter(&image_);
    EXPECT_TRUE(view_.DrawLabel(painter, QString(), Qt::white, Qt::gray, true, 5, 10, 10, image_.rect(), 0, 0)
                    .isEmpty());
}

TEST_F(LabelTest, PillBackgroundIsDrawnAroundTheText)
{
    const QRectF box = Label(200, 100, 0, kPlaceCentered, kPlaceCentered);
    // Beyond the box's left end, inside the semicircle.
    const QColor left = QColor::fromRgba(image_.pixel(int(box.left() - box.height() / 4), int(box.center().y())));
    EXPECT_EQ(left, QColor(Qt::darkGray));
    EXPECT_EQ(QColor::fromRgba(image_.pixel(int(box.left() - box.height()), int(box.center().y()))),
              QColor(Qt::black));
}

TEST_F(LabelTest, LegendOffAndOn)
{
    SaveImageOptions options;
    options.timestampColor = 0xFFFFFF;
    QPainter painter(&image_);
    EXPECT_TRUE(view_.DrawLegend(painter, image_.rect(), 2461000.5, options).isEmpty());
    options.timestamp = 1;
    const QRectF box = view_.DrawLegend(painter, image_.rect(), 2461000.5, options);
    ASSERT_FALSE(box.isEmpty());
    // Right-aligned one text height in from the top and the right.
    EXPECT_NEAR(box.top(), box.height(), 1e-9);
    EXPECT_NEAR(box.right(), image_.width() - box.height(), 1.0);
}

// The stamp names the zone its date is formatted in: "UTC", or the
// computer's zone (its abbreviation, or its offset where the abbreviation
// would name another zone).
TEST(LegendZone, NamesTheZoneOfItsDate)
{
    TestServices services;
    SetViewServices(&services);
    const double date = 2461000.5 + 21.5 / 24; // 21:30 UTC
    struct Case {
        const char* zone; // TZ; null: the display zone is UTC
        const char* ends;
        const char* time;
    };
    const Case cases[] = {
        {nullptr, " UTC", "21:30:00"},
        {"UTC-3", " UTC+03:00", "00:30:00"}, // abbreviated "UTC", three hours east
        {"EST5EDT,M3.2.0,M11.1.0", " EST", "16:30:00"},
        {"XYZ+2", " XYZ", "19:30:00"},
    };
    const QByteArray oldZone = qgetenv("TZ");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone ? c.zone : "UTC display");
        if (c.zone) {
            qputenv("TZ", c.zone);
        } else {
            qunsetenv("TZ");
        }
        tzset();
        services.local = c.zone != nullptr;
        SetDisplayTimeZone(c.zone ? kDisplayTimeZoneLocal : kDisplayTimeZoneUtc);
        const QString text = ViewGdiplusProjection::LegendText(date);
        EXPECT_TRUE(text.endsWith(QLatin1String(c.ends))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String(c.time))) << text.toStdString();
    }
    SetViewServices(nullptr);
    SetDisplayTimeZone(kDisplayTimeZoneUtc);
    if (oldZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldZone);
    tzset();
}

TEST_F(LabelTest, PrintedLabelSizesDoNotGrowWithThePage)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("labels.pdf")));
    QPainter painter(&printer);
    const float narrow = view_.GetLabelFontSize(painter, QRect(0, 0, 500, 400));
    const float wide = view_.GetLabelFontSize(painter, QRect(0, 0, 20000, 16000));
    EXPECT_EQ(narrow, wide);
    EXPECT_EQ(narrow, static_cast<float>(view_.GetMinFontSize()));
    painter.end();
    // On screen they follow the rectangle.
    QPainter screen(&image_);
    EXPECT_LE(view_.GetLabelFontSize(screen, QRect(0, 0, 500, 400)),
              view_.GetLabelFontSize(screen, QRect(0, 0, 4000, 3200)));
}

// The shipped day image as the application hands it out.
class ShippedEarth final : public GraphicServices {
public:
    explicit ShippedEarth(const QString& path) : day(path) {}
    QImage EarthDayImage() override { return day; }
    QImage day;
};

class MapPictureTest : public ViewFixture {};

TEST_F(MapPictureTest, EachMapOverTheShippedDayImage)
{
    const QString path = QString::fromUtf8(SKYVANE_BINARY_DIR) + QStringLiteral("/bin/Images/EarthDay.jpg");
    ShippedEarth earth(path);
    if (earth.day.isNull())
        GTEST_SKIP() << "no day image at " << path.toStdString();
    SetGraphicServices(&earth);
    for (ViewGdiplusMapProjection* view : MakeRegisteredMaps(*workspace_)) {
        view->parentWidget()->resize(640, 360);
        Drain();
        ASSERT_TRUE(PumpUntil([&] {
            auto f = view->CurrentFrame();
            return f && f->image.size() == view->size();
        }));
        const QImage frame = view->CurrentFrame()->image;
        const QImage shown = view->grab().toImage();
        frame.save(QDir::current().filePath(view->GetViewClassName() + QStringLiteral(".png")));
        // The window shows the frame.
        EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32).pixel(shown.width() / 2, shown.height() / 2),
                  frame.convertToFormat(QImage::Format_RGB32).pixel(frame.width() / 2, frame.height() / 2));
        // Centre longitude 0 sits at the Gulf of Guinea: sea, so dark blue rather than white.
        const QColor center = QColor::fromRgba(frame.pixel(frame.width() / 2, frame.height() / 2));
        EXPECT_GT(center.blue(), center.red()) << view->GetViewClassName().toStdString();
    }
    CloseWorkspace();
    SetGraphicServices(nullptr);
}

// A thousand satellites spread over the map in the style a new installation
// gives them (green labels, footprint shading, half an orbit of track each
// way), drawn by the view's worker over the shipped day image: the Earth
// shows through one layer of shading, and the labels that fit. The picture
// is written to the test's folder.
TEST_F(MapPictureTest, AThousandSatellitesInTheDefaultStyle)
{
    const QString path = QString::fromUtf8(SKYVANE_BINARY_DIR) + QStringLiteral("/bin/Images/EarthDay.jpg");
    ShippedEarth earth(path);
    if (earth.day.isNull())
        GTEST_SKIP() << "no day image at " << path.toStdString();
    SetGraphicServices(&earth);
    auto* view = new ViewCylindrical();
    workspace_->CreateViewFrame(view, false, view->GetViewClassName());
    view->parentWidget()->resize(1600, 900);
    view->Time().SetPaused(true, view->Time().GetViewJulianDate());
    const QImage bare = SettleFrames(view)->image;
    OrbitMeanElementsMessage elements;
    uint32_t parsed = 0;
    ASSERT_TRUE(ParseTwoLineElements("1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                                     "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537",
                                     elements, parsed));
    const MemoryProfileStore noSettings;
    CSharedPtr<SatelliteInstance> style(new SatelliteInstance());
    style->LoadDefaults(noSettings, "DefaultSatellite");
    for (uint32_t n = 0; n < 1000; ++n) {
        elements.meanAnomaly = std::fmod(n * 0.618033988749 * 360.0, 360.0);
        elements.raOfAscNode = std::fmod(n * 0.754877666247 * 360.0, 360.0);
        const uint32_t number = 5000 + n;
        Satellite* satellite = Satellite::CreateFromElements(services_.satellites.GetRegistry(), number,
                                                             "SAT " + std::to_string(number), elements, false);
        ASSERT_TRUE(services_.satellites.SetAt(number, satellite));
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        ASSERT_TRUE(view->GetSatelliteGroup().AddSatelliteWithStyle(number, satellite, style.Get()));
    }
    const auto frame = SettleFrames(view);
    ASSERT_TRUE(frame);
    frame->image.save(QDir::current().filePath(QStringLiteral("DefaultStyle1000.png")));
    EXPECT_EQ(frame->tooltips.size(), 1000u);
    // Between the tracks the Earth shows through one layer of green shading
    // (stacked, the layers had hidden it).
    const QColor shade = ColorFromRef(0x00FF00, GraphicServices().GetAlphaBlend(AlphaBlend::Footprints));
    int once = 0, total = 0;
    for (int y = 0; y < bare.height(); y += 3)
        for (int x = 0; x < bare.width(); x += 3) {
            QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
            pixel.setPixel(0, 0, bare.pixel(x, y));
            QPainter blend(&pixel);
            blend.fillRect(pixel.rect(), shade);
            blend.end();
            once += frame->image.pixel(x, y) == pixel.pixel(0, 0);
            ++total;
        }
    EXPECT_GT(once, total / 10) << "the Earth shows through one layer of shading";
    CloseWorkspace();
    SetGraphicServices(nullptr);
}

} // namespace
