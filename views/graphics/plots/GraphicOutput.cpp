/*
 * Prints a drawing callback onto a page, writes an image to a file, and runs the immediate and
 * real-time recording loops. A recording gets its writer from MakeMovieWriter, opens it, sets the
 * format, then sends each frame through the view's callback and WriteImage before closing. The
 * installed factory is shared by the whole process and guarded by a mutex; printing, saving and
 * recording otherwise keep their painters, images and writers in locals of the calling thread.
 */
#include "views/graphics/plots/GraphicOutput.h"

#include "model/core/Report.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "ui/video/AviWriter.h"
#include "views/graphics/plots/PlotOutputRules.h"

#include <QImageWriter>
#include <QPainter>
#include <QPrinter>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

class AviFrameWriter final : public MovieFrameWriter {
public:
    explicit AviFrameWriter(const std::string& path) : writer_(path) {}
    bool Open(int framePeriodMs, int acceleration) override { return writer_.Open(framePeriodMs, acceleration); }
    bool SetFormat(int width, int height, int bitsPerPixel, int32_t& result) override
    {
        return writer_.SetFormat(width, height, bitsPerPixel, result);
    }
    bool WriteFrame(const void* bytes, int64_t byteCount) override { return writer_.WriteFrame(bytes, byteCount); }
    void Close() override { writer_.Close(); }

private:
    AviWriter writer_;
};

// A function-local static is built on first use, and thread-safely, so neither the lock nor the
// factory depends on the initialisation order of other files.
std::mutex& FactoryLock()
{
    static std::mutex lock;
    return lock;
}

MovieWriterFactory& Factory()
{
    static MovieWriterFactory factory;
    return factory;
}

// The frame bottom-up, as the writer takes 32-bit rows.
bool WriteImage(MovieFrameWriter& writer, const QImage& image)
{
    // A 32-bit row has no padding, so the whole image goes out as one block: 640 x 480 makes 2560
    // x 480 = 1,228,800 bytes.
    const QImage flipped = image.mirrored(false, true).convertToFormat(QImage::Format_ARGB32);
    return writer.WriteFrame(flipped.constBits(), int64_t(flipped.bytesPerLine()) * flipped.height());
}

} // namespace

void SetMovieWriterFactory(MovieWriterFactory factory)
{
    std::lock_guard lock(FactoryLock());
    Factory() = std::move(factory);
}

std::unique_ptr<MovieFrameWriter> MakeMovieWriter(const std::string& path)
{
    {
        // The lock stays held while the factory runs; a factory that called SetMovieWriterFactory
        // would deadlock, as std::mutex is not recursive.
        std::lock_guard lock(FactoryLock());
        if (Factory())
            return Factory()(path);
    }
    return std::make_unique<AviFrameWriter>(path);
}

bool PrintPicture(QPrinter& printer, int printQuality, const QRect& window, const QString& documentName,
                  const DrawPicture& draw)
{
    printer.setDocName(documentName);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const plot_output::Size page = plot_output::FitPageToWindow({window.width(), window.height()},
                                                                {printer.width(), printer.height()});
    const QRect rect(0, 0, page.width, page.height);
    // A very flat window can round to nothing: 3000 x 1 on a 1000 x 1000 page gives height round(1
    // / 3) = 0. The page is then ended blank and counts as printed.
    if (rect.isEmpty()) {
        painter.end();
        return true;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (plot_output::UnitsForQuality(printQuality).documentUnits) {
        // The printer's device units are its dots already: the document
        // unit scaled by 300 / quality.
        painter.setClipRect(rect);
        draw(painter, rect);
        painter.setClipping(false);
    } else {
        QImage pixels(rect.size(), QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::white);
        {
            // The inner scope ends this painter before the image is read by drawImage below.
            QPainter onImage(&pixels);
            onImage.setClipRect(rect);
            draw(onImage, rect);
        }
        painter.drawImage(0, 0, pixels);
    }
    painter.end();
    return true;
}

bool SaveImageFile(const QImage& image, const QString& path, const QString& format)
{
    QImageWriter writer(path, format.toLatin1());
    if (writer.write(image))
        return true;
    // QImageWriter's errors start at 0 for "unknown"; the message carries a
    // number that is never 0.
    const int status = int(writer.error()) + 1;
    ReportWarning(FormatStringId(IDS_MAP_SAVE_IMAGE_FAILED, path.toUtf8().constData(), std::to_string(status).c_str()));
    return false;
}

void RecordMovie(const QString& path, const SaveMovieOptions& options, ViewEvent& stop, const MovieDrawing& drawing)
{
    if (options.width <= 0 || options.height <= 0)
        return;
    // One image is reused for all frames. It is null when the size cannot be allocated, and then
    // no writer is made.
    QImage image(options.width, options.height, QImage::Format_ARGB32);
    if (image.isNull())
        return;
    const std::string file = path.toStdString();
    std::unique_ptr<MovieFrameWriter> writer = MakeMovieWriter(file);
    if (!writer || !writer->Open(options.framePeriodMs, options.acceleration))
        return;
    int32_t result = 0;
    if (!writer->SetFormat(options.width, options.height, 32, result)) {
        ReportWarning(FormatStringId(IDS_MAP_AVI_FORMAT_FAILED, file.c_str()));
        // Closed before the removal, since Windows normally refuses to delete a file that is still
        // open.
        writer->Close();
        std::remove(file.c_str());
        return;
    }
    const auto writeFrame = [&](int64_t index) {
        return drawing.frame(image, index) && WriteImage(*writer, image);
    };

    if (options.immediate) {
        const int64_t count = plot_output::ImmediateFrameCount(options.durationMinutes, options.framePeriodMs);
        if (drawing.prepareImmediate)
            drawing.prepareImmediate();
        if (!stop.IsSet()) {
            for (int64_t i = 0;; ++i) {
                // The count is tested after writing, so a count of 0 still gives one frame. One
                // minute at 40 ms gives 1500 frames, index 0 to 1499.
                if (!writeFrame(i) || i + 1 >= count || stop.IsSet())
                    break;
            }
        }
    } else {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::milliseconds(std::max(options.framePeriodMs, 0));
        // A negative duration records until stop is set; 0 skips the loop and writes no frame.
        const bool untilStopped = options.durationMinutes < 0;
        double remainingSeconds = double(options.durationMinutes) * 60.0;
        bool written = true;
        bool first = true;
        Clock::time_point previous = Clock::now();
        while ((untilStopped || remainingSeconds > 0) && written) {
            if (!first) {
                // Measured from the start of the previous frame, so drawing time is part of the
                // period: 30 ms of drawing in a 100 ms period leaves a wait of 70 ms, and an
                // overrun leaves 0.
                const auto wait = previous + period - Clock::now();
                if (stop.Wait(std::max(std::chrono::duration_cast<std::chrono::milliseconds>(wait),
                                       std::chrono::milliseconds(0))))
                    break;
            } else if (stop.IsSet()) {
                break;
            }
            const Clock::time_point now = Clock::now();
            written = writeFrame(-1);
            // Real elapsed time is subtracted, not the nominal period, so slow drawing yields
            // fewer frames rather than a longer recording.
            if (!first && !untilStopped)
                remainingSeconds -= std::chrono::duration<double>(now - previous).count();
            previous = now;
            first = false;
        }
    }
    writer->Close();
}
