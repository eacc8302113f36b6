// The globe's print, save and record jobs in real child frames on Mesa's
// software renderer: the print fitted to the page, saved pictures compared
// with screen frames, the date stamp, movies through a fake writer that keeps
// each frame's view time, the screen going on meanwhile. The rules of the
// shared picture output (sizes, failures, frames, what ends a recording) are
// tested once, directly, in tests/views/framework/output; here one case shows
// the globe's jobs reaching it.

#include "output_test_support.h"
#include "view_base_support.h"
#include "tests/views/support/LocalTimeZone.h"

#include "model/core/Notifications.h"
#include "ui/CommandIds.h"
#include "views/framework/output/ViewOutputCommands.h"
#include "views/framework/worker/ViewEvent.h"
#include "views/graphics/GraphicServices.h"
#include "views/framework/output/PictureOutput.h"
#include "views/graphics/globe/GLHelpers.h"
#include "views/graphics/globe/ViewSphericalOpenGL.h"

#include <QFile>
#include <QImage>
#include <QOffscreenSurface>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

using namespace viewtest;
using namespace outputtest;

namespace {

class Services final : public GraphicServices {};

class OutputGlobe final : public ViewSphericalOpenGL {
public:
    ~OutputGlobe() override
    {
        HandOver().Worker().Stop();
        StopOutputJobs();
    }
    // No Sun: the plain globe of one colour.
    bool SubSolarPoint(double, double&, double&) const override { return false; }
    QImage LandMaskImage() const override { return {}; }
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
};

bool Near(QRgb pixel, const QColor& color, int tolerance)
{
    return std::abs(qRed(pixel) - color.red()) <= tolerance && std::abs(qGreen(pixel) - color.green()) <= tolerance &&
           std::abs(qBlue(pixel) - color.blue()) <= tolerance;
}

constexpr uint32_t kDay = 0xC06030;         // COLORREF: blue 0xC0, green 0x60, red 0x30
constexpr uint32_t kBackground = 0x404040;  // grey, apart from the stamp's black

class GlobeOutputTest : public ViewFixture, protected OutputHarness {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        SetGraphicServices(&graphics_);
        AttachOutput(QStringLiteral("globe.pdf"));
        // 1152 x 1440 points: 4800 x 6000 dots at 300 dpi.
        dialogs_.pagePoints = QSize(1152, 1440);
    }
    void TearDown() override
    {
        ReleaseWriters();
        ViewFixture::TearDown();
        DetachOutput();
        SetGraphicServices(nullptr);
    }
    OutputGlobe* Place(int width, int height)
    {
        auto* view = new OutputGlobe();
        workspace_->CreateViewFrame(view, false, QStringLiteral("Globe"));
        view->parentWidget()->resize(width + 40, height + 60);
        Drain();
        EXPECT_TRUE(PumpUntil([&] {
            auto f = view->CurrentFrame();
            return f && !f->image.isNull() && f->image.size() == view->size();
        }));
        view->Time().SetPaused(true, view->Time().ViewJulianDate());
        GlobeSettings s = view->EditedGlobeSettings();
        s.showImage = false;
        s.dayNight = false;
        s.lonLat = false;
        s.terminator = false;
        s.boundaries = s.coastlines = s.boundariesUnitedStates = false;
        s.colorDay = kDay;
        s.colorBackground = kBackground;
        view->SetEditedGlobeSettings(s);
        view->SetCenter(10, 20, 12000);
        Settle(view);
        return view;
    }
    static std::shared_ptr<const GlobeFrame> Settle(OutputGlobe* view) { return SettleFrames(view); }
    static bool JobsEnd(ViewBase* view)
    {
        return PumpUntil([&] { return view->HandOver().Worker().JobIdleEvent().IsSet(); }, 120000);
    }
    static SaveMovieOptions Movie(int width, int height, bool immediate, int minutes, int periodMs)
    {
        return MovieOptions(width, height, immediate, minutes, periodMs);
    }
    void Record(OutputGlobe* view, const SaveMovieOptions& options, const QString& name = "globe.avi")
    {
        dialogs_.moviePath = dir_.filePath(name);
        dialogs_.movieOptions = options;
        view->Output().ShowRecordDialog();
    }
    void Save(OutputGlobe* view, const QString& path, const SaveImageOptions& options)
    {
        dialogs_.imagePath = path;
        dialogs_.imageOptions = options;
        view->Output().ShowSaveImageDialog();
        EXPECT_TRUE(JobsEnd(view));
    }
    static SaveImageOptions Picture(int width, int height, bool stamp)
    {
        SaveImageOptions options;
        options.width = width;
        options.height = height;
        options.timestamp = stamp ? 1 : 0;
        options.timestampFontSize = 4;
        options.timestampColor = 0xFFFFFF;
        return options;
    }

    Services graphics_;
};

// ---- Printing ------------------------------------------------------------------------------

// The view's aspect as large as the page allows, at the top left: the
// picture, then the page's white.
TEST_F(GlobeOutputTest, PrintFitsTheViewsAspectIntoThePage)
{
    OutputGlobe* view = Place(400, 300);
    const std::unique_ptr<QOffscreenSurface> surface = CreateGLSurface();
    struct Case {
        QSize client, picture;
    };
    for (const Case& c : {Case{{800, 400}, {4800, 2400}}, Case{{400, 800}, {3000, 6000}}}) {
        QImage page(4800, 6000, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            view->PrintPage(painter, page.size(), c.client, surface.get());
        }
        const QColor white(255, 255, 255);
        const QSize p = c.picture;
        // The picture reaches each of its corners (globe or background,
        // never the page's white).
        for (const QPoint& q : {QPoint(2, 2), QPoint(p.width() - 3, 2), QPoint(2, p.height() - 3),
                                QPoint(p.width() - 3, p.height() - 3)})
            EXPECT_FALSE(Near(page.pixel(q), white, 40)) << q.x() << "," << q.y();
        // The globe's colour at the picture's centre.
        EXPECT_TRUE(Near(page.pixel(p.width() / 2, p.height() / 2), QColor(0x30, 0x60, 0xC0), 12));
        if (p.height() < 6000) {
            EXPECT_TRUE(Near(page.pixel(10, p.height() + 2), white, 0));
        }
        if (p.width() < 4800) {
            EXPECT_TRUE(Near(page.pixel(p.width() + 2, 10), white, 0));
        }
    }
}

// The print thread through a PDF printer, rasterised back.
TEST_F(GlobeOutputTest, PrintToPdfReadsBackAtTheFittedSize)
{
    OutputGlobe* view = Place(400, 300);
    view->Output().SetClientRect(QRect(0, 0, 800, 400));
    ASSERT_TRUE(view->Output().CanPrint());
    view->Output().ShowPrintDialog();
    ASSERT_TRUE(JobsEnd(view));
    EXPECT_TRUE(view->Output().CanPrint());
    QProcess render;
    render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                              QStringLiteral("-singlefile"), dialogs_.pdfPath,
                                              dir_.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(render.waitForFinished(120000));
    const QImage page(dir_.filePath(QStringLiteral("page.png")));
    ASSERT_EQ(page.size(), QSize(4800, 6000));
    EXPECT_TRUE(Near(page.pixel(5, 5), QColor(0x40, 0x40, 0x40), 8));
    EXPECT_TRUE(Near(page.pixel(2400, 1200), QColor(0x30, 0x60, 0xC0), 16));
    EXPECT_TRUE(Near(page.pixel(4794, 2394), QColor(0x40, 0x40, 0x40), 8));
    EXPECT_TRUE(Near(page.pixel(2400, 2410), QColor(255, 255, 255), 8));
}

// ---- Saving --------------------------------------------------------------------------------

// A saved picture equals a screen frame of the same size, centre and time;
// the stamp sits at the top right on black; the screen's label font is its
// own again afterwards.
TEST_F(GlobeOutputTest, SavedPictureMatchesTheScreenAndCarriesTheStamp)
{
    OutputGlobe* view = Place(1920, 1080);
    const auto screen = Settle(view);
    // The frame's borders may leave the view a little larger.
    const int w = view->width(), h = view->height();
    ASSERT_GE(w, 1920);
    ASSERT_EQ(screen->image.size(), QSize(w, h));
    const int screenFont = view->LabelFontPointSize();

    const QString plain = dir_.filePath(QStringLiteral("plain.png"));
    Save(view, plain, Picture(w, h, false));
    const QImage saved(plain);
    ASSERT_EQ(saved.size(), QSize(w, h));
    int different = 0;
    const QImage a = saved.convertToFormat(QImage::Format_RGB32);
    const QImage b = screen->image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < a.height(); y += 3)
        for (int x = 0; x < a.width(); x += 3)
            if (!Near(a.pixel(x, y), QColor(b.pixel(x, y)), 6))
                ++different;
    EXPECT_LT(different, 50);
    // Without the stamp the corner is the background.
    EXPECT_TRUE(Near(a.pixel(w - 20, 30), QColor(0x40, 0x40, 0x40), 2));

    const QString stamped = dir_.filePath(QStringLiteral("stamped.png"));
    Save(view, stamped, Picture(w, h, true));
    const QImage s = QImage(stamped).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(s.size(), QSize(w, h));
    if (const char* dump = std::getenv("GLOBE_TEST_DUMP"))
        s.copy(w - 600, 0, 600, 200).save(QString::fromLocal8Bit(dump) + QStringLiteral("/stamp.png"));
    int black = 0, white = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = w - 520; x < w; ++x) {
            black += Near(s.pixel(x, y), Qt::black, 0);
            white += Near(s.pixel(x, y), Qt::white, 30);
        }
    EXPECT_GT(black, 1000);
    EXPECT_GT(white, 50);
    // The left half and the bottom carry no stamp.
    EXPECT_TRUE(Near(s.pixel(30, 30), QColor(0x40, 0x40, 0x40), 2));
    EXPECT_TRUE(Near(s.pixel(w - 20, h - 20), QColor(0x40, 0x40, 0x40), 2));

    // The next screen frame draws its labels at the screen's size.
    Settle(view);
    EXPECT_EQ(view->LabelFontPointSize(), screenFont);
}

// The stamp of a saved picture in the computer's zone under local time:
// drawn in local time it is the stamp drawn in UTC 5 h 45 min later (the
// plain globe looks the same at both times; tests/views/support/LocalTimeZone.h).
class LocalTimeGlobe : public GlobeOutputTest {};

TEST_F(LocalTimeGlobe, TheStampFollowsTheComputersZone)
{
    localtime_test::KathmanduZone zone;
    OutputGlobe* view = Place(800, 600);
    const int w = view->width(), h = view->height();
    const double date = view->Time().ViewJulianDate();
    const auto stamp = [&](double julianDate, bool local, const QString& name) {
        services_.local = local;
        localtime_test::KathmanduZone::ShowLocal(local);
        view->Time().SetPaused(false);
        view->Time().SetPaused(true, julianDate);
        Settle(view);
        const QString path = dir_.filePath(name);
        Save(view, path, Picture(w, h, true));
        return QImage(path).convertToFormat(QImage::Format_RGB32).copy(w - 520, 0, 520, 120);
    };
    const QImage local = stamp(date, true, QStringLiteral("local.png"));
    const QImage reference =
        stamp(date + localtime_test::kKathmanduOffsetSeconds / 86400.0, false, QStringLiteral("reference.png"));
    ASSERT_FALSE(local.isNull());
    EXPECT_TRUE(local == reference) << "the stamp is not the zone's time";
    EXPECT_FALSE(local == stamp(date, false, QStringLiteral("utc.png")))
        << "the stamp in UTC must differ for the check to mean anything";
}

// ---- Jobs and recording --------------------------------------------------------------------

// The globe's jobs reach the shared picture output: a save the writer fails
// names the path, a size no picture can have is refused for a save and a
// recording, and a frame period of 0, each without a file; the screen globe
// is unaffected. An immediate recording steps view time while the view runs,
// drawing one picture a frame, with the frame count in the status bar. While
// a recording runs the record command is off, a second is refused and the
// screen and read-out go on; closing the view ends a real-time recording
// without end, and its frame waits for it.
TEST_F(GlobeOutputTest, JobsReachThePictureOutput)
{
    OutputGlobe* view = Place(320, 240);
    const QString missing = dir_.filePath(QStringLiteral("missing/folder/globe.png"));
    Save(view, missing, Picture(64, 48, false));
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(captured_->StartingWith("Failed to save image '" + missing.toStdString() + "' ["), 1u);
    const QString image = dir_.filePath(QStringLiteral("refused.png"));
    Save(view, image, Picture(-5, 100, false));
    EXPECT_FALSE(QFile::exists(image));
    EXPECT_EQ(captured_->Count("Cannot make '" + image.toStdString() + "': a picture of -5 x 100 pixels is not possible."),
              1u);
    Record(view, Movie(100000, 100000, true, 1, 1000), QStringLiteral("huge.avi"));
    ASSERT_TRUE(JobsEnd(view));
    const QString huge = dir_.filePath(QStringLiteral("huge.avi"));
    EXPECT_FALSE(QFile::exists(huge));
    EXPECT_EQ(captured_->Count("Cannot make '" + huge.toStdString() +
                               "': a picture of 100000 x 100000 pixels is not possible."),
              1u);
    Record(view, Movie(64, 48, true, 1, 0), QStringLiteral("period.avi"));
    ASSERT_TRUE(JobsEnd(view));
    const QString period = dir_.filePath(QStringLiteral("period.avi"));
    EXPECT_FALSE(QFile::exists(period));
    EXPECT_EQ(captured_->Count("Cannot record '" + period.toStdString() + "': the frame period must be at least 1 ms."),
              1u);
    EXPECT_EQ(movies_.writers, 0);
    EXPECT_TRUE(view->Output().CanRecord());
    EXPECT_TRUE(Near(Settle(view)->image.pixel(160, 120), QColor(0x30, 0x60, 0xC0), 12));

    view->Time().SetPaused(false, view->Time().ViewJulianDate());
    const int drawn = view->ExportFramesDrawn();
    Record(view, Movie(160, 96, true, 1, 1000));
    ASSERT_TRUE(JobsEnd(view));
    {
        std::lock_guard guard(movies_.lock);
        EXPECT_EQ(movies_.width, 160);
        EXPECT_EQ(movies_.height, 96);
        ASSERT_EQ(movies_.times.size(), 60u);
        for (size_t i = 1; i < movies_.times.size(); ++i)
            EXPECT_NEAR((movies_.times[i] - movies_.times[0]) * 86400.0, double(i), 1e-4);
        EXPECT_TRUE(movies_.closed);
        movies_.closed = false;
    }
    EXPECT_TRUE(view->Output().CanRecord());
    EXPECT_EQ(view->ExportFramesDrawn(), drawn + 60);
    EXPECT_EQ(captured_->Count("Recording: frame 60 of 60"), 1u);

    // Real time without end, held inside its first write.
    movies_.writing.ResetEvent();
    movies_.hold = true;
    Record(view, Movie(64, 32, false, -1, 10), QStringLiteral("live.avi"));
    ASSERT_TRUE(movies_.writing.Wait(std::chrono::seconds(60)));
    EXPECT_FALSE(view->Output().CanRecord());
    bool enabled = true, checked = false;
    ASSERT_TRUE(view->UpdateCommand(command_id::kRecordView, enabled, checked));
    EXPECT_FALSE(enabled);
    Record(view, Movie(64, 32, true, 1, 1000), QStringLiteral("second.avi"));
    view->StartRecord();
    EXPECT_EQ(movies_.writers, 2);
    const auto before = view->CurrentFrame();
    view->HandOver().Worker().RequestRecalc();
    EXPECT_TRUE(PumpUntil([&] { return view->CurrentFrame() != before; }));
    EXPECT_NE(view->SurfaceText(QPoint(160, 120)), QStringLiteral("- -"));

    QPointer<OutputGlobe> live = view;
    movies_.latch.Set();
    ASSERT_TRUE(PumpUntil([&] { return movies_.Frames() >= 63; }));
    EXPECT_FALSE(view->HandOver().Worker().JobIdleEvent().IsSet());
    view->OnCommand(command_id::kCloseView);
    ASSERT_TRUE(PumpUntil([&] { return live.isNull(); }));
    std::lock_guard guard(movies_.lock);
    EXPECT_TRUE(movies_.closed);
}

} // namespace
