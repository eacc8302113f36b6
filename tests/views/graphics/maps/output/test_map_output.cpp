// The world maps' print, save and record jobs in real child frames: a print
// to PDF read back with pdftoppm, images read back with QImageReader, movies
// through a fake writer that keeps each frame's view time, the screen's cache
// and worker left alone meanwhile. The rules of the shared picture output
// (sizes, failures, frames, what ends a recording) are tested once, directly,
// in tests/views/framework/output; here one case shows the map's jobs
// reaching it.

#include "map_layer_test_support.h"
#include "output_test_support.h"

#include "model/core/Notifications.h"
#include "ui/CommandIds.h"
#include "views/framework/output/ViewOutputCommands.h"
#include "views/framework/worker/ViewEvent.h"
#include "views/framework/output/PictureOutput.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/maps/cylindrical/CylindricalMap.h"
#include "views/graphics/maps/elliptical/EllipticalMap.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

using namespace viewtest;
using namespace outputtest;

namespace {

// One solid colour over the whole cylindrical map: no image, no grid, no
// terminator, the same day and night colour.
MapSettings SolidMap(uint32_t color)
{
    MapSettings settings;
    settings.showImage = 0;
    settings.dayNight = 1;
    settings.colorDay = color;
    settings.colorNight = color;
    settings.lonLat = 0;
    settings.terminator = 0;
    return settings;
}

bool Near(QRgb pixel, const QColor& color, int tolerance)
{
    return std::abs(qRed(pixel) - color.red()) <= tolerance && std::abs(qGreen(pixel) - color.green()) <= tolerance &&
           std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

class MapOutputTest : public MapLayerFixture, protected OutputHarness {
protected:
    void SetUp() override
    {
        MapLayerFixture::SetUp();
        AttachOutput(QStringLiteral("map.pdf"));
    }
    void TearDown() override
    {
        ReleaseWriters();
        MapLayerFixture::TearDown();
        DetachOutput();
    }

    // A paused cylindrical map of one colour in a frame.
    ViewCylindrical* SolidView(uint32_t color, int width = 320, int height = 200)
    {
        auto* view = Place(new ViewCylindrical(), width, height);
        view->Time().SetPaused(true, view->Time().GetViewJulianDate());
        view->SetEditedSettings(SolidMap(color));
        Settle(view);
        return view;
    }
    static bool JobsEnd(ViewBase* view)
    {
        return PumpUntil([&] { return view->HandOver().Worker().JobIdleEvent().IsSet(); });
    }
    static SaveMovieOptions Movie(int width, int height, bool immediate, int minutes, int periodMs)
    {
        return MovieOptions(width, height, immediate, minutes, periodMs);
    }
    void Record(ViewGdiplusMapProjection* view, const SaveMovieOptions& options, const QString& name = "map.avi")
    {
        dialogs_.moviePath = dir_.filePath(name);
        dialogs_.movieOptions = options;
        view->Output().ShowRecordDialog();
    }
    void SaveImage(ViewGdiplusMapProjection* view, const QString& path, const QString& encoder,
                   const SaveImageOptions& options)
    {
        dialogs_.imagePath = path;
        dialogs_.imageEncoder = encoder;
        dialogs_.imageOptions = options;
        view->Output().ShowSaveImageDialog();
        EXPECT_TRUE(JobsEnd(view));
    }

};

// ---- Printing ----------------------------------------------------------------------------

// A 1000 x 500 view on a 4000 x 3000 page: a 4000 x 2000 map at the top left
// and white paper below; the screen's backgrounds are not rebuilt for it.
TEST_F(MapOutputTest, PrintKeepsTheViewsAspectAtTheTopLeftAndLeavesTheScreenCache)
{
    auto* view = SolidView(0x0000FF);
    const int screenBuilds = view->BackgroundBuilds();
    const int exportBuilds = view->ExportBackgroundBuilds();
    view->Output().SetClientRect(QRect(0, 0, 1000, 500));
    ASSERT_TRUE(view->Output().CanPrint());
    view->Output().ShowPrintDialog();
    ASSERT_TRUE(JobsEnd(view));
    EXPECT_TRUE(view->Output().CanPrint());
    EXPECT_EQ(view->ExportBackgroundBuilds(), exportBuilds + 1);

    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                              QStringLiteral("-singlefile"), dialogs_.pdfPath,
                                              dir_.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(render.waitForFinished(60000));
    const QImage page(dir_.filePath(QStringLiteral("page.png")));
    ASSERT_EQ(page.size(), QSize(4000, 3000));
    const QColor red(255, 0, 0), white(255, 255, 255);
    for (const QPoint& p : {QPoint(5, 5), QPoint(2000, 1000), QPoint(3994, 1994), QPoint(5, 1994)})
        EXPECT_TRUE(Near(page.pixel(p), red, 8)) << p.x() << "," << p.y();
    for (const QPoint& p : {QPoint(2000, 2006), QPoint(5, 2990), QPoint(3994, 2500)})
        EXPECT_TRUE(Near(page.pixel(p), white, 8)) << p.x() << "," << p.y();

    // The screen goes on with its own cache.
    Settle(view);
    EXPECT_EQ(view->BackgroundBuilds(), screenBuilds);
}

// What a print, a save and a recording built to draw with (the export
// backgrounds: hundreds of megabytes at a printer's resolution) is given
// back when the job ends; the screen's cache stays.
TEST_F(MapOutputTest, PrintSaveAndRecordingGiveTheirBackgroundsBack)
{
    auto* view = SolidView(0x0000FF);
    const int screenBuilds = view->BackgroundBuilds();
    view->Output().SetClientRect(QRect(0, 0, 1000, 500));
    struct Job {
        const char* what;
        std::function<void()> run;
    };
    const Job jobs[] = {
        {"print", [&] { view->Output().ShowPrintDialog(); }},
        {"save", [&] {
             SaveImageOptions options;
             options.width = 800;
             options.height = 400;
             SaveImage(view, dir_.filePath(QStringLiteral("map.png")), QStringLiteral("png"), options);
         }},
        {"recording", [&] { Record(view, Movie(320, 200, true, 1, 10000)); }},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.what);
        EXPECT_EQ(view->ExportCacheBytes(), 0u) << "before";
        const int builds = view->ExportBackgroundBuilds();
        job.run();
        ASSERT_TRUE(JobsEnd(view));
        EXPECT_EQ(view->ExportBackgroundBuilds(), builds + 1) << "the job drew with backgrounds of its own";
        EXPECT_EQ(view->ExportCacheBytes(), 0u) << "after";
    }
    EXPECT_EQ(view->BackgroundBuilds(), screenBuilds);
    EXPECT_GT(view->CurrentFrame()->image.sizeInBytes(), 0);
}

// At a printer's resolution a line keeps the width in points it has on a
// screen (a 1-dot line of a 1200-dpi page could not be seen): a meridian of
// the grid is dpi / 96 dots wide.
TEST_F(MapOutputTest, PrintedLinesKeepTheirWidthInPoints)
{
    auto* view = SolidView(0x000000);
    MapSettings settings = SolidMap(0x000000);
    settings.lonLat = 1;
    settings.colorLonLat = 0xFFFFFF;
    view->SetEditedSettings(settings);
    Settle(view);
    struct Case {
        int dpi;
        int minWidth, maxWidth;
    };
    for (const Case& c : {Case{96, 1, 2}, Case{300, 3, 5}, Case{1200, 12, 14}}) {
        SCOPED_TRACE(c.dpi);
        QImage paper(2400, 1200, QImage::Format_RGB32);
        paper.fill(Qt::black);
        {
            QPainter painter(&paper);
            view->PrintPage(painter, paper.size(), c.dpi, QSize(1000, 500));
        }
        // The meridian of the centre runs down the middle; count the lit
        // columns of a row a quarter down.
        const int y = paper.height() / 4;
        int lit = 0;
        for (int x = paper.width() / 2 - 40; x < paper.width() / 2 + 40; ++x)
            lit += qRed(paper.pixel(x, y)) > 8;
        EXPECT_GE(lit, c.minWidth);
        EXPECT_LE(lit, c.maxWidth);
    }
}

// ---- Saving ------------------------------------------------------------------------------

// The saved picture is the screen's frame of the same size and time.
TEST_F(MapOutputTest, SavedImageAgreesWithTheScreenFrame)
{
    auto* view = Place(new ViewElliptical(), 360, 240);
    view->Time().SetPaused(true, view->Time().GetViewJulianDate());
    const auto frame = Settle(view);
    SaveImageOptions options;
    options.width = frame->image.width();
    options.height = frame->image.height();
    const QString path = dir_.filePath(QStringLiteral("screen.png"));
    SaveImage(view, path, QStringLiteral("png"), options);
    QImageReader reader(path);
    const QImage saved = reader.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(saved.size(), frame->image.size()) << reader.errorString().toStdString();
    const QImage screen = frame->image.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x)
            if (!Near(saved.pixel(x, y), QColor(screen.pixel(x, y)), 2))
                ++differing;
    EXPECT_LE(differing, saved.width() * saved.height() / 1000);
}

// PNG and JPEG of 1920 x 1080 with the stamp in green at the top right.
TEST_F(MapOutputTest, SavedImagesHaveTheirSizeAndTheStampAtTheTopRight)
{
    auto* view = SolidView(0x000080);
    SaveImageOptions options;
    options.width = 1920;
    options.height = 1080;
    options.timestamp = 1;
    options.timestampFontSize = 6;
    options.timestampColor = 0x00FF00;
    for (const char* format : {"png", "jpeg"}) {
        SCOPED_TRACE(format);
        const QString path = dir_.filePath(QStringLiteral("stamp.%1").arg(QLatin1String(format)));
        SaveImage(view, path, QString::fromLatin1(format), options);
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), QByteArray(format));
        const QImage saved = reader.read();
        ASSERT_EQ(saved.size(), QSize(1920, 1080)) << reader.errorString().toStdString();
        int rightGreen = 0, leftGreen = 0;
        const QColor green(0, 255, 0);
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 960; ++x) {
                leftGreen += Near(saved.pixel(x, y), green, 60);
                rightGreen += Near(saved.pixel(1919 - x, y), green, 60);
            }
        EXPECT_GT(rightGreen, 50);
        EXPECT_EQ(leftGreen, 0);
        // The map below the stamp keeps its colour.
        EXPECT_TRUE(Near(saved.pixel(960, 700), QColor(128, 0, 0), 12));
    }
}

// ---- Recording ---------------------------------------------------------------------------

// The map's jobs reach the shared picture output: a size the save dialog
// gave that no picture can have and a frame period of 0 are refused there
// (no file, and the view can record again); an immediate recording draws the
// map a frame period of view time apart; while a recording runs the record
// command is off, a second is refused and the screen worker goes on; closing
// the view ends a real-time recording without end, and its frame waits for
// it.
TEST_F(MapOutputTest, JobsReachThePictureOutput)
{
    QPointer<ViewCylindrical> view = SolidView(0x000080);
    SaveImageOptions refused;
    refused.width = 0;
    refused.height = 100;
    const QString image = dir_.filePath(QStringLiteral("refused.png"));
    SaveImage(view, image, QStringLiteral("png"), refused);
    EXPECT_FALSE(QFile::exists(image));
    EXPECT_EQ(captured_->Count("Cannot make '" + image.toStdString() + "': a picture of 0 x 100 pixels is not possible."),
              1u);
    Record(view, Movie(64, 32, true, 1, 0), QStringLiteral("period.avi"));
    ASSERT_TRUE(JobsEnd(view));
    const QString period = dir_.filePath(QStringLiteral("period.avi"));
    EXPECT_FALSE(QFile::exists(period));
    EXPECT_EQ(captured_->Count("Cannot record '" + period.toStdString() + "': the frame period must be at least 1 ms."),
              1u);
    EXPECT_EQ(movies_.writers, 0);
    EXPECT_TRUE(view->Output().CanRecord());

    // One minute at 1000 ms: 60 frames one second of view time apart however
    // long each takes to draw.
    Record(view, Movie(96, 48, true, 1, 1000));
    ASSERT_TRUE(JobsEnd(view));
    {
        std::lock_guard guard(movies_.lock);
        EXPECT_EQ(movies_.framePeriod, 1000);
        EXPECT_EQ(movies_.width, 96);
        EXPECT_EQ(movies_.height, 48);
        ASSERT_EQ(movies_.times.size(), 60u);
        for (size_t i = 1; i < movies_.times.size(); ++i)
            EXPECT_NEAR((movies_.times[i] - movies_.times[0]) * 86400.0, double(i), 1e-4);
        EXPECT_TRUE(movies_.closed);
        movies_.closed = false;
    }
    EXPECT_TRUE(view->Output().CanRecord());

    // Real time without end, held inside its first write.
    movies_.writing.ResetEvent();
    movies_.hold = true;
    Record(view, Movie(64, 32, false, -1, 5), QStringLiteral("live.avi"));
    ASSERT_TRUE(movies_.writing.Wait(std::chrono::seconds(20)));
    EXPECT_FALSE(view->Output().CanRecord());
    bool enabled = true, checked = false;
    ASSERT_TRUE(view->UpdateCommand(command_id::kRecordView, enabled, checked));
    EXPECT_FALSE(enabled);
    Record(view, Movie(64, 32, true, 1, 1000), QStringLiteral("second.avi"));
    view->StartRecord();
    EXPECT_EQ(dialogs_.movieDialogs, 3);
    EXPECT_EQ(movies_.writers, 2);
    const auto before = view->CurrentFrame();
    view->HandOver().Worker().RequestRecalc();
    EXPECT_TRUE(PumpUntil([&] { return view->CurrentFrame() != before; }));

    movies_.latch.Set();
    ASSERT_TRUE(PumpUntil([&] { return movies_.Frames() >= 63; }));
    EXPECT_FALSE(view->HandOver().Worker().JobIdleEvent().IsSet());
    view->OnCommand(command_id::kCloseView);
    ASSERT_TRUE(PumpUntil([&] { return view.isNull(); }));
    std::lock_guard guard(movies_.lock);
    EXPECT_TRUE(movies_.closed);
}

} // namespace

namespace {

// A map that notes the label size its layers would draw with on a printed
// page. Its worker draws frames of its own whenever it is woken (on its own
// thread): those are not the page's, and are not noted.
class LabelSizeMap final : public WorldMapView<map_projection::kCylindrical> {
public:
    QString GetViewClassName() const override { return QStringLiteral("ViewCylindrical"); }
    std::vector<float> sizes;

protected:
    void DrawSatellites(QPainter& painter, const QRect& rect, const QPainterPath&, const MapDrawing& drawing) override
    {
        if (QThread::currentThread() == thread())
            sizes.push_back(GetLabelFontSize(painter, rect, drawing.printingFonts));
    }
};

// From 300 dpi the printed labels take the printing size whatever the page;
// below, they scale with the picture as on screen.
TEST_F(MapOutputTest, PrintedLabelsKeepThePrintingSizeFrom300Dpi)
{
    auto* view = Place(new LabelSizeMap(), 200, 100);
    QImage paper(8, 8, QImage::Format_RGB32);
    QPainter painter(&paper);
    struct Case {
        QSize page;
        int dpi;
    };
    std::vector<float> sizes;
    for (const Case& c : {Case{{4000, 3000}, 300}, Case{{8000, 6000}, 600}, Case{{1000, 750}, 150},
                          Case{{4000, 3000}, 150}}) {
        view->sizes.clear();
        view->PrintPage(painter, c.page, c.dpi, QSize(1000, 500));
        ASSERT_EQ(view->sizes.size(), 1u) << c.dpi;
        sizes.push_back(view->sizes.front());
    }
    EXPECT_EQ(sizes[0], float(view->GetMinFontSize()));
    EXPECT_EQ(sizes[1], sizes[0]);
    EXPECT_GT(sizes[3], sizes[2]) << "below 300 dpi the size follows the picture";
}

} // namespace
