/*
 * Produces what a view sends out: image files, printed pages and movies. Still pictures are
 * allocated, drawn by a callback and written in one pass, while a recording checks its options,
 * opens a writer, then draws, flips and writes frame by frame until the duration, the stop event
 * or a failure ends it. OutputJobs runs such work on threads of its own and keeps the count and
 * the idle event that tell when it has ended.
 */
#include "views/framework/output/PictureOutput.h"

#include "model/core/Report.h"
#include "ui/CommandState.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "ui/SaveOptions.h"
#include "ui/video/MovieModule.h"
#include "views/framework/worker/ViewEvent.h"

#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

// ---- The movie writer ------------------------------------------------------------------

namespace {

// The movie module's AVI writer.
class AviMovieWriter final : public PictureMovieWriter {
public:
    explicit AviMovieWriter(std::unique_ptr<MovieFileWriter> writer) : writer_(std::move(writer)) {}
    bool Open(int framePeriodMs, int acceleration) override { return writer_->Open(framePeriodMs, acceleration); }
    bool SetFormat(int width, int height, int bitsPerPixel, int32_t& result) override
    {
        return writer_->SetFormat(width, height, bitsPerPixel, result);
    }
    // The date is dropped here because the module's writer takes pixels alone; a writer from an
    // installed factory does receive it.
    bool WriteFrame(const void* bytes, int64_t byteCount, double /*julianDate*/) override
    {
        return writer_->WriteFrame(bytes, byteCount);
    }
    void Close() override { writer_->Close(); }

private:
    std::unique_ptr<MovieFileWriter> writer_;
};

// Hands out a reference to the shared factory, so callers hold FactoryLock for as long as they use
// it, not just while fetching it.
PictureMovieWriterFactory& InstalledFactory()
{
    static PictureMovieWriterFactory factory;
    return factory;
}

std::mutex& FactoryLock()
{
    static std::mutex lock;
    return lock;
}

std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace

void SetPictureMovieWriterFactory(PictureMovieWriterFactory factory)
{
    std::lock_guard lock(FactoryLock());
    InstalledFactory() = std::move(factory);
}

std::unique_ptr<PictureMovieWriter> MakePictureMovieWriter(const QString& path)
{
    {
        std::lock_guard lock(FactoryLock());
        // An installed factory has the last word: its null result is returned and the movie module
        // is not tried. It runs under the lock, which is not recursive, so it must not install a
        // factory or ask for a writer itself.
        if (InstalledFactory())
            return InstalledFactory()(path);
    }
    // Without the movie module its error names it, and no file is made.
    const MovieModule* module = movie_module::Get();
    std::unique_ptr<MovieFileWriter> writer = module ? module->CreateWriter(path.toStdString()) : nullptr;
    if (!writer)
        return nullptr;
    return std::make_unique<AviMovieWriter>(std::move(writer));
}

// ---- Pictures, pages and image files -----------------------------------------------------

bool CheckOutputSize(const QString& path, int width, int height, int limit)
{
    // A size of no pixels, or one beyond the limit, is refused before any
    // file is made (a huge picture would exhaust the memory rather than fail).
    if (width > 0 && height > 0 && width <= limit && height <= limit)
        return true;
    ReportWarning(FormatStringId(IDS_MAP_BAD_IMAGE_SIZE, Utf8(path).c_str(), width, height));
    return false;
}

QImage MakeOutputPicture(const QString& path, int width, int height)
{
    QImage picture;
    if (!CheckOutputSize(path, width, height))
        return picture;
    // The pixels start uninitialised, so whoever draws must cover the whole picture. The image is
    // null when its memory cannot be had, which gets the same warning as a refused size.
    picture = QImage(width, height, QImage::Format_ARGB32);
    if (picture.isNull())
        ReportWarning(FormatStringId(IDS_MAP_BAD_IMAGE_SIZE, Utf8(path).c_str(), width, height));
    return picture;
}

// The largest size with the client's proportions that fits the page; an empty page or client gives
// an empty size. The side with the larger client-to-page ratio fills the page and the other
// follows: page 2000 by 3000 and client 800 by 400 give ratios 0.4 and 0.13, so the width stays
// 2000 and the height becomes 400 / 0.4 = 1000.
QSize FitToPage(const QSize& page, const QSize& client)
{
    if (page.isEmpty() || client.isEmpty())
        return QSize();
    int width = page.width(), height = page.height();
    const double kx = double(client.width()) / width;
    const double ky = double(client.height()) / height;
    if (kx > ky)
        height = int(std::lround(client.height() / kx));
    else
        width = int(std::lround(client.width() / ky));
    return QSize(width, height);
}

void PrintOnPrinter(QPrinter& printer, const std::function<void(QPainter&, const QSize&)>& page)
{
    QPainter painter;
    if (painter.begin(&printer)) {
        // The callback gets the printable area in device pixels, without the margins, at the
        // printer's current resolution.
        page(painter, printer.pageLayout().paintRectPixels(printer.resolution()).size());
        painter.end();
        return;
    }
    const QString name =
        printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
    ReportWarning(FormatStringId(IDS_MAP_PRINT_FAILED, Utf8(name).c_str()));
}

bool WriteOutputImage(const QString& path, const QByteArray& format, const QImage& image)
{
    QImageWriter writer(path, format);
    if (writer.write(image))
        return true;
    // No half-written picture stays behind under the chosen name.
    const QString error = writer.errorString();
    // Detaching the device closes the file the writer opened; some platforms refuse to remove a
    // file that is still open.
    writer.setDevice(nullptr);
    QFile::remove(path);
    ReportWarning(FormatStringId(IDS_MAP_SAVE_IMAGE_FAILED, Utf8(path).c_str(), Utf8(error).c_str()));
    return false;
}

bool SaveOutputPicture(const QString& path, const QByteArray& format, QSize size,
                       const std::function<void(QImage& picture)>& draw)
{
    QImage picture = MakeOutputPicture(path, size.width(), size.height());
    if (picture.isNull())
        return false;
    draw(picture);
    return WriteOutputImage(path, format, picture);
}

// ---- Movies ----------------------------------------------------------------------------

std::unique_ptr<PictureMovieWriter> OpenOutputMovie(const QString& path, const SaveMovieOptions& options)
{
    // The frame period divides the recording's time: none is refused before
    // a file is made.
    if (options.framePeriodMs <= 0) {
        ReportWarning(FormatStringId(IDS_MAP_BAD_FRAME_PERIOD, Utf8(path).c_str()));
        return nullptr;
    }
    std::unique_ptr<PictureMovieWriter> writer = MakePictureMovieWriter(path);
    if (!writer || !writer->Open(options.framePeriodMs, options.acceleration))
        return nullptr;
    int32_t result = 0;
    // The 32 bits agree with WriteTopDownFrame, which converts every other depth before writing.
    if (!writer->SetFormat(options.width, options.height, 32, result)) {
        ReportWarning(FormatStringId(IDS_MAP_AVI_FORMAT_FAILED, Utf8(path).c_str()));
        // Closed before the removal so that the writer no longer holds the file.
        writer->Close();
        QFile::remove(path);
        return nullptr;
    }
    return writer;
}

// Takes an image with its top row first and hands the writer a flipped copy, bottom row first. At
// 32 bits a row needs no padding, so a 640 by 480 frame is 640 * 4 * 480 = 1228800 bytes.
bool WriteTopDownFrame(PictureMovieWriter& writer, const QImage& image, double julianDate)
{
    QImage flipped = image.mirrored(false, true);
    if (flipped.depth() != 32)
        flipped = flipped.convertToFormat(QImage::Format_ARGB32);
    return writer.WriteFrame(flipped.constBits(), int64_t(flipped.bytesPerLine()) * flipped.height(), julianDate);
}

// Widened to 64 bits before multiplying so that long durations do not overflow. Two minutes at 40
// ms make 120000 / 40 = 3000 frames; a remainder is cut off, and a duration or period that is not
// positive gives 0.
int64_t ImmediateFrameCount(const SaveMovieOptions& options)
{
    return options.durationMinutes > 0 && options.framePeriodMs > 0
               ? int64_t(options.durationMinutes) * 60 * 1000 / options.framePeriodMs
               : 0;
}

std::string RecordingFrameText(int64_t frame, int64_t n)
{
    return n > 0 ? FormatStringId(IDS_MAP_RECORDING_FRAME, int(frame), int(n))
                 : FormatStringId(IDS_MAP_RECORDING_FRAME_OPEN, int(frame));
}

// Draws the first frame at once and paces the later ones. A negative duration runs until the stop
// event or a failed frame; a duration of 0 still records one frame, then ends after the next wait.
void RunRealTimeFrames(ViewEvent& stop, const SaveMovieOptions& options, const std::function<bool()>& frame)
{
    using Clock = std::chrono::steady_clock;
    const bool untilStopped = options.durationMinutes < 0;
    auto remaining = std::chrono::milliseconds(int64_t(std::max(options.durationMinutes, 0)) * 60 * 1000);
    const auto period = std::chrono::milliseconds(std::max(options.framePeriodMs, 1));
    Clock::time_point previous = Clock::now();
    bool first = true;
    while (true) {
        if (!first) {
            // Drawing time counts towards the period: with 40 ms, a frame that took 15 ms leaves a
            // wait of 25, and one that took 60 leaves none.
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - previous);
            if (stop.Wait(std::max(period - spent, std::chrono::milliseconds(0))))
                break;
            const Clock::time_point now = Clock::now();
            // Real elapsed time is charged, so slow frames make the movie have fewer frames rather
            // than run longer.
            remaining -= std::chrono::duration_cast<std::chrono::milliseconds>(now - previous);
            previous = now;
            if (!untilStopped && remaining <= std::chrono::milliseconds(0))
                break;
        } else if (stop.IsSet()) {
            break;
        }
        first = false;
        if (!frame())
            break;
    }
}

void RecordPictureMovie(const QString& path, const SaveMovieOptions& options, ViewEvent& stop,
                        const MoviePictures& pictures)
{
    // The period and the size are checked before a file is made.
    if (options.framePeriodMs <= 0) {
        // Called just for its warning: with such a period it returns null before making a writer.
        OpenOutputMovie(path, options);
        return;
    }
    QImage picture;
    // Either one picture is allocated here and reused for every frame, or it stays null and draw
    // has to supply it; a picture still null after draw ends the recording.
    if (pictures.picturePerRecording) {
        if (!CheckOutputSize(path, options.width, options.height, pictures.maxSide))
            return;
        picture = MakeOutputPicture(path, options.width, options.height);
        if (picture.isNull())
            return;
    } else if (!CheckOutputSize(path, options.width, options.height, pictures.maxSide)) {
        return;
    }
    std::unique_ptr<PictureMovieWriter> writer = OpenOutputMovie(path, options);
    if (!writer)
        return;
    // Without a date, as in real time, shown starts at 0. A false result, from drawing or from
    // writing, ends either kind of recording.
    const auto frame = [&](const std::optional<double>& julianDate) {
        double shown = julianDate.value_or(0);
        if (!pictures.draw(picture, julianDate, shown) || picture.isNull())
            return false;
        return WriteTopDownFrame(*writer, picture, shown);
    };
    if (options.immediate) {
        const int64_t n = ImmediateFrameCount(options);
        const double t0 = pictures.startImmediate ? pictures.startImmediate() : 0;
        for (int64_t i = 0; !stop.IsSet(); ++i) {
            // Each date is computed from the frame number, not added up, so rounding errors do not
            // accumulate. The divisor is the milliseconds of a day: at 1000 ms, frame 3600 lies
            // 1/24 day after t0.
            if (!frame(t0 + double(options.framePeriodMs) * double(i) / 86400000.0))
                break;
            if ((i + 1) % 10 == 0 && pictures.status)
                pictures.status(RecordingFrameText(i + 1, n));
            // At least one frame, also for a duration that is not positive.
            if (i + 1 >= n)
                break;
        }
    } else {
        RunRealTimeFrames(stop, options, [&] { return frame(std::nullopt); });
    }
    // Reached however the loop ended, so a stopped or failed recording keeps the frames written so
    // far.
    writer->Close();
}

// ---- The jobs --------------------------------------------------------------------------

void OutputJobs::Start(std::function<void()> body)
{
    // Held until the job is listed, so even a body that ends at once cannot mark itself done
    // earlier. The done flag is written and read under this lock; a job seen as done has therefore
    // released it, and joining it here cannot deadlock.
    std::lock_guard lock(lock_);
    // A job that ended has left its body: joining it returns at once.
    jobs_.remove_if([](Job& job) { return *job.done; });
    ++running_;
    jobIdle_.ResetEvent();
    auto done = std::make_shared<bool>(false);
    jobs_.push_back(Job{std::jthread([this, done, body = std::move(body)] {
                            body();
                            std::lock_guard end(lock_);
                            *done = true;
                            // A print or a recording that ended gives its
                            // command back; told before the view reads as idle.
                            NotifyCommandStateChanged();
                            // Just the last job to end signals idle; with two running, the first
                            // leaves the event reset.
                            if (--running_ == 0)
                                jobIdle_.Set();
                        }),
                        done});
}

// Waits for the bodies to end but does not ask them to: they take no stop token, so a recording
// must be stopped through its own event first. Jobs started after the swap are not waited for.
void OutputJobs::JoinAll()
{
    std::list<Job> jobs;
    {
        std::lock_guard lock(lock_);
        jobs.swap(jobs_);
    }
    // Joined outside the lock: each job takes it as it ends.
    for (Job& job : jobs)
        if (job.thread.joinable())
            job.thread.join();
}

int OutputJobs::Running() const
{
    std::lock_guard lock(lock_);
    // Counts unfinished bodies, not list entries: an ended job stays in jobs_ until the next Start
    // or JoinAll.
    return running_;
}
