// The satellites layer of the world maps: one position per satellite and
// frame, shared by its marker, footprints and label.

#include "views/graphics/ViewGdiplusMapProjection.h"
#include "views/graphics/DrawableObjects.h"

#include "model/astro/GeodeticPosition.h"
#include "model/core/StringTable.h"
#include "model/bodies/SPICEBody.h"
#include "model/instances/SPICEBodyInstance.h"
#include "model/instances/SatelliteInstance.h"
#include "model/objects/Satellite.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverInstance.h"
#include "ui/AppText.h"
#include "ui/MarkerShapes.h"
#include "views/framework/ViewServices.h"
#include "views/framework/picture/DrawableSatellites.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/MapFootprintFill.h"
#include "views/graphics/MapLabelSpace.h"
#include "views/graphics/MapLayerPainting.h"
#include "views/graphics/MapOverlays.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <functional>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

constexpr double kRad = std::numbers::pi / 180.0;

map_projection::Rect ToMapRect(const QRect& rect)
{
    return {double(rect.left()), double(rect.top()), double(rect.width()), double(rect.height())};
}

// A position is usable only when every part is finite and the altitude is
// not below the surface: anything else would make a NaN footprint.
bool UsablePosition(const GeodeticPosition& position)
{
    return std::isfinite(position.GetLongitude()) && std::isfinite(position.GetLatitude()) &&
           std::isfinite(position.GetAltitude()) && position.GetAltitude() >= 0;
}

// The direct stroker's dash pattern of each line style (in pixels; empty:
// solid), as the painter dashes a pen of that style and width: worked out
// once a frame, not once a track.
class TrackDashes {
public:
    explicit TrackDashes(double width) : width_(width) {}
    const std::vector<double>& For(int style)
    {
        for (const auto& [madeFor, dashes] : made_)
            if (madeFor == style)
                return dashes;
        QPen pen(Qt::black, width_);
        ApplyLineStyleGdiplus(pen, style);
        std::vector<double> dashes;
        if (pen.style() != Qt::SolidLine)
            for (qreal d : pen.dashPattern())
                dashes.push_back(d * pen.widthF());
        return made_.emplace_back(style, std::move(dashes)).second;
    }

private:
    double width_;
    std::deque<std::pair<int, std::vector<double>>> made_;
};

// One ground track: the position at from, the stored samples, the position
// at to, cut at the map edges; the satellite's position at the frame's date
// is known (now). The samples come projected from runs when given (keyed by
// owner and forward). Stroked straight into the frame's image when direct
// is set (1-pixel lines, dashed as dashes gives), else by the painter with a
// pen of color, width and style. line: a polyline on map that is built
// again for each track.
void DrawTrack(QPainter& painter, map_layers::LineStrokes* direct, TrackDashes& dashes, const QColor& color,
               double width, int style, const map_layers::MapGeometry& map, map_layers::WrappedPolyline& line,
               Satellite& satellite, const PositionsInfoList& samples, double from, double to, double frameDate,
               const GeodeticPosition& now, map_layers::TrackRuns* runs, const void* owner, bool forward)
{
    if (style == 0)
        return;
    const auto end = [&](double date, GeodeticPosition& position) {
        if (date == frameDate)
            position = now;
        else if (!satellite.GetGeodeticPosition(date, position))
            return false;
        return UsablePosition(position);
    };
    line.Restart();
    GeodeticPosition position;
    if (end(from, position))
        line.Add(position.GetLongitudeDeg(), position.GetLatitudeDeg());
    if (runs) {
        line.Add(runs->Get(owner, forward, samples, map));
    } else {
        for (size_t i = 0; i < samples.GetCount(); ++i)
            if (samples.GetPosition(int(i), position))
                line.Add(position.GetLongitudeDeg(), position.GetLatitudeDeg());
    }
    if (end(to, position))
        line.Add(position.GetLongitudeDeg(), position.GetLatitudeDeg());
    if (direct) {
        const std::vector<double>& pattern = dashes.For(style);
        for (const map_layers::Figure& piece : line.Finish())
            direct->Stroke(piece, color.rgba(), pattern);
        return;
    }
    QPen pen(color, width);
    ApplyLineStyleGdiplus(pen, style);
    painter.setPen(pen);
    painter.drawPath(map_layers::FiguresPath(line.Pieces(), false));
}

// A displayed satellite with a usable position, and what its layers need.
struct DrawnSatellite {
    const ViewObjectSnapshot::Entry<SatelliteInstance, Satellite>* entry = nullptr;
    TrackableObjectInstance::Attributes attributes;
    SatelliteInstance::Style style;
    GeodeticPosition position;
    int x = 0, y = 0;
};

// Satellites in drawing order grouped by a key (a colour, a pen), the
// groups in the order of their first member.
template <class Key, class Hash = std::hash<Key>>
class OrderedGroups {
public:
    void Add(const Key& key, std::size_t member)
    {
        const auto [at, added] = index_.try_emplace(key, groups_.size());
        if (added)
            groups_.push_back({key, {}});
        groups_[at->second].second.push_back(member);
    }
    const std::vector<std::pair<Key, std::vector<std::size_t>>>& Groups() const { return groups_; }

private:
    std::unordered_map<Key, std::size_t, Hash> index_;
    std::vector<std::pair<Key, std::vector<std::size_t>>> groups_;
};

struct PenKey {
    QRgb color;
    int style;
    bool operator==(const PenKey&) const = default;
};
struct PenKeyHash {
    std::size_t operator()(const PenKey& k) const { return std::hash<uint64_t>()((uint64_t(k.color) << 32) ^ uint32_t(k.style)); }
};

void AddFigure(QPainterPath& path, const map_layers::Figure& figure)
{
    if (figure.empty())
        return;
    path.moveTo(figure.front().x, figure.front().y);
    for (std::size_t i = 1; i < figure.size(); ++i)
        path.lineTo(figure[i].x, figure[i].y);
    path.closeSubpath();
}

} // namespace

void ViewGdiplusMapProjection::DrawMarkedObject(QPainter& painter, const QRect& rect, const ObjectMarker& marker,
                                                const std::string& label, const QColor& labelBackground, bool opaque,
                                                const MapDrawing& drawing)
{
    DrawMarker(painter, marker, drawing);
    if (!label.empty()) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        DrawLabel(painter, QString::fromStdString(label), marker.color, labelBackground, opaque, marker.halfSize,
                  marker.x, marker.y, rect, kPlaceAutomatic, kPlaceAutomatic, drawing.printingFonts);
        painter.restore();
    }
}

namespace {

// A marker's shape in pen, on a painter that draws without antialiasing,
// and its tool tip area in frame (the view's marker type).
template <class Marker>
void MarkerWithToolTip(QPainter& painter, const QPen& pen, const Marker& marker, PictureFrame& frame)
{
    DrawShapeGdiplus(painter, pen, marker.x, marker.y, marker.shape, marker.halfSize, 0.0);
    const int h = marker.halfSize;
    frame.tooltips.push_back(
        {QRect(marker.x - h, marker.y - h, 2 * h + 1, 2 * h + 1), marker.id, CSharedPtr<CSmartPtr>(marker.instance)});
}

} // namespace

void ViewGdiplusMapProjection::DrawMarker(QPainter& painter, const ObjectMarker& marker, const MapDrawing& drawing)
{
    // Markers are crisp whole pixels, as the map's other programs expect.
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, false);
    MarkerWithToolTip(painter, QPen(marker.color, FrameLineWidth(drawing)), marker, *drawing.frame);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
}

void ViewGdiplusMapProjection::DrawSatellites(QPainter& painter, const QRect& rect, const QPainterPath& outline,
                                              const MapDrawing& drawing)
{
    if (!drawing.snapshot || !drawing.frame)
        return;
    PictureFrame& frame = *drawing.frame;
    const map_layers::MapGeometry map{ProjectionKind(), ToMapRect(rect), drawing.centerLonDeg};
    const int halfSize = FrameSymbolSize(CommittedSymbolSizes().satelliteSymbolSize, rect, drawing);
    const int footprintAlpha = CurrentGraphicServices().GetAlphaBlend(AlphaBlend::Footprints);
    const bool refraction = CurrentViewServices().RefractionCorrection();
    const QPainterPath clip = HasMapOutline() ? outline : QPainterPath();
    const double lineWidth = FrameLineWidth(drawing);

    // Where each satellite stands (one position per satellite and frame);
    // those that cannot be drawn leave the view.
    std::vector<DrawnSatellite> drawn;
    drawn.reserve(drawing.snapshot->satellites.size());
    const bool walked = ForEachDrawableSatellite(
        *drawing.snapshot, drawing.julianDate, SatelliteWalkRules{}, &frame,
        [this] { return HandOver().Worker().StopRequested(); },
        [&](const DrawableSatellite& satellite) {
            DrawnSatellite d;
            d.entry = &satellite.entry;
            d.attributes = satellite.attributes;
            d.position = satellite.position;
            const map_layers::Point at = map.ProjectWrapped(d.position.GetLongitudeDeg(), d.position.GetLatitudeDeg());
            d.x = int(at.x);
            d.y = int(at.y);
            d.style = satellite.instance.GetStyle();
            drawn.push_back(std::move(d));
        });
    if (!walked)
        return;

    // The layers one after the other over all satellites: the shading of
    // each colour as one coverage pass (the union of its footprints blended
    // once), the footprint outlines of each pen as one path, the tracks, the
    // markers, then the labels that find room.
    map_layers::SmallCircle circle;
    OrderedGroups<QRgb> shadings;
    OrderedGroups<PenKey, PenKeyHash> outlines;
    std::vector<std::vector<double>> elevations(drawn.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const DrawnSatellite& d = drawn[i];
        if (!d.style.shadow && !(d.style.footprint && d.style.lineFootprint != 0))
            continue;
        elevations[i] = d.entry->instance->GetElevations();
        if (d.style.shadow)
            shadings.Add(ColorFromRef(d.attributes.color, footprintAlpha).rgba(), i);
        if (d.style.footprint && d.style.lineFootprint != 0)
            outlines.Add({ColorFromRef(d.attributes.color).rgba(), d.style.lineFootprint}, i);
    }

    if (!shadings.Groups().empty()) {
        QImage* const direct = map_layers::DirectFillTarget(painter);
        // The union covers the frame's whole image: the layers' rectangle
        // and the column and row past it.
        const QSize size = direct ? direct->size() : QSize(rect.right() + 2, rect.bottom() + 2);
        static thread_local map_layers::CoverageUnion coverage;
        coverage.Reset(size);
        const map_layers::CoverageMask mask =
            direct && !clip.isEmpty() ? map_layers::MakeCoverageMask(size, clip) : map_layers::CoverageMask{};
        for (const auto& [shade, members] : shadings.Groups()) {
            for (std::size_t i : members) {
                if ((i & 1023) == 0 && HandOver().Worker().StopRequested())
                    return;
                const DrawnSatellite& d = drawn[i];
                const double elevation = elevations[i].empty() ? 0.0 : elevations[i].front() * kRad;
                const auto radius = map_layers::FootprintRadius(d.position.GetAltitude(), elevation, refraction);
                if (!radius)
                    continue;
                // A footprint where the shading is already full adds nothing:
                // most of a crowded map's are not even built.
                const auto box = map_layers::SmallCircleBox(map, d.position.GetLongitude(), d.position.GetLatitude(),
                                                            *radius);
                if (box && coverage.Covers(*box))
                    continue;
                map_layers::BuildSmallCircle(map, d.position.GetLongitude(), d.position.GetLatitude(), *radius, 0.1,
                                             circle);
                coverage.Add(circle.points, circle.centreOutside, rect,
                             box && !circle.centreOutside ? &*box : nullptr);
            }
            if (direct) {
                coverage.BlendInto(*direct, shade, &mask);
            } else {
                painter.save();
                if (!clip.isEmpty())
                    painter.setClipPath(clip);
                coverage.PaintWith(painter, shade);
                painter.restore();
            }
        }
    }

    for (const auto& [key, members] : outlines.Groups()) {
        QPainterPath path;
        for (std::size_t i : members) {
            const DrawnSatellite& d = drawn[i];
            for (double elevation : elevations[i]) {
                const auto radius = map_layers::FootprintRadius(d.position.GetAltitude(), elevation * kRad, refraction);
                if (!radius)
                    continue;
                map_layers::BuildSmallCircle(map, d.position.GetLongitude(), d.position.GetLatitude(), *radius, 0.1,
                                             circle);
                AddFigure(path, circle.points);
            }
        }
        if (HandOver().Worker().StopRequested())
            return;
        QPen pen(QColor::fromRgba(key.color), lineWidth);
        ApplyLineStyleGdiplus(pen, key.style);
        painter.save();
        if (!clip.isEmpty())
            painter.setClipPath(clip);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.restore();
    }

    // Tracks of 1-pixel lines go straight into the frame's image when it
    // allows; the painter draws wider ones (a print's) and through a
    // transformation.
    QImage* const trackImage = lineWidth == 1.0 ? map_layers::DirectFillTarget(painter) : nullptr;
    std::optional<map_layers::LineStrokes> strokes;
    if (trackImage)
        strokes.emplace(*trackImage);
    map_layers::LineStrokes* const direct = strokes ? &*strokes : nullptr;
    map_layers::WrappedPolyline trackLine(map);
    TrackDashes dashes(lineWidth);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const DrawnSatellite& d = drawn[i];
        if (d.attributes.unitTracks == 0 || (d.attributes.lineForward == 0 && d.attributes.lineBackward == 0))
            continue;
        if ((i & 255) == 0 && HandOver().Worker().StopRequested())
            break;
        SatelliteInstance* instance = d.entry->instance.Get();
        Satellite& satellite = *d.entry->object.Get();
        const double period = satellite.GetPeriodDays();
        if (!(period > 0) || !std::isfinite(period))
            continue;
        const double unit = instance->GetTrackUnitDays(period);
        const double step = std::max((1 - satellite.GetEccentricity()) * period * 0.005, 0.0002);
        const double t = drawing.julianDate;
        const QColor color = ColorFromRef(d.attributes.color);
        if (d.attributes.lineForward != 0) {
            const double to = t + unit * d.attributes.numTracksForward;
            DrawTrack(painter, direct, dashes, color, lineWidth, d.attributes.lineForward, map, trackLine, satellite,
                      instance->UpdateTrackPositions(satellite, t, to, step, true), t, to, t, d.position,
                      drawing.trackRuns, instance, true);
        }
        if (d.attributes.lineBackward != 0) {
            const double from = t - unit * d.attributes.numTracksBackward;
            DrawTrack(painter, direct, dashes, color, lineWidth, d.attributes.lineBackward, map, trackLine, satellite,
                      instance->UpdateTrackPositions(satellite, from, t, step, false), from, t, t, d.position,
                      drawing.trackRuns, instance, false);
        }
    }
    painter.restore();
    if (HandOver().Worker().StopRequested())
        return;

    // The markers as DrawMarker draws each, the painter set once for all and
    // a pen made only when the colour changes.
    frame.tooltips.reserve(frame.tooltips.size() + drawn.size());
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, false);
    std::optional<QPen> markerPen;
    for (const DrawnSatellite& d : drawn) {
        const QColor color = ColorFromRef(d.attributes.color);
        if (!markerPen || markerPen->color() != color)
            markerPen.emplace(color, lineWidth);
        const ObjectMarker marker{d.entry->id, d.entry->instance.Get(), d.x, d.y, d.attributes.shape, halfSize, color};
        MarkerWithToolTip(painter, *markerPen, marker, frame);
    }
    painter.setRenderHint(QPainter::Antialiasing, antialiased);

    // The labels in drawing order; one that would overlap a label already
    // drawn is left out.
    const QFont font = LabelFontFor(painter, rect, drawing.printingFonts);
    const QFontMetricsF metrics(font, painter.device());
    const double lineHeight = metrics.boundingRect(QRectF(), Qt::TextDontClip, QStringLiteral("X")).height();
    map_layers::LabelSpace space(rect);
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    for (const DrawnSatellite& d : drawn) {
        if (!d.attributes.displayLabel)
            continue;
        const std::string& name = d.entry->object->GetName();
        if (name.empty())
            continue;
        // A label placed below its marker holds the point where its box
        // begins: when a label drawn before covers that point this one
        // cannot fit, and is not even measured (a crowded map has tens of
        // thousands of them).
        const double top = d.y + halfSize + 1;
        if (rect.height() > top + 2 * lineHeight && name.find('\n') == std::string::npos &&
            space.Covers(QPointF(d.x, top + 0.5)))
            continue;
        const QString text = QString::fromStdString(name);
        const PlacedLabel placed =
            PlaceLabel(metrics, text, halfSize, d.x, d.y, rect, kPlaceAutomatic, kPlaceAutomatic);
        // The pill's round ends and a pixel of room on every side.
        const double h = placed.box.height();
        if (!space.Take(placed.box.adjusted(-h / 2 - 1, -1, h / 2 + 1, 1)))
            continue;
        PaintLabel(painter, font, placed, text, ColorFromRef(d.attributes.color),
                   ColorFromRef(d.attributes.colorBackground), d.attributes.opaque);
    }
    painter.restore();
}

void ViewGdiplusMapProjection::DrawSPICEBodies(QPainter& painter, const QRect& rect, const MapDrawing& drawing)
{
    if (!drawing.snapshot || !drawing.frame)
        return;
    const map_layers::MapGeometry map{ProjectionKind(), ToMapRect(rect), drawing.centerLonDeg};
    const int halfSize = FrameSymbolSize(CommittedSymbolSizes().satelliteSymbolSize, rect, drawing);
    // Without a position (no kernel for the date) a body is only not drawn:
    // it is not invalid.
    ForEachShownBody(
        *drawing.snapshot, drawing.julianDate,
        [&](const auto& entry, SPICEBodyInstance& instance, SPICEBody& body,
            const TrackableObjectInstance::Attributes& attributes, const GeodeticPosition& position) {
            const map_layers::Point at = map.ProjectWrapped(position.GetLongitudeDeg(), position.GetLatitudeDeg());
            const int x = int(at.x), y = int(at.y);
            DrawMarkedObject(painter, rect,
                             {entry.id, &instance, x, y, attributes.shape, halfSize, ColorFromRef(attributes.color)},
                             attributes.displayLabel ? body.GetName() : std::string(),
                             ColorFromRef(attributes.colorBackground), attributes.opaque, drawing);
        },
        [](const auto&) {});
}

void ViewGdiplusMapProjection::DrawObservers(QPainter& painter, const QRect& rect, const DrawingContext& context)
{
    const MapDrawing& drawing = MapDrawingOf(context);
    if (!drawing.snapshot || !drawing.frame)
        return;
    PictureFrame& frame = *drawing.frame;
    const map_layers::MapGeometry map{ProjectionKind(), ToMapRect(rect), drawing.centerLonDeg};
    const int halfSize = FrameSymbolSize(CommittedSymbolSizes().observerSymbolSize, rect, drawing);
    ForEachShownObserver(*drawing.snapshot, frame,
                         [&](const auto& entry, ObserverInstance& instance, Observer& observer,
                             const ObserverInstance::Style& style) {
                             const GeodeticPosition position = observer.GetPosition();
                             const map_layers::Point at =
                                 map.ProjectWrapped(position.GetLongitudeDeg(), position.GetLatitudeDeg());
                             const int x = int(at.x), y = int(at.y);
                             DrawMarkedObject(painter, rect,
                                              {entry.id, &instance, x, y, style.shape, halfSize,
                                               ColorFromRef(style.color)},
                                              style.displayLabel ? observer.GetName() : std::string(),
                                              ColorFromRef(style.colorBackground), style.opaque, drawing);
                         });
}
