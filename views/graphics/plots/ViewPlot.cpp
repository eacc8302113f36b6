/*
 * Draws a plot's whole picture for the window, a printed page, a saved image or the frames of a
 * movie, with the background and layers supplied by the derived class. For the window, Compute
 * paints the worker's image and publishes it as a frame, which OnResult takes over and paintEvent
 * shows. The outputs run as jobs that draw through DrawForOutput with a context of their own, so
 * labels_ and workerImage_ are left to the worker. One job of each kind runs at a time, and the
 * destructor stops the worker and then joins the jobs.
 */
#include "views/graphics/plots/ViewPlot.h"

#include "views/framework/output/ViewPicture.h"

#include "model/core/Report.h"
#include "ui/MarkerShapes.h"
#include "views/framework/output/PictureOutput.h"
#include "views/graphics/plots/PlotOutputRules.h"

#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <QToolTip>

#include <optional>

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
    SetCapabilities({.prints = true, .saves = true, .records = true});
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
}

ViewPlot::~ViewPlot()
{
    // The worker and the outputs draw through this class.
    HandOver().Worker().Stop();
    // A recording job holds the worker's StopEvent, so the worker is stopped before this wait for
    // the jobs to end.
    WaitForOutputs();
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
    outputJobs_.JoinAll();
}

// ---- The frame (worker) --------------------------------------------------------------------

std::shared_ptr<const ViewResult> ViewPlot::Compute(const ViewObjectSnapshot& snapshot)
{
    if (!picture_.BeginFrame()) {
        // Released: the worker's picture goes with the window's.
        if (picture_.Released())
            workerImage_ = QImage();
        return nullptr;
    }
    // Read once, so that the image, the drawing and the frame's own rectangle agree even when the
    // window is resized meanwhile.
    const QRect rect = ClientRectangle();
    auto frame = std::make_shared<PictureFrame>();
    frame->rect = rect;
    DrawingScope scope(snapshot, frame.get());
    scope->julianDate = Time().ViewJulianDate();
    scope->center = CenterPosition();
    frame->julianDate = scope->julianDate;
    if (rect.width() <= 0 || rect.height() <= 0)
        return frame;

    // The image is kept while the size stays the same. A null image has size 0 by 0, which differs
    // from the rectangle here, so a failed allocation is tried again at the next frame.
    if (workerImage_.size() != rect.size()) {
        workerImage_ = AllocatePicture(rect.size(), QImage::Format_ARGB32_Premultiplied, "plot");
        ++imageCreations_;
    }
    if (workerImage_.isNull())
        return frame;
    {
        // The block ends the painter before the image is shared below; Qt copies all the pixels of
        // an image that is still being painted.
        QPainter painter(&workerImage_);
        ApplyPlotQuality(painter, FrameQuality());
        const QRect local(QPoint(0, 0), rect.size());
        FillBackground(painter, local);
        DrawLayers(painter, local, *scope);
    }
    labels_.DropUnused();
    if (HandOver().Worker().StopRequested())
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
    // The new frame may have moved objects under a resting cursor, so the hover is worked out
    // again, after TakeFrame has brought that frame in. A negative x skips it.
    if (lastCursorPosition_.x() >= 0)
        OnHover(lastCursorPosition_);
}

namespace {

// The tooltip area of a marker at (x, y) of the rectangle, for a window frame.
void RegisterMarkerTooltip(const DrawingContext& drawing, ObjectId id, TrackableObjectInstance* instance, int x, int y,
                           int halfSize)
{
    // The area is relative to the rectangle, without its corner. A mark at (10, 20) with half size
    // 3 gets columns 7 to 13 and rows 17 to 23. Without a frame nothing is registered.
    if (drawing.frame)
        drawing.frame->tooltips.push_back({QRect(x - halfSize, y - halfSize, 2 * halfSize + 1, 2 * halfSize + 1), id,
                                           CSharedPtr<CSmartPtr>(instance)});
}

} // namespace

// A window frame goes through the kept labels and the two steps PlaceMark and PaintMark. An output
// draws marker and label directly, since it runs on its own thread and labels_ belongs to the
// worker.
void ViewPlot::DrawMark(QPainter& painter, const QRect& rect, const DrawingContext& drawing, ObjectId id,
                        TrackableObjectInstance* instance, const std::string& name, const QPoint& at, int halfSize)
{
    const TrackableObjectInstance::Attributes attributes = instance->GetAttributes();
    if (drawing.OnScreen()) {
        // Each name is measured and laid out once while the font stays.
        const LabelLayouts::Label* label = nullptr;
        // The font is set before Find, since names are measured in it. An object without a shown
        // name leaves label null, and PlaceMark then places the marker alone.
        if (attributes.displayLabel && !name.empty()) {
            UseLabelFont(painter, rect);
            label = &labels_.Find(name);
        }
        PlacedMark mark;
        PlaceMark(rect, drawing, id, instance, attributes, label, at, halfSize, mark);
        PaintMark(painter, rect, mark, nullptr, nullptr);
        return;
    }
    const QColor color = ColorFromRef(attributes.color);
    const int x = at.x(), y = at.y();
    DrawWholePixelMarker(painter, QPen(color, 1), rect.left() + x, rect.top() + y, attributes.shape, halfSize);
    if (attributes.displayLabel)
        DrawLabel(painter, QString::fromStdString(name), color, ColorFromRef(attributes.colorBackground),
                  attributes.opaque, halfSize, x, y, rect, kPlaceAutomatic, kPlaceAutomatic);
    RegisterMarkerTooltip(drawing, id, instance, x, y, halfSize);
}

// Copies the instance's style into the mark, so PaintMark needs no access to the instance and can
// run on another thread. The label in the mark still belongs to labels_ and must be painted before
// Compute calls DropUnused.
void ViewPlot::PlaceMark(const QRect& rect, const DrawingContext& drawing, ObjectId id,
                         TrackableObjectInstance* instance, const TrackableObjectInstance::Attributes& attributes,
                         const LabelLayouts::Label* label, const QPoint& at, int halfSize, PlacedMark& mark)
{
    mark.placed = true;
    mark.at = at;
    mark.halfSize = halfSize;
    mark.shape = attributes.shape;
    mark.color = ColorFromRef(attributes.color);
    mark.background = ColorFromRef(attributes.colorBackground);
    mark.opaque = attributes.opaque;
    const int x = at.x(), y = at.y();
    // A screen frame's image is its rectangle: a marker or label wholly
    // outside it is not painted (most of a whole catalogue lies far below
    // a sky plot's horizon).
    const QRect image(QPoint(0, 0), rect.size());
    // Both rectangles add 2 pixels around the marker: half size 3 at x = 10 reaches columns 5 to
    // 15. markerReach includes the corner of rect, as PaintMark compares it with a clip of the
    // painter; the test against the image does not.
    mark.markerReach = QRect(rect.left() + x - halfSize - 2, rect.top() + y - halfSize - 2, 2 * halfSize + 5,
                             2 * halfSize + 5);
    mark.marker = QRect(x - halfSize - 2, y - halfSize - 2, 2 * halfSize + 5, 2 * halfSize + 5).intersects(image);
    if (attributes.displayLabel && label) {
        // DrawLabel's steps, painting only a label that reaches the image
        // (with its pill's ends and a few pixels of glyph overhang).
        labels_.CountFound(*label);
        mark.box = PlaceLabel(label->size, halfSize, x, y, rect, kPlaceAutomatic, kPlaceAutomatic);
        const double h = mark.box.box.height();
        // A label 16 high is widened by 12 at each end, 8 for the pill and 4 for the overhang, and
        // by 4 above and below. toAlignedRect then rounds outward, so a partly covered pixel still
        // counts as reached.
        const QRectF reach = mark.box.box.adjusted(-h / 2 - 4, -4, h / 2 + 4, 4);
        if (reach.intersects(QRectF(image))) {
            mark.label = label;
            mark.labelReach = reach.toAlignedRect();
        }
    }
    RegisterMarkerTooltip(drawing, id, instance, x, y, halfSize);
}

void ViewPlot::DrawWholePixelMarker(QPainter& painter, const QPen& pen, int x, int y, int shape, int halfSize)
{
    // The shape puts the pen and brush back.
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, false);
    DrawShapeGdiplus(painter, pen, x, y, shape, halfSize, 0.0);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

void ViewPlot::UseLabelFont(QPainter& painter, const QRect& rect)
{
    labels_.Use(painter, CommittedFont(), GetLabelFontSize(painter, rect), [&] { return LabelFontFor(painter, rect); });
}

void ViewPlot::PaintMark(QPainter& painter, const QRect& rect, const PlacedMark& mark, const QRect* clip,
                         const LabelLayouts::ThreadFont* font) const
{
    if (!mark.placed)
        return;
    if (mark.marker && (!clip || mark.markerReach.intersects(*clip)))
        DrawWholePixelMarker(painter, QPen(mark.color, 1), rect.left() + mark.at.x(), rect.top() + mark.at.y(),
                             mark.shape, mark.halfSize);
    if (mark.label && (!clip || mark.labelReach.intersects(*clip))) {
        if (font)
            labels_.Paint(painter, *mark.label, mark.box, mark.color, mark.background, mark.opaque, *font);
        else
            labels_.Paint(painter, *mark.label, mark.box, mark.color, mark.background, mark.opaque);
    }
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
    // An arrow sets one change to 1 or -1 and leaves the other 0; Left gives 1 in longitude. Other
    // keys return through the base class and are not accepted here.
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

double ViewPlot::DrawForOutput(QPainter& painter, const QRect& rect, DrawingContext::Target target,
                               const SaveImageOptions* legend, const double* julianDate)
{
    // A date means a frame of an immediate recording, drawn with the settings
    // TakeRecordingSettings took at its start, so later edits on the page do not show in it.
    // Otherwise the edited settings are committed first. The commit is made with the group lock
    // held, as CommitRecordingSettings requires.
    DrawingScope scope(*this, target, [&](DrawingContext&) {
        if (julianDate)
            CommitRecordingSettings();
        else
            CommitEditedSettings();
    });
    if (julianDate) {
        scope->julianDate = *julianDate;
        // Commits write the centre under this lock. It is evaluated at the frame's date, so a
        // centre on a satellite follows it through the movie; when no position is found,
        // scope->center stays as the scope made it.
        std::lock_guard lock(HandOver().SettingsLock());
        GeodeticPosition center;
        if (CommittedCenter().GetPosition(*julianDate, center, CenterSources()))
            scope->center = center;
    } else {
        scope->julianDate = Time().ViewJulianDate();
        scope->center = CenterPosition();
    }
    FillBackground(painter, rect);
    DrawLayers(painter, rect, *scope);
    if (legend)
        DrawLegend(painter, rect, scope->julianDate, *legend);
    return scope->julianDate;
}

namespace {

// The thread prints on its own printer: the view's stays free for the next
// print dialog while this job runs.
std::shared_ptr<QPrinter> CopyPrinter(const QPrinter& chosen)
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(chosen.outputFormat());
    // Giving a valid printer name switches a QPrinter to native output, so the name is left out
    // for a PDF.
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

void ViewPlot::PrintPage(QPainter& painter, const QSize& pageSize, int printQuality, const QRect& window)
{
    // A window of 800 by 600 on a page of 4000 by 6000 units gives 4000 by 3000, placed at the
    // page's origin.
    const plot_output::Size page =
        plot_output::FitPageToWindow({window.width(), window.height()}, {pageSize.width(), pageSize.height()});
    const QRect rect(0, 0, page.width, page.height);
    if (rect.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (plot_output::UnitsForQuality(printQuality).documentUnits) {
        // The printer's device units are its dots already: the document
        // unit scaled by 300 / quality.
        painter.setClipRect(rect);
        DrawForOutput(painter, rect, DrawingContext::Target::Print, nullptr, nullptr);
        painter.setClipping(false);
    } else {
        QImage pixels(rect.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined pixels, so they are set before the drawing. The block below
        // ends its painter before drawImage reads them.
        pixels.fill(Qt::white);
        {
            QPainter onImage(&pixels);
            onImage.setClipRect(rect);
            onImage.setCompositionMode(QPainter::CompositionMode_SourceOver);
            DrawForOutput(onImage, rect, DrawingContext::Target::Print, nullptr, nullptr);
        }
        painter.drawImage(0, 0, pixels);
    }
}

void ViewPlot::StartPrint()
{
    // The printer is tested first: with none chosen the flag must stay clear, as no job would
    // start to clear it.
    if (!Output().Printer() || printing_.exchange(true))
        return;
    const std::shared_ptr<QPrinter> printer = CopyPrinter(*Output().Printer());
    const int quality = Output().PrintQuality();
    const QRect window = ClientRectangle();
    printer->setDocName(DocumentName());
    outputJobs_.Start([this, printer, quality, window] {
        PrintOnPrinter(*printer, [&](QPainter& painter, const QSize& page) {
            PrintPage(painter, page, quality, window);
        });
        printing_ = false;
    });
}

void ViewPlot::StartSave()
{
    // exchange returns the old value, so a second call during a save leaves without starting, and
    // the flag stays set for the running job.
    if (saving_.exchange(true))
        return;
    const QString path = Output().ExportPath();
    const QByteArray format = Output().ImageEncoder().toLatin1();
    const SaveImageOptions options = Output().ImageOptions();
    outputJobs_.Start([this, path, format, options] {
        SaveOutputPicture(path, format, QSize(options.width, options.height), [&](QImage& picture) {
            QPainter painter(&picture);
            ApplyPlotQuality(painter, ImageQuality());
            DrawForOutput(painter, picture.rect(), DrawingContext::Target::Image, &options, nullptr);
        });
        saving_ = false;
    });
}

void ViewPlot::StartRecord()
{
    ViewEvent& idle = Output().RecordIdleEvent();
    if (!idle.IsSet())
        return;
    // Reset before the job starts, so that a second call already finds a recording running. The
    // job refers to the event itself, which has to outlive it.
    idle.ResetEvent();
    const QString path = Output().MoviePath();
    const SaveMovieOptions options = Output().MovieOptions();
    outputJobs_.Start([this, path, options, &idle] {
        MoviePictures pictures;
        pictures.startImmediate = [this] {
            std::lock_guard lock(HandOver().Worker().GroupLock());
            TakeRecordingSettings();
            return Time().ViewJulianDate();
        };
        pictures.draw = [this, &options](QImage& picture, const std::optional<double>& julianDate, double& shown) {
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            ApplyPlotQuality(painter, ImageQuality());
            shown = DrawForOutput(painter, picture.rect(), DrawingContext::Target::Movie, &options,
                                  julianDate ? &*julianDate : nullptr);
            // False when the painter could not begin on the picture, for example on a null image.
            return painter.isActive();
        };
        pictures.status = [](const std::string& text) { SetStatusText(text); };
        RecordPictureMovie(path, options, HandOver().Worker().StopEvent(), pictures);
        // Cleared before the event is set, since a new recording may start from then on and its
        // status text would be wiped.
        SetStatusText(std::string());
        idle.Set();
    });
}
