/*
 * Runs the globe view's drawing loop and turns each recalculation into a finished image. The
 * worker first builds a GL state with precompiled lists, then each pass goes from Compute through
 * TakeCommittedScene and DrawSceneFrame to RenderScene, and the result is published. Scene carries
 * the settings, matrices and pointers of one frame, while GLState keeps what outlives a frame: the
 * context, the lists and the two skins. InitGL has to run before any frame, and ReleaseGL on the
 * same thread after the last one. Picking reads the matrices stored in a frame, so it needs
 * neither the context nor the current settings.
 */
#include "views/graphics/globe/ViewSphericalOpenGL.h"

#include "model/astro/Geometry.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/core/Numbers.h"
#include "model/core/Report.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "ui/ColorRefs.h"
#include "ui/CommandIds.h"
#include "views/framework/ViewServices.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/globe/GLHelpers.h"
#include "views/graphics/globe/GlobeFrameState.h"
#include "views/graphics/globe/GlobeViews.h"

#include <QOffscreenSurface>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>

#include <GL/gl.h>

#include <cmath>


ViewSphericalOpenGL::ViewSphericalOpenGL(const pugi::xml_node* element)
{
    // Qt does not erase the widget before painting with this attribute, so paintEvent has to cover
    // every pixel it is asked for.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (element)
        LoadFromXml(*element);
    else
        FitWholeEarthUntilZoomed();
}

// Both stops belong here and not in a base destructor: the worker's body uses surface_, gl_ and
// the Compute override of this class, which are gone once this destructor has finished.
ViewSphericalOpenGL::~ViewSphericalOpenGL()
{
    // The worker and the output threads draw through this class; each
    // releases its context itself.
    HandOver().Worker().Stop();
    StopOutputJobs();
}

// A null element makes a fresh view that shows the whole Earth; otherwise the constructor loads
// the saved settings from it.
bool ViewSphericalOpenGL::CreateView(const pugi::xml_node* element)
{
    return ViewBase::PlaceViewInFrame(new ViewSphericalOpenGL(element));
}

// The surface must exist before StartBody, because InitGL reads it on the worker. The context is
// made, used and released inside the body, which keeps it on one thread from start to end.
void ViewSphericalOpenGL::StartWorkerThread()
{
    // Qt makes off-screen surfaces on the user-interface thread only.
    if (!surface_)
        surface_ = CreateGLSurface();
    ViewWorker& worker = HandOver().Worker();
    worker.StartBody([this, &worker] {
        InitGL();
        // A result of 1 means the recalculation event, the second argument; any other result ends
        // the loop, and the context is released after it.
        while (ViewEvent::WaitEither(worker.StopEvent(), worker.RecalcEvent()) == 1) {
            // The steps are handed over as callbacks: commit the edited settings, take the object
            // snapshot, compute the frame, publish it. Compute reads only committed settings, so
            // an edit shows once the commit step has run.
            worker.Recalculate([this] { CommitEditedSettings(); }, [this] { return Groups().TakeSnapshot(); },
                               [this](const ViewObjectSnapshot& snapshot) { return Compute(snapshot); },
                               [this](std::shared_ptr<const ViewResult> result) {
                                   HandOver().Publish(std::move(result));
                               });
        }
        ReleaseGL();
    });
}

std::shared_ptr<const GlobeFrame> ViewSphericalOpenGL::DrawFrameHere(const ViewObjectSnapshot& snapshot)
{
    // A started worker owns gl_, and a second thread drawing through the same context would break
    // it, so the caller gets null instead.
    if (HandOver().Worker().IsStarted())
        return nullptr;
    if (!surface_)
        surface_ = CreateGLSurface();
    // InitGL leaves gl_ set even when it fails, so a failed context is not tried again on each
    // call; ReleaseHere clears it and allows a new attempt.
    if (!gl_)
        InitGL();
    CommitEditedSettings();
    return std::dynamic_pointer_cast<const GlobeFrame>(Compute(snapshot));
}

// Uses the matrices the frame was drawn with, so a pick agrees with the picture even when the
// settings have changed since. Without a frame it returns false and leaves the outputs untouched.
bool ViewSphericalOpenGL::ScreenToGlobe(double x, double y, double depth, double& lonRad, double& latRad,
                                        double& altitudeM) const
{
    const std::shared_ptr<const GlobeFrame> frame = CurrentFrame();
    return frame && globe::ScreenToGlobe(frame->matrices, x, y, depth, lonRad, latRad, altitudeM);
}

// Returns NaN while there is no frame. Comparisons with NaN are false, so callers have to test for
// it with std::isnan.
double ViewSphericalOpenGL::GlobeToScreen(double altitudeKm) const
{
    const std::shared_ptr<const GlobeFrame> frame = CurrentFrame();
    return frame ? globe::GlobeToScreen(frame->matrices, altitudeKm) : std::nan("");
}

QImage ViewSphericalOpenGL::LandMaskImage() const
{
    return CurrentGraphicServices().EarthMonochromeImage();
}

// ---- The context (worker) ------------------------------------------------------------------

void ViewSphericalOpenGL::InitGL()
{
    gl_ = std::make_unique<GLState>();
    gl_->target = CreateGLContext(surface_.get(), GLTargetKind::Window);
    if (!gl_->target) {
        gl_->failure = surface_ && surface_->isValid() ? "the display offers no OpenGL 2.1 compatibility context"
                                                       : "the display has no OpenGL surface";
        return;
    }
    if (!gl_->target->MakeCurrent()) {
        gl_->failure = "the context cannot be made current";
        gl_->target.reset();
        return;
    }
    InitContextState(*gl_);
    gl_->target->DoneCurrent();
}

// Needs the context to be current. The names are reserved first, then InitGLState fills the lists.
void ViewSphericalOpenGL::InitContextState(GLState& state)
{
    state.gridList = glGenLists(1);
    state.sphereList = glGenLists(1);
    // glGenLists returns one consecutive block. ReleaseContextState deletes it by its first name
    // and the same count of 6, so the two numbers have to change together.
    const GLuint boundaries = glGenLists(6);
    for (int i = 0; i < 4; ++i)
        state.boundaryLists[i] = boundaries + i;
    InitGLState(state);
}

// List and texture names mean something only in their own context, so it is made current before
// anything is deleted. The caller still has to destroy the state afterwards.
void ViewSphericalOpenGL::ReleaseContextState(GLState& state)
{
    if (state.target && state.target->MakeCurrent()) {
        ReleaseTexture(state.dayTexture);
        ReleaseTexture(state.nightTexture);
        state.dayTexture.name = state.nightTexture.name = 0;
        glDeleteLists(state.gridList, 1);
        glDeleteLists(state.sphereList, 1);
        glDeleteLists(state.boundaryLists[0], 6);
        state.target->DoneCurrent();
    } else {
        state.dayTexture.name = state.nightTexture.name = 0;  // nothing can delete them now
    }
}

void ViewSphericalOpenGL::ReleaseGL()
{
    if (!gl_)
        return;
    ReleaseContextState(*gl_);
    gl_.reset();
}

using namespace globe_gl;

namespace {

// Sends the points in the current colour and emission, so it works both while a list is being
// compiled and directly in a frame. GL_LINE_LOOP also joins the last point to the first.
void LineStrip(const std::vector<globe::Vec3>& points, GLenum mode = GL_LINE_STRIP)
{
    glBegin(mode);
    for (const globe::Vec3& p : points)
        Vertex(p);
    glEnd();
}

} // namespace

// Sets the state that stays in the context between frames and compiles the static geometry.
// Drawing code that changes one of these switches has to put it back, since the next frame does
// not run this again.
void ViewSphericalOpenGL::InitGLState(GLState& state)
{
    glEnable(GL_NORMALIZE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // With lighting on and the lights off, the lit colour comes from the material's emission and
    // the global ambient term. That is why the line drawing methods set an emission along with the
    // colour.
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHT1);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
    // Rows read back are packed without padding: 5 RGB pixels take 15 bytes, where the default
    // alignment of 4 would make it 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glLineWidth(1);
    glDisable(GL_LINE_SMOOTH);
    glColor4ub(255, 255, 255, 75);

    // GL_COMPILE records the calls without drawing. No colour is recorded, so the same sphere
    // serves both the day and the night skin.
    glNewList(state.sphereList, GL_COMPILE);
    for (const auto& band : globe::SphereBands()) {
        glBegin(GL_TRIANGLE_STRIP);
        for (const globe::SphereVertex& v : band) {
            glNormal3d(v.normal.x, v.normal.y, v.normal.z);
            glTexCoord2d(v.s, v.t);
            Vertex(v.position);
        }
        glEnd();
    }
    glEndList();

    // Blending is switched on and off inside the list, while the colour is left to DrawGrid, so a
    // new grid colour needs no recompiling.
    glNewList(state.gridList, GL_COMPILE);
    glEnable(GL_BLEND);
    for (const auto& loop : globe::GridLoops())
        LineStrip(loop, GL_LINE_LOOP);
    glDisable(GL_BLEND);
    glEndList();

    // The order is a contract with DrawBoundaries, which picks the lists by index: 0 countries, 1
    // coastlines and lakes, 2 internal boundaries, 3 countries with internal boundaries.
    const BoundarySet sets[4] = {BoundarySet::Countries, BoundarySet::CoastlinesAndLakes,
                                 BoundarySet::InternalBoundaries, BoundarySet::CountriesWithInternalBoundaries};
    for (int i = 0; i < 4; ++i) {
        glNewList(state.boundaryLists[i], GL_COMPILE);
        // A missing set still gives a valid empty list, so calling it later simply draws nothing.
        if (const auto set = CurrentGraphicServices().Boundaries(sets[i])) {
            glEnable(GL_BLEND);
            for (const auto& strip : globe::BoundaryStrips(*set))
                LineStrip(strip);
            glDisable(GL_BLEND);
        }
        glEndList();
    }
}

// ---- One frame (worker) ----------------------------------------------------------------------


void ViewSphericalOpenGL::SetSceneCenter(Scene& scene, const GeodeticPosition& center)
{
    // A centre that cannot be drawn from keeps the defaults.
    if (Usable(center) && center.GetAltitude() > 0) {
        // Altitude arrives in metres and the scene keeps kilometres: 35,786,000 m becomes 35,786
        // km. Zero or negative altitudes have already been turned away by the test above.
        scene.centerLonDeg = center.GetLongitudeDeg();
        scene.centerLatDeg = center.GetLatitudeDeg();
        scene.altitudeKm = center.GetAltitude() / 1000.0;
    }
}

void ViewSphericalOpenGL::TakeCommittedScene(Scene& scene)
{
    GeodeticPosition center;
    {
        // The lock covers only the copying, so settings, sizes, date and centre belong together
        // and the user interface is not held up by drawing. The centre is checked after the lock
        // is released, on the local copy.
        std::lock_guard lock(HandOver().SettingsLock());
        scene.settings = globeSettings_.committed;
        scene.sizes = CommittedSymbolSizes();
        scene.julianDate = Time().ViewJulianDate();
        center = CenterPosition();
    }
    SetSceneCenter(scene, center);
}

// Returns one of three things: a noContext frame with the reason when there is no target, null
// when the context or framebuffer fails for this frame, or the drawn frame. An empty client
// rectangle skips the context test and yields a frame without an image.
std::shared_ptr<const ViewResult> ViewSphericalOpenGL::Compute(const ViewObjectSnapshot& snapshot)
{
    DrawingScope<Scene> scope(snapshot, nullptr);
    Scene& scene = *scope;
    scene.gl = gl_.get();
    scene.rect = picture_.ClientRect();
    TakeCommittedScene(scene);
    if (!scene.rect.isEmpty() && (!gl_ || !gl_->target)) {
        auto frame = std::make_shared<GlobeFrame>();
        frame->julianDate = scene.julianDate;
        frame->rect = scene.rect;
        frame->centerAltitudeM = scene.altitudeKm * 1000.0;
        frame->noContext = true;
        frame->noContextReason = gl_ ? gl_->failure : std::string();
        return frame;
    }
    std::shared_ptr<GlobeFrame> frame = DrawSceneFrame(scene, snapshot);
    if (frame && !frame->image.isNull())
        ++framesDrawn_;
    if (frame)
        frame->FinishToolPoints();
    return frame;
}

// Draws in two stages: GL renders and is read back into a QImage, then QPainter adds the labels
// once the context has been let go. Compute has made sure of a target for any rectangle that is
// not empty.
std::shared_ptr<GlobeFrame> ViewSphericalOpenGL::DrawSceneFrame(Scene& scene, const ViewObjectSnapshot& snapshot)
{
    auto frame = std::make_shared<GlobeFrame>();
    frame->julianDate = scene.julianDate;
    frame->rect = scene.rect;
    frame->centerAltitudeM = scene.altitudeKm * 1000.0;
    if (scene.rect.isEmpty())
        return frame;
    GLTarget& target = *scene.gl->target;
    if (!target.MakeCurrent())
        return nullptr;
    if (!target.BindFramebuffer(scene.rect.size())) {
        target.DoneCurrent();
        return nullptr;
    }
    // Raw pointers for the length of this call: the caller owns the snapshot and the local shared
    // pointer owns the frame, so nothing may keep them from the scene afterwards.
    scene.snapshot = &snapshot;
    scene.frame = frame.get();
    scene.refraction = CurrentViewServices().RefractionCorrection();
    scene.m = globe::MakeFrameMatrices(scene.rect.width(), scene.rect.height(),
                                       globe::ClampViewAngle(scene.settings.viewAngle), scene.centerLonDeg,
                                       scene.centerLatDeg, scene.altitudeKm);
    // Projection times model view takes a point on the globe to clip space in one step. The
    // inverse below is built from the camera's own model view instead.
    scene.turned = globe::Multiply(scene.m.projection, scene.m.modelView);
    globe::Invert(globe::Multiply(scene.m.projection, scene.m.cameraModelView), scene.cameraInverse);
    scene.camera = globe::CameraPoint(scene.centerLonDeg, scene.centerLatDeg, scene.altitudeKm);
    RenderScene(scene);
    frame->image = target.ReadBack();
    target.DoneCurrent();
    frame->matrices = scene.m;
    if (!frame->image.isNull()) {
        QPainter painter(&frame->image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        DrawLabels(painter, scene);
    }
    return frame;
}

// Order matters here: the skin goes first and fills the depth buffer, the surface lines follow
// without the depth test, and the objects come last with it on again.
void ViewSphericalOpenGL::RenderScene(Scene& scene)
{
    const int w = scene.rect.width(), h = scene.rect.height();
    glEnable(GL_DEPTH_TEST);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(scene.m.projection.data());
    glMatrixMode(GL_MODELVIEW);
    const uint32_t bg = scene.settings.colorBackground;
    glClearColor(ColorRed(bg) / 255.0f, ColorGreen(bg) / 255.0f, ColorBlue(bg) / 255.0f, 0.0f);
    // Has to be loaded before the clip planes are set, because glClipPlane transforms each plane
    // by the model view matrix current at the call. The planes below can then be given in globe
    // coordinates.
    glLoadMatrixd(scene.m.modelView.data());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const GLfloat white[4] = {1, 1, 1, 1};
    // Emission outlives a frame, and the terminator and boundaries change it. Without this reset
    // the last line colour would carry over into the skin.
    glMaterialfv(GL_FRONT, GL_EMISSION, white);

    BuildSkins(scene);

    double sunLon = 0, sunLat = 0;
    const bool sunKnown = SubSolarPoint(scene.julianDate, sunLon, sunLat);
    if (sunKnown && scene.settings.dayNight) {
        const globe::Vec3 s = globe::GlobeVertexDeg(sunLon, sunLat, 0);
        // A plane through the Earth's centre facing the Sun: a point p is kept where p · s is at
        // least 0. Negating s keeps the other half, so the two skins meet along the terminator
        // without a gap.
        const GLdouble dayPlane[4] = {s.x, s.y, s.z, 0};
        const GLdouble nightPlane[4] = {-s.x, -s.y, -s.z, 0};
        glClipPlane(GL_CLIP_PLANE0, dayPlane);
        glEnable(GL_CLIP_PLANE0);
        glEnable(GL_TEXTURE_2D);
        BindTexture(scene.gl->dayTexture);
        DrawSphere(scene, 0xFFFFFF, 255);
        glClipPlane(GL_CLIP_PLANE0, nightPlane);
        BindTexture(scene.gl->nightTexture);
        DrawSphere(scene, 0xAFAFAF, 255);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_CLIP_PLANE0);
        DrawTerminator(scene, sunLon, sunLat);
    } else {
        BindTexture(scene.gl->dayTexture);
        glEnable(GL_TEXTURE_2D);
        DrawSphere(scene, 0xFFFFFF, 255);
        glDisable(GL_TEXTURE_2D);
        if (sunKnown)
            DrawTerminator(scene, sunLon, sunLat);
    }

    // What lies in front of the plane of the visible disc's edge.
    const globe::Vec3 c = globe::GlobeVertexDeg(scene.centerLonDeg, scene.centerLatDeg, 0);
    const globe::Vec3 n = c * (1.0 / globe::Length(c));
    const double theta = FootprintHalfAngleAtHorizon(scene.altitudeKm * 1000.0, false);
    // Keeps points with p · n of at least R · cos(theta), the cap facing the camera. For theta =
    // 60° the limit is 0.5 R, so a surface point 70° from the centre, at about 0.34 R, is cut.
    // With the depth test off, this plane alone hides the lines on the far side.
    const GLdouble nearSide[4] = {n.x, n.y, n.z, -globe::kRadiusKm * std::cos(theta)};
    glClipPlane(GL_CLIP_PLANE0, nearSide);
    glEnable(GL_CLIP_PLANE0);
    glDisable(GL_DEPTH_TEST);
    DrawBoundaries(scene);
    DrawGrid(scene);
    glDisable(GL_CLIP_PLANE0);
    glEnable(GL_DEPTH_TEST);

    DrawSatellites(scene);
    DrawSPICEBodies(scene);
    DrawObservers(scene);
    DrawUserSymbols(scene);
    DrawUserLines(scene);
    DrawUserTexts(scene);
}

// Rebuilds both skins only when one is empty or the state differs from the last build, since
// scaling and uploading for each frame would be costly. A new setting that shapes the skins has to
// be added to this state, or changing it will not trigger a rebuild.
void ViewSphericalOpenGL::BuildSkins(Scene& scene)
{
    GraphicServices& services = CurrentGraphicServices();
    GLState::TextureState state;
    state.showImage = scene.settings.showImage;
    state.colorLand = scene.settings.colorLand;
    state.colorSeas = scene.settings.colorSeas;
    state.colorDay = scene.settings.colorDay;
    state.colorNight = scene.settings.colorNight;
    state.fillLand = scene.settings.fillLand;
    state.fillSeas = scene.settings.fillSeas;
    state.alphaLand = services.GetAlphaBlend(AlphaBlend::FillLand);
    state.alphaSeas = services.GetAlphaBlend(AlphaBlend::FillSeas);
    GLState& gl = *scene.gl;
    if (!IsTextureEmpty(gl.dayTexture) && !IsTextureEmpty(gl.nightTexture) && state == gl.textureState)
        return;
    QImage day = services.EarthDayImage();
    QImage night = services.EarthNightImage();
    const QSize plainSize = day.isNull() ? QSize(1024, 512) : day.size();
    // Without the images (or with them off) the skins are the plain colours.
    const auto plain = [&](uint32_t color) {
        QImage image(plainSize, QImage::Format_RGB32);
        image.fill(ColorFromRef(color));
        return image;
    };
    if (!state.showImage || day.isNull())
        day = plain(state.colorDay);
    if (!state.showImage || night.isNull())
        night = plain(state.colorNight);
    BuildEarthTexture(day, gl.dayTexture.name, scene);
    BuildEarthTexture(night, gl.nightTexture.name, scene);
    gl.textureState = state;
    ++skinBuilds_;
}

void ViewSphericalOpenGL::BuildEarthTexture(const QImage& image, unsigned& name, const Scene& scene)
{
    GLTexture texture;
    texture.name = name;
    const GlobeSettings& s = scene.settings;
    // Converting a null image gives a null image, so the test below still catches a missing mask.
    // RGB32 sets alpha to 0xFF, which lets the loop compare whole pixels with opaque white and
    // black.
    const QImage mask = LandMaskImage().convertToFormat(QImage::Format_RGB32);
    if ((!s.fillLand && !s.fillSeas) || mask.isNull()) {
        // Without a mask the fills cannot be placed: the image alone.
        LoadTextureFromBitmap(texture, image);
    } else {
        GraphicServices& services = CurrentGraphicServices();
        // Alpha is clamped because QColor accepts 0 to 255 only: 300 becomes 255. A fill that is
        // off uses 0, fully transparent, so the image shows through there.
        const auto argb = [](uint32_t ref, int alpha) {
            return ColorFromRef(ref, std::clamp(alpha, 0, 255)).rgba();
        };
        const QRgb land = s.fillLand ? argb(s.colorLand, services.GetAlphaBlend(AlphaBlend::FillLand)) : 0;
        const QRgb seas = s.fillSeas ? argb(s.colorSeas, services.GetAlphaBlend(AlphaBlend::FillSeas)) : 0;
        // The image at the mask's size, the fills over it.
        QImage skin = image.scaled(mask.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                          .convertToFormat(QImage::Format_ARGB32);
        QImage overlay(mask.size(), QImage::Format_ARGB32);
        for (int y = 0; y < mask.height(); ++y) {
            const QRgb* in = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
            QRgb* out = reinterpret_cast<QRgb*>(overlay.scanLine(y));
            // Only exact white counts as land and exact black as sea; a grey pixel on a coast is
            // copied as it is and covers the image with that opaque grey.
            for (int x = 0; x < mask.width(); ++x)
                out[x] = in[x] == 0xFFFFFFFFu ? land : in[x] == 0xFF000000u ? seas : in[x];
        }
        QPainter painter(&skin);
        painter.drawImage(0, 0, overlay);
        painter.end();
        LoadTextureFromBitmapAlpha(texture, skin);
    }
    name = texture.name;
    texture.name = 0;  // the state keeps it
}

void ViewSphericalOpenGL::DrawSphere(const Scene& scene, uint32_t color, int alpha)
{
    SetColor(color, alpha);
    // The skin moves back by a depth step or two, so lines a few hundred
    // metres above it (terminator, footprints, tracks) do not dash where
    // its facets meet the ellipsoid.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.0f, 2.0f);
    glCallList(scene.gl->sphereList);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// The circle lies a quarter turn, 90°, from the point under the Sun. It is drawn while the depth
// test is on, so the skin hides its far half.
void ViewSphericalOpenGL::DrawTerminator(Scene& scene, double sunLonDeg, double sunLatDeg)
{
    if (!scene.settings.terminator)
        return;
    glEnable(GL_BLEND);
    SetEmission(scene.settings.colorTerminator);
    SetColor(scene.settings.colorTerminator, CurrentGraphicServices().GetAlphaBlend(AlphaBlend::Terminator));
    LineStrip(globe::SurfaceCircle(sunLonDeg * kDegreesToRadians, sunLatDeg * kDegreesToRadians,
                                   kTwoPi / 4, 90, 0.1),
              GL_LINE_LOOP);
    glDisable(GL_BLEND);
}

void ViewSphericalOpenGL::DrawBoundaries(Scene& scene)
{
    const GlobeSettings& s = scene.settings;
    if (!s.boundaries && !s.boundariesUnitedStates && !s.coastlines)
        return;
    SetEmission(s.colorBoundaries);
    SetColor(s.colorBoundaries, CurrentGraphicServices().GetAlphaBlend(AlphaBlend::Boundaries));
    if (s.boundaries)
        glCallList(scene.gl->boundaryLists[0]);
    if (s.coastlines)
        glCallList(scene.gl->boundaryLists[1]);
    // Internal boundaries bring the outlines of list 3 with them when the countries are off; with
    // countries on, list 0 has already drawn the outlines.
    if (s.boundariesUnitedStates) {
        glCallList(scene.gl->boundaryLists[2]);
        if (!s.boundaries)
            glCallList(scene.gl->boundaryLists[3]);
    }
}

void ViewSphericalOpenGL::DrawGrid(Scene& scene)
{
    if (!scene.settings.lonLat)
        return;
    SetColorAndEmission(scene.settings.colorLonLat, CurrentGraphicServices().GetAlphaBlend(AlphaBlend::LongLatGrid));
    glCallList(scene.gl->gridList);
}

// The name is the one GetViewClassName returns, and CreateView is registered as the function that
// makes the view.
ViewRegistrations GlobeViewRegistrations()
{
    return {{"ViewSpherical", command_id::kNewSpherical, IDS_MENU_NEW_SPHERICAL, &ViewSphericalOpenGL::CreateView}};
}
