#include "views/graphics/MapFootprintFill.h"

#include "views/framework/output/ViewPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QRgba64>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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
inline uint32_t Colored(uint32_t color, uint32_t coverage)
{
    return coverage == 255 ? color : ByteMul(color, coverage);
}

inline void BlendPixel(uint32_t* dest, uint32_t color)
{
    *dest = color + ByteMul(*dest, (~color) >> 24);
}

// n pixels, one premultiplied colour.
void BlendRun(uint32_t* dest, int n, uint32_t color)
{
    if (n <= 0 || color == 0)
        return;
    if ((color >> 24) == 255) {
        std::fill(dest, dest + n, color);
        return;
    }
    const uint32_t inverse = (~color) >> 24;
    int i = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi32(0x00ff00ff);
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i alpha = _mm_set1_epi16(short(inverse));
    const __m128i colors = _mm_set1_epi32(int(color));
    for (; i + 4 <= n; i += 4) {
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest + i));
        __m128i rb = _mm_mullo_epi16(_mm_and_si128(d, low), alpha);
        __m128i ag = _mm_mullo_epi16(_mm_srli_epi16(d, 8), alpha);
        rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(rb, _mm_srli_epi16(rb, 8)), half), 8);
        ag = _mm_andnot_si128(low, _mm_add_epi16(_mm_add_epi16(ag, _mm_srli_epi16(ag, 8)), half));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), _mm_add_epi32(_mm_or_si128(ag, rb), colors));
    }
#endif
    for (; i < n; ++i)
        dest[i] = color + ByteMul(dest[i], inverse);
}

// The clip's coverage times the figure's, as the engine intersects spans.
inline uint32_t Clipped(uint32_t coverage, uint32_t clip)
{
    return (coverage * (clip + (clip >> 7))) >> 8;
}

// The brush colour premultiplied through 16 bits per channel, as the engine does.
inline uint32_t Premultiplied(QRgb color)
{
    return qPremultiply(QRgba64::fromArgb32(color)).toArgb32();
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

// The extremes of a figure's points (not empty).
struct FigureBounds {
    double minX, minY, maxX, maxY;
    explicit FigureBounds(const Figure& figure)
        : minX(figure.front().x), minY(figure.front().y), maxX(minX), maxY(minY)
    {
        for (const Point& p : figure) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    bool Finite() const { return std::isfinite(minX + maxX + minY + maxY); }
};

inline uint32_t CoverageOf(float winding, bool complement)
{
    float c = std::min(std::fabs(winding), 1.0f);
    if (complement)
        c = 1.0f - c;
    return uint32_t(c * 255.0f + 0.5f);
}


// Calls span(imageY, x0, x1, coverage) for the runs of one coverage of the
// figure (odd-even; complement: rect exclusive-or the figure) within area,
// row by row; runs of no coverage may be left out.
template <class Span>
void RasterizeFigure(const Figure& figure, bool complement, const QRect& rect, const QRect& area, Span&& out)
{
    const QRect within = rect.intersected(area);
    if (figure.size() < 2 || within.isEmpty())
        return;
    // Only the figure's bounds need cells, unless its complement is filled.
    int left = area.left(), top = area.top(), right = area.right() + 1, bottom = area.bottom() + 1;
    if (!complement) {
        const FigureBounds bounds(figure);
        if (!bounds.Finite())
            return;
        left = std::max(left, int(std::floor(std::max(bounds.minX, -1e6))));
        right = std::min(right, int(std::ceil(std::min(bounds.maxX, 1e6))) + 1);
        top = std::max(top, int(std::floor(std::max(bounds.minY, -1e6))));
        bottom = std::min(bottom, int(std::ceil(std::min(bounds.maxY, 1e6))) + 1);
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
    for (int y = 0; y < height; ++y) {
        float* row = cells.Row(y);
        const int imageY = top + y;
        const bool rowWithin = complement && imageY >= within.top() && imageY <= within.bottom();
        const auto span = [&](int x0, int x1, float winding) {
            if (x0 >= x1)
                return;
            x0 += left;
            x1 += left;
            if (!rowWithin) {
                out(imageY, x0, x1, CoverageOf(winding, false));
                return;
            }
            const int a = std::clamp(within.left(), x0, x1), b = std::clamp(within.right() + 1, a, x1);
            if (x0 < a)
                out(imageY, x0, a, CoverageOf(winding, false));
            if (a < b)
                out(imageY, a, b, CoverageOf(winding, true));
            if (b < x1)
                out(imageY, b, x1, CoverageOf(winding, false));
        };
        float winding = 0;
        Accumulator::SparseRow& sparse = cells.Sparse(y);
        if (sparse.count >= 0) {
            // Entries by column (insertion sort: a few dozen at most), the
            // runs between them at one coverage.
            const int count = sparse.count;
            SortAlongKeys(sparse.column, sparse.area, count);
            int x = 0;
            for (int i = 0; i < count;) {
                const int column = sparse.column[i];
                span(std::min(x, width), std::min(column, width), winding);
                for (; i < count && sparse.column[i] == column; ++i)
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
            const int count = ranges.count;
            SortAlongKeys(ranges.first, ranges.last, count);
            int x = 0;
            for (int i = 0; i < count; ++i) {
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
    return mask;
}

QImage* DirectFillTarget(QPainter& painter)
{
    QPaintDevice* device = painter.device();
    if (!device || device->devType() != QInternal::Image || !painter.deviceTransform().isIdentity() ||
        painter.hasClipping() || painter.opacity() != 1.0 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    // Writing to a shared image would detach it from the painter's pixels.
    // An opaque image blends as a premultiplied one whose alpha stays full.
    if ((image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32) ||
        !image->isDetached())
        return nullptr;
    return image;
}

void CoverageUnion::Reset(const QSize& size)
{
    if (size != size_) {
        size_ = size;
        cover_.assign(std::size_t(std::max(size.width(), 0)) * std::size_t(std::max(size.height(), 0)), 0);
        extent_.assign(std::size_t(std::max(size.height(), 0)), {size.width(), 0});
        full_.assign(std::size_t(std::max(size.height(), 0)), {0, 0});
        top_ = bottom_ = 0;
        return;
    }
    Clear();
}

bool CoverageUnion::Saturated(int left, int top, int right, int bottom) const
{
    for (int y = top; y < bottom; ++y)
        if (full_[y].first > left || full_[y].second < right)
            return false;
    return true;
}

void CoverageUnion::Saturate(int y, int x0, int x1)
{
    // The row's known run grows by a run that touches it; a longer one
    // elsewhere replaces it.
    auto& [first, last] = full_[y];
    if (x0 <= last && x1 >= first) {
        first = std::min(first, x0);
        last = std::max(last, x1);
    } else if (x1 - x0 > last - first) {
        first = x0;
        last = x1;
    }
}

void CoverageUnion::Clear()
{
    const int width = size_.width();
    for (int y = top_; y < bottom_; ++y) {
        auto& [first, last] = extent_[y];
        if (first < last)
            std::memset(cover_.data() + std::size_t(y) * std::size_t(width) + first, 0, std::size_t(last - first));
        extent_[y] = {width, 0};
        full_[y] = {0, 0};
    }
    top_ = bottom_ = 0;
}

int CoverageUnion::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= size_.width() || y >= size_.height())
        return 0;
    return cover_[std::size_t(y) * std::size_t(size_.width()) + std::size_t(x)];
}

bool CoverageUnion::Covers(const PixelBox& box) const
{
    const int left = std::max(box.left, 0), right = std::min(box.right, size_.width());
    const int top = std::max(box.top, 0), bottom = std::min(box.bottom, size_.height());
    return left >= right || top >= bottom || Saturated(left, top, right, bottom);
}

void CoverageUnion::Add(const Figure& figure, bool complement, const QRect& rect, const PixelBox* box)
{
    const int width = size_.width(), height = size_.height();
    QRect area(0, 0, width, height);
    if (!complement && figure.size() > 2) {
        // Only the rows where the figure reaches past the runs already fully
        // covered can change: each row's coverage lies between the edges
        // that cross it, and rows are measured independently.
        int top = 0, bottom = height, left = 0, right = width;
        if (box) {
            top = std::max(top, box->top);
            bottom = std::min(bottom, box->bottom);
            left = std::max(left, box->left);
            right = std::min(right, box->right);
        } else {
            const FigureBounds bounds(figure);
            if (!bounds.Finite())
                return;
            top = std::max(top, int(std::floor(std::max(bounds.minY, -1.0))));
            bottom = std::min(bottom, int(std::ceil(std::min(bounds.maxY, 1e6))) + 1);
        }
        if (top >= bottom || left >= right)
            return;
        static thread_local std::vector<std::pair<double, double>> reach;
        reach.assign(std::size_t(bottom - top), {HUGE_VAL, -HUGE_VAL});
        const std::size_t n = figure.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Point& a = figure[i];
            const Point& b = figure[(i + 1) % n];
            const double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
            if (!(y1 >= top && y0 < bottom))
                continue; // off the rows, or not a number
            const int first = std::max(top, int(std::floor(y0)));
            const int last = std::min(bottom - 1, std::max(first, int(std::ceil(y1)) - 1));
            // Where the edge is at the top and bottom of each row it crosses
            // (a level edge: its two ends).
            const auto at = [&](double rowY) {
                return a.x + (b.x - a.x) * (std::clamp(rowY, y0, y1) - a.y) / (b.y - a.y);
            };
            for (int y = first; y <= last; ++y) {
                const double xa = y1 > y0 ? at(y) : a.x, xb = y1 > y0 ? at(y + 1.0) : b.x;
                auto& [lo, hi] = reach[std::size_t(y - top)];
                lo = std::min({lo, xa, xb});
                hi = std::max({hi, xa, xb});
            }
        }
        int firstRow = bottom, lastRow = top - 1;
        for (int y = top; y < bottom; ++y) {
            const auto [lo, hi] = reach[std::size_t(y - top)];
            if (!(lo <= hi))
                continue;
            const int x0 = int(std::max(double(left), std::floor(lo)));
            const int x1 = int(std::min(double(right), std::floor(hi) + 1));
            if (x0 >= x1 || (full_[y].first <= x0 && full_[y].second >= x1))
                continue;
            firstRow = std::min(firstRow, y);
            lastRow = y;
        }
        if (firstRow > lastRow)
            return;
        area = QRect(0, firstRow, width, lastRow - firstRow + 1);
    }
    RasterizeFigure(figure, complement, rect, area, [&](int y, int x0, int x1, uint32_t c) {
        if (c == 0 || (full_[y].first <= x0 && full_[y].second >= x1))
            return;
        uint8_t* row = cover_.data() + std::size_t(y) * std::size_t(width);
        if (c == 255) {
            std::memset(row + x0, 255, std::size_t(x1 - x0));
            Saturate(y, x0, x1);
        } else {
            for (int x = x0; x < x1; ++x)
                row[x] = std::max(row[x], uint8_t(c));
        }
        auto& [first, last] = extent_[y];
        first = std::min(first, x0);
        last = std::max(last, x1);
        if (top_ >= bottom_) {
            top_ = y;
            bottom_ = y + 1;
        } else {
            top_ = std::min(top_, y);
            bottom_ = std::max(bottom_, y + 1);
        }
    });
}

void CoverageUnion::BlendInto(QImage& image, QRgb color, const CoverageMask* mask)
{
    const uint32_t premultiplied = Premultiplied(color);
    if (premultiplied != 0 && image.size() == size_) {
        const bool masked = mask && !mask->alpha.isNull() && mask->alpha.size() == size_;
        const int width = size_.width();
        for (int y = top_; y < bottom_; ++y) {
            const auto [first, last] = extent_[y];
            auto* pixels = reinterpret_cast<uint32_t*>(image.scanLine(y));
            const uint8_t* cover = cover_.data() + std::size_t(y) * std::size_t(width);
            const uchar* clip = masked ? mask->alpha.constScanLine(y) : nullptr;
            int x = first;
            while (x < last) {
                const uint32_t c = clip ? Clipped(cover[x], clip[x]) : cover[x];
                if (c == 255) {
                    // A whole run at full coverage blends as one.
                    int end = x + 1;
                    while (end < last && cover[end] == 255 && (!clip || clip[end] == 255))
                        ++end;
                    BlendRun(pixels + x, end - x, premultiplied);
                    x = end;
                    continue;
                }
                if (c != 0)
                    BlendPixel(pixels + x, Colored(premultiplied, c));
                ++x;
            }
        }
    }
    Clear();
}

void CoverageUnion::PaintWith(QPainter& painter, QRgb color)
{
    const uint32_t premultiplied = Premultiplied(color);
    if (premultiplied != 0 && !Empty()) {
        int left = size_.width(), right = 0;
        for (int y = top_; y < bottom_; ++y)
            if (extent_[y].first < extent_[y].second) {
                left = std::min(left, extent_[y].first);
                right = std::max(right, extent_[y].second);
            }
        if (left < right) {
            QImage layer(right - left, bottom_ - top_, QImage::Format_ARGB32_Premultiplied);
            layer.fill(Qt::transparent);
            const int width = size_.width();
            for (int y = top_; y < bottom_; ++y) {
                auto* out = reinterpret_cast<uint32_t*>(layer.scanLine(y - top_)) - left;
                const uint8_t* cover = cover_.data() + std::size_t(y) * std::size_t(width);
                for (int x = extent_[y].first; x < extent_[y].second; ++x)
                    if (cover[x] != 0)
                        out[x] = Colored(premultiplied, cover[x]);
            }
            painter.save();
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.drawImage(QPoint(left, top_), layer);
            painter.restore();
        }
    }
    Clear();
}

namespace {

// A colour at each coverage as the raster engine blends it (Coloured), kept
// while the colour stays: thousands of tracks of one colour share it.
struct CoverageColours {
    uint32_t premultiplied = 0;
    bool made = false;
    uint32_t at[256];

    void For(uint32_t color)
    {
        if (made && color == premultiplied)
            return;
        premultiplied = color;
        made = true;
        for (uint32_t c = 0; c < 256; ++c)
            at[c] = Colored(color, c);
    }
};

// Where along a dash pattern a pen is; a step is drawn when its middle
// falls on a dash.
class DashWalk {
public:
    explicit DashWalk(const std::vector<double>& dashes) : dashes_(dashes)
    {
        for (double d : dashes)
            pattern_ += std::max(d, 0.0);
    }
    bool Solid() const { return !(pattern_ > 0); }
    // Moves the pen n steps of length without asking where it is.
    void Advance(int n, double length)
    {
        double phase = phase_;
        for (int k = 0; k < n; ++k)
            phase = Wrapped(phase + length);
        phase_ = phase;
    }
    bool PenDown(double length)
    {
        double at = Wrapped(phase_ + length / 2);
        phase_ = Wrapped(phase_ + length);
        for (std::size_t k = 0; k < dashes_.size(); ++k) {
            if (at < dashes_[k])
                return k % 2 == 0;
            at -= std::max(dashes_[k], 0.0);
        }
        return true;
    }

private:
    // v less whole patterns, below one. A step is nearly always shorter
    // than the pattern: one is taken off by a choice, not a branch, which a
    // pen crossing the pattern's end every few steps would mispredict.
    double Wrapped(double v) const
    {
        v -= v >= pattern_ ? pattern_ : 0.0;
        while (v >= pattern_)
            v -= pattern_;
        return v;
    }

    const std::vector<double>& dashes_;
    double pattern_ = 0;
    double phase_ = 0;
};

// floor and lround (halves away from zero) of values well inside the int
// range, exactly as the library's but without its calls: a frame strokes
// millions of steps.
inline int FloorToInt(double v)
{
    const int t = int(v);
    return double(t) > v ? t - 1 : t;
}
inline int RoundToInt(double v)
{
    const int t = int(v);
    const double f = v - double(t);
    return f >= 0.5 ? t + 1 : (f <= -0.5 ? t - 1 : t);
}

inline uint32_t CoverageLevel(double coverage)
{
    return std::min(uint32_t(coverage * 255.0 + 0.5), 255u);
}

} // namespace

LineStrokes::LineStrokes(QImage& image) : image_(image)
{
    if (image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32)
        words_ = (image.width() + 63) / 64;
}

namespace {

// A segment of a stroked polyline as steps along its longer axis: at step
// x, from start towards stop, the pixels at floor(y) and the one past it
// across, y = y0 + gradient (x - x0), the axes swapped when steep. Pixel
// centres are at whole coordinates plus a half, as the painter draws a
// cosmetic line between whole points. box holds every pixel the steps can
// reach, clipped to the image.
struct StrokeSegment {
    double x0 = 0, y0 = 0, gradient = 0, step = 0;
    int start = 0, stop = 0, direction = 1;
    int left = 0, top = 0, right = -1, bottom = -1;
    bool steep = false, drawn = false, settled = false;
};

// The length of a step along a segment dx long and dy across (|dy| <= |dx|)
// for the dash pattern, hypot(1, dy / dx). Tracks join whole pixels, so
// nearly every segment is a short whole one, whose length is looked up (the
// signs change neither the quotient's size nor the length).
double StepLength(double dx, double dy)
{
    constexpr int kKept = 64;
    const double along = std::abs(dx), across = std::abs(dy);
    if (along <= kKept && across <= along && along > 0 && along == double(int(along)) && across == double(int(across))) {
        static const std::vector<double> lengths = [] {
            std::vector<double> table(std::size_t(kKept + 1) * (kKept + 1));
            for (int a = 1; a <= kKept; ++a)
                for (int b = 0; b <= a; ++b)
                    table[std::size_t(a) * (kKept + 1) + std::size_t(b)] = std::hypot(1.0, double(b) / double(a));
            return table;
        }();
        return lengths[std::size_t(along) * (kKept + 1) + std::size_t(across)];
    }
    return std::hypot(1.0, dx != 0 ? dy / dx : 0.0);
}

} // namespace

namespace {

// Sets the box of s, whose steps are set, from the pixels it reaches across,
// [across0, across1], clipped to the image; settled when outside it.
void PlaceBox(int across0, int across1, int width, int height, StrokeSegment& s)
{
    const int along0 = std::min(s.start, s.stop - s.direction), along1 = std::max(s.start, s.stop - s.direction);
    s.left = std::max(0, s.steep ? across0 : along0);
    s.right = std::min(width - 1, s.steep ? across1 : along1);
    s.top = std::max(0, s.steep ? along0 : across0);
    s.bottom = std::min(height - 1, s.steep ? along1 : across1);
    s.settled = s.left > s.right || s.top > s.bottom;
}

// A segment between whole points near the image (nearly every track's) as
// StrokeSegment, in whole numbers: the same steps and gradient as the
// general way, and a box one pixel narrower across on each side, since y
// then stays between the ends' rows (within a rounding, where the pixel
// past it gets no coverage). False: not such a segment.
bool PrepareWholeSegment(double x0, double y0, double x1, double y1, bool last, bool dashed, int width, int height,
                         StrokeSegment& s)
{
    constexpr double kNear = double(1 << 20);
    if (!(std::abs(x0) < kNear && std::abs(y0) < kNear && std::abs(x1) < kNear && std::abs(y1) < kNear))
        return false;
    int ix0 = int(x0), iy0 = int(y0), ix1 = int(x1), iy1 = int(y1);
    if (double(ix0) != x0 || double(iy0) != y0 || double(ix1) != x1 || double(iy1) != y1)
        return false;
    s.steep = std::abs(iy1 - iy0) > std::abs(ix1 - ix0);
    if (s.steep) {
        std::swap(ix0, iy0);
        std::swap(ix1, iy1);
    }
    const int dx = ix1 - ix0, dy = iy1 - iy0;
    s.direction = dx < 0 ? -1 : 1;
    // The last pixel of a segment is the first of the next: drawn once.
    s.start = ix0;
    s.stop = last ? ix1 + s.direction : ix1;
    if (s.start == s.stop || std::abs(dx) > 65536)
        return true;
    s.gradient = dx != 0 ? double(dy) / double(dx) : 0.0;
    s.step = dashed ? StepLength(double(dx), double(dy)) : 0.0;
    s.x0 = ix0;
    s.y0 = iy0;
    s.drawn = true;
    PlaceBox(std::min(iy0, iy1), std::max(iy0, iy1), width, height, s);
    return true;
}

} // namespace

bool LineStrokes::Solid(int left, int top, int right, int bottom) const
{
    const int firstWord = left / 64, lastWord = right / 64;
    const uint64_t firstMask = ~uint64_t(0) << (left % 64);
    const uint64_t lastMask = ~uint64_t(0) >> (63 - right % 64);
    const uint64_t* row = solid_.data() + std::size_t(top) * std::size_t(words_);
    if (firstWord == lastWord) {
        const uint64_t mask = firstMask & lastMask;
        for (int y = top; y <= bottom; ++y, row += words_)
            if ((row[firstWord] & mask) != mask)
                return false;
        return true;
    }
    for (int y = top; y <= bottom; ++y, row += words_) {
        if ((row[firstWord] & firstMask) != firstMask || (row[lastWord] & lastMask) != lastMask)
            return false;
        for (int w = firstWord + 1; w < lastWord; ++w)
            if (row[w] != ~uint64_t(0))
                return false;
    }
    return true;
}

namespace {

// Where a segment's steps blend: the image, the colour at each coverage,
// and (Follow) the bits of the pixels that hold the opaque colour target.
struct StrokeTarget {
    uchar* bits;
    qsizetype stride;
    int width, height;
    const uint32_t* colors;
    uint64_t* solid;
    std::size_t words;
    uint32_t target;
};

template <bool Steep, bool Dashed, bool Follow>
void StrokeSteps(const StrokeSegment& s, DashWalk& dash, const StrokeTarget& t)
{
    const int width = t.width, height = t.height;
    uchar* const bits = t.bits;
    const qsizetype stride = t.stride;
    uint64_t* const solid = t.solid;
    const std::size_t words = t.words;
    const uint32_t target = t.target;
    const uint32_t* const colors = t.colors;
    const auto plot = [&](int x, int y, double coverage) {
        if (unsigned(x) >= unsigned(width) || unsigned(y) >= unsigned(height))
            return;
        uint64_t* word = nullptr;
        uint64_t bit = 0;
        if constexpr (Follow) {
            word = solid + std::size_t(y) * words + unsigned(x) / 64;
            bit = uint64_t(1) << (unsigned(x) % 64);
            if (*word & bit)
                return;
        }
        const uint32_t c = CoverageLevel(coverage);
        if (c == 0)
            return;
        auto* dest = reinterpret_cast<uint32_t*>(bits + y * stride) + x;
        const uint32_t source = colors[c];
        *dest = source + ByteMul(*dest, (~source) >> 24);
        if (Follow && *dest == target)
            *word |= bit;
    };
    for (int x = s.start; x != s.stop; x += s.direction) {
        if (Dashed && !dash.PenDown(s.step))
            continue;
        const double y = s.y0 + s.gradient * (x - s.x0);
        const int iy = FloorToInt(y);
        const double frac = y - double(iy);
        if (Steep) {
            plot(iy, x, 1.0 - frac);
            plot(iy + 1, x, frac);
        } else {
            plot(x, iy, 1.0 - frac);
            plot(x, iy + 1, frac);
        }
    }
}

} // namespace

void LineStrokes::Stroke(const Figure& line, QRgb color, const std::vector<double>& dashes)
{
    if (line.size() < 2 || words_ == 0 || image_.height() == 0)
        return;
    const uint32_t premultiplied = Premultiplied(color);
    if (premultiplied == 0)
        return;
    static thread_local CoverageColours colors;
    colors.For(premultiplied);
    if (!colourKnown_ || premultiplied != solidColour_) {
        // A pixel of exactly this colour stays so under any stroke of it
        // only when a blend of it over itself gives it back at every
        // coverage. Lines that keep changing colour are not followed.
        solidColour_ = premultiplied;
        colourKnown_ = true;
        follow_ = ++colourChanges_ <= kMostColourChanges;
        for (uint32_t c = 1; follow_ && c < 256; ++c) {
            const uint32_t source = colors.at[c];
            follow_ = source + ByteMul(premultiplied, (~source) >> 24) == premultiplied;
        }
        if (follow_)
            solid_.assign(std::size_t(words_) * std::size_t(image_.height()), 0);
    }
    const int width = image_.width(), height = image_.height();
    const uchar* const bits = image_.constBits();
    const qsizetype stride = image_.bytesPerLine();
    DashWalk dash(dashes);
    const bool dashed = !dash.Solid();

    const auto prepare = [&](std::size_t i, StrokeSegment& s) {
        s.drawn = false;
        s.settled = false;
        double x0 = line[i].x, y0 = line[i].y, x1 = line[i + 1].x, y1 = line[i + 1].y;
        if (PrepareWholeSegment(x0, y0, x1, y1, i + 2 == line.size(), dashed, width, height, s))
            return;
        if (!std::isfinite(x0 + y0 + x1 + y1))
            return;
        // Nothing a map draws lies this far out (a runaway point).
        constexpr double kFar = double(1 << 30);
        if (std::max({std::abs(x0), std::abs(y0), std::abs(x1), std::abs(y1)}) > kFar)
            return;
        s.steep = std::abs(y1 - y0) > std::abs(x1 - x0);
        if (s.steep) {
            std::swap(x0, y0);
            std::swap(x1, y1);
        }
        const double dx = x1 - x0, dy = y1 - y0;
        s.direction = dx < 0 ? -1 : 1;
        s.gradient = dx != 0 ? dy / dx : 0.0;
        // The last pixel of a segment is the first of the next: drawn once.
        const bool last = i + 2 == line.size();
        s.start = RoundToInt(x0);
        const int end = RoundToInt(x1);
        s.stop = last ? end + s.direction : end;
        if (s.start == s.stop || std::abs(end - s.start) > 65536)
            return;
        // The length of a step, for the dash pattern only.
        s.step = dashed ? StepLength(dx, dy) : 0.0;
        s.x0 = x0;
        s.y0 = y0;
        s.drawn = true;
        // The steps run over [start, stop) along; across, y stays within
        // half a step of the ends' and reaches the pixel past it (off the
        // image: only the pen moves).
        PlaceBox(FloorToInt(std::min(y0, y1) - 0.5), FloorToInt(std::max(y0, y1) + 0.5) + 1, width, height, s);
    };
    // The image is far larger than the cache, and a line's next pixels are
    // known ahead: the rows of a segment a few ahead are asked for while this
    // one is drawn. Whether it was already all of the colour then is kept
    // (a pixel of the colour stays so).
    constexpr std::size_t kAhead = 3;
    StrokeSegment ahead[kAhead + 1];
    const auto fetch = [&](std::size_t i) {
        if (i + 1 >= line.size())
            return;
        StrokeSegment& s = ahead[i % (kAhead + 1)];
        prepare(i, s);
        if (!s.drawn || s.settled)
            return;
        if (follow_ && Solid(s.left, s.top, s.right, s.bottom)) {
            s.settled = true;
            return;
        }
        if (s.bottom - s.top > 32 || s.right - s.left > 256)
            return;
        for (int y = s.top; y <= s.bottom; ++y) {
            const uchar* row = bits + y * stride;
            for (int x = s.left; x <= s.right + 15; x += 16)
                __builtin_prefetch(row + 4 * std::min(x, s.right), 1);
        }
    };
    // The pen's moves over settled segments are kept until a segment is
    // drawn: past the last one drawn (most of a crowded map's track) they
    // are never needed.
    constexpr int kMostKept = 64;
    std::pair<int, double> kept[kMostKept];
    int keptCount = 0;
    const auto catchUp = [&] {
        for (int k = 0; k < keptCount; ++k)
            dash.Advance(kept[k].first, kept[k].second);
        keptCount = 0;
    };
    for (std::size_t i = 0; i < kAhead; ++i)
        fetch(i);
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        fetch(i + kAhead);
        const StrokeSegment& s = ahead[i % (kAhead + 1)];
        if (!s.drawn)
            continue;
        // Where every pixel it can reach held the colour already, only the
        // pen moves along the pattern.
        if (s.settled) {
            if (dashed) {
                if (keptCount == kMostKept)
                    catchUp();
                kept[keptCount++] = {std::abs(s.stop - s.start), s.step};
            }
            continue;
        }
        catchUp();
        const StrokeTarget t{image_.bits(), stride, width, height, colors.at, solid_.data(), std::size_t(words_),
                             solidColour_};
        if (follow_) {
            if (dashed)
                s.steep ? StrokeSteps<true, true, true>(s, dash, t) : StrokeSteps<false, true, true>(s, dash, t);
            else
                s.steep ? StrokeSteps<true, false, true>(s, dash, t) : StrokeSteps<false, false, true>(s, dash, t);
        } else {
            if (dashed)
                s.steep ? StrokeSteps<true, true, false>(s, dash, t) : StrokeSteps<false, true, false>(s, dash, t);
            else
                s.steep ? StrokeSteps<true, false, false>(s, dash, t) : StrokeSteps<false, false, false>(s, dash, t);
        }
    }
}

void StrokePolyline(QImage& image, const Figure& line, QRgb color, const std::vector<double>& dashes)
{
    LineStrokes(image).Stroke(line, color, dashes);
}

} // namespace map_layers
