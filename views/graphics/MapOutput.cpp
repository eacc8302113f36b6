// The world maps' printing, image saving and movie recording: each job on a
// thread of the view's output jobs that draws from a snapshot taken under
// the group lock, with backgrounds of its own, so the screen's cache and
// worker are left alone. The pages, files and movies are PictureOutput's.

#include "model/core/Report.h"
#include "views/framework/output/PictureOutput.h"
#include "views/framework/worker/ViewEvent.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/OutputJobStarts.h"
#include "views/graphics/ViewGdiplusMapProjection.h"
#include "ui/SaveOptions.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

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
        view_.exportKey_ = MapBackgroundKey();
    }
}

std::size_t ViewGdiplusMapProjection::ExportCacheBytes()
{
    std::lock_guard lock(exportLock_);
    return std::size_t(exportDayBackground_.sizeInBytes()) + std::size_t(exportNightBackground_.sizeInBytes());
}

void ViewGdiplusMapProjection::StopOutputJobs()
{
    HandOver().Worker().StopEvent().Set();
    outputJobs_.JoinAll();
}

ViewGdiplusMapProjection::ExportState ViewGdiplusMapProjection::TakeExportState()
{
    // Only the copies are made under the lock; the drawing is outside it.
    ExportState state;
    std::lock_guard lock(HandOver().Worker().GroupLock());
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
    const MapBackgroundKey key = BackgroundKeyFor(local.size(), state.settings, centerLon, state.dotScale);
    if (!(key == exportKey_) || exportDayBackground_.isNull()) {
        MapBackgrounds made = BuildBackgrounds(key);
        exportDayBackground_ = std::move(made.day);
        exportNightBackground_ = std::move(made.night);
        exportKey_ = key;
        ++exportBackgroundBuilds_;
    }

    // The layers note tool tips and invalid objects in a frame; the screen's
    // own frames report them, this one is dropped.
    MapFrame frame;
    DrawingScope<MapDrawing> scope(state.target, state.objects, &frame);
    scope->julianDate = state.julianDate;
    scope->centerLonDeg = centerLon;
    scope->settings = &state.settings;
    scope->dotScale = state.dotScale;
    scope->printingFonts = state.printingFonts;
    painter.save();
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    DrawMap(painter, local, exportDayBackground_, exportNightBackground_, outline, *scope);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    DrawLegend(painter, local, state.julianDate, options);
    painter.restore();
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
        ExportState state = TakeExportState();
        state.target = DrawingContext::Target::Print;
        state.printingFonts = printQuality >= 300;
        // A 1-dot line of a 1200-dpi page cannot be seen: lines and markers
        // keep the size in points they have on a screen.
        state.dotScale = std::max(1.0, printQuality / kScreenDotsPerInch);
        QPainter picture(&bitmap);
        SaveImageOptions options;
        options.width = width;
        options.height = height;
        options.timestampFontSize = 14;
        options.timestampColor = 0xFFFFFF;
        RenderExport(picture, bitmap.rect(), options, state);
    }
    painter.drawImage(QPoint(0, 0), bitmap);
}

void ViewGdiplusMapProjection::StartPrint()
{
    StartPrintJob(Output(), outputJobs_, printing_, GetTitlePrefix(), [this] {
        return [this](QPrinter& printer, const QSize& client) {
            const ExportUse use(*this);
            PrintOnPrinter(printer, [&](QPainter& painter, const QSize& page) {
                PrintPage(painter, page, printer.resolution(), client);
            });
        };
    });
}

// ---- Saving ------------------------------------------------------------------------------

void ViewGdiplusMapProjection::StartSave()
{
    const std::optional<ImageSaveRequest> save = ImageSaveRequestOf(Output());
    if (!save)
        return;
    outputJobs_.Start([this, save = *save] {
        const ExportUse use(*this);
        SaveOutputPicture(save.path, save.format, QSize(save.options.width, save.options.height),
                          [&](QImage& picture) { RenderToBitmap(picture, save.options); });
    });
}

// ---- Recording ---------------------------------------------------------------------------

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
            // Immediate frames: the settings and centre as they were when
            // the recording began; real-time ones: the live view.
            std::optional<ExportState> start;
            MoviePictures pictures;
            pictures.startImmediate = [&] {
                start = TakeExportState();
                start->target = DrawingContext::Target::Movie;
                return start->julianDate;
            };
            pictures.draw = [&](QImage& picture, const std::optional<double>& julianDate, double& shown) {
                ExportState state;
                if (julianDate && start) {
                    // The groups as they are now.
                    {
                        std::lock_guard lock(HandOver().Worker().GroupLock());
                        start->objects = Groups().TakeSnapshot();
                    }
                    start->julianDate = *julianDate;
                } else {
                    state = TakeExportState();
                    state.target = DrawingContext::Target::Movie;
                }
                const ExportState& drawn = julianDate && start ? *start : state;
                picture.fill(Qt::white);
                {
                    QPainter painter(&picture);
                    RenderExport(painter, picture.rect(), options, drawn);
                }
                shown = drawn.julianDate;
                return true;
            };
            pictures.status = [](const std::string& text) { SetStatusText(text); };
            RecordPictureMovie(path, options, HandOver().Worker().StopEvent(), pictures);
        }
        SetStatusText(std::string());
        idle.Set();
    });
}
