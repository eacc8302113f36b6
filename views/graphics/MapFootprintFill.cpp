#include "views/graphics/MapFootprintFill.h"

#include "views/framework/output/ViewPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QRgba64>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace map_layers {

namespace {

// x times a / 255 per channel, rounded as the raster engine's BYTE_MUL.
inline uint32_t ByteMul(uint32_t x, uint32_t a)
{
    uint32_t t = (x & 0xff00ff) * a;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    x = ((x >> 8) & 0xff00ff) * a;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

// The raster engine's solid source-over with a constant alpha (coverage).
inline uint32_t Coloured(uint32_t color, uint32_t coverage)
{
    return coverage == 255 ? color : ByteMul(color, coverage);
}

inline void BlendPixel(uint32_t* dest, uint32_t color)
{
    *dest = color + ByteMul(*dest, (~color) >> 24);
}

// n pixels, one premultiplied colour; true when a pixel changed.
bool BlendRun(uint32_t* dest, int n, uint32_t color)
{
    if (n <= 0 || color == 0)
        return false;
    if ((color >> 24) == 255) {
        const bool changed = std::any_of(dest, dest + n, [color](uint32_t p) { return p != color; });
        std::fill(dest, dest + n, color);
        return changed;
    }
    const uint32_t inverse = (~color) >> 24;
    uint32_t changed = 0;
    int i = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i alpha = _mm_set1_epi16(short(inverse));
    const __m128i colours = _mm_set1_epi32(int(color));
    __m128i differs = _mm_setzero_si128();
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        __m128i rb = _mm_mullo_epi16(_mm_and_si128(d, low), alpha);
        __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(d, 8), alpha);
        rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
        ag = _mm_andnot_si128(low, _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half));
        const __m128i out = _mm_add_epi32(_mm_or_si128(ag, rb), colours);
        differs = _mm_or_si128(differs, _mm_xor_si128(out, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), out);
    }
    changed = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(differs, _mm_setzero_si128())) != 0xFFFF);
#endif
    for (; i < n; ++i) {
        const uint32_t out = color + ByteMul(dest[i], inverse);
        changed |= out ^ dest[i];
        dest[i] = out;
    }
    return changed != 0;
}

// A whole-coverage run of one row through the tiles: tiles the colour has
// settled are skipped; a tile the run blends wholly without a change is
// settled; one whose pixels changed is not.
void BlendSettling(uint32_t* row, int x0, int x1, uint32_t color, uint32_t* tileRow, int imageWidth)
{
    if (!tileRow) {
        BlendRun(row + x0, x1 - x0, color);
        return;
    }
    constexpr int kW = ShadingTiles::kWidth;
    while (x0 < x1) {
        const int tile = x0 / kW;
        const int tileEnd = std::min((tile + 1) * kW, imageWidth);
        const int end = std::min(x1, tileEnd);
        if (tileRow[tile] != color) {
            const bool changed = BlendRun(row + x0, end - x0, color);
            if (changed)
                tileRow[tile] = 0;
            else if (x0 == tile * kW && end == tileEnd)
                tileRow[tile] = color;
        }
        x0 = end;
    }
}

inline void BlendOne(uint32_t* row, int x, uint32_t color, uint32_t* tileRow)
{
    const uint32_t before = row[x];
    BlendPixel(row + x, color);
    if (tileRow && row[x] != before)
        tileRow[x / ShadingTiles::kWidth] = 0;
}

// The clip's coverage times the figure's, as the engine intersects spans.
inline uint32_t Clipped(uint32_t coverage, uint32_t clip)
{
    return (coverage * (clip + (clip >> 7))) >> 8;
}

// Pixels [x0, x1) of one row (image columns) at one coverage, the mask's
// partial pixels each at their own.
struct RowTarget {
    uint32_t* pixels;
    const uchar* mask;
    int full0, full1;
    uint32_t* tiles;
    int imageWidth;
};

void BlendSpan(const RowTarget& row, int x0, int x1, uint32_t coverage, uint32_t color)
{
    if (x0 >= x1 || coverage == 0)
        return;
    const auto blend = [&](int a, int b) {
        if (coverage == 255) {
            BlendSettling(row.pixels, a, b, color, row.tiles, row.imageWidth);
            return;
        }
        const uint32_t c = Coloured(color, coverage);
        for (int x = a; x < b; ++x)
            BlendOne(row.pixels, x, c, row.tiles);
    };
    if (!row.mask) {
        blend(x0, x1);
        return;
    }
    const int a = std::clamp(row.full0, x0, x1), b = std::clamp(row.full1, a, x1);
    for (int x = x0; x < a; ++x)
        if (const uint32_t c = Clipped(coverage, row.mask[x]))
            BlendOne(row.pixels, x, Coloured(color, c), row.tiles);
    blend(a, b);
    for (int x = b; x < x1; ++x)
        if (const uint32_t c = Clipped(coverage, row.mask[x]))
            BlendOne(row.pixels, x, Coloured(color, c), row.tiles);
}

// Signed area accumulation of the figure's edges per cell (the method of
// font-rs: each edge adds, per row it crosses, the area it leaves to its
// right; a running sum along the row is then the winding coverage).
class Accumulator {
public:
    void Reset(int width, int height)
    {
        width_ = width;
        height_ = height;
        stride_ = width + 2;
        const std::size_t size = std::size_t(stride_) * std::size_t(height);
        // Cells are zero between fills: reading a row clears what it read.
        if (cells_.size() < size)
            cells_.resize(size, 0.0f);
        if (ranges_.size() < std::size_t(height)) {
            ranges_.resize(height);
            sparse_.resize(height);
        }
        for (int y = 0; y < height; ++y) {
            ranges_[y].count = 0;
            sparse_[y].count = 0;
        }
    }

    // A row's touched cells as (column, area) entries in the order the edges
    // added them, while they fit: a few kilobytes for a whole figure, which
    // stay in the cache where the full rows would not. count -1: the row
    // spilled into the full cells (Row, RowRanges).
    struct SparseRow {
        static constexpr int kMax = 30;
        int count = 0;
        int column[kMax];
        float area[kMax];
    };
    SparseRow& Sparse(int y) { return sparse_[y]; }

    // The cells an edge touched in a row, as a few ranges [first, last];
    // count -1: too many to keep, the row is read whole.
    struct Ranges {
        static constexpr int kMax = 8;
        int count = 0;
        int first[kMax], last[kMax];
    };
    Ranges& RowRanges(int y) { return ranges_[y]; }
    float* Row(int y) { return cells_.data() + std::size_t(y) * std::size_t(stride_); }
    int Stride() const { return stride_; }

    // The edge from (x0, y0) to (x1, y1) in cell coordinates, clipped to the
    // rows and held to the columns (what lies left of column 0 counts at 0).
    void AddEdge(double x0, double y0, double x1, double y1)
    {
        if (y0 == y1)
            return;
        const double h = height_;
        if ((y0 <= 0 && y1 <= 0) || (y0 >= h && y1 >= h))
            return;
        const double dxdy = (x1 - x0) / (y1 - y0);
        const auto atY = [&](double y) { return x0 + (y - y0) * dxdy; };
        if (y0 < 0 || y1 < 0) {
            const double x = atY(0);
            (y0 < 0 ? x0 : x1) = x;
            (y0 < 0 ? y0 : y1) = 0;
        }
        if (y0 > h || y1 > h) {
            const double x = atY(h);
            (y0 > h ? x0 : x1) = x;
            (y0 > h ? y0 : y1) = h;
        }
        // Split where the edge crosses columns 0 and width; each piece held.
        const double w = width_;
        double ts[4] = {0, 0, 0, 1};
        int n = 1;
        for (double edge : {0.0, w})
            if ((x0 - edge) * (x1 - edge) < 0)
                ts[n++] = (edge - x0) / (x1 - x0);
        if (n == 3 && ts[1] > ts[2])
            std::swap(ts[1], ts[2]);
        ts[n++] = 1;
        for (int i = 0; i + 1 < n; ++i) {
            const double ax = std::clamp(x0 + (x1 - x0) * ts[i], 0.0, w);
            const double ay = y0 + (y1 - y0) * ts[i];
            const double bx = std::clamp(x0 + (x1 - x0) * ts[i + 1], 0.0, w);
            const double by = y0 + (y1 - y0) * ts[i + 1];
            Line(ax, ay, bx, by);
        }
    }

private:
    void Line(double ax, double ay, double bx, double by)
    {
        if (ay == by)
            return;
        float dir = 1.0f;
        if (ay > by) {
            std::swap(ax, bx);
            std::swap(ay, by);
            dir = -1.0f;
        }
        const double dxdy = (bx - ax) / (by - ay);
        double x = ax;
        const int yStart = std::max(0, int(std::floor(ay)));
        const int yEnd = std::min(height_, int(std::ceil(by)));
        for (int y = yStart; y < yEnd; ++y) {
            const double dy = std::min(double(y + 1), by) - std::max(double(y), ay);
            const double xNext = x + dxdy * dy;
            const float d = float(dy) * dir;
            const double left = std::min(x, xNext), right = std::max(x, xNext);
            const double leftFloor = std::floor(left);
            const int leftCell = int(leftFloor);
            const double rightCeil = std::ceil(right);
            const int rightCell = int(rightCeil);
            if (rightCell <= leftCell + 1) {
                const float middle = float(0.5 * (x + xNext) - leftFloor);
                Add(y, leftCell, d - d * middle);
                Add(y, leftCell + 1, d * middle);
            } else {
                const double s = 1.0 / (right - left);
                const double leftFrac = left - leftFloor;
                const double a0 = 0.5 * s * (1 - leftFrac) * (1 - leftFrac);
                const double rightFrac = right - rightCeil + 1;
                const double am = 0.5 * s * rightFrac * rightFrac;
                Add(y, leftCell, float(d * a0));
                if (rightCell == leftCell + 2) {
                    Add(y, leftCell + 1, float(d * (1 - a0 - am)));
                } else {
                    const double a1 = s * (1.5 - leftFrac);
                    Add(y, leftCell + 1, float(d * (a1 - a0)));
                    for (int c = leftCell + 2; c < rightCell - 1; ++c)
                        Add(y, c, float(d * s));
                    const double a2 = a1 + (rightCell - leftCell - 3) * s;
                    Add(y, rightCell - 1, float(d * (1 - a2 - am)));
                }
                Add(y, rightCell, float(d * am));
            }
            x = xNext;
        }
    }

    void Add(int y, int column, float area)
    {
        SparseRow& r = sparse_[y];
        if (r.count >= 0) {
            if (r.count < SparseRow::kMax) {
                r.column[r.count] = column;
                r.area[r.count] = area;
                ++r.count;
                return;
            }
            // Spill what the row holds into its full cells.
            float* row = Row(y);
            for (int i = 0; i < r.count; ++i) {
                row[r.column[i]] += r.area[i];
                Touch(y, r.column[i], r.column[i]);
            }
            r.count = -1;
        }
        Row(y)[column] += area;
        Touch(y, column, column);
    }

    void Touch(int y, int first, int last)
    {
        Ranges& r = ranges_[y];
        if (r.count < 0)
            return;
        for (int i = 0; i < r.count; ++i)
            if (first <= r.last[i] + 1 && last >= r.first[i] - 1) {
                r.first[i] = std::min(r.first[i], first);
                r.last[i] = std::max(r.last[i], last);
                return;
            }
        if (r.count == Ranges::kMax) {
            r.count = -1;
            return;
        }
        r.first[r.count] = first;
        r.last[r.count] = last;
        ++r.count;
    }

    int width_ = 0, height_ = 0, stride_ = 0;
    std::vector<float> cells_;
    std::vector<Ranges> ranges_;
    std::vector<SparseRow> sparse_;
};

// The first cell at or after x that an edge touched, or width.
inline int NextTouched(const float* row, int x, int width)
{
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    for (; x + 4 <= width; x += 4) {
        const int touched = _mm_movemask_ps(_mm_cmpneq_ps(_mm_loadu_ps(row + x), zero));
        if (touched != 0)
            return x + __builtin_ctz(unsigned(touched));
    }
#endif
    while (x < width && row[x] == 0.0f)
        ++x;
    return x;
}

// Insertion sort of n keys, the values moving with them: a row holds a few
// dozen at most.
template <class Value>
void SortAlongKeys(int* keys, Value* values, int n)
{
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && keys[j] < keys[j - 1]; --j) {
            std::swap(keys[j], keys[j - 1]);
            std::swap(values[j], values[j - 1]);
        }
}

inline uint32_t CoverageOf(float winding, bool complement)
{
    float c = std::min(std::fabs(winding), 1.0f);
    if (complement)
        c = 1.0f - c;
    return uint32_t(c * 255.0f + 0.5f);
}

} // namespace

CoverageMask MakeCoverageMask(const QSize& size, const QPainterPath& clip)
{
    CoverageMask mask;
    if (clip.isEmpty() || size.isEmpty())
        return mask;
    mask.alpha = AllocatePicture(size, QImage::Format_Alpha8, "footprint mask");
    if (mask.alpha.isNull())
        return CoverageMask();
    mask.alpha.fill(0);
    QPainter painter(&mask.alpha);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(clip, Qt::black);
    painter.end();
    mask.full.resize(size.height());
    for (int y = 0; y < size.height(); ++y) {
        const uchar* row = mask.alpha.constScanLine(y);
        int first = 0;
        while (first < size.width() && row[first] != 255)
            ++first;
        int last = first;
        while (last < size.width() && row[last] == 255)
            ++last;
        mask.full[y] = {first, last};
    }
    return mask;
}

QImage* DirectFillTarget(QPainter& painter)
{
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || !painter.deviceTransform().isIdentity() ||
        painter.hasClipping() || painter.opacity() != 1.0)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    // Writing to a shared image would detach it from the painter's pixels.
    if (image->format() != QImage::Format_ARGB32_Premultiplied || !image->isDetached())
        return nullptr;
    return image;
}

void FillFigure(QImage& image, const Figure& figure, bool complement, const QRect& rect, QRgb color,
                const CoverageMask* mask, ShadingTiles* tiles)
{
    // As the painter fills rect exclusive-or the figure: the figure's detours
    // round the map edges reach a pixel past rect, and are filled there too.
    const QRect area = image.rect();
    const QRect within = rect.intersected(area);
    if (figure.size() < 2 || within.isEmpty())
        return;
    // The brush colour premultiplied through 16 bits per channel, as the engine does.
    const uint32_t premultiplied = qPremultiply(QRgba64::fromArgb32(color)).toArgb32();
    if (premultiplied == 0)
        return;
    // Only the figure's bounds need cells, unless its complement is filled.
    int left = area.left(), top = area.top(), right = area.right() + 1, bottom = area.bottom() + 1;
    if (!complement) {
        double minX = figure.front().x, maxX = minX, minY = figure.front().y, maxY = minY;
        for (const Point& p : figure) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        if (!std::isfinite(minX + maxX + minY + maxY))
            return;
        left = std::max(left, int(std::floor(std::max(minX, -1e6))));
        right = std::min(right, int(std::ceil(std::min(maxX, 1e6))) + 1);
        top = std::max(top, int(std::floor(std::max(minY, -1e6))));
        bottom = std::min(bottom, int(std::ceil(std::min(maxY, 1e6))) + 1);
        if (left >= right || top >= bottom)
            return;
    }
    const int width = right - left, height = bottom - top;
    static thread_local Accumulator cells;
    cells.Reset(width, height);
    const std::size_t n = figure.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point& a = figure[i];
        const Point& b = figure[(i + 1) % n];
        cells.AddEdge(a.x - left, a.y - top, b.x - left, b.y - top);
    }
    const bool masked = mask && !mask->alpha.isNull() && mask->alpha.size() == image.size();
    if (tiles && !tiles->Matches(image.size()))
        tiles = nullptr;
    // The pixels and tiles at the edges a few rows ahead are asked for
    // early: each row of a figure starts two cache lines of the image the
    // fill has not touched before, and waiting for them was most of its time.
    constexpr int kAhead = 4;
    uchar* const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    const auto prefetchRow = [&](int y) {
        const Accumulator::SparseRow& ahead = cells.Sparse(y);
        const auto* pixels = reinterpret_cast<const uint32_t*>(bits + (top + y) * bytesPerLine);
        const uint32_t* tileRow = tiles ? tiles->Row(top + y) : nullptr;
        for (int i = 0; i < ahead.count; ++i) {
            const int x = std::min(left + ahead.column[i], area.right());
            __builtin_prefetch(pixels + x, 1);
            if (tileRow)
                __builtin_prefetch(tileRow + x / ShadingTiles::kWidth, 1);
        }
    };
    for (int y = 0; y < std::min(kAhead, height); ++y)
        prefetchRow(y);
    for (int y = 0; y < height; ++y) {
        if (y + kAhead < height)
            prefetchRow(y + kAhead);
        float* row = cells.Row(y);
        const int imageY = top + y;
        const RowTarget target{reinterpret_cast<uint32_t*>(image.scanLine(imageY)),
                               masked ? mask->alpha.constScanLine(imageY) : nullptr,
                               masked ? mask->full[imageY].first : 0,
                               masked ? mask->full[imageY].second : 0,
                               tiles ? tiles->Row(imageY) : nullptr,
                               image.width()};
        const bool rowWithin = complement && imageY >= within.top() && imageY <= within.bottom();
        const auto span = [&](int x0, int x1, float winding) {
            x0 += left;
            x1 += left;
            if (!rowWithin) {
                BlendSpan(target, x0, x1, CoverageOf(winding, false), premultiplied);
                return;
            }
            const int a = std::clamp(within.left(), x0, x1), b = std::clamp(within.right() + 1, a, x1);
            BlendSpan(target, x0, a, CoverageOf(winding, false), premultiplied);
            BlendSpan(target, a, b, CoverageOf(winding, true), premultiplied);
            BlendSpan(target, b, x1, CoverageOf(winding, false), premultiplied);
        };
        float winding = 0;
        Accumulator::SparseRow& sparse = cells.Sparse(y);
        if (sparse.count >= 0) {
            // Entries by column (insertion sort: a few dozen at most), the
            // runs between them at one coverage.
            const int n = sparse.count;
            SortAlongKeys(sparse.column, sparse.area, n);
            int x = 0;
            for (int i = 0; i < n;) {
                const int column = sparse.column[i];
                span(std::min(x, width), std::min(column, width), winding);
                for (; i < n && sparse.column[i] == column; ++i)
                    winding += sparse.area[i];
                if (column < width)
                    span(column, column + 1, winding);
                x = column + 1;
            }
            span(std::min(x, width), width, winding);
            continue;
        }
        Accumulator::Ranges& ranges = cells.RowRanges(y);
        if (ranges.count < 0) {
            // Runs between touched cells share one coverage; a touched cell
            // is read and cleared.
            int x = 0;
            while (x < width) {
                const int next = NextTouched(row, x, width);
                span(x, next, winding);
                if (next >= width)
                    break;
                winding += row[next];
                row[next] = 0.0f;
                span(next, next + 1, winding);
                x = next + 1;
            }
        } else {
            // The same over the ranges the edges touched, left to right.
            const int n = ranges.count;
            SortAlongKeys(ranges.first, ranges.last, n);
            int x = 0;
            for (int i = 0; i < n; ++i) {
                const int first = std::max(ranges.first[i], x);
                const int last = std::min(ranges.last[i], width + 1);
                span(x, std::min(first, width), winding);
                for (int c = first; c <= last; ++c) {
                    winding += row[c];
                    row[c] = 0.0f;
                    if (c < width)
                        span(c, c + 1, winding);
                }
                x = std::max(x, last + 1);
            }
            span(std::min(x, width), width, winding);
        }
        // The cells right of the last pixel column.
        row[width] = row[width + 1] = 0.0f;
    }
}

void ShadingTiles::Reset(const QSize& size)
{
    size_ = size;
    perRow_ = (size.width() + kWidth - 1) / kWidth;
    tiles_.assign(std::size_t(perRow_) * std::size_t(std::max(size.height(), 0)), 0u);
}

void ShadingTiles::Stroked(const std::vector<Figure>& figures, bool closed)
{
    for (const Figure& figure : figures) {
        const std::size_t n = figure.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i + 1 == n && !closed && n > 1)
                break;
            const Point& a = figure[i];
            const Point& b = figure[(i + 1) % n];
            if (!std::isfinite(a.x + a.y + b.x + b.y))
                continue;
            const int x0 = int(std::floor(std::max(std::min(a.x, b.x), -4.0))) - 2;
            const int y0 = int(std::floor(std::max(std::min(a.y, b.y), -4.0))) - 2;
            const int x1 = int(std::ceil(std::min(std::max(a.x, b.x), 1e6))) + 2;
            const int y1 = int(std::ceil(std::min(std::max(a.y, b.y), 1e6))) + 2;
            Touched(QRect(QPoint(x0, y0), QPoint(x1, y1)));
        }
    }
}

void ShadingTiles::Touched(const QRect& area)
{
    const QRect r = area.intersected(QRect(QPoint(0, 0), size_));
    if (r.isEmpty())
        return;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        uint32_t* row = Row(y);
        std::fill(row + r.left() / kWidth, row + r.right() / kWidth + 1, 0u);
    }
}

} // namespace map_layers
