// The overlays other programs place on the world maps: symbols, great-circle
// lines and texts, each table read under its own lock.

#include "views/graphics/ViewGdiplusMapProjection.h"

#include "model/core/Numbers.h"
#include "ui/MarkerShapes.h"
#include "views/graphics/MapLayerGeometry.h"
#include "views/graphics/MapLayerPainting.h"
#include "views/graphics/MapOverlays.h"

#include <QPainter>

namespace {

// The three overlay methods build their geometry here from the same rectangle and centre longitude
// as the other layers of the drawing, so an overlay lands where the map beneath shows that place.
map_layers::MapGeometry LayerMap(map_projection::Kind kind, const QRect& rect, double centerLonDeg)
{
    return {kind, {double(rect.left()), double(rect.top()), double(rect.width()), double(rect.height())},
            centerLonDeg};
}

} // namespace

void ViewGdiplusMapProjection::DrawUserSymbols(QPainter& painter, const QRect& rect, const MapDrawing& drawing)
{
    const map_layers::MapGeometry map = LayerMap(ProjectionKind(), rect, drawing.centerLonDeg);
    Overlays().Symbols().ForEach([&](const std::string&, const SymbolExtra& symbol) {
        const map_layers::Point at = map.ProjectWrapped(symbol.longitude, symbol.latitude);
        // A heading has no fixed direction on a projected map, so it is turned into a screen angle
        // at the symbol's own place, from both its projected point and its longitude and latitude.
        const double angle = map_layers::GetScreenHeading(map, symbol.heading, at.x, at.y,
                                                          symbol.longitude, symbol.latitude);
        const int halfSize = FrameSymbolSize(symbol.size, rect, drawing);
        const QColor color = ColorFromRef(symbol.color);
        // Antialiasing is off for the marker alone. The change is made outside the save and
        // restore below, so it has to be switched back by hand or the later symbols' labels and
        // the following layers would lose it.
        painter.setRenderHint(QPainter::Antialiasing, false);
        // The projected point is cut to whole pixels, 120.9 to 120, and the label below is given
        // the same cut values, so marker and label share one anchor.
        DrawShapeGdiplus(painter, QPen(color, FrameLineWidth(drawing)), int(at.x), int(at.y), symbol.shape, halfSize,
                         angle);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        DrawLabel(painter, QString::fromStdString(symbol.text), color, ColorFromRef(symbol.backgroundColor),
                  symbol.hasBackground, halfSize, int(at.x), int(at.y), rect, kPlaceAutomatic, kPlaceAutomatic,
                  drawing.printingFonts);
        painter.restore();
    });
}

void ViewGdiplusMapProjection::DrawUserLines(QPainter& painter, const QRect& rect, const MapDrawing& drawing)
{
    const map_layers::MapGeometry map = LayerMap(ProjectionKind(), rect, drawing.centerLonDeg);
    Overlays().Lines().ForEach([&](const std::string&, const LineExtra& line) {
        std::vector<std::pair<double, double>> points;
        points.reserve(line.points.size());
        for (const PointEntry& p : line.points)
            points.emplace_back(p.longitude, p.latitude);
        painter.save();
        painter.setPen(QPen(ColorFromRef(line.color), FrameLineWidth(drawing)));
        // Without this the painter's current brush would fill the area the line encloses, since
        // drawPath fills as well as strokes.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(map_layers::FiguresPath(map_layers::BuildGreatCircleLine(map, points), false));
        painter.restore();
    });
}

void ViewGdiplusMapProjection::DrawUserTexts(QPainter& painter, const QRect& rect, const MapDrawing& drawing)
{
    Overlays().Texts().ForEach([&](const std::string&, const TextExtra& text) {
        // The position is a fraction of the drawing area, not a place on the Earth, so panning
        // leaves the text where it is: 0.25 on a width of 800 gives 200.
        const int x = RoundToInt(rect.width() * text.x);
        const int y = RoundToInt(rect.height() * text.y);
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // There is no marker to go with the text, hence the 0 where a symbol passes its half-size.
        DrawLabel(painter, QString::fromStdString(text.text), ColorFromRef(text.color),
                  ColorFromRef(text.backgroundColor), text.hasBackground, 0, x, y, rect, text.verticalPlacement,
                  text.horizontalPlacement, drawing.printingFonts);
        painter.restore();
    });
}
