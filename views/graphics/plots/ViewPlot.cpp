#include "views/graphics/plots/ViewPlot.h"

#include "views/framework/output/ViewPicture.h"

#include "model/core/Report.h"
#include "ui/MarkerShapes.h"
#include "views/graphics/plots/GraphicOutput.h"
#include "views/graphics/plots/PlotOutputRules.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <QToolTip>

void ApplyPlotQuality(QPainter& painter, PlotQuality quality)
{
    if (quality == PlotQuality::Defaults)
        return;
    const bool high = quality == PlotQuality::HighQuality;
    painter.setRenderHint(QPainter::Antialiasing, high);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, high);
    // Text keeps the painter's own rendering at high speed.
    if (high)
        painter.setRenderHint(QPainter::TextAntialiasing, true);
}

ViewPlot::ViewPlot(QWidget* parent) : ViewGdiplusProjection(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

ViewPlot::~ViewPlot()
{
    // The worker and the outputs draw through this class.
    StopWorkerThread();
    WaitForOutputs();
}

bool ViewPlot::CanSave(bool* savesAsText) const
{
    if (savesAsText)
        *savesAsText = false;
    return true;
}

bool ViewPlot::CanRecord() const
{
    return const_cast<ViewPlot*>(this)->Output().RecordIdleEvent().IsSet();
}

std::shared_ptr<const PictureFrame> ViewPlot::CurrentFrame() const
{
    return picture_.Frame();
}

QRect ViewPlot::ClientRectangle() const
{
    return picture_.ClientRect();
}

void ViewPlot::WaitForOutputs()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(outputsLock_);
        threads.swap(outputs_);
    }
    for (std::thread& thread : threads)
        if (thread.joinable())
            thread.join();
}

void ViewPlot::StartOutput(std::function<void()> body)
{
    std::lock_guard lock(outputsLock_);
    outputs_.emplace_back(std::move(body));
}

// ---- The frame (worker) --------------------------------------------------------------------

std::shared_ptr<const ViewResult> ViewPlot::Compute(const ViewObjectSnapshot& snapshot)
{
    const QRect rect = ClientRectangle();
    auto frame = std::make_shared<PictureFrame>();
    frame->rect = rect;
    Drawing drawing;
    drawing.snapshot = &snapshot;
    drawing.frame = frame.get();
    drawing.julianDate = Time().ViewJulianDate();
    drawing.center = CenterPosition();
    frame->julianDate = drawing.julianDate;
    if (rect.width() <= 0 || rect.height() <= 0)
        return frame;

    std::lock_guard lock(drawLock_);
    if (workerImage_.size() != rect.size()) {
        workerImage_ = AllocatePicture(rect.size(), QImage::Format_ARGB32_Premultiplied, "plot");
        ++imageCreations_;
    }
    if (workerImage_.isNull())
        return frame;
    {
        QPainter painter(&workerImage_);
        ApplyPlotQuality(painter, FrameQuality());
        const QRect local(QPoint(0, 0), rect.size());
        FillBackground(painter, local);
        DrawLayers(painter, local, drawing);
    }
    if (StopRequested())
        return nullptr;
    // The published copy shares the pixels until the next frame paints the
    // worker's image, which then detaches from it.
    frame->image = workerImage_;
    frame->FinishToolPoints();
    return frame;
}

void ViewPlot::OnResult()
{
    if (const std::shared_ptr<const PictureFrame> frame = CurrentFrame())
        picture_.TakeFrame(*frame);
    update();
    if (lastCursorPosition_.x() >= 0)
        OnHover(lastCursorPosition_);
}

void ViewPlot::DrawMark(QPainter& painter, const QRect& rect, const Drawing& drawing, ObjectId id,
                        TrackableObjectInstance* instance, const std::string& name, const QPoint& at, int halfSize)
{
    const TrackableObjectInstance::Attributes attributes = instance->GetAttributes();
    const QColor color = ColorFromRef(attributes.color);
    const int x = at.x(), y = at.y();
    painter.save();
    // Markers are whole pixels of the exact colour.
    painter.setRenderHint(QPainter::Antialiasing, false);
    DrawShapeGdiplus(painter, QPen(color, 1), rect.left() + x, rect.top() + y, attributes.shape, halfSize, 0.0);
    painter.restore();
    if (attributes.displayLabel)
        DrawLabel(painter, QString::fromStdString(name), color, ColorFromRef(attributes.colorBackground),
                  attributes.opaque, halfSize, x, y, rect, kPlaceAutomatic, kPlaceAutomatic);
    if (drawing.frame)
        drawing.frame->tooltips.push_back({QRect(x - halfSize, y - halfSize, 2 * halfSize + 1, 2 * halfSize + 1), id,
                                           CSharedPtr<CSmartPtr>(instance)});
}

// ---- The window (user-interface thread) -------------------------------------------------------

void ViewPlot::paintEvent(QPaintEvent* event)
{
    picture_.Paint(*event);
}

void ViewPlot::resizeEvent(QResizeEvent* event)
{
    picture_.Resize(*event);
    QToolTip::hideText();
    ViewGdiplusProjection::resizeEvent(event);
}

void ViewPlot::keyPressEvent(QKeyEvent* event)
{
    double lonChange = 0, latChange = 0;
    switch (event->key()) {
    case Qt::Key_Left: lonChange = 1; break;
    case Qt::Key_Right: lonChange = -1; break;
    case Qt::Key_Up: latChange = -1; break;
    case Qt::Key_Down: latChange = 1; break;
    default: ViewGdiplusProjection::keyPressEvent(event); return;
    }
    PanCenter(Time().GetViewJulianDate(), lonChange, latChange, true);
    event->accept();
}

// ---- Print, save and record (their threads) -----------------------------------------------------

void ViewPlot::DrawForOutput(QPainter& painter, const QRect& rect, const SaveImageOptions* legend,
                             const double* julianDate)
{
    ViewObjectSnapshot snapshot;
    {
        std::lock_guard lock(InstanceGroupLock());
        if (julianDate)
            CommitRecordingSettings();
        else
            CommitEditedSettings();
        snapshot = Groups().TakeSnapshot();
    }
    Drawing drawing;
    drawing.snapshot = &snapshot;
    if (julianDate) {
        drawing.julianDate = *julianDate;
        std::lock_guard lock(SettingsLock());
        GeodeticPosition center;
        if (CommittedCenter().GetPosition(*julianDate, center, CenterSources()))
            drawing.center = center;
    } else {
        drawing.julianDate = Time().ViewJulianDate();
        drawing.center = CenterPosition();
    }
    std::lock_guard lock(drawLock_);
    FillBackground(painter, rect);
    DrawLayers(painter, rect, drawing);
    if (legend)
        DrawLegend(painter, rect, drawing.julianDate, *legend);
}

namespace {

// The thread prints on its own printer: the view's stays free for the next
// print dialog while this job runs.
std::shared_ptr<QPrinter> CopyPrinter(const QPrinter& chosen)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(chosen.outputFormat());
    if (chosen.outputFormat() == QPrinter::NativeFormat)
        printer->setPrinterName(chosen.printerName());
    printer->setOutputFileName(chosen.outputFileName());
    printer->setResolution(chosen.resolution());
    printer->setPageLayout(chosen.pageLayout());
    printer->setCopyCount(chosen.copyCount());
    printer->setCollateCopies(chosen.collateCopies());
    printer->setColorMode(chosen.colorMode());
    printer->setDuplex(chosen.duplex());
    printer->setFullPage(chosen.fullPage());
    return printer;
}

} // namespace

void ViewPlot::StartPrint()
{
    if (!Output().Printer() || printing_.exchange(true))
        return;
    const std::shared_ptr<QPrinter> printer = CopyPrinter(*Output().Printer());
    const int quality = Output().PrintQuality();
    const QRect window = ClientRectangle();
    const QString name = DocumentName();
    StartOutput([this, printer, quality, window, name] {
        PrintPicture(*printer, quality, window, name,
                     [this](QPainter& painter, const QRect& rect) {
                         painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                         DrawForOutput(painter, rect, nullptr, nullptr);
                     });
        printing_ = false;
    });
}

void ViewPlot::StartSave()
{
    if (saving_.exchange(true))
        return;
    const QString path = Output().ExportPath();
    const QString encoder = Output().ImageEncoder();
    const SaveImageOptions options = Output().ImageOptions();
    StartOutput([this, path, encoder, options] {
        if (options.width > 0 && options.height > 0) {
            QImage image(options.width, options.height, QImage::Format_ARGB32);
            if (!image.isNull()) {
                {
                    QPainter painter(&image);
                    ApplyPlotQuality(painter, ImageQuality());
                    DrawForOutput(painter, QRect(0, 0, options.width, options.height), &options, nullptr);
                }
                SaveImageFile(image, path, encoder);
            }
        }
        saving_ = false;
    });
}

void ViewPlot::StartRecord()
{
    ViewEvent& idle = Output().RecordIdleEvent();
    if (!idle.IsSet())
        return;
    idle.ResetEvent();
    const QString path = Output().MoviePath();
    const SaveMovieOptions options = Output().MovieOptions();
    StartOutput([this, path, options, &idle] {
        double startDate = 0;
        MovieDrawing drawing;
        drawing.prepareImmediate = [this, &startDate] {
            std::lock_guard lock(InstanceGroupLock());
            TakeRecordingSettings();
            startDate = Time().ViewJulianDate();
        };
        drawing.frame = [this, &startDate, &options](QImage& image, int64_t index) {
            image.fill(Qt::transparent);
            QPainter painter(&image);
            ApplyPlotQuality(painter, ImageQuality());
            const QRect rect(0, 0, image.width(), image.height());
            if (index < 0) {
                DrawForOutput(painter, rect, &options, nullptr);
            } else {
                const double date = plot_output::ImmediateFrameDate(startDate, options.framePeriodMs, index);
                DrawForOutput(painter, rect, &options, &date);
            }
            return painter.isActive();
        };
        RecordMovie(path, options, StopEvent(), drawing);
        idle.Set();
    });
}
