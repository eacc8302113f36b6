// The satellites layer of the world maps: one position per satellite and
// frame, shared by its marker, footprints and label.

#include "views/graphics/ViewGdiplusMapProjection.h"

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
#include "views/graphics/GraphicServices.h"
#include "views/graphics/MapFootprintFill.h"
#include "views/graphics/MapLayerPainting.h"
#include "views/graphics/MapOverlays.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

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

// One ground track: the position at from, the stored samples, the position
// at to, cut at the map edges; tiles (when any) learn where it drew.
void DrawTrack(QPainter& painter, QPen pen, int style, const map_layers::MapGeometry& map, Satellite& satellite,
               const PositionsInfoList& samples, double from, double to, map_layers::ShadingTiles* tiles)
{
    if (style == 0)
        return;
    ApplyLineStyleGdiplus(pen, style);
    map_layers::WrappedPolyline line(map);
    GeodeticPosition position;
    if (satellite.GetGeodeticPosition(from, position) && UsablePosition(position))
        line.Add(position.GetLongitudeDeg(), position.GetLatitudeDeg());
    for (size_t i = 0; i < samples.GetCount(); ++i)
        if (samples.GetPosition(int(i), position))
            line.Add(position.GetLongitudeDeg(), position.GetLatitudeDeg());
    if (satellite.GetGeodeticPosition(to, position) && UsablePosition(position))
        line.Add(position.GetLongitudeDeg(), position.GetLatitudeDeg());
    const std::vector<map_layers::Figure> pieces = line.Pieces();
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(map_layers::FiguresPath(pieces, false));
    painter.restore();
    if (tiles)
        tiles->Stroked(pieces, false);
}

} // namespace

QRect ViewGdiplusMapProjection::DrawMarkedObject(QPainter& painter, const QRect& rect, const ObjectMarker& marker,
                                                 const std::string& label, const QColor& labelBackground,
                                                 bool opaque)
{
    // Markers are crisp whole pixels, as the map's other programs expect.
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::Antialiasing, false);
    DrawShapeGdiplus(painter, QPen(marker.color, 1), marker.x, marker.y, marker.shape, marker.halfSize, 0.0);
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    const int h = marker.halfSize;
    const QRect markerRect(marker.x - h, marker.y - h, 2 * h + 1, 2 * h + 1);
    frameBeingDrawn_->tooltips.push_back({markerRect, marker.id, CSharedPtr<CSmartPtr>(marker.instance)});
    // Shapes may reach past their half-size; the margin is generous.
    QRect drawn = markerRect.adjusted(-h - 2, -h - 2, h + 2, h + 2);
    if (label.empty())
        return drawn;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRectF box = DrawLabel(painter, QString::fromStdString(label), marker.color, labelBackground, opaque, h,
                                 marker.x, marker.y, rect, kPlaceAutomatic, kPlaceAutomatic);
    painter.restore();
    // The pill background rounds out past the text box.
    if (!box.isEmpty())
        drawn |= box.toAlignedRect().adjusted(-8, -8, 8, 8);
    return drawn;
}

void ViewGdiplusMapProjection::DrawSatellites(QPainter& painter, const QRect& rect, const QPainterPath& outline)
{
    if (!frameSnapshot_ || !frameBeingDrawn_)
        return;
    MapFrame& frame = *frameBeingDrawn_;
    const map_layers::MapGeometry map{ProjectionKind(), ToMapRect(rect), frameCenterLonDeg_};
    const int halfSize = ScaleSymbolSize(CommittedSymbolSizes().satelliteSymbolSize, rect.width());
    const int footprintAlpha = CurrentGraphicServices().GetAlphaBlend(AlphaBlend::Footprints);
    const bool refraction = CurrentViewServices().RefractionCorrection();
    const QPainterPath clip = HasMapOutline() ? outline : QPainterPath();
    // Reused by every footprint of the frame.
    map_layers::SmallCircle circle;
    std::vector<QPoint> outlinePoints;
    // Shading goes straight into the frame's image when the painter allows;
    // the outline's clip then comes as a mask, made at the first shading.
    QImage* const direct = map_layers::DirectFillTarget(painter);
    map_layers::CoverageMask mask;
    bool maskMade = false;
    // What the painter draws between the fills unsettles the tiles under it.
    map_layers::ShadingTiles tiles;
    if (direct)
        tiles.Reset(direct->size());
    const auto painted = [&](const QRect& area) {
        if (direct)
            tiles.Touched(area);
    };

    for (const auto& entry : frameSnapshot_->satellites) {
        if (StopRequested())
            return;
        SatelliteInstance* instance = entry.instance.Get();
        if (!instance)
            continue;
        const TrackableObjectInstance::Attributes attributes = instance->GetAttributes();
        if (!attributes.display)
            continue;
        Satellite* satellite = entry.object.Get();
        if (!satellite) {
            frame.invalidObjects.push_back(entry.id);
            frame.invalidWarnings.push_back(
                FormatStringId(IDS_REMOVED_INVALID_SATELLITE, int(instance->GetCatalogNumber())));
            continue;
        }
        GeodeticPosition position;
        if (!satellite->GetGeodeticPosition(frameJulianDate_, position) || !UsablePosition(position)) {
            frame.invalidObjects.push_back(entry.id);
            frame.invalidWarnings.push_back(FormatStringId(IDS_REMOVED_INVALID_SATELLITE_NAMED,
                                                           int(satellite->GetCatalogNumber()),
                                                           satellite->GetName().c_str()));
            continue;
        }
        const double lonDeg = position.GetLongitudeDeg();
        const double latDeg = position.GetLatitudeDeg();
        const map_layers::Point at = map.ProjectWrapped(lonDeg, latDeg);
        const int x = int(at.x), y = int(at.y);
        const QColor color = ColorFromRef(attributes.color);
        QPen pen(color, 1);

        const SatelliteInstance::Style style = instance->GetStyle();
        if (style.footprint || style.shadow) {
            const std::vector<double> elevations = instance->GetElevations();
            painter.save();
            if (!clip.isEmpty())
                painter.setClipPath(clip);
            // The circle last built, kept for the shading when its radius is the same.
            double builtRadius = std::nan("");
            const auto build = [&](double radius) {
                if (radius != builtRadius)
                    map_layers::BuildSmallCircle(map, position.GetLongitude(), position.GetLatitude(), radius, 0.1,
                                                 circle);
                builtRadius = radius;
            };
            if (style.footprint && style.lineFootprint != 0) {
                QPen outlinePen = pen;
                ApplyLineStyleGdiplus(outlinePen, style.lineFootprint);
                painter.setPen(outlinePen);
                painter.setBrush(Qt::NoBrush);
                for (double elevation : elevations) {
                    const auto radius = map_layers::FootprintRadius(position.GetAltitude(), elevation * kRad, refraction);
                    if (!radius)
                        continue;
                    build(*radius);
                    map_layers::StrokeFigure(painter, circle.points, true, outlinePoints);
                    if (direct)
                        tiles.Stroked({circle.points}, true);
                }
            }
            if (style.shadow) {
                const double elevation = elevations.empty() ? 0.0 : elevations.front() * kRad;
                const auto radius = map_layers::FootprintRadius(position.GetAltitude(), elevation, refraction);
                if (radius) {
                    build(*radius);
                    const QColor shade = ColorFromRef(attributes.color, footprintAlpha);
                    if (direct) {
                        if (!maskMade && !clip.isEmpty())
                            mask = map_layers::MakeCoverageMask(direct->size(), clip);
                        maskMade = true;
                        map_layers::FillFigure(*direct, circle.points, circle.centreOutside, rect, shade.rgba(), &mask,
                                               &tiles);
                    } else {
                        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
                        painter.setPen(Qt::NoPen);
                        painter.setBrush(shade);
                        painter.drawPath(map_layers::CircleFillPath(circle, rect));
                    }
                }
            }
            painter.restore();
        }

        painted(DrawMarkedObject(painter, rect, {entry.id, instance, x, y, attributes.shape, halfSize, color},
                                 attributes.displayLabel ? satellite->GetName() : std::string(),
                                 ColorFromRef(attributes.colorBackground), attributes.opaque));

        const double period = attributes.unitTracks != 0 ? satellite->GetPeriodDays() : 0.0;
        if (period > 0 && std::isfinite(period)) {
            const double unit = instance->GetTrackUnitDays(period);
            const double step = std::max((1 - satellite->GetEccentricity()) * period * 0.005, 0.0002);
            const double t = frameJulianDate_;
            if (attributes.lineForward != 0) {
                const double to = t + unit * attributes.numTracksForward;
                instance->UpdateTrackPositions(*satellite, t, to, step, true);
                DrawTrack(painter, pen, attributes.lineForward, map, *satellite, instance->GetTrack(true), t, to,
                          direct ? &tiles : nullptr);
            }
            if (attributes.lineBackward != 0) {
                const double from = t - unit * attributes.numTracksBackward;
                instance->UpdateTrackPositions(*satellite, from, t, step, false);
                DrawTrack(painter, pen, attributes.lineBackward, map, *satellite, instance->GetTrack(false), from, t,
                          direct ? &tiles : nullptr);
            }
        }
    }
}

void ViewGdiplusMapProjection::DrawSPICEBodies(QPainter& painter, const QRect& rect)
{
    if (!frameSnapshot_ || !frameBeingDrawn_)
        return;
    const map_layers::MapGeometry map{ProjectionKind(), ToMapRect(rect), frameCenterLonDeg_};
    const int halfSize = ScaleSymbolSize(CommittedSymbolSizes().satelliteSymbolSize, rect.width());
    for (const auto& entry : frameSnapshot_->bodies) {
        SPICEBodyInstance* instance = entry.instance.Get();
        SPICEBody* body = entry.object.Get();
        if (!instance || !body)
            continue;
        const TrackableObjectInstance::Attributes attributes = instance->GetAttributes();
        GeodeticPosition position;
        // Without a position (no kernel for the date) the body is only not
        // drawn: it is not invalid.
        if (!attributes.display || !body->GetGeodeticPosition(frameJulianDate_, position) ||
            !std::isfinite(position.GetLongitude()) || !std::isfinite(position.GetLatitude()))
            continue;
        const map_layers::Point at = map.ProjectWrapped(position.GetLongitudeDeg(), position.GetLatitudeDeg());
        const int x = int(at.x), y = int(at.y);
        DrawMarkedObject(painter, rect,
                         {entry.id, instance, x, y, attributes.shape, halfSize, ColorFromRef(attributes.color)},
                         attributes.displayLabel ? body->GetName() : std::string(),
                         ColorFromRef(attributes.colorBackground), attributes.opaque);
    }
}

void ViewGdiplusMapProjection::DrawObservers(QPainter& painter, const QRect& rect)
{
    if (!frameSnapshot_ || !frameBeingDrawn_)
        return;
    MapFrame& frame = *frameBeingDrawn_;
    const map_layers::MapGeometry map{ProjectionKind(), ToMapRect(rect), frameCenterLonDeg_};
    const int halfSize = ScaleSymbolSize(CommittedSymbolSizes().observerSymbolSize, rect.width());
    for (const auto& entry : frameSnapshot_->observers) {
        ObserverInstance* instance = entry.instance.Get();
        if (!instance)
            continue;
        const ObserverInstance::Style style = instance->GetStyle();
        if (!style.display)
            continue;
        Observer* observer = entry.object.Get();
        if (!observer) {
            // An instance still holding its observer's id lost it to a
            // deletion, which is reported where it happened.
            const uint32_t id = instance->GetObserverId();
            frame.invalidObjects.push_back(entry.id);
            frame.invalidWarnings.push_back(id != 0 ? std::string()
                                                    : FormatStringId(IDS_REMOVED_INVALID_OBSERVER, int(id)));
            continue;
        }
        const GeodeticPosition position = observer->GetPosition();
        const map_layers::Point at = map.ProjectWrapped(position.GetLongitudeDeg(), position.GetLatitudeDeg());
        const int x = int(at.x), y = int(at.y);
        DrawMarkedObject(painter, rect, {entry.id, instance, x, y, style.shape, halfSize, ColorFromRef(style.color)},
                         style.displayLabel ? observer->GetName() : std::string(),
                         ColorFromRef(style.colorBackground), style.opaque);
    }
}
