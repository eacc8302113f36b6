// The world maps' printing, image saving and movie recording: each job on a
// thread of its own that draws from a snapshot taken under the group lock,
// with backgrounds of its own, so the screen's cache and worker are left
// alone.

#include "views/graphics/MapOutput.h"

#include "model/core/Report.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "ui/video/AviWriter.h"
#include "views/framework/worker/ViewEvent.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/ViewGdiplusMapProjection.h"
#include "ui/SaveOptions.h"

#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>

// ---- The movie writer ------------------------------------------------------------------

namespace {

class AviMovieWriter final : public MapMovieWriter {
public:
    explicit AviMovieWriter(const QString& path) : writer_(path.toStdString()) {}
    bool Open(int framePeriodMs, int acceleration) override { return writer_.Open(framePeriodMs, acceleration); }
    bool SetFormat(int width, int height, int bitsPerPixel, int32_t& result) override
    {
        return writer_.SetFormat(width, height, bitsPerPixel, result);
    }
    bool WriteFrame(const void* bytes, int64_t byteCount, double /*julianDate*/) override
    {
        return writer_.WriteFrame(bytes, byteCount);
    }
    void Close() override { writer_.Close(); }

private:
    AviWriter writer_;
};

MapMovieWriterFactory& InstalledFactory()
{
    static MapMovieWriterFactory factory;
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

void SetMapMovieWriterFactory(MapMovieWriterFactory factory)
{
    std::lock_guard lock(FactoryLock());
    InstalledFactory() = std::move(factory);
}

std::unique_ptr<MapMovieWriter> MakeMapMovieWriter(const QString& path)
{
    {
        std::lock_guard lock(FactoryLock());
        if (InstalledFactory())
            return InstalledFactory()(path);
    }
    return std::make_unique<AviMovieWriter>(path);
}

// ---- Shared output steps ---------------------------------------------------------------

bool CheckOutputSize(const QString& path, int width, int height, int limit)
{
    // A size of no pixels, or one beyond the limit, is refused before any
    // file is made (a huge picture would exhaust the memory rather than fail).
    if (width > 0 && height > 0 && width <= limit && height <= limit)
        return true;
    ReportWarning(FormatStringId(IDS_MAP_BAD_IMAGE_SIZE, Utf8(path).c_str(), width, height));
    return false;
}

QImage MakeOutputBitmap(const QString& path, int width, int height)
{
    QImage bitmap;
    if (!CheckOutputSize(path, width, height))
        return bitmap;
    bitmap = QImage(width, height, QImage::Format_ARGB32);
    if (bitmap.isNull())
        ReportWarning(FormatStringId(IDS_MAP_BAD_IMAGE_SIZE, Utf8(path).c_str(), width, height));
    return bitmap;
}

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

bool WriteOutputImage(const QString& path, const QByteArray& format, const QImage& image)
{
    QImageWriter writer(path, format);
    if (writer.write(image))
        return true;
    // No half-written picture stays behind under the chosen name.
    const QString error = writer.errorString();
    writer.setDevice(nullptr);
    QFile::remove(path);
    ReportWarning(FormatStringId(IDS_MAP_SAVE_IMAGE_FAILED, Utf8(path).c_str(), Utf8(error).c_str()));
    return false;
}

std::unique_ptr<MapMovieWriter> OpenOutputMovie(const QString& path, const SaveMovieOptions& options)
{
    // The frame period divides the recording's time: none is refused before
    // a file is made.
    if (options.framePeriodMs <= 0) {
        ReportWarning(FormatStringId(IDS_MAP_BAD_FRAME_PERIOD, Utf8(path).c_str()));
        return nullptr;
    }
    std::unique_ptr<MapMovieWriter> writer = MakeMapMovieWriter(path);
    if (!writer->Open(options.framePeriodMs, options.acceleration))
        return nullptr;
    int32_t result = 0;
    if (!writer->SetFormat(options.width, options.height, 32, result)) {
        ReportWarning(FormatStringId(IDS_MAP_AVI_FORMAT_FAILED, Utf8(path).c_str()));
        writer->Close();
        QFile::remove(path);
        return nullptr;
    }
    return writer;
}

bool WriteTopDownFrame(MapMovieWriter& writer, const QImage& image, double julianDate)
{
    const QImage flipped = image.mirrored(false, true);
    return writer.WriteFrame(flipped.constBits(), int64_t(flipped.bytesPerLine()) * flipped.height(), julianDate);
}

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
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - previous);
            if (stop.Wait(std::max(period - spent, std::chrono::milliseconds(0))))
                break;
            const Clock::time_point now = Clock::now();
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

void PrintOnPrinter(QPrinter& printer, const std::function<void(QPainter&, const QSize&)>& page)
{
    QPainter painter;
    if (painter.begin(&printer)) {
        page(painter, printer.pageLayout().paintRectPixels(printer.resolution()).size());
        painter.end();
        return;
    }
    const QString name =
        printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName();
    ReportWarning(FormatStringId(IDS_MAP_PRINT_FAILED, Utf8(name).c_str()));
}

// ---- The jobs --------------------------------------------------------------------------

void MapOutputJobs::Start(std::function<void()> body)
{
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
                            if (--running_ == 0)
                                jobIdle_.Set();
                        }),
                        done});
}

void MapOutputJobs::JoinAll()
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

int MapOutputJobs::Running() const
{
    std::lock_guard lock(lock_);
    return running_;
}

// ---- Drawing an exported frame ---------------------------------------------------------

ViewGdiplusMapProjection::ExportUse::ExportUse(ViewGdiplusMapProjection& view) : view_(view)
{
    std::lock_guard lock(view_.exportLock_);
    ++view_.exportUsers_;
}

ViewGdiplusMapProjection::ExportUse::~ExportUse()
{
    // What the last print, save or recording drew with goes with it: at a
    // printer's resolution the two backgrounds are hundreds of megabytes.
    std::lock_guard lock(view_.exportLock_);
    if (--view_.exportUsers_ == 0) {
        view_.exportDayBackground_ = QImage();
        view_.exportNightBackground_ = QImage();
        view_.exportKey_ = BackgroundKey();
    }
}

std::size_t ViewGdiplusMapProjection::ExportCacheBytes()
{
    std::lock_guard lock(exportLock_);
    return std::size_t(exportDayBackground_.sizeInBytes()) + std::size_t(exportNightBackground_.sizeInBytes());
}

void ViewGdiplusMapProjection::StopOutputJobs()
{
    StopEvent().Set();
    outputJobs_.JoinAll();
}

ViewGdiplusMapProjection::ExportState ViewGdiplusMapProjection::TakeExportState()
{
    // Only the copies are made under the lock; the drawing is outside it.
    ExportState state;
    std::lock_guard lock(InstanceGroupLock());
    state.objects = Groups().TakeSnapshot();
    state.settings = settings_.edited;
    state.center = EditedCenter();
    state.julianDate = Time().GetViewJulianDate();
    return state;
}

void ViewGdiplusMapProjection::RenderFrameTo(QPainter& painter, const QRect& rect, const SaveImageOptions& options,
                                             const MapSettings* settings, double julianDate)
{
    ExportState state = TakeExportState();
    if (settings)
        state.settings = *settings;
    if (julianDate != 0)
        state.julianDate = julianDate;
    RenderExport(painter, rect, options, state);
}

void ViewGdiplusMapProjection::RenderExport(QPainter& painter, const QRect& rect, const SaveImageOptions& options,
                                            const ExportState& state)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    ViewCenter center = state.center;
    GeodeticPosition position;
    const double centerLon =
        center.GetPosition(state.julianDate, position, CenterSources()) ? position.GetLongitudeDeg() : 0.0;
    const QRect local(QPoint(0, 0), rect.size());
    QPainterPath outline;
    if (HasMapOutline())
        BuildMapOutlinePath(outline, local);

    // The print, save and record threads share the export backgrounds.
    std::lock_guard exportLock(exportLock_);
    GraphicServices& services = CurrentGraphicServices();
    BackgroundKey key;
    key.rect = local;
    key.settings = state.settings;
    key.centerLonDeg = centerLon;
    key.alphaBoundaries = services.GetAlphaBlend(AlphaBlend::Boundaries);
    key.alphaFillLand = services.GetAlphaBlend(AlphaBlend::FillLand);
    key.alphaFillSeas = services.GetAlphaBlend(AlphaBlend::FillSeas);
    key.dotScale = frameDotScale_;
    if (!(key == exportKey_) || exportDayBackground_.isNull()) {
        exportDayBackground_ =
            BuildBackground(services.EarthDayImage(), state.settings.colorDay, local, centerLon, state.settings);
        exportNightBackground_ =
            BuildBackground(services.EarthNightImage(), state.settings.colorNight, local, centerLon, state.settings);
        exportKey_ = key;
        ++exportBackgroundBuilds_;
    }

    // The layers note tool tips and invalid objects in a frame; the screen's
    // own frames report them, this one is dropped.
    MapFrame frame;
    frameJulianDate_ = state.julianDate;
    frameCenterLonDeg_ = centerLon;
    frameSnapshot_ = &state.objects;
    frameBeingDrawn_ = &frame;
    frameSettings_ = &state.settings;
    painter.save();
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    DrawMap(painter, local, exportDayBackground_, exportNightBackground_, outline);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    DrawLegend(painter, local, state.julianDate, options);
    painter.restore();
    frameSnapshot_ = nullptr;
    frameBeingDrawn_ = nullptr;
    frameSettings_ = nullptr;
}

void ViewGdiplusMapProjection::RenderToBitmap(QImage& bitmap, const SaveImageOptions& options)
{
    bitmap.fill(Qt::white);
    QPainter painter(&bitmap);
    RenderFrameTo(painter, bitmap.rect(), options, nullptr, 0);
}

// ---- Printing ----------------------------------------------------------------------------

void ViewGdiplusMapProjection::PrintPage(QPainter& painter, const QSize& pageSize, int printQuality,
                                         const QSize& clientSize)
{
    if (pageSize.isEmpty() || clientSize.isEmpty())
        return;
    // The view's aspect, as large as the page allows, at its top left.
    const QSize fit = FitToPage(pageSize, clientSize);
    const int width = fit.width(), height = fit.height();
    if (width <= 0 || height <= 0)
        return;
    // Drawn into a picture of the printer's dots (a printer cannot take the
    // day and night split's composition), whose labels take their printing
    // size from 300 dpi up.
    QImage bitmap(width, height, QImage::Format_RGB32);
    if (bitmap.isNull())
        return;
    const int dotsPerMeter = int(std::lround(std::max(printQuality, 1) / 0.0254));
    bitmap.setDotsPerMeterX(dotsPerMeter);
    bitmap.setDotsPerMeterY(dotsPerMeter);
    bitmap.fill(Qt::white);
    {
        const PrintingFonts printing(printQuality >= 300);
        // A 1-dot line of a 1200-dpi page cannot be seen: lines and markers
        // keep the size in points they have on a screen.
        const double oldScale = std::exchange(frameDotScale_, std::max(1.0, printQuality / kScreenDotsPerInch));
        QPainter picture(&bitmap);
        SaveImageOptions options;
        options.width = width;
        options.height = height;
        options.timestampFontSize = 14;
        options.timestampColor = 0xFFFFFF;
        RenderFrameTo(picture, bitmap.rect(), options, nullptr, 0);
        frameDotScale_ = oldScale;
    }
    painter.drawImage(QPoint(0, 0), bitmap);
}

void ViewGdiplusMapProjection::StartPrint()
{
    QPrinter* printer = Output().Printer();
    if (!printer || printing_.exchange(true))
        return;
    const QSize client = Output().ClientRect().size();
    printer->setDocName(GetTitlePrefix());
    outputJobs_.Start([this, printer, client] {
        const ExportUse use(*this);
        PrintOnPrinter(*printer, [&](QPainter& painter, const QSize& page) {
            PrintPage(painter, page, printer->resolution(), client);
        });
        printing_ = false;
    });
}

// ---- Saving ------------------------------------------------------------------------------

void ViewGdiplusMapProjection::StartSave()
{
    const QString path = Output().ExportPath();
    const QByteArray format = Output().ImageEncoder().toLatin1();
    const SaveImageOptions options = Output().ImageOptions();
    if (path.isEmpty())
        return;
    outputJobs_.Start([this, path, format, options] {
        const ExportUse use(*this);
        QImage bitmap = MakeOutputBitmap(path, options.width, options.height);
        if (bitmap.isNull())
            return;
        RenderToBitmap(bitmap, options);
        WriteOutputImage(path, format, bitmap);
    });
}

// ---- Recording ---------------------------------------------------------------------------

bool ViewGdiplusMapProjection::CanRecord() const
{
    return const_cast<ViewGdiplusMapProjection*>(this)->Output().RecordIdleEvent().IsSet();
}

void ViewGdiplusMapProjection::StartRecord()
{
    ViewEvent& idle = Output().RecordIdleEvent();
    if (!idle.IsSet())
        return;
    const QString path = Output().MoviePath();
    const SaveMovieOptions options = Output().MovieOptions();
    if (path.isEmpty())
        return;
    // Reset here, not on the thread, so that the command is off at once.
    idle.ResetEvent();
    outputJobs_.Start([this, path, options, &idle] {
        {
            const ExportUse use(*this);
            if (options.immediate)
                RecordImmediate(path, options);
            else
                RecordRealTime(path, options);
        }
        SetStatusText(std::string());
        idle.Set();
    });
}

bool ViewGdiplusMapProjection::RecordMovie(const QString& path, const SaveMovieOptions& options,
                                           const std::function<void(MapMovieWriter&, QImage&)>& frames)
{
    // The period and size are checked before a file is made.
    if (options.framePeriodMs <= 0)
        return OpenOutputMovie(path, options) != nullptr;
    QImage bitmap = MakeOutputBitmap(path, options.width, options.height);
    if (bitmap.isNull())
        return false;
    std::unique_ptr<MapMovieWriter> writer = OpenOutputMovie(path, options);
    if (!writer)
        return false;
    frames(*writer, bitmap);
    writer->Close();
    return true;
}

bool ViewGdiplusMapProjection::WriteMovieFrame(MapMovieWriter& writer, QImage& bitmap, double julianDate)
{
    return WriteTopDownFrame(writer, bitmap, julianDate);
}

void ViewGdiplusMapProjection::RecordImmediate(const QString& path, const SaveMovieOptions& options)
{
    RecordMovie(path, options, [&](MapMovieWriter& writer, QImage& bitmap) {
        // n frames a frame period of view time apart; a duration that is
        // not positive records until the view closes.
        const int64_t n = ImmediateFrameCount(options);
        ExportState state = TakeExportState();
        const double t0 = state.julianDate;
        for (int64_t i = 0; !StopEvent().IsSet(); ++i) {
            // The groups as they are now; the settings, centre and start as
            // they were when the recording began.
            {
                std::lock_guard lock(InstanceGroupLock());
                state.objects = Groups().TakeSnapshot();
            }
            state.julianDate = t0 + double(options.framePeriodMs) * double(i) / 86400000.0;
            bitmap.fill(Qt::white);
            {
                QPainter painter(&bitmap);
                RenderExport(painter, bitmap.rect(), options, state);
            }
            if (!WriteMovieFrame(writer, bitmap, state.julianDate))
                break;
            if ((i + 1) % 10 == 0)
                SetStatusText(RecordingFrameText(i + 1, n));
            if (n > 0 && i + 1 >= n)
                break;
        }
    });
}

void ViewGdiplusMapProjection::RecordRealTime(const QString& path, const SaveMovieOptions& options)
{
    RecordMovie(path, options, [&](MapMovieWriter& writer, QImage& bitmap) {
        RunRealTimeFrames(StopEvent(), options, [&] {
            // The live view: its groups, settings and date as they are now.
            const ExportState state = TakeExportState();
            bitmap.fill(Qt::white);
            {
                QPainter painter(&bitmap);
                RenderExport(painter, bitmap.rect(), options, state);
            }
            return WriteMovieFrame(writer, bitmap, state.julianDate);
        });
    });
}
