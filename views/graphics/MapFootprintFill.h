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

#include <cstdint>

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

// What the frame's fills know of its pixels, in tiles of one row and 16
// columns: a tile holds the premultiplied colour whose whole-coverage blend
// last left every pixel of it unchanged (0: none). Such a blend again changes
// nothing, so a fill of that colour skips the tile: thousands of overlapping
// footprints of one colour settle the pixels after a few dozen layers. The
// caller marks every area it draws otherwise with Touched.
class ShadingTiles {
public:
    static constexpr int kWidth = 16;
    void Reset(const QSize& size);
    void Touched(const QRect& area);
    // The pixels a 1-pixel stroke of the figures may reach, segment by segment.
    void Stroked(const std::vector<Figure>& figures, bool closed);
    uint32_t* Row(int y) { return tiles_.data() + std::size_t(y) * std::size_t(perRow_); }
    int ImageWidth() const { return size_.width(); }
    bool Matches(const QSize& size) const { return size == size_; }

private:
    QSize size_;
    int perRow_ = 0;
    std::vector<uint32_t> tiles_;
};

// Whether FillFigure can draw for this painter: an ARGB32 premultiplied image
// without a transformation, source-over, no clip of the painter's own.
QImage* DirectFillTarget(QPainter& painter);

// Fills figure (odd-even, closed) with colour (not premultiplied) blended
// source-over into image; complement: rect exclusive-or the figure instead
// (a circle round a pole), as the painter fills such a path. mask may be
// null.
// tiles may be null (every pixel blended).
void FillFigure(QImage& image, const Figure& figure, bool complement, const QRect& rect, QRgb color,
                const CoverageMask* mask, ShadingTiles* tiles = nullptr);

} // namespace map_layers
