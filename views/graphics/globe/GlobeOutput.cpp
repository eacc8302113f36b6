// The globe's printing, image saving and movie recording. Each job runs on
// a thread of the view's output jobs with a context of its own (a surface from the view's
// pool, a framebuffer of the output size), takes its copies of the view
// under the locks and draws outside them, so the screen worker and the
// read-out never wait for an exported frame.

#include "views/graphics/globe/ViewSphericalOpenGL.h"

#include "model/astro/TimeHelpers.h"
#include "model/core/Numbers.h"
#include "model/core/Report.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "ui/ColorRefs.h"
#include "ui/SaveOptions.h"
#include "views/framework/ViewServices.h"
#include "views/framework/worker/ViewEvent.h"
#include "views/graphics/OutputJobStarts.h"
#include "views/graphics/globe/GLHelpers.h"
#include "views/graphics/globe/GlobeFrameState.h"

#include <QOffscreenSurface>
#include <QPainter>
#include <QPrinter>

#include <GL/gl.h>

#include <algorithm>
#include <optional>
#include <utility>

#ifndef GL_MAX_RENDERBUFFER_SIZE
#define GL_MAX_RENDERBUFFER_SIZE 0x84E8
#endif

// What one exported frame is drawn from, copied under the locks.
struct ViewSphericalOpenGL::ExportState {
    ViewObjectSnapshot objects;
    GlobeSettings settings;
    SymbolSizeOffsets sizes;
    ViewCenter center;
    double julianDate = 0;
};

// One off-screen pass: its own context, lists and skins on its thread.
struct ViewSphericalOpenGL::ExportPass {
    GLState state;
    // The largest framebuffer side the context offers; 0 without a context.
    int maxSide = 0;
};

namespace {

std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

// The largest side a framebuffer of the current context may have.
int MaxFramebufferSide()
{
    GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    while (glGetError() != GL_NO_ERROR) {
    }
    int side = kMaxOutputSide;
    for (const GLint limit : {texture, renderbuffer, viewport[0], viewport[1]})
        if (limit > 0)
            side = std::min(side, int(limit));
    return side;
}

} // namespace

// ---- Surfaces and passes ---------------------------------------------------------------

QOffscreenSurface* ViewSphericalOpenGL::TakeOutputSurface()
{
    // User-interface thread: Qt makes off-screen surfaces there only.
    std::lock_guard lock(surfaceLock_);
    if (freeSurfaces_.empty()) {
        outputSurfaces_.push_back(CreateGLSurface());
        freeSurfaces_.push_back(outputSurfaces_.back().get());
    }
    QOffscreenSurface* surface = freeSurfaces_.back();
    freeSurfaces_.pop_back();
    return surface;
}

void ViewSphericalOpenGL::ReturnOutputSurface(QOffscreenSurface* surface)
{
    std::lock_guard lock(surfaceLock_);
    freeSurfaces_.push_back(surface);
}

void ViewSphericalOpenGL::StopOutputJobs()
{
    HandOver().Worker().StopEvent().Set();
    outputJobs_.JoinAll();
}

namespace {

// Opens a pass on the calling thread; without a context the pass draws
// nothing (its pictures keep the background colour).
template <class Pass, class Init>
void BeginPass(Pass& pass, QOffscreenSurface* surface, Init init)
{
    pass.state.target = CreateGLContext(surface, GLTargetKind::OutputBitmap32);
    if (!pass.state.target)
        return;
    if (!pass.state.target->MakeCurrent()) {
        pass.state.target.reset();
        return;
    }
    pass.maxSide = MaxFramebufferSide();
    init(pass.state);
    pass.state.target->DoneCurrent();
}

} // namespace

ViewSphericalOpenGL::ExportState ViewSphericalOpenGL::TakeExportState()
{
    // Only the copies are made under the locks (one at a time); the drawing
    // is outside them.
    ExportState state;
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        state.objects = Groups().TakeSnapshot();
        state.settings = globeSettings_.edited;
        state.center = EditedCenter();
    }
    std::lock_guard lock(HandOver().SettingsLock());
    state.sizes = CommittedSymbolSizes();
    state.julianDate = Time().ViewJulianDate();
    return state;
}

QImage ViewSphericalOpenGL::RenderExport(ExportPass& pass, const ExportState& state, DrawingContext::Target target,
                                         const QSize& size, int labelPoints, const SaveImageOptions* stamp)
{
    DrawingScope<Scene> scope(target, state.objects, nullptr);
    Scene& scene = *scope;
    scene.gl = &pass.state;
    scene.rect = QRect(QPoint(0, 0), size);
    scene.settings = state.settings;
    scene.sizes = state.sizes;
    scene.julianDate = state.julianDate;
    scene.labelPoints = labelPoints;
    ViewCenter center = state.center;
    GeodeticPosition position;
    if (center.GetPosition(state.julianDate, position, CenterSources()))
        SetSceneCenter(scene, position);
    QImage image;
    if (pass.state.target) {
        const std::shared_ptr<GlobeFrame> frame = DrawSceneFrame(scene, state.objects);
        // A framebuffer or picture that could not be made: nothing, rather
        // than an empty picture passed off as the globe.
        if (!frame || frame->image.isNull())
            return QImage();
        image = frame->image;
    } else {
        // Nothing could be drawn: the picture is the background.
        image = QImage(size, QImage::Format_RGB32);
        if (image.isNull())
            return image;
        image.fill(ColorFromRef(scene.settings.colorBackground));
    }
    if (stamp && stamp->timestamp) {
        QPainter painter(&image);
        DrawDateStamp(painter, scene.rect, state.julianDate, *stamp,
                      labelPoints > 0 ? labelPoints : GetScaledFontSize(scene.rect));
    }
    ++exportFramesDrawn_;
    // The next screen frame rebuilds its label font.
    fontDirty_ = true;
    return image;
}

void ViewSphericalOpenGL::DrawDateStamp(QPainter& painter, const QRect& rect, double julianDate,
                                        const SaveImageOptions& options, int labelPoints) const
{
    if (!options.timestamp)
        return;
    std::string text;
    if (!FormatJulianDate(julianDate, text, false, CurrentViewServices().DisplaysLocalTime()) || text.empty())
        return;
    const FontSettings& committed = CommittedFont();
    QFont font(committed.faceName);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(std::max(1, labelPoints + options.timestampFontSize));
    font.setBold(committed.bold);
    font.setItalic(committed.italic);
    painter.save();
    painter.setFont(font);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font, painter.device());
    const QString line = QString::fromStdString(text);
    const int cx = metrics.horizontalAdvance(line);
    const int cy = metrics.height();
    // One text height in from the right, half of one down; rounded ends of
    // the text's height close the black bar.
    const int right = rect.right() + 1 - cy;
    const int top = rect.top() + cy / 2;
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(right - cx - cy / 2.0, top, cy, cy));
    painter.drawEllipse(QRectF(right - cy / 2.0, top, cy, cy));
    painter.fillRect(QRect(right - cx, top, cx, cy), Qt::black);
    painter.setPen(ColorFromRef(options.timestampColor));
    painter.drawText(QRect(right - cx, top, cx, cy), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, line);
    painter.restore();
}

// ---- Printing ------------------------------------------------------------------------------

void ViewSphericalOpenGL::PrintPage(QPainter& painter, const QSize& pageSize, const QSize& clientSize,
                                    QOffscreenSurface* surface)
{
    const QSize fit = FitToPage(pageSize, clientSize);
    if (fit.isEmpty())
        return;
    ExportPass pass;
    BeginPass(pass, surface, [this](GLState& state) { InitContextState(state); });
    if (pass.state.target && (fit.width() > pass.maxSide || fit.height() > pass.maxSide)) {
        ReportWarning(FormatStringId(IDS_MAP_BAD_IMAGE_SIZE, "printer", fit.width(), fit.height()));
    } else {
        // No date stamp on paper; labels at the smallest size.
        const QImage image = RenderExport(pass, TakeExportState(), DrawingContext::Target::Print, fit, std::max(1, GetMinFontSize()), nullptr);
        if (!image.isNull())
            painter.drawImage(QPoint(0, 0), image);
    }
    ReleaseContextState(pass.state);
    pass.state.target.reset();
}

void ViewSphericalOpenGL::StartPrint()
{
    StartPrintJob(Output(), outputJobs_, printing_, QStringLiteral("Spherical"), [this] {
        return [this, surface = TakeOutputSurface()](QPrinter& printer, const QSize& client) {
            PrintOnPrinter(printer, [&](QPainter& painter, const QSize& page) {
                PrintPage(painter, page, client, surface);
            });
            ReturnOutputSurface(surface);
        };
    });
}

// ---- Saving --------------------------------------------------------------------------------

void ViewSphericalOpenGL::StartSave()
{
    const std::optional<ImageSaveRequest> save = ImageSaveRequestOf(Output());
    // Sizes of no pixels are refused before anything is made.
    if (!save || !CheckOutputSize(save->path, save->options.width, save->options.height))
        return;
    QOffscreenSurface* surface = TakeOutputSurface();
    outputJobs_.Start([this, surface, save = *save] {
        SaveImage(surface, save.path, save.format, save.options);
        ReturnOutputSurface(surface);
    });
}

void ViewSphericalOpenGL::SaveImage(QOffscreenSurface* surface, const QString& path, const QByteArray& format,
                                    const SaveImageOptions& options)
{
    ExportPass pass;
    BeginPass(pass, surface, [this](GLState& state) { InitContextState(state); });
    const int limit = pass.state.target ? pass.maxSide : kMaxOutputSide;
    if (CheckOutputSize(path, options.width, options.height, limit)) {
        const QImage image =
            RenderExport(pass, TakeExportState(), DrawingContext::Target::Image, QSize(options.width, options.height), 0,
                         &options);
        if (image.isNull())
            ReportWarning(FormatStringId(IDS_GLOBE_SAVE_NO_MEMORY, Utf8(path).c_str()));
        else
            WriteOutputImage(path, format, image);
    }
    ReleaseContextState(pass.state);
    pass.state.target.reset();
}

// ---- Recording -----------------------------------------------------------------------------

void ViewSphericalOpenGL::StartRecord()
{
    ViewEvent& idle = Output().RecordIdleEvent();
    if (!idle.IsSet())
        return;
    const QString path = Output().MoviePath();
    const SaveMovieOptions options = Output().MovieOptions();
    if (path.isEmpty())
        return;
    // A period or size that cannot be recorded is refused before a file is made.
    if (options.framePeriodMs <= 0) {
        OpenOutputMovie(path, options);
        return;
    }
    if (!CheckOutputSize(path, options.width, options.height))
        return;
    // Reset here, not on the thread, so that the command is off at once.
    idle.ResetEvent();
    QOffscreenSurface* surface = TakeOutputSurface();
    outputJobs_.Start([this, surface, path, options, &idle] {
        RecordMovie(surface, path, options);
        ReturnOutputSurface(surface);
        SetStatusText(std::string());
        idle.Set();
    });
}

void ViewSphericalOpenGL::RecordMovie(QOffscreenSurface* surface, const QString& path,
                                      const SaveMovieOptions& options)
{
    ExportPass pass;
    BeginPass(pass, surface, [this](GLState& state) { InitContextState(state); });
    const QSize size(options.width, options.height);
    // Immediate frames: the settings, centre and start as they are now, the
    // groups as they are at each frame; the view's speed does not matter.
    std::optional<ExportState> start;
    MoviePictures pictures;
    pictures.picturePerRecording = false;
    pictures.maxSide = pass.state.target ? pass.maxSide : kMaxOutputSide;
    pictures.startImmediate = [&] {
        start = TakeExportState();
        return start->julianDate;
    };
    bool first = true;
    // Pixels are read and written outside every lock.
    pictures.draw = [&](QImage& picture, const std::optional<double>& julianDate, double& shown) {
        ExportState now;
        if (julianDate && start) {
            if (!std::exchange(first, false)) {
                std::lock_guard lock(HandOver().Worker().GroupLock());
                start->objects = Groups().TakeSnapshot();
            }
            start->julianDate = *julianDate;
        } else {
            now = TakeExportState();
        }
        const ExportState& state = julianDate && start ? *start : now;
        picture = RenderExport(pass, state, DrawingContext::Target::Movie, size, 0, &options);
        shown = state.julianDate;
        if (picture.isNull()) {
            ReportWarning(FormatStringId(IDS_GLOBE_SAVE_NO_MEMORY, Utf8(path).c_str()));
            return false;
        }
        picture = picture.convertToFormat(QImage::Format_RGB32);
        return true;
    };
    pictures.status = [](const std::string& text) { SetStatusText(text); };
    RecordPictureMovie(path, options, HandOver().Worker().StopEvent(), pictures);
    ReleaseContextState(pass.state);
    pass.state.target.reset();
}
