#pragma once
// Footprint shading as one coverage pass per colour: the area each pixel has
// inside each figure (exact, as the painter's antialiasing measures it) is
// merged into one coverage map, the union of the figures, and the colour is
// then blended once, source-over, with that coverage as the painter's raster
// engine blends it. A pixel under one footprint gets exactly the painter's
// fill of that footprint; a pixel under many is shaded once, not once per
// footprint (stacked shading of thousands of footprints hid the Earth).
//
// Ground tracks go the same way on such an image: thousands of them are
// stroked as 1-pixel antialiased polylines blended straight into it (the
// painter spent most of a crowded frame on them, pixel by pixel).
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
// rasterised once per frame, multiplied into the shading's coverage.
struct CoverageMask {
    QImage alpha; // Format_Alpha8, the image's size; null: no clip
};

// The clip path as such a mask for images of size (antialiased, as the
// painter rasterises a clip path).
CoverageMask MakeCoverageMask(const QSize& size, const QPainterPath& clip);

// Whether the union can be blended straight into the painter's image: an
// opaque or premultiplied 32-bit image without a transformation,
// source-over, no clip of the painter's own.
QImage* DirectFillTarget(QPainter& painter);

// The union of closed figures (odd-even each) over an image of one size.
class CoverageUnion {
public:
    // An empty union over images of size.
    void Reset(const QSize& size);
    // Adds figure: each pixel keeps the larger of its coverage and the
    // figure's. complement: rect exclusive-or the figure instead (a circle
    // round a pole), as the painter fills such a path; the figure's detours
    // round the map edges reach a pixel past rect and count there too.
    // box, when given, holds every pixel the figure covers (SmallCircleBox).
    void Add(const Figure& figure, bool complement, const QRect& rect, const PixelBox* box = nullptr);
    // Whether every pixel of box within the image is already fully covered:
    // a figure there would add nothing.
    bool Covers(const PixelBox& box) const;
    bool Empty() const { return top_ >= bottom_; }
    // The coverage at a pixel (tests).
    int At(int x, int y) const;

    // Blends color (not premultiplied) once over image (the union's size)
    // with the coverage, times the mask when it is not null; the union is
    // empty afterwards.
    void BlendInto(QImage& image, QRgb color, const CoverageMask* mask);
    // The same through a painter (one that cannot be written through): the
    // coloured coverage as one image drawn source-over at the origin.
    void PaintWith(QPainter& painter, QRgb color);

private:
    void Clear();
    // Whether every pixel of rows [top, bottom) in columns [left, right) is
    // already fully covered.
    bool Saturated(int left, int top, int right, int bottom) const;
    void Saturate(int y, int x0, int x1);

    QSize size_;
    std::vector<uint8_t> cover_;
    // Per row, the columns [first, last) that may hold coverage.
    std::vector<std::pair<int, int>> extent_;
    // Per row, columns [first, last) known to be fully covered: a crowd of
    // footprints soon covers whole bands, and a figure within one adds
    // nothing.
    std::vector<std::pair<int, int>> full_;
    int top_ = 0, bottom_ = 0;
};

// Strokes the polyline (whole pixels or finer) 1 pixel wide, antialiased,
// in color (not premultiplied) blended source-over straight into image, as
// a cosmetic pen of that colour would; dashes: on and off lengths in pixels
// (empty: solid), restarting with each polyline. Pixels outside the image
// are left out.
void StrokePolyline(QImage& image, const Figure& line, QRgb color, const std::vector<double>& dashes);

// Many polylines stroked one after the other into one image, each exactly
// as StrokePolyline strokes it. Thousands of lines of one opaque colour soon
// leave most of the pixels they cross exactly that colour, where a further
// stroke of it changes nothing: such pixels (kept as one bit each, which
// stays in the cache where the image would not) are not read again, and a
// segment over nothing else is passed over.
class LineStrokes {
public:
    // image: ARGB32 premultiplied or RGB32 (else nothing is drawn); it must
    // outlive this and not change otherwise meanwhile.
    explicit LineStrokes(QImage& image);
    void Stroke(const Figure& line, QRgb color, const std::vector<double>& dashes);

private:
    static constexpr int kMostColourChanges = 64;
    // Whether every pixel of [left, right] x [top, bottom] holds the colour.
    bool Solid(int left, int top, int right, int bottom) const;

    QImage& image_;
    int words_ = 0; // per row of the bits
    // Per pixel, whether it holds solidColour_ (premultiplied) exactly.
    std::vector<uint64_t> solid_;
    uint32_t solidColour_ = 0;
    bool colourKnown_ = false, follow_ = false;
    int colourChanges_ = 0;
};

} // namespace map_layers
