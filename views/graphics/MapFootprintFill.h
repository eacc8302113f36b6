#pragma once
// Footprint shading straight into the frame's image: the area each pixel has
// inside the figure (exact, as the painter's antialiasing measures it), then
// the colour blended source-over with that coverage as the painter's raster
// engine blends it. A frame of 30,000 footprints spends its time here; the
// painter's general path costs several times as much per pixel and hands
// every few rows to its thread pool.
//
// Worker or output threads: each keeps its own scratch storage.

#include "views/graphics/MapLayerGeometry.h"

#include <QImage>
#include <QRect>
#include <QRgb>

#include <utility>
#include <vector>

class QPainter;
class QPainterPath;

namespace map_layers {

// The coverage (0..255) of a clip within an image: a painter's clip path
// rasterised once per frame, multiplied into each fill's coverage.
struct CoverageMask {
    QImage alpha; // Format_Alpha8, the image's size; null: no clip
    // Per row, the columns [first, second) the clip covers wholly.
    std::vector<std::pair<int, int>> full;
};

// The clip path as such a mask for images of size (antialiased, as the
// painter rasterises a clip path).
CoverageMask MakeCoverageMask(const QSize& size, const QPainterPath& clip);

// Whether FillFigure can draw for this painter: an ARGB32 premultiplied image
// without a transformation, source-over, no clip of the painter's own.
QImage* DirectFillTarget(QPainter& painter);

// Fills figure (odd-even, closed) with colour (not premultiplied) blended
// source-over into image, within rect; complement: rect less the figure
// instead (a circle round a pole). mask may be null.
void FillFigure(QImage& image, const Figure& figure, bool complement, const QRect& rect, QRgb color,
                const CoverageMask* mask);

} // namespace map_layers
