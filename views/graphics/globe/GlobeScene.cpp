// The globe's objects and overlays, its labels over the read-back picture,
// and the window's side of a frame.

#include "views/graphics/globe/ViewSphericalOpenGL.h"
#include "views/graphics/DrawableObjects.h"

#include "model/astro/GeodeticPosition.h"
#include "model/astro/Geometry.h"
#include "model/core/Numbers.h"
#include "model/core/Report.h"
#include "model/core/StringIds.h"
#include "views/framework/picture/DrawableSatellites.h"
#include "model/core/StringTable.h"
#include "model/instances/SatelliteInstance.h"
#include "model/objects/Satellite.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverInstance.h"
#include "ui/AppText.h"
#include "ui/ColorRefs.h"
#include "views/framework/MarkerShapesOpenGL.h"
#include "views/framework/ViewServices.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/globe/GlobeFrameState.h"
#include "views/framework/ShownText.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QResizeEvent>

#include <GL/gl.h>

#include <cmath>

using namespace globe_gl;

namespace {

// Multiplying by this turns degrees into radians, dividing turns radians into degrees: pi / 2
// divided by it gives 90.
constexpr double kRad = kDegreesToRadians;

// One track: the position at from, the cached samples, the position at to.
void DrawTrack(int style, Satellite& satellite, const PositionsInfoList& samples, double from, double to, bool ground)
{
    // Style 0 means no line at all, so nothing is sent to OpenGL.
    if (style == 0)
        return;
    ApplyLineStyleOpenGL(style);
    glBegin(GL_LINE_STRIP);
    // Positions arrive in radians and metres, and the vertex wants kilometres. A ground track
    // ignores the altitude and runs 0.5 km above the ellipsoid, so that it does not sink into the
    // surface. An unusable position is left out without ending the strip, so its neighbours are
    // joined by a straight segment.
    const auto add = [ground](const GeodeticPosition& p) {
        if (Usable(p))
            Vertex(globe::GlobeVertex(p.GetLongitude(), p.GetLatitude(), ground ? 0.5 : p.GetAltitude() / 1000.0));
    };
    ForEachTrackPoint(satellite, samples, from, to, add);
    glEnd();
    // The line style is OpenGL state and outlives the track; without going back to style 1 the
    // next lines would inherit it.
    ApplyLineStyleOpenGL(1);
}

} // namespace

// The marker keeps its size in pixels at any distance: the point is projected with the globe
// turned, then unprojected with the camera's matrices alone, and the shape is drawn there under an
// identity model-view. It thus faces the camera instead of turning with the globe. The label is
// only queued here; DrawLabels paints it over the finished picture.
void ViewSphericalOpenGL::DrawObjectMarker(Scene& scene, int shape, int size, double lonDeg, double latDeg,
                                           double altitudeKm, uint32_t color, bool label, const std::string& text,
                                           bool background, uint32_t backgroundColor, ObjectId tooltip,
                                           const CSharedPtr<CSmartPtr>& instance)
{
    const globe::Vec3 p = globe::GlobeVertexDeg(lonDeg, latDeg, altitudeKm);
    globe::Vec3 w, q, q2;
    // q is the marker's centre and q2 the point size pixels to the right and down at the same
    // depth, so their distance in x is the size in camera units. If any of the three steps fails,
    // there is neither a marker nor a tooltip area.
    if (!globe::ProjectCombined(p, scene.turned, scene.m.viewport, w) ||
        !globe::UnprojectCombined(w, scene.cameraInverse, scene.m.viewport, q) ||
        !globe::UnprojectCombined({w.x + size, w.y - size, w.z}, scene.cameraInverse, scene.m.viewport, q2))
        return;
    // Window y runs up from the lower edge, so the tooltip area below flips it: in a picture 600
    // high, y = 150 becomes row 450.
    const int x = RoundToInt(w.x), y = RoundToInt(w.y);
    const int height = scene.rect.height();
    // The tooltip area is kept whether or not the marker is seen.
    if (tooltip != kNoObjectId)
        scene.frame->tooltips.push_back({QRect(QPoint(x, height - y), QSize(1, 1)), tooltip, instance});
    // The test is on the rounded centre, so a marker centred just outside the picture is dropped
    // whole, its label too, even if part of the shape would reach in.
    if (x < 0 || y < 0 || x >= scene.rect.width() || y >= height)
        return;
    // This horizon test alone hides markers behind the Earth, because the shape is drawn with the
    // depth test off.
    if (!globe::PointVisible(p, scene.camera, scene.altitudeKm))
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    SetColorAndEmission(color);
    // Without this the globe could cut into a shape that lies close to the surface. It has to be
    // switched on again afterwards, as the lines and tracks drawn later rely on it.
    glDisable(GL_DEPTH_TEST);
    const double point[3] = {q.x, q.y, q.z};
    DrawShapeOpenGL(point, shape, q2.x - q.x);
    glEnable(GL_DEPTH_TEST);
    glPopMatrix();
    if (label && !text.empty())
        scene.labels.push_back({ShownName(QString::fromStdString(text)), w.x, w.y, size, background, color, backgroundColor,
                                kPlaceAutomatic, kPlaceAutomatic});
}

// Each satellite is drawn in a fixed order: footprint shade, footprint outlines, the line down to
// the ground, markers, then tracks. Every step puts back the OpenGL state it changed, since the
// next step and the next satellite start from it.
void ViewSphericalOpenGL::DrawSatellites(Scene& scene)
{
    PictureFrame& frame = *scene.frame;
    const int size = ScaleSymbolSize(scene.sizes.satelliteSymbolSize, scene.rect.width());
    const int footprintAlpha = CurrentGraphicServices().GetAlphaBlend(AlphaBlend::Footprints);
    // The plane that separates the visible cap from the rest of the globe. n points from the
    // Earth's centre to the point below the camera, and OpenGL keeps what has n . p >= kRadiusKm x
    // cos(angle). With a horizon angle of 60 degrees the plane lies about 3189 km from the centre.
    const globe::Vec3 c = globe::GlobeVertexDeg(scene.centerLonDeg, scene.centerLatDeg, 0);
    const globe::Vec3 n = c * (1.0 / globe::Length(c));
    const GLdouble nearSide[4] = {
        n.x, n.y, n.z, -globe::kRadiusKm * std::cos(FootprintHalfAngleAtHorizon(scene.altitudeKm * 1000.0, false))};
    const auto stopRequested = [this] { return HandOver().Worker().StopRequested(); };
    ForEachDrawableSatellite(*scene.snapshot, scene.julianDate, SatelliteWalkRules{}, &frame, stopRequested,
                             [&](const DrawableSatellite& drawable) {
        SatelliteInstance* instance = &drawable.instance;
        Satellite* satellite = &drawable.satellite;
        const TrackableObjectInstance::Attributes& a = drawable.attributes;
        const GeodeticPosition& position = drawable.position;
        const ObjectId id = drawable.entry.id;
        const double lon = position.GetLongitude(), lat = position.GetLatitude();
        const double altitudeKm = position.GetAltitude() / 1000.0;
        const SatelliteInstance::Style style = instance->GetStyle();
        const std::vector<double> elevations = instance->GetElevations();
        // The markers store this reference beside their tooltip areas, so the frame holds on to
        // the instance after the walk has moved on.
        const CSharedPtr<CSmartPtr> keep(instance);

        // Footprint shade.
        SetColorAndEmission(a.color, footprintAlpha);
        // Only the first elevation is shaded, while the outlines below take all of them.
        if (style.shadow && !elevations.empty()) {
            const double theta = FootprintHalfAngle(position.GetAltitude(), elevations.front() * kRad, scene.refraction);
            // OpenGL transforms the plane by the model-view current at this call, so it must be
            // set while the globe's turned matrix is loaded. The plane takes over from the depth
            // test, which is off for the shade: without it the part of the footprint beyond the
            // horizon would show through the Earth.
            glClipPlane(GL_CLIP_PLANE0, nearSide);
            glEnable(GL_CLIP_PLANE0);
            glDisable(GL_DEPTH_TEST);
            glEnable(GL_BLEND);
            for (const auto& strip : globe::FootprintSectors(lon, lat, theta)) {
                glBegin(GL_QUAD_STRIP);
                for (const globe::Vec3& v : strip)
                    Vertex(v);
                glEnd();
            }
            // Depth test, clip plane and blending go back before the outlines, which are opaque
            // and must be hidden by the globe itself.
            glEnable(GL_DEPTH_TEST);
            glDisable(GL_CLIP_PLANE0);
            glDisable(GL_BLEND);
        }
        // Outlines.
        SetColorAndEmission(a.color);
        if (style.footprint && style.lineFootprint != 0) {
            ApplyLineStyleOpenGL(style.lineFootprint);
            for (double elevation : elevations) {
                const double theta = FootprintHalfAngle(position.GetAltitude(), elevation * kRad, scene.refraction);
                // An angle that is not finite would give vertices that are not numbers, so that
                // elevation gets no circle.
                if (!std::isfinite(theta))
                    continue;
                // The loop closes itself, so the 90 points, one every 4 degrees of bearing, need
                // no repeated first point.
                glBegin(GL_LINE_LOOP);
                for (const globe::Vec3& v : globe::SurfaceCircle(lon, lat, theta, 90, 0.1))
                    Vertex(v);
                glEnd();
            }
            ApplyLineStyleOpenGL(1);
        }
        // Markers by the track style.
        const int styleTracks = style.styleTracks;
        // DrawObjectMarker takes degrees, while the position is in radians.
        const double lonDeg = lon / kRad, latDeg = lat / kRad;
        const std::string name = satellite->GetName();
        // Style 4 adds a straight line from the ground point to the satellite. Both ends go
        // through the window into camera coordinates, as the markers do, so the line meets their
        // centres. If one conversion fails only the line is missing. The depth test stays on here,
        // so the globe can hide part of it.
        if (styleTracks == 4) {
            globe::Vec3 w1, w2, q1, q2;
            const auto& m = scene.m;
            if (globe::Project(globe::GlobeVertex(lon, lat, 0.5), m.modelView, m.projection, m.viewport, w1) &&
                globe::Project(globe::GlobeVertex(lon, lat, altitudeKm), m.modelView, m.projection, m.viewport, w2) &&
                globe::Unproject(w1, m.cameraModelView, m.projection, m.viewport, q1) &&
                globe::Unproject(w2, m.cameraModelView, m.projection, m.viewport, q2)) {
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                glLoadIdentity();
                glBegin(GL_LINES);
                Vertex(q1);
                Vertex(q2);
                glEnd();
                glPopMatrix();
            }
        }
        // Style 1 marks the ground point only, 2 the satellite at its altitude only, 3 and 4 both,
        // and 0 neither.
        if (styleTracks == 1)
            DrawObjectMarker(scene, a.shape, size, lonDeg, latDeg, 0.5, a.color, a.displayLabel, name, a.opaque,
                             a.colorBackground, id, keep);
        // The ground marker carries no label, so that the name appears once, at the satellite;
        // both markers leave a tooltip area with the same id.
        if (styleTracks == 3 || styleTracks == 4) {
            DrawObjectMarker(scene, a.shape, size, lonDeg, latDeg, 0.5, a.color, false, name, false,
                             a.colorBackground, id, keep);
            DrawObjectMarker(scene, a.shape, size, lonDeg, latDeg, altitudeKm, a.color, a.displayLabel, name,
                             a.opaque, a.colorBackground, id, keep);
        }
        if (styleTracks == 2)
            DrawObjectMarker(scene, a.shape, size, lonDeg, latDeg, altitudeKm, a.color, a.displayLabel, name,
                             a.opaque, a.colorBackground, id, keep);
        // Tracks.
        SetColorAndEmission(a.color);
        const double period = satellite->GetPeriodDays();
        // A period that is zero, negative or not finite gives no usable time step, so such a
        // satellite keeps its markers but gets no track.
        if (styleTracks != 0 && a.unitTracks != 0 && period > 0 && std::isfinite(period)) {
            const double unit = instance->GetTrackUnitDays(period);
            // The step, in days, is 1/200 of the period, shortened for eccentric orbits, which
            // move fast near perigee, and never below 0.0005 days (43.2 s). A circular orbit of
            // 0.0625 days would give 0.0003125 and is raised to 0.0005; a period of 0.5 days with
            // eccentricity 0.7 gives 0.00075.
            const double step = std::max(0.0005, (1 - satellite->GetEccentricity()) * period * 0.005);
            const double t = scene.julianDate;
            const double forwardEnd = t + a.numTracksForward * unit, backwardStart = t - a.numTracksBackward * unit;
            // The samples are made once per direction and serve both the ground track and the
            // track at altitude below. A direction whose line style is 0 is not computed.
            PositionsInfoList forward, backward;
            if (a.lineForward != 0)
                forward = instance->UpdateTrackPositions(*satellite, t, forwardEnd, step, true);
            if (a.lineBackward != 0)
                backward = instance->UpdateTrackPositions(*satellite, backwardStart, t, step, false);
            // The track at altitude comes first, then the ground track; styles 3 and 4 draw both,
            // style 1 only the ground and style 2 only the altitude.
            for (const bool ground : {false, true}) {
                const bool wanted = ground ? (styleTracks == 1 || styleTracks == 3 || styleTracks == 4)
                                           : (styleTracks >= 2 && styleTracks <= 4);
                if (!wanted)
                    continue;
                if (a.lineForward != 0)
                    DrawTrack(a.lineForward, *satellite, forward, t, forwardEnd, ground);
                if (a.lineBackward != 0)
                    DrawTrack(a.lineBackward, *satellite, backward, backwardStart, t, ground);
            }
        }
    });
    glDisable(GL_BLEND);
}

void ViewSphericalOpenGL::DrawSPICEBodies(Scene& scene)
{
    const int size = ScaleSymbolSize(scene.sizes.satelliteSymbolSize, scene.rect.width());
    ForEachShownBody(
        *scene.snapshot, scene.julianDate,
        [&](const auto& entry, SPICEBodyInstance& instance, SPICEBody& body,
            const TrackableObjectInstance::Attributes& a, const GeodeticPosition& position) {
            // A body is marked at the point of the Earth below it, at a fixed 0.5 km, whatever its
            // distance; there is no marker at its real altitude and no track.
            DrawObjectMarker(scene, a.shape, size, position.GetLongitudeDeg(), position.GetLatitudeDeg(), 0.5,
                             a.color, a.displayLabel, body.GetName(), a.opaque, a.colorBackground, entry.id,
                             CSharedPtr<CSmartPtr>(&instance));
        },
        // A body without a position leaves silently.
        [&](const auto& entry) { scene.frame->AddInvalid(entry.id); });
    glDisable(GL_BLEND);
}

void ViewSphericalOpenGL::DrawObservers(Scene& scene)
{
    const int size = ScaleSymbolSize(scene.sizes.observerSymbolSize, scene.rect.width());
    ForEachShownObserver(*scene.snapshot, *scene.frame,
                         [&](const auto& entry, ObserverInstance& instance, Observer& observer,
                             const ObserverInstance::Style& style) {
                             const GeodeticPosition position = observer.GetPosition();
                             // The height is a fixed 0.8 km; the observer's own altitude is not
                             // used.
                             DrawObjectMarker(scene, style.shape, size, position.GetLongitudeDeg(),
                                              position.GetLatitudeDeg(), 0.8, style.color, style.displayLabel,
                                              observer.GetName(), style.opaque, style.colorBackground, entry.id,
                                              CSharedPtr<CSmartPtr>(&instance));
                         });
}

void ViewSphericalOpenGL::DrawUserSymbols(Scene& scene)
{
    // Each symbol brings its own size, scaled by the picture's width like the others. Its label is
    // always asked for, though an empty text yields none, and without an object id it leaves no
    // tooltip area.
    Overlays().Symbols().ForEach([&](const std::string&, const SymbolExtra& s) {
        DrawObjectMarker(scene, s.shape, ScaleSymbolSize(s.size, scene.rect.width()), s.longitude, s.latitude,
                         s.altitude, s.color, true, s.text, s.hasBackground, s.backgroundColor, kNoObjectId, {});
    });
}

void ViewSphericalOpenGL::DrawUserLines(Scene& scene)
{
    Overlays().Lines().ForEach([&](const std::string&, const LineExtra& line) {
        std::vector<globe::GeoPoint> points;
        points.reserve(line.points.size());
        for (const PointEntry& p : line.points)
            points.push_back({p.longitude, p.latitude, p.altitude});
        SetColorAndEmission(line.color);
        glBegin(GL_LINE_STRIP);
        // A straight segment between distant points would run through the Earth: for 60 degrees of
        // arc on the surface its middle lies about 854 km deep. With a vertex at every degree the
        // sag is only about 0.24 km.
        for (const globe::GeoPoint& p : globe::DensifyGreatCircle(points))
            Vertex(globe::GlobeVertexDeg(p.lonDeg, p.latDeg, p.altitudeKm));
        glEnd();
    });
}

void ViewSphericalOpenGL::DrawUserTexts(Scene& scene)
{
    Overlays().Texts().ForEach([&](const std::string&, const TextExtra& text) {
        // The text's x and y are fractions of the picture with y counted from the top, while
        // labels want y upwards: y = 0.25 in a height of 800 gives 600. The text is not tied to a
        // point of the globe, so it has no marker size and no visibility test.
        scene.labels.push_back({QString::fromStdString(text.text), scene.rect.width() * text.x,
                                scene.rect.height() * (1 - text.y), 0, text.hasBackground, text.color,
                                text.backgroundColor, text.verticalPlacement, text.horizontalPlacement});
    });
}

// Labels are painted in the order they were queued, so a later one covers an earlier one where
// they overlap.
void ViewSphericalOpenGL::DrawLabels(QPainter& painter, const Scene& scene)
{
    // The committed font at the size the window's width gives; rebuilt only
    // when the font or the size changes (every resize asks for it).
    const FontSettings& committed = CommittedFont();
    // A size given by the scene wins over the one derived from the width. The lower bound of 1
    // matters because Qt does not accept a point size of 0 or less.
    const int points = std::max(1, scene.labelPoints > 0 ? scene.labelPoints : GetScaledFontSize(scene.rect));
    GLState::FontState state{committed.faceName, committed.bold, committed.italic, points};
    if (!scene.OnScreen()) {
        // An off-screen pass keeps its font to itself.
        scene.gl->fontState = state;
    } else {
        // The exchange stands first so that the flag is cleared even when the font state differs
        // as well. Reading and clearing are one step, so a request made by another thread just
        // afterwards is kept for the next frame.
        if (fontDirty_.exchange(false) || !(state == gl_->fontState)) {
            gl_->fontState = state;
            ++fontBuilds_;
        }
        labelFontPoints_ = points;
    }
    QFont font(committed.faceName);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(points);
    font.setBold(committed.bold);
    font.setItalic(committed.italic);
    painter.setFont(font);
    // Measured for the painter's own device, so that widths and heights match the text as it will
    // be drawn.
    const QFontMetrics metrics(font, painter.device());
    const int lineHeight = metrics.height();
    const int height = scene.rect.height();
    for (const Scene::Label& label : scene.labels) {
        // Empty lines are dropped, so two breaks in a row count as one, and a text of nothing but
        // breaks draws nothing, not even a bar.
        QStringList lines = label.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (lines.isEmpty())
            continue;
        int width = 0;
        for (const QString& line : lines)
            width = std::max(width, metrics.horizontalAdvance(line));
        const int blockHeight = lineHeight * int(lines.size());
        const globe::LabelBox box =
            globe::PlaceLabel(label.x, label.y, label.markerSize, width, blockHeight, metrics.ascent(),
                              metrics.descent(), scene.rect.width(), label.vertical, label.horizontal);
        // Window y runs up; the picture's rows run down.
        const double top = height - (box.bottom + blockHeight);
        // The bar reaches half the block's height beyond the text on both sides, so the round ends
        // do not cut into the letters: a text 60 wide and 20 high gets a bar 80 wide with a radius
        // of 10.
        if (label.background) {
            QPainterPath bar;
            bar.addRoundedRect(QRectF(box.left - blockHeight / 2.0, top, width + blockHeight, blockHeight),
                               blockHeight / 2.0, blockHeight / 2.0);
            painter.fillPath(bar, ColorFromRef(label.backgroundColor));
        }
        painter.setPen(ColorFromRef(label.color));
        for (int k = 0; k < lines.size(); ++k) {
            // The baseline is counted upwards from the block's lower edge, the first line on top.
            // With bottom 100, line height 16, descent 4 and two lines the baselines are 120 and
            // 104, which in a picture 600 high are rows 480 and 496.
            const double baseline = box.bottom + blockHeight + metrics.descent() - (k + 1) * lineHeight;
            painter.drawText(QPointF(box.left, height - baseline), lines[k]);
        }
    }
}

// ---- The window (user-interface thread) -------------------------------------------------------

void ViewSphericalOpenGL::OnResult()
{
    const std::shared_ptr<const GlobeFrame> frame = CurrentFrame();
    if (frame) {
        // The flag limits the warning to one per view; otherwise every further frame without a
        // context would report it again.
        if (frame->noContext && !contextWarned_) {
            contextWarned_ = true;
            ReportWarning(FormatStringId(IDS_GLOBE_NO_CONTEXT, frame->noContextReason.c_str()));
        }
        // Objects not drawn (hidden ones among them) leave the tool points
        // and lose their tool.
        picture_.TakeFrame(*frame);
    }
    update();
    // The globe may have moved under a resting pointer, so the hover is worked out again for the
    // new frame. A negative x means there is no pointer position to use.
    if (lastCursorPosition_.x() >= 0)
        OnHover(lastCursorPosition_);
}

void ViewSphericalOpenGL::paintEvent(QPaintEvent* event)
{
    // Before the first picture the window's colour, as every view, while
    // the scene is still being built.
    picture_.Paint(*event);
}

void ViewSphericalOpenGL::resizeEvent(QResizeEvent* event)
{
    // Set before the picture learns its new size, so that a frame drawn for that size already
    // finds the request.
    fontDirty_ = true;
    picture_.Resize(*event);
    FitWholeEarth(event->size().width(), event->size().height());
    ViewSphericalBase::resizeEvent(event);
}
