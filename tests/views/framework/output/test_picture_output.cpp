// The picture output every drawing view prints, saves and records through,
// driven directly, each rule a table: the sizes a picture may have, the page
// fit, a printer that cannot start, image files that are written or leave
// nothing, and movies: what is refused before a file is made, the frames of
// immediate and real-time recordings, what ends one, the rows' order, and
// once the real AVI writer read back with ffprobe. The map and globe output
// tests show each view's jobs reaching these.

#include "avi_test_support.h"
#include "output_test_support.h"

#include "ui/SaveOptions.h"
#include "views/framework/output/PictureOutput.h"
#include "views/framework/worker/ViewEvent.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace outputtest;

namespace {

class PictureOutputRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        previous_ = AttachedNotificationSink();
        AttachNotificationSink(captured_);
        InstallFakeMovieWriters(movies_);
    }
    void TearDown() override
    {
        movies_.latch.Set();
        SetPictureMovieWriterFactory(nullptr);
        AttachNotificationSink(previous_);
    }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    static std::string Refused(const QString& path, int width, int height)
    {
        return "Cannot make '" + path.toStdString() + "': a picture of " + std::to_string(width) + " x " +
               std::to_string(height) + " pixels is not possible.";
    }
    static std::string BadPeriod(const QString& path)
    {
        return "Cannot record '" + path.toStdString() + "': the frame period must be at least 1 ms.";
    }
    // "Failed to save image '<path>' [<the writer's error>]." with an error.
    size_t SaveFailures(const QString& path) const
    {
        const std::string prefix = "Failed to save image '" + path.toStdString() + "' [";
        size_t n = 0;
        for (const std::string& text : captured_->Texts())
            n += text.rfind(prefix, 0) == 0 && text.size() > prefix.size() + 2 && text.back() == '.';
        return n;
    }
    // A recording whose frames are solid pictures, each noting the date asked for.
    struct Drawn {
        std::vector<std::optional<double>> dates;
        std::vector<QSize> sizes;
    };
    MoviePictures Pictures(Drawn& drawn, double start = 2460376.5)
    {
        MoviePictures pictures;
        pictures.startImmediate = [start] { return start; };
        pictures.draw = [&drawn](QImage& picture, const std::optional<double>& date, double& shown) {
            drawn.dates.push_back(date);
            drawn.sizes.push_back(picture.size());
            picture.fill(Qt::darkBlue);
            shown = date.value_or(2460000.0 + double(drawn.dates.size()));
            return true;
        };
        return pictures;
    }

    QTemporaryDir dir_;
    MovieLog movies_;
    std::shared_ptr<CapturedTexts> captured_ = std::make_shared<CapturedTexts>();
    std::shared_ptr<NotificationSink> previous_;
};

// ---- Pictures and pages ------------------------------------------------------------------

TEST_F(PictureOutputRules, PictureSizes)
{
    const struct {
        int width, height, limit;
        bool allowed;
    } cases[] = {
        {1, 1, kMaxOutputSide, true},
        {kMaxOutputSide, 10, kMaxOutputSide, true},
        {10, kMaxOutputSide, kMaxOutputSide, true},
        {kMaxOutputSide + 1, 10, kMaxOutputSide, false},
        {10, kMaxOutputSide + 1, kMaxOutputSide, false},
        {0, 100, kMaxOutputSide, false},
        {100, 0, kMaxOutputSide, false},
        {-5, 100, kMaxOutputSide, false},
        {100, -1, kMaxOutputSide, false},
        {200000, 200000, kMaxOutputSide, false},
        {64, 64, 64, true},
        {65, 64, 64, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString path = Path(QStringLiteral("size%1.png").arg(n++));
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " within " +
                     std::to_string(c.limit));
        EXPECT_EQ(CheckOutputSize(path, c.width, c.height, c.limit), c.allowed);
        EXPECT_EQ(captured_->Count(Refused(path, c.width, c.height)), c.allowed ? 0u : 1u);
        if (c.limit != kMaxOutputSide)
            continue;
        const QImage picture = MakeOutputPicture(path, c.width, c.height);
        EXPECT_EQ(picture.isNull(), !c.allowed);
        if (c.allowed) {
            EXPECT_EQ(picture.size(), QSize(c.width, c.height));
            EXPECT_EQ(picture.depth(), 32);
        }
        EXPECT_EQ(captured_->Count(Refused(path, c.width, c.height)), c.allowed ? 0u : 2u);
        EXPECT_FALSE(QFile::exists(path));
    }
}

// The view's aspect as large as the page allows, at the page's top left.
TEST_F(PictureOutputRules, FitToPage)
{
    const struct {
        QSize page, client, fitted;
    } cases[] = {
        {{4000, 3000}, {1000, 500}, {4000, 2000}}, // wider than the page: full width
        {{4800, 6000}, {800, 400}, {4800, 2400}},
        {{4800, 6000}, {400, 800}, {3000, 6000}}, // taller: full height
        {{4000, 3000}, {400, 300}, {4000, 3000}}, // the page's own aspect
        {{1000, 1000}, {3, 2}, {1000, 667}},      // to the nearest pixel
        {{0, 3000}, {400, 300}, {}},
        {{4000, 3000}, {0, 300}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitToPage(c.page, c.client), c.fitted)
            << c.client.width() << " x " << c.client.height() << " on " << c.page.width() << " x "
            << c.page.height();
}

// A printer that starts is handed the page's size in device pixels; one that
// cannot start is named, and nothing is drawn.
TEST_F(PictureOutputRules, Printing)
{
    const struct {
        const char* what;
        QString path;
        bool prints;
    } cases[] = {
        {"a PDF", Path(QStringLiteral("page.pdf")), true},
        {"a PDF in a missing folder", Path(QStringLiteral("missing/folder/page.pdf")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(c.path);
        printer.setResolution(300);
        // 960 x 720 points at 300 dpi: 4000 x 3000 dots.
        printer.setPageLayout(QPageLayout(QPageSize(QSize(960, 720), QStringLiteral("Page"), QPageSize::ExactMatch),
                                          QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        printer.setFullPage(true);
        std::vector<QSize> pages;
        PrintOnPrinter(printer, [&](QPainter& painter, const QSize& page) {
            pages.push_back(page);
            painter.fillRect(QRect(QPoint(0, 0), page), Qt::red);
        });
        const std::string failed = "Could not print the view on printer '" + c.path.toStdString() + "'";
        EXPECT_EQ(captured_->Count(failed), c.prints ? 0u : 1u);
        EXPECT_EQ(QFile::exists(c.path), c.prints);
        if (c.prints) {
            ASSERT_EQ(pages.size(), 1u);
            EXPECT_EQ(pages.front(), QSize(4000, 3000));
        } else {
            EXPECT_TRUE(pages.empty());
        }
    }
}

// ---- Image files -------------------------------------------------------------------------

// A written picture reads back in its format and size; a write that fails
// names the path and the writer's error and leaves no file under the name,
// also when the writer had made the file before it failed.
TEST_F(PictureOutputRules, ImageFiles)
{
    QFile plain(Path(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QImage small(64, 32, QImage::Format_ARGB32);
    small.fill(QColor(200, 40, 10));
    // JPEG cannot hold more than 65500 pixels a side: its writer fails after
    // opening the file.
    QImage wide(70000, 1, QImage::Format_ARGB32);
    wide.fill(Qt::white);
    const struct {
        const char* what;
        QString path;
        QByteArray format;
        const QImage* image;
        bool written;
    } cases[] = {
        {"PNG", Path(QStringLiteral("picture.png")), "png", &small, true},
        {"JPEG", Path(QStringLiteral("picture.jpg")), "jpeg", &small, true},
        {"into a file as if a folder", Path(QStringLiteral("plain/picture.png")), "png", &small, false},
        {"into a missing folder", Path(QStringLiteral("missing/picture.png")), "png", &small, false},
        {"a format no writer has", Path(QStringLiteral("picture.xyz")), "no-such-format", &small, false},
        {"beyond what the format holds", Path(QStringLiteral("wide.jpg")), "jpeg", &wide, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WriteOutputImage(c.path, c.format, *c.image), c.written);
        EXPECT_EQ(QFile::exists(c.path), c.written);
        EXPECT_EQ(SaveFailures(c.path), c.written ? 0u : 1u);
        if (c.written) {
            QImageReader reader(c.path);
            EXPECT_EQ(reader.format(), c.format);
            const QImage back = reader.read();
            ASSERT_EQ(back.size(), c.image->size()) << reader.errorString().toStdString();
            const QColor centre = back.pixelColor(32, 16);
            EXPECT_NEAR(centre.red(), 200, 8);
            EXPECT_NEAR(centre.green(), 40, 8);
            EXPECT_NEAR(centre.blue(), 10, 8);
        }
    }
}

// A saved picture is drawn at the size asked for and written; a size no
// picture can have is refused before anything is drawn or made.
TEST_F(PictureOutputRules, SavedPictures)
{
    const struct {
        const char* what;
        QString path;
        QSize size;
        bool drawn, written;
    } cases[] = {
        {"1920 x 1080", Path(QStringLiteral("saved.png")), {1920, 1080}, true, true},
        {"no pixels", Path(QStringLiteral("empty.png")), {0, 0}, false, false},
        {"too wide", Path(QStringLiteral("wide.png")), {kMaxOutputSide + 1, 10}, false, false},
        {"a write that fails", Path(QStringLiteral("missing/saved.png")), {64, 32}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QSize> drawn;
        EXPECT_EQ(SaveOutputPicture(c.path, "png", c.size,
                                    [&](QImage& picture) {
                                        drawn.push_back(picture.size());
                                        picture.fill(Qt::green);
                                    }),
                  c.written);
        EXPECT_EQ(drawn, c.drawn ? std::vector<QSize>{c.size} : std::vector<QSize>{});
        EXPECT_EQ(QFile::exists(c.path), c.written);
        if (!c.drawn) {
            EXPECT_EQ(captured_->Count(Refused(c.path, c.size.width(), c.size.height())), 1u);
        } else if (!c.written) {
            EXPECT_EQ(SaveFailures(c.path), 1u);
        } else {
            const QImage back(c.path);
            ASSERT_EQ(back.size(), c.size);
            EXPECT_EQ(back.pixelColor(c.size.width() - 1, c.size.height() - 1), QColor(Qt::green));
        }
    }
}

// ---- Movies ------------------------------------------------------------------------------

// Refused before a file is made: a frame period that is not positive, a size
// no picture can have (also one the view cannot draw), for views that draw
// into the recording's picture and views that make their own. A format the
// writer refuses deletes the file it had made.
TEST_F(PictureOutputRules, RefusedRecordingsLeaveNoFile)
{
    const struct {
        const char* what;
        int width, height, periodMs, maxSide;
        bool formatRefused;
        const char* warning; // "period", "size" or "format"
    } cases[] = {
        {"period 0", 64, 32, 0, kMaxOutputSide, false, "period"},
        {"period -40", 64, 32, -40, kMaxOutputSide, false, "period"},
        {"no width", 0, 100, 1000, kMaxOutputSide, false, "size"},
        {"no height", 100, 0, 1000, kMaxOutputSide, false, "size"},
        {"negative", -5, 100, 1000, kMaxOutputSide, false, "size"},
        {"too wide", kMaxOutputSide + 1, 10, 1000, kMaxOutputSide, false, "size"},
        {"too tall", 10, kMaxOutputSide + 1, 1000, kMaxOutputSide, false, "size"},
        {"huge", 200000, 200000, 1000, kMaxOutputSide, false, "size"},
        {"beyond what the view draws", 300, 100, 1000, 200, false, "size"},
        {"a format the writer refuses", 64, 32, 1000, kMaxOutputSide, true, "format"},
    };
    int n = 0;
    for (const auto& c : cases) {
        for (bool picturePerRecording : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (picturePerRecording ? "" : ", the view's own pictures"));
            const QString path = Path(QStringLiteral("refused%1.avi").arg(n++));
            movies_.failFormat = c.formatRefused;
            const int writers = movies_.writers;
            Drawn drawn;
            MoviePictures pictures = Pictures(drawn);
            pictures.picturePerRecording = picturePerRecording;
            pictures.maxSide = c.maxSide;
            ViewEvent stop(ViewEvent::Reset::Manual, false);
            RecordPictureMovie(path, MovieOptions(c.width, c.height, true, 1, c.periodMs), stop, pictures);
            EXPECT_FALSE(QFile::exists(path));
            EXPECT_TRUE(drawn.dates.empty());
            EXPECT_EQ(movies_.Frames(), 0u);
            const std::string warning = c.warning == std::string("period") ? BadPeriod(path)
                                        : c.warning == std::string("size")
                                            ? Refused(path, c.width, c.height)
                                            : "Failed to set the AVI format for '" + path.toStdString() + "'.";
            EXPECT_EQ(captured_->Count(warning), 1u) << warning;
            EXPECT_EQ(captured_->Texts().size(), size_t(n)) << "one warning each";
            // Only the refused format got as far as a writer, which was closed.
            EXPECT_EQ(movies_.writers, writers + (c.formatRefused ? 1 : 0));
            if (c.formatRefused) {
                std::lock_guard guard(movies_.lock);
                EXPECT_TRUE(movies_.closed);
                movies_.closed = false;
            }
        }
    }
}

// Immediate recordings: duration / period frames (at least one), each drawn
// a frame period of view time after the one before from the start date, at
// the movie's size; the frame count in the status every tenth frame.
TEST_F(PictureOutputRules, ImmediateRecordings)
{
    const struct {
        int minutes, periodMs;
        size_t frames;
        std::vector<std::string> status;
    } cases[] = {
        {1, 1000, 60,
         {"Recording: frame 10 of 60", "Recording: frame 20 of 60", "Recording: frame 30 of 60",
          "Recording: frame 40 of 60", "Recording: frame 50 of 60", "Recording: frame 60 of 60"}},
        {1, 6000, 10, {"Recording: frame 10 of 10"}},
        {1, 7000, 8, {}},
        {0, 1000, 1, {}},
        {-1, 1000, 1, {}},
    };
    const double start = 2460376.5;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.minutes) + " min at " + std::to_string(c.periodMs) + " ms");
        {
            std::lock_guard guard(movies_.lock);
            movies_.times.clear();
            movies_.closed = false;
        }
        Drawn drawn;
        MoviePictures pictures = Pictures(drawn, start);
        std::vector<std::string> status;
        pictures.status = [&](const std::string& text) { status.push_back(text); };
        ViewEvent stop(ViewEvent::Reset::Manual, false);
        const QString path = Path(QStringLiteral("immediate.avi"));
        RecordPictureMovie(path, MovieOptions(96, 48, true, c.minutes, c.periodMs), stop, pictures);
        std::lock_guard guard(movies_.lock);
        EXPECT_EQ(movies_.framePeriod, c.periodMs);
        EXPECT_EQ(movies_.width, 96);
        EXPECT_EQ(movies_.height, 48);
        ASSERT_EQ(movies_.times.size(), c.frames);
        ASSERT_EQ(drawn.dates.size(), c.frames);
        for (size_t i = 0; i < c.frames; ++i) {
            ASSERT_TRUE(drawn.dates[i].has_value());
            EXPECT_NEAR((*drawn.dates[i] - start) * 86400.0, double(i) * c.periodMs / 1000.0, 1e-4) << i;
            EXPECT_EQ(movies_.times[i], *drawn.dates[i]) << "each frame carries the date drawn";
            EXPECT_EQ(drawn.sizes[i], QSize(96, 48));
        }
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(movies_.closed);
    }
    EXPECT_EQ(ImmediateFrameCount(MovieOptions(96, 48, true, 1, 0)), 0);
    EXPECT_EQ(RecordingFrameText(7, 0), "Recording: frame 7");
}

// What ends a recording, immediate or real-time, and always closes the
// writer: a failing write, a failed drawing, a picture the view could not
// make, the stop event; a real-time recording without end runs until then.
TEST_F(PictureOutputRules, WhatEndsARecording)
{
    enum class End { FailingWrite, FailedDrawing, NullPicture, Stop };
    const struct {
        const char* what;
        bool immediate;
        End end;
        size_t frames;
    } cases[] = {
        {"immediate, the fourth write fails", true, End::FailingWrite, 3},
        {"real-time, the fourth write fails", false, End::FailingWrite, 3},
        {"immediate, the fourth drawing fails", true, End::FailedDrawing, 3},
        {"real-time, the fourth drawing fails", false, End::FailedDrawing, 3},
        {"real-time, the view's fourth picture is null", false, End::NullPicture, 3},
        {"immediate, stopped while drawing the fourth", true, End::Stop, 4},
        {"real-time, stopped while drawing the fourth", false, End::Stop, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard guard(movies_.lock);
            movies_.times.clear();
            movies_.closed = false;
            movies_.failWriteAt = c.end == End::FailingWrite ? 3 : -1;
        }
        ViewEvent stop(ViewEvent::Reset::Manual, false);
        std::vector<std::optional<double>> dates;
        MoviePictures pictures;
        pictures.startImmediate = [] { return 2460376.5; };
        pictures.picturePerRecording = c.end != End::NullPicture;
        pictures.draw = [&](QImage& picture, const std::optional<double>& date, double& shown) {
            dates.push_back(date);
            const bool fourth = dates.size() == 4;
            if (fourth && c.end == End::FailedDrawing)
                return false;
            if (fourth && c.end == End::Stop)
                stop.Set();
            if (!pictures.picturePerRecording)
                picture = fourth && c.end == End::NullPicture ? QImage() : QImage(64, 32, QImage::Format_ARGB32);
            if (!picture.isNull())
                picture.fill(Qt::black);
            shown = date.value_or(2460376.5 + double(dates.size()));
            return true;
        };
        // Immediate: a day of frames; real-time: without end, 5 ms apart.
        const SaveMovieOptions options =
            c.immediate ? MovieOptions(64, 32, true, 1440, 1000) : MovieOptions(64, 32, false, -1, 5);
        RecordPictureMovie(Path(QStringLiteral("ends.avi")), options, stop, pictures);
        EXPECT_EQ(movies_.Frames(), c.frames);
        EXPECT_EQ(dates.size(), 4u);
        for (const auto& date : dates)
            EXPECT_EQ(date.has_value(), c.immediate) << "real-time frames draw the view as it is";
        std::lock_guard guard(movies_.lock);
        EXPECT_TRUE(movies_.closed);
    }
}

// The stream takes rows bottom-up: the picture's last row is written first.
TEST_F(PictureOutputRules, FramesAreWrittenBottomUp)
{
    class Keeper final : public PictureMovieWriter {
    public:
        bool Open(int, int) override { return true; }
        bool SetFormat(int, int, int, int32_t&) override { return true; }
        bool WriteFrame(const void* data, int64_t count, double date) override
        {
            bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + count);
            julianDate = date;
            return true;
        }
        void Close() override {}
        std::vector<uint8_t> bytes;
        double julianDate = 0;
    };
    const QColor rows[] = {Qt::red, Qt::green, Qt::blue};
    for (QImage::Format format : {QImage::Format_ARGB32, QImage::Format_RGB888}) {
        SCOPED_TRACE(int(format));
        QImage picture(2, 3, format);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 2; ++x)
                picture.setPixelColor(x, y, rows[y]);
        Keeper writer;
        ASSERT_TRUE(WriteTopDownFrame(writer, picture, 2460376.25));
        EXPECT_EQ(writer.julianDate, 2460376.25);
        ASSERT_EQ(writer.bytes.size(), 2u * 3u * 4u);
        for (int row = 0; row < 3; ++row) {
            // 32 bits a pixel, blue first.
            const uint8_t* p = writer.bytes.data() + row * 8;
            const QColor want = rows[2 - row];
            EXPECT_EQ(p[0], want.blue()) << row;
            EXPECT_EQ(p[1], want.green()) << row;
            EXPECT_EQ(p[2], want.red()) << row;
        }
    }
}

// The movie module's AVI writer: ten frames of 160 x 96 that ffprobe reads back.
TEST_F(PictureOutputRules, RealWriterFileReadsBackWithFfprobe)
{
    SetPictureMovieWriterFactory(nullptr);
    Drawn drawn;
    ViewEvent stop(ViewEvent::Reset::Manual, false);
    const QString path = Path(QStringLiteral("real.avi"));
    RecordPictureMovie(path, MovieOptions(160, 96, true, 1, 6000), stop, Pictures(drawn));
    ASSERT_TRUE(QFile::exists(path));
    const auto probe = Ffprobe(path.toStdString());
    ASSERT_FALSE(probe.empty());
    EXPECT_EQ(probe.at("width"), "160");
    EXPECT_EQ(probe.at("height"), "96");
    EXPECT_EQ(probe.at("nb_read_frames"), "10");
}

} // namespace
