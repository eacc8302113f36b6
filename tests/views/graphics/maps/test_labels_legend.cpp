// Labels, the legend and the label font size, drawn into images as the
// worker draws; and one look at each map over the shipped day image (the
// pictures are written to the test's folder for a person to see).

#include "view_base_support.h"

#include "TestPaths.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/WorldMaps.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    box = Label(200, 50, 0, kPlaceCentred, kPlaceCentred);
    EXPECT_NEAR(box.center().y(), 50, 1e-9);
    // An empty text draws nothing.
    QPainter painter(&image_);
    EXPECT_TRUE(view_.DrawLabel(painter, QString(), Qt::white, Qt::gray, true, 5, 10, 10, image_.rect(), 0, 0)
                    .isEmpty());
}

TEST_F(LabelTest, PillBackgroundIsDrawnAroundTheText)
{
    const QRectF box = Label(200, 100, 0, kPlaceCentred, kPlaceCentred);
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
    ViewGdiplusMapProjection* views[] = {new ViewCylindrical(), new ViewElliptical(), new ViewRobinson(),
                                         new ViewSinusoidal()};
    for (ViewGdiplusMapProjection* view : views) {
        workspace_->CreateViewFrame(view, false, view->GetViewClassName());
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
        const QColor centre = QColor::fromRgba(frame.pixel(frame.width() / 2, frame.height() / 2));
        EXPECT_GT(centre.blue(), centre.red()) << view->GetViewClassName().toStdString();
    }
    CloseWorkspace();
    SetGraphicServices(nullptr);
}

} // namespace
