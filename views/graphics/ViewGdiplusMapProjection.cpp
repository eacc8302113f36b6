/*
 * Draws a world map on the worker and shows the newest picture in the window. Compute copies the
 * committed settings, date and centre, takes the day and night backgrounds from the shared cache
 * or builds them, and lets DrawMap compose them with the layers into a MapFrame, which OnResult
 * then takes for painting. The derived map supplies the projection kind, and the geometry here
 * goes through it. Each frame carries the rectangle and centre it was drawn for, so the position
 * under the pointer is worked out from the picture on display, even after a newer pan or resize.
 */
#include "views/graphics/ViewGdiplusMapProjection.h"

#include "model/core/Formatting.h"
#include "model/core/Numbers.h"
#include "model/core/Report.h"
#include "model/core/Xml.h"
#include "views/framework/ViewCenterKinds.h"
#include "views/framework/ViewServices.h"
#include "views/framework/output/ViewPicture.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/MapLayerPainting.h"
#include "model/astro/GeodeticPosition.h"
#include "model/bodies/SPICEBodyCatalog.h"

#include <QDrag>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <typeinfo>

namespace {

// Width and height are passed rather than right() and bottom(), which in a QRect lie one pixel
// short of left plus width and top plus height.
map_projection::Rect ToRect(const QRect& rect)
{
    return {static_cast<double>(rect.left()), static_cast<double>(rect.top()), static_cast<double>(rect.width()),
            static_cast<double>(rect.height())};
}

} // namespace

// ---- The view ----------------------------------------------------------------------------

int ViewGdiplusMapProjection::FrameSymbolSize(int offset, const QRect& rect, const DrawingContext& drawing)
{
    // The size the marker would have on a screen as wide (in points) as the
    // drawing, in the drawing's dots.
    const double dotScale = drawing.dotScale;
    // Up to a scale of 1 the width already counts as screen pixels and is used directly.
    if (dotScale <= 1.0)
        return ScaleSymbolSize(offset, rect.width());
    // A drawing 2400 dots wide at 3 dots to the point is sized as an 800-point screen; a size of 5
    // found for that becomes 15 dots. Passing 2400 straight in would size the marker for a very
    // wide screen instead.
    const int screenWidth = int(std::lround(rect.width() / dotScale));
    return int(std::lround(ScaleSymbolSize(offset, screenWidth) * dotScale));
}

ViewGdiplusMapProjection::ViewGdiplusMapProjection(QWidget* parent) : ViewGdiplusProjection(parent)
{
    SetCapabilities({.acceptsSatellites = true, .acceptsObservers = true, .acceptsBodies = true, .prints = true,
                     .saves = true, .records = true});
    SetCenterKinds(center_kinds::kAny);
    ResolveDefaultCenter();
    // The arrow keys reach keyPressEvent only while the view has the focus, which this lets it
    // take by click or by Tab.
    setFocusPolicy(Qt::StrongFocus);
    // Qt then does not erase the widget before a paint, so painting has to cover all of the
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ViewGdiplusMapProjection::~ViewGdiplusMapProjection()
{
    // The worker calls this class's Compute.
    HandOver().Worker().Stop();
    // The output threads draw through this object as well, so they are joined before its members
    // are destroyed at the end of this body.
    StopOutputJobs();
}

// The kind comes from a pure virtual method, so neither this nor the other projection methods may
// be used from this class's constructor or destructor.
QPointF ViewGdiplusMapProjection::Project(double lonDeg, double latDeg, const QRect& rect, double centerLonDeg) const
{
    const map_projection::Point p = map_projection::Project(ProjectionKind(), ToRect(rect), lonDeg, latDeg, centerLonDeg);
    return {p.x, p.y};
}

// The centre must be the one the picture was rendered for, not the view's present one.
// CreateScaledImage passes null for the longitude when it needs the latitude alone.
bool ViewGdiplusMapProjection::Unproject(double x, double y, double* lonDeg, double* latDeg, const QRect& rect,
                                         double renderedCenterLonDeg) const
{
    return map_projection::Unproject(ProjectionKind(), ToRect(rect), x, y, renderedCenterLonDeg, lonDeg, latDeg);
}

void ViewGdiplusMapProjection::BuildMapOutlinePath(QPainterPath& path, const QRect& rect) const
{
    // The path is emptied first, so a reused one does not gather figures, and a projection without
    // outline points leaves it empty.
    path = QPainterPath();
    const std::vector<map_projection::Point> outline = map_projection::Outline(ProjectionKind(), ToRect(rect));
    if (outline.empty())
        return;
    path.moveTo(outline.front().x, outline.front().y);
    for (std::size_t i = 1; i < outline.size(); ++i)
        path.lineTo(outline[i].x, outline[i].y);
    path.closeSubpath();
}

MapSettings ViewGdiplusMapProjection::EditedSettings() const
{
    return settings_.Edited();
}

void ViewGdiplusMapProjection::SetEditedSettings(const MapSettings& settings)
{
    settings_.SetEdited(settings);
}

std::shared_ptr<const MapFrame> ViewGdiplusMapProjection::CurrentFrame() const
{
    // Null also when the result is of another type. The returned pointer keeps the frame alive
    // while the caller reads it, even if a newer one is published meanwhile.
    return std::dynamic_pointer_cast<const MapFrame>(HandOver().CurrentResult());
}

void ViewGdiplusMapProjection::SaveToXml(pugi::xml_node& parent)
{
    pugi::xml_node element = parent.append_child(GetViewClassName().toStdString().c_str());
    SaveBaseElements(element);
}

void ViewGdiplusMapProjection::SaveProperties(pugi::xml_node& properties)
{
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        // Saving and loading pass the same background-colour flag, so the record is read under the
        // same condition it was written under. The lock ends with the braces, before the base's
        // own properties are handled.
        settings_.edited.Save(properties, UsesBackgroundColor());
    }
    SaveProjectionProperties(properties);
}

void ViewGdiplusMapProjection::LoadProperties(const pugi::xml_node& properties)
{
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        settings_.edited.Load(properties, UsesBackgroundColor());
    }
    LoadProjectionProperties(properties);
}

void ViewGdiplusMapProjection::CommitEditedSettings()
{
    // Compute copies its settings, date and centre under this same lock, so it does not see the
    // base's part committed and the map's part still old.
    std::lock_guard lock(HandOver().SettingsLock());
    ViewGdiplusProjection::CommitEditedSettings();
    settings_.Commit();
    CommitSymbolSizes();
}

// ---- The frame (worker) --------------------------------------------------------------------

void ViewGdiplusMapProjection::CreateScaledImage(QPainter& painter, const QImage& image, const QRect& rect,
                                                 double centerLonDeg) const
{
    // The equirectangular layout: the image spans -180..180, the map starts
    // at the centre's antimeridian.
    const int w = rect.width(), h = rect.height();
    if (!HasMapOutline()) {
        map_layers::DrawEquirectangularImage(painter, image, rect, centerLonDeg);
        return;
    }
    // The layout is already turned to the centre longitude, so the loop below deals with latitude
    // and row width alone. Each row gets a single horizontal scale, which relies on longitudes
    // being evenly spaced along a row.
    QImage layout(w, h, QImage::Format_ARGB32_Premultiplied);
    layout.fill(Qt::transparent);
    {
        QPainter p(&layout);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        map_layers::DrawEquirectangularImage(p, image, QRect(0, 0, w, h), centerLonDeg);
    }
    // Each map row shows its latitude band scaled to the row's width.
    const QRect local(0, 0, w, h);
    // The first layout row that the map rows so far have not used.
    int band = 0;
    // Top and bottom halves are mirror images, so each pass draws one row of both. With an odd
    // height the middle row is drawn by both calls: for h = 5, i = 2 gives row 2 twice.
    for (int i = 0; i < (h + 1) / 2; ++i) {
        double lat = 0;
        // The point i + 1 is the lower edge of row i, so the latitude found is where this row's
        // band ends.
        Unproject(w / 2.0, i + 1, nullptr, &lat, local, 180.0);
        // With the centre at 180 the map runs from longitude 0, so this is the left edge of the
        // row; the right margin is equally wide.
        const int u = RoundToInt(Project(0, lat, local, 180.0).x());
        // The same latitude as a row of the layout: with h = 400, 45 degrees gives 200 - 100 =
        // 100. If band stood at 98, the map row shows layout rows 98 and 99.
        const int t = RoundToInt(h / 2.0 - h * lat / 180.0);
        // Two latitudes can round to the same layout row; the source strip must still have one
        // row.
        const int rows = std::max(t - band, 1);
        const int rowWidth = w - 2 * u;
        if (rowWidth > 0) {
            painter.drawImage(QRect(rect.left() + u, rect.top() + i, rowWidth, 1), layout, QRect(0, band, w, rows));
            // The mirrored strip: for h = 400, band 98 and 2 rows it starts at 300, as far from
            // the bottom as row 98 is from the top.
            painter.drawImage(QRect(rect.left() + u, rect.top() + h - 1 - i, rowWidth, 1), layout,
                              QRect(0, h - rows - band, w, rows));
        }
        band = t;
    }
}

MapBackgroundKey ViewGdiplusMapProjection::BackgroundKeyFor(QSize size, const MapSettings& settings,
                                                            double centerLonDeg, double lineWidth) const
{
    // Whatever a background is painted from has to be in the key, or the cache could hand out one
    // made for other values. The images, mask, boundaries and opacities come from the services;
    // the rest is set here.
    MapBackgroundKey key = MapBackgroundKey::Current(CurrentGraphicServices());
    // The dynamic type is part of the key because a derived map may override CreateScaledImage and
    // draw the same projection differently.
    key.drawer = &typeid(*this);
    key.projection = ProjectionKind();
    key.size = size;
    key.settings = settings;
    key.centerLonDeg = centerLonDeg;
    key.lineWidth = lineWidth;
    return key;
}

QImage ViewGdiplusMapProjection::BuildBackground(const QImage& earth, uint32_t fillColor,
                                                 const MapBackgroundKey& key) const
{
    const MapSettings& settings = key.settings;
    QImage source = earth;
    if (!settings.showImage || source.isNull()) {
        source = QImage(720, 360, QImage::Format_ARGB32_Premultiplied);
        // A plain sheet stands in for the Earth image at half a degree per pixel. Without the day
        // and night split DrawMap shows the day background alone, and the sheet is white.
        source.fill(ColorFromRef(settings.dayNight ? fillColor : 0xFFFFFF));
    }
    // The land and sea fill goes on before the projection, so it is projected along with the
    // image. The boundaries follow after it, so their lines keep the key's width instead of being
    // stretched.
    DrawLandSeaFill(source, key);
    QImage background = MappedPicture(key.size, QImage::Format_ARGB32_Premultiplied);
    if (background.isNull())
        return background;
    // Outside the outline the background stays transparent; DrawMap paints the colour there.
    background.fill(Qt::transparent);
    QPainter painter(&background);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    CreateScaledImage(painter, source, QRect(QPoint(0, 0), key.size), key.centerLonDeg);
    DrawBoundaries(painter, QRect(QPoint(0, 0), key.size), key);
    return background;
}

MapBackgrounds ViewGdiplusMapProjection::BuildBackgrounds(const MapBackgroundKey& key) const
{
    // Makes both in one go, whereas Compute builds them one by one to look for a stop request in
    // between.
    return {BuildBackground(key.dayImage, key.settings.colorDay, key),
            BuildBackground(key.nightImage, key.settings.colorNight, key)};
}

void ViewGdiplusMapProjection::DrawLandSeaFill(QImage& image, const MapBackgroundKey& key) const
{
    const MapSettings& settings = key.settings;
    if (!settings.fillLand && !settings.fillSeas)
        return;
    if (key.mask.isNull() || image.isNull())
        return;
    const QColor land =
        settings.fillLand ? ColorFromRef(settings.colorLand, key.alphaFillLand) : QColor(Qt::transparent);
    const QColor sea =
        settings.fillSeas ? ColorFromRef(settings.colorSeas, key.alphaFillSeas) : QColor(Qt::transparent);
    // The copy may share its pixels with the application's image: painting
    // detaches it first.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The mask is stretched over the whole image, so the two need not be the same size.
    painter.drawImage(image.rect(), map_layers::RemapLandSeaMask(key.mask, land, sea));
}

void ViewGdiplusMapProjection::DrawBoundaries(QPainter& painter, const QRect& rect, const MapBackgroundKey& key) const
{
    const MapSettings& settings = key.settings;
    const map_layers::MapGeometry map{ProjectionKind(), ToRect(rect), key.centerLonDeg};
    const QColor color = ColorFromRef(settings.colorBoundaries, key.alphaBoundaries);
    const auto draw = [&](BoundarySet which) {
        // The sets are taken from the key, not from the services, so the lines drawn are the ones
        // the cached background is filed under.
        const std::shared_ptr<const BoundaryPolylines>& set = key.boundaries[static_cast<std::size_t>(which)];
        if (!set || set->empty())
            return;
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(QPen(color, key.lineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(map_layers::FiguresPath(map_layers::BuildPolylineSet(map, *set), false));
        painter.restore();
    };
    if (settings.boundaries)
        draw(BoundarySet::Countries);
    if (settings.coastlines)
        draw(BoundarySet::CoastlinesAndLakes);
    if (settings.boundariesUnitedStates) {
        // The internal boundaries need the country lines around them. When countries are switched
        // on those are already drawn, and a second pass in a translucent colour would darken them.
        if (!settings.boundaries)
            draw(BoundarySet::CountriesWithInternalBoundaries);
        draw(BoundarySet::InternalBoundaries);
    }
}

void ViewGdiplusMapProjection::DrawGrid(QPainter& painter, const QRect& rect, const DrawingContext& context)
{
    const MapDrawing& drawing = MapDrawingOf(context);
    // The settings pointer must be set before any drawing starts; it is used without a null check.
    const MapSettings& settings = *drawing.settings;
    if (!settings.lonLat)
        return;
    const map_layers::MapGeometry map{ProjectionKind(), ToRect(rect), drawing.centerLonDeg};
    map_layers::PaintGrid(
        painter, map,
        ColorFromRef(settings.colorLonLat, CurrentGraphicServices().GetAlphaBlend(AlphaBlend::LongLatGrid)),
        FrameLineWidth(drawing));
}

void ViewGdiplusMapProjection::DrawMap(QPainter& painter, const QRect& rect, const QImage& day,
                                       const QImage& night, const QPainterPath& outline, const MapDrawing& drawing)
{
    if (rect.isEmpty())
        return;
    const MapSettings& settings = *drawing.settings;
    GraphicServices& services = CurrentGraphicServices();
    const map_layers::MapGeometry map{ProjectionKind(), ToRect(rect), drawing.centerLonDeg};
    constexpr double kRad = std::numbers::pi / 180.0;

    double sunLon = 0, sunLat = 0;
    // The sun is worked out only if something needs it. Should that fail, the map falls back to
    // the day background alone and has no terminator.
    const bool sunKnown =
        (settings.dayNight || settings.terminator) && SubSolarPoint(drawing.julianDate, sunLon, sunLat);
    map_layers::SmallCircle dayHemisphere;
    // The half of the Earth in daylight is everything within 90 degrees of the point under the
    // sun, hence the radius of pi / 2. The circle's centre is converted to radians to match.
    if (sunKnown)
        dayHemisphere = map_layers::BuildSmallCircle(map, sunLon * kRad, sunLat * kRad, std::numbers::pi / 2, 0.05);
    // An empty path stands for no clipping, on maps that fill their rectangle.
    const QPainterPath clip = HasMapOutline() ? outline : QPainterPath();

    // Pixels are replaced, not blended, so nothing the picture held before shows through.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (HasMapOutline())
        painter.fillRect(rect, ColorFromRef(settings.colorBackground));
    if (settings.dayNight && sunKnown) {
        map_layers::PaintDayAndNight(painter, rect, day, night, dayHemisphere, clip);
    } else {
        painter.save();
        // In this mode the background's transparent pixels would wipe out the colour just filled
        // outside the outline, so drawing is held inside it.
        if (!clip.isEmpty())
            painter.setClipPath(clip);
        painter.drawImage(0, 0, day);
        painter.restore();
    }
    if (settings.terminator && sunKnown)
        map_layers::PaintTerminator(painter, dayHemisphere,
                                    ColorFromRef(settings.colorTerminator,
                                                 services.GetAlphaBlend(AlphaBlend::Terminator)),
                                    clip, FrameLineWidth(drawing));
    // The layers have translucent colours and smoothed edges, which must blend with the map
    // instead of replacing it.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The layers, on the rectangle less its last column and row.
    const QRect layers = rect.adjusted(0, 0, -1, -1);
    // On a picture 800 pixels wide the layers get a width of 799, so left plus width is column
    // 799, the last one. The order matters: each layer covers those before it, the grid lying
    // lowest and the user's texts on top.
    DrawGrid(painter, layers, drawing);
    DrawSatellites(painter, layers, outline, drawing);
    DrawSPICEBodies(painter, layers, drawing);
    DrawObservers(painter, layers, drawing);
    DrawUserSymbols(painter, layers, drawing);
    DrawUserLines(painter, layers, drawing);
    DrawUserTexts(painter, layers, drawing);
}

std::shared_ptr<const ViewResult> ViewGdiplusMapProjection::Compute(const ViewObjectSnapshot& snapshot)
{
    if (!picture_.BeginFrame()) {
        // Released: nothing is kept for a picture the window does not hold.
        if (picture_.Released())
            trackRuns_ = map_layers::TrackRuns();
        return nullptr;
    }
    const QRect rect = picture_.ClientRect();
    MapSettings settings;
    double julianDate = 0;
    double centerLon = 0;
    {
        // The three values are taken together so that they belong to one state, and copied so that
        // the lock is not held during the drawing.
        std::lock_guard lock(HandOver().SettingsLock());
        settings = settings_.committed;
        julianDate = Time().ViewJulianDate();
        centerLon = CenterPosition().GetLongitudeDeg();
    }
    auto frame = std::make_shared<MapFrame>();
    // Date, rectangle and centre are filled in before the early returns below, so even a frame
    // without a picture gives OnHover valid values.
    frame->julianDate = julianDate;
    frame->rect = rect;
    frame->renderedCenterLonDeg = centerLon;
    if (rect.width() <= 0 || rect.height() <= 0)
        return frame;
    // The frame's picture first: the backgrounds are the same size, and a
    // size no picture may have draws nothing.
    frame->image = AllocatePicture(rect.size(), QImage::Format_ARGB32_Premultiplied, "map");
    if (frame->image.isNull())
        return frame;

    QPainterPath outline;
    if (HasMapOutline())
        BuildMapOutlinePath(outline, rect);

    const MapBackgroundKey key = BackgroundKeyFor(rect.size(), settings, centerLon, 1.0);
    frame->backgrounds = MapBackgroundCache::Shared().Get(key, [&]() -> std::optional<MapBackgrounds> {
        MapBackgrounds made;
        made.day = BuildBackground(key.dayImage, settings.colorDay, key);
        // A build can be long, so a stop is looked for between the halves. Returning nothing keeps
        // a pair with only its day half from leaving the builder.
        if (HandOver().Worker().StopRequested())
            return std::nullopt;
        made.night = BuildBackground(key.nightImage, settings.colorNight, key);
        return made;
    });
    if (!frame->backgrounds || HandOver().Worker().StopRequested())
        return nullptr;
    // Counts changes of key from frame to frame: a repeated key adds nothing, while going back to
    // an earlier one counts again.
    if (!(key == backgroundKey_)) {
        backgroundKey_ = key;
        ++backgroundBuilds_;
    }

    DrawingScope<MapDrawing> scope(snapshot, frame.get());
    scope->julianDate = julianDate;
    scope->centerLonDeg = centerLon;
    // The drawing refers to the local copy, which is declared before the scope and therefore
    // outlives it.
    scope->settings = &settings;
    scope->trackRuns = &trackRuns_;
    {
        // The painter must be gone before the frame is handed on, as an image should not be shared
        // while one is active on it; the braces end it here.
        QPainter painter(&frame->image);
        painter.setRenderHint(QPainter::Antialiasing);
        DrawMap(painter, QRect(QPoint(0, 0), rect.size()), frame->backgrounds->day, frame->backgrounds->night,
                outline, *scope);
    }
    // The layers use the kept track samples while drawing, so sweeping waits until DrawMap is
    // done.
    trackRuns_.Sweep();
    frame->FinishToolPoints();
    return frame;
}

void ViewGdiplusMapProjection::OnResult()
{
    if (const std::shared_ptr<const PictureFrame> frame = picture_.Frame())
        picture_.TakeFrame(*frame);
    update();
    // The map may have moved under a resting pointer, so the position in the status bar is
    // refreshed. A negative x counts as no known position.
    if (lastCursorPosition_.x() >= 0)
        OnHover(lastCursorPosition_);
}

// ---- The window (user-interface thread) -------------------------------------------------------

void ViewGdiplusMapProjection::paintEvent(QPaintEvent* event)
{
    picture_.Paint(*event);
}

void ViewGdiplusMapProjection::resizeEvent(QResizeEvent* event)
{
    picture_.Resize(*event);
    ViewGdiplusProjection::resizeEvent(event);
}

void ViewGdiplusMapProjection::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        // Left moves the centre by +1 degree, the same as dragging the map two pixels to the left.
        PanCenter(Time().GetViewJulianDate(), event->key() == Qt::Key_Left ? 1.0 : -1.0, 0.0, true);
        event->accept();
        return;
    }
    ViewGdiplusProjection::keyPressEvent(event);
}

void ViewGdiplusMapProjection::OnDrag(const QPoint& from, const QPoint& to)
{
    // The map follows the pointer: dragging from x = 100 to 140 moves the centre by -20 degrees.
    // Screen y grows downwards, so the vertical difference is taken the other way round, and
    // dragging 20 pixels down gives +10.
    PanCenter(Time().GetViewJulianDate(), (from.x() - to.x()) * 0.5, (to.y() - from.y()) * 0.5, true);
}

void ViewGdiplusMapProjection::OnHover(const QPoint& point)
{
    const std::shared_ptr<const MapFrame> frame = CurrentFrame();
    const QRect client = rect();
    if (!client.contains(point))
        return;
    // After a resize or pan the window still shows the previous picture until the next frame
    // arrives, so that frame's own rectangle and centre are used. Before the first frame the
    // client area and longitude 0 stand in.
    const QRect mapRect = frame ? frame->rect : client;
    const double center = frame ? frame->renderedCenterLonDeg : 0.0;
    double lon = 0, lat = 0;
    QString text = QStringLiteral("- -");
    // A point outside the map has no position, and the dashes stay.
    if (Unproject(point.x(), point.y(), &lon, &lat, mapRect, center)) {
        std::string lonText, latText;
        FormatLongitude(lon, lonText, 1, true);
        FormatLatitude(lat, latText, 1, true);
        text = QStringLiteral("%1 %2").arg(QString::fromStdString(lonText), QString::fromStdString(latText));
    }
    CurrentGraphicServices().SetStatusText(text);
}
